#pragma once
// Where sound is heard from (usually on the main camera), and the global sound switches.
#include "runtime/core/component.h"

namespace rh {

class AudioListener : public Behaviour<AudioListener> {
 public:
  const char* TypeName() const override { return "AudioListener"; }

  // Pauses every source (the pause menu, the advertisement pause); clocks stop meanwhile.
  static bool pause();
  static void SetPause(bool paused);
  // Master volume 0..1.
  static float volume();
  static void SetVolume(float v);
};

}  // namespace rh
