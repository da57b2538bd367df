#include "game/state/save_progress.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "game/state/money.h"
#include "game/state/selected_car.h"
#include "game/state/text_lines.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/core/text_format.h"
#include "runtime/core/time.h"

namespace rh::game {
namespace {

const char* const kHeader = "saveplayer ver 2.0";

std::string DataPath(const std::string& fileName) { return Paths::Data() + "/" + fileName; }

std::string SavePath() {
  if (save_progress::pathSaveFile.empty())
    save_progress::pathSaveFile = DataPath(save_progress::nameSaveFile);
  return save_progress::pathSaveFile;
}

// The lines of a file, or nothing when it does not exist (or cannot be read).
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  if (!files::Exists(path)) return std::nullopt;
  auto text = files::ReadAll(path);
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

int32_t VersionOf(const std::optional<std::vector<std::string>>& lines) {
  if (!lines) return -1;
  if (!lines->empty() && lines->front() == kHeader) return 2;
  if (lines->size() == 9 || lines->size() == 19) return 1;
  return -1;
}

// Reads values line by line. A line past the end reads as 0 / false; a line that does not parse
// reads the same, with a warning naming the file and the line.
class LineReader {
 public:
  LineReader(const std::vector<std::string>& lines, const std::string& path, size_t first)
      : lines_(lines), path_(path), next_(first) {}

  float Float() {
    size_t line = next_;
    if (line < lines_.size() && !text::ParseFloat(lines_[line]) && text::ParseDouble(lines_[line])) {
      ++next_;
      Warn(line, "is beyond the range of a float, read as 0");
      return 0;
    }
    return Read<float>(text::ParseFloat, "a number");
  }
  // A float that must lie in [lo, hi]; one outside is clamped with a warning.
  float FloatIn(float lo, float hi, const char* what) {
    size_t line = next_;
    float v = Float();
    if (v >= lo && v <= hi) return v;
    float clamped = std::clamp(v, lo, hi);
    Warn(line, std::string("is outside the ") + what + " range " + text::FormatFloat(lo) + " to " +
                   text::FormatFloat(hi) + ", read as " + text::FormatFloat(clamped));
    return clamped;
  }
  int32_t Int() { return Read<int32_t>(text::ParseInt32, "a whole number"); }
  int16_t Short() { return Read<int16_t>(text::ParseInt16, "a whole number from -32768 to 32767"); }
  bool Bool() { return Read<bool>(text::ParseBool, "True or False"); }
  // A car number; one that names no car reads as 0.
  int32_t Car() {
    size_t line = next_;
    int32_t car = Int();
    if (consts::IsCar(car)) return car;
    Warn(line,
         "is not a car number (0 to " + std::to_string(consts::KolvoCar - 1) + "), read as 0");
    return 0;
  }

 private:
  template <class T, class Parse>
  T Read(Parse parse, const char* what) {
    size_t line = next_++;
    if (line >= lines_.size()) return T{};
    if (auto v = parse(lines_[line])) return *v;
    Warn(line, std::string("is not ") + what +
                   (std::is_same_v<T, bool> ? ", read as False" : ", read as 0"));
    return T{};
  }
  void Warn(size_t line, const std::string& what) {
    std::string shown = lines_[line].substr(0, 40);
    if (shown.size() < lines_[line].size()) shown += "...";
    Log::Warning(path_ + " line " + std::to_string(line + 1) + ": \"" + shown + "\" " + what);
  }

  const std::vector<std::string>& lines_;
  const std::string& path_;
  size_t next_;
};

void ReadOrderLines(LineReader& r) {
  using S = save_progress;
  S::EstZakaz = r.Bool();
  S::zakaz_st_punkt = r.Int();
  S::zakaz_st_okno = r.Int();
  S::zakaz_fn_punkt = r.Int();
  S::zakaz_fn_okno = r.Int();
  S::zakaz_distan = r.Float();
  S::zakaz_type = r.Int();
  S::zakaz_damage = r.Short();
  S::zakaz_ves = r.Int();
  S::zakaz_cost = r.Int();
}

void ReadPose(LineReader& r) {
  using S = save_progress;
  for (float* f : {&S::posx, &S::posy, &S::posz, &S::rotx, &S::roty, &S::rotz}) *f = r.Float();
}

// A car's fuel and health. A new game starts with every tank full, so the default fuel is the
// tank's size.
void ReadCar(LineReader& r, int32_t car) {
  using S = save_progress;
  S::bnz[car] = r.FloatIn(0, S::bnz_default[car], "fuel");
  S::hp[car] = r.FloatIn(0, 100, "health");
}

// Cars from `first` on start as in a new game.
void DefaultCarsFrom(int32_t first) {
  using S = save_progress;
  for (int32_t i = first; i < consts::KolvoCar; ++i) {
    S::bnz[i] = S::bnz_default[i];
    S::hp[i] = S::hp_default[i];
  }
}

void ReadVersion2(const std::vector<std::string>& lines, const std::string& path) {
  using S = save_progress;
  LineReader r(lines, path, 1);
  ReadPose(r);
  S::money = r.Float();
  ReadOrderLines(r);
  // Cars beyond those that exist are not read; cars the file lacks start as new.
  int32_t n = std::clamp(r.Int(), 0, consts::KolvoCar);
  S::currentCarID = r.Car();
  for (int32_t i = 0; i < n; ++i) ReadCar(r, i);
  DefaultCarsFrom(n);
}

void ReadVersion1(const std::vector<std::string>& lines, const std::string& path) {
  using S = save_progress;
  LineReader r(lines, path, 0);
  ReadPose(r);
  ReadCar(r, 0);
  DefaultCarsFrom(1);
  S::money = r.Float();
  ReadOrderLines(r);
  S::currentCarID = 0;
}

// Everything a version 2 file holds.
struct FileValues {
  std::array<float, 6> pose;  // position, then Euler angles
  float money;
  saved_order order;
  int32_t car;
  save_progress::PerCar bnz, hp;
};

std::string Version2Text(const FileValues& v) {
  std::string out;
  auto line = [&](std::string_view s) {
    out += s;
    out += '\n';
  };
  const saved_order& o = v.order;
  line(kHeader);
  for (float f : v.pose) line(text::FormatFloat(f));
  line(text::FormatFloat(v.money));
  line(text::FormatBool(o.EstZakaz));
  for (int32_t i : {o.zakaz_st_punkt, o.zakaz_st_okno, o.zakaz_fn_punkt, o.zakaz_fn_okno})
    line(text::FormatInt(i));
  line(text::FormatFloat(o.zakaz_distan));
  for (int32_t i :
       {o.zakaz_type, int32_t{o.zakaz_damage}, o.zakaz_ves, o.zakaz_cost, consts::KolvoCar, v.car})
    line(text::FormatInt(i));
  for (int32_t i = 0; i < consts::KolvoCar; ++i) {
    line(text::FormatFloat(v.bnz[i]));
    line(text::FormatFloat(v.hp[i]));
  }
  return out;
}

// The reader refuses infinity and NaN, so they are never written: a pose that is not finite (a
// car flung away by a physics fault) becomes the start, any other such value its new-game value.
void KeepFinite(FileValues& v) {
  using S = save_progress;
  auto finite = [](float f) { return std::isfinite(f); };
  if (!std::all_of(v.pose.begin(), v.pose.end(), finite)) {
    Log::Warning("The car's position or orientation is not a finite number; the start is saved");
    v.pose = {S::posx_default, S::posy_default, S::posz_default,
              S::rotx_default, S::roty_default, S::rotz_default};
  }
  auto fix = [](float& f, float to, const std::string& what) {
    if (std::isfinite(f)) return;
    Log::Warning("The " + what + " is not a finite number; " + text::FormatFloat(to) + " is saved");
    f = to;
  };
  fix(v.money, 0, "money");
  fix(v.order.zakaz_distan, 0, "order's distance");
  for (int32_t i = 0; i < consts::KolvoCar; ++i) {
    fix(v.bnz[i], S::bnz_default[i], "fuel of car " + std::to_string(i));
    fix(v.hp[i], S::hp_default[i], "health of car " + std::to_string(i));
  }
}

std::string NewFileText() {
  using S = save_progress;
  return Version2Text({{S::posx_default, S::posy_default, S::posz_default, S::rotx_default,
                        S::roty_default, S::rotz_default},
                       30000,
                       saved_order{},
                       1,
                       S::bnz_default,
                       S::hp_default});
}

// A file that is there but readable as neither version still holds somebody's progress: keep
// one copy beside it before it is replaced. An empty file holds nothing worth keeping.
void KeepUnreadableFile(const std::string& path) {
  if (!files::Exists(path)) return;
  auto text = files::ReadAll(path);
  if (text && text->empty()) return;
  std::string bad = path + ".bad";
  if (files::Rename(path, bad))
    Log::Warning("Progress file " + path + " is not a save this game can read; kept it as " + bad +
                 " and started a new one");
  else
    Log::Error("Progress file " + path +
               " is not a save this game can read and could not be kept as " + bad);
}

// The per-car arrays emptied and the new-game values, as the component sets them on creation.
void FillDefaults() {
  using S = save_progress;
  S::bnz.fill(0);
  S::hp.fill(0);
  S::bnz_default = {70, 40, 100};
  S::hp_default = {100, 100, 100};
  S::posx_default = -404.5f;
  S::posy_default = 0.2f;
  S::posz_default = -1396.9f;
  S::rotx_default = S::roty_default = S::rotz_default = 0;
}

}  // namespace

void save_progress::LoadSave() {
  const std::string path = SavePath();
  auto lines = ReadLines(path);
  int32_t v = VersionOf(lines);
  if (v == -1) {
    KeepUnreadableFile(path);
    NewSave();
    lines = ReadLines(path);
    v = VersionOf(lines);
    if (v != -1) Log::Info("Создан новый файл сохранения (ver: " + std::to_string(v) + ")");
    else Log::Error("Cannot create the progress file " + path + "; this game is not saved");
    if (v == -1) {
      // The folder cannot be written: still start a new game rather than one with empty tanks.
      ReadVersion2(SplitLines(NewFileText()), path);
      return;
    }
  }
  if (v == 2)
    ReadVersion2(*lines, path);
  else if (v == 1)
    ReadVersion1(*lines, path);
}

void save_progress::Save() {
  GameObject* car = nullptr;
  if (GameObject* owner = me.get())
    if (auto* cam = owner->GetComponent<progress_camera>()) car = cam->ProgressCar();
  if (car) {
    Vec3 p = car->transform().position();
    Vec3 e = car->transform().eulerAngles();
    posx = p.x;
    posy = p.y;
    posz = p.z;
    rotx = e.x;
    roty = e.y;
    rotz = e.z;
  }
  money = Money::klvmoney;
  if (ReadOrder) {
    saved_order o = ReadOrder();
    EstZakaz = o.EstZakaz;
    if (EstZakaz) {
      zakaz_st_punkt = o.zakaz_st_punkt;
      zakaz_st_okno = o.zakaz_st_okno;
      zakaz_fn_punkt = o.zakaz_fn_punkt;
      zakaz_fn_okno = o.zakaz_fn_okno;
      zakaz_distan = o.zakaz_distan;
      zakaz_type = o.zakaz_type;
      zakaz_damage = o.zakaz_damage;
      zakaz_ves = o.zakaz_ves;
      zakaz_cost = o.zakaz_cost;
    }
  }
  const int32_t car_number = selected_car::numbcar;
  if (consts::IsCar(car_number)) {
    currentCarID = car_number;
    if (car) {
      if (auto* f = car->GetComponentInChildren<progress_fuel>())
        bnz[car_number] = f->ProgressFuel();
      if (auto* h = car->GetComponentInChildren<progress_health>())
        hp[car_number] = h->ProgressHealth();
    }
  } else {
    Log::Error("Selected car " + std::to_string(car_number) +
               " does not exist; the saved car, fuel and health are kept");
  }
  bool written = WriteVariablesInFile();
  time_auto_save = 0;
  Telemetry::Event("progress_saved", {{"written", written}, {"car", car != nullptr}});
}

std::string save_progress::FileText() {
  saved_order o{EstZakaz,     zakaz_st_punkt, zakaz_st_okno, zakaz_fn_punkt, zakaz_fn_okno,
                zakaz_distan, zakaz_type,     zakaz_damage,  zakaz_ves,      zakaz_cost};
  FileValues v{{posx, posy, posz, rotx, roty, rotz}, money, o, currentCarID, bnz, hp};
  KeepFinite(v);
  return Version2Text(v);
}

bool save_progress::WriteVariablesInFile() { return files::WriteAtomic(SavePath(), FileText()); }

bool save_progress::NewSave() { return files::WriteAtomic(SavePath(), NewFileText()); }

int32_t save_progress::CountStringInFile(const std::string& fileName) {
  auto lines = ReadLines(fileName == nameSaveFile ? SavePath() : DataPath(fileName));
  return lines ? static_cast<int32_t>(lines->size()) : -1;
}

int32_t save_progress::FileVersion(const std::string& fileName) {
  return VersionOf(ReadLines(fileName == nameSaveFile ? SavePath() : DataPath(fileName)));
}

void save_progress::ChangeCarAndGoToStartPosition() {
  posx = posx_default;
  posy = posy_default;
  posz = posz_default;
  rotx = rotx_default;
  roty = roty_default;
  rotz = rotz_default;
  EstZakaz = false;
  if (consts::IsCar(selected_car::numbcar))
    currentCarID = selected_car::numbcar;
  else
    Log::Error("Selected car " + std::to_string(selected_car::numbcar) +
               " does not exist; the saved car is kept");
  WriteVariablesInFile();
}

void save_progress::ResetProgress() {
  NewSave();
  LoadSave();
}

void save_progress::Awake() {
  // Number texts never depend on the machine's locale here (rh::text), so there is no process
  // culture to set before touching the file.
  FillDefaults();
  me = gameObject();
  pathSaveFile = DataPath(nameSaveFile);
  LoadSave();
}

void save_progress::Update() {
  if (SceneManager::ActiveSceneIndex() != kTownScene) return;
  time_auto_save += Time::Delta();
  if (time_auto_save > kAutoSaveSeconds) Save();
}

void save_progress::ResetStatics() {
  FillDefaults();
  posx = posy = posz = 0;
  rotx = roty = rotz = 0;
  money = 0;
  based.reset();
  EstZakaz = false;
  zakaz_st_punkt = zakaz_st_okno = zakaz_fn_punkt = zakaz_fn_okno = 0;
  zakaz_distan = 0;
  zakaz_type = 0;
  zakaz_damage = 0;
  zakaz_ves = 0;
  zakaz_cost = 0;
  currentCarID = 0;
  me.reset();
  time_auto_save = 0;
  pathSaveFile.clear();
}

}  // namespace rh::game
