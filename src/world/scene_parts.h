#pragma once
// Building blocks of the generated scene files: objects, components, renderers, interface
// rectangles, and finding an object by its path in an object list.
#include <string>
#include <vector>

#include "world/json_out.h"

namespace rh::world {

ojson Component(const std::string& type, ojson fields);
// An object with its position, rotation (Euler degrees), no components and no children.
ojson Object(const std::string& name, const Vec3& pos, const Vec3& euler = Vec3(0));
ojson MaterialList(const std::vector<std::string>& names);
void AddRenderer(ojson& o, const std::string& mesh, const std::vector<std::string>& materials, bool shadows, bool isStatic);
// A box trigger of this size standing on the object's origin.
ojson Trigger(const Vec3& size);
ojson Sun(const Vec3& euler, float intensity);
ojson MainCamera(const Vec3& pos, const Vec3& euler, const Color& background, float farClip, bool sky);
// The interface canvas: scaled by the screen height from 1920 x 1080.
ojson Canvas();
// A rectangle of the interface anchored at one point of its parent.
ojson UiRect(const std::string& name, const Vec2& anchor, const Vec2& pivot, const Vec2& pos, const Vec2& size);
ojson MoneyDisplay();
ojson Metres(const std::vector<float>& v);
// The car templates of the three cars: [{"template": "car0"}, ...].
ojson CarTemplates();
ojson Spawner(const std::string& camera);
// The object at "A/B/C" (names of roots, then children) in an object list, or nullptr.
ojson* FindObject(ojson& objects, const std::string& path);

}  // namespace rh::world
