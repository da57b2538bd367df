/*
 * Connects the scene to the powertrain rules. Update packs the driver's inputs and the measured
 * speed into a powertrain_frame, lets Frame advance the state, and ShowObjects copies that state
 * to lamps, texts, sound, mirrors and cab view; the needles follow in the GUI pass. Start has to
 * run first, because it stores the resting rotations from which later angles are built. A car with
 * a playerManager leaves this path early and only copies received lamp states.
 */
#include "game/vehicle/engine.h"

#include <cmath>

#include "game/state/consts.h"
#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/vehicle/control.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/instrument_text.h"
#include "game/vehicle/realspeed.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/physics/rigidbody.h"

#include "runtime/audio/audio_source.h"

namespace rh::game {

namespace {
void Show(const Ref<GameObject>& go, bool on) {
  // Acts only on a change and ignores an unset reference, so callers can pass optional objects
  // every frame.
  if (go && go->activeSelf() != on) go->SetActive(on);
}
// The starting orientation with its third Euler angle replaced or offset.
Quat WithZ(const Quat& start, float z) {
  Vec3 e = QuatToEuler(start);
  return EulerToQuat({e.x, e.y, z});
}
}  // namespace

void engine::Start() {
  ResetForStart();
  if (!SKRrigidbody) SKRrigidbody = gameObject()->GetComponent<Rigidbody>();
  if (com && SKRrigidbody) SKRrigidbody->SetCenterOfMass(com->transform().localPosition());
  if (!SKRrealspeed) SKRrealspeed = gameObject()->GetComponent<realspeed>();
  if (audio1) sound_ = audio1->GetComponent<AudioSource>();
  // Resting rotations are captured once. Later poses are computed from them and not from the
  // current rotation, so angles do not build up from frame to frame.
  if (rul) rulStartAngle = rul->transform().localRotation();
  if (pribTh) locrotpribTh = pribTh->transform().localRotation();
  if (pribSp) locrotpribSp = pribSp->transform().localRotation();
  if (pribBnz) locrotpribBnz = pribBnz->transform().localRotation();
  if (campos) camstartrot = campos->transform().localRotation();
  // Past this point damage_ is filled and the engine started, so on another player's car damage_
  // stays empty.
  if (playerManager) return;  // another player's car only shows its lamps
  int32_t car = selected_car::numbcar;
  if (consts::IsCar(car)) kolvobnz = save_progress::bnz[static_cast<size_t>(car)];
  damage_ = gameObject()->GetComponent<crush>();
  // The saved health has to be in place before EngStart, which passes damage_->hp on.
  if (damage_) damage_->UpdateFromSave();
  EngStart();
}

// A car without a crush component starts as if it had full health.
void engine::EngStart() { powertrain::EngStart(damage_ ? damage_->hp : 100.0f); }

void engine::UpdateInMultiplpayerForOtherPlayer() {
  stopsign = playerManager->isStopLight;
  zadsign = playerManager->isReverseLight;
  Show(stop, stopsign);
  Show(stop_off, !stopsign);
  Show(zads, zadsign);
  Show(zads_off, !zadsign);
}

void engine::Update() {
  if (playerManager) {
    UpdateInMultiplpayerForOtherPlayer();
    return;
  }
  const float dt = Time::Delta();
  powertrain_frame in;
  in.H = control::H;
  in.V = control::V;
  in.Spac = control::Spac;
  in.GearUp = control::GearUp;
  in.GearDown = control::GearDown;
  in.rulen = steering_option::rulen;
  in.povor_cam = control::povor_cam;
  in.refuelLitresPerSecond = consts::SpeedZapravki;
  in.fuelDollarsPerLitre = consts::StoimBenzLitr;
  // Without a realspeed component the frame keeps the default speeds of powertrain_frame.
  if (realspeed* rs = SKRrealspeed.get()) {
    in.speed = rs->Speed;
    in.spe = rs->spe;
  }
  Frame(in, dt, &Money::klvmoney);
  // Published after Frame, so the button tint reads the handbrake state that this frame ended
  // with.
  control::OnSpa = Sp;
  ShowObjects();
  if (Telemetry::enabled()) {
    Telemetry::Set("car.spe", realsp);
    Telemetry::Set("car.gear", gear);
    Telemetry::Set("car.obor", obor);
    Telemetry::Set("car.fuel", kolvobnz);
    Telemetry::Set("car.engwork", engwork);
    Telemetry::Set("car.stop", stopsign);
    Telemetry::Set("car.zad", zadsign);
    Vec3 p = transform().position();
    Telemetry::Set("car.pos", {p.x, p.y, p.z});
    Telemetry::Set("car.yaw", transform().eulerAngles().y);
    if (damage_) Telemetry::Set("car.hp", damage_->hp);
  }
  // Clearing the request makes one press start the engine once. It is handled after Frame and
  // ShowObjects, so its effect is first seen by them in the next frame.
  if (control::switch_startengine == 1) {
    control::switch_startengine = 0;
    EngStart();
  }
}

void engine::ShowObjects() {
  if (geartextui) geartextui->text = GearText(gear);
  Show(CarCanvas, pause_state::onoff == 0);
  if (campos) {
    // Only the second angle moves, by steering plus head turn. With strangl 20, campovormnozh 0.5
    // and last_povor_head 0 the view turns by 10.
    Vec3 e = QuatToEuler(camstartrot);
    campos->transform().SetLocalEulerAngles(
        {e.x, e.y + strangl * campovormnozh + last_povor_head, e.z});
  }
  Show(ruchn, Sp);
  Show(stop, stopsign);
  Show(stop_off, !stopsign);
  Show(zads, zadsign);
  Show(zads_off, !zadsign);
  soundPitch = zvukaccel;
  soundVolume = volume;
  if (AudioSource* s = sound_.get()) {
    s->pitch = soundPitch;
    s->volume = soundVolume;
  }
  if (speedtextui) speedtextui->text = SpeedText(realsp);
  if (obortextui) obortextui->text = RpmText(obor);
  // The wheel's third angle is replaced by strangl * rulStepen, whereas the needles add their
  // reading to the resting angle.
  if (rul) rul->transform().SetLocalRotation(WithZ(rulStartAngle, strangl * rulStepen));
  Show(bnzlamp, LowFuel());
  if (bnztextui) {
    bnztextui->color = LowFuel() ? Color(1, 0, 0, 1) : Color(0, 0, 0, 1);
    bnztextui->text = FuelText(kolvobnz);
  }
  mirror_choice m = MirrorsFor(isOtrazhModeGazon, camera_view::zadcam, control::povor_cam);
  Show(camL, m.camL);
  Show(camR, m.camR);
  Show(otrazh, m.otrazh);
}

void engine::SetNeedles() {
  auto needle = [](const Ref<GameObject>& go, const Quat& start, float startAngle, float mnozh,
                   float reading) {
    if (!go) return;
    Vec3 e = QuatToEuler(start);
    // With startAngle 120 and mnozh -0.03, a reading of 2000 puts the needle 120 - 60 = 60 from
    // its resting angle.
    go->transform().SetLocalEulerAngles({e.x, e.y, e.z + startAngle + mnozh * reading});
  };
  needle(pribTh, locrotpribTh, pribThStartAngle, pribThMnozh, obor1);
  // The absolute value makes the needle rise in reverse too: -10 reads as 10.
  needle(pribSp, locrotpribSp, pribSpStartAngle, pribSpMnozh, static_cast<float>(std::abs(realsp)));
  needle(pribBnz, locrotpribBnz, pribBnzStartAngle, pribBnzMnozh, kolvobnz);
}

void engine::OnGUI() {
  // Another player's car never runs Frame here, so its needles would have no live readings to
  // follow.
  if (!playerManager) SetNeedles();
}

}  // namespace rh::game
