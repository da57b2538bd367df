// Fuzzes the progress file and the key-value store: each input is the bytes of one file. After a
// load every value is finite, fuel and health lie in their ranges, the next save reads back
// without a warning, and nothing crashes or leaks.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/state/consts.h"
#include "game/state/save_progress.h"
#include "game/state/saver_adapter.h"
#include "game/state/state_module.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"

using namespace rh;
using namespace rh::game;
using S = save_progress;

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    // In memory where there is such a folder: every run writes the files, flushed.
    const std::filesystem::path base =
        files::Exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "rh_fuzz_state_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) abort();
    return tmpl;
  }();
  static const bool cleaned = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)cleaned;
  return dir;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckState() {
  for (float f : {S::posx, S::posy, S::posz, S::rotx, S::roty, S::rotz, S::money, S::zakaz_distan})
    Check(std::isfinite(f));
  for (int32_t c = 0; c < consts::KolvoCar; ++c) {
    Check(S::bnz[c] >= 0 && S::bnz[c] <= S::bnz_default[c]);
    Check(S::hp[c] >= 0 && S::hp[c] <= 100);
  }
  Check(consts::IsCar(S::currentCarID));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Paths::SetData(Folder());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string progress = Folder() + "/" + S::nameSaveFile;
  files::Remove(progress + ".bad");
  if (!files::WriteAtomic(progress, bytes)) return 0;
  ResetStateForTests();
  S::LoadSave();
  CheckState();
  Check(S::WriteVariablesInFile());
  {
    // What the game writes, it reads back as it was, without a word.
    LogCapture log;
    S::LoadSave();
    Check(log.Lines().empty());
    CheckState();
  }

  // The same bytes as the key-value store.
  const std::string store = Folder() + "/savenew.kvz";
  files::Remove(store + ".bad");
  if (!files::WriteAtomic(store, bytes)) return 0;
  SaverAdapter::ResetInstance();
  SaverAdapter& kv = SaverAdapter::Instance();
  for (const std::string& key : kv.GetAllKeys()) {
    kv.GetInt(key);
    Check(std::isfinite(kv.GetFloat(key)));
    kv.GetBool(key);
    kv.GetString(key);
  }
  Check(kv.Save());
  SaverAdapter::ResetInstance();
  return 0;
}
