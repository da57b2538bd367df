#include "runtime/app/app.h"
#include "runtime/core/log.h"

namespace rh {

// Until the renderer lands, the window build runs the headless loop.
int RunWindow(const AppOptions& options) {
  Log::Warning("No window in this build: running headless");
  return RunHeadless(options);
}

}  // namespace rh
