#pragma once
// Plays clips from its object's position. A source plays only while its object is active:
// deactivating stops it, and with playOnAwake it starts again each time the object becomes
// active. Without a sound device everything keeps the same state silently: isPlaying, time and
// the end of a clip that does not loop follow the real clock (unscaled frame time times pitch).
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/audio_clip.h"
#include "runtime/core/component.h"

namespace rh {

class AudioSource : public Behaviour<AudioSource> {
 public:
  const char* TypeName() const override { return "AudioSource"; }
  ~AudioSource() override;
  AudioSource() = default;
  AudioSource(const AudioSource& o);

  // Scene fields.
  std::string clipPath;  // "clip": "sounds/x.wav"
  bool loop = false;
  float volume = 1;      // 0..1
  float pitch = 1;       // playback speed, > 0
  bool playOnAwake = true;
  bool mute = false;
  float spatialBlend = 1;  // 0: heard the same everywhere, 1: from its position
  float minDistance = 1, maxDistance = 500;  // metres

  std::shared_ptr<AudioClip> clip();
  void SetClip(std::shared_ptr<AudioClip> c);

  void Play();   // from the start
  void Stop();
  void Pause();
  void UnPause();
  // Plays a clip once over whatever plays, at volume * volumeScale; does not change clip().
  void PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);
  bool isPlaying() const { return playing_; }
  // Seconds into the clip.
  float time() const { return time_; }
  // One-shots still sounding.
  int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

  void OnEnable() override;
  void OnDisable() override;

  // --- sound system side ---
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float volume;
    float time = 0;
    unsigned alSource = 0;
  };
  // Advances the clock by `seconds` of real time (not while paused).
  void Advance(float seconds);
  std::vector<OneShot>& oneShots() { return oneShots_; }
  unsigned alSource = 0;
  bool restart = false;  // Play was called since the last device update
  bool paused() const { return paused_; }

 private:
  std::shared_ptr<AudioClip> clip_;
  std::string loaded_;
  bool playing_ = false, paused_ = false;
  float time_ = 0;
  std::vector<OneShot> oneShots_;
};

}  // namespace rh
