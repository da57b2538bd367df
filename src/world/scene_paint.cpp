// The car paint: the palette picture, the paint picker and the orbit camera of the garage, and
// the paint of the town's car (the shared paint materials "body1" and "body2" come with the car
// looks).
#include <algorithm>
#include <cmath>

#include "world/content.h"
#include "world/image.h"
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

namespace {

// HSL with full saturation: hue 0..1, lightness 0..1.
Color Hue(float h, float l) {
  auto channel = [&](float n) {
    float k = std::fmod(n + h * 12.0f, 12.0f);
    float a = std::min(l, 1 - l);
    return l - a * std::max(-1.0f, std::min({k - 3, 9 - k, 1.0f}));
  };
  return Color(channel(0), channel(8), channel(4), 1);
}

// 256 x 256, opaque. Rows counted from the bottom: 0..31 a grey ramp (r = g = b = x), 255 white,
// between them every hue across, from dark to light going up.
Image Palette() {
  Image img(256, 256);
  for (int row = 0; row < 256; ++row) {
    for (int x = 0; x < 256; ++x) {
      Color c;
      if (row < 32) {
        float v = static_cast<float>(x) / 255.0f;
        c = Color(v, v, v, 1);
      } else if (row == 255) {
        c = Color(1, 1, 1, 1);
      } else {
        float l = 0.04f + 0.92f * static_cast<float>(row - 32) / (254 - 32);
        c = Hue(static_cast<float>(x) / 256.0f, l);
      }
      img.Set(x, 255 - row, c);  // the picture's rows run from the top
    }
  }
  return img;
}

ojson CarPaint() {
  return Component("CarColor", {{"mat1", MaterialPath("body1")},
                                {"mat2", MaterialPath("body2")},
                                {"textur", "textures/palette.png"}});
}

}  // namespace

void AddPaintScenes(const World& w, SceneDocs& scenes, Content& out) {
  (void)w;
  out.Put("textures/palette.png", Palette().Png());
  if (ojson* cam = FindObject(scenes.garage, "CameraPivot/MainCamera")) {
    (*cam)["components"].push_back(CarPaint());
    // Frames the longest car whole at 16:9 and 4:3; half a turn for a drag across a 1280 px screen.
    (*cam)["components"].push_back(Component("camorbit", {{"target", "CarSpawn"},
                                                          {"distance", 8.5},
                                                          {"xSpeed", 1.4},
                                                          {"ySpeed", 1.0},
                                                          {"yMinLimit", 2},
                                                          {"yMaxLimit", 40},
                                                          {"MinDist", 6.5},
                                                          {"MaxDist", 11},
                                                          {"speedPlavn", 3}}));
  }
  if (ojson* cam = FindObject(scenes.town, "MainCamera")) (*cam)["components"].push_back(CarPaint());
}

}  // namespace rh::world
