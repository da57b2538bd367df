#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/log.h"

namespace {
// Every test starts from a blank process: no objects, no templates, time at zero.
class EngineReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { rh::Engine::ResetForTests(); }
  void OnTestEnd(const ::testing::TestInfo&) override { rh::Engine::ResetForTests(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rh::Log::SetQuiet(true);
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineReset);
  return RUN_ALL_TESTS();
}
