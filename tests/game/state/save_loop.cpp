// Saves the progress over and over until it is killed: the child of the kill test.
//   state_save_loop <data folder> [ready fd]
// Once the progress is loaded it writes one byte to the ready descriptor, then saves.
// Each save k (counting on from the money found in the file) writes money = k, posx = k / 2 and
// zakaz_cost = k, so a reader can tell a whole save from a mixed one.
#include <unistd.h>

#include <cstdlib>

#include "game/state/save_progress.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  rh::Log::SetQuiet(true);
  rh::Paths::SetData(argv[1]);
  using rh::game::save_progress;
  rh::GameObject::Create("Main Camera")->AddComponent<save_progress>();
  if (argc > 2) {
    int ready = std::atoi(argv[2]);
    if (write(ready, "r", 1) != 1) return 3;
    close(ready);
  }
  for (float k = save_progress::money + 1;; k += 1) {
    save_progress::money = k;
    save_progress::posx = k / 2;
    save_progress::zakaz_cost = static_cast<int32_t>(k);
    save_progress::WriteVariablesInFile();
  }
}
