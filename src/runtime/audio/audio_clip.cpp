/*
 * Turns WAV bytes or generated samples into float clips and shares the loaded ones by path. Load
 * looks in the cache, then reads the file and passes its bytes to FromWav, which walks the chunks
 * with Reader and builds a clip from the first data chunk. Generated clips know their length at
 * once but make their samples on the first data() call. The device flag kept here tells the
 * destructors of clips and sources whether OpenAL may be called.
 */
#include "runtime/audio/audio_clip.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "runtime/audio/audio_device.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"

namespace rh {

namespace audio {
namespace {
bool gOpen = false;
}
bool DeviceOpen() { return gOpen; }
void SetDeviceOpen(bool open) { gOpen = open; }
}  // namespace audio

namespace {
std::map<std::string, std::shared_ptr<AudioClip>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>> c;
  return c;
}

// Little-endian reads that never pass the end.
struct Reader {
  const std::string& b;
  size_t pos = 0;
  bool ok = true;
  uint32_t U32() {
    // A short read clears ok, leaves pos where it is and gives 0, so a caller can test ok once
    // after several reads.
    if (pos + 4 > b.size()) return ok = false, 0;
    uint32_t v;
    std::memcpy(&v, b.data() + pos, 4);
    pos += 4;
    return v;
  }
  uint16_t U16() {
    if (pos + 2 > b.size()) return ok = false, 0;
    uint16_t v;
    std::memcpy(&v, b.data() + pos, 2);
    pos += 2;
    return v;
  }
  std::string Tag() {
    if (pos + 4 > b.size()) return ok = false, "";
    std::string t = b.substr(pos, 4);
    pos += 4;
    return t;
  }
};
}  // namespace

AudioClip::AudioClip(std::vector<float> samples, int channels, int frequency, std::string name)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(channels == 2 ? 2 : 1),
      frequency_(frequency > 0 ? frequency : 44100) {
  // Drops an incomplete last frame: 7 stereo values become 6, which is 3 frames.
  samples_.resize(samples_.size() - samples_.size() % channels_);
  frames_ = samples_.size() / static_cast<size_t>(channels_);
}

AudioClip::AudioClip(size_t frames, int frequency, std::function<std::vector<float>()> make, std::string name)
    : name_(std::move(name)),
      make_(std::move(make)),
      channels_(1),
      frequency_(frequency > 0 ? frequency : 44100),
      frames_(frames) {}

const std::vector<float>& AudioClip::data() const {
  // Runs once; clearing make_ also frees what it captured. This const method changes members, so
  // two threads must not make the first call together.
  if (make_) {
    samples_ = make_();
    make_ = nullptr;
    samples_.resize(frames_);  // as promised, whatever the maker gave
  }
  return samples_;
}

AudioClip::~AudioClip() {
  if (alBuffer && audio::DeviceOpen()) alDeleteBuffers(1, &alBuffer);
}

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::string& bytes, const std::string& name) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    Log::Error("Cannot read the sound " + name + ": " + why);
    return nullptr;
  };
  Reader r{bytes};
  if (r.Tag() != "RIFF") return fail("not a RIFF file");
  r.U32();
  if (r.Tag() != "WAVE") return fail("not a WAVE file");
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFmt = false;
  while (r.ok && r.pos < bytes.size()) {
    std::string tag = r.Tag();
    uint32_t size = r.U32();
    if (!r.ok) break;
    size_t avail = bytes.size() - r.pos;
    if (tag == "fmt ") {
      if (size < 16 || size > avail) return fail("damaged format chunk");
      size_t start = r.pos;
      format = r.U16();
      channels = r.U16();
      rate = r.U32();
      r.U32();
      r.U16();
      bits = r.U16();
      // Skips any extension past the 16 bytes read above.
      r.pos = start + size;
      haveFmt = true;
    } else if (tag == "data") {
      if (!haveFmt) return fail("data before the format");
      // A truncated file keeps what it has.
      size_t n = std::min<size_t>(size, avail);
      bool pcm = format == 1 || format == 0xFFFE;
      if (channels < 1 || channels > 2) return fail("only mono and stereo are supported");
      if (rate < 1000 || rate > 384000) return fail("sample rate out of range");
      std::vector<float> s;
      const unsigned char* d = reinterpret_cast<const unsigned char*>(bytes.data() + r.pos);
      if (pcm && bits == 16) {
        // Whole samples only: 601 bytes give 300 samples and the odd byte is left.
        s.resize(n / 2);
        for (size_t i = 0; i < s.size(); ++i) {
          int16_t v;
          std::memcpy(&v, d + i * 2, 2);
          s[i] = v / 32768.0f;
        }
      } else if (pcm && bits == 8) {
        s.resize(n);
        // 8-bit WAV is unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about 0.992.
        for (size_t i = 0; i < n; ++i) s[i] = (d[i] - 128) / 128.0f;
      } else if (format == 3 && bits == 32) {
        s.resize(n / 4);
        std::memcpy(s.data(), d, s.size() * 4);
        // NaN and infinity become silence; clamp alone would let NaN through.
        for (float& v : s) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      } else {
        return fail("unsupported sample format (" + std::to_string(bits) + " bits, format " +
                    std::to_string(format) + ")");
      }
      return std::make_shared<AudioClip>(std::move(s), channels, static_cast<int>(rate), name);
    } else {
      // Chunks are padded to an even length, so a size of 5 skips 6 bytes. Stopping at avail keeps
      // pos within the file.
      r.pos += std::min<size_t>(size + (size & 1), avail);
    }
  }
  return fail("no sound data");
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& rel) {
  auto& cache = Cache();
  if (auto it = cache.find(rel); it != cache.end()) return it->second;
  std::shared_ptr<AudioClip> c;
  // The path sounds/horn.wav gives the name horn; with no slash, npos + 1 wraps to 0 and the whole
  // name is kept.
  std::string base = rel.substr(rel.find_last_of('/') + 1);
  base = base.substr(0, base.find_last_of('.'));
  if (auto bytes = files::ReadAll(Paths::ContentFile(rel))) c = FromWav(*bytes, base);
  else Log::Error("Sound not found: " + rel);
  // Failures are stored as nullptr too, so a missing file is looked for and reported once until
  // ClearCache.
  cache[rel] = c;
  return c;
}

// Clips still held elsewhere live on, as the cache drops only its own references.
void AudioClip::ClearCache() { Cache().clear(); }

}  // namespace rh
