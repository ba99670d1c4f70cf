/*
 * Tests the MYW world parser with worlds built in memory, written to bytes and parsed again. The
 * writer returns the bytes together with the world as it should come back, with section and object
 * offsets filled in, and the tests use those offsets to find the fields they patch. Parsing goes
 * from the header to the grid cells, and from each cell to its object and its list of lights. The
 * failure cases change one thing in a valid file and compare the whole error text.
 */
#include "kelv-data/myw.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "support/myo_writer.hpp"
#include "support/myw_writer.hpp"

using namespace kelv_data;
using namespace kelv_data::myw;

namespace {

void poke_u32(std::vector<uint8_t>& f, size_t off, uint32_t v) {
  std::memcpy(f.data() + off, &v, 4);
}
// The signed twin, for cell and node links: they are relative to a section start, may be negative,
// and use -1 for no link.
void poke_i32(std::vector<uint8_t>& f, size_t off, int32_t v) {
  std::memcpy(f.data() + off, &v, 4);
}

// The cells follow the header's twelve section entries: 92 + 12 * 12 = 236. A cell record takes 24
// bytes.
constexpr size_t CELLS_AT = 236;

// A 3 x 2 world: objects in cells 1, 2 and 5; light lists in cells 0 and 5.
Myw grid_world() {
  Myw w = kelv_test::one_cell_myw();
  w.grid = {3, 2};
  w.cells.assign(6, MywCell{-1, -1, {0, 0}});
  // Any value other than -1 marks a cell as having an object; the real offsets are known once the
  // file is laid out. Three cells are marked to go with the three objects below, which are matched
  // in cell order.
  for (int i : {1, 2, 5}) w.cells[i].object = 0;
  w.cells[4].extra = {7, 8};
  w.cell_lights.assign(6, {});
  w.cell_lights[0] = {0};
  // Light 1 appears twice on purpose: a list keeps its order and its duplicates.
  w.cell_lights[5] = {1, 0, 1};
  MywObject a = w.objects[0], b = w.objects[0], c = w.objects[0];
  // The objects differ in vertices, polygons and texels, so data taken from the wrong object shows
  // up in the comparison.
  b.vertices.pop_back();
  b.polygons = {kelv_test::sample_polygon(8, 2), kelv_test::sample_polygon(7, 1)};
  b.texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  c.centre = {-1, -2, -3};
  c.polygons.clear();
  c.texels.clear();
  w.objects = {a, b, c};
  return w;
}

}  // namespace

TEST(Myw, OneCellRoundTrip) {
  auto built = kelv_test::myw_file(kelv_test::one_cell_myw());
  auto r = Myw::parse(built.bytes);
  ASSERT_TRUE(r) << r.error();
  // Compared with built.world and not with the input, because only the written world knows its
  // offsets.
  EXPECT_EQ(*r, built.world);
  EXPECT_EQ(r->cell_lights, (std::vector<std::vector<uint16_t>>{{1, 0}}));
  EXPECT_EQ(r->cells[0].lights, 0);  // a list at node offset 0 is read
  EXPECT_EQ(r->objects[0].offset, r->sections[0].offset);
  // The world's texture table resolves the object's polygons.
  auto t = myo::poly_texture(r->texture_table, r->texture_names, r->objects[0].texels,
                             r->objects[0].polygons[0]);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name, "grass.tga");
}

TEST(Myw, CellsWithoutObjectsOrLights) {
  auto built = kelv_test::myw_file(grid_world());
  auto r = Myw::parse(built.bytes);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, built.world);
  ASSERT_EQ(r->objects.size(), 3u);
  EXPECT_EQ(r->objects[1].polygons[0].kind, 8);  // cell 2's object follows cell 1's
  EXPECT_EQ(r->objects[2].centre, (Vec3{-1, -2, -3}));
  EXPECT_EQ(r->cell_lights[5], (std::vector<uint16_t>{1, 0, 1}));
  EXPECT_TRUE(r->cell_lights[1].empty());
  EXPECT_EQ(r->cells[4].extra, (std::array<uint32_t, 2>{7, 8}));
}

TEST(Myw, EmptyGridReadsTheRest) {
  Myw w = kelv_test::one_cell_myw();
  // 0 * 5 cells: a zero in one dimension empties the grid, while lights and names must still be
  // read.
  w.grid = {0, 5};
  w.cells.clear();
  w.cell_lights.clear();
  w.objects.clear();
  auto built = kelv_test::myw_file(w);
  auto r = Myw::parse(built.bytes);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->cells.empty() && r->objects.empty() && r->cell_lights.empty());
  EXPECT_EQ(r->lights.size(), 2u);
  EXPECT_EQ(r->texture_names.size(), 2u);
}

TEST(Myw, LightLists) {
  auto built = kelv_test::myw_file(grid_world());
  auto& f = built.bytes;
  const auto& s9 = built.world.sections[9];
  // Node values are byte offsets into the light records: 392 is light 2.
  poke_u32(f, s9.offset, 392);
  auto r = Myw::parse(f);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cell_lights[0], (std::vector<uint16_t>{2}));
  // A node that points back at itself stops at 64 entries.
  poke_i32(f, s9.offset + 4, 0);
  r = Myw::parse(f);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cell_lights[0], std::vector<uint16_t>(64, 2));
  // A list that leaves the file fails the world.
  poke_i32(f, s9.offset + 4, 1 << 30);
  EXPECT_EQ(Myw::parse(f).error(), fmt::format("read of 4 bytes at {:#x} past end ({:#x})",
                                               s9.offset + (1u << 30), f.size()));
}

TEST(Myw, HeaderValues) {
  auto built = kelv_test::myw_file(kelv_test::one_cell_myw());
  auto& f = built.bytes;
  // The header holds this value as a 64-bit float, so all eight bytes of the double are patched.
  const uint64_t tenth = std::bit_cast<uint64_t>(0.1);
  std::memcpy(f.data() + 60, &tenth, 8);
  auto r = Myw::parse(f);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->aux_level, 0.1f);  // the f64 narrowed
  EXPECT_EQ(r->step, (std::array<double, 2>{64.0, 48.5}));
  EXPECT_EQ(r->sun_rgb, (std::array<uint8_t, 3>{255, 240, 200}));
  EXPECT_EQ(r->aux_rgb, (std::array<uint8_t, 3>{9, 8, 7}));
  EXPECT_EQ(r->origin, (Vec3{-100, 0, 250}));
}

TEST(Myw, ObjectPolygonsAreNotCheckedAgainstASize) {
  auto built = kelv_test::myw_file(grid_world());
  // Section entries start at byte 92, each with count, size and offset. Polygons are found through
  // the counts in each object's own header, so wrong totals here change nothing.
  poke_u32(built.bytes, 92 + 12 * 3 + 4, 5);  // section 3's size
  poke_u32(built.bytes, 92 + 12 * 3, 9999);   // and its count
  auto r = Myw::parse(built.bytes);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->objects, built.world.objects);
}

TEST(Myw, Failures) {
  const auto built = kelv_test::myw_file(grid_world());
  const auto& good = built.bytes;
  const auto& s = built.world.sections;
  auto with = [&](auto edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  // Cell 1 is the first cell of grid_world with an object; cell 0 holds -1, and breaking its
  // neighbour hits the first object read.
  const size_t cell1 = CELLS_AT + 24;
  // The first 4-byte field (at these offsets of records `stride` apart from
  // `at`) that runs past the end of the file.
  auto first_missing = [&](size_t at, size_t stride, std::vector<size_t> fields) {
    // The loop ends only by returning, which it must, since at grows past any file size. The
    // fields have to be listed in the order the parser reads them, or the expected offset would be
    // wrong.
    for (;; at += stride)
      for (size_t f : fields)
        if (at + f + 4 > good.size()) return at + f;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string message;
  };
  // Object links are relative to section 0, so -offset - 2 lands two bytes before the file and is
  // reported as an overflow, not as a read. In an object header, +136 is the texel size and +140
  // the vertex offset, relative to section 1.
  const std::vector<Case> cases = {
      {"3 bytes", {0x21, 0x57, 0x59}, "not a MYW world"},
      {"magic", with([](auto& f) { f[3] = 0x4E; }), "not a MYW world"},
      {"200 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 200),
       "read of 4 bytes at 0xc8 past end (0xc8)"},
      {"huge grid", with([](auto& f) {
         // The cell count is not refused as such: cells are read until the file runs out, and the
         // error names the first field that is missing.
         poke_u32(f, 8, 0xFFFFFFFF);
         poke_u32(f, 12, 0xFFFFFFFF);
       }),
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})",
                   first_missing(CELLS_AT, 24, {0, 8, 16, 20}), good.size())},
      {"object before the file",
       with([&](auto& f) { poke_i32(f, cell1, -int32_t(s[0].offset) - 2); }), "offset overflow"},
      {"object header past end", with([&](auto& f) { poke_i32(f, cell1, int32_t(good.size())); }),
       fmt::format("read of 228 bytes at {:#x} past end ({:#x})", s[0].offset + good.size(),
                   good.size())},
      {"bad polygon in one object", with([&](auto& f) { f[s[3].offset] = 12; }),
       fmt::format("unknown polygon type 12 at {:#x}", s[3].offset)},
      {"object vertices past end", with([&](auto& f) { poke_u32(f, s[0].offset + 140, 1u << 20); }),
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})", s[1].offset + (1u << 20),
                   good.size())},
      {"object texels past end", with([&](auto& f) { poke_u32(f, s[0].offset + 136, 1u << 20); }),
       fmt::format("read of {} bytes at {:#x} past end ({:#x})", 1u << 20, s[7].offset,
                   good.size())},
      {"lights past end", with([&](auto& f) { poke_u32(f, 92 + 12 * 8, 1000); }),
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})",
                   first_missing(s[8].offset, 196, {4, 8, 12, 28, 32, 36, 40, 44}), good.size())},
      {"names unterminated",
       with([&](auto& f) { poke_u32(f, 92 + 12 * 10 + 8, uint32_t(good.size())); }),
       fmt::format("unterminated string at {:#x}", good.size())},
      {"halos past end", with([&](auto& f) { poke_u32(f, 92 + 12 * 11, 2); }),
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})", good.size(), good.size())},
  };
  for (const Case& c : cases) {
    auto r = Myw::parse(c.file);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}

TEST(Myw, ObjectCopiesAreCapped) {
  // One 64 KiB object named by 9000 cells would decode to over 512 MiB of copies.
  Myw w = kelv_test::one_cell_myw();
  // 8192 copies of 64 KiB make exactly 512 MiB, so 9000 cells go clearly beyond it.
  w.objects[0].texels.assign(64 << 10, 7);
  auto built = kelv_test::myw_file(w);
  std::vector<uint8_t> f = built.bytes;
  // The link as the writer stored it; every new cell repeats it, so one stored object is decoded
  // again and again.
  const int32_t object = built.world.cells[0].object;
  const uint32_t cells = 9000;
  // Grow the grid to 9000 x 1 cells appended at the end, all naming the object
  // (cell records: object at +0, light list at +8, extras at +16 and +20).
  const uint32_t cells_at = uint32_t(f.size());
  f.resize(f.size() + size_t(cells) * 24, 0);
  for (uint32_t i = 0; i < cells; ++i) {
    poke_i32(f, cells_at + 24 * i, object);
    // -1 means no light list. The zeros left by resize would mean a list at node 0.
    poke_i32(f, cells_at + 24 * i + 8, -1);
  }
  // Byte 88 holds the offset of the cell table, bytes 8 and 12 the two grid dimensions. All three
  // must change together for the appended cells to be used.
  poke_u32(f, 88, cells_at);
  poke_u32(f, 8, cells);
  poke_u32(f, 12, 1);
  auto r = Myw::parse(f);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), fmt::format("MYW objects take more than {} bytes", MAX_OBJECT_BYTES));
}
