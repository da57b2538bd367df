#pragma once
// A sound: PCM samples in memory. From WAV files in the content folder (8- or 16-bit integer or
// 32-bit float PCM, mono or stereo) or from samples made in code (the game's sounds are
// generated).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rh {

class AudioClip {
 public:
  // Samples from -1 to 1, interleaved when stereo.
  AudioClip(std::vector<float> samples, int channels, int frequency, std::string name = "");
  // A mono clip of `frames` samples that `make` works out the first time they are read (a
  // synthesised sound nobody plays, headless, costs nothing); `make` gives exactly `frames`.
  AudioClip(size_t frames, int frequency, std::function<std::vector<float>()> make, std::string name = "");
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // Shared by path; a missing or damaged file gives an error line and nullptr.
  static std::shared_ptr<AudioClip> Load(const std::string& contentRelativePath);
  // Parses WAV bytes; nullptr and an error line naming `name` when they are not a supported WAV.
  static std::shared_ptr<AudioClip> FromWav(const std::string& bytes, const std::string& name);
  static void ClearCache();

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  size_t samples() const { return frames_; }  // per channel
  float length() const { return static_cast<float>(samples()) / frequency_; }  // seconds
  const std::vector<float>& data() const;

  // --- sound device side ---
  unsigned alBuffer = 0;

 private:
  std::string name_;
  mutable std::vector<float> samples_;
  mutable std::function<std::vector<float>()> make_;
  int channels_, frequency_;
  size_t frames_;
};

}  // namespace rh
