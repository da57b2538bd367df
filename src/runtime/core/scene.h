#pragma once
// The live scene: every object in creation order, the templates, and loading scenes by index.
//
// Scene 0 is the start screen, 1 the garage, 2 the town. A scene comes from a builder function
// registered in code, or else from "<content>/scenes/scene<N>.json". LoadScene only asks: the
// load happens at the start of the next frame (two asks in one frame load once, the last one).
// Loading destroys every object not kept across scenes, builds the new scene's objects, and only
// then runs their created callbacks in creation order.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rh {

class GameObject;

class Scene {
 public:
  static Scene& Current();

  // Takes ownership of a new object (and registers it in creation order).
  GameObject* Add(std::unique_ptr<GameObject> obj);
  // Visits live objects in creation order; `visit` returns false to stop. Marked-for-destroy
  // objects are skipped; inactive ones unless includeInactive.
  void ForEachObject(bool includeInactive, const std::function<bool(GameObject*)>& visit) const;
  size_t objectCount() const { return objects_.size(); }
  // The creation index the next object gets; objects at or past it were made after asking.
  uint64_t nextCreationIndex() const { return nextIndex_; }
  // Counts the times destroyed objects were freed (end of frame, unloads).
  uint64_t releases() const { return releases_; }
  GameObject* objectAt(size_t i) const { return objects_[i].get(); }

  void ScheduleDestroy(GameObject* obj, double atGameTime);
  // End of frame: destroys what was marked (and whose delay is over), children included.
  void DestroyMarked();
  // Destroys every object that is not kept across scenes.
  void UnloadAll(bool includeKept = false);

  // While a batch is open (a scene loading), new objects stay dormant; closing it runs the created
  // callbacks of every dormant object in creation order, parents before children.
  void BeginBatch() { ++batch_; }
  void EndBatch();
  bool batching() const { return batch_ > 0; }
  // Runs the created callbacks of dormant objects (in the given order).
  static void ActivateObjects(const std::vector<GameObject*>& objs);
  void NoteMarkedComponents() { ++markedComponents_; }
  // An object was marked for destruction (the frame's end destroys the marked ones).
  void NoteMarkedObject(GameObject* obj);

  int index() const { return index_; }
  const std::string& name() const { return name_; }
  void SetIdentity(int index, std::string name) {
    index_ = index;
    name_ = std::move(name);
  }

 private:
  // Frees the marked objects from position `from` of objects_ on (none lie before it).
  void ReleaseMarked(size_t from = 0);
  std::vector<std::unique_ptr<GameObject>> objects_;  // in creation order
  struct Delayed {
    GameObject* obj;
    std::weak_ptr<void> life;
    double at;
  };
  std::vector<Delayed> delayed_;
  uint64_t nextIndex_ = 1;
  uint64_t releases_ = 0;
  int batch_ = 0;
  int markedComponents_ = 0;
  struct Marked {
    GameObject* obj;
    std::weak_ptr<void> life;
    uint64_t index;  // its creation index when marked
  };
  std::vector<Marked> marked_;  // marked since the last release
  int index_ = -1;
  std::string name_;
};

// Templates (prefabs): object trees held outside the scene, copied with Instantiate.
class Templates {
 public:
  // A template by name: registered in code, or read from "<content>/templates/<name>.json".
  // nullptr (and an error line) if neither exists.
  static GameObject* Get(const std::string& name);
  // Adds or replaces a template built in code; the object tree becomes a template.
  // `tree` holds the root first, then every object below it.
  static GameObject* Register(const std::string& name, std::vector<std::unique_ptr<GameObject>> tree);
  // Builds a template in code: a root, then children under it.
  static GameObject* Begin(const std::string& name);
  static GameObject* AddChild(GameObject* parent, const std::string& name);
  static bool Has(const std::string& name);
  static void Clear();
};

class SceneManager {
 public:
  using Builder = std::function<void()>;
  // Asks for scene `index`; it loads at the start of the next frame.
  static void LoadScene(int index);
  static bool LoadPending();
  static int PendingIndex();
  static int ActiveSceneIndex();
  // A scene built by code instead of a file (tests, the start screen before content exists).
  static void SetBuilder(int index, Builder builder);
  static void ClearBuilders();
  // Performs a pending load now (the frame loop calls it at its safe point).
  static bool ProcessPendingLoad();
  // Loads right away (start-up and tests); returns false if the scene could not be built.
  static bool LoadNow(int index);
  // Runs after each scene load, once the created callbacks ran (systems hook in here).
  static void AddLoadedListener(std::function<void(int)> listener);
};

}  // namespace rh
