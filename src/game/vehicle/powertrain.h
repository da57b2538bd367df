#pragma once
// The car's powertrain without the scene: engine speed, torque curve, automatic and manual
// gearbox with the shift pause, steering, service brake and handbrake, brake and reverse lamp
// decision, engine sound factor, fuel and refuelling. The `engine` component derives from it and
// adds the objects (lamps, needles, texts, sound, mirrors, cab view).
//
// Gear index: 0 reverse, 1 neutral, 2 first gear, k gear k - 1; the highest index is
// gearRatio.size() - 1. Wheel speed units are those of the wheels (radius * 6 * rpm * 0.0683),
// speedometer units are metres per second * 4.1.
#include <cstdint>
#include <string>
#include <vector>

namespace rh::game {

// One point of the torque curve.
struct EngineTorqueMultiplierOnRPM {
  float rpm = 0;               // engine speed, rpm
  float torqueMultiplier = 0;  // torque multiplier at that speed
  EngineTorqueMultiplierOnRPM() = default;
  EngineTorqueMultiplierOnRPM(float rpm_, float torqueMultiplier_)
      : rpm(rpm_), torqueMultiplier(torqueMultiplier_) {}
};

std::vector<EngineTorqueMultiplierOnRPM> DefaultTorqueCurve();

// Tuning of one car's powertrain, loaded from data/cars (see car_settings.h).
struct powertrain_settings {
  float mot = 50;      // torque scale
  float brk = 40;      // full service-brake torque
  float spbrk = 100;   // handbrake torque
  float str = 45;      // largest steering angle, degrees
  bool autogear = true;
  float gearUpOborotValue = 3500;    // automatic upshift, rpm
  float gearDownOborotValue = 1750;  // automatic downshift, rpm
  std::vector<float> gearRatio = {3.5f, 0, 3.5f, 2.2f, 1.5f, 1.1f, 0.85f};  // R, N, 1st, ...
  float mainPairValue = 1;  // final drive
  std::vector<EngineTorqueMultiplierOnRPM> engineTorqueMultiplierOnRPM = DefaultTorqueCurve();
  float zvukStepen = 1.3f;             // sound factor per 4000 rpm
  float targetIdleObor = 1000;         // idle, rpm
  float maxOborOnNeutralGear = 5500;   // revving in neutral, rpm
  float speedChangeObor1 = 4000;       // shown rpm follows at this rate, rpm per second
  float forceback = 0.05f;             // steering return per degree and unit of speed
  float forcehands = 20;               // degrees per second per unit of steering input
  float minpovorspeed = 7.5f;          // least steering rate while steering, degrees per second
  float campovormnozh = 1;             // share of the steering angle the cab view turns by
  float last_povor_head_mnozh = 1;     // share of the remaining look angle covered per frame
  float perekltimer = 0.5f;            // shift pause, seconds
  float rulStepen = 1;                 // steering wheel degrees per degree of steering
  float pribThStartAngle = 0, pribSpStartAngle = 0, pribBnzStartAngle = 0;  // needles at zero
  float pribThMnozh = 1, pribSpMnozh = 1, pribBnzMnozh = 1;  // needle degrees per rpm/unit/litre
  float minkolvosignlamp = 10;  // low-fuel lamp below this, litres
  float maxbnz = 70;            // tank, litres
  float rashodbnz = 17;         // litres per second = obor1 * rashodbnz / 1e6
  bool isOtrazhModeGazon = false;  // mirror mode (see MirrorsFor)
};

// The driver's inputs and the car's speed as one frame of the powertrain reads them.
struct powertrain_frame {
  float H = 0;   // steering, -1 left .. 1 right
  float V = 0;   // throttle > 0, brake or reverse < 0
  bool Spac = false;           // handbrake
  bool GearUp = false, GearDown = false;  // keys went down this frame (manual gearbox)
  float speed = 0;             // realspeed.Speed, signed speedometer units
  int32_t spe = 0;             // realspeed.spe, rounded
  int32_t rulen = 0;           // steering option: 0 buttons, 1 tilt
  int32_t povor_cam = 0;       // look 0 ahead, 1 left, 2 right
  float refuelLitresPerSecond = 3;  // consts.SpeedZapravki
  float fuelDollarsPerLitre = 50;   // consts.StoimBenzLitr
};

// Which mirror objects show: left camera, right camera, or the plain reflection.
struct mirror_choice {
  bool camL = false, camR = false, otrazh = false;
  bool operator==(const mirror_choice&) const = default;
};

class powertrain : public powertrain_settings {
 public:
  // --- outputs read by the wheels ---
  float mottorq = 0;   // motor torque of every driven wheel
  float brktorq = 0;   // brake torque of every braked wheel
  float sptorq = 0;    // handbrake torque of every handbrake wheel
  float strangl = 0;   // steering angle, degrees
  // --- wheel reports (the wheels add, EngineSound() empties) ---
  int32_t nbswhs = 0;
  int32_t nbsprivwhs = 0;
  float sumspdprivwhs = 0;
  float srspd = 0;     // average driven-wheel speed; kept when no driven wheel reported
  bool privwhskid = false;  // a driven wheel skids (written by the skid marks)
  // --- running state ---
  int32_t realsp = 0;
  bool engwork = false;
  int32_t gear = 1;
  int32_t lastgear = 1;
  bool perekl = false;
  float timeperekl = 0;
  float obor = 0;      // engine speed, rpm
  float obor1 = 0;     // engine speed as shown and heard, rpm
  float moment = 1;
  float ratioRPM = 0, ratioTorqueMultiplier = 0;
  float zvukaccel = 0;
  float glush = 0;
  bool stopsign = false;
  bool zadsign = false;
  int32_t Brakeonoff = 0;
  float last_povor_head = 1;
  float Hor = 0, Ver = 0;
  bool Sp = false;
  float kolvobnz = 70;  // litres in the tank
  bool zapravl = false; // refuelling is on
  float volume = 0;     // engine sound volume set by EngineSound()

  // Engine speed and gear at start: idle, neutral.
  void ResetForStart();
  // Toggles the engine when there is fuel and health; else nothing.
  void EngStart(float hp);
  void GearUp();
  void GearDown();
  // Torque multiplier at `rpm` times (gearRatio[gear] * mainPairValue + 1); 0 outside the curve.
  float GetMomentFromRPM(float rpm);

  // Steps 1 to 16 and 19 to 21 of a frame, in order; `money` pays for refuelling.
  void Frame(const powertrain_frame& in, float dt, float* money);

  // The pieces of Frame, public for the tests and the remote cars.
  void ChooseGear(bool gearUpKey, bool gearDownKey);
  void RunEngine(float dt);
  void Steer(float speed, int32_t rulen, float dt);
  void ServiceBrake(float dt);
  void Light();
  // Pitch is zvukaccel; sets `volume`; empties the wheel reports.
  void EngineSound();
  void BurnFuel(float dt);
  // While `zapravl`: stops for good once the car moves or the tank is full.
  void Refuel(float dt, float* money, float litresPerSecond, float dollarsPerLitre);
  // The cab view's sideways look after one frame with this look request.
  void LookAround(int32_t povor_cam);
  bool LowFuel() const { return kolvobnz < minkolvosignlamp; }
  bool IsLastGear() const { return gear == static_cast<int32_t>(gearRatio.size()) - 1; }
  float Ratio(int32_t g) const;

  // "R", "N", "1", "2"...
  static std::string GearText(int32_t gear);
  static std::string SpeedText(int32_t spe);    // "-12 km/h"
  static std::string RpmText(float obor);       // "1000 rpm"
  static std::string FuelText(float kolvobnz);  // "70 liter"
  static mirror_choice MirrorsFor(bool isOtrazhModeGazon, int32_t zadcam, int32_t povor_cam);
};

}  // namespace rh::game
