#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/texture.h"

namespace rh {
namespace {

// Gives each test its own content folder, with the test's name in the path, and removes it
// afterwards.
class ContentDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("rh_material_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "materials");
    Paths::SetContent(dir_.string());
    // Loads of one path return the same cached object, so an entry left by an earlier test would
    // hide the file this test writes.
    Material::ClearCache();
  }
  void TearDown() override {
    Material::ClearCache();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& rel, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // test loads it.
    std::ofstream(dir_ / rel) << text;
  }
  std::filesystem::path dir_;
};

TEST_F(ContentDir, MaterialFileSetsNamedPropertiesAndDefaultsFillTheRest) {
  Write("materials/sky.json",
        R"({"shader": "sky", "color": [1, 0, 0], "colors": {"_Tint": [0.4, 0.5, 0.6, 1]},
            "floats": {"_Blend": 0.25}})");
  auto m = Material::Load("materials/sky.json");
  EXPECT_EQ(m->name, "sky");
  EXPECT_EQ(m->kind(), ShaderKind::Sky);
  // The file gives three numbers; the missing alpha becomes 1.
  EXPECT_EQ(m->color(), Color(1, 0, 0, 1));
  EXPECT_EQ(m->GetColor("_Tint"), Color(0.4f, 0.5f, 0.6f, 1));
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.25f);
  EXPECT_TRUE(m->HasProperty("_Blend"));
  // A property can be absent and still have a readable value: the next check gets the default grey
  // for this same name.
  EXPECT_FALSE(m->HasProperty("_TintColor"));
  // Unset properties read as the shader defaults.
  EXPECT_EQ(m->GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(m->GetFloat("_Unknown"), 0);
  EXPECT_EQ(m->GetTexture("_Cube"), nullptr);
  // Shared: the same object for every asker.
  EXPECT_EQ(Material::Load("materials/sky.json"), m);
}

TEST_F(ContentDir, BadMaterialFilesGiveAClearLineAndAUsableMaterial) {
  Write("materials/broken.json", "{not json");
  // Every field here has a wrong value: an unknown shader, a colour that is text and a float that
  // is text. Each must fall back without spoiling the material.
  Write("materials/odd.json", R"({"shader": "chrome", "color": "red", "floats": {"_Blend": "x"}})");
  LogCapture log;
  auto broken = Material::Load("materials/broken.json");
  auto missing = Material::Load("materials/none.json");
  auto odd = Material::Load("materials/odd.json");
  EXPECT_TRUE(log.Contains("materials/broken.json: material is not valid JSON"));
  EXPECT_TRUE(log.Contains("Material not found: materials/none.json"));
  EXPECT_TRUE(log.Contains("Unknown shader \"chrome\" in material odd: using standard"));
  EXPECT_TRUE(log.Contains("materials/odd.json: \"color\" that is not [r, g, b, a] ignored"));
  for (auto& m : {broken, missing, odd}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind(), ShaderKind::Standard);
  }
  EXPECT_EQ(odd->color(), Color(1, 1, 1, 1));
}

TEST_F(ContentDir, RendererCopiesAreItsOwnAndNamedAsInstances) {
  Write("materials/city01Grass.json", R"({"color": [0, 1, 0, 1]})");
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->materialPaths = rb->materialPaths = {"materials/city01Grass.json"};
  ASSERT_EQ(ra->sharedMaterial(), rb->sharedMaterial());

  // Changing the shared material changes both renderers (car paint).
  ra->sharedMaterial()->SetColor(Color(0, 0, 1, 1));
  EXPECT_EQ(rb->sharedMaterial()->color(), Color(0, 0, 1, 1));

  // A renderer's own copy changes only that renderer.
  auto own = ra->material();
  EXPECT_EQ(own->name, "city01Grass (Instance)");
  EXPECT_EQ(ra->material(), own);  // made once
  own->SetColor(Color(1, 1, 0, 1));
  EXPECT_EQ(rb->sharedMaterial()->color(), Color(0, 0, 1, 1));
  // Asking for its own copy also replaced what the renderer uses, so the shared getter now returns
  // that copy.
  EXPECT_EQ(ra->sharedMaterial(), own);
}

// For the unlit shader the alpha decides: 1 is opaque and 0.5 blended. The transparent and
// emissive shaders blend even at alpha 1. Blended materials get the higher queue number, 3000
// against 2000.
TEST(Material, BlendedLooksDrawAfterOpaqueOnes) {
  struct Case {
    const char* shader;
    float alpha;
    bool blended;
  } cases[] = {{"standard", 1, false}, {"transparent", 1, true}, {"emissive", 1, true},
               {"unlit", 1, false},    {"unlit", 0.5f, true}};
  for (const Case& c : cases) {
    Material m(c.shader);
    m.SetColor(Color(1, 1, 1, c.alpha));
    EXPECT_EQ(m.blended(), c.blended) << c.shader << " " << c.alpha;
    EXPECT_EQ(m.renderQueue(), c.blended ? 3000 : 2000) << c.shader;
  }
}

}  // namespace
// Pictures are decoded when first read: exactly the file's pixels; one whose size reads but not
// its pixels shows magenta at that size and says why, one without even a size is the 2 x 2 stand-in.
TEST_F(ContentDir, PicturesAreDecodedWhenFirstReadAndBadOnesShowMagenta) {
  std::filesystem::create_directories(dir_ / "textures");
  std::vector<uint8_t> px(3 * 2 * 4);
  // The 24 bytes run from 0 to 23 * 11 = 253, so all differ and none overflows; a swapped channel
  // or row would show.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 11);
  ASSERT_TRUE(stbi_write_png((dir_ / "textures/good.png").string().c_str(), 3, 2, 4, px.data(), 3 * 4));
  std::ifstream in(dir_ / "textures/good.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PNG signature takes 8 bytes and the header chunk with the size 25, so 40 bytes keep the 3 x
  // 2 size and cut off the picture data.
  Write("textures/cut.png", bytes.substr(0, 40));  // the header and size, no picture
  Write("textures/junk.png", "not a picture at all");
  // The fixture empties just the material cache, so the texture cache is cleared here and again at
  // the end.
  Texture::ClearCache();
  LogCapture log;
  auto good = Texture::Load("textures/good.png");
  auto cut = Texture::Load("textures/cut.png");
  auto junk = Texture::Load("textures/junk.png");
  EXPECT_EQ(good->width(), 3);
  EXPECT_EQ(good->height(), 2);
  // Must come before pixels(), which triggers the decoding.
  EXPECT_TRUE(good->pixelsReleased());  // not decoded yet
  EXPECT_EQ(good->pixels(), px);
  // Pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20.
  EXPECT_EQ(good->GetPixel(2, 1), Color(px[20] / 255.0f, px[21] / 255.0f, px[22] / 255.0f, px[23] / 255.0f));
  EXPECT_EQ(cut->width(), 3);
  EXPECT_EQ(cut->GetPixel(1, 1), Color(1, 0, 1, 1));
  // The reason after the colon is the decoder's own.
  auto said = [&](const std::string& start) {
    for (const std::string& t : log.Texts())
      if (t.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(said("Cannot read the picture textures/cut.png: "));
  EXPECT_TRUE(said("Cannot read the picture textures/junk.png: "));
  EXPECT_EQ(junk->width(), 2);
  EXPECT_EQ(junk->GetPixel(0, 0), Color(1, 0, 1, 1));
  Texture::ClearCache();
}

}  // namespace rh
