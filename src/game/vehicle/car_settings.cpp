#include "game/vehicle/car_settings.h"

#include <algorithm>

#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh::game {

namespace {

using nlohmann::json;

// Reads optional keys of one JSON object; wrong kinds are reported once each and skipped.
class reader {
 public:
  reader(const json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

  void Num(const char* key, float& out) {
    if (const json* v = Find(key)) {
      if (v->is_number()) out = v->get<float>();
      else Bad(key, "a number");
    }
  }
  void Flag(const char* key, bool& out) {
    if (const json* v = Find(key)) {
      if (v->is_boolean()) out = v->get<bool>();
      else Bad(key, "true or false");
    }
  }
  void Text(const char* key, std::string& out) {
    if (const json* v = Find(key)) {
      if (v->is_string()) out = v->get<std::string>();
      else Bad(key, "a text");
    }
  }
  void Vec(const char* key, Vec3& out) {
    if (const json* v = Find(key)) {
      if (IsNumbers(*v, 3)) out = Vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
      else Bad(key, "[x, y, z]");
    }
  }
  void Rgb(const char* key, Color& out) {
    if (const json* v = Find(key)) {
      if (IsNumbers(*v, 3)) out = Color((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
      else Bad(key, "[r, g, b]");
    }
  }
  void Floats(const char* key, std::vector<float>& out, size_t least) {
    if (const json* v = Find(key)) {
      if (IsNumbers(*v, v->is_array() ? v->size() : 0) && v->size() >= least) {
        out.clear();
        for (auto& e : *v) out.push_back(e.get<float>());
      } else {
        Bad(key, "a list of at least " + std::to_string(least) + " numbers");
      }
    }
  }
  const json* Object(const char* key) {
    const json* v = Find(key);
    if (v && !v->is_object()) {
      Bad(key, "an object");
      return nullptr;
    }
    return v;
  }
  const json* Array(const char* key) {
    const json* v = Find(key);
    if (v && !v->is_array()) {
      Bad(key, "a list");
      return nullptr;
    }
    return v;
  }
  void Bad(const std::string& key, const std::string& want) {
    Log::Warning(where_ + ": " + key + " should be " + want + "; keeping the built-in value");
  }
  const std::string& where() const { return where_; }

 private:
  const json* Find(const char* key) const {
    auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
  }
  static bool IsNumbers(const json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    return std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
  }
  const json& obj_;
  std::string where_;
};

void ReadCurve(const json& obj, const std::string& where, friction_curve& c) {
  reader r(obj, where);
  r.Num("extremumSlip", c.extremumSlip);
  r.Num("extremumValue", c.extremumValue);
  r.Num("asymptoteSlip", c.asymptoteSlip);
  r.Num("asymptoteValue", c.asymptoteValue);
  r.Num("stiffness", c.stiffness);
}

void ReadWheel(const json& obj, const std::string& where, wheel_settings& w) {
  reader r(obj, where);
  r.Text("name", w.name);
  r.Vec("position", w.position);
  r.Num("radius", w.radius);
  r.Num("width", w.width);
  r.Num("mass", w.mass);
  r.Num("suspensionDistance", w.suspensionDistance);
  r.Num("spring", w.spring);
  r.Num("damper", w.damper);
  r.Num("targetPosition", w.targetPosition);
  r.Flag("povorot", w.povorot);
  r.Flag("privod", w.privod);
  r.Flag("tormoz", w.tormoz);
  r.Flag("ruchn", w.ruchn);
  r.Flag("rightleft", w.rightleft);
  r.Num("frict", w.frict);
  if (const json* f = r.Object("forwardFriction")) ReadCurve(*f, where + ".forwardFriction", w.forwardFriction);
  if (const json* f = r.Object("sidewaysFriction")) ReadCurve(*f, where + ".sidewaysFriction", w.sidewaysFriction);
  if (!(w.radius > 0.05f)) {
    r.Bad("radius", "more than 0.05 m");
    w.radius = 0.4f;
  }
}

void ReadEngine(const json& obj, const std::string& where, powertrain_settings& e) {
  reader r(obj, where);
  r.Flag("autogear", e.autogear);
  r.Floats("gearRatio", e.gearRatio, 3);
  r.Num("mainPairValue", e.mainPairValue);
  if (const json* c = r.Array("torqueCurve")) {
    std::vector<EngineTorqueMultiplierOnRPM> curve;
    bool ok = true;
    for (auto& p : *c) {
      if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
        curve.emplace_back(p[0].get<float>(), p[1].get<float>());
      else ok = false;
    }
    if (!ok || curve.size() < 2) {
      r.Bad("torqueCurve", "a list of at least two [rpm, multiplier] pairs");
    } else {
      if (!std::is_sorted(curve.begin(), curve.end(),
                          [](auto& a, auto& b) { return a.rpm < b.rpm; })) {
        Log::Warning(where + ": torqueCurve is not sorted by rpm; sorting it");
        std::stable_sort(curve.begin(), curve.end(), [](auto& a, auto& b) { return a.rpm < b.rpm; });
      }
      e.engineTorqueMultiplierOnRPM = std::move(curve);
    }
  }
  r.Num("mot", e.mot);
  r.Num("brk", e.brk);
  r.Num("spbrk", e.spbrk);
  r.Num("str", e.str);
  r.Num("gearUpOborotValue", e.gearUpOborotValue);
  r.Num("gearDownOborotValue", e.gearDownOborotValue);
  r.Num("zvukStepen", e.zvukStepen);
  r.Num("targetIdleObor", e.targetIdleObor);
  r.Num("maxOborOnNeutralGear", e.maxOborOnNeutralGear);
  r.Num("speedChangeObor1", e.speedChangeObor1);
  r.Num("forceback", e.forceback);
  r.Num("forcehands", e.forcehands);
  r.Num("minpovorspeed", e.minpovorspeed);
  r.Num("campovormnozh", e.campovormnozh);
  r.Num("last_povor_head_mnozh", e.last_povor_head_mnozh);
  r.Num("perekltimer", e.perekltimer);
  r.Num("rulStepen", e.rulStepen);
  r.Num("pribThStartAngle", e.pribThStartAngle);
  r.Num("pribSpStartAngle", e.pribSpStartAngle);
  r.Num("pribBnzStartAngle", e.pribBnzStartAngle);
  r.Num("pribThMnozh", e.pribThMnozh);
  r.Num("pribSpMnozh", e.pribSpMnozh);
  r.Num("pribBnzMnozh", e.pribBnzMnozh);
  r.Num("minkolvosignlamp", e.minkolvosignlamp);
  r.Num("maxbnz", e.maxbnz);
  r.Num("rashodbnz", e.rashodbnz);
  r.Flag("isOtrazhModeGazon", e.isOtrazhModeGazon);
}

}  // namespace

car_settings DefaultCarSettings() {
  car_settings c;
  const float x = 0.8f, zf = 1.45f, zr = -1.35f, y = 0.45f;
  struct corner {
    const char* name;
    float x, z;
    bool front;
  };
  for (corner k : {corner{"FL", -x, zf, true}, corner{"FR", x, zf, true}, corner{"RL", -x, zr, false},
                   corner{"RR", x, zr, false}}) {
    wheel_settings w;
    w.name = k.name;
    w.position = Vec3(k.x, y, k.z);
    w.povorot = k.front;
    w.privod = !k.front;
    w.tormoz = true;
    w.ruchn = !k.front;
    c.wheels.push_back(w);
  }
  return c;
}

bool ReadCarSettings(const json& doc, const std::string& where, car_settings& c) {
  if (!doc.is_object()) {
    Log::Error(where + ": a car file holds one JSON object");
    return false;
  }
  reader r(doc, where);
  r.Text("name", c.name);
  if (const json* e = r.Object("engine")) ReadEngine(*e, where + ".engine", c.engine);
  if (const json* b = r.Object("body")) {
    reader rb(*b, where + ".body");
    rb.Vec("size", c.bodySize);
    rb.Vec("center", c.bodyCenter);
    rb.Vec("cab", c.cabSize);
    rb.Vec("cabCenter", c.cabCenter);
    rb.Vec("centerOfMass", c.centerOfMass);
    rb.Rgb("paint1", c.paint1);
    rb.Rgb("paint2", c.paint2);
    rb.Num("dmgval", c.dmgval);
    rb.Vec("exhaust", c.exhaust);
  }
  wheel_settings base;
  if (const json* d = r.Object("wheelDefaults")) ReadWheel(*d, where + ".wheelDefaults", base);
  if (const json* ws = r.Array("wheels")) {
    std::vector<wheel_settings> wheels;
    if (ws->size() > kMaxWheels)
      Log::Warning(where + ".wheels: " + std::to_string(ws->size()) + " wheels; a car has at most " +
                   std::to_string(kMaxWheels) + ", the first " + std::to_string(kMaxWheels) + " are used");
    for (size_t i = 0; i < ws->size() && wheels.size() < kMaxWheels; ++i) {
      std::string at = where + ".wheels[" + std::to_string(i) + "]";
      if (!(*ws)[i].is_object()) {
        Log::Warning(at + ": a wheel is an object; skipped");
        continue;
      }
      wheel_settings w = base;
      ReadWheel((*ws)[i], at, w);
      wheels.push_back(w);
    }
    if (wheels.empty()) r.Bad("wheels", "a list of wheels");
    else c.wheels = std::move(wheels);
  }
  if (const json* cam = r.Object("camera")) {
    reader rc(*cam, where + ".camera");
    rc.Num("distanceManual", c.distanceManual);
    rc.Num("distanceAuto", c.distanceAuto);
    rc.Vec("camcar4", c.camcar4);
    rc.Vec("camcar5", c.camcar5);
    rc.Vec("camcar6", c.camcar6);
  }
  return true;
}

car_settings LoadCarFile(const std::string& path) {
  car_settings c = DefaultCarSettings();
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  if (why == files::JsonFileError::Unreadable) {
    Log::Error(path + ": cannot read the car file; the car gets plain default tuning");
    return c;
  }
  if (why == files::JsonFileError::Invalid) {
    Log::Error(path + ": not valid JSON; the car gets plain default tuning");
    return c;
  }
  car_settings read = c;
  if (ReadCarSettings(*doc, path, read)) c = std::move(read);
  return c;
}

}  // namespace rh::game
