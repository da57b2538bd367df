#include "runtime/core/scene_file.h"

#include <map>
#include <string_view>
#include <unordered_map>

#include "runtime/core/clone.h"
#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/text_format.h"

namespace rh {

namespace {

using nlohmann::json;

class FileBuilder : public FieldContext {
 public:
  FileBuilder(std::string where, std::function<GameObject*(std::unique_ptr<GameObject>)> add)
      : where_(std::move(where)), add_(std::move(add)) {}

  void Warn(const std::string& message) override {
    Log::Warning(where_ + ": " + path_ + ": " + message);
  }
  GameObject* Self() override { return self_; }
  void Defer(std::function<void()> resolve) override {
    deferred_.push_back({std::move(resolve), path_, self_});
  }
  GameObject* ResolveObject(const json& ref) override {
    if (ref.is_object()) {
      auto t = ref.find("template");
      if (t != ref.end() && t->is_string()) return Templates::Get(t->get<std::string>());
      return nullptr;
    }
    if (!ref.is_string()) return nullptr;
    std::string p = ref.get<std::string>();
    size_t hash = p.rfind('#');
    if (hash != std::string::npos) p = p.substr(0, hash);
    if (p == "." || p.empty()) return self_;
    if (p.rfind("./", 0) == 0) {
      Transform* t = self_ ? Find(self_->transform(), p.substr(2)) : nullptr;
      return t ? t->gameObject() : nullptr;
    }
    size_t slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    for (GameObject* r : roots_) {
      if (r->name() != rootName) continue;
      if (rest.empty()) return r;
      if (Transform* t = Find(r->transform(), rest)) return t->gameObject();
    }
    // Objects already in the scene (kept across scenes, or built by code).
    GameObject* found = nullptr;
    Scene::Current().ForEachObject(true, [&](GameObject* go) {
      if (go->transform().parent() || go->name() != rootName) return true;
      Transform* t = rest.empty() ? &go->transform() : go->transform().Find(rest);
      if (t) found = t->gameObject();
      return found == nullptr;
    });
    return found;
  }

  GameObject* BuildObject(const json& j, GameObject* parent, const std::string& path, int depth = 0) {
    path_ = path;
    // Files are refused deeper than this when read; a document built in code is cut here.
    if (depth > files::kMaxJsonDepth) {
      Warn("objects nest deeper than " + std::to_string(files::kMaxJsonDepth) +
           " levels; the rest is skipped");
      return nullptr;
    }
    if (!j.is_object()) {
      Warn("an object must be a JSON object");
      return nullptr;
    }
    GameObject* go = nullptr;
    auto inst = j.find("instance");
    if (inst != j.end()) {
      if (!inst->is_string()) {
        Warn("\"instance\" must name a template");
        return nullptr;
      }
      GameObject* original = Templates::Get(inst->get<std::string>());
      path_ = path;
      if (!original) {
        Warn("template " + text::Quote(inst->get<std::string>()) + " is missing");
        return nullptr;
      }
      std::vector<GameObject*> created;
      auto root = CloneContext::CloneTree(original, &created);
      root.release();
      for (GameObject* g : created) add_(std::unique_ptr<GameObject>(g));
      go = created.front();
    } else {
      // The name itself is checked with the other properties.
      auto obj = std::make_unique<GameObject>("GameObject");
      obj->SetDormant(true);
      go = add_(std::move(obj));
    }
    if (parent) go->transform().SetParent(&parent->transform(), false);
    else roots_.push_back(go);
    ApplyProperties(j, go);
    auto comps = j.find("components");
    if (comps != j.end()) {
      if (!comps->is_array()) {
        Warn("\"components\" must be an array");
      } else {
        for (size_t i = 0; i < comps->size(); ++i)
          BuildComponent((*comps)[i], go, path + ".components[" + std::to_string(i) + "]");
      }
    }
    auto kids = j.find("children");
    if (kids != j.end()) {
      if (!kids->is_array()) {
        path_ = path;
        Warn("\"children\" must be an array");
      } else {
        for (size_t i = 0; i < kids->size(); ++i)
          BuildObject((*kids)[i], go, path + ".children[" + std::to_string(i) + "]", depth + 1);
      }
    }
    return go;
  }

  void ResolveAll() {
    for (auto& d : deferred_) {
      path_ = d.path;
      self_ = d.self;
      d.resolve();
    }
    deferred_.clear();
    for (auto& [type, count] : unknown_)
      if (count > 1)
        Log::Warning(where_ + ": " + std::to_string(count - 1) + " more components of unknown type " +
                     text::Quote(type) + " skipped");
    unknown_.clear();
  }

 private:
  void ApplyProperties(const json& j, GameObject* go) {
    self_ = go;
    if (auto n = j.find("name"); n != j.end()) {
      if (n->is_string()) go->SetName(n->get<std::string>());
      else Warn("\"name\" must be a string; the object is called \"" + go->name() + "\"");
    }
    if (auto t = j.find("tag"); t != j.end()) {
      if (t->is_string()) go->SetTag(t->get<std::string>());
      else Warn("\"tag\" must be a string");
    }
    if (auto l = j.find("layer"); l != j.end()) {
      if (l->is_number_integer() && l->get<int64_t>() >= 0 && l->get<int64_t>() < 32)
        go->SetLayer(static_cast<int>(l->get<int64_t>()));
      else Warn("\"layer\" must be an integer 0..31");
    }
    Vec3 v;
    Quat q;
    if (auto p = j.find("position"); p != j.end()) {
      if (FieldCodec<Vec3>::Read(*p, v, *this)) go->transform().SetLocalPosition(v);
      else Warn("\"position\" must be [x, y, z]");
    }
    if (auto r = j.find("rotation"); r != j.end()) {
      if (FieldCodec<Quat>::Read(*r, q, *this)) go->transform().SetLocalRotation(q);
      else Warn("\"rotation\" must be [ex, ey, ez] or [w, x, y, z]");
    }
    if (auto s = j.find("scale"); s != j.end()) {
      if (FieldCodec<Vec3>::Read(*s, v, *this)) go->transform().SetLocalScale(v);
      else Warn("\"scale\" must be [x, y, z]");
    }
    if (auto a = j.find("active"); a != j.end()) {
      if (a->is_boolean()) go->SetActive(a->get<bool>());
      else Warn("\"active\" must be true or false");
    }
  }

  void BuildComponent(const json& j, GameObject* go, const std::string& path) {
    path_ = path;
    self_ = go;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      Warn("a component needs a \"type\" name");
      return;
    }
    std::string type = j["type"].get<std::string>();
    const ComponentType* t = ComponentRegistry::Find(type);
    if (!t) {
      // One line per missing type and file, not one per object.
      if (unknown_[type]++ == 0) Warn("unknown component type " + text::Quote(type));
      return;
    }
    std::unique_ptr<Component> c = t->create();
    if (auto e = j.find("enabled"); e != j.end()) {
      if (e->is_boolean()) c->SetEnabled(e->get<bool>());
      else Warn("\"enabled\" must be true or false");
    }
    if (auto f = j.find("fields"); f != j.end()) {
      if (!f->is_object()) {
        Warn("\"fields\" must be an object");
      } else {
        for (auto it = f->begin(); it != f->end(); ++it) {
          // A key is shown cut short like any other input.
          path_ = path + ".fields." + it.key().substr(0, 200);
          const FieldInfo* info = t->FindField(it.key());
          if (!info) {
            Warn(text::Quote(type) + " has no field " + text::Quote(it.key()));
            continue;
          }
          if (!info->read(*c, it.value(), *this))
            Warn("bad value " + detail::Shown(it.value()) + ", keeping the default");
        }
      }
    }
    go->AttachComponent(std::move(c));
  }

  // Transform::Find, with the children of a crowded object (a town's root holds thousands)
  // looked up by name: references are resolved once every object of the file exists.
  Transform* Find(Transform& from, const std::string& path) {
    return Transform::FollowPath(from, path, [this](Transform& t, std::string_view name) { return Child(t, name); });
  }
  Transform* Child(Transform& parent, std::string_view name) {
    const size_t n = parent.childCount();
    if (n < 32) return parent.FindChild(name);
    ChildNames& index = children_[&parent];
    if (index.count != n) {  // first use, or children came or went since
      index.count = n;
      index.first.clear();
      for (size_t i = 0; i < n; ++i) index.first.emplace(parent.GetChild(i)->gameObject()->name(), parent.GetChild(i));
    }
    auto it = index.first.find(std::string(name));
    if (it == index.first.end()) return nullptr;
    Transform* t = it->second;
    // Still the first child of that name, unless children were both added and removed.
    if (t->parent() == &parent && t->gameObject()->name() == name) return t;
    index.count = ~size_t{0};
    return Child(parent, name);
  }

  struct ChildNames {
    size_t count = ~size_t{0};
    std::unordered_map<std::string, Transform*> first;  // each name's first child
  };
  std::unordered_map<const Transform*, ChildNames> children_;

  struct Deferred {
    std::function<void()> resolve;
    std::string path;
    GameObject* self;
  };
  std::string where_;
  std::function<GameObject*(std::unique_ptr<GameObject>)> add_;
  std::string path_;
  GameObject* self_ = nullptr;
  std::vector<GameObject*> roots_;
  std::vector<Deferred> deferred_;
  std::map<std::string, int> unknown_;
};

std::optional<json> ReadJson(const std::string& path) {
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  // A file nested too deep is reported by the reader.
  if (why == files::JsonFileError::Unreadable) Log::Error("Cannot read " + path);
  if (why == files::JsonFileError::Invalid) Log::Error(path + ": not valid JSON");
  return doc;
}

}  // namespace

bool SceneFile::BuildScene(const json& doc, const std::string& where) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    Log::Error(where + ": a scene needs an \"objects\" array");
    return false;
  }
  Scene& scene = Scene::Current();
  FileBuilder b(where, [&scene](std::unique_ptr<GameObject> g) {
    g->SetDormant(true);
    return scene.Add(std::move(g));
  });
  const json& objs = doc["objects"];
  for (size_t i = 0; i < objs.size(); ++i)
    b.BuildObject(objs[i], nullptr, "objects[" + std::to_string(i) + "]");
  b.ResolveAll();
  return true;
}

bool SceneFile::BuildTemplate(const json& doc, const std::string& where,
                              std::vector<std::unique_ptr<GameObject>>* tree) {
  if (!doc.is_object() || !doc.contains("template") || !doc["template"].is_object()) {
    Log::Error(where + ": a template file needs a \"template\" object");
    return false;
  }
  FileBuilder b(where, [tree](std::unique_ptr<GameObject> g) {
    g->SetDormant(true);
    tree->push_back(std::move(g));
    return tree->back().get();
  });
  GameObject* root = b.BuildObject(doc["template"], nullptr, "template");
  b.ResolveAll();
  return root != nullptr;
}

bool SceneFile::LoadScene(const std::string& path) {
  auto doc = ReadJson(path);
  return doc && BuildScene(*doc, path);
}

bool SceneFile::LoadTemplate(const std::string& path,
                             std::vector<std::unique_ptr<GameObject>>* tree) {
  auto doc = ReadJson(path);
  return doc && BuildTemplate(*doc, path, tree);
}

}  // namespace rh
