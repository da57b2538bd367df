#pragma once
// The car's sounds, made in code once and shared: the engine's loop (its pitch follows the
// engine), the crash, the tyre squeal and the rolling noise.
#include <memory>

namespace rh {
class AudioClip;
}

namespace rh::game {
std::shared_ptr<AudioClip> EngineClip();
std::shared_ptr<AudioClip> CrashClip();
std::shared_ptr<AudioClip> SquealClip();
std::shared_ptr<AudioClip> RollClip();
}  // namespace rh::game
