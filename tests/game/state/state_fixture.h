/*
 * Gives each test a temporary folder as the data path and clears the static game state before and
 * after it, so neither files nor progress pass from one test to the next.
 */
#pragma once
// A fresh progress state and an empty temporary data folder for every test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/state/save_progress.h"
#include "game/state/state_module.h"
#include "runtime/core/files.h"
#include "runtime/core/paths.h"

namespace rh::game::testing {

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rh_state_XXXXXX").string();
    // mkdtemp fills in the X characters within the buffer itself, so tmpl names the new folder
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    previousData_ = Paths::Data();
    Paths::SetData(dir_);
    ResetStateForTests();
    save_progress::ReadOrder = nullptr;
  }
  void TearDown() override {
    ResetStateForTests();
    save_progress::ReadOrder = nullptr;
    Paths::SetData(previousData_);
    std::error_code ec;
    // With an error code, a failed removal does not throw.
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Read(const std::string& name) const {
    // The marker keeps a missing file apart from an empty one.
    return files::ReadAll(Path(name)).value_or("<missing>");
  }
  void Write(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(files::WriteAtomic(Path(name), bytes));
  }

  std::string dir_;
  std::string previousData_;
};

}  // namespace rh::game::testing
