/*
 * Walks every scene and template document depth first and gathers all problems in one list, so a
 * single run reports each bad component instead of stopping at the first. CheckComponents picks
 * the files and the root objects; CheckObject checks one object and calls itself for the children,
 * lengthening the JSON path as it goes down.
 */
#include "world/tool/registry_check.h"

#include "runtime/core/registry.h"

namespace rh::world {

namespace {

void CheckObject(const ojson& o, const std::string& where, std::vector<std::string>& problems) {
  if (!o.is_object()) return;
  if (auto comps = o.find("components"); comps != o.end() && comps->is_array()) {
    for (size_t i = 0; i < comps->size(); ++i) {
      const ojson& c = (*comps)[i];
      std::string at = where + "/components/" + std::to_string(i);
      std::string type = c.value("type", std::string());
      const ComponentType* t = ComponentRegistry::Find(type);
      if (!t) {
        problems.push_back(at + ": unknown component type \"" + type + "\"");
        // Without a known type there is no field list to compare with, so this component's fields
        // are skipped.
        continue;
      }
      if (auto fields = c.find("fields"); fields != c.end() && fields->is_object())
        for (auto it = fields->begin(); it != fields->end(); ++it)
          if (!t->FindField(it.key()))
            problems.push_back(at + ": " + type + " has no field \"" + it.key() + "\"");
    }
  }
  if (auto kids = o.find("children"); kids != o.end() && kids->is_array())
    for (size_t i = 0; i < kids->size(); ++i)
      CheckObject((*kids)[i], where + "/children/" + std::to_string(i), problems);
}

}  // namespace

std::vector<std::string> CheckComponents(const Content& content) {
  std::vector<std::string> problems;
  for (const auto& [path, bytes] : content.files) {
    // rfind from position 0 can only match at the start, so this is a prefix test.
    bool scene = path.rfind("scenes/", 0) == 0, tmpl = path.rfind("templates/", 0) == 0;
    if ((!scene && !tmpl) || path.size() < 5 || path.substr(path.size() - 5) != ".json") continue;
    // With exceptions switched off, bad JSON comes back as a discarded value.
    ojson doc = ojson::parse(bytes, nullptr, false);
    if (doc.is_discarded()) {
      problems.push_back(path + ": not JSON");
      continue;
    }
    if (scene) {
      // A missing key reads as null, whose size is 0.
      const ojson& objs = doc["objects"];
      for (size_t i = 0; i < objs.size(); ++i) CheckObject(objs[i], path + ": /objects/" + std::to_string(i), problems);
    } else {
      CheckObject(doc["template"], path + ": /template", problems);
    }
  }
  return problems;
}

}  // namespace rh::world
