/*
 * Checks the audio layer by its state, since nothing is heard: whether a source plays, where its
 * clock stands and what a clip holds. The Sound fixture installs audio and steps the engine in
 * frames of 0.05 s, which moves the clocks of the sources. Tone and Wav build clips and file bytes
 * in memory, so no sound files are needed. The global pause is shared by all sources and is
 * cleared around each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/audio/audio_listener.h"
#include "runtime/audio/audio_module.h"
#include "runtime/audio/audio_source.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"

namespace rh {
namespace {

// Mono at 8000 samples a second, so Tone(0.2f) holds about 1600 samples. The value is constant
// because the tests look at time, not at the sound.
std::shared_ptr<AudioClip> Tone(float seconds) {
  return std::make_shared<AudioClip>(std::vector<float>(static_cast<size_t>(seconds * 8000), 0.1f),
                                     1, 8000, "tone");
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallAudio(true);
    AudioListener::SetPause(false);
  }
  void TearDown() override { AudioListener::SetPause(false); }
  void Run(float seconds) {
    // The small margin keeps rounding in the float sum from adding a frame: Run(0.5f) is ten
    // frames, not eleven.
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) Engine::RunFrame(0.05f);
  }
};

TEST_F(Sound, SilentSourcesKeepTheirStateLikeRealOnes) {
  auto* s = GameObject::Create("Horn")->AddComponent<AudioSource>();
  s->SetClip(Tone(1));
  s->Play();
  Run(0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 0.01f);
  Run(0.6f);
  EXPECT_FALSE(s->isPlaying());  // a clip that does not loop ends

  s->loop = true;
  s->pitch = 2;
  // The clip had ended, so Play starts again from the beginning, and the expected time counts from
  // zero.
  s->Play();
  Run(0.75f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 0.01f);  // 1.5 s of clip at double speed, wrapped
}

TEST_F(Sound, GlobalPauseStopsTheClocksAndResumes) {
  auto* s = GameObject::Create("Engine")->AddComponent<AudioSource>();
  s->SetClip(Tone(2));
  s->Play();
  Run(0.5f);
  AudioListener::SetPause(true);
  Run(1.0f);
  // A paused source still counts as playing; only its clock stands still. One second passes here
  // and the time stays at 0.5.
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 0.01f);
  AudioListener::SetPause(false);
  Run(0.5f);
  EXPECT_NEAR(s->time(), 1.0f, 0.01f);
}

TEST_F(Sound, SourcesPlayOnlyWhileTheirObjectIsActive) {
  GameObject* go = GameObject::Create("Wheel");
  auto* s = go->AddComponent<AudioSource>();
  s->SetClip(Tone(5));
  s->loop = true;
  s->Play();
  s->PlayOneShot(Tone(0.2f), 0.5f);
  // One-shots are counted apart from the main clip, so both can sound on one source.
  EXPECT_EQ(s->oneShotCount(), 1);
  Run(0.3f);
  EXPECT_EQ(s->oneShotCount(), 0);  // the one-shot ended; the loop goes on
  EXPECT_TRUE(s->isPlaying());
  go->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  go->SetActive(true);  // playOnAwake starts it again
  EXPECT_TRUE(s->isPlaying());
  // Starting again on activation means from the beginning, not from the 0.3 s reached before.
  EXPECT_NEAR(s->time(), 0, 1e-6);
  s->playOnAwake = false;
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_FALSE(s->isPlaying());
}

// Builds the smallest WAV the reader takes: a format chunk and a data chunk. The RIFF size is left
// as four underscores, so these tests pass only with a reader that does not depend on it. Numbers
// are appended in the machine's byte order, which must be little-endian to match the format.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                const std::string& data) {
  std::string w = "RIFF____WAVEfmt ";
  auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(bits);
  w += "data";
  u32(static_cast<uint32_t>(data.size()));
  return w + data;
}

TEST(AudioClip, ReadsPcmWavAndRefusesDamagedFilesClearly) {
  int16_t s16[4] = {0, 16384, -32768, 32767};
  auto c = AudioClip::FromWav(Wav(1, 2, 22050, 16, std::string(reinterpret_cast<char*>(s16), 8)), "a");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->channels(), 2);
  // Samples are counted per channel: four values in stereo make two. Values are divided by 32768,
  // so 16384 gives 0.5 and -32768 gives -1.
  EXPECT_EQ(c->samples(), 2u);
  EXPECT_FLOAT_EQ(c->data()[1], 0.5f);
  EXPECT_FLOAT_EQ(c->data()[2], -1.0f);

  // The last case is cut at 30 bytes. The format data starts at byte 20, so 10 of its 16 bytes are
  // left.
  struct Case {
    std::string bytes;
    const char* line;
  } cases[] = {
      {"garbage", "Cannot read the sound x: not a RIFF file"},
      {Wav(1, 6, 22050, 16, "abcd"), "Cannot read the sound x: only mono and stereo are supported"},
      {Wav(1, 1, 22050, 24, "abc"), "Cannot read the sound x: unsupported sample format (24 bits, format 1)"},
      {Wav(1, 1, 22050, 16, "").substr(0, 30), "Cannot read the sound x: damaged format chunk"},
  };
  for (const Case& k : cases) {
    LogCapture log;
    EXPECT_EQ(AudioClip::FromWav(k.bytes, "x"), nullptr) << k.line;
    EXPECT_TRUE(log.Contains(k.line)) << k.line;
  }
  // A data chunk longer than the file keeps what is there.
  std::string cut = Wav(1, 1, 8000, 16, std::string(8, '\0'));
  // The header still announces 8 bytes but 4 are there, which is two 16-bit mono samples.
  auto partial = AudioClip::FromWav(cut.substr(0, cut.size() - 4), "cut");
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->samples(), 2u);
}

// A clip made in code on first use: its length is known at once, its samples are worked out the
// first time they are read, once, and a source plays it as any other.
TEST_F(Sound, AClipMadeOnFirstUseKnowsItsLengthAndMakesItsSamplesOnce) {
  int made = 0;
  auto clip = std::make_shared<AudioClip>(
      4000, 8000,
      [&made] {
        ++made;
        return std::vector<float>(3000, 0.25f);  // short of what it promised: padded
      },
      "later");
  EXPECT_EQ(clip->samples(), 4000u);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  GameObject* go = GameObject::Create("Speaker");
  auto* src = go->AddComponent<AudioSource>();
  src->SetClip(clip);
  src->Play();
  Run(0.2f);
  EXPECT_TRUE(src->isPlaying());
  // 0.7 s have now passed against a length of 0.5 s, so the source ends by the promised length
  // without needing the samples.
  Run(0.5f);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(made, 0) << "nothing read the samples headless";
  // This first read runs the maker. Index 2999 is the last value it gave and 3000 the first of the
  // padding; the later reads must not run it again.
  ASSERT_EQ(clip->data().size(), 4000u);
  EXPECT_FLOAT_EQ(clip->data()[2999], 0.25f);
  EXPECT_FLOAT_EQ(clip->data()[3000], 0.0f);
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace rh
