#pragma once
// A component that writes every callback it gets into a shared journal, so tests can compare
// the order of the frame with what the engine promises.
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"

namespace rh::testing {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public Behaviour<Recorder> {
 public:
  std::string label = "r";
  void Note(const std::string& what) { Journal().push_back(label + "." + what); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnGUI() override { Note("OnGUI"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }
};

// Journals the engine's own phases.
class PhaseRecorder : public EngineSystem {
 public:
  void BeginFrame() override { Journal().push_back("sys.BeginFrame"); }
  void StepBegin() override { Journal().push_back("sys.StepBegin"); }
  void Simulate(float) override { Journal().push_back("sys.Simulate"); }
  void Render() override { Journal().push_back("sys.Render"); }
  void GuiBegin() override { Journal().push_back("sys.GuiBegin"); }
  void GuiEnd() override { Journal().push_back("sys.GuiEnd"); }
  void EndFrame() override { Journal().push_back("sys.EndFrame"); }
};

inline int CountOf(const std::string& entry) {
  int n = 0;
  for (auto& e : Journal()) n += e == entry;
  return n;
}

}  // namespace rh::testing
