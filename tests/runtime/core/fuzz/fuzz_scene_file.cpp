// Fuzzes the scene and template files: each input is the bytes of one file, loaded as a scene and
// as a template the way the game loads them, with a component that has a field of every kind.
// Nothing may crash, hang or leak, and a refused file builds nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/files.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/scene_file.h"

using namespace rh;

namespace {

enum class Mode { Off, On, Blink };

class Every : public Behaviour<Every> {
 public:
  float f = 1;
  double d = 1;
  int32_t i = 0;
  int16_t s = 0;
  uint8_t u = 0;
  int64_t l = 0;
  bool b = false;
  Mode mode = Mode::Off;
  std::string text;
  Vec2 v2{0};
  Vec3 v3{0};
  Vec4 v4{0};
  Color color;
  Quat q = IdentityQuat();
  std::vector<float> floats;
  std::vector<Vec3> points;
  Ref<GameObject> target;
  Ref<Transform> mount;
  Ref<Every> partner;
};

const std::string& FilePath() {
  // In memory where there is such a folder: every run writes the file, flushed.
  static const std::string path = std::string(files::Exists("/dev/shm") ? "/dev/shm" : "/tmp") +
                                  "/rh_fuzz_scene_" + std::to_string(::getpid()) + ".json";
  return path;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  ComponentRegistry::Register<Every>("Every")
      .Field("f", &Every::f)
      .Field("d", &Every::d)
      .Field("i", &Every::i)
      .Field("s", &Every::s)
      .Field("u", &Every::u)
      .Field("l", &Every::l)
      .Field("b", &Every::b)
      .Field("mode", &Every::mode)
      .Field("text", &Every::text)
      .Field("v2", &Every::v2)
      .Field("v3", &Every::v3)
      .Field("v4", &Every::v4)
      .Field("color", &Every::color)
      .Field("q", &Every::q)
      .Field("floats", &Every::floats)
      .Field("points", &Every::points)
      .Field("target", &Every::target)
      .Field("mount", &Every::mount)
      .Field("partner", &Every::partner);
  FilePath();  // made before the exit handler that uses it
  std::atexit([] { files::Remove(FilePath()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (!files::WriteAtomic(FilePath(), std::string(reinterpret_cast<const char*>(data), size))) return 0;
  Scene& scene = Scene::Current();
  scene.BeginBatch();
  const bool loaded = SceneFile::LoadScene(FilePath());
  scene.EndBatch();
  if (!loaded) {
    int objects = 0;
    scene.ForEachObject(true, [&](GameObject*) { return ++objects, true; });
    if (objects != 0) __builtin_trap();  // a refused file must build nothing
  }
  scene.UnloadAll();
  std::vector<std::unique_ptr<GameObject>> tree;
  SceneFile::LoadTemplate(FilePath(), &tree);
  return 0;
}
