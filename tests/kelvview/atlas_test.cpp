#include "kelvview/ui/atlas.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/ui.hpp"

using namespace kelvview::ui;

namespace {

// Texel (x, y) of the atlas as RGBA.
std::array<uint8_t, 4> texel(const Atlas& a, uint32_t x, uint32_t y) {
  const uint8_t* p = a.pixels().data() + size_t(y) * ATLAS_ROW_BYTES + size_t(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> image(uint32_t w, uint32_t h, uint8_t fill) {
  return std::vector<uint8_t>(size_t(w) * h * 4, fill);
}

// How many memory pages of the atlas's pixel bytes are resident.
size_t resident_pages(const Atlas& a) {
  const auto page = size_t(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(a.pixels().data()) / page * page;
  const auto end = reinterpret_cast<uintptr_t>(a.pixels().data() + a.pixels().size());
  std::vector<unsigned char> marks((end - begin + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, marks.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (const unsigned char m : marks) n += m & 1;
  return n;
}

}  // namespace

// The atlas is 64 MiB of which a game fills a part: the rows nothing was
// written into hold no memory, yet read as zero.
TEST(Atlas, EmptyRowsHoldNoMemory) {
  auto a = std::make_unique<Atlas>();
  const auto slot = a->insert("img", 100, 50);
  ASSERT_TRUE(slot);
  ASSERT_TRUE(a->write(*slot, "img", 100, 50, image(100, 50, 7)));
  // The white patch's 4 rows and the image's 50, one page or two each.
  EXPECT_LE(resident_pages(*a), 2u * 54u + 4u);
  EXPECT_EQ(texel(*a, slot->x + 99, 49), (std::array<uint8_t, 4>{7, 7, 7, 7}));
  EXPECT_EQ(texel(*a, slot->x + 100, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(texel(*a, 0, 50), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(texel(*a, ATLAS - 1, ATLAS - 1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  // A copy holds the same bytes.
  const Atlas copy = *a;
  EXPECT_EQ(texel(copy, slot->x + 50, 25), (std::array<uint8_t, 4>{7, 7, 7, 7}));
  EXPECT_EQ(texel(copy, 3, 3), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(texel(copy, 2000, 2000), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(Atlas, FreshAtlasHoldsOnlyWhite) {
  auto a = std::make_unique<Atlas>();
  ASSERT_EQ(a->entries().size(), 1u);
  EXPECT_EQ(a->find("white"), (AtlasRect{0, 0, 4, 4}));
  EXPECT_EQ(texel(*a, 3, 3), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(texel(*a, 4, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(texel(*a, 0, 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(a->cursor_x(), 5u);
  EXPECT_EQ(a->cursor_y(), 0u);
  EXPECT_EQ(a->row_height(), 4u);
  EXPECT_EQ(a->insert("a", 10, 10), (AtlasRect{5, 0, 10, 10}));
  EXPECT_EQ(a->insert("b", 3, 20), (AtlasRect{16, 0, 3, 20}));
  EXPECT_EQ(a->row_height(), 20u);
}

TEST(Atlas, ShelfEdgeAndNewShelf) {
  auto a = std::make_unique<Atlas>();
  ASSERT_EQ(a->insert("wide", 3994, 10), (AtlasRect{5, 0, 3994, 10}));
  ASSERT_EQ(a->cursor_x(), 4000u);
  // 4000 + 95 + 1 = 4096 still fits on the shelf.
  EXPECT_EQ(a->insert("fits", 95, 30), (AtlasRect{4000, 0, 95, 30}));

  auto b = std::make_unique<Atlas>();
  b->insert("wide", 3994, 10);
  // 96 wide starts a new shelf below the tallest image of the current one.
  EXPECT_EQ(b->insert("next", 96, 20), (AtlasRect{0, 11, 96, 20}));
  EXPECT_EQ(b->row_height(), 20u);  // the new image's height, not the old shelf's
  EXPECT_EQ(b->insert("third", 4000, 5), (AtlasRect{0, 32, 4000, 5}));
}

TEST(Atlas, FallbackSearchAndRefusalWhenFull) {
  auto a = std::make_unique<Atlas>();
  EXPECT_EQ(a->insert("A", 2000, 2000), (AtlasRect{5, 0, 2000, 2000}));
  EXPECT_EQ(a->insert("B", 2000, 2000), (AtlasRect{2006, 0, 2000, 2000}));
  EXPECT_EQ(a->insert("C", 2000, 2000), (AtlasRect{0, 2001, 2000, 2000}));
  EXPECT_EQ(a->insert("D", 2000, 2000), (AtlasRect{2001, 2001, 2000, 2000}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(a->insert("E", 2000, 2000), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ui atlas full, dropping E\n");
  EXPECT_FALSE(a->find("E"));
  EXPECT_EQ(a->insert("small", 50, 50), (AtlasRect{4002, 2001, 50, 50}));
  // Too wide for the shelf and too tall for a new one: placed below "small";
  // the cursor stays where it was.
  uint32_t cx = a->cursor_x(), cy = a->cursor_y(), rh = a->row_height();
  EXPECT_EQ(a->insert("tall", 93, 100), (AtlasRect{4002, 2052, 93, 100}));
  EXPECT_EQ(a->cursor_x(), cx);
  EXPECT_EQ(a->cursor_y(), cy);
  EXPECT_EQ(a->row_height(), rh);
  // A later image that fits on the current shelf still goes there.
  EXPECT_EQ(a->insert("later", 10, 10), (AtlasRect{4053, 2001, 10, 10}));
  for (const auto& [k, r] : a->entries()) {
    EXPECT_LE(r.x + r.w + 1, ATLAS) << k;
    EXPECT_LE(r.y + r.h + 1, ATLAS) << k;
  }
}

TEST(Atlas, FallbackFindsTheLowestFreeSpot) {
  auto a = std::make_unique<Atlas>();
  a->insert("low", 10, 5);          // (5, 0): a short image on the first shelf
  a->insert("row", 4070, 3000);     // (16, 0) fills the rest of the first shelf
  a->insert("shelf2", 4095, 1090);  // (0, 3001), leaving 4 rows below
  // Nothing fits on a shelf any more; the lowest free candidate is below "low".
  EXPECT_EQ(a->insert("x", 10, 50), (AtlasRect{5, 6, 10, 50}));
}

TEST(Atlas, RefusesEmptyAndOversizedImages) {
  auto a = std::make_unique<Atlas>();
  EXPECT_EQ(a->insert("zero", 0, 10), std::nullopt);
  EXPECT_EQ(a->insert("zero", 10, 0), std::nullopt);
  EXPECT_EQ(a->cursor_x(), 5u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(a->insert("huge", 4096, 1), std::nullopt);
  EXPECT_EQ(a->insert("huger", UINT32_MAX, UINT32_MAX), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ui atlas full, dropping huge\nui atlas full, dropping huger\n");
  EXPECT_EQ(a->entries().size(), 1u);
}

TEST(Atlas, ReinsertReplacesTheKey) {
  auto a = std::make_unique<Atlas>();
  a->insert("k", 10, 10);
  auto r = a->insert("k", 20, 20);
  EXPECT_EQ(a->find("k"), r);
  EXPECT_EQ(a->entries().size(), 2u);
}

TEST(Atlas, WriteIntoSlot) {
  auto a = std::make_unique<Atlas>();
  auto slot = a->insert("movie", 640, 480);
  ASSERT_TRUE(slot);
  auto small = image(320, 200, 7);
  EXPECT_EQ(a->write(*slot, "movie", 320, 200, small), (AtlasRect{slot->x, slot->y, 320, 200}));
  EXPECT_EQ(a->find("movie"), (AtlasRect{slot->x, slot->y, 320, 200}));
  EXPECT_EQ(texel(*a, slot->x, slot->y)[0], 7);
  EXPECT_EQ(texel(*a, slot->x + 319, slot->y + 199)[0], 7);
  EXPECT_EQ(texel(*a, slot->x + 320, slot->y)[0], 0);
  auto full = image(640, 480, 9);
  EXPECT_EQ(a->write(*slot, "movie", 640, 480, full), slot);
  EXPECT_EQ(texel(*a, slot->x + 639, slot->y + 479)[0], 9);
  EXPECT_EQ(texel(*a, slot->x + 640, slot->y)[0], 0);  // the pad stays empty

  // Too wide, too tall or one byte short: nothing changes.
  auto wide = image(641, 1, 5);
  auto shorty = image(10, 10, 5);
  shorty.pop_back();
  EXPECT_EQ(a->write(*slot, "movie", 641, 1, wide), std::nullopt);
  EXPECT_EQ(a->write(*slot, "movie", 1, 481, image(1, 481, 5)), std::nullopt);
  EXPECT_EQ(a->write(*slot, "movie", 10, 10, shorty), std::nullopt);
  EXPECT_EQ(a->find("movie"), slot);
  EXPECT_EQ(texel(*a, slot->x, slot->y)[0], 9);
  // A slot reaching outside the atlas is refused rather than written past the end.
  EXPECT_EQ(a->write(AtlasRect{4090, 4090, 10, 10}, "bad", 10, 10, image(10, 10, 1)), std::nullopt);
}

TEST(Atlas, StoreImageNeedsEnoughBytes) {
  auto a = std::make_unique<Atlas>();
  auto px = image(4, 4, 3);
  px.pop_back();
  EXPECT_EQ(store_image(*a, "trk:1", 4, 4, px), std::nullopt);
  EXPECT_FALSE(a->find("trk:1"));
  EXPECT_EQ(a->cursor_x(), 5u);  // nothing reserved
  auto ok = store_image(*a, "trk:1", 4, 4, image(4, 4, 3));
  ASSERT_TRUE(ok);
  EXPECT_EQ(texel(*a, ok->x + 3, ok->y + 3)[0], 3);
}

TEST(Atlas, UiLookup) {
  auto ui = std::make_unique<Ui>();
  EXPECT_EQ(ui->atlas_rect("white"), (AtlasRect{0, 0, 4, 4}));
  EXPECT_EQ(ui->atlas_rect("never stored"), std::nullopt);
}

TEST(AtlasKeys, Families) {
  namespace k = kelvview::ui::atlas_key;
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {k::menu_sprite("CarSel", 0), "m:carsel:0"},
      {k::menu_sprite("Arrows", 12), "m:arrows:12"},
      {k::hud("Speedo.TGA"), "h:speedo"},
      {k::hud("Rev.Meter.tga"), "h:rev.meter"},
      {k::hud("NOEXT"), "h:noext"},
      {k::track(8), "trk:8"},
      {k::map(1), "map:1"},
      {k::picture("Driver01.TGA"), "pic:driver01.tga"},
      {k::duotone("Driver01.TGA"), "duo:driver01.tga"},
      {k::car(10), "car:10"},
      {k::countdown(0), "cd:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(k::WHITE, "white");
}
