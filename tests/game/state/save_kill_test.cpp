// A save killed at any moment leaves the old or the new progress, never a broken file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "game/state/save_progress.h"
#include "game/state/state_fixture.h"

namespace rh::game::testing {
namespace {

using S = save_progress;

class SaveKillTest : public StateTest {};

TEST_F(SaveKillTest, KilledWhileSavingTheFileIsAlwaysWholeAndLoadable) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicros(0, 4000);
  // A first save that already follows the children's rule.
  S::money = 30000;
  S::posx = 15000;
  S::zakaz_cost = 30000;
  ASSERT_TRUE(S::WriteVariablesInFile());
  float lastMoney = S::money;
  int keptTemporaryFile = 0;
  const int kills = 220;
  for (int i = 0; i < kills; ++i) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execl(RH_SAVE_LOOP_EXE, RH_SAVE_LOOP_EXE, dir_.c_str(), fd.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Kill it at a random moment of its save loop.
    close(ready[1]);
    char byte = 0;
    const ssize_t started = read(ready[0], &byte, 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(started, 1) << "the save loop did not start";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself: " << status;
    if (files::Exists(Path("saveplayer.kvz.tmp"))) ++keptTemporaryFile;
    SCOPED_TRACE("kill " + std::to_string(i));
    const std::string bytes = Read("saveplayer.kvz");
    ASSERT_EQ(S::FileVersion(S::nameSaveFile), 2) << bytes;
    ASSERT_EQ(S::CountStringInFile(S::nameSaveFile), 26);
    S::ResetStatics();
    S::LoadSave();
    // The file is exactly what one save wrote, and no save was lost.
    ASSERT_EQ(S::FileText(), bytes);
    ASSERT_EQ(S::posx, S::money / 2);
    ASSERT_EQ(S::zakaz_cost, static_cast<int32_t>(S::money));
    ASSERT_GE(S::money, lastMoney);
    lastMoney = S::money;
  }
  EXPECT_FALSE(files::Exists(Path("saveplayer.kvz.bad")));
  RecordProperty("saves", static_cast<int>(lastMoney) - 30000);
  RecordProperty("killed_mid_save", keptTemporaryFile);
  EXPECT_GT(lastMoney, 30000);      // the children got to save
  EXPECT_GT(keptTemporaryFile, 0);  // and some were killed in the middle of a save
}

}  // namespace
}  // namespace rh::game::testing
