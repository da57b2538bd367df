#include "game/visuals/car_color.h"

#include <algorithm>

#include "game/state/selected_car.h"
#include "game/visuals/paint_file.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/scene.h"
#include "runtime/core/text_format.h"
#include "runtime/input/input.h"
#include "runtime/render/material.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"

namespace rh::game {

namespace {
nlohmann::ordered_json J(const Color& c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void CarColor::Start() {
  Instance = this;
  // A picker left open in another scene does not carry over.
  ind = 0;
  // A missing file, or one with the wrong number of lines, becomes the default file.
  paint_file::Ensure();
  ij = paint_file::kLines;
  Read();
}

void CarColor::WriteDefault() { paint_file::WriteDefaults(); }

void CarColor::Read() { paint_file::ReadCar(selected_car::numbcar, col1, col2); }

void CarColor::Write() { paint_file::WriteCar(selected_car::numbcar, col1, col2); }

std::optional<std::pair<int, int>> CarColor::PickPoint(Vec2 touch, float screenHeight, const Rect& rect, int width,
                                                       int height) {
  Vec2 gui(touch.x, screenHeight - touch.y);
  if (!rect.Contains(gui) || width <= 0 || height <= 0 || rect.width <= 0 || rect.height <= 0) return std::nullopt;
  int px = text::RoundToEven((gui.x - rect.x) / (rect.width / static_cast<float>(width)));
  int py = height - text::RoundToEven((gui.y - rect.y) / (rect.height / static_cast<float>(height)));
  // The edges of the rectangle round to one past the last pixel: keep to the picture.
  return std::make_pair(std::clamp(px, 0, width - 1), std::clamp(py, 0, height - 1));
}

void CarColor::Update() {
  if (options_page::ind != 0) return Report();
  if (ind != 0 && textur) {
    const float h = static_cast<float>(Screen::height());
    for (const Touch& t : Input::touches()) {
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
      auto p = PickPoint(t.position, h, _text, textur->width(), textur->height());
      if (!p) continue;
      x = p->first;
      y = p->second;
      // The picture's rows run from the top; the pick counts them from the bottom.
      Color c = textur->GetPixel(x, textur->height() - 1 - y);
      (ind == 1 ? col1 : col2) = c;
    }
  }
  if (mat1) mat1->SetColor(col1);
  if (mat2) mat2->SetColor(col2);
  Report();
}

void CarColor::Layout() {
  const int W = Screen::width(), H = Screen::height();
  if (wight == W) return;
  wight = W;
  // The menus' unit: a quarter of the height, capped by the width so that the widest menu page
  // (7 units) fits a screen narrower than 16:9.
  size = std::min(H * 25 / 100, W * 25 / 175);
  const float s = static_cast<float>(size);
  _text = Rect(0.1f * s, static_cast<float>(H) - 2 * s, 2 * s, 2 * s);
}

void CarColor::OnGUI() {
  if (SceneManager::ActiveSceneIndex() != kGarageScene) return;
  if (customSkin) GUI::SetSkin(customSkin);
  Layout();
  const float s = static_cast<float>(size), H = static_cast<float>(Screen::height());
  const int small = text::RoundToEven(0.2f * s), normal = text::RoundToEven(0.25f * s);
  GUI::skin().button.fontSize = small;
  GUI::skin().label.fontSize = small;
  if (options_page::ind == 0 && !scene_loading::loading) {
    if (ind != 0) {
      GUI::DrawTexture(_text, textur);
    } else {
      if (GUI::Button(Rect(0, H - 0.5f * s, s, 0.5f * s), interface_texts::Get(17, "Color"))) {
        ind = 1;
        savecol = col1;
      }
      if (GUI::Button(Rect(s, H - 0.5f * s, s, 0.5f * s), interface_texts::Get(18, "Color 2"))) {
        ind = 2;
        savecol = col2;
      }
    }
    if (ind != 0) {
      if (GUI::Button(Rect(2.1f * s, H - 0.5f * s, s, 0.5f * s), interface_texts::Get(14, "Accept"))) {
        ind = 0;
        Write();
      }
      if (GUI::Button(Rect(3.1f * s, H - 0.5f * s, s, 0.5f * s), interface_texts::Get(15, "Cancel"))) {
        (ind == 1 ? col1 : col2) = savecol;
        ind = 0;
      }
    }
  }
  GUI::skin().button.fontSize = normal;
  GUI::skin().label.fontSize = normal;
  Report();
}

void CarColor::Report() const {
  if (!Telemetry::enabled()) return;  // the values are made for the telemetry alone
  Telemetry::Set("paint.ind", ind);
  Telemetry::Set("paint.col1", J(col1));
  Telemetry::Set("paint.col2", J(col2));
  if (mat1) Telemetry::Set("paint.body1", J(mat1->color()));
  if (mat2) Telemetry::Set("paint.body2", J(mat2->color()));
}

}  // namespace rh::game
