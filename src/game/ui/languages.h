#pragma once
// The text table in the current language and the two flags that switch it.
//
// languages (one per scene that shows texts): when it starts, textstr becomes 65 empty entries;
// each frame, when the language differs from the one last filled, it fills the table (English
// for lang 0, Russian for 1, nothing for other values), rewrites the options file (its first line
// the quality level the renderer applies now), and hands the table to ChangerUITexts. On the
// options main page (ind 1) the flags in the bottom right corner take touches that begin on them:
// the English flag (bottom) sets lang 0, the Russian one (above it) lang 1; the switch shows in
// the next frame. The flags are 5:3 pictures of w x 0.6 w, w the capped layout unit.
//
// ChangerUITexts (one per retained interface): on its first frame it collects every Text and
// RichText below `canvas` (inactive ones too) and reads their markers: a text
// "string_from_language N" (N from 0 to 64) shows entry N. Anything else after the word (no
// number, not a number, out of range) is logged as "ChangerUITexts error in <i> element in
// texts[]" and left as it is. UpdateUITexts writes the table into every marked element.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/state/options.h"
#include "game/ui/text_table.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/gui.h"

namespace rh::game {

class languages : public Behaviour<languages>, public language_state {
 public:
  // --- fields ---
  // The table; entries are empty until the first fill. Read it through Text(i).
  static inline std::vector<std::string> textstr;
  // The language the table holds now (-1: empty). Screens created after a fill use it.
  static inline int32_t filledLang = -1;
  int32_t lastlang = -1;  // the language this component last filled for
  std::shared_ptr<Texture> eng, rus;  // flags
  Rect _eng, _rus;                    // where they are drawn and touched (GUI pixels)

  // Entry i of the table, "" when out of range or not filled.
  static const std::string& Text(int32_t i);
  // Fills textstr for `lang` (nothing for a language other than 0 and 1); true if it did.
  static bool Fill(int32_t lang);
  // The flag rectangles for a screen of W x H pixels.
  static void Layout(int32_t W, int32_t H, Rect* engRect, Rect* rusRect);
  // Writes the options file with the renderer's applied quality level as its first line.
  static bool SaveOptionsWithAppliedQuality();

  // --- callbacks ---
  void Start() override;
  void Update() override;
  void OnGUI() override;
  const char* TypeName() const override { return "languages"; }
};

class ChangerUITexts : public Behaviour<ChangerUITexts> {
 public:
  static inline Ref<ChangerUITexts> Instance;
  static inline const std::string kMarker = "string_from_language";

  Ref<GameObject> canvas;
  std::vector<Ref<rh::Text>> texts;  // plain texts below canvas
  std::vector<Ref<RichText>> textsTMP;  // rich texts below canvas
  std::vector<int32_t> textsID, textsIDTMP;  // entry shown, -1 none

  // The entry a marker names, -1 for a text that is no marker; sets *malformed for a marker
  // whose number is missing, not a 32-bit number or outside the table.
  static int32_t MarkerId(const std::string& text, bool* malformed);
  // Writes the current table into every marked element of Instance.
  static void UpdateUITexts();
  // Collects and reads the markers (the first frame does it).
  void Collect();
  // Writes the table into this interface's marked elements.
  void WriteTexts();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "ChangerUITexts"; }
};

}  // namespace rh::game
