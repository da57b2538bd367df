#pragma once
// Renderer-internal: whether a GL context is live on this thread, and what the driver is.
#include <string>

namespace rh::gpu {
// True once the window's GL 3.3 context is current and the renderer set itself up.
bool Available();
void SetAvailable(bool on);
// Counts the GL contexts made available so far (GL names belong to one of them).
unsigned ContextSerial();
// Mesa's llvmpipe and other software rasterisers: keep anisotropic filtering and MSAA off.
bool Software();
void SetSoftware(bool on);
const std::string& RendererName();
void SetRendererName(std::string name);
}  // namespace rh::gpu
