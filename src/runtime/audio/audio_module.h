#pragma once
// Sound's place in the frame. InstallAudio registers "AudioSource" and "AudioListener" and adds
// the sound system, which at the end of each frame advances the sources' clocks and, with a
// sound device, hands positions, volumes and pitches to OpenAL. Headless, or when no device
// opens (a log line says so), the sources play silently with the same state.
// Idempotent; call again after Engine::ResetForTests().
namespace rh {
void InstallAudio(bool headless);
void RegisterAudioComponents();
// True when OpenAL opened a device.
bool AudioDeviceOpen();
}  // namespace rh
