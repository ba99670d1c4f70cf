// Ui::load on the generated sample game and on small folders built here.
#include "kelvview/ui/ui.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/utf8.hpp"
#include "sample_game.hpp"
#include "support/ilbm_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/tga_writer.hpp"

using namespace kelvview::ui;

namespace {

// One sample game and its Ui for the suite (the atlas is 64 MiB).
struct Sample {
  kelv_test::TempDir dir;
  Ui ui;
  Sample() : ui((void(kelv_sample::write_sample_game(dir.path())), Ui::load(dir.path()))) {}
};
Sample& sample() {
  static Sample s;  // its folder is removed when the process exits
  return s;
}

std::array<uint8_t, 4> texel(const Ui& ui, std::string_view key, uint32_t x, uint32_t y) {
  auto r = ui.atlas_rect(key);
  const uint8_t* p =
      ui.atlas.pixels().data() + size_t(r->y + y) * ATLAS_ROW_BYTES + size_t(r->x + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(UiLoad, SampleGameKeys) {
  const Ui& ui = sample().ui;
  for (const char* key : {"white",          "bg:menu",     "bg:results",  "bg:lresults",
                          "bg:loading",     "m:title:0",   "m:button:2",  "m:arrow:1",
                          "h:snum000",      "h:snum900",   "h:bnum500",   "h:plus00",
                          "h:minus00",      "h:tof00",     "h:kolon00",   "h:snumr00",
                          "h:meter00",      "h:meter01",   "h:speedo",    "font",
                          "fnt1",           "trk:1",       "map:1",       "pic:player.tga",
                          "duo:player.tga", "pic:ada.tga", "duo:cyd.tga", "car:1",
                          "car:3",          "cd:0",        "cd:1",        "cd:2",
                          "cd:3",           "tpv"})
    EXPECT_TRUE(ui.atlas_rect(key)) << key;
  ASSERT_TRUE(ui.atlas_rect("movie")) << "the sample's movie archive reserves the movie slot";
  EXPECT_EQ(ui.atlas_rect("movie")->w, 640u);
  EXPECT_EQ(ui.atlas_rect("movie")->h, 480u);
  EXPECT_FALSE(ui.atlas_rect("m:button:3"));
  EXPECT_EQ(ui.atlas_rect("bg:menu")->w, 640u);
  EXPECT_EQ(ui.atlas_rect("bg:menu")->h, 400u);
  for (uint32_t i = 0; i < 4; ++i) {
    auto cd = ui.atlas_rect(atlas_key::countdown(i));
    EXPECT_EQ(cd->w, 448u);
    EXPECT_EQ(cd->h, 448u);
  }
  // The countdown art keeps its transparent corners and opaque disc through
  // the premultiplied box filter.
  EXPECT_EQ(texel(ui, "cd:0", 0, 0)[3], 0);
  EXPECT_EQ(texel(ui, "cd:0", 224, 60)[3], 235);  // the badge is 235 opaque
  EXPECT_EQ(ui.sprite_frame_count("title"), 1u);
  EXPECT_EQ(ui.sprite_frame_count("button"), 3u);
  EXPECT_EQ(ui.sprite_frame_count("arrow"), 2u);
  EXPECT_EQ(ui.sprite_frame_count("BUTTON"), 0u) << "names are stored in lower case";
  ASSERT_TRUE(ui.hud_font);
  ASSERT_TRUE(ui.menu_font);
  EXPECT_EQ(ui.menu_font->line_h, 11u);  // the ten rows of a cell and a blank one
  // The speedo's magenta corner and the map's background turned transparent.
  EXPECT_EQ(texel(ui, "h:speedo", 0, 0)[3], 0);
  EXPECT_EQ(texel(ui, "h:speedo", 32, 32)[3], 255);
  EXPECT_EQ(texel(ui, "map:1", 0, 0)[3], 0);
  // The duotone's corner is cut; its middle keeps the picture's alpha.
  EXPECT_EQ(texel(ui, "duo:player.tga", 0, 0)[3], 0);
  EXPECT_EQ(texel(ui, "duo:player.tga", 32, 32)[3], 255);
  ASSERT_TRUE(ui.preview_slot);
  EXPECT_EQ(ui.previews.at(1).w, 360u);
  EXPECT_EQ(ui.previews.at(1).h, 300u);
}

TEST(UiLoad, SampleGameFieldAtlas) {
  const Ui& ui = sample().ui;
  auto sdf = ui.sdf();
  EXPECT_EQ(sdf, ui.sdf()) << "built once";
  EXPECT_TRUE(sdf->images.contains("map:1"));
  EXPECT_TRUE(sdf->hud_glyphs.contains('A'));
  EXPECT_TRUE(sdf->menu_glyphs.contains('A'));
  EXPECT_FALSE(sdf->menu_glyphs.contains(' ') || sdf->hud_glyphs.contains(' '));
  // Menu glyphs are packed after everything else: none sits on a shelf
  // above the last shelf of the other tiles.
  uint32_t last_shelf = 0;
  for (const auto& [k, t] : sdf->font_glyphs) last_shelf = std::max(last_shelf, t.y);
  for (const auto& [k, t] : sdf->hud_glyphs) last_shelf = std::max(last_shelf, t.y);
  for (const auto& [k, t] : sdf->menu_glyphs) EXPECT_GE(t.y, last_shelf);
}

TEST(UiLoad, RunTimeSlots) {
  Ui& ui = sample().ui;
  auto first = ui.upload_track_preview(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->w, 360u);
  EXPECT_EQ(ui.shown_preview, 1u);
  EXPECT_FALSE(ui.upload_track_preview(1)) << "already shown";
  EXPECT_FALSE(ui.upload_track_preview(2)) << "no photo";
  std::vector<uint8_t> frame(644 * 200 * 4, 7);
  EXPECT_FALSE(ui.upload_movie_frame(644, 200, frame)) << "wider than the slot";
  const auto movie = ui.upload_movie_frame(320, 200, frame);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->w, 320u);
  EXPECT_EQ(ui.atlas_rect("movie"), movie);
  EXPECT_EQ(ui.atlas.pixels()[(size_t(movie->y) * 4096 + movie->x) * 4], 7);
  Ui none;
  EXPECT_FALSE(none.upload_movie_frame(320, 200, frame)) << "no movie slot";
}

TEST(UiLoad, SpecimenHoldsOnlyTheFonts) {
  Ui ui = Ui::for_font_specimen(sample().dir.path());
  EXPECT_TRUE(ui.hud_font && ui.menu_font);
  EXPECT_EQ(ui.atlas.entries().size(), 3u);  // white, font, fnt1
  EXPECT_TRUE(ui.sprite_frames.empty());
}

std::vector<uint8_t> tga_of(uint16_t w, uint16_t h, std::array<uint8_t, 4> rgba) {
  kelv_test::TgaFile f;
  f.width = w, f.height = h, f.depth = 32, f.descriptor = 0x28;
  for (int i = 0; i < w * h; ++i)
    f.pixels.insert(f.pixels.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
  return kelv_test::write_tga(f);
}

TEST(UiLoad, HudSheetOrderKeysAndEdgeCases) {
  kelv_test::TempDir dir;
  // "Speedo.tga" sorts before "speedo.iff": the IFF is skipped. "b.iff"
  // sorts before "b.tga": the TGA replaces it.
  dir.write_bytes("Data/d3d/Speedo.tga", tga_of(3, 2, {1, 2, 3, 255}));
  kelv_test::IlbmFile ilbm{.width = 5,
                           .height = 4,
                           .planes = 1,
                           .indexes = std::vector<uint8_t>(20, 1),
                           .cmap = std::vector<uint8_t>{0, 0, 0, 250, 10, 250}};
  dir.write_bytes("Data/d3d/speedo.iff", kelv_test::write_ilbm(ilbm));
  dir.write_bytes("Data/d3d/b.iff", kelv_test::write_ilbm(ilbm));
  dir.write_bytes("Data/d3d/b.tga", tga_of(2, 2, {240, 10, 250, 255}));
  dir.write_bytes("Data/d3d/k.iff", kelv_test::write_ilbm(ilbm));
  dir.write_bytes("Data/d3d/Meter.Old.tga", tga_of(4, 1, {9, 9, 9, 255}));
  dir.write("Data/d3d/notes.txt", "not a picture");
  dir.write("Game/car01.car", "FileName nobackslash.lob\n");
  dir.write("movies/movies.pak", "");
  Ui ui = Ui::load(dir.path());
  EXPECT_EQ(ui.atlas_rect("h:speedo")->w, 3u);
  EXPECT_EQ(ui.atlas_rect("h:b")->w, 2u);
  EXPECT_EQ(texel(ui, "h:b", 0, 0)[3], 255) << "(240, 10, 250) is not magenta enough";
  EXPECT_EQ(texel(ui, "h:k", 0, 0)[3], 0) << "(250, 10, 250) is keyed out";
  EXPECT_FALSE(ui.atlas_rect("h:notes"));
  // Only the last extension goes: the stem keeps its inner dot.
  ASSERT_TRUE(ui.atlas_rect("h:meter.old"));
  EXPECT_EQ(ui.atlas_rect("h:meter.old")->w, 4u);
  EXPECT_FALSE(ui.atlas_rect("h:meter"));
  EXPECT_FALSE(ui.atlas_rect("car:1"));
  EXPECT_EQ(ui.sprite_frame_count("title"), 0u);
  EXPECT_FALSE(ui.hud_font || ui.menu_font);
  ASSERT_TRUE(ui.movie_slot);
  std::vector<uint8_t> frame(320 * 200 * 4, 7);
  auto r = ui.upload_movie_frame(320, 200, frame);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (AtlasRect{ui.movie_slot->x, ui.movie_slot->y, 320, 200}));
  EXPECT_FALSE(ui.upload_movie_frame(641, 480, std::vector<uint8_t>(641 * 480 * 4)));
  EXPECT_FALSE(ui.preview_slot);
  EXPECT_FALSE(ui.upload_track_preview(1));
}

// The sample's menu font drawn larger than its pixels, as the classic menus
// are at 1280 x 720, 1280 x 800 and 1920 x 1080 (1.8, 2 and 2.7 window pixels
// a canvas unit): the UI sampler is linear, so a window pixel near a glyph
// quad's edge mixes in the atlas texels just outside the quad. None of those
// may hold ink, or a neighbour's stroke shows as a grey bar beside the
// glyph. The taps of every window pixel of every glyph quad are checked. A
// glyph of the three rows above the accented capitals (0xC0 to 0xEF) meets
// the accents in the top row of the cell below it; that row is left out.
TEST(UiLoad, SampleMenuFontShowsNoInkOutsideAGlyphWhenScaled) {
  const Ui& ui = sample().ui;
  ASSERT_TRUE(ui.menu_font);
  const auto alpha = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= int(ATLAS) || y >= int(ATLAS)) return 0;
    return int(ui.atlas.pixels()[size_t(y) * ATLAS_ROW_BYTES + size_t(x) * 4 + 3]);
  };
  std::vector<std::string> bleeding;
  for (char32_t c = 33; c < 256; ++c) {
    auto b = Batch::for_hud(ui, MENU, false);
    char buf[4];
    b.classic_menu_text(encode_utf8(c, buf), 0, 0, 1, WHITE);
    if (b.vertices.empty()) continue;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f, u0 = 1e9f, u1 = -1e9f, v0 = 1e9f,
          v1 = -1e9f;
    for (const UiVertex& v : b.vertices) {
      x0 = std::min(x0, v.pos[0]), x1 = std::max(x1, v.pos[0]);
      y0 = std::min(y0, v.pos[1]), y1 = std::max(y1, v.pos[1]);
      u0 = std::min(u0, v.uv[0] * ATLAS), u1 = std::max(u1, v.uv[0] * ATLAS);
      v0 = std::min(v0, v.uv[1] * ATLAS), v1 = std::max(v1, v.uv[1] * ATLAS);
    }
    const bool accent_below = c >= 0xC0 && c <= 0xEF;
    bool bleeds = false;
    for (const float k : {1.8f, 2.0f, 2.7f}) {
      // Window pixels whose centres fall inside the quad; texel coordinates
      // of their centres, then the four taps of the bilinear filter.
      for (int py = int(std::floor(y0 * k)); py < int(std::ceil(y1 * k)); ++py)
        for (int px = int(std::floor(x0 * k)); px < int(std::ceil(x1 * k)); ++px) {
          const float cx = (float(px) + 0.5f) / k, cy = (float(py) + 0.5f) / k;
          if (cx < x0 || cx >= x1 || cy < y0 || cy >= y1) continue;
          const float u = u0 + (cx - x0) / (x1 - x0) * (u1 - u0) - 0.5f;
          const float v = v0 + (cy - y0) / (y1 - y0) * (v1 - v0) - 0.5f;
          const int tx = int(std::floor(u)), ty = int(std::floor(v));
          const float fx = u - float(tx), fy = v - float(ty);
          for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
              const float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
              const int x = tx + i, y = ty + j;
              const bool inside = x >= int(u0) && x < int(u1) && y >= int(v0) && y < int(v1);
              if (w <= 0 || inside || alpha(x, y) == 0) continue;
              if (accent_below && y >= int(v1)) continue;
              bleeds = true;
            }
        }
    }
    if (bleeds) bleeding.push_back(fmt::format("{:#x}", uint32_t(c)));
  }
  EXPECT_TRUE(bleeding.empty()) << fmt::format("{}", fmt::join(bleeding, " "));
}

// The sample HUD sheet's word captions: every letter is a glyph of its own
// (the caption splits at its blank columns into one run per letter), and two
// different letters differ in at least three of the font's pixels (P and R
// do), so that "KM/H" cannot read "HH/H". A font pixel is the thinnest
// stroke the captions draw.
TEST(UiLoad, SampleHudCaptionsTellTheirLettersApart) {
  const Ui& ui = sample().ui;
  using Bitmap = std::vector<std::vector<bool>>;  // [column][row]
  std::map<char, Bitmap> letters;
  uint32_t stroke = 1000;  // texels
  const std::pair<const char*, std::string_view> captions[] = {
      {"h:tkmh00", "KM/H"}, {"h:tgear00", "GEAR"}, {"h:total", "TOTAL"},
      {"h:time", "TIME"},   {"h:lap", "LAP"},      {"h:best", "BEST"},
      {"h:pos", "POS"},     {"h:last", "LAST"},    {"h:race", "RACE"}};
  for (const auto& [key, text] : captions) {
    SCOPED_TRACE(key);
    const auto r = ui.atlas_rect(key);
    ASSERT_TRUE(r);
    std::vector<Bitmap> runs;
    bool in_run = false;
    for (uint32_t x = 0; x < r->w; ++x) {
      std::vector<bool> column(r->h);
      bool inked = false;
      for (uint32_t y = 0; y < r->h; ++y) {
        const auto t = texel(ui, key, x, y);
        column[y] = t[3] > 127 && t[0] > 127;
        inked = inked || column[y];
      }
      if (inked && !in_run) runs.emplace_back();
      if (inked) runs.back().push_back(column);
      in_run = inked;
    }
    for (uint32_t y = 0; y < r->h; ++y)
      for (uint32_t x = 0, run = 0; x <= r->w; ++x) {
        const auto t = x < r->w ? texel(ui, key, x, y) : std::array<uint8_t, 4>{};
        if (t[3] > 127 && t[0] > 127) {
          ++run;
        } else {
          if (run > 0) stroke = std::min(stroke, run);
          run = 0;
        }
      }
    ASSERT_EQ(runs.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) letters.emplace(text[i], runs[i]);
  }
  for (const auto& [a, pa] : letters)
    for (const auto& [b, pb] : letters) {
      if (a >= b) continue;
      size_t differ = 0;
      for (size_t x = 0; x < std::max(pa.size(), pb.size()); ++x)
        for (size_t y = 0; y < (pa.empty() ? 0 : pa[0].size()); ++y) {
          const bool ia = x < pa.size() && pa[x][y], ib = x < pb.size() && pb[x][y];
          differ += ia != ib;
        }
      EXPECT_GE(differ, 3 * stroke * stroke) << a << " and " << b << " look alike";
    }
}

// The sample map's place numbers stand on a dark tile of their own, so they
// read over the white line of the map: every light texel of a number has
// only opaque texels round it, each light or dark.
TEST(UiLoad, SampleMapNumbersStandOnADarkTile) {
  const Ui& ui = sample().ui;
  for (char c = '1'; c <= '8'; ++c) {
    const std::string key = std::string("h:mapnr") + c;
    SCOPED_TRACE(key);
    const auto r = ui.atlas_rect(key);
    ASSERT_TRUE(r);
    auto light = [](std::array<uint8_t, 4> t) { return t[3] == 255 && t[0] > 200; };
    size_t ink = 0;
    for (uint32_t y = 0; y < r->h; ++y)
      for (uint32_t x = 0; x < r->w; ++x) {
        if (!light(texel(ui, key, x, y))) continue;
        ++ink;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = int(x) + dx, ny = int(y) + dy;
            ASSERT_TRUE(nx >= 0 && ny >= 0 && nx < int(r->w) && ny < int(r->h))
                << "ink on the edge at " << x << "," << y;
            const auto n = texel(ui, key, uint32_t(nx), uint32_t(ny));
            ASSERT_EQ(n[3], 255) << nx << "," << ny;
            ASSERT_TRUE(light(n) || int(n[0]) + n[1] + n[2] < 3 * 80) << nx << "," << ny;
          }
      }
    EXPECT_GT(ink, 4u);
  }
}

// The sample HUD font's glyphs cast a shadow one texel down and right, kept
// by the loader, so that its white texts read over a light sky.
TEST(UiLoad, SampleHudFontCastsAShadow) {
  const Ui& ui = sample().ui;
  const auto r = ui.atlas_rect("font");
  ASSERT_TRUE(r);
  size_t light = 0;
  for (uint32_t y = 0; y + 1 < r->h; ++y)
    for (uint32_t x = 0; x + 1 < r->w; ++x) {
      const auto t = texel(ui, "font", x, y);
      if (!(t[3] == 255 && t[0] > 200)) continue;
      ++light;
      ASSERT_EQ(texel(ui, "font", x + 1, y + 1)[3], 255) << x << "," << y;
    }
  EXPECT_GT(light, 1000u);
}

TEST(UiLoad, PictureKeys) {
  EXPECT_EQ(pic_key("Game/player.tga"), "pic:player.tga");
  EXPECT_EQ(duo_key("League\\Profiles\\Gfx\\ADA.TGA"), "duo:ada.tga");
  EXPECT_EQ(pic_key("plain"), "pic:plain");
}

TEST(UiLoad, DuotoneCorners) {
  kelv_test::TempDir dir;
  dir.write_bytes("Game/player.tga", tga_of(100, 80, {200, 200, 200, 200}));
  Ui ui = Ui::load(dir.path());
  EXPECT_EQ(texel(ui, "duo:player.tga", 0, 0)[3], 0);
  EXPECT_EQ(texel(ui, "duo:player.tga", 12, 12)[3], 200);
  EXPECT_EQ(texel(ui, "duo:player.tga", 99, 79)[3], 0);
  EXPECT_EQ(texel(ui, "pic:player.tga", 0, 0)[3], 200);
}

}  // namespace
