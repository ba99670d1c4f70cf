/*
 * Builds small volumes by hand and checks how they are packed into a brick index, a half-float
 * atlas and sun bytes, then written to a cache file and found again in a folder. Most packing
 * tests go through fake_baked, which gives each probe values that reveal its brick and place, so a
 * misplaced texel shows up as a wrong number. The file tests damage a good payload and expect the
 * reader to return nothing. The folder tests point an environment variable at a temporary folder
 * before they ask for the cache path, then bake, store and load with an input that has no
 * triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/core.h>

#include "kelvview/half.hpp"
#include "kelvview/probes/cache.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace half = kelvview::half;
namespace probes = kelvview::probes;
using probes::Brick;
using probes::Packed;

// A baked volume of the given bricks without a bake: probe l of brick s has
// vis (s, l, 0, 0) and sun `sun`.
probes::Baked fake_baked(std::vector<Brick> bricks, float sun = 0.25f) {
  probes::Baked b;
  // Probes are appended brick by brick, so probe l of brick s ends up at s * 125 + l, in the order
  // of the bricks given.
  b.grid.bricks = std::move(bricks);
  for (size_t s = 0; s < b.grid.bricks.size(); ++s)
    for (size_t l = 0; l < 125; ++l) {
      probes::Probe p{};
      p.vis = {float(s), float(l), 0, 0};
      // One non-zero bounce value, in the fourth channel of the third vector, lets PackLayout tell
      // that block of the atlas from the others.
      p.bounce[2] = {0, 0, 0, 0.5f};
      p.sun = sun;
      b.probes.push_back(p);
    }
  return b;
}

// Neighbouring bricks along x, already in sorted order, so the box around them is n x 1 x 1.
std::vector<Brick> row(int n) {
  std::vector<Brick> out;
  for (int i = 0; i < n; ++i) out.push_back({i, 0, 0});
  return out;
}

using Env = kelv_test::ScopedEnv;

// The pairs sit on the edges of the format. 65504 is the largest finite half, and 65520 is midway
// to the next step, so the tie goes up to infinity. 0x1p-24 is the smallest subnormal: half of it
// ties down to 0, while one and a half of it ties up to 2. Likewise 1 + 0x1p-11 falls back to
// 0x3c00 and 1 + 0x3p-11 rises to 0x3c02.
TEST(ProbeCache, HalfConversionRoundsToNearestEven) {
  const struct {
    float in;
    uint16_t out;
  } cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3c00},
      {-2.0f, 0xc000},
      {65504.0f, 0x7bff},
      {65520.0f, 0x7c00},
      {1e6f, 0x7c00},
      {-INFINITY, 0xfc00},
      {0x1p-24f, 0x0001},
      {0x1p-25f, 0x0000},
      {0x3p-25f, 0x0002},
      {1.0f + 0x1p-11f, 0x3c00},
      {1.0f + 0x3p-11f, 0x3c02},
      {0x1p-14f, 0x0400},
      {0.333333f, 0x3555},
  };
  for (const auto& c : cases) EXPECT_EQ(half::to_half(c.in), c.out) << c.in;
  // Just the exponent bits are compared, so the sign and the payload of the NaN are left open.
  EXPECT_EQ(half::to_half(std::nanf("")) & 0x7c00, 0x7c00);
}

TEST(ProbeCache, PackLayout) {
  // 100 bricks in a 10 x 2 x 10 box.
  std::vector<Brick> bricks;
  // The corner x 9, z 9 stays empty, which leaves 99 bricks here and gives the index one cell
  // known to hold no brick.
  for (int x = 0; x < 10; ++x)
    for (int z = 0; z < 10; ++z)
      if (!(x == 9 && z == 9)) bricks.push_back({x - 3, 7, z + 2});
  bricks.push_back({-3, 8, 2});
  // The brick added last belongs after the ten others with x -3. Sorted by x, y, z, there are 11
  // bricks at x -3 and 10 at each of -2 and -1, so brick 33 is (0, 7, 4).
  std::sort(bricks.begin(), bricks.end());
  const auto p = probes::pack_volume(fake_baked(bricks));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->dims, (std::array<uint32_t, 3>{10, 2, 10}));
  EXPECT_EQ(p->origin, (std::array<int32_t, 3>{-3, 7, 2}));
  // A row holds 160 / 5 = 32 bricks, so 100 bricks need 4 rows, 4 * 5 = 20 texels high. The depth
  // is 4 quarters of 5 slices.
  EXPECT_EQ(p->atlas_dims, (std::array<uint32_t, 3>{160, 20, 20}));
  // A 52-byte header, then 200 index cells of 4 bytes, 160 * 20 * 20 texels of 8 bytes, and one
  // sun byte for each of 160 * 20 * 5 probes.
  EXPECT_EQ(probes::payload(*p, 1).size(), 52u + 800 + 512000 + 16000);

  // Slot 33 (second row, second column) holds brick 33; its probe l = 7
  // (x 2, y 1, z 0) lies at texel (5 + 2, 5 + 1, 0); bounce blue in quarter 3.
  const Brick b = bricks[33];
  // The index stores slot + 1, so that 0 can mean "no brick". For brick 33 the cell is 3 + 10 * (0
  // + 2 * 2) = 43, and it holds 34.
  EXPECT_EQ(p->index[(b[0] + 3) + 10 * ((b[1] - 7) + 2 * (b[2] - 2))], 34u);
  EXPECT_EQ(p->index[9 + 10 * (0 + 2 * 9)], 0u);
  const size_t W = 160, H = 20, Q = 5;
  // Gives the offset of a texel's first half; its four channels follow one another, x runs fastest
  // and z slowest.
  auto texel = [&](size_t x, size_t y, size_t z) { return 4 * ((z * H + y) * W + x); };
  EXPECT_EQ(p->atlas[texel(7, 6, 0)], half::to_half(33.0f));
  EXPECT_EQ(p->atlas[texel(7, 6, 0) + 1], half::to_half(7.0f));
  EXPECT_EQ(p->atlas[texel(7, 6, 3 * Q) + 3], half::to_half(0.5f));
  // The sun array has one value per texel and no quarters, so its offset has no factor 4.
  EXPECT_EQ(p->sun[(0 * H + 6) * W + 7], 64);  // 0.25 x 255 = 63.75
  // Unused slots: zero atlas, full sun.
  EXPECT_EQ(p->atlas[texel(159, 19, 0)], 0);
  // Texel (159, 19) lies in column 31 of row 3, which is slot 127, past the 100 bricks in use.
  EXPECT_EQ(p->sun[19 * W + 159], 255);
}

TEST(ProbeCache, SunBytes) {
  // A value is clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128. NaN must
  // come out as 0.
  for (auto [sun, byte] : {std::pair{0.5f, 128}, {1.7f, 255}, {-0.2f, 0}, {std::nanf(""), 0}}) {
    const auto p = probes::pack_volume(fake_baked({{0, 0, 0}}, sun));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sun[0], byte) << sun;
  }
}

TEST(ProbeCache, SlabsAndRows) {
  // Each count sits at a limit: brick 33 opens a second row, 1024 = 32 * 32 fills one slab, and
  // brick 1025 opens a second slab, 20 slices deeper.
  for (auto [n, h, d] :
       {std::tuple{1, 5u, 20u}, {33, 10u, 20u}, {1024, 160u, 20u}, {1025, 160u, 40u}}) {
    const auto p = probes::pack_volume(fake_baked(row(n)));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->atlas_dims, (std::array<uint32_t, 3>{160, h, d})) << n;
  }
  EXPECT_FALSE(probes::pack_volume(fake_baked({})));
  testing::internal::CaptureStderr();
  // Two bricks are enough to fail, because the index covers the whole box between them: 301 cubed
  // is 27270901 cells.
  EXPECT_FALSE(probes::pack_volume(fake_baked({{0, 0, 0}, {300, 300, 300}})));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "local light: 301x301x301 bricks, more than 16777216 index cells"),
            std::string::npos);
}

// ---- the file ----

std::vector<uint8_t> with_u32(std::vector<uint8_t> payload, size_t off, uint32_t v) {
  // Writes v low byte first over four bytes of the copy, so the caller's payload stays good for
  // the next case. The offset must leave four bytes before the end.
  for (int i = 0; i < 4; ++i) payload[off + i] = uint8_t(v >> (8 * i));
  return payload;
}

TEST(ProbeCache, FileRoundTripAndRejects) {
  const auto p = *probes::pack_volume(fake_baked(row(40)));
  const uint64_t key = 0x0123456789abcdefull;
  const auto good = probes::payload(*&p, key);
  const auto back = probes::read_cache_file(probes::deflate_raw(good), key);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);

  auto longer = good;
  longer.push_back(0);
  auto shorter = good;
  shorter.pop_back();
  auto magic = good;
  magic[0] = 'k';
  // Each row breaks the good payload or its key. Offsets 16, 20 and 24 hold the brick dimensions
  // and 40, 44 and 48 the atlas size. H 165 and D 2060 are proper multiples of 5 and 20, so they
  // break the upper limits alone. 2048 cubed is 2^33, which would wrap to 0 in 32 bits.
  const struct {
    const char* what;
    std::vector<uint8_t> payload;
    uint64_t key;
  } cases[] = {
      {"wrong key", good, key + 1},
      {"one byte too long", longer, key},
      {"one byte too short", shorter, key},
      {"wrong magic", magic, key},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 52), key},
      {"too short for a header", std::vector<uint8_t>(good.begin(), good.begin() + 30), key},
      {"W not 160", with_u32(good, 40, 165), key},
      {"H not a multiple of 5", with_u32(good, 44, 12), key},
      {"H over 160", with_u32(good, 44, 165), key},
      {"D not a multiple of 20", with_u32(good, 48, 30), key},
      {"D over 2048", with_u32(good, 48, 2060), key},
      {"dx 0", with_u32(good, 16, 0), key},
      {"dx over 2048", with_u32(good, 16, 2049), key},
      // Sizes whose products pass 32 bits: refused before anything is allocated.
      {"2048 cubed", with_u32(with_u32(with_u32(good, 16, 2048), 20, 2048), 24, 2048), key},
      {"large atlas, small file", with_u32(with_u32(good, 44, 160), 48, 2040), key},
  };
  testing::internal::CaptureStderr();
  for (const auto& c : cases)
    EXPECT_FALSE(probes::read_cache_file(probes::deflate_raw(c.payload), c.key)) << c.what;
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "local light: 2048x2048x2048 bricks, more than 16777216 index cells"),
            std::string::npos);
  // A stream cut short, a zlib-wrapped stream, and bytes that are no stream.
  auto cut = probes::deflate_raw(good);
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(probes::read_cache_file(cut, key));
  // In raw deflate the low bits of 0xff announce a block of the reserved type 3, so decoding fails
  // at the first block.
  EXPECT_FALSE(probes::read_cache_file(std::vector<uint8_t>(100, 0xff), key));
  EXPECT_FALSE(probes::read_cache_file({}, key));
}

// ---- the folder ----

probes::ProbeInput open_input(int bricks) {
  // The mesh part is left empty, so a bake has bricks to fill but no triangles to hit.
  probes::ProbeGrid g;
  g.bricks = row(bricks);
  return probes::ProbeInput::from_parts({}, g);
}

TEST(ProbeCache, StoreThenLoad) {
  kelv_test::TempDir tmp;
  // Must come before cache_dir and the calls below, which find the folder through this variable.
  Env env("LOCALAPPDATA", tmp.path().c_str());
  const auto dir = probes::cache_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, tmp.path() / "Kelvrun" / "cache" / "probes");

  const auto in = open_input(2);
  const probes::V3 sun{0.3f, 0.8f, 0.1f};
  EXPECT_FALSE(probes::load_cached(in, sun));
  std::atomic<bool> cancel{false};
  testing::internal::CaptureStdout();
  const auto stored = probes::bake_and_store(in, sun, 2, cancel);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(stored);
  // rfind with position 0 tests for a prefix; the rest of the line is left open.
  EXPECT_EQ(out.rfind("local light: 2 bricks, 0 tris (BVH ", 0), 0u) << out;
  // The name is spelled out here rather than taken from cache_file_name, which pins its form: 16
  // lower-case hex digits, padded with zeros.
  const auto name = fmt::format("{:016x}.probes", probes::cache_key(in.hash, sun));
  EXPECT_TRUE(fs::is_regular_file(*dir / name));
  EXPECT_FALSE(fs::exists(*dir / (name + ".tmp")));
  const auto loaded = probes::load_cached(in, sun);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, *stored);
  // Another sun is another key.
  EXPECT_FALSE(probes::load_cached(in, {0.3f, 0.8f, 0.2f}));
  // A file whose header key is not its name's is ignored.
  fs::copy_file(*dir / name, *dir / probes::cache_file_name(probes::cache_key(in.hash, {0, 1, 0})));
  // The copy has the right name and intact contents, but its header still carries the first sun's
  // key, so the reader turns it down.
  EXPECT_FALSE(probes::load_cached(in, {0, 1, 0}));
}

TEST(ProbeCache, NoFolderStillBakes) {
  Env a("LOCALAPPDATA", nullptr), b("XDG_CACHE_HOME", nullptr), c("HOME", nullptr);
  // With none of the three variables to go by there is no folder. That must cost just the caching:
  // the bake still returns its volume, and a later load finds nothing.
  EXPECT_FALSE(probes::cache_dir());
  const auto in = open_input(1);
  std::atomic<bool> cancel{false};
  testing::internal::CaptureStdout();
  EXPECT_TRUE(probes::bake_and_store(in, {0, 1, 0}, 1, cancel));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(probes::load_cached(in, {0, 1, 0}));
  // A flag that is set before the call makes the bake return nothing.
  cancel = true;
  EXPECT_FALSE(probes::bake_and_store(in, {0, 1, 0}, 1, cancel));
}

TEST(ProbeCache, FolderThatCannotBeMadeIsReported) {
  kelv_test::TempDir tmp;
  // A plain file named Kelvrun blocks the creation of the folders below it. The volume is still
  // returned, and the failure goes to stderr with the path.
  tmp.write("Kelvrun", "a file where the folder would go");
  Env env("LOCALAPPDATA", tmp.path().c_str());
  std::atomic<bool> cancel{false};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(probes::bake_and_store(open_input(1), {0, 1, 0}, 1, cancel));
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      err.rfind("local light cache " + (tmp.path() / "Kelvrun/cache/probes").string() + ": ", 0),
      0u)
      << err;
}

// A link planted at the name earlier versions wrote through ("<name>.tmp")
// is never followed; the cache file is still stored.
TEST(ProbeCache, LinkAtTheOldTemporaryNameIsNeverFollowed) {
  kelv_test::TempDir tmp;
  Env env("LOCALAPPDATA", tmp.path().c_str());
  const fs::path dir = *probes::cache_dir();
  const auto in = open_input(1);
  const probes::V3 sun{0, 1, 0};
  const std::string name = probes::cache_file_name(probes::cache_key(in.hash, sun));
  const fs::path victim = tmp.write("victim", "precious");
  // Nothing has been stored yet, so the folder must be made before a link can be put in it.
  fs::create_directories(dir);
  fs::create_symlink(victim, dir / (name + ".tmp"));
  std::atomic<bool> cancel{false};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(probes::bake_and_store(in, sun, 1, cancel));
  testing::internal::GetCapturedStdout();
  std::ifstream v(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "precious");
  // symlink_status looks at the entry itself, so a link at the final name would not pass as a
  // regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
  EXPECT_TRUE(probes::load_cached(in, sun));
}

// A rename that fails (a folder holds the cache file's name) is reported and
// leaves its temporary file where it is; pruning does not count it.
TEST(ProbeCache, FailedRenameLeavesTheTemporaryFile) {
  kelv_test::TempDir tmp;
  Env env("LOCALAPPDATA", tmp.path().c_str());
  const fs::path dir = *probes::cache_dir();
  const auto in = open_input(1);
  const probes::V3 sun{0, 1, 0};
  const std::string name = probes::cache_file_name(probes::cache_key(in.hash, sun));
  // Writing a file below the name turns the name into a folder, and a file cannot be renamed onto
  // a folder.
  tmp.write("Kelvrun/cache/probes/" + name + "/inside", "");
  std::atomic<bool> cancel{false};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(probes::bake_and_store(in, sun, 1, cancel));
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "local light cache " + dir.string() + ": Is a directory\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != name) left.push_back(e.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  // The temporary name ends in .tmp and not in .probes, which is what keeps it out of the pruning
  // count. The part between the name and the ending is left open.
  EXPECT_TRUE(left[0].starts_with("." + name + ".") && left[0].ends_with(".tmp")) << left[0];
}

TEST(ProbeCache, KeepsTheTwentyFourNewestRegularFiles) {
  kelv_test::TempDir tmp;
  Env env("LOCALAPPDATA", tmp.path().c_str());
  const fs::path dir = *probes::cache_dir();
  fs::create_directories(dir);
  const auto now = fs::file_time_type::clock::now();
  // 24 older files, the oldest first, plus what pruning must leave alone.
  for (int i = 0; i < 24; ++i) {
    const auto p = tmp.write(fmt::format("Kelvrun/cache/probes/{:016x}.probes", i), "old");
    // File 0 is 100 hours old and file 23 is 77, so the age order is the same as the number order.
    fs::last_write_time(p, now - std::chrono::hours(100 - i));
  }
  // This file and the folder below are far older than the rest, so they would be the first to go
  // if pruning matched them.
  const auto caps = tmp.write("Kelvrun/cache/probes/old.PROBES", "x");
  fs::last_write_time(caps, now - std::chrono::hours(1000));
  fs::create_directory(dir / "folder.probes");
  fs::last_write_time(dir / "folder.probes", now - std::chrono::hours(1000));

  std::atomic<bool> cancel{false};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(probes::bake_and_store(open_input(1), {0, 1, 0}, 1, cancel));
  testing::internal::GetCapturedStdout();
  // The store adds a 25th file, so exactly one must go, the oldest. File 1 shows that pruning
  // stops there.
  EXPECT_FALSE(fs::exists(dir / fmt::format("{:016x}.probes", 0)));
  EXPECT_TRUE(fs::exists(dir / fmt::format("{:016x}.probes", 1)));
  EXPECT_TRUE(fs::exists(caps));
  EXPECT_TRUE(fs::is_directory(dir / "folder.probes"));
  int probes_files = 0;
  for (const auto& e : fs::directory_iterator(dir))
    probes_files += e.path().extension() == ".probes" && e.is_regular_file();
  EXPECT_EQ(probes_files, 24);
}

}  // namespace
