/*
 * Turns one frame of driver input and wheel reports into motor, brake and handbrake torque,
 * steering angle, lamp states, sound and fuel use. Frame() copies the inputs into members, and the
 * steps it calls pass their results on through those members, so their order matters. Gear choice
 * comes before engine speed and torque, and engine speed before sound and fuel. Light() runs after
 * RunEngine() and ServiceBrake(), so these two act on the Brakeonoff decided in the previous
 * frame.
 */
#include "game/vehicle/powertrain.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/math.h"
#include "runtime/core/text_format.h"

namespace rh::game {

// Values between the points are interpolated: 5000 rpm lies halfway from 1 to 0 and gives 0.5.
// Above 5500 the multiplier turns negative, so the torque opposes the throttle.
std::vector<EngineTorqueMultiplierOnRPM> DefaultTorqueCurve() {
  return {{0, 0.3f}, {4000, 1}, {4500, 1}, {5500, 0}, {6500, -1}, {10000, -1}};
}

void powertrain::ResetForStart() {
  obor = obor1 = targetIdleObor;
  gear = 1;
  lastgear = 1;
}

void powertrain::EngStart(float hp) {
  if (kolvobnz > 0 && hp > 0) engwork = !engwork;
}

void powertrain::GearUp() {
  if (!IsLastGear()) gear += 1;
}

void powertrain::GearDown() {
  if (gear != 0) gear -= 1;
}

float powertrain::Ratio(int32_t g) const {
  if (g < 0 || g >= static_cast<int32_t>(gearRatio.size())) return 0;
  return gearRatio[static_cast<size_t>(g)];
}

// Each segment includes its lower end and excludes its upper one, so the points must rise in rpm,
// and the last point itself already gives 0. With the defaults, 2000 rpm in gear 2 gives t = 0.5,
// m = 0.65 and a result of 0.65 * (3.5 + 1) = 2.925.
float powertrain::GetMomentFromRPM(float rpm) {
  const auto& c = engineTorqueMultiplierOnRPM;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    if (rpm >= c[i].rpm && rpm < c[i + 1].rpm) {
      float t = (rpm - c[i].rpm) / (c[i + 1].rpm - c[i].rpm);
      ratioRPM = t;
      float m = c[i].torqueMultiplier + t * (c[i + 1].torqueMultiplier - c[i].torqueMultiplier);
      ratioTorqueMultiplier = m;
      return m * (Ratio(gear) * mainPairValue + 1);
    }
  }
  return 0;
}

void powertrain::ChooseGear(bool gearUpKey, bool gearDownKey) {
  if (!autogear) {
    if (gearUpKey) GearUp();
    if (gearDownKey) GearDown();
    return;
  }
  // Also runs right after neutral drops to reverse: wheels still rolling forward at a rounded 1 or
  // more put the gear back to neutral in the same call.
  auto reverseRule = [&] {
    if (text::RoundToEven(srspd) >= 1) gear += 1;
    if (realsp == 0 && Ver == 0) gear += 1;
  };
  if (gear == 1) {
    if (!Sp && Ver > 0) {
      gear = 2;
    } else if (!Sp && Ver < 0) {
      gear = 0;
      reverseRule();
    }
  } else if (gear == 0) {
    reverseRule();
  } else if (gear >= 2) {
    int32_t g = gear;
    float v = static_cast<float>(realsp);
    int32_t last = static_cast<int32_t>(gearRatio.size()) - 1;
    // Road speed is tested as well as obor1, which lags behind obor. With the defaults gear 2
    // shifts up above 3500 * 0.9 / (3.5 * 45) = 20 and gear 3 shifts down below 1750 * 1.1 / (2.2
    // * 45) = 19.4, a gap that keeps the two from alternating.
    if (obor1 > gearUpOborotValue && g != last &&
        v > gearUpOborotValue * 0.9f / (Ratio(g) * mainPairValue * 45))
      g += 1;
    if (obor1 < gearDownOborotValue && g != 2 &&
        v < gearDownOborotValue * 1.1f / (Ratio(g) * mainPairValue * 45))
      g -= 1;
    if (g == 2 && realsp == 0 && Ver <= 0) g = 1;
    gear = g;
  }
}

void powertrain::RunEngine(float dt) {
  if (!engwork) {
    moment = 0;
    mottorq = 0;
    obor = 0;
    obor1 = MoveTowards(obor1, obor, speedChangeObor1 * dt);
    return;
  }
  moment = GetMomentFromRPM(obor);
  if (lastgear != gear) {
    // This reset lasts only in neutral; in the driving gears obor is set again from wheel speed
    // below. Leaving neutral starts no pause.
    obor = targetIdleObor;
    if (lastgear != 1) {
      perekl = true;
      timeperekl = perekltimer;
    }
    lastgear = gear;
  }
  if (perekl) {
    timeperekl -= dt;
    if (timeperekl <= 0) {
      perekl = false;
      timeperekl = 0;
    }
  }
  if (gear == 1) {
    mottorq = 0;
    if (Ver != 0 && obor < maxOborOnNeutralGear && Brakeonoff != 1) obor += 5500 * dt;
    if (Ver == 0 && obor > targetIdleObor) obor -= 4000 * dt;
    if (obor < targetIdleObor) obor += 5500 * dt;
  } else if (gear >= 2) {
    if (Brakeonoff != 1) mottorq = perekl ? 0 : mot * Ver * moment;
    obor = srspd * Ratio(gear) * mainPairValue * 45;
  } else {
    if (Brakeonoff != 1) {
      // Automatic reverse is driven with Ver < 0, which already turns the torque backwards; manual
      // reverse is driven with Ver > 0, so the sign is flipped.
      float m = mot * Ver * moment;
      mottorq = perekl ? 0 : (autogear ? m : -m);
    }
    // A negative srspd gives positive rpm here: -10 * 3.5 * -45 = 1575 with the defaults.
    obor = srspd * Ratio(0) * mainPairValue * -45;
  }
  if (obor < targetIdleObor) obor = targetIdleObor;
  obor1 = MoveTowards(obor1, obor, speedChangeObor1 * dt);
}

void powertrain::Steer(float speed, int32_t rulen, float dt) {
  if (rulen != 0) {
    strangl = str * Hor;
  } else {
    float f = forcehands * Hor - forceback * strangl * std::fabs(speed);
    // At 20 units of speed and 20 degrees, full input gives 20 - 0.05 * 20 * 20 = 0, so the floor
    // of 7.5 degrees per second keeps the angle growing until the clamp.
    if (Hor > 0 && f < minpovorspeed) strangl += minpovorspeed * dt;
    else if (Hor < 0 && f > -minpovorspeed) strangl -= minpovorspeed * dt;
    else strangl += f * dt;
  }
  strangl = std::clamp(strangl, -str, str);
}

void powertrain::LookAround(int32_t povor_cam) {
  float a = povor_cam == 1 ? -60.0f : povor_cam == 2 ? 60.0f : 0.0f;
  last_povor_head += last_povor_head_mnozh * (a - last_povor_head);
}

void powertrain::ServiceBrake(float dt) {
  if (Brakeonoff == 1) {
    // Braking starts at half torque and, with the defaults, takes about 0.4 s to climb from 20 to
    // 40.
    if (brktorq == 0) brktorq = brk * 0.5f;
    if (brktorq > brk) brktorq = brk;
    else brktorq += 50 * dt;
    mottorq = 0;
  } else {
    brktorq = 0;
  }
}

void powertrain::Light() {
  if (!autogear) {
    stopsign = Ver < 0;
    Brakeonoff = stopsign ? 1 : 0;
    zadsign = gear == 0;
  } else if (gear >= 1 && Ver < 0 && realsp != 0) {
    stopsign = true;
    Brakeonoff = 1;
  } else if (text::RoundToEven(srspd) < 0 && Ver > 0) {
    stopsign = true;
    Brakeonoff = 1;
  } else if (gear != 0) {
    stopsign = zadsign = false;
    Brakeonoff = 0;
  } else {
    stopsign = Ver > 0 && realsp != 0;
    Brakeonoff = stopsign ? 1 : 0;
    zadsign = true;
  }
  // Standing still without input holds the brake on in both gearbox modes, whatever the branches
  // above chose.
  if (realsp == 0 && Ver == 0) {
    stopsign = true;
    Brakeonoff = 1;
  }
}

void powertrain::EngineSound() {
  volume = (Ver == 0 || stopsign || perekl) ? zvukaccel * 0.3f : zvukaccel * 0.5f;
  nbsprivwhs = 0;
  sumspdprivwhs = 0;
}

void powertrain::BurnFuel(float dt) {
  kolvobnz -= obor1 * rashodbnz * 0.000001f * dt;
  if (kolvobnz < 0) {
    kolvobnz = 0;
    engwork = false;
  }
}

void powertrain::Refuel(float dt, float* money, float litresPerSecond, float dollarsPerLitre) {
  if (!zapravl) return;
  if (realsp != 0) {
    zapravl = false;
    return;
  }
  // Without this early exit an overfull tank would make litres negative below and pay money back.
  if (kolvobnz >= maxbnz) {
    kolvobnz = maxbnz;
    zapravl = false;
    return;
  }
  // Never past the full tank, and only the litres put in are paid for.
  float litres = std::min(litresPerSecond * dt, maxbnz - kolvobnz);
  kolvobnz += litres;
  if (money) *money -= litres * dollarsPerLitre;
  if (kolvobnz >= maxbnz) {
    kolvobnz = maxbnz;
    zapravl = false;
  }
}

void powertrain::Frame(const powertrain_frame& in, float dt, float* money) {
  realsp = in.spe;
  // Must read the sums before EngineSound() clears them.
  if (nbsprivwhs > 0) srspd = sumspdprivwhs / static_cast<float>(nbsprivwhs);
  Hor = in.H;
  Ver = in.V;
  Sp = in.Spac;
  ChooseGear(in.GearUp, in.GearDown);
  RunEngine(dt);
  Steer(in.speed, in.rulen, dt);
  LookAround(in.povor_cam);
  ServiceBrake(dt);
  sptorq = Sp ? spbrk : 0;
  zvukaccel = engwork ? obor1 / 4000 * zvukStepen + 1 : 0;
  Light();
  EngineSound();
  glush = zvukaccel;
  BurnFuel(dt);
  Refuel(dt, money, in.refuelLitresPerSecond, in.fuelDollarsPerLitre);
}

std::string powertrain::GearText(int32_t g) {
  if (g >= 2) return text::FormatInt(g - 1);
  if (g == 1) return "N";
  return "R";
}

std::string powertrain::SpeedText(int32_t spe) { return text::FormatInt(spe) + " km/h"; }

std::string powertrain::RpmText(float rpm) { return text::FormatInt(text::Truncate(rpm)) + " rpm"; }

std::string powertrain::FuelText(float litres) {
  return text::FormatInt(text::Truncate(litres + 0.5f)) + " liter";
}

mirror_choice powertrain::MirrorsFor(bool gazon, int32_t v, int32_t p) {
  if (v != 2) return {false, false, true};
  if (p == 2) return {false, true, false};
  if (p == 1 || !gazon) return {true, false, false};
  return {false, false, true};
}

}  // namespace rh::game
