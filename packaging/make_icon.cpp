// roadhaul-icon: cuts a square out of one of the game's pictures and writes it at the sizes the
// desktop wants, so the menu icon is always the game's own art.
//   roadhaul-icon PICTURE.png X Y SIDE OUT_FOLDER SIZE...
// writes OUT_FOLDER/<SIZE>/roadhaul.png for each SIZE (square, RGBA).
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace {
// Takes plain decimal digits only: from_chars must stop exactly at the end of the text, so "12px"
// and "" fail, and "-3" parses but falls to the sign test. `*out` may have been overwritten even
// when the result is false.
bool ParseInt(const char* text, int* out) {
  const std::string s(text);
  auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && *out >= 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: roadhaul-icon PICTURE.png X Y SIDE OUT_FOLDER SIZE...\n");
    return 2;
  }
  int x = 0, y = 0, side = 0;
  if (!ParseInt(argv[2], &x) || !ParseInt(argv[3], &y) || !ParseInt(argv[4], &side) || side == 0) {
    std::fprintf(stderr, "roadhaul-icon: X, Y and SIDE are whole pixel numbers\n");
    return 2;
  }
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds, which is why offsets and strides below
  // count four bytes a pixel.
  unsigned char* picture = stbi_load(argv[1], &w, &h, &channels, 4);
  if (!picture) {
    std::fprintf(stderr, "roadhaul-icon: cannot read %s: %s\n", argv[1], stbi_failure_reason());
    return 1;
  }
  // From here on failures go through `status` rather than a return, so the picture is freed on
  // every path.
  int status = 0;
  if (x + side > w || y + side > h) {
    std::fprintf(stderr, "roadhaul-icon: the square %d+%d,%d+%d is outside the %dx%d picture\n", x,
                 side, y, side, w, h);
    status = 1;
  }
  // With a picture 100 pixels wide, X 10 and Y 2 start the square (2 * 100 + 10) * 4 = 840 bytes
  // in.
  const unsigned char* square = picture + (static_cast<size_t>(y) * w + x) * 4;
  for (int i = 6; status == 0 && i < argc; ++i) {
    int size = 0;
    if (!ParseInt(argv[i], &size) || size == 0) {
      std::fprintf(stderr, "roadhaul-icon: bad size %s\n", argv[i]);
      status = 2;
      break;
    }
    std::vector<unsigned char> icon(static_cast<size_t>(size) * size * 4);
    // The source stride is the whole picture's row, so the resizer skips the pixels beside the
    // square. Channel 3 is named as alpha, and colours are blended in linear light.
    stbir_resize_uint8_srgb(square, side, side, w * 4, icon.data(), size, size, size * 4, 4, 3, 0);
    const std::filesystem::path folder = std::filesystem::path(argv[5]) / std::to_string(size);
    std::error_code ec;
    // The error_code form does not throw; a folder that cannot be made shows up below as a failed
    // write.
    std::filesystem::create_directories(folder, ec);
    const std::string out = (folder / "roadhaul.png").string();
    if (!stbi_write_png(out.c_str(), size, size, 4, icon.data(), size * 4)) {
      std::fprintf(stderr, "roadhaul-icon: cannot write %s\n", out.c_str());
      status = 1;
    }
  }
  stbi_image_free(picture);
  return status;
}
