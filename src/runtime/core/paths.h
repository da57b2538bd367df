#pragma once
// Where things live: the generated content (scenes, templates, meshes, textures, sounds) and the
// player's data folder (saves, settings, the log). The app sets both at start-up.
#include <optional>
#include <string>
#include <vector>

namespace rh::Paths {
// Folder of generated content, as set by the app at start-up ("content" until then).
const std::string& Content();
void SetContent(std::string dir);
// The player's data folder (created on first use by the app).
const std::string& Data();
void SetData(std::string dir);
// "<content>/<relative>"
std::string ContentFile(const std::string& relative);
std::string DataFile(const std::string& relative);

// The content folders an executable in `exeFolder` looks in, in order: "content" beside it (the
// build folder) and "../share/roadhaul" (an installed prefix, wherever it was moved to). Only the
// executable's own location counts, so nothing of the build machine is compiled in.
std::vector<std::string> ContentCandidates(const std::string& exeFolder);
// The first of `folders` that is a folder this process can list; nullopt when none is.
std::optional<std::string> FirstReadableFolder(const std::vector<std::string>& folders);
}  // namespace rh::Paths
