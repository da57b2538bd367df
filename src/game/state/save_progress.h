#pragma once
// The player's progress: where the car stands, the money, the order being delivered and the fuel
// and health of each car. It lives in the statics below for the whole process; the progress file
// "saveplayer.kvz" in the data folder is its copy on disk.
//
// One save_progress component sits on the camera object of every scene that plays or shows the
// car. Creating it fills the defaults and loads the file, so every scene change reloads the
// progress from disk; in the town (scene 2) it also saves every 15 seconds.
//
// The file, one value per line ("\n"), numbers in the invariant text format (rh::text):
//   1     "saveplayer ver 2.0"
//   2-4   posx, posy, posz            5-7   rotx, roty, rotz (degrees, [0, 360))
//   8     money                       9     EstZakaz ("True" / "False")
//   10-13 zakaz_st_punkt, zakaz_st_okno, zakaz_fn_punkt, zakaz_fn_okno
//   14    zakaz_distan  15 zakaz_type  16 zakaz_damage  17 zakaz_ves  18 zakaz_cost
//   19    N, the number of cars that follow     20 currentCarID
//   21+2i, 22+2i  bnz[i], hp[i] for i = 0 .. N-1
// Older files (version 1) have no header and 9 or 19 lines: position, rotation, bnz[0], hp[0],
// money and the order; they are read and written back as version 2 on the next save.
//
// Every write replaces the file atomically. A file that cannot be read as either version is kept
// as "saveplayer.kvz.bad" before a new one is written. All of it runs on the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/state/consts.h"
#include "game/state/live_values.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class Sklads;  // the warehouse network of the town

class save_progress : public Behaviour<save_progress> {
 public:
  using PerCar = std::array<float, consts::KolvoCar>;

  // --- the progress state ---
  // Saved position of the player's car, metres.
  static inline float posx = 0, posy = 0, posz = 0;
  // Start position of a new game.
  static inline float posx_default = -404.5f, posy_default = 0.2f, posz_default = -1396.9f;
  // Saved orientation, Euler degrees in [0, 360).
  static inline float rotx = 0, roty = 0, rotz = 0;
  static inline float rotx_default = 0, roty_default = 0, rotz_default = 0;
  // Saved money, dollars (the live money is Money::klvmoney).
  static inline float money = 0;
  // The warehouse network of the current scene; it registers itself here.
  static inline Ref<Sklads> based;
  // The order in progress.
  static inline bool EstZakaz = false;
  static inline int32_t zakaz_st_punkt = 0, zakaz_st_okno = 0;
  static inline int32_t zakaz_fn_punkt = 0, zakaz_fn_okno = 0;
  static inline float zakaz_distan = 0;  // metres
  static inline int32_t zakaz_type = 0;
  static inline int16_t zakaz_damage = 0;  // percent
  static inline int32_t zakaz_ves = 0;     // kilograms
  static inline int32_t zakaz_cost = 0;    // dollars
  // Fuel in litres and health in points (0 to 100) of each car, indexed by car number.
  static inline PerCar bnz = {};
  static inline PerCar bnz_default = {70, 40, 100};
  static inline PerCar hp = {};
  static inline PerCar hp_default = {100, 100, 100};
  // The car the saved position and order belong to, 0 to KolvoCar - 1.
  static inline int32_t currentCarID = 0;
  // The object carrying the progress component (and the chase camera).
  static inline Ref<GameObject> me;
  // Seconds since the last save.
  static inline float time_auto_save = 0;
  static inline const std::string nameSaveFile = "saveplayer.kvz";
  // Data folder + "/" + nameSaveFile, set when the component is created.
  static inline std::string pathSaveFile;

  // Copies the warehouse network's order in progress; set once by the cargo code. While unset,
  // Save() keeps EstZakaz and the order fields as they are.
  static inline std::function<saved_order()> ReadOrder;

  // Seconds between automatic saves in the town.
  static constexpr float kAutoSaveSeconds = 15;
  static constexpr int kTownScene = 2;

  // --- operations ---
  // Reads the file into the progress state; writes a new file first when there is none usable.
  static void LoadSave();
  // Copies the live game (the car's pose, fuel and health, the live money, the order, the car
  // number) into the progress state, writes the file and restarts the automatic-save timer.
  static void Save();
  // Writes the progress state as it is in memory (version 2). False if the file could not be
  // replaced (logged; the old file stays).
  static bool WriteVariablesInFile();
  // Writes a new file from the defaults; the progress state in memory is not changed.
  static bool NewSave();
  // Lines of `fileName` in the data folder, or -1 when it does not exist.
  static int32_t CountStringInFile(const std::string& fileName);
  // 2 (header), 1 (no header, 9 or 19 lines) or -1 (absent or unusable).
  static int32_t FileVersion(const std::string& fileName);
  // Moves the progress to the car spawn.numbcar at the start position, without an order, and
  // writes the file (money, fuel and health as held in the progress state).
  static void ChangeCarAndGoToStartPosition();
  // The options menu's reset: a new file, loaded.
  static void ResetProgress();

  // The version 2 text of the progress state in memory.
  static std::string FileText();
  // Back to the values of a fresh process (tests); ReadOrder stays as the cargo code set it.
  static void ResetStatics();

  // --- callbacks ---
  void Awake() override;
  void Update() override;
};

}  // namespace rh::game
