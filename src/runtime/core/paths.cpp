#include "runtime/core/paths.h"

#include "runtime/core/files.h"

namespace rh::Paths {
namespace {
std::string& ContentDir() {
  static std::string d = "content";
  return d;
}
std::string& DataDir() {
  static std::string d = ".";
  return d;
}
}  // namespace
const std::string& Content() { return ContentDir(); }
void SetContent(std::string dir) { ContentDir() = std::move(dir); }
const std::string& Data() { return DataDir(); }
void SetData(std::string dir) { DataDir() = std::move(dir); }
std::string ContentFile(const std::string& relative) { return files::Join(Content(), relative); }
std::string DataFile(const std::string& relative) { return files::Join(Data(), relative); }
}  // namespace rh::Paths
