// The text table in both languages and the markers that carry it into retained interfaces.
#include <gtest/gtest.h>

#include "game/ui/languages.h"
#include "game/ui/text_table.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/gui/graphic.h"
#include "runtime/render/render_settings.h"
#include "ui_fixture.h"

namespace rh::game::testing {
namespace {

// Covers the way from the text table to what an interface shows. TextsFor picks a language's list,
// the languages component fills the shared table from it, and ChangerUITexts swaps each marker
// under its canvas for the entry it numbers. Changing language_state::lang is enough to start a
// refill, which the next frame carries through to the texts and to option.kvz.
TEST(TextTable, BothLanguagesHaveEveryEntry) {
  struct Case {
    int entry;
    const char* english;
    const char* russian;
  } cases[] = {{0, "Yes", "Да"}, {16, "Are you sure? ", "Вы уверены? "}, {33, "Let's go!", "Поехали!"},
               {42, "It will cost 5000$", "Это будет стоить 5000$"}, {47, "Multiplayer\r\n(BETA)", "Мультиплеер\r\n(БЕТА)"},
               {48, "Back", "Назад"}, {64, "Enter tickrate...", "Введите тикрейт..."}};
  const text_list* en = TextsFor(0);
  const text_list* ru = TextsFor(1);
  ASSERT_NE(en, nullptr);
  ASSERT_NE(ru, nullptr);
  // The cases below sample only seven entries, so this loop is what catches a gap anywhere else in
  // either list.
  for (int i = 0; i < kTextCount; ++i) {
    ASSERT_NE((*en)[static_cast<size_t>(i)], nullptr) << i;
    ASSERT_NE((*ru)[static_cast<size_t>(i)], nullptr) << i;
  }
  for (const Case& c : cases) {
    EXPECT_STREQ((*en)[static_cast<size_t>(c.entry)], c.english);
    EXPECT_STREQ((*ru)[static_cast<size_t>(c.entry)], c.russian);
  }
  EXPECT_EQ(TextsFor(2), nullptr);
}

// There are three outcomes: a valid number gives its entry, the right word with a bad number gives
// -1 and sets the flag, and anything else gives -1 with the flag clear. Entry 64 is the last one,
// so 65 is malformed, and a number too large for an int is rejected rather than wrapped.
TEST(Markers, OnlyTheWordAndAnEntryNumberMakeAMarker) {
  struct Case {
    const char* text;
    int id;
    bool malformed;
  } cases[] = {{"string_from_language 49", 49, false}, {"string_from_language 0", 0, false},
               {"string_from_language 64", 64, false}, {"string_from_language 65", -1, true},
               {"string_from_language -1", -1, true},  {"string_from_language 99999999999", -1, true},
               {"string_from_language", -1, true},     {"string_from_language abc", -1, true},
               {"string_from_language 4x", -1, true},  {"Start server", -1, false},
               {"", -1, false},                        {"string_from_languages 3", -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool bad = false;
    EXPECT_EQ(ChangerUITexts::MarkerId(c.text, &bad), c.id);
    EXPECT_EQ(bad, c.malformed);
  }
}

class ChangerTest : public UiTest {
 protected:
  rh::Text* AddText(GameObject* parent, const std::string& text, bool active = true) {
    GameObject* go = GameObject::Create("t");
    go->transform().SetParent(&parent->transform(), false);
    auto* t = go->AddComponent<rh::Text>();
    t->text = text;
    go->SetActive(active);
    return t;
  }
};

TEST_F(ChangerTest, MarkedTextsFollowTheLanguageAndBadMarkersStayWithAnError) {
  LogCapture log;
  // Differs from the option's default of 2, so the first line of the file shows which of the two
  // was written.
  QualitySettings::SetQualityLevel(4);
  GameObject* canvas = GameObject::Create("Canvas");
  // The order of these four matters: the error message counts every text under the canvas from 0,
  // plain ones included, which makes the bad marker element 3.
  rh::Text* back = AddText(canvas, "string_from_language 48");
  // Inactive texts must be translated as well, or a window opened later would show its raw marker.
  rh::Text* hidden = AddText(canvas, "string_from_language 51", false);
  rh::Text* plain = AddText(canvas, "Start server");
  rh::Text* outside = AddText(canvas, "string_from_language 65");
  GameObject* host = GameObject::Create("Menu");
  host->AddComponent<languages>();
  host->AddComponent<ChangerUITexts>()->canvas = canvas;
  Frames(1);
  EXPECT_EQ(back->text, "Back");
  EXPECT_EQ(hidden->text, "Start server");
  EXPECT_EQ(plain->text, "Start server");
  EXPECT_EQ(outside->text, "string_from_language 65");
  EXPECT_TRUE(log.Contains("ChangerUITexts error in 3 element in texts[]"));
  EXPECT_EQ(Read("option.kvz"), "4\n2\n0\n1\n1\n0\n0\n1\n") << "the first fill rewrites the file, with the quality applied now";
  language_state::lang = 1;
  Frames(1);
  // The marker was already overwritten by "Back", so the component has to remember the entry
  // number to translate again.
  EXPECT_EQ(back->text, "Назад");
  EXPECT_EQ(Read("option.kvz"), "4\n2\n1\n1\n1\n0\n0\n1\n");
  EXPECT_EQ(option_values::quallvl, 2) << "the option itself is not changed";
}

TEST_F(ChangerTest, AnInterfaceThatStartsAfterTheFillShowsTheTextsAtOnce) {
  GameObject* host = GameObject::Create("Menu");
  host->AddComponent<languages>();
  // The fill is over before the canvas exists, so the late component must read the filled table at
  // its start instead of waiting for a language change.
  Frames(2);
  GameObject* canvas = GameObject::Create("Canvas");
  rh::Text* yes = AddText(canvas, "string_from_language 0");
  GameObject::Create("Late")->AddComponent<ChangerUITexts>()->canvas = canvas;
  Frames(1);
  EXPECT_EQ(yes->text, "Yes");
}

TEST_F(ChangerTest, ALanguageOtherThanTheTwoLeavesTheTableEmpty) {
  language_state::lang = 7;
  GameObject::Create("Menu")->AddComponent<languages>();
  Frames(1);
  // The fixture has already filled the table with English, so an empty entry proves that the
  // unknown language cleared it.
  EXPECT_EQ(languages::Text(0), "");
  EXPECT_EQ(languages::filledLang, -1);
}

}  // namespace
}  // namespace rh::game::testing
