#pragma once
// The generated content as files in memory, keyed by their path inside the content folder
// (sorted, so writing and comparing them is stable), and the fixed pieces every world has:
// materials, textures, the small meshes of props, and the loading pictures.
#include <map>
#include <string>
#include <vector>

#include "world/json_out.h"

namespace rh::world {

struct Content {
  std::map<std::string, std::string> files;
  // The mean colour of each generated picture, by its path (not written as a file).
  std::map<std::string, Color> pictureMeans;
  void Put(const std::string& path, std::string bytes) { files[path] = std::move(bytes); }
  // Scenes are read at every start and written without layout (two fifths smaller, quicker to
  // read); the small files stay laid out for people.
  void PutJson(const std::string& path, const ojson& doc) {
    files[path] = (path.rfind("scenes/", 0) == 0 ? doc.dump() : doc.dump(1)) + "\n";
  }
};

// "materials/<name>.json" for a material name.
std::string MaterialPath(const std::string& name);

void AddMaterials(Content& out);
void AddTextures(Content& out);
// Poles, lamps, signal heads, zone markers, the garage room.
void AddPropMeshes(Content& out);

// The font the pictures are lettered with.
inline const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace rh::world
