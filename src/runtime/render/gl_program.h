#pragma once
// Renderer-internal: building GLSL programs (needs a current GL context).

namespace rh::gl {

// Compiles and links a vertex and a fragment shader. What does not compile or link is logged as
// an error naming `what`, with the driver's message; `linked` (when given) says whether it
// linked. Returns the program object either way.
unsigned LinkProgram(const char* vs, const char* fs, const char* what, bool* linked = nullptr);

}  // namespace rh::gl
