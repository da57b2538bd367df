#pragma once
// Click and change events of the retained screens. A scene file binds an event to a method of a
// component by name; code adds listeners. Methods are made callable by name once, at start-up:
//
//   UiMethods::Register("openskladmenu", "AccessZakaz",
//                       [](Component& c) { static_cast<openskladmenu&>(c).AccessZakaz(); });
//
// Scene field: [{"target": "Path/to/object", "type": "openskladmenu", "method": "AccessZakaz"}]
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/registry.h"

namespace rh {

class UiMethods {
 public:
  using Method = std::function<void(Component&, const std::string& arg)>;
  static void Register(const std::string& type, const std::string& method,
                       std::function<void(Component&)> fn);
  // For change events: receives the new text.
  static void RegisterWithText(const std::string& type, const std::string& method, Method fn);
  static const Method* Find(const std::string& type, const std::string& method);
};

struct UiCall {
  Ref<GameObject> target;
  std::string type;
  std::string method;
};

class UiEvent {
 public:
  std::vector<UiCall> calls;  // from the scene
  void AddListener(std::function<void(const std::string&)> fn) { listeners_.push_back(std::move(fn)); }
  void AddListener(std::function<void()> fn) {
    listeners_.push_back([f = std::move(fn)](const std::string&) { f(); });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // Scene bindings first, then listeners. An unknown binding logs a warning and is skipped.
  void Invoke(const std::string& arg = "") const;

 private:
  std::vector<std::function<void(const std::string&)>> listeners_;
};

template <>
struct FieldCodec<UiEvent> {
  static bool Read(const nlohmann::json& v, UiEvent& out, FieldContext& ctx);
  static nlohmann::json Write(const UiEvent&) { return nlohmann::json::array(); }
};

}  // namespace rh
