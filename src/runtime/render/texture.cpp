/*
 * Pictures live as RGBA8 rows, top first, in memory, and as GL textures made on first use, rows
 * bottom first. Loading reads just a picture's size and keeps the encoded bytes in a cached
 * object; drawing or reading a pixel decodes them. After upload a file's picture drops its pixels,
 * and a later read fetches them from the GPU if the same GL context is still up, else from the
 * file. A change of version triggers a new upload. Render textures share the handle and lifetime
 * but get their content by drawing, through framebuffers made on demand.
 */
#include "runtime/render/texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <map>
#include <optional>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/render/gpu.h"

namespace rh {

namespace gpu {
namespace {
bool gAvailable = false, gSoftware = false;
// Counts GL contexts, so that a texture can tell whether its GL name belongs to the current one.
unsigned gContext = 0;
std::string gName;
}  // namespace
bool Available() { return gAvailable; }
// Only a change from off to on raises the serial: on, on, off, on gives 2. Losing a context must
// therefore be reported with false before the next one is announced.
void SetAvailable(bool on) {
  if (on && !gAvailable) ++gContext;
  gAvailable = on;
}
unsigned ContextSerial() { return gContext; }
bool Software() { return gSoftware; }
void SetSoftware(bool on) { gSoftware = on; }
const std::string& RendererName() { return gName; }
void SetRendererName(std::string name) { gName = std::move(name); }
}  // namespace gpu

namespace {
// Holds strong references by content path, so a loaded picture stays alive until ClearCache even
// when nobody else uses it.
std::map<std::string, std::shared_ptr<Texture>>& Cache() {
  static std::map<std::string, std::shared_ptr<Texture>> c;
  return c;
}
// Opaque magenta, w x h.
std::vector<uint8_t> Magenta(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
  // Green is byte 1 of each four, so clearing every fourth byte from there turns 255,255,255,255
  // into 255,0,255,255.
  for (size_t i = 1; i < px.size(); i += 4) px[i] = 0;
  return px;
}
// Adding a half rounds to nearest instead of down: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
// Rows of an RGBA8 picture in the other order (top first <-> bottom first, as GL keeps them).
void FlipRows(const uint8_t* from, uint8_t* to, int width, int height) {
  // The buffers must not overlap and `to` must already have its full size. With three rows, row 0
  // comes from row 2 and row 1 stays in place.
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(&from[static_cast<size_t>(height - 1 - y) * row], row, &to[y * row]);
}
}  // namespace

Texture::Texture(int width, int height, std::string name)
    : name_(std::move(name)), width_(std::max(1, width)), height_(std::max(1, height)) {}

Texture::~Texture() {
  // Without a context the GL name has gone already, and there is nothing to call.
  if (gl_ && gpu::Available()) glDeleteTextures(1, &gl_);
}

std::shared_ptr<Texture> Texture::FromPixels(int w, int h, std::vector<uint8_t> rgba,
                                             const std::string& name) {
  auto t = std::make_shared<Texture>(w, h, name);
  // Uses the object's own size, which is at least 1 x 1, so the buffer always fits it: missing
  // bytes become transparent black and surplus ones are cut.
  rgba.resize(static_cast<size_t>(t->width_) * t->height_ * 4, 0);
  t->pixels_ = std::move(rgba);
  return t;
}

namespace {
// RGBA8 pixels of PNG (or JPEG) bytes, rows from the top; nullopt and an error line if damaged.
std::optional<std::vector<uint8_t>> Decode(const std::string& bytes, const std::string& name, int* w,
                                           int* h) {
  int n = 0;
  // The final 4 asks for RGBA whatever the file holds; `n` merely receives the file's own channel
  // count.
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                        static_cast<int>(bytes.size()), w, h, &n, 4);
  if (!data) {
    Log::Error("Cannot read the picture " + name + ": " + stbi_failure_reason());
    return std::nullopt;
  }
  std::vector<uint8_t> px(data, data + static_cast<size_t>(*w) * *h * 4);
  stbi_image_free(data);
  return px;
}
}  // namespace

std::shared_ptr<Texture> Texture::FromImageBytes(const std::string& bytes, const std::string& name) {
  int w = 0, h = 0;
  auto px = Decode(bytes, name, &w, &h);
  return px ? FromPixels(w, h, std::move(*px), name) : nullptr;
}

std::shared_ptr<Texture> Texture::Load(const std::string& rel) {
  auto& cache = Cache();
  // Failed loads are cached too, so a missing picture is logged once and stays magenta until
  // ClearCache.
  if (auto it = cache.find(rel); it != cache.end()) return it->second;
  std::shared_ptr<Texture> t;
  if (auto bytes = files::ReadAll(Paths::ContentFile(rel))) {
    // Only the size now: the pixels are decoded when first needed (drawn or read), and a picture
    // nothing draws (headless, or another language's) is never decoded.
    int w = 0, h = 0, n = 0;
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), static_cast<int>(bytes->size()),
                              &w, &h, &n) && w > 0 && h > 0) {
      t = std::make_shared<Texture>(w, h, rel);
      t->encoded_ = std::move(*bytes);
      // Marks the pixels as absent but recoverable; RestorePixels then finds the encoded bytes
      // first.
      t->released_ = true;
    } else {
      Log::Error("Cannot read the picture " + rel + ": " + stbi_failure_reason());
    }
  } else {
    Log::Error("Texture not found: " + rel);
  }
  // The file can give the pixels back (after the GL context has gone).
  if (t) t->releaseAfterUpload_ = true;
  // Magenta shows the missing picture on screen without stopping the game.
  if (!t) t = FromPixels(2, 2, Magenta(2, 2), rel);
  // "textures/grass.png" becomes "grass". Without a slash find_last_of gives npos, and adding 1
  // wraps to 0, which keeps the whole string.
  std::string base = rel.substr(rel.find_last_of('/') + 1);
  t->name_ = base.substr(0, base.find_last_of('.'));
  t->contentPath_ = rel;
  cache[rel] = t;
  return t;
}

std::shared_ptr<Texture> Texture::White() {
  // One instance shared by all callers and kept outside the cache, so ClearCache leaves it alone
  // and an edit to it would show everywhere.
  static std::shared_ptr<Texture> w =
      FromPixels(2, 2, std::vector<uint8_t>(16, 255), "white");
  return w;
}

// Textures still held elsewhere live on, but the next Load of the same path makes a separate
// object.
void Texture::ClearCache() { Cache().clear(); }

// Tries the encoded bytes, then the GL texture, then the file. Each way ends with width * height *
// 4 bytes in `pixels_`, so callers can index it without checking which was used.
void Texture::RestorePixels() const {
  if (!released_) return;
  // Cleared before the attempt, so a failure leaves its substitute picture in place and is not
  // retried at every pixel read.
  released_ = false;
  const size_t size = static_cast<size_t>(width_) * height_ * 4;
  if (!encoded_.empty()) {  // the first time: from the file's bytes read at load
    int w = 0, h = 0;
    auto px = Decode(encoded_, contentPath_, &w, &h);
    encoded_.clear();
    encoded_.shrink_to_fit();
    // A picture whose size could be read but not its pixels shows magenta, as a missing one.
    pixels_ = px && w == width_ && h == height_ ? std::move(*px) : Magenta(width_, height_);
    return;
  }
  // GL names mean something only in the context that made them; in a newer one the same number
  // could be another texture.
  if (gl_ && gpu::Available() && gpu::ContextSerial() == releasedContext_) {
    std::vector<uint8_t> up(size);
    GLint bound = 0, align = 4;
    // A pixel read can come in the middle of drawing, so the binding and the alignment are put
    // back afterwards.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    glBindTexture(GL_TEXTURE_2D, gl_);
    // Rows must be packed tightly to fit `up`: under an alignment of 8, a row of 3 pixels (12
    // bytes) would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    glPixelStorei(GL_PACK_ALIGNMENT, align);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    pixels_.resize(size);
    FlipRows(up.data(), pixels_.data(), width_, height_);
    return;
  }
  int w = 0, h = 0;
  auto bytes = files::ReadAll(Paths::ContentFile(contentPath_));
  auto px = bytes ? Decode(*bytes, contentPath_, &w, &h) : std::nullopt;
  // A file whose size has changed since loading is refused, as the size of this object stays
  // fixed.
  if (px && w == width_ && h == height_) {
    pixels_ = std::move(*px);
  } else {
    Log::Error("Texture " + contentPath_ + ": its pixels cannot be read again; left black");
    pixels_.assign(size, 0);
  }
}

// Row 0 is the top. Coordinates outside are clamped to the edge, and a destroyed texture reads as
// transparent black. At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
Color Texture::GetPixel(int x, int y) const {
  RestorePixels();
  if (pixels_.empty()) return Color(0, 0, 0, 0);
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

// Changes the memory copy alone: GpuHandle uploads it once the version differs from the uploaded
// one. Unlike GetPixel, coordinates outside are ignored, not clamped.
void Texture::SetPixel(int x, int y, const Color& c) {
  RestorePixels();
  releaseAfterUpload_ = false;  // the file no longer holds this picture
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
}

void Texture::Destroy() {
  // With the flag and the encoded bytes gone, RestorePixels cannot bring the picture back after
  // this.
  released_ = false;
  encoded_.clear();
  if (gl_ && gpu::Available()) glDeleteTextures(1, &gl_);
  gl_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
  destroyed_ = true;
}

unsigned Texture::GpuHandle() {
  if (!gpu::Available() || destroyed_) return 0;
  // Filter and wrap modes are set further down, so changing them has no effect until the next
  // upload.
  if (gl_ && uploaded_ == version_) return gl_;
  if (!gl_) glGenTextures(1, &gl_);
  glBindTexture(GL_TEXTURE_2D, gl_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up bottom first, so texture coordinate (0, 0) is the picture's bottom left, as
  // meshes and render textures expect; the GUI draws with v flipped.
  RestorePixels();  // Apply() after a release, without an edit: back from the GPU first
  std::vector<uint8_t> flipped(pixels_.size());
  FlipRows(pixels_.data(), flipped.data(), width_, height_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               flipped.data());
  bool mips = filterMode == FilterMode::Trilinear;
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  GLint mag = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // A mipmap filter is chosen only when mipmaps were made, since GL treats a texture lacking the
  // levels its filter needs as incomplete.
  GLint min = filterMode == FilterMode::Point ? GL_NEAREST
              : mips                          ? GL_LINEAR_MIPMAP_LINEAR
                                              : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Anisotropic filtering stays off: on software rasterisers it stalls single frames for
  // seconds, and the game's textures gain little from it.
  uploaded_ = version_;
  if (releaseAfterUpload_ && !pixels_.empty()) {
    pixels_.clear();
    pixels_.shrink_to_fit();
    released_ = true;
    // Remembered so that RestorePixels reads back from this texture only while its context lasts.
    releasedContext_ = gpu::ContextSerial();
  }
  return gl_;
}

// --- render textures ---

RenderTexture::RenderTexture(int width, int height, int depthBits, bool cube, std::string name)
    : Texture(width, height, std::move(name)), depth_(depthBits), cube_(cube) {
  // GL requires square cube faces, so the given height is dropped.
  if (cube_) height_ = width_;
}

// Frees just the framebuffers and the depth buffer; the base destructor deletes the colour
// texture.
RenderTexture::~RenderTexture() {
  if (!gpu::Available()) return;
  for (unsigned& f : fbo_)
    if (f) glDeleteFramebuffers(1, &f);
  if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
}

// Allocates storage without content, undefined until something is drawn or cleared. The linear
// filter is needed because GL's default minifying filter expects mipmaps, which are not made here.
void RenderTexture::Create() {
  glGenTextures(1, &gl_);
  GLenum target = cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  glBindTexture(target, gl_);
  if (cube_) {
    for (int f = 0; f < 6; ++f)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, width_, height_, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (cube_) glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  // One depth buffer serves all six faces of a cube, so depth left by one face is still there for
  // the next. More than 16 bits asks for 24; 1 to 16 give 16, and 0 means no depth.
  if (depth_ > 0) {
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, depth_ > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                          width_, height_);
  }
  uploaded_ = version_;
}

unsigned RenderTexture::GpuHandle() {
  if (!gpu::Available() || destroyed_) return 0;
  if (!gl_) Create();
  return gl_;
}

void RenderTexture::Destroy() {
  if (gpu::Available()) {
    for (unsigned& f : fbo_)
      if (f) glDeleteFramebuffers(1, &f);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  }
  // Zeroed even without a context, so neither the destructor nor a later call uses a stale name.
  for (unsigned& f : fbo_) f = 0;
  depthRb_ = 0;
  Texture::Destroy();
}

// Gives rows from the top, or an empty result for a cube or when no framebuffer can be had. Leaves
// the read framebuffer unbound and the pack alignment at 1.
std::vector<uint8_t> RenderTexture::ReadPixels() {
  std::vector<uint8_t> out;
  unsigned fbo = cube_ ? 0 : Framebuffer(0);
  if (!fbo) return out;
  std::vector<uint8_t> up(static_cast<size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  out.resize(up.size());
  FlipRows(up.data(), out.data(), width_, height_);
  return out;
}

// Makes the texture and the face's framebuffer on first request. A new framebuffer is left bound,
// an existing one is not bound, so callers must bind the result themselves.
unsigned RenderTexture::Framebuffer(int face) {
  if (!gpu::Available() || destroyed_) return 0;
  if (!gl_) Create();
  // On a cube, face 7 becomes 5; a flat texture uses slot 0 whatever is asked.
  face = cube_ ? std::clamp(face, 0, 5) : 0;
  if (!fbo_[face]) {
    glGenFramebuffers(1, &fbo_[face]);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_[face]);
    GLenum target = cube_ ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, gl_, 0);
    if (depthRb_)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    // An incomplete framebuffer is still kept and returned, so the error is logged once, not at
    // each call.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("Render texture " + name_ + " cannot be drawn into");
  }
  return fbo_[face];
}

}  // namespace rh
