/*
 * Turns scene and template JSON into trees of game objects. FlatJson files and nlohmann documents
 * built in code go through the same FileBuilder, with DomValue giving the latter the same calls.
 * Building has two passes: BuildAt creates objects depth first, parents before children, while
 * references met in fields are queued by Defer; ResolveAll then runs the queue, so a reference may
 * point at an object that comes later. Most bad values cost a warning with their path and the load
 * goes on, but an unreadable file or a missing top-level value makes it fail. New objects stay
 * dormant, owned by the scene or the caller's vector. One prefetch slot lets a scene file be
 * parsed on another thread before LoadScene collects it.
 */
#include "runtime/core/scene_file.h"

#include <sys/stat.h>

#include <future>
#include <map>
#include <string_view>
#include <unordered_map>

#include "runtime/core/clone.h"
#include "runtime/core/files.h"
#include "runtime/core/flat_json.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/text_format.h"

namespace rh {

namespace {

using nlohmann::json;

// A document built in code, read through the same calls as a FlatJson file.
class DomValue {
 public:
  // The default value stands for "no such key". The accessors below dereference j_ unchecked, so
  // test valid() before calling them.
  DomValue() = default;
  explicit DomValue(const json& j) : j_(&j) {}
  bool valid() const { return j_ != nullptr; }
  bool is_boolean() const { return j_->is_boolean(); }
  bool is_number_integer() const { return j_->is_number_integer(); }
  bool is_string() const { return j_->is_string(); }
  bool is_array() const { return j_->is_array(); }
  bool is_object() const { return j_->is_object(); }
  bool boolean() const { return j_->get<bool>(); }
  int64_t integer() const { return j_->get<int64_t>(); }
  // The view points into the document's own string, so it holds only while the document lives
  // unchanged.
  std::string_view string() const { return j_->get_ref<const std::string&>(); }
  template <class F>
  void ForEachElement(F&& f) const {
    for (const json& e : *j_) f(DomValue(e));
  }
  template <class F>
  void ForEachMember(F&& f) const {
    for (auto it = j_->begin(); it != j_->end(); ++it) f(std::string_view(it.key()), DomValue(*it));
  }
  DomValue Find(std::string_view key) const {
    auto it = j_->find(std::string(key));
    return it == j_->end() ? DomValue() : DomValue(*it);
  }
  // No sort is needed here: nlohmann's default json keeps object members in a std::map, which
  // already iterates in key order.
  void SortedMembers(std::vector<std::pair<std::string_view, DomValue>>* out) const {
    out->clear();
    for (auto it = j_->begin(); it != j_->end(); ++it) out->emplace_back(it.key(), DomValue(*it));
  }
  const json& ToJson() const { return *j_; }

 private:
  const json* j_ = nullptr;
};

// What the codecs read: the document's own value, or the file's FlatJson value.
const json& Readable(const DomValue& v) { return v.ToJson(); }
const FlatJson::Value& Readable(const FlatJson::Value& v) { return v; }

bool ReadField(const FieldInfo& info, Component& c, const DomValue& v, FieldContext& ctx) {
  return info.read(c, v.ToJson(), ctx);
}
bool ReadField(const FieldInfo& info, Component& c, const FlatJson::Value& v, FieldContext& ctx) {
  // A field without a flat reader gets its value converted to a json tree first, so both kinds of
  // field work from a file.
  return info.readFlat ? info.readFlat(c, v, ctx) : info.read(c, v.ToJson(), ctx);
}

// Builds objects from a document read through V (FlatJson::Value or DomValue).
template <class V>
class FileBuilder : public FieldContext {
 public:
  // `add` takes ownership of each new object and returns the plain pointer the builder goes on
  // using, so the object must stay alive until ResolveAll is done.
  FileBuilder(std::string where, std::function<GameObject*(std::unique_ptr<GameObject>)> add)
      : where_(std::move(where)), add_(std::move(add)) {}

  void Warn(const std::string& message) override {
    Log::Warning(where_ + ": " + Path() + ": " + message);
  }
  GameObject* Self() override { return self_; }
  // The path and the current object are saved with the callback, because both have moved on to
  // other objects by the time ResolveAll runs it.
  void Defer(std::function<void()> resolve) override {
    deferred_.push_back({std::move(resolve), Path(), self_});
  }
  // Accepts {"template": "Name"}, "." for the object holding the reference, "./Body/Door" for a
  // path below it, and "Town/Shop" for a path from a root. Returns null when nothing matches.
  // Meant to run from ResolveAll, which sets self_ to the object that held the reference.
  GameObject* ResolveObject(const json& ref) override {
    if (ref.is_object()) {
      auto t = ref.find("template");
      if (t != ref.end() && t->is_string()) return Templates::Get(t->get<std::string>());
      return nullptr;
    }
    if (!ref.is_string()) return nullptr;
    std::string p = ref.get<std::string>();
    // The last '#' and what follows play no part in finding the object: "Car/Wheel#X" looks up
    // "Car/Wheel", and "#X" leaves an empty path, which means the object itself.
    size_t hash = p.rfind('#');
    if (hash != std::string::npos) p = p.substr(0, hash);
    if (p == "." || p.empty()) return self_;
    if (p.rfind("./", 0) == 0) {
      Transform* t = self_ ? Find(self_->transform(), p.substr(2)) : nullptr;
      return t ? t->gameObject() : nullptr;
    }
    // "Town/Shop/Door" splits into the root name "Town" and the rest "Shop/Door". Without a slash
    // the whole string is the root name and the rest is empty.
    size_t slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    // This document's own roots win over others of the same name. A root that lacks the rest of
    // the path does not end the search, so a second root with that name gets its turn. Template
    // objects can be found only here, as they are not in the scene.
    for (GameObject* r : roots_) {
      if (r->name() != rootName) continue;
      if (rest.empty()) return r;
      if (Transform* t = Find(r->transform(), rest)) return t->gameObject();
    }
    // Objects already in the scene (kept across scenes, or built by code).
    GameObject* found = nullptr;
    // Returning true moves on to the next object; the walk stops at the first match. Inactive
    // objects are included.
    Scene::Current().ForEachObject(true, [&](GameObject* go) {
      if (go->transform().parent() || go->name() != rootName) return true;
      Transform* t = rest.empty() ? &go->transform() : go->transform().Find(rest);
      if (t) found = t->gameObject();
      return found == nullptr;
    });
    return found;
  }

  // Builds the object j as the next step of the path ("objects[3]", ".children[0]", "template").
  GameObject* BuildAt(V j, GameObject* parent, std::string_view list, size_t index, int depth) {
    // One string grows and shrinks with the recursion: "objects[3]" becomes
    // "objects[3].children[0]" for a child and is cut back to this mark afterwards.
    size_t mark = objectPath_.size();
    objectPath_ += list;
    if (index != kNoIndex) {
      objectPath_ += '[';
      objectPath_ += std::to_string(index);
      objectPath_ += ']';
    }
    GameObject* go = BuildObject(j, parent, depth);
    objectPath_.resize(mark);
    return go;
  }
  // The largest size_t, which no real position reaches. It means "no brackets" in BuildAt and "not
  // in a component" in component_.
  static constexpr size_t kNoIndex = ~size_t{0};

  // Call once, after the last BuildAt. Restoring path and self_ for each entry makes its warnings
  // name the place of the reference, and makes "." mean the object that held it.
  void ResolveAll() {
    for (auto& d : deferred_) {
      resolvingPath_ = &d.path;
      self_ = d.self;
      d.resolve();
    }
    resolvingPath_ = nullptr;
    deferred_.clear();
    // The first component of an unknown type had its own warning, so five of them give "4 more"
    // here.
    for (auto& [type, count] : unknown_)
      if (count > 1)
        Log::Warning(where_ + ": " + std::to_string(count - 1) + " more components of unknown type " +
                     text::Quote(type) + " skipped");
    unknown_.clear();
  }

 private:
  // The members of an object that the loader reads (the last of equal keys, as in a map).
  struct ObjectKeys {
    V instance, name, tag, layer, position, rotation, scale, active, components, children;
  };
  // Keys that match none of these are passed over without a warning.
  static ObjectKeys KeysOf(V j) {
    ObjectKeys k;
    j.ForEachMember([&k](std::string_view key, V v) {
      if (key == "name") k.name = v;
      else if (key == "position") k.position = v;
      else if (key == "components") k.components = v;
      else if (key == "children") k.children = v;
      else if (key == "rotation") k.rotation = v;
      else if (key == "scale") k.scale = v;
      else if (key == "tag") k.tag = v;
      else if (key == "layer") k.layer = v;
      else if (key == "active") k.active = v;
      else if (key == "instance") k.instance = v;
    });
    return k;
  }

  // The path is objectPath_ when depth has been checked and objects[...] appended.
  GameObject* BuildObject(V j, GameObject* parent, int depth) {
    // A sibling built just before leaves component_ at its last component; without this reset,
    // warnings about this object would name that component.
    component_ = kNoIndex;
    // Files are refused deeper than this when read; a document built in code is cut here.
    if (depth > files::kMaxJsonDepth) {
      // Only this branch of the tree is cut: the parent and what was built so far stay.
      Warn("objects nest deeper than " + std::to_string(files::kMaxJsonDepth) +
           " levels; the rest is skipped");
      return nullptr;
    }
    if (!j.is_object()) {
      Warn("an object must be a JSON object");
      return nullptr;
    }
    const ObjectKeys k = KeysOf(j);
    GameObject* go = nullptr;
    if (k.instance.valid()) {
      if (!k.instance.is_string()) {
        Warn("\"instance\" must name a template");
        return nullptr;
      }
      std::string name(k.instance.string());
      GameObject* original = Templates::Get(name);
      component_ = kNoIndex;
      if (!original) {
        Warn("template " + text::Quote(name) + " is missing");
        return nullptr;
      }
      // `created` lists the clone's objects, root first. Each one needs its own owner, so the root
      // is released from its unique_ptr before the loop wraps it again; otherwise two pointers
      // would delete it.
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
    // Objects without a parent are remembered, as ResolveObject starts its named paths from them.
    if (parent) go->transform().SetParent(&parent->transform(), false);
    else roots_.push_back(go);
    // For an instance, the keys given here are laid over the copy: absent properties keep the
    // template's values, while components and children are added to those it already has.
    ApplyProperties(k, go);
    if (k.components.valid()) {
      if (!k.components.is_array()) {
        Warn("\"components\" must be an array");
      } else {
        size_t i = 0;
        // The index counts refused entries too, so a warning's path matches the position in the
        // document.
        k.components.ForEachElement([&](V c) { BuildComponent(c, go, i++); });
      }
    }
    if (k.children.valid()) {
      // The components are done, so warnings from here on must point at the object again.
      component_ = kNoIndex;
      if (!k.children.is_array()) {
        Warn("\"children\" must be an array");
      } else {
        size_t i = 0;
        k.children.ForEachElement([&](V c) { BuildAt(c, go, ".children", i++, depth + 1); });
      }
    }
    return go;
  }

  void ApplyProperties(const ObjectKeys& k, GameObject* go) {
    self_ = go;
    if (k.name.valid()) {
      if (k.name.is_string()) go->SetName(std::string(k.name.string()));
      else Warn("\"name\" must be a string; the object is called \"" + go->name() + "\"");
    }
    if (k.tag.valid()) {
      if (k.tag.is_string()) go->SetTag(std::string(k.tag.string()));
      else Warn("\"tag\" must be a string");
    }
    if (k.layer.valid()) {
      // The range is tested before the cast to int, so 4294967296 is refused instead of wrapping
      // round to layer 0.
      if (k.layer.is_number_integer() && k.layer.integer() >= 0 && k.layer.integer() < 32)
        go->SetLayer(static_cast<int>(k.layer.integer()));
      else Warn("\"layer\" must be an integer 0..31");
    }
    // v serves both position and scale, and is applied only after a successful read, so a bad
    // scale cannot pick up the position's numbers.
    Vec3 v;
    Quat q;
    if (k.position.valid()) {
      if (FieldCodec<Vec3>::Read(Readable(k.position), v, *this)) go->transform().SetLocalPosition(v);
      else Warn("\"position\" must be [x, y, z]");
    }
    if (k.rotation.valid()) {
      if (FieldCodec<Quat>::Read(Readable(k.rotation), q, *this)) go->transform().SetLocalRotation(q);
      else Warn("\"rotation\" must be [ex, ey, ez] or [w, x, y, z]");
    }
    if (k.scale.valid()) {
      if (FieldCodec<Vec3>::Read(Readable(k.scale), v, *this)) go->transform().SetLocalScale(v);
      else Warn("\"scale\" must be [x, y, z]");
    }
    if (k.active.valid()) {
      if (k.active.is_boolean()) go->SetActive(k.active.boolean());
      else Warn("\"active\" must be true or false");
    }
  }

  // Reads one component entry and attaches it to go. A missing type name or an unknown type skips
  // the entry; a bad field costs only that field, and the component is still attached.
  void BuildComponent(V j, GameObject* go, size_t index) {
    component_ = index;
    inFields_ = false;
    self_ = go;
    V typeName, enabled, fields;
    if (j.is_object()) {
      j.ForEachMember([&](std::string_view key, V v) {
        if (key == "type") typeName = v;
        else if (key == "fields") fields = v;
        else if (key == "enabled") enabled = v;
      });
    }
    if (!typeName.valid() || !typeName.is_string()) {
      Warn("a component needs a \"type\" name");
      return;
    }
    std::string type(typeName.string());
    const ComponentType* t = ComponentRegistry::Find(type);
    if (!t) {
      // One line per missing type and file, not one per object.
      if (unknown_[type]++ == 0) Warn("unknown component type " + text::Quote(type));
      return;
    }
    // Filled in first and attached at the end: while its fields are read, the readers learn the
    // owning object through Self().
    std::unique_ptr<Component> c = t->create();
    if (enabled.valid()) {
      if (enabled.is_boolean()) c->SetEnabled(enabled.boolean());
      else Warn("\"enabled\" must be true or false");
    }
    if (fields.valid()) {
      if (!fields.is_object()) {
        Warn("\"fields\" must be an object");
      } else {
        fields.SortedMembers(&members_);
        inFields_ = true;
        for (auto& [key, value] : members_) {
          // Set before the lookup, so that the warnings below and any reference deferred by the
          // reader carry this field's name.
          field_ = key;
          const FieldInfo* info = t->FindField(key);
          if (!info) {
            Warn(text::Quote(type) + " has no field " + text::Quote(key));
            continue;
          }
          if (!ReadField(*info, *c, value, *this))
            Warn("bad value " + detail::Shown(Readable(value)) + ", keeping the default");
        }
        inFields_ = false;
      }
    }
    go->AttachComponent(std::move(c));
  }

  // Where a warning points, put together only when one is given or a reference waits.
  std::string Path() const {
    // The most specific place known: the saved path while resolving, else the object's, as in
    // "objects[3].components[1].fields.speed" while a field is read.
    if (resolvingPath_) return *resolvingPath_;
    if (component_ == kNoIndex) return objectPath_;
    std::string p = objectPath_ + ".components[" + std::to_string(component_) + "]";
    if (inFields_) {
      p += ".fields.";
      p += field_.substr(0, 200);  // a key is shown cut short like any other input
    }
    return p;
  }

  // Transform::Find, with the children of a crowded object (a town's root holds thousands)
  // looked up by name: references are resolved once every object of the file exists.
  Transform* Find(Transform& from, const std::string& path) {
    return Transform::FollowPath(from, path, [this](Transform& t, std::string_view name) { return Child(t, name); });
  }
  // Small parents are searched directly. From 32 children on, a name index is built once per
  // parent and reused while the child count stays the same.
  Transform* Child(Transform& parent, std::string_view name) {
    const size_t n = parent.childCount();
    if (n < 32) return parent.FindChild(name);
    ChildNames& index = children_[&parent];
    // The count starts at the largest size_t, which differs from any real count, so the first use
    // fills the index too.
    if (index.count != n) {  // first use, or children came or went since
      index.count = n;
      index.first.clear();
      // emplace leaves an existing entry alone, so among children with equal names the first one
      // is kept.
      for (size_t i = 0; i < n; ++i) index.first.emplace(parent.GetChild(i)->gameObject()->name(), parent.GetChild(i));
    }
    auto it = index.first.find(std::string(name));
    if (it == index.first.end()) return nullptr;
    Transform* t = it->second;
    // Still the first child of that name, unless children were both added and removed.
    if (t->parent() == &parent && t->gameObject()->name() == name) return t;
    // Spoiling the count forces a rebuild in the repeated call. That call ends there, because a
    // fresh entry has the right parent and name.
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
  std::string objectPath_;  // of the object being built
  size_t component_ = kNoIndex;  // and its component being read
  bool inFields_ = false;
  // A view into the document's key, not a copy; Path() reads it only while inFields_ is set.
  std::string_view field_;   // and that component's field
  const std::string* resolvingPath_ = nullptr;  // of the reference being resolved
  GameObject* self_ = nullptr;
  std::vector<GameObject*> roots_;
  std::vector<Deferred> deferred_;
  std::map<std::string, int> unknown_;
  // One buffer for all components. Reuse works because components do not nest, so one list is
  // finished before the next is filled.
  std::vector<std::pair<std::string_view, V>> members_;
};

// A file read and parsed: the document points into the text, so the two stay together and in place.
// Which file is at a path and when it last changed (size -1 when there is none), to notice a
// change.
struct FileStamp {
  off_t size = -1;
  ino_t inode = 0;
  dev_t device = 0;
  time_t seconds = 0;
  long nanoseconds = 0;
  // Compares all five members. A file swapped for another of equal size still shows by its inode
  // or its time, and two stamps of a missing file are equal.
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return s;
  return {st.st_size, st.st_ino, st.st_dev, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Records how far reading got instead of logging it, since it may be filled on the prefetch
// thread; ReadFile turns the outcome into a log line.
struct ParsedFile {
  bool readable = false;
  FlatJson::Parsed parsed = FlatJson::Parsed::Invalid;
  std::string text;
  FlatJson doc;
  FileStamp stamp;
};

// The result lives on the heap so that handing it over moves only the pointer. Moving the struct
// itself could relocate a short text and leave the document pointing at the old place.
std::unique_ptr<ParsedFile> ReadAndParse(const std::string& path) {
  auto f = std::make_unique<ParsedFile>();
  // Stamped before reading: if the file changes during the read, a later stamp differs and the
  // stale copy is dropped. A stamp taken afterwards would hide that change.
  f->stamp = StampOf(path);
  auto read = files::ReadAll(path);
  if (!read) return f;
  f->readable = true;
  f->text = std::move(*read);
  f->parsed = f->doc.Parse(f->text, files::kMaxJsonDepth);
  return f;
}

// The scene file being read ahead, and its path (other files' reads leave it waiting).
struct Prefetch {
  std::string path;
  std::future<std::unique_ptr<ParsedFile>> result;
};
Prefetch& Prefetched() {
  static Prefetch p;
  return p;
}

// The file as read and parsed, from the prefetch when it is of this path and the file has not
// changed since; null with the reason logged, as files::ReadJson refuses files.
std::unique_ptr<ParsedFile> ReadFile(const std::string& path) {
  std::unique_ptr<ParsedFile> f;
  if (Prefetch& pre = Prefetched(); pre.result.valid() && pre.path == path) {
    // Waits for the parse if it is still running. get() also empties the future, so a prefetch
    // serves one load, even when its stamp turns out to be old.
    f = pre.result.get();
    if (!(f->stamp == StampOf(path))) f = nullptr;
  }
  if (!f) f = ReadAndParse(path);
  if (!f->readable) {
    Log::Error("Cannot read " + path);
    return nullptr;
  }
  switch (f->parsed) {
    case FlatJson::Parsed::Ok: return f;
    case FlatJson::Parsed::TooDeep: files::LogTooDeep(path); return nullptr;
    case FlatJson::Parsed::Invalid: Log::Error(path + ": not valid JSON"); return nullptr;
  }
  return nullptr;
}

template <class V>
bool BuildSceneFrom(V doc, const std::string& where) {
  // A document that is not an object and one without the key both end as an invalid value, so one
  // check covers them.
  V objs = doc.is_object() ? doc.Find("objects") : V();
  if (!objs.valid() || !objs.is_array()) {
    Log::Error(where + ": a scene needs an \"objects\" array");
    return false;
  }
  Scene& scene = Scene::Current();
  // The scene owns each object from the moment it is created. Dormant objects wait for their
  // created callbacks; in SceneManager::LoadNow, EndBatch runs those once the whole scene is
  // built.
  FileBuilder<V> b(where, [&scene](std::unique_ptr<GameObject> g) {
    g->SetDormant(true);
    return scene.Add(std::move(g));
  });
  size_t i = 0;
  objs.ForEachElement([&](V o) { b.BuildAt(o, nullptr, "objects", i++, 0); });
  b.ResolveAll();
  // True even when single objects were refused; those have been reported as warnings.
  return true;
}

template <class V>
bool BuildTemplateFrom(V doc, const std::string& where, std::vector<std::unique_ptr<GameObject>>* tree) {
  V root = doc.is_object() ? doc.Find("template") : V();
  if (!root.valid() || !root.is_object()) {
    Log::Error(where + ": a template file needs a \"template\" object");
    return false;
  }
  // The vector may reallocate as it grows, but that moves only the unique_ptrs, so pointers to the
  // objects stay good. An object is added before its children, which puts the root first, as
  // Templates::Register expects.
  FileBuilder<V> b(where, [tree](std::unique_ptr<GameObject> g) {
    g->SetDormant(true);
    tree->push_back(std::move(g));
    return tree->back().get();
  });
  // Null when the root itself was refused, for example an "instance" of a missing template;
  // nothing has been added to the tree then.
  GameObject* built = b.BuildAt(root, nullptr, "template", FileBuilder<V>::kNoIndex, 0);
  b.ResolveAll();
  return built != nullptr;
}

}  // namespace

// `where` is only the label in front of log lines.
bool SceneFile::BuildScene(const json& doc, const std::string& where) {
  return BuildSceneFrom(DomValue(doc), where);
}

bool SceneFile::BuildTemplate(const json& doc, const std::string& where,
                              std::vector<std::unique_ptr<GameObject>>* tree) {
  return BuildTemplateFrom(DomValue(doc), where, tree);
}

bool SceneFile::LoadScene(const std::string& path) {
  auto f = ReadFile(path);
  // f has to outlive the build, because the values handed out by Root() refer to its document and
  // text.
  return f && BuildSceneFrom(f->doc.Root(), path);
}

// A result nobody collected is dropped when the next prefetch replaces it, so the latest request
// is the one kept. std::async copies the path for its thread, so the caller's string may go away
// at once.
void SceneFile::PrefetchScene(const std::string& path) {
  Prefetch& pre = Prefetched();
  if (pre.result.valid()) pre.result.wait();  // one at a time
  pre.path = path;
  pre.result = std::async(std::launch::async, ReadAndParse, path);
}

// Can run in the middle of another build, when an "instance" names a template not held yet. It has
// its own FileBuilder, so the template's references are resolved before the outer build clones it.
bool SceneFile::LoadTemplate(const std::string& path,
                             std::vector<std::unique_ptr<GameObject>>* tree) {
  auto f = ReadFile(path);
  return f && BuildTemplateFrom(f->doc.Root(), path, tree);
}

}  // namespace rh
