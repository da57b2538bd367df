/*
 * Holds the playback state of a source and the global pause and volume of the listener. Play, Stop
 * and Pause change only flags and the clock; the sound system's frame pass calls Advance and then
 * carries the result to OpenAL, with restart as the signal that Play was called. Disabling and
 * destruction touch OpenAL directly, because that pass no longer reaches the source.
 */
#include "runtime/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_listener.h"

namespace rh {

namespace {
bool gPause = false;
float gVolume = 1;
}  // namespace

bool AudioListener::pause() { return gPause; }
void AudioListener::SetPause(bool p) { gPause = p; }
float AudioListener::volume() { return gVolume; }
void AudioListener::SetVolume(float v) { gVolume = std::clamp(v, 0.0f, 1.0f); }

// The copy shares the clip but gets no OpenAL source, one-shots or playing state; two objects with
// one source id would both delete it.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o),
      clipPath(o.clipPath),
      loop(o.loop),
      volume(o.volume),
      pitch(o.pitch),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      clip_(o.clip_),
      loaded_(o.loaded_) {}

AudioSource::~AudioSource() {
  if (!audio::DeviceOpen()) return;
  if (alSource) alDeleteSources(1, &alSource);
  for (auto& s : oneShots_)
    if (s.alSource) alDeleteSources(1, &s.alSource);
}

std::shared_ptr<AudioClip> AudioSource::clip() {
  if (!clipPath.empty() && loaded_ != clipPath) {
    // Remembered before loading, so a path that fails is not tried again on each call.
    loaded_ = clipPath;
    clip_ = AudioClip::Load(clipPath);
  }
  return clip_;
}
void AudioSource::SetClip(std::shared_ptr<AudioClip> c) {
  clip_ = std::move(c);
  loaded_ = clipPath = "";
}

void AudioSource::Play() {
  if (!clip()) return;
  playing_ = true;
  paused_ = false;
  time_ = 0;
  restart = true;
}
void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
}
void AudioSource::Pause() {
  if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  oneShots_.push_back({std::move(c), volume * volumeScale});
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}
void AudioSource::OnDisable() {
  Stop();
  if (audio::DeviceOpen()) {
    for (auto& s : oneShots_)
      if (s.alSource) alDeleteSources(1, &s.alSource);
    if (alSource) alSourceStop(alSource);
  }
  oneShots_.clear();
}

void AudioSource::Advance(float seconds) {
  float speed = std::max(0.0f, pitch);
  if (playing_ && !paused_) {
    auto c = clip();
    float len = c ? c->length() : 0;
    time_ += seconds * speed;
    if (len <= 0) {
      Stop();
    } else if (time_ >= len) {
      // The fmod copes with a step longer than the clip: 1.3 s into a 0.5 s loop becomes 0.3.
      if (loop) time_ = std::fmod(time_, len);
      else Stop();
    }
  }
  // No pitch here, as the OpenAL sources of one-shots are not given one either.
  for (auto& s : oneShots_) s.time += seconds;
}

}  // namespace rh
