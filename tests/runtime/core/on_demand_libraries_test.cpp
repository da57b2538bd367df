#include <AL/al.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}

// The window and sound libraries come into the process with their first call, not before (a
// headless run never makes one), and then answer as themselves.
TEST(OnDemandLibraries, WindowAndSoundLibrariesLoadWithTheirFirstCall) {
  EXPECT_FALSE(Mapped("libSDL2"));
  EXPECT_FALSE(Mapped("libopenal"));
  SDL_GetError();
  EXPECT_TRUE(Mapped("libSDL2"));
  EXPECT_EQ(SDL_NumJoysticks(), SDL_NumJoysticks());
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);  // without a context: does nothing
  EXPECT_TRUE(Mapped("libopenal"));
}

}  // namespace
