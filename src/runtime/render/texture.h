#pragma once
// Pictures for materials and the GUI: from PNG files in the content folder, from PNG bytes, or
// from pixels made in code. Pixels stay in memory (RGBA8, rows from the top) so the GUI and tests
// can read them headless; the GPU copy is made the first time the renderer draws the texture.
// Pictures from content files (Load) are decoded when first drawn or read, free their pixels once
// the GPU has them and get them back, exactly, when somebody asks (pixels, GetPixel, SetPixel):
// from the GPU, or from the file once the GL context is gone. A picture changed with SetPixel
// keeps its pixels from then on.
// Texture coordinates have (0, 0) at the bottom left of the picture.
// Render textures (camera targets, mirrors, reflection cube maps) live on the GPU only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/math.h"

namespace rh {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  Texture(int width, int height, std::string name = "");
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // A texture from "<content>/<relative path>", shared by everybody who asks for the same path.
  // A missing or damaged file gives an error line and a 2x2 magenta stand-in (never nullptr).
  static std::shared_ptr<Texture> Load(const std::string& contentRelativePath);
  // From PNG (or JPEG) bytes; nullptr and an error line naming `name` if they are damaged.
  static std::shared_ptr<Texture> FromImageBytes(const std::string& bytes, const std::string& name);
  // From RGBA8 pixels, rows from the top (w * h * 4 bytes; a short buffer is padded black).
  static std::shared_ptr<Texture> FromPixels(int w, int h, std::vector<uint8_t> rgba,
                                             const std::string& name = "");
  static std::shared_ptr<Texture> White();
  // Forgets the shared textures of Load (a new scene's content).
  static void ClearCache();

  const std::string& name() const { return name_; }
  // The content path it was loaded from ("textures/x.png"); empty for pictures made in code.
  const std::string& contentPath() const { return contentPath_; }
  int width() const { return width_; }
  int height() const { return height_; }
  virtual bool isCube() const { return false; }
  virtual bool isRenderTexture() const { return false; }

  // Frees the picture now, even while materials still use it: they draw as if the slot were
  // empty (white) and Material::GetTexture returns nullptr for it from then on. Pixels read as
  // (0, 0, 0, 0). The object itself lives on as long as somebody holds it.
  virtual void Destroy();
  bool destroyed() const { return destroyed_; }

  // --- pixels (not for render textures) ---
  const std::vector<uint8_t>& pixels() const {
    RestorePixels();
    return pixels_;
  }
  // True while the pixels are not in memory (only on the GPU, or not decoded yet).
  bool pixelsReleased() const { return released_; }
  // x from the left, y from the top; clamped to the picture.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  // After SetPixel: the GPU copy is refreshed at the next draw.
  void Apply() { ++version_; }

  FilterMode filterMode = FilterMode::Trilinear;
  WrapMode wrapMode = WrapMode::Repeat;

  // --- renderer side ---
  // The GL texture name, uploading first if needed (0 without a GL context).
  virtual unsigned GpuHandle();

 protected:
  std::string name_;
  std::string contentPath_;
  int width_ = 0, height_ = 0;
  void RestorePixels() const;
  mutable std::vector<uint8_t> pixels_;
  bool releaseAfterUpload_ = false;
  mutable bool released_ = false;
  mutable std::string encoded_;  // the file's bytes until the pixels are first decoded
  unsigned releasedContext_ = 0;  // gpu::ContextSerial() when the pixels went
  uint64_t version_ = 1;
  uint64_t uploaded_ = 0;
  unsigned gl_ = 0;
  bool destroyed_ = false;
};

// A GPU target a camera renders into: a 2D picture, or a cube map (six faces) for reflections.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 16, bool cube = false,
                std::string name = "");
  ~RenderTexture() override;
  bool isCube() const override { return cube_; }
  bool isRenderTexture() const override { return true; }
  int depthBits() const { return depth_; }

  unsigned GpuHandle() override;
  void Destroy() override;
  // What a 2D target holds now, RGBA8 rows from the top (empty headless or for a cube map).
  std::vector<uint8_t> ReadPixels();
  // Framebuffer for a 2D target, or for one face (0..5: +x, -x, +y, -y, +z, -z) of a cube map.
  unsigned Framebuffer(int face = 0);

 private:
  void Create();
  int depth_;
  bool cube_;
  unsigned depthRb_ = 0;
  unsigned fbo_[6] = {};
};

}  // namespace rh
