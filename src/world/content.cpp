/*
 * Fills a Content with the fixed part of the world: material JSON, textures painted pixel by
 * pixel, loading pictures and small prop meshes. The painters start from a plain or noisy Image
 * and lay speckles, joints, windows or markings over it, so later steps cover earlier ones.
 * PutImage then stores the PNG and its mean colour under one path. Materials refer to textures by
 * that path only, so the table here and the names in AddTextures have to agree. The patterns come
 * from fixed seeds, so a run repeats them exactly.
 */
#include "world/content.h"

#include <cmath>
#include <functional>

#include "runtime/core/mesh_data.h"
#include "world/image.h"
#include "world/mesh_builder.h"

namespace rh::world {

namespace {

// One row of the table below. Rows with a texture keep the colour white, and rows without one
// carry their whole look in the colour.
struct MaterialSpec {
  const char* name;
  const char* shader;
  Color color;
  // Has to be a name that AddTextures draws: AddMaterials builds the path from it without checking
  // that the picture exists.
  const char* texture;  // nullptr: colour only
};

// Ground names are the ones the wheels recognise; roads and everything else use other names.
const MaterialSpec kMaterials[] = {
    {"asphalt01", "standard", {1, 1, 1, 1}, "asphalt01"},
    {"asphalt02", "standard", {1, 1, 1, 1}, "asphalt02"},
    {"pavement", "standard", {1, 1, 1, 1}, "pavement"},
    {"kerb", "standard", {1, 1, 1, 1}, "kerb"},
    {"beton", "standard", {1, 1, 1, 1}, "beton"},
    {"city01Grass", "standard", {1, 1, 1, 1}, "city01Grass"},
    {"grass", "standard", {1, 1, 1, 1}, "grass"},
    {"GrassHillAlbedo", "standard", {1, 1, 1, 1}, "GrassHillAlbedo"},
    {"sand", "standard", {1, 1, 1, 1}, "sand"},
    {"obochina01", "standard", {1, 1, 1, 1}, "obochina01"},
    {"facade01", "standard", {1, 1, 1, 1}, "facade01"},
    {"facade02", "standard", {1, 1, 1, 1}, "facade02"},
    {"facade03", "standard", {1, 1, 1, 1}, "facade03"},
    {"roof", "standard", {1, 1, 1, 1}, "roof"},
    {"warehouse", "standard", {1, 1, 1, 1}, "warehouse"},
    {"shop", "standard", {1, 1, 1, 1}, "shop"},
    {"bark", "standard", {1, 1, 1, 1}, "bark"},
    {"leaves", "standard", {1, 1, 1, 1}, "leaves"},
    {"metal", "standard", {0.55f, 0.57f, 0.6f, 1}, nullptr},
    {"canopy", "standard", {0.92f, 0.92f, 0.9f, 1}, nullptr},
    {"svetofor", "standard", {0.12f, 0.13f, 0.12f, 1}, nullptr},
    {"lamp", "emissive", {1, 0.93f, 0.75f, 1}, nullptr},
    {"lamp_red", "emissive", {1, 0.12f, 0.08f, 1}, nullptr},
    {"lamp_yellow", "emissive", {1, 0.75f, 0.1f, 1}, nullptr},
    {"lamp_green", "emissive", {0.15f, 1, 0.35f, 1}, nullptr},
    {"water", "transparent", {0.18f, 0.36f, 0.44f, 0.78f}, nullptr},
    {"zone_sklad", "transparent", {1, 0.85f, 0.1f, 0.35f}, nullptr},
    {"zone_fuel", "transparent", {0.1f, 0.85f, 0.25f, 0.35f}, nullptr},
    {"zone_repair", "transparent", {0.2f, 0.5f, 1, 0.35f}, nullptr},
    {"garage_floor", "standard", {1, 1, 1, 1}, "garage_floor"},
    {"garage_wall", "standard", {1, 1, 1, 1}, "garage_wall"},
    {"garage_ceiling", "standard", {0.85f, 0.85f, 0.85f, 1}, nullptr},
    {"garage_podium", "standard", {0.2f, 0.21f, 0.24f, 1}, nullptr},
};

Color Mix(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }

// For a picture that repeats without a seam, `cell` should divide `size`, because the noise wraps
// after size / cell cells.
Image Noisy(int size, Color base, float amount, int cell, uint32_t seed) {
  Image img(size, size, base);
  img.AddNoise(amount, cell, seed);
  return img;
}

// Speckles: single darker or lighter pixels scattered by hash.
void Speckle(Image& img, float chance, Color c, float alpha, uint32_t seed) {
  // The hash is even over 0..1, so `chance` is about the share of pixels touched: 0.08 marks
  // roughly 8 in 100.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Hash01(x, y, seed) < chance) img.Blend(x, y, c, alpha);
}

// The noise wraps after w / 16 cells. At 256 x 512 that is 16 cells, which fit twice into the 32
// cells of height, so the long road picture also repeats without a seam.
Image Asphalt(int w, int h, uint32_t seed) {
  Image img(w, h, Color(0.26f, 0.26f, 0.27f));
  img.AddNoise(0.35f, 16, seed);
  Speckle(img, 0.08f, Color(0.45f, 0.45f, 0.45f), 0.6f, seed + 1);
  // Needs a seed other than the light speckles: with the same one, these pixels would all be among
  // those just lightened.
  Speckle(img, 0.06f, Color(0.1f, 0.1f, 0.1f), 0.6f, seed + 2);
  return img;
}

// u across the carriageway (0 left edge, 1 right edge), 512 pixels = 12 m along it.
Image MarkedRoad() {
  Image img = Asphalt(256, 512, 11);
  Color paint(0.92f, 0.92f, 0.88f);
  // Paints a lengthwise stripe between two fractions of the width; 256 is the picture's width in
  // pixels. For 0.03 to 0.05 the bounds 7.68 and 12.8 are cut to 7 and 12, giving columns 7 to 11.
  auto band = [&](float u0, float u1, bool dashed) {
    for (int y = 0; y < img.height(); ++y) {
      // 128 pixels painted, 128 left bare: 3 m dashes with 3 m gaps. Two whole periods fit into
      // 512 pixels, so the rhythm goes on across the repeat.
      if (dashed && (y % 256) >= 128) continue;
      for (int x = static_cast<int>(u0 * 256); x < static_cast<int>(u1 * 256); ++x)
        img.Blend(x, y, paint, 0.85f + 0.15f * Hash01(x, y, 5));
    }
  };
  band(0.03f, 0.05f, false);
  band(0.95f, 0.97f, false);
  band(0.49f, 0.51f, true);
  return img;
}

// `tiles` should divide `size` and must not exceed it, or the step becomes 0 and the divisions
// below fail. The callers use steps of 64 and 128 pixels.
Image Tiles(int size, int tiles, Color base, Color grout, uint32_t seed) {
  Image img = Noisy(size, base, 0.15f, 32, seed);
  int step = size / tiles;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int tx = x / step, ty = y / step;
      // Hashed by tile, not by pixel, so a whole slab gets one brightness between 0.94 and 1.04
      // and stands apart from its neighbours.
      float shade = 0.94f + 0.1f * Hash01(tx, ty, seed + 3);
      Color c = img.Get(x, y);
      img.Set(x, y, Color(c.r * shade, c.g * shade, c.b * shade));
      // Grout covers only the first two rows and columns of a tile; the next tile's lines close
      // the other two sides, also across the repeat. It is set after the shading so that it keeps
      // one even colour.
      if (x % step < 2 || y % step < 2) img.Set(x, y, grout);
    }
  return img;
}

// Noise blends between the two greens, then dark and half as many light speckles go on top.
// `blades` is the share of dark pixels. The tree leaves are painted with this too.
Image Grass(int size, Color a, Color b, uint32_t seed, float blades) {
  Image img(size, size, a);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The period size / 32 makes the blend wrap at the edges: 8 cells for 256 pixels, 16 for
      // 512. A size should be a multiple of 32.
      float n = Fractal(static_cast<float>(x) / 32, static_cast<float>(y) / 32, size / 32, 4, seed);
      img.Set(x, y, Mix(a, b, n));
    }
  Speckle(img, blades, Color(0.2f, 0.35f, 0.1f), 0.5f, seed + 9);
  Speckle(img, blades * 0.5f, Color(0.75f, 0.8f, 0.45f), 0.35f, seed + 10);
  return img;
}

// Two bays by two floors of wall with windows (8 m by 6 m of facade).
Image Facade(Color wall, Color frame, Color glass, uint32_t seed, bool balconies) {
  Image img = Noisy(256, wall, 0.18f, 16, seed);
  for (int by = 0; by < 2; ++by)
    for (int bx = 0; bx < 2; ++bx) {
      // Pixel bounds of the glass inside a 128-pixel cell, 56 wide and 74 high. The end values are
      // exclusive, as in FillRect.
      int x0 = bx * 128 + 36, x1 = bx * 128 + 92, y0 = by * 128 + 30, y1 = by * 128 + 104;
      // The frame is a full rectangle 4 pixels larger all round; the glass then overwrites its
      // middle and leaves the border.
      img.FillRect(x0 - 4, y0 - 4, x1 + 4, y1 + 4, frame);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          float g = static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
          // Hashed by window, so all pixels of a pane agree. About one window in four is lit, but
          // the picture holds just four and repeats them along the wall.
          bool lit = Hash01(bx, by, seed) < 0.25f;
          // The glass is lightest at y0, by 0.25 a channel, and falls back to its plain colour
          // towards y1.
          Color c = Mix(glass, Color(glass.r + 0.25f, glass.g + 0.25f, glass.b + 0.25f), 1 - g);
          if (lit) c = Mix(c, Color(0.95f, 0.85f, 0.55f), 0.6f);
          img.Set(x, y, c);
        }
      // The two glazing bars cross at the window's middle, 4 pixels thick. They have to follow the
      // glass loop, which would paint over them.
      img.FillRect(x0 - 4, (y0 + y1) / 2 - 2, x1 + 4, (y0 + y1) / 2 + 2, frame);
      img.FillRect((x0 + x1) / 2 - 2, y0, (x0 + x1) / 2 + 2, y1, frame);
      // The ledge begins at y1 + 4, where the frame ends: a darkened wall-coloured slab 76 x 8
      // pixels for a balcony, or a narrower 72 x 4 sill.
      if (balconies) img.FillRect(x0 - 10, y1 + 4, x1 + 10, y1 + 12, Mix(wall, Color(0, 0, 0), 0.3f));
      else img.FillRect(x0 - 8, y1 + 4, x1 + 8, y1 + 8, Mix(frame, Color(0, 0, 0), 0.15f));
    }
  return img;
}

Image Corrugated(Color base, uint32_t seed) {
  Image img = Noisy(256, base, 0.1f, 32, seed);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // One rib every 16 pixels, with brightness swinging between 0.70 and 1.00. Sixteen whole
      // waves fit into 256 pixels, so the ribs meet at the repeat.
      float s = 0.85f + 0.15f * std::sin(static_cast<float>(x) * 2 * kPi / 16);
      Color c = img.Get(x, y);
      img.Set(x, y, Color(c.r * s, c.g * s, c.b * s));
    }
  // A row of dark loading doors along the bottom half of one of the two bays.
  img.FillRect(40, 0, 216, 10, Color(0.2f, 0.2f, 0.22f));
  return img;
}

Image ShopFront(uint32_t seed) {
  Image img = Noisy(256, Color(0.86f, 0.84f, 0.8f), 0.1f, 16, seed);
  img.FillRect(0, 150, 256, 176, Color(0.8f, 0.15f, 0.12f));  // fascia band
  img.FillRect(16, 10, 240, 140, Color(0.25f, 0.35f, 0.42f));  // shop windows
  // Bars start at x = 16, 72, 128 and 184, splitting the glass into four panes of 52 pixels.
  for (int x = 16; x < 240; x += 56) img.FillRect(x, 10, x + 4, 140, Color(0.85f, 0.85f, 0.85f));
  return img;
}

// Paints sky, ground and a road in perspective, then a title and the given subtitle centred over
// them. Without the font the scenery is still drawn and the text is left out.
Image LoadingPicture(const std::string& subtitle) {
  const int w = 1024, h = 576;
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float t = static_cast<float>(y) / static_cast<float>(h);
      // The sky's blend reaches its end colour exactly at 0.62 of the height, where the ground
      // takes over.
      Color sky = Mix(Color(0.16f, 0.32f, 0.62f), Color(0.95f, 0.68f, 0.38f), std::min(1.0f, t / 0.62f));
      Color ground = Mix(Color(0.3f, 0.42f, 0.22f), Color(0.16f, 0.24f, 0.12f), (t - 0.62f) / 0.38f);
      img.Set(x, y, t < 0.62f ? sky : ground);
    }
  // The road running to the horizon with its dashed centre line.
  const float horizon = h * 0.62f, cx = w * 0.5f;
  for (int y = static_cast<int>(horizon); y < h; ++y) {
    // d runs from about 0 at the horizon to nearly 1 at the lowest row, and the road's half width
    // grows with it from about 8 to 426 pixels.
    float d = (static_cast<float>(y) - horizon) / (h - horizon);
    float half = 8 + d * 420;
    for (int x = static_cast<int>(cx - half); x < static_cast<int>(cx + half); ++x) {
      float u = (static_cast<float>(x) - (cx - half)) / (2 * half);
      Color c(0.22f, 0.22f, 0.24f);
      // Distance along the road goes as 1 / d, which makes the dashes shorten towards the horizon.
      // The floor of 0.02 keeps the division from reaching zero on the first rows and caps z at
      // 50.
      float z = 1.0f / std::max(d, 0.02f);
      // A dash fills the first half of each 1.6 of distance. For d = 0.5, z is 2 and the remainder
      // 0.4, so the line is painted; for d = 0.8, z is 1.25 and the row stays bare.
      if (std::abs(u - 0.5f) < 0.012f && std::fmod(z, 1.6f) < 0.8f) c = Color(0.95f, 0.95f, 0.9f);
      if (u < 0.03f || u > 0.97f) c = Color(0.9f, 0.9f, 0.85f);
      img.Set(x, y, c);
    }
  }
  const char* title = "ROADHAUL";
  float tw = img.TextWidth(title, 140, kTitleFont);
  // The black copy, shifted by 5 pixels, goes first so that the light title covers it and leaves
  // only a shadow.
  img.DrawText(title, cx - tw * 0.5f + 5, 205, 140, Color(0, 0, 0), kTitleFont);
  img.DrawText(title, cx - tw * 0.5f, 200, 140, Color(1, 0.97f, 0.9f), kTitleFont);
  float sw = img.TextWidth(subtitle, 48, kTitleFont);
  img.DrawText(subtitle, cx - sw * 0.5f + 2, 292, 48, Color(0, 0, 0), kTitleFont);
  img.DrawText(subtitle, cx - sw * 0.5f, 290, 48, Color(1, 1, 1), kTitleFont);
  return img;
}

// Both maps use the same key, so a picture's mean can be looked up by the path a material names.
void PutImage(Content& out, const std::string& name, const Image& img) {
  out.Put("textures/" + name + ".png", img.Png());
  out.pictureMeans["textures/" + name + ".png"] = img.MeanColour();
}

}  // namespace

std::string MaterialPath(const std::string& name) { return "materials/" + name + ".json"; }

void AddMaterials(Content& out) {
  for (const MaterialSpec& m : kMaterials) {
    ojson j;
    j["name"] = m.name;
    j["shader"] = m.shader;
    j["color"] = J(m.color);
    // A plain-colour material gets no "mainTexture" key at all, rather than an empty one.
    if (m.texture) j["mainTexture"] = std::string("textures/") + m.texture + ".png";
    out.PutJson(MaterialPath(m.name), j);
  }
  // The sky mixes two skies by "_Blend" and takes a tint "_Tint" (the day-night cycle sets both).
  ojson sky;
  sky["name"] = "sky";
  sky["shader"] = "sky";
  sky["color"] = J(Color(1, 1, 1, 1));
  sky["colors"] = {{"_Tint", J(Color(0.5f, 0.5f, 0.5f, 1))},
                   {"_SkyTop", J(Color(0.24f, 0.45f, 0.78f, 1))},
                   {"_SkyHorizon", J(Color(0.72f, 0.82f, 0.93f, 1))},
                   {"_NightTop", J(Color(0.01f, 0.02f, 0.06f, 1))},
                   {"_NightHorizon", J(Color(0.06f, 0.08f, 0.16f, 1))}};
  sky["floats"] = {{"_Blend", 0.0}};
  out.PutJson(MaterialPath("sky"), sky);
}

// Pictures take their own seed numbers, so one can be changed without disturbing the others.
// Changing a seed or a painter changes the bytes of the generated file.
void AddTextures(Content& out) {
  PutImage(out, "asphalt01", MarkedRoad());
  PutImage(out, "asphalt02", Asphalt(256, 256, 12));
  PutImage(out, "pavement", Tiles(256, 4, Color(0.66f, 0.65f, 0.62f), Color(0.45f, 0.44f, 0.42f), 13));
  PutImage(out, "kerb", Noisy(128, Color(0.74f, 0.74f, 0.72f), 0.2f, 8, 14));
  PutImage(out, "beton", Tiles(256, 2, Color(0.6f, 0.6f, 0.58f), Color(0.4f, 0.4f, 0.39f), 15));
  PutImage(out, "city01Grass", Grass(256, Color(0.32f, 0.52f, 0.2f), Color(0.42f, 0.6f, 0.26f), 16, 0.1f));
  PutImage(out, "grass", Grass(256, Color(0.26f, 0.48f, 0.16f), Color(0.38f, 0.56f, 0.2f), 17, 0.2f));
  PutImage(out, "GrassHillAlbedo", Grass(512, Color(0.36f, 0.47f, 0.2f), Color(0.52f, 0.55f, 0.28f), 18, 0.12f));
  {
    Image sand = Noisy(256, Color(0.8f, 0.72f, 0.52f), 0.25f, 16, 19);
    Speckle(sand, 0.15f, Color(0.6f, 0.52f, 0.36f), 0.5f, 20);
    PutImage(out, "sand", sand);
  }
  {
    Image gravel = Noisy(256, Color(0.5f, 0.46f, 0.4f), 0.3f, 8, 21);
    Speckle(gravel, 0.25f, Color(0.3f, 0.28f, 0.25f), 0.6f, 22);
    Speckle(gravel, 0.15f, Color(0.72f, 0.7f, 0.65f), 0.6f, 23);
    PutImage(out, "obochina01", gravel);
  }
  PutImage(out, "facade01", Facade(Color(0.62f, 0.33f, 0.26f), Color(0.9f, 0.88f, 0.82f), Color(0.2f, 0.28f, 0.36f), 24, false));
  PutImage(out, "facade02", Facade(Color(0.86f, 0.8f, 0.64f), Color(0.45f, 0.4f, 0.35f), Color(0.18f, 0.25f, 0.3f), 25, true));
  PutImage(out, "facade03", Facade(Color(0.6f, 0.66f, 0.72f), Color(0.95f, 0.95f, 0.95f), Color(0.16f, 0.22f, 0.3f), 26, false));
  {
    Image roof = Noisy(256, Color(0.3f, 0.3f, 0.31f), 0.3f, 16, 27);
    Speckle(roof, 0.1f, Color(0.15f, 0.15f, 0.15f), 0.5f, 28);
    PutImage(out, "roof", roof);
  }
  PutImage(out, "warehouse", Corrugated(Color(0.55f, 0.6f, 0.66f), 29));
  PutImage(out, "shop", ShopFront(30));
  {
    Image bark = Noisy(128, Color(0.35f, 0.25f, 0.17f), 0.4f, 8, 31);
    // Streaks one pixel wide at x = 0, 9, up to 126. They are blended at 0.6, so the noise still
    // shows through.
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; x += 9) bark.Blend(x, y, Color(0.18f, 0.12f, 0.08f), 0.6f);
    PutImage(out, "bark", bark);
  }
  PutImage(out, "leaves", Grass(128, Color(0.18f, 0.38f, 0.12f), Color(0.3f, 0.5f, 0.16f), 32, 0.3f));
  {
    Image floor = Tiles(512, 4, Color(0.5f, 0.5f, 0.52f), Color(0.36f, 0.36f, 0.38f), 33);
    floor.FillRect(0, 250, 512, 262, Color(0.9f, 0.75f, 0.15f));
    PutImage(out, "garage_floor", floor);
  }
  {
    Image wall = Noisy(256, Color(0.82f, 0.8f, 0.76f), 0.08f, 32, 34);
    wall.FillRect(0, 0, 256, 40, Color(0.25f, 0.3f, 0.4f));
    // The joints start at y = 40 to leave the dark band unbroken. The walls show 256 pixels per 4
    // m, so the joints stand 1 m apart.
    for (int x = 0; x < 256; x += 64) wall.FillRect(x, 40, x + 3, 256, Color(0.7f, 0.68f, 0.64f));
    PutImage(out, "garage_wall", wall);
  }
  PutImage(out, "load_eng", LoadingPicture("Loading..."));
  PutImage(out, "load_rus", LoadingPicture("Загрузка..."));
}

void AddPropMeshes(Content& out) {
  // Takes the finished mesh out of the builder, which is why each prop below starts with a builder
  // of its own.
  auto put = [&](const std::string& name, MeshBuilder& m) { out.Put("meshes/" + name + ".mesh", m.Take().Serialize()); };
  // Street light: 8 m column, an arm reaching 1.6 m forward (over the road), the lamp at its end.
  auto solid = [](MeshBuilder& m, int sub, const Vec3& base, const Vec3& size) {
    MeshBuilder::Box b;
    b.base = base;
    b.size = size;
    b.side = b.top = sub;
    // The underside is wanted as well, since the arm, lamp and signal housing hang overhead and
    // are seen from below.
    b.bottom = true;
    m.AddBox(b);
  };
  // Shared by the whole street light and the pole-only mesh, so the two keep the same shape.
  auto pole = [&](MeshBuilder& m) {
    m.Prism(0, Vec3(0), 0.12f, 8.0f, 8, 0.08f);
    solid(m, 0, Vec3(0, 7.75f, 0.8f), Vec3(0.08f, 0.08f, 1.6f));
  };
  // The sub-mesh is a parameter because the lamp is number 1 on the whole light but number 0 in
  // its own mesh.
  auto lamp = [&](MeshBuilder& m, int sub, const Vec3& at) { solid(m, sub, at, Vec3(0.32f, 0.14f, 0.6f)); };
  {
    MeshBuilder m(2);
    pole(m);
    lamp(m, 1, Vec3(0, 7.62f, 1.55f));
    put("stolb", m);
  }
  {
    MeshBuilder m(1);
    pole(m);
    put("stolb_pole", m);
  }
  {
    MeshBuilder m(1);
    // Lowered by 0.07, half the lamp's height of 0.14, so that the separate lamp is centred on its
    // origin.
    lamp(m, 0, Vec3(0, -0.07f, 0));
    put("stolb_lamp", m);
  }
  {
    // Signal post with its housing facing forward; the lamps are separate objects.
    MeshBuilder m(1);
    m.Prism(0, Vec3(0), 0.07f, 3.6f, 6, 0.07f);
    solid(m, 0, Vec3(0, 2.4f, 0), Vec3(0.36f, 1.1f, 0.24f));
    put("svetofor", m);
  }
  {
    MeshBuilder m(1);
    const int sides = 10;
    // A disc of radius 0.13 facing +z, made of ten wedges of 36 degrees around the centre. The
    // texture coordinates are all equal, so this mesh suits plain-colour materials.
    for (int k = 0; k < sides; ++k) {
      float a0 = 2 * kPi * static_cast<float>(k) / sides, a1 = 2 * kPi * static_cast<float>(k + 1) / sides;
      Vec3 t[3] = {Vec3(0), Vec3(std::cos(a0), std::sin(a0), 0) * 0.13f, Vec3(std::cos(a1), std::sin(a1), 0) * 0.13f};
      Vec2 uv[3] = {};
      m.Triangle(0, t, uv, Vec3(0, 0, 1));
    }
    put("svetofor_lamp", m);
  }
  {
    MeshBuilder m(1);
    // A unit square lying 5 cm above its origin, which keeps it from flickering against ground at
    // height 0.
    Vec3 q[4] = {{-0.5f, 0.05f, -0.5f}, {-0.5f, 0.05f, 0.5f}, {0.5f, 0.05f, 0.5f}, {0.5f, 0.05f, -0.5f}};
    Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m.Quad(0, q, uv, Vec3(0, 1, 0));
    put("zone_marker", m);
  }
  {
    // The garage: 20 m by 16 m, 5 m high, seen from inside (floor, walls, ceiling).
    MeshBuilder m(3);
    const float X = 10, Z = 8, H = 5;
    Vec3 floor[4] = {{-X, 0, -Z}, {-X, 0, Z}, {X, 0, Z}, {X, 0, -Z}};
    // Five repeats over 20 m and four over 16 m, so one picture covers 4 m both ways.
    Vec2 fuv[4] = {{0, 0}, {0, 4}, {5, 4}, {5, 0}};
    m.Quad(0, floor, fuv, Vec3(0, 1, 0));
    Vec3 ceil[4] = {{-X, H, -Z}, {-X, H, Z}, {X, H, Z}, {X, H, -Z}};
    m.Quad(2, ceil, fuv, Vec3(0, -1, 0));
    Vec3 c[4] = {{-X, 0, -Z}, {-X, 0, Z}, {X, 0, Z}, {X, 0, -Z}};
    // Walks round the four floor corners, with the remainder joining the last to the first, and
    // raises a wall on each side.
    for (int k = 0; k < 4; ++k) {
      Vec3 a = c[k], b = c[(k + 1) % 4];
      Vec3 q[4] = {a, a + Vec3(0, H, 0), b + Vec3(0, H, 0), b};
      // Repeats along the wall at 4 m each, giving 4 or 5. Upwards the picture is stretched once
      // over the full 5 m.
      float len = glm::length(b - a) / 4;
      Vec2 uv[4] = {{0, 0}, {0, 1}, {len, 1}, {len, 0}};
      // The negated midpoint of the wall's foot points to the room's middle, because the room is
      // centred on the origin. For the wall at x = -10 it is (10, 0, 0). Moving the room off the
      // origin would break this.
      m.Quad(1, q, uv, -((a + b) * 0.5f));
    }
    put("garage_room", m);
  }
  {
    MeshBuilder m(1);
    m.Prism(0, Vec3(0), 3.2f, 0.12f, 32, 3.2f);
    const int sides = 32;
    // A flat top of 32 wedges, with the radius, height and side count of the prism above; change
    // them together or the rim no longer fits.
    for (int k = 0; k < sides; ++k) {
      float a0 = 2 * kPi * static_cast<float>(k) / sides, a1 = 2 * kPi * static_cast<float>(k + 1) / sides;
      Vec3 t[3] = {Vec3(0, 0.12f, 0), Vec3(std::cos(a0) * 3.2f, 0.12f, std::sin(a0) * 3.2f),
                   Vec3(std::cos(a1) * 3.2f, 0.12f, std::sin(a1) * 3.2f)};
      Vec2 uv[3] = {};
      m.Triangle(0, t, uv, Vec3(0, 1, 0));
    }
    put("garage_podium", m);
  }
}

}  // namespace rh::world
