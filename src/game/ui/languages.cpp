/*
 * Holds the text table of the current language and copies it into the interface. A touch on a flag
 * only changes lang; the next Update sees that it differs from lastlang, refills the table, saves
 * the options and passes the entries on through ChangerUITexts::Instance. Markers are read once,
 * when the interface starts, because writing an entry replaces the marker text itself; after that
 * only the stored ids tell which element shows which entry.
 */
#include "game/ui/languages.h"

#include <charconv>

#include "game/ui/menu_layout.h"
#include "game/ui/options_page.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/input/input.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

namespace rh::game {

const std::string& languages::Text(int32_t i) {
  static const std::string empty;
  if (i < 0 || static_cast<size_t>(i) >= textstr.size()) return empty;
  return textstr[static_cast<size_t>(i)];
}

bool languages::Fill(int32_t l) {
  const text_list* list = TextsFor(l);
  if (!list) return false;
  textstr.assign(list->begin(), list->end());
  filledLang = l;
  return true;
}

void languages::Layout(int32_t W, int32_t H, Rect* e, Rect* r) {
  const float w = static_cast<float>(menu_layout::Unit(W, H));
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  *e = Rect(fw - w, fh - 0.6f * w, w, 0.6f * w);
  *r = Rect(fw - w, fh - 1.2f * w, w, 0.6f * w);
}

// quallvl holds the applied level only while the file is written, so a quality that was stepped
// but not accepted stays out of the file; the pending choice is put back afterwards.
bool languages::SaveOptionsWithAppliedQuality() {
  const int32_t chosen = option_values::quallvl;
  option_values::quallvl = QualitySettings::GetQualityLevel();
  bool ok = options_file::Save();
  option_values::quallvl = chosen;
  if (!ok) Log::Error("Cannot write the options file " + options_file::Path());
  return ok;
}

void languages::Start() {
  // The table is static and outlives the component, so it is blanked here; lastlang begins at -1,
  // so the first Update fills it for lang 0 or 1.
  textstr.assign(kTextCount, std::string());
  filledLang = -1;
}

void languages::Update() {
  if (lastlang != lang) {
    Fill(lang);
    SaveOptionsWithAppliedQuality();
    // Set even when Fill found no table, so an unknown lang costs one save and not one per frame.
    lastlang = lang;
    ChangerUITexts::UpdateUITexts();
  }
  if (options_page::ind != 1) return;
  for (const Touch& t : Input::touches()) {
    if (t.phase != TouchPhase::Began) continue;
    // Touches count y from the bottom edge, GUI rectangles from the top. On a 1280 x 720 screen a
    // touch at y 100 becomes 620, inside the English flag (612 to 720).
    Vec2 p(t.position.x, static_cast<float>(Screen::height()) - t.position.y);
    if (_eng.Contains(p)) lang = 0;
    else if (_rus.Contains(p)) lang = 1;
  }
}

void languages::OnGUI() {
  Layout(Screen::width(), Screen::height(), &_eng, &_rus);
  if (options_page::ind != 1) return;
  GUI::DrawTexture(_eng, eng);
  GUI::DrawTexture(_rus, rus);
}

// --- ChangerUITexts ---

int32_t ChangerUITexts::MarkerId(const std::string& text, bool* malformed) {
  *malformed = false;
  size_t space = text.find(' ');
  // With no space, substr takes the whole text, so the bare marker word still matches and is
  // reported as malformed below.
  if (text.substr(0, space) != kMarker) return -1;
  std::string number;
  if (space != std::string::npos) {
    size_t end = text.find(' ', space + 1);
    // The number ends at a second space: "string_from_language 12 x" gives 12.
    number = text.substr(space + 1, end == std::string::npos ? std::string::npos : end - space - 1);
  }
  int32_t id = -1;
  auto r = std::from_chars(number.data(), number.data() + number.size(), id);
  // The end pointer test rejects "12x", which from_chars alone would read as 12.
  if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size() || id < 0 ||
      id >= kTextCount) {
    *malformed = true;
    return -1;
  }
  return id;
}

void ChangerUITexts::Awake() {
  if (Instance.get() != this) Instance = this;
}

void ChangerUITexts::OnDestroy() {
  // Another interface may have registered itself since, and its entry must survive this one's
  // destruction.
  if (Instance.get() == this) Instance = nullptr;
}

void ChangerUITexts::Collect() {
  texts.clear();
  textsTMP.clear();
  textsID.clear();
  textsIDTMP.clear();
  if (!canvas) return;
  for (rh::Text* t : canvas->GetComponentsInChildren<rh::Text>(true)) {
    if (auto* rich = dynamic_cast<RichText*>(t)) textsTMP.push_back(rich);
    else texts.push_back(t);
  }
  auto read = [](auto& list, std::vector<int32_t>& ids) {
    // The ids run parallel to the list, so an element without a valid marker keeps its place as
    // -1.
    ids.assign(list.size(), -1);
    for (size_t i = 0; i < list.size(); ++i) {
      bool bad = false;
      ids[i] = MarkerId(list[i]->text, &bad);
      if (bad) Log::Error("ChangerUITexts error in " + std::to_string(i) + " element in texts[]");
    }
  };
  read(texts, textsID);
  read(textsTMP, textsIDTMP);
}

void ChangerUITexts::Start() {
  Collect();
  // A table filled before this first frame would otherwise wait for the next language change.
  if (languages::filledLang >= 0) WriteTexts();
}

void ChangerUITexts::WriteTexts() {
  auto write = [](auto& list, const std::vector<int32_t>& ids) {
    for (size_t i = 0; i < list.size() && i < ids.size(); ++i)
      if (ids[i] != -1 && list[i]) list[i]->text = languages::Text(ids[i]);
  };
  write(texts, textsID);
  write(textsTMP, textsIDTMP);
}

void ChangerUITexts::UpdateUITexts() {
  if (ChangerUITexts* c = Instance.get()) c->WriteTexts();
}

}  // namespace rh::game
