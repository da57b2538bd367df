// The generated scenes carry only markers that name an entry of the text table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game/ui/languages.h"
#include "runtime/core/files.h"

namespace rh::game::testing {
namespace {

// Walks the JSON of every scene and template, picks out the text fields of Text and RichText
// components, and fails on any that begins as a marker but names no table entry.
TEST(SceneMarkers, EveryMarkerInTheGeneratedScenesNamesATableEntry) {
  namespace fs = std::filesystem;
  int markers = 0;
  // A std::function rather than auto, because the lambda calls itself through the captured name.
  std::function<void(const nlohmann::json&, const std::string&)> visit = [&](const nlohmann::json& j, const std::string& where) {
    if (j.is_object()) {
      const auto type = j.find("type");
      const bool isText = type != j.end() && type->is_string() && (*type == "Text" || *type == "RichText");
      if (isText && j.contains("fields") && j["fields"].contains("text") && j["fields"]["text"].is_string()) {
        std::string text = j["fields"]["text"].get<std::string>();
        bool bad = false;
        // Plain text and a broken marker both return -1, so only the flag tells them apart.
        int id = ChangerUITexts::MarkerId(text, &bad);
        EXPECT_FALSE(bad) << where << ": \"" << text << "\"";
        markers += id >= 0;
      }
      for (auto it = j.begin(); it != j.end(); ++it) visit(it.value(), where);
    } else if (j.is_array()) {
      for (const auto& e : j) visit(e, where);
    }
  };
  for (const char* folder : {"scenes", "templates"}) {
    fs::path dir = fs::path(RH_TEST_CONTENT_DIR) / folder;
    ASSERT_TRUE(fs::exists(dir)) << dir;
    for (const auto& f : fs::directory_iterator(dir)) {
      files::JsonFileError why;
      auto doc = files::ReadJson(f.path().string(), &why);
      ASSERT_TRUE(doc.has_value()) << f.path();
      visit(*doc, f.path().filename().string());
    }
  }
  // Without a minimum, a walk that recognised no markers at all would pass.
  EXPECT_GE(markers, 4) << "the garage's windows are written as markers";
}

}  // namespace
}  // namespace rh::game::testing
