/*
 * Builds a GL program from a vertex and a fragment source in one pass. A failed compile is logged
 * but does not stop the attach and link that follow, so the caller gets a program name to own even
 * when linking failed.
 */
#include "runtime/render/gl_program.h"

#include <epoxy/gl.h>

#include <string>

#include "runtime/core/log.h"

namespace rh::gl {

namespace {

// Logs the info log of a shader or program that failed its step.
template <typename GetLog>
void LogFailure(GLuint object, GetLog getLog, const char* what, const char* failed) {
  // Zero-filled so that an empty log prints as nothing; a longer message is cut to 2047
  // characters.
  char log[2048] = {};
  getLog(object, sizeof log, nullptr, log);
  Log::Error(std::string("Shader ") + what + " " + failed + ": " + log);
}

GLuint Compile(GLenum type, const char* src, const char* what) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) LogFailure(s, glGetShaderInfoLog, what, "does not compile");
  return s;
}

}  // namespace

unsigned LinkProgram(const char* vs, const char* fs, const char* what, bool* linked) {
  GLuint p = glCreateProgram();
  GLuint a = Compile(GL_VERTEX_SHADER, vs, what), b = Compile(GL_FRAGMENT_SHADER, fs, what);
  glAttachShader(p, a);
  glAttachShader(p, b);
  glLinkProgram(p);
  // The shaders are still attached, so GL only marks them here and frees them when the program is
  // deleted.
  glDeleteShader(a);
  glDeleteShader(b);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) LogFailure(p, glGetProgramInfoLog, what, "does not link");
  if (linked) *linked = ok != 0;
  return p;
}

}  // namespace rh::gl
