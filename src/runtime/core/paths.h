#pragma once
// Where things live: the generated content (scenes, templates, meshes, textures, sounds) and the
// player's data folder (saves, settings, the log). The app sets both at start-up.
#include <string>

namespace rh::Paths {
// Folder of generated content; "content" beside the executable unless set.
const std::string& Content();
void SetContent(std::string dir);
// The player's data folder (created on first use by the app).
const std::string& Data();
void SetData(std::string dir);
// "<content>/<relative>"
std::string ContentFile(const std::string& relative);
std::string DataFile(const std::string& relative);
}  // namespace rh::Paths
