/*
 * Checks the file helpers and the binary mesh and height formats against a real folder on disk.
 * TempDir gives a test an empty folder, WriteAtomic puts bytes there and ReadAll must return
 * exactly the same ones. The mesh and height tests work in memory: they serialize, parse back,
 * then cut or change the bytes and expect a refusal. The JSON tests cover the nesting limit, first
 * on text and then through a file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "runtime/core/files.h"
#include "runtime/core/mesh_data.h"

using namespace rh;

namespace {
// The folder is named after the running test, so it can only be called from inside one. It wipes
// what an earlier run left, and a second call in the same test would delete the files of the
// first.
std::string TempDir() {
  auto d = std::filesystem::temp_directory_path() /
           ("rh_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d.string();
}
}  // namespace

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
  std::string dir = TempDir();
  std::string f = files::Join(dir, "save.txt");
  ASSERT_TRUE(files::WriteAtomic(f, "one"));
  // The length 9 is given because the text has a zero byte inside; without it the string would end
  // after "two".
  ASSERT_TRUE(files::WriteAtomic(f, std::string("two\0bytes", 9)));
  EXPECT_EQ(files::ReadAll(f), std::string("two\0bytes", 9));
  // Counts the entries of the folder: one means that save.txt is alone and no helper file was left
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_FALSE(files::WriteAtomic(files::Join(dir, "missing/sub/x"), "y"));
  // A missing file gives nullopt, which callers can tell from an empty file.
  EXPECT_EQ(files::ReadAll(files::Join(dir, "nothing")), std::nullopt);
}

// Writing what the file already holds leaves it as it is (the same file, not replaced); bytes of
// the same length but different content, or another length, replace it.
TEST(Files, AtomicWriteOfTheSameBytesLeavesTheFileAlone) {
  std::string f = files::Join(TempDir(), "options.txt");
  // The inode number identifies the file itself and not its name, so it changes when a new file is
  // moved into place and stays when nothing is written.
  auto inode = [&] {
    struct stat st {};
    ::stat(f.c_str(), &st);
    return st.st_ino;
  };
  ASSERT_TRUE(files::WriteAtomic(f, "2\n2\n0\n"));
  const auto first = inode();
  struct Case {
    std::string bytes;
    bool replaced;
  } cases[] = {{"2\n2\n0\n", false}, {"2\n2\n1\n", true}, {"2\n2\n1\n", false}, {"2\n", true}, {"", true}};
  // Each case is compared with the one before it, not with the first write. That is why the same
  // bytes appear once as a replacement and once as no change.
  auto last = first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(files::WriteAtomic(f, c.bytes));
    EXPECT_EQ(files::ReadAll(f), c.bytes);
    EXPECT_EQ(inode() != last, c.replaced);
    last = inode();
  }
}

// Whole files of every size, files that report no size, and a folder (read as empty, as before).
TEST(Files, ReadAllReadsEveryByte) {
  std::string dir = TempDir();
  for (size_t size : {size_t{0}, size_t{1}, size_t{16384}, size_t{16385}, size_t{3'000'001}}) {
    std::string bytes(size, '\0');
    // The i / 251 term shifts the pattern as it goes on, so blocks of 256 bytes differ: byte 0 is
    // 0 and byte 256 is 1. A block read twice or in the wrong place would show.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    std::string f = files::Join(dir, "f" + std::to_string(size));
    ASSERT_TRUE(files::WriteAtomic(f, bytes));
    // Compared inside EXPECT_TRUE so that a failure prints the size and not three million bytes.
    EXPECT_TRUE(files::ReadAll(f) == bytes) << size;
  }
  auto status = files::ReadAll("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos) << "a file whose size reads as 0";
  EXPECT_EQ(files::ReadAll(dir), std::string());
}

TEST(MeshFiles, RoundTripAndDamagedFilesAreRefused) {
  MeshData m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  m.uvs = {{0, 0}, {1, 0}, {0, 1}};
  // The order 0, 2, 1 gives the normal (0,0,1) × (1,0,0) = (0,1,0), which points up.
  m.submeshes = {{0, 2, 1}};
  m.ComputeNormals();
  EXPECT_NEAR(m.normals[0].y, 1, 1e-5) << "clockwise seen from above faces up";
  std::string bytes = m.Serialize();
  auto back = MeshData::Parse(bytes, "t.mesh");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->positions, m.positions);
  EXPECT_EQ(back->submeshes, m.submeshes);
  // Tries an empty file, two early cuts and a file short of a single byte; each must be refused,
  // not read in part.
  for (size_t cut : {size_t(0), size_t(5), size_t(20), bytes.size() - 1})
    EXPECT_FALSE(MeshData::Parse(bytes.substr(0, cut), "t.mesh")) << cut;
  std::string bad = bytes;
  bad[bad.size() - 4] = 9;  // index past the vertices
  EXPECT_FALSE(MeshData::Parse(bad, "t.mesh"));

  HeightGrid g;
  g.columns = 2;
  g.rows = 3;
  g.heights = {0, 1, 2, 3, 4, 5};
  auto gb = HeightGrid::Parse(g.Serialize(), "t.height");
  ASSERT_TRUE(gb);
  // Column 1 and row 2 are the far corner of the 2 by 3 grid, so this is the last of the six
  // heights.
  EXPECT_EQ(gb->At(1, 2), 5);
  EXPECT_FALSE(HeightGrid::Parse(g.Serialize().substr(0, 20), "t.height"));
}

TEST(Files, JsonDepthCountsArraysAndObjectsOutsideStrings) {
  // Opens n arrays and closes them again, so the text is exactly n deep.
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // The limit is 256 levels, and an object counts like an array: one object around 255 arrays
  // passes, around 256 it makes 257 and fails.
  struct Case {
    std::string text;
    bool within;
  } cases[] = {
      {nested(256), true},
      {nested(257), false},
      {"{\"a\": " + nested(255) + "}", true},
      {"{\"a\": " + nested(256) + "}", false},
      {"[\"" + std::string(1000, '[') + "\"]", true},       // brackets in a string do not count
      {"[\"\\\"" + std::string(1000, '{') + "\"]", true},   // nor after an escaped quote
      {std::string(300, ']') + nested(256), true},          // stray closers do not go below zero
      {"", true},
  };
  for (auto& c : cases) EXPECT_EQ(files::JsonDepthWithin(c.text), c.within) << c.text.substr(0, 40);
  std::string dir = TempDir();
  std::string f = files::Join(dir, "deep.json");
  // Far beyond the limit, so ReadJson has to refuse the file and give depth as the reason.
  ASSERT_TRUE(files::WriteAtomic(f, nested(100000)));
  files::JsonFileError why;
  EXPECT_FALSE(files::ReadJson(f, &why));
  EXPECT_EQ(why, files::JsonFileError::TooDeep);
}
