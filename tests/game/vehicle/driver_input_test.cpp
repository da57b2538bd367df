// The driver's inputs from keys, tilt, gamepad and the on-screen buttons.
#include <gtest/gtest.h>

#include "game/vehicle/car_links.h"
#include "game/vehicle/driver_input.h"

namespace rh::game {
namespace {

// Feeds keys, tilt, gamepad and touches into the driver input code and checks the values it leaves
// in driver_inputs, camera_view and pause_state. Those are shared by all the tests here, so SetUp
// puts them back to a known start before each one. The sources add to the same axes, which is why
// a test clears H or V where it needs a fresh sum.
class DriverInput : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_inputs::ResetInputs();
    camera_view::zadcam = 2;
    pause_state::onoff = 0;
  }
  // One frame: inputs rebuilt from 0, then the given keys.
  static void Frame(std::initializer_list<drive_key> held, std::initializer_list<drive_key> pressed = {}) {
    // Only the axes and the look direction start again from 0. The handbrake, lights and
    // indicators are left alone, so a test can follow them over several frames.
    driver_inputs::H = driver_inputs::V = 0;
    driver_inputs::povor_cam = 0;
    key_state k;
    for (drive_key d : held) k.held[static_cast<size_t>(d)] = true;
    for (drive_key d : pressed) k.pressed[static_cast<size_t>(d)] = true;
    ApplyKeys(k, false, false);
  }
};

TEST_F(DriverInput, KeyMap) {
  using K = drive_key;
  Frame({K::W});
  EXPECT_EQ(driver_inputs::V, 1);
  Frame({K::W, K::S});
  EXPECT_EQ(driver_inputs::V, 0);
  Frame({K::A, K::D});
  EXPECT_EQ(driver_inputs::H, 0) << "D takes it to +1, A back to 0";
  Frame({K::A, K::Q, K::E});
  EXPECT_EQ(driver_inputs::H, -1);
  EXPECT_EQ(driver_inputs::povor_cam, 2) << "E wins over Q";
  Frame({}, {K::X, K::Space, K::L, K::C, K::I});
  EXPECT_TRUE(driver_inputs::GearUp);
  EXPECT_FALSE(driver_inputs::GearDown);
  EXPECT_TRUE(driver_inputs::Spac);
  EXPECT_EQ(driver_inputs::svet, 1);
  EXPECT_EQ(camera_view::zadcam, 3);
  EXPECT_EQ(driver_inputs::switch_startengine, 1);
  Frame({});
  EXPECT_FALSE(driver_inputs::GearUp) << "true only in the frame of the press";
  EXPECT_TRUE(driver_inputs::Spac) << "the handbrake stays until toggled";
  // The earlier press left svet at 1, so three more go 2, 3 and back to 0.
  for (int i = 0; i < 3; ++i) Frame({}, {K::L});
  EXPECT_EQ(driver_inputs::svet, 0) << "lights cycle 0..3";
}

TEST_F(DriverInput, IndicatorKeys) {
  using K = drive_key;
  struct row {
    int32_t before;
    K key;
    int32_t after;
  };
  // A key pressed for the side already on switches it off, and the other side's key switches
  // straight over (1 to 2). P turns on 3 from any other state shown here and clears it when it is
  // already on.
  for (row r : {row{0, K::LeftBracket, 1}, {1, K::LeftBracket, 0}, {1, K::RightBracket, 2},
                {2, K::RightBracket, 0}, {3, K::P, 0}, {2, K::P, 3}}) {
    driver_inputs::povor = r.before;
    Frame({}, {r.key});
    EXPECT_EQ(driver_inputs::povor, r.after) << r.before;
  }
}

TEST_F(DriverInput, TiltSteering) {
  EXPECT_NEAR(TiltSteer(0.5f), 0.609f, 1e-3);
  EXPECT_NEAR(TiltSteer(-0.5f), -0.609f, 1e-3);
  EXPECT_EQ(TiltSteer(0.8f), 1);
  EXPECT_EQ(TiltSteer(-2), -1);
  EXPECT_EQ(TiltSteer(0), 0);
  // 0.609 from the tilt plus 1 from the key makes 1.609, which ApplyKeys limits to 1.
  driver_inputs::H = TiltSteer(0.5f);  // the D key still adds before the clamp
  key_state k;
  k.held[static_cast<size_t>(drive_key::D)] = true;
  ApplyKeys(k, false, false);
  EXPECT_EQ(driver_inputs::H, 1);
}

TEST_F(DriverInput, GamepadFillsTheSameInputs) {
  pad_state pad;
  pad.connected = true;
  pad.steer = -0.4f;
  pad.throttle = 0.7f;
  pad.brake = 0.2f;
  pad.handbrake = pad.right = true;
  pad.look = 0.9f;
  ApplyPad(pad);
  EXPECT_FLOAT_EQ(driver_inputs::H, -0.4f);
  // Throttle and brake share one axis: 0.7 - 0.2 = 0.5.
  EXPECT_FLOAT_EQ(driver_inputs::V, 0.5f);
  EXPECT_TRUE(driver_inputs::Spac);
  EXPECT_EQ(driver_inputs::povor, 2);
  EXPECT_EQ(driver_inputs::povor_cam, 2);
  // The buttons and sticks stay set and only the connected flag changes, so the flag alone must
  // stop the pad.
  pad.connected = false;
  ApplyPad(pad);
  EXPECT_TRUE(driver_inputs::Spac) << "a disconnected pad does nothing";
}

TEST_F(DriverInput, ButtonLayoutOnA1080pScreen) {
  button_layout b = LayoutButtons(1920, 1080);
  // The unit u is a quarter of the screen height, 1080 / 4 = 270, and a pedal is a u by u square.
  // The right one starts at 1920 - 270 = 1650. Right and bottom edges are outside the rectangle,
  // so x = 1919 hits and x = 1920 misses. At height 599, u is 149.75 and becomes 149.
  EXPECT_EQ(b._w, (gui_rect{1650, 810, 270, 270}));
  EXPECT_EQ(b._s, (gui_rect{1380, 810, 270, 270}));
  EXPECT_EQ(b._d, (gui_rect{270, 810, 270, 270}));
  EXPECT_FLOAT_EQ(b._spa.width, 162);
  EXPECT_FLOAT_EQ(b._spa.y, 1080 - 3.25f * 270);
  EXPECT_FLOAT_EQ(b._pause.x, 1920 - 300);
  EXPECT_FLOAT_EQ(b._startengine.height, 135);
  EXPECT_TRUE(b._w.Contains({1919, 1079}));
  EXPECT_FALSE(b._w.Contains({1920, 900}));
  EXPECT_EQ(LayoutButtons(800, 599)._w.width, 149) << "u rounds down";
}

// Changes pause_state::onoff as well as counting, because the touch code decides between opening
// and closing from that state.
struct fake_pause final : pause_menu_link {
  virtual ~fake_pause() = default;
  int opened = 0, closed = 0;
  void OpenPause() override {
    ++opened;
    pause_state::onoff = 1;
  }
  void ClosePause() override {
    ++closed;
    pause_state::onoff = 0;
  }
};

TEST_F(DriverInput, TouchesPressPedalsAndToggleOnlyWhenTheyBegin) {
  button_layout b = LayoutButtons(1280, 720);  // u = 180
  bool butA = false, butD = false;
  fake_pause pause;
  auto at = [](const gui_rect& r, bool began) {
    return touch_point{{r.x + 1, r.y + 1}, began};
  };
  // The pedal counts touches whether or not they have just begun, while the handbrake button needs
  // a fresh one.
  ApplyTouches({at(b._w, false), at(b._w, true), at(b._a, false), at(b._spa, true)}, b, 0, butA,
               butD, &pause);
  EXPECT_EQ(driver_inputs::V, 2) << "two touches on the pedal add up before the clamp";
  EXPECT_TRUE(butA);
  EXPECT_TRUE(driver_inputs::Spac);
  ApplyTouches({at(b._spa, false)}, b, 0, butA, butD, &pause);
  EXPECT_TRUE(driver_inputs::Spac) << "a touch that stays toggles once";
  // ApplyTouches adds to V, so the 2 from the first call has to go before the brake can read as
  // -1.
  driver_inputs::V = 0;
  ApplyTouches({at(b.a_s, false), at(b._povorcamr, false)}, b, 1, butA, butD, &pause);
  EXPECT_EQ(driver_inputs::V, -1) << "tilt mode brake at the bottom left";
  EXPECT_EQ(driver_inputs::povor_cam, 2);
  // Both touches arrive in one call: the first sets onoff to 1 through the fake, and the second
  // finds the menu open and closes it.
  ApplyTouches({at(b._pause, true), at(b._pause, true)}, b, 0, butA, butD, &pause);
  EXPECT_EQ(pause.opened, 1);
  EXPECT_EQ(pause.closed, 1) << "a second fresh touch closes what the first opened";
}

}  // namespace
}  // namespace rh::game
