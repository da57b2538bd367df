#pragma once
// Scene and template files: JSON written by the world generator.
//
//   { "objects": [ <object>, ... ] }                       a scene
//   { "template": <object> }                                a template
//   <object> = { "name": "Car", "tag": "Player", "layer": 0, "active": true,
//                "position": [x, y, z], "rotation": [ex, ey, ez] or [w, x, y, z], "scale": [x, y, z],
//                "components": [ { "type": "Rigidbody", "enabled": true, "fields": { ... } } ],
//                "children": [ <object>, ... ] }
//            | { "instance": "templateName", "name": ..., "position": ..., ... }   a template copy
//
// Fields are set through the component registry by their declared names. A reference field is a
// path string "Root/child/grandchild" (first segment a root object's name, or "." for the object
// itself and "./a/b" below it), optionally with "#Type" to pick a component; templates are named
// as {"template": "name"}. Errors name the file and the JSON path and the object is still built
// with the component's defaults.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rh {

class GameObject;

namespace SceneFile {
// Builds the objects of a scene file into the current scene (dormant; the caller activates).
bool LoadScene(const std::string& path);
// Starts reading and parsing the scene file at `path` on a thread of its own (a town's file is
// megabytes): the next LoadScene of that path takes the result, unless the file changed since.
void PrefetchScene(const std::string& path);
// Builds a template tree (root first) from a template file.
bool LoadTemplate(const std::string& path, std::vector<std::unique_ptr<GameObject>>* tree);
// Same from parsed JSON (tests, code); `where` names the source in error lines.
bool BuildScene(const nlohmann::json& doc, const std::string& where);
bool BuildTemplate(const nlohmann::json& doc, const std::string& where,
                   std::vector<std::unique_ptr<GameObject>>* tree);
}  // namespace SceneFile

}  // namespace rh
