/*
 * Opens the OpenAL device and, at the end of each frame, moves the clocks of the active sources on
 * and mirrors their state into OpenAL. EndFrame calls Advance before Sync, so a clip that has just
 * ended is stopped in the same pass; then it drops finished one-shots and places the listener. The
 * sources' own clocks decide what plays and OpenAL follows, so a run without a device keeps the
 * same state.
 */
#include "runtime/audio/audio_module.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/audio/audio_source.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/time.h"

namespace rh {

namespace {

ALCdevice* gDevice = nullptr;
ALCcontext* gContext = nullptr;

// OpenAL Soft and the sound servers behind it (ALSA, PulseAudio) write their own error lines to
// stderr when there is no device; while the device opens, stderr goes nowhere, and the game says
// in one line of its own what happened. ALSOFT_LOGLEVEL set by a developer still wins.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only when the old stderr was saved, since it could not be restored otherwise.
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

void OpenDevice() {
  if (gDevice) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  {
    // The inner scope puts stderr back before the log lines below.
    QuietStderr quiet;
    gDevice = alcOpenDevice(nullptr);
    if (gDevice) {
      gContext = alcCreateContext(gDevice, nullptr);
      if (gContext && !alcMakeContextCurrent(gContext)) {
        alcDestroyContext(gContext);
        gContext = nullptr;
      }
    }
  }
  if (!gDevice) {
    Log::Info("No sound device: the game plays silently");
    return;
  }
  if (!gContext) {
    Log::Info("The sound device could not start: the game plays silently");
    alcCloseDevice(gDevice);
    gDevice = nullptr;
    gContext = nullptr;
    return;
  }
  // With OpenAL's default rolloff of 1, the gain between the two limits is minDistance / distance:
  // a minDistance of 1 heard from 4 metres gives 0.25. Past maxDistance it falls no further.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  audio::SetDeviceOpen(true);
}

// The game's world is left-handed; OpenAL's is right-handed.
void AlVec(Vec3 v, float out[3]) {
  // Forward (0, 0, 1) becomes (0, 0, -1), OpenAL's default facing; without the flip left and right
  // would swap.
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

// The buffer is made on first use and kept in the clip, so sources playing the same clip share it.
// This is also where a generated clip may first work out its samples.
unsigned BufferOf(AudioClip& c) {
  if (c.alBuffer) return c.alBuffer;
  std::vector<int16_t> pcm(c.data().size());
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::clamp(c.data()[i], -1.0f, 1.0f) * 32767.0f);
  alGenBuffers(1, &c.alBuffer);
  alBufferData(c.alBuffer, c.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
               static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), c.frequency());
  return c.alBuffer;
}

void Place(unsigned src, AudioSource& s, float gain) {
  float p[3];
  AlVec(s.transform().position(), p);
  // The blend is a switch here: 0.4 is flat, 0.5 is positional. A flat source sits at the listener
  // itself, so moving the listener changes nothing.
  bool flat = s.spatialBlend < 0.5f;
  alSourcei(src, AL_SOURCE_RELATIVE, flat ? AL_TRUE : AL_FALSE);
  if (flat) alSource3f(src, AL_POSITION, 0, 0, 0);
  else alSourcefv(src, AL_POSITION, p);
  alSourcef(src, AL_GAIN, gain);
  alSourcef(src, AL_REFERENCE_DISTANCE, std::max(0.01f, s.minDistance));
  alSourcef(src, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
}

void Sync(AudioSource& s, bool paused) {
  auto clip = s.clip();
  float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
  if (!s.alSource) alGenSources(1, &s.alSource);
  ALint state = AL_STOPPED;
  alGetSourcei(s.alSource, AL_SOURCE_STATE, &state);
  if (!s.isPlaying() || !clip) {
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(s.alSource);
  } else {
    Place(s.alSource, s, gain);
    alSourcef(s.alSource, AL_PITCH, std::clamp(s.pitch, 0.01f, 4.0f));
    alSourcei(s.alSource, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    // OpenAL refuses a new buffer on a playing or paused source, so the source is stopped first.
    // The state was read before that stop, so it is corrected by hand; alSourcePlay below then
    // starts the sound unless it is held.
    if (s.restart) {
      alSourceStop(s.alSource);
      alSourcei(s.alSource, AL_BUFFER, static_cast<ALint>(BufferOf(*clip)));
      s.restart = false;
      state = AL_STOPPED;
    }
    bool hold = paused || s.paused();
    if (hold && state == AL_PLAYING) alSourcePause(s.alSource);
    if (!hold && state != AL_PLAYING) alSourcePlay(s.alSource);
  }
  // A one-shot takes its position and gain once, when its OpenAL source is made, and keeps them.
  for (auto& o : s.oneShots()) {
    if (!o.alSource) {
      alGenSources(1, &o.alSource);
      alSourcei(o.alSource, AL_BUFFER, static_cast<ALint>(BufferOf(*o.clip)));
      Place(o.alSource, s, std::clamp(o.volume, 0.0f, 1.0f));
      alSourcePlay(o.alSource);
    }
    ALint st;
    // Read after the play above, so a shot made during a pause is paused in the same pass. Only
    // AL_PAUSED is resumed: a finished shot reads AL_STOPPED and must not start again.
    alGetSourcei(o.alSource, AL_SOURCE_STATE, &st);
    if (paused && st == AL_PLAYING) alSourcePause(o.alSource);
    if (!paused && st == AL_PAUSED) alSourcePlay(o.alSource);
  }
}

class AudioSystem : public EngineSystem {
 public:
  bool device = false;
  std::vector<AudioSource*> sources_;
  void EndFrame() override {
    bool paused = AudioListener::pause();
    float dt = paused ? 0.0f : Time::UnscaledDelta();
    // A copy: the list may move while sources play (kept between frames, so no allocation).
    sources_ = ComponentLists::Live<AudioSource>();
    for (AudioSource* s : sources_) {
      if (!s->isActiveAndEnabled()) continue;
      s->Advance(dt);
      if (device) Sync(*s, paused);
      // Finished one-shots go.
      auto& shots = s->oneShots();
      // The shot's own clock decides, so the count is the same without a device. Its OpenAL source
      // goes before the clip reference, since a buffer still attached to a source cannot be
      // deleted.
      std::erase_if(shots, [](AudioSource::OneShot& o) {
        if (o.time < o.clip->length()) return false;
        if (o.alSource && audio::DeviceOpen()) alDeleteSources(1, &o.alSource);
        return true;
      });
    }
    if (device) {
      alListenerf(AL_GAIN, AudioListener::volume());
      const auto& listeners = ComponentLists::Live<AudioListener>();
      // Only the first listener counts; while it is disabled, OpenAL keeps the last position it
      // was given.
      AudioListener* l = listeners.empty() ? nullptr : listeners.front();
      if (l && l->isActiveAndEnabled()) {
        float p[3], f[3], u[3];
        AlVec(l->transform().position(), p);
        AlVec(l->transform().forward(), f);
        AlVec(l->transform().up(), u);
        float ori[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, ori);
      }
    }
  }
};

AudioSystem& System() {
  static AudioSystem s;
  return s;
}

}  // namespace

void RegisterAudioComponents() {
  ComponentRegistry::Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clipPath)
      .Field("loop", &AudioSource::loop)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance);
  ComponentRegistry::Register<AudioListener>("AudioListener");
}

void InstallAudio(bool headless) {
  RegisterAudioComponents();
  // Added even when headless, as clocks and one-shot expiry run there too. The system is a static,
  // so the pointer given to the engine stays valid.
  Engine::AddSystem(&System());
  if (!headless) {
    OpenDevice();
    System().device = audio::DeviceOpen();
  }
}

bool AudioDeviceOpen() { return audio::DeviceOpen(); }

}  // namespace rh
