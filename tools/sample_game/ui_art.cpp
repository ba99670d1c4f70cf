#include "ui_art.hpp"
#include "file_out.hpp"

#include "classic_menu_art.hpp"
#include "classic_menu_sprites.hpp"
#include "sample_font.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvview/png.hpp"
#include "support/fnt_writer.hpp"
#include "support/ilbm_writer.hpp"
#include "support/spr_writer.hpp"
#include "support/tga_writer.hpp"

namespace kelv_sample {

namespace {

using kelv_data::Result;
using Rgba = std::array<uint8_t, 4>;

constexpr Rgba NAVY{12, 20, 40, 255};
constexpr Rgba ICE{190, 230, 255, 255};
constexpr Rgba ORANGE{255, 154, 60, 255};
constexpr Rgba WHITE{255, 255, 255, 255};
constexpr Rgba GREY{110, 120, 130, 255};
constexpr Rgba MAGENTA{255, 0, 255, 255};

// A 3 x 5 pixel font: each glyph five rows of three bits, bit 2 the left
// pixel. Lower-case letters draw as capitals; other characters are blank.
uint16_t mini_row(char c, int row) {
  static constexpr std::string_view CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.:,-+/!?'()%";
  static constexpr uint8_t ROWS[][5] = {
      {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
      {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
      {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7},
      {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2},
      {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2},
      {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},
      {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2},
      {7, 1, 2, 4, 7}, {0, 0, 0, 0, 2}, {0, 2, 0, 2, 0}, {0, 0, 0, 2, 4}, {0, 0, 7, 0, 0},
      {0, 2, 7, 2, 0}, {1, 1, 2, 4, 4}, {2, 2, 2, 0, 2}, {7, 1, 2, 0, 2}, {2, 2, 0, 0, 0},
      {1, 2, 2, 2, 1}, {4, 2, 2, 2, 4}, {5, 1, 2, 4, 5},
  };
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  auto i = CHARS.find(c);
  return i == std::string_view::npos ? 0 : ROWS[i][row];
}

struct Pic {
  uint32_t w, h;
  std::vector<uint8_t> rgba;
  Pic(uint32_t w, uint32_t h, Rgba fill = {0, 0, 0, 0}) : w(w), h(h), rgba(size_t(w) * h * 4) {
    for (size_t i = 0; i < rgba.size(); i += 4)
      std::copy(fill.begin(), fill.end(), rgba.begin() + i);
  }
  void set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) return;
    std::copy(c.begin(), c.end(), rgba.begin() + (size_t(y) * w + size_t(x)) * 4);
  }
  void rect(int x, int y, int rw, int rh, Rgba c) {
    for (int j = y; j < y + rh; ++j)
      for (int i = x; i < x + rw; ++i) set(i, j, c);
  }
  void ellipse(float cx, float cy, float rx, float ry, Rgba c) {
    for (int j = 0; j < int(h); ++j)
      for (int i = 0; i < int(w); ++i)
        if (std::hypot((float(i) + 0.5f - cx) / rx, (float(j) + 0.5f - cy) / ry) <= 1) set(i, j, c);
  }
  void disc(float cx, float cy, float r, Rgba c) {
    for (int j = 0; j < int(h); ++j)
      for (int i = 0; i < int(w); ++i)
        if (std::hypot(float(i) + 0.5f - cx, float(j) + 0.5f - cy) <= r) set(i, j, c);
  }
  // Text of the 3 x 5 font with pixels s x s, 4 s apart; returns the width.
  int text(int x, int y, std::string_view s, int scale, Rgba c) {
    int pen = x;
    for (char ch : s) {
      for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 3; ++b)
          if (mini_row(ch, r) & (4 >> b)) rect(pen + b * scale, y + r * scale, scale, scale, c);
      pen += 4 * scale;
    }
    return pen - x;
  }
  // A vertical gradient between two colours.
  void gradient(Rgba top, Rgba bottom) {
    for (uint32_t j = 0; j < h; ++j) {
      float t = h > 1 ? float(j) / float(h - 1) : 0;
      Rgba c;
      for (int k = 0; k < 4; ++k)
        c[k] = uint8_t(std::lround(float(top[k]) + t * float(bottom[k] - top[k])));
      rect(0, int(j), int(w), 1, c);
    }
  }
};

// A 32-bit TGA stored top row first (B, G, R, A per pixel).
std::vector<uint8_t> tga(const Pic& p) {
  kelv_test::TgaFile f;
  f.image_type = 2;
  f.width = uint16_t(p.w);
  f.height = uint16_t(p.h);
  f.depth = 32;
  f.descriptor = 0x28;
  f.pixels.reserve(p.rgba.size());
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    f.pixels.insert(f.pixels.end(), {p.rgba[i + 2], p.rgba[i + 1], p.rgba[i], p.rgba[i + 3]});
  return kelv_test::write_tga(f);
}

// An 8-plane ILBM of a picture using at most 256 colours (first seen first).
std::vector<uint8_t> ilbm(const Pic& p) {
  std::vector<uint8_t> cmap, indexes;
  std::vector<uint32_t> colours;
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    uint32_t c = uint32_t(p.rgba[i]) << 16 | uint32_t(p.rgba[i + 1]) << 8 | p.rgba[i + 2];
    size_t k = 0;
    while (k < colours.size() && colours[k] != c) ++k;
    if (k == colours.size() && k < 256) {
      colours.push_back(c);
      cmap.insert(cmap.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    indexes.push_back(uint8_t(std::min<size_t>(k, 255)));
  }
  while (cmap.size() < 768) cmap.push_back(0);
  kelv_test::IlbmFile f;
  f.width = uint16_t(p.w);
  f.height = uint16_t(p.h);
  f.planes = 8;
  f.compression = 1;
  f.indexes = std::move(indexes);
  f.cmap = std::move(cmap);
  return kelv_test::write_ilbm(f);
}

Pic background(std::string_view title, uint32_t h) {
  Pic p(640, h);
  p.gradient({20, 34, 64, 255}, {4, 7, 13, 255});
  p.rect(0, 60, 640, 4, ORANGE);
  p.text(40, 20, title, 6, ICE);
  return p;
}

// The loading picture: the title top left, the rule under the five rows of
// track facts that the screen writes from x 310 down to y 80, and under the
// rule a start straight at dusk (the screen shows the top 400 rows): the road
// narrowing to the horizon between striped kerbs, the chequered start line,
// a gantry of start lights over it and the stands along the horizon.
Pic loading_background() {
  Pic p(640, 480);
  p.gradient({20, 34, 64, 255}, {4, 7, 13, 255});
  p.text(40, 20, "LOADING", 6, ICE);
  constexpr int HORIZON = 220, BOTTOM = 400;
  for (int y = 99; y < HORIZON; ++y) {
    const float t = float(y - 99) / float(HORIZON - 99);
    p.rect(0, y, 640, 1, {uint8_t(16 + 50 * t), uint8_t(28 + 34 * t), uint8_t(58 + 40 * t), 255});
  }
  p.rect(0, HORIZON, 640, BOTTOM - HORIZON, {18, 40, 26, 255});  // the grass
  // The stands: blocks of seats with a roof line, lights dotted along them.
  for (int i = 0; i < 9; ++i) {
    const int x = 8 + i * 72, h = 22 + (i * 13) % 14;
    p.rect(x, HORIZON - h, 64, h, {30, 36, 52, 255});
    p.rect(x - 2, HORIZON - h - 3, 68, 3, {60, 70, 92, 255});
    for (int k = x + 4; k < x + 60; k += 8) p.rect(k, HORIZON - h + 4, 2, 2, {250, 220, 140, 255});
  }
  // The road between its kerbs, from 40 wide at the horizon to 600 at the
  // foot of the picture.
  for (int y = HORIZON; y < BOTTOM; ++y) {
    const float t = float(y - HORIZON) / float(BOTTOM - HORIZON);
    const int half = int(20 + 280 * t), kerb = int(2 + 16 * t);
    const bool red = int(std::pow(t, 0.5f) * 40) % 2 == 0;
    p.rect(320 - half - kerb, y, kerb, 1, red ? Rgba{200, 40, 36, 255} : WHITE);
    p.rect(320 + half, y, kerb, 1, red ? Rgba{200, 40, 36, 255} : WHITE);
    p.rect(320 - half, y, 2 * half, 1, {52, 54, 60, 255});
    if (int(std::pow(t, 0.5f) * 24) % 2 == 0)
      p.rect(320 - int(1 + 3 * t), y, int(2 + 6 * t), 1, GREY);
  }
  // The start line: two rows of chequers across the road.
  constexpr int LINE = 330;
  const float lt = float(LINE - HORIZON) / float(BOTTOM - HORIZON);
  const int half = int(20 + 280 * lt), cells = 16, cw = 2 * half / cells;
  for (int c = 0; c < cells; ++c)
    for (int r = 0; r < 2; ++r)
      p.rect(320 - half + c * cw, LINE + r * 8, cw, 8, (c + r) % 2 == 0 ? WHITE : NAVY);
  // The gantry over the road with its five red lights.
  p.rect(150, 128, 6, HORIZON - 128 + 40, {70, 78, 96, 255});
  p.rect(484, 128, 6, HORIZON - 128 + 40, {70, 78, 96, 255});
  p.rect(150, 124, 340, 22, {34, 38, 50, 255});
  for (int i = 0; i < 5; ++i) p.disc(float(232 + 44 * i), 135, 7, {230, 40, 30, 255});
  p.rect(0, 96, 640, 3, ORANGE);
  return p;
}

// A results picture: the results rows fill the screen from its top, two
// columns of eight places 40 units apart, so the title stands small in the
// bottom right corner under the last row (the screen shows 400 rows).
Pic results_background(std::string_view title) {
  Pic p(640, 480);
  p.gradient({20, 34, 64, 255}, {4, 7, 13, 255});
  const int w = int(title.size()) * 12;
  p.rect(0, 378, 640, 2, ORANGE);
  p.text(624 - w, 384, title, 3, ICE);
  return p;
}

// The menu sprite sheet: palette index i is (i, 255 - i, i / 2), so the
// sprites pick indexes for the colours they want.
std::vector<uint8_t> menu_spr() {
  auto frame = [](uint32_t w, uint32_t h, uint8_t index, uint32_t border) {
    kelv_test::SprFrameFile f;
    for (uint32_t y = 0; y < h; ++y) {
      kelv_test::SprRow row(w);
      for (uint32_t x = 0; x < w; ++x) {
        bool edge = x < border || y < border || x + border >= w || y + border >= h;
        row[x] = edge ? uint8_t(250) : index;
      }
      f.rows.push_back(kelv_test::encode_spr_row(row));
    }
    return f;
  };
  std::vector<kelv_test::SprSpriteFile> sprites;
  sprites.push_back({"TITLE", 200, 40, {frame(200, 40, 40, 2)}});
  sprites.push_back(
      {"BUTTON", 120, 24, {frame(120, 24, 20, 1), frame(120, 24, 90, 1), frame(120, 24, 160, 2)}});
  sprites.push_back({"ARROW", 16, 16, {frame(16, 16, 200, 3), frame(16, 16, 230, 3)}});
  add_classic_menu_sprites(sprites);
  return kelv_test::write_spr(sprites, classic_menu_palette());
}

// A digit sprite: the character of the 3 x 5 font at the given pixel size.
Pic digit_sprite(char c, int scale) {
  Pic p(uint32_t(3 * scale + 2), uint32_t(5 * scale + 2));
  p.text(1, 1, std::string(1, c), scale, WHITE);
  return p;
}

// The HUD font picture: 16 columns of 16 x 12 cells, code 0 at the top left,
// the sample font's light glyphs on a dark background, one row down and one
// column in. A grey shadow one pixel down and right of each glyph (light
// enough for the loader to keep: it keys out what is darker than 300 in red +
// green + blue) keeps the HUD's texts readable over the light sky; the
// texts' colour tints it darker.
Pic hud_font_picture() {
  constexpr Rgba SHADOW{110, 110, 110, 255};
  Pic p(256, 192, {0, 0, 0, 255});
  for (int code = 33; code < 256; ++code) {
    const int col = code % 16, row = code / 16;
    std::vector<std::pair<int, int>> ink;
    font::draw(std::string(1, char(code)), col * 16, row * 12, 1,
               [&](int x, int y) { ink.emplace_back(x, y); });
    for (const auto& [x, y] : ink) p.set(x + 1, y + 1, SHADOW);
    for (const auto& [x, y] : ink) p.set(x, y, WHITE);
  }
  return p;
}

// The menu font: the sample font's glyphs, one byte a pixel, with a blank
// row under the cell's 10 and a blank column after the widest glyph. The UI
// lays the font out in cells as wide as its widest glyph and as high as the
// font, and samples them linearly: at any scale above 1 a glyph's edge
// texels mix in the texels just outside its cell, so every cell ends in a
// blank column and a blank row. The column comes from DEL (0x7F), which no
// text draws: it advances one more than any letter and so sets the cells'
// width; the letters' own advances are unchanged.
std::vector<uint8_t> menu_fnt() {
  std::vector<kelv_test::FntGlyphFile> glyphs(256);
  uint32_t widest = 0;
  for (int c = 32; c < 256; ++c) {
    const font::Glyph g = font::glyph(uint8_t(c));
    if (g.advance == 0) continue;
    widest = std::max(widest, g.advance);
    glyphs[size_t(c)].width_bytes = g.advance;
    std::vector<uint32_t> rows(g.rows.begin(), g.rows.end());
    rows.push_back(0);
    bool any = false;
    for (uint32_t r : rows) any = any || r != 0;
    if (any) glyphs[size_t(c)].code = kelv_test::encode_fnt_glyph(rows, 1);
  }
  glyphs[0x7F].width_bytes = widest + 1;
  return kelv_test::write_fnt(font::CELL_ROWS + 1, glyphs);
}

// The oval seen from above on a black background (the first pixel's colour).
Pic track_map() {
  Pic p(100, 140, {0, 0, 0, 255});
  for (int j = 0; j < 140; ++j)
    for (int i = 0; i < 100; ++i) {
      float x = float(i) + 0.5f, y = float(j) + 0.5f;
      // Straights at x = 25 and 75 from y = 40 to 100, half circles of 25.
      float d;
      if (y < 40)
        d = std::hypot(x - 50, y - 40);
      else if (y > 100)
        d = std::hypot(x - 50, y - 100);
      else
        d = std::abs(x - 50);
      if (std::abs(d - 25) < 3) p.set(i, j, WHITE);
    }
  return p;
}

Rgba shade(Rgba c, float k) {
  return {uint8_t(std::min(255.0f, float(c[0]) * k)), uint8_t(std::min(255.0f, float(c[1]) * k)),
          uint8_t(std::min(255.0f, float(c[2]) * k)), c[3]};
}

// A driver's head and shoulders on a studio ground: the shirt with its
// collar, the neck, a face with ears, eyes, brows, nose and mouth, hair, and
// glasses or a beard on some. The ground, the hair's colour and cut and the
// extra follow from `variant`, so that drivers differ in their pictures and
// a picture reads as a face in any toning (the modern menus show it in
// three shades of blue).
Pic portrait(Rgba shirt, Rgba face, unsigned variant) {
  static constexpr std::array<std::array<Rgba, 2>, 4> GROUNDS = {{
      {{{60, 70, 90, 255}, {20, 24, 32, 255}}},
      {{{150, 170, 180, 255}, {70, 80, 90, 255}}},
      {{{110, 40, 50, 255}, {40, 14, 20, 255}}},
      {{{200, 190, 150, 255}, {120, 110, 80, 255}}},
  }};
  static constexpr Rgba HAIR[] = {{30, 22, 18, 255},
                                  {90, 56, 30, 255},
                                  {210, 170, 90, 255},
                                  {150, 60, 30, 255},
                                  {180, 180, 185, 255}};
  const auto& ground = GROUNDS[variant % 4];
  const unsigned cut = (variant / 4) % 3;  // 0 short, 1 long, 2 cropped
  const Rgba hair = HAIR[(variant / 12 + variant) % 5];
  const unsigned extra = (variant * 5 / 7) % 3;  // 0 none, 1 glasses, 2 beard
  Pic p(64, 64);
  p.gradient(ground[0], ground[1]);
  const Rgba skin_dark = shade(face, 0.8f);
  // Long hair falls behind the head and the neck.
  if (cut == 1) p.rect(17, 22, 30, 22, hair);
  // The shoulders, a little wider at the bottom, and the collar.
  for (int y = 46; y < 64; ++y) {
    const int half = 16 + (y - 46) / 2;
    p.rect(32 - half, y, 2 * half, 1, shirt);
  }
  p.rect(27, 38, 10, 10, skin_dark);  // the neck
  for (int k = 0; k < 6; ++k) {
    p.set(26 + k, 46 + k, WHITE);
    p.set(37 - k, 46 + k, WHITE);
  }
  // The head, its ears and a shade down its right side.
  p.ellipse(20.5f, 27, 2.5f, 4, skin_dark);
  p.ellipse(43.5f, 27, 2.5f, 4, skin_dark);
  p.ellipse(32, 26, 12, 15, face);
  for (int y = 14; y < 40; ++y)
    for (int x = 40; x < 44; ++x)
      if (std::hypot((float(x) + 0.5f - 32) / 12, (float(y) + 0.5f - 26) / 15) <= 1)
        p.set(x, y, skin_dark);
  // Hair on top: a cap down to the brow, cropped hair a thinner one.
  const float cap = cut == 2 ? 17.0f : 19.0f;
  for (int y = 8; y < int(cap); ++y)
    for (int x = 18; x < 46; ++x)
      if (std::hypot((float(x) + 0.5f - 32) / 13, (float(y) + 0.5f - 25) / 16) <= 1)
        p.set(x, y, hair);
  if (cut != 2) {
    p.rect(19, 17, 3, 9, hair);
    p.rect(42, 17, 3, 9, hair);
  }
  // Brows, eyes with their light, the nose's shade and the mouth.
  p.rect(24, 21, 6, 1, shade(hair, 0.7f));
  p.rect(34, 21, 6, 1, shade(hair, 0.7f));
  for (int ex : {25, 35}) {
    p.rect(ex, 24, 4, 3, WHITE);
    p.rect(ex + 1, 24, 2, 3, {30, 40, 60, 255});
    p.set(ex + 2, 24, WHITE);
  }
  p.rect(32, 27, 2, 5, skin_dark);
  p.rect(31, 31, 4, 1, skin_dark);
  if (extra == 2) {  // a beard round the mouth and down the chin
    for (int y = 31; y < 42; ++y)
      for (int x = 21; x < 43; ++x)
        if (std::hypot((float(x) + 0.5f - 32) / 12, (float(y) + 0.5f - 26) / 15) <= 1)
          p.set(x, y, shade(hair, 0.85f));
  }
  p.rect(28, 35, 9, 1, {150, 60, 60, 255});
  p.rect(29, 36, 7, 1, shade(face, 0.9f));
  if (extra == 1) {  // glasses: two dark frames and their bridge
    for (int ex : {23, 33}) {
      p.rect(ex, 22, 8, 1, {20, 20, 24, 255});
      p.rect(ex, 28, 8, 1, {20, 20, 24, 255});
      p.rect(ex, 22, 1, 7, {20, 20, 24, 255});
      p.rect(ex + 7, 22, 1, 7, {20, 20, 24, 255});
    }
    p.rect(31, 24, 2, 1, {20, 20, 24, 255});
  }
  return p;
}

// A car's menu photo at the size of the car screen's window (324 x 270):
// the car side on, centred, on a studio floor.
Pic car_picture(Rgba body, unsigned n) {
  Pic p(324, 270);
  p.gradient({40, 50, 70, 255}, {10, 12, 18, 255});
  p.rect(0, 196, 324, 74, {26, 28, 34, 255});
  const Rgba dark{uint8_t(body[0] / 2), uint8_t(body[1] / 2), uint8_t(body[2] / 2), 255};
  p.rect(52, 128, 220, 52, body);
  p.rect(52, 170, 220, 10, dark);
  p.rect(106, 92, 112, 38, body);
  p.rect(116, 98, 42, 28, {150, 190, 220, 255});
  p.rect(166, 98, 42, 28, {150, 190, 220, 255});
  p.rect(258, 136, 14, 10, {250, 240, 200, 255});
  p.rect(52, 136, 8, 10, {200, 30, 20, 255});
  for (float x : {100.0f, 224.0f}) {
    p.disc(x, 184, 22, {16, 16, 16, 255});
    p.disc(x, 184, 10, {150, 150, 160, 255});
  }
  const std::string number = fmt::format("{}", n);
  font::draw(number, 150, 140, 4, [&](int x, int y) { p.set(x, y, WHITE); });
  return p;
}

// Whether the point (x, y) of a w x h track picture shows in both windows the
// menus show the picture in.
bool track_name_fits(float x, float y, uint32_t w, uint32_t h) {
  // The classic track screen shows the picture in the ellipse inscribed in
  // it; the modern compass stretches it to 2.4 by 2 radii and cuts the
  // circle out of its middle: an ellipse of w / 2.4 by h / 2. The name keeps
  // inside the narrower, with a margin of a twentieth of the radii.
  const float cx = float(w) / 2, cy = float(h) / 2;
  const float dx = (x - cx) / (0.95f * float(w) / 2.4f), dy = (y - cy) / (0.95f * cy);
  return dx * dx + dy * dy <= 1.0f;
}

class Out {
 public:
  explicit Out(const std::filesystem::path& dir) : dir_(dir) {}
  Result<void> operator()(std::string_view rel, const std::vector<uint8_t>& data) const {
    return write_bytes(dir_ / std::filesystem::path(std::string(rel)), data);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace

std::vector<uint8_t> portrait_tga(std::array<uint8_t, 3> shirt, std::array<uint8_t, 3> face,
                                  unsigned variant) {
  return tga(
      portrait({shirt[0], shirt[1], shirt[2], 255}, {face[0], face[1], face[2], 255}, variant));
}

std::vector<uint8_t> track_picture(std::string_view name, unsigned n) {
  // Sky and ground colours turn round the colour wheel with the number.
  static constexpr std::array<std::array<Rgba, 2>, 8> TINTS = {{
      {{{110, 170, 230, 255}, {60, 130, 60, 255}}},
      {{{150, 190, 220, 255}, {70, 110, 140, 255}}},
      {{{200, 180, 150, 255}, {130, 110, 80, 255}}},
      {{{170, 200, 160, 255}, {90, 120, 50, 255}}},
      {{{220, 170, 120, 255}, {100, 120, 120, 255}}},
      {{{180, 160, 220, 255}, {110, 90, 70, 255}}},
      {{{20, 24, 60, 255}, {30, 40, 50, 255}}},
      {{{240, 200, 90, 255}, {50, 110, 70, 255}}},
  }};
  const auto& tint = TINTS[(n - 1) % TINTS.size()];
  const bool night = name == "Skyline";
  Pic p(208, 174);
  p.gradient(tint[0],
             {uint8_t(tint[0][0] / 2), uint8_t(tint[0][1] / 2), uint8_t(tint[0][2] / 2), 255});
  const int horizon = 84;
  if (night) {
    // A city of lit towers against the night.
    for (int i = 0; i < 13; ++i) {
      const int w = 10 + (i * 7) % 9, h = 22 + (i * 37) % 40, x = i * 16 - 2;
      p.rect(x, horizon - h, w, h, {16, 18, 34, 255});
      for (int y = horizon - h + 3; y < horizon - 3; y += 5)
        for (int k = x + 2; k < x + w - 2; k += 4)
          if ((k * 3 + y * 5 + i) % 7 < 3) p.rect(k, y, 2, 2, {250, 220, 120, 255});
    }
  }
  for (int y = horizon; y < int(p.h); ++y) {
    const float t = float(y - horizon) / float(int(p.h) - horizon);
    Rgba g;
    for (int k = 0; k < 3; ++k)
      g[size_t(k)] = uint8_t(float(tint[1][size_t(k)]) * (0.7f + 0.3f * t));
    g[3] = 255;
    p.rect(0, y, int(p.w), 1, g);
  }
  // The track: a grey band round an ellipse seen from above at an angle,
  // white edge lines, the start line across the near straight.
  const float cx = 104, cy = 128, rx = 84, ry = 34;
  for (int j = horizon; j < int(p.h); ++j)
    for (int i = 0; i < int(p.w); ++i) {
      const float dx = (float(i) + 0.5f - cx) / rx, dy = (float(j) + 0.5f - cy) / ry;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > 0.78f && d < 1.0f) p.set(i, j, d < 0.8f || d > 0.98f ? WHITE : Rgba{70, 72, 78, 255});
    }
  p.rect(int(cx) - 1, int(cy + ry * 0.78f), 3, int(ry * 0.22f) + 1, WHITE);
  // The name, light with a dark shadow, in the sky just above the horizon,
  // at the larger scale at which it fits the narrower of the windows that
  // show the picture (track_name_fits).
  const std::string text = font::latin1(std::string(name));
  for (const uint32_t scale : {2u, 1u}) {
    const int x = (int(p.w) - int(font::width(text, scale))) / 2;
    const int y = horizon - 6 - 9 * int(scale);  // the letters end 6 above the horizon
    bool fits = true;
    font::draw(text, x, y, scale, [&](int px, int py) {
      fits = fits && track_name_fits(float(px) + 0.5f, float(py) + 0.5f, p.w, p.h);
    });
    if (!fits && scale > 1) continue;
    font::draw(text, x + 1, y + 1, scale, [&](int px, int py) { p.set(px, py, {0, 0, 0, 255}); });
    font::draw(text, x, y, scale, [&](int px, int py) { p.set(px, py, WHITE); });
    break;
  }
  return tga(p);
}

std::string track_map_line() {
  return "TrackMapName Tracks/Oval/map\n";
}

std::string car_file_line(unsigned n) {
  return fmt::format("FileName Cars\\car{:02}\\car{:02}\n", n, n);
}

Result<void> write_ui_art(const std::filesystem::path& dir, unsigned cars) {
  const Out out(dir);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back("Data/back.tga", tga(background("KELVRUN", 400)));
  files.emplace_back("Data/Results.TGA", tga(results_background("RESULTS")));
  files.emplace_back("Data/LResults.TGA", tga(results_background("LEAGUE")));
  files.emplace_back("Data/Loading.TGA", tga(loading_background()));
  files.emplace_back("Data/MENU.SPR", menu_spr());
  for (char c = '0'; c <= '9'; ++c) {
    files.emplace_back(fmt::format("Data/d3d/snum{}00.tga", c), tga(digit_sprite(c, 2)));
    files.emplace_back(fmt::format("Data/d3d/bnum{}00.tga", c), tga(digit_sprite(c, 4)));
  }
  const std::pair<const char*, char> signs[] = {
      {"plus00", '+'}, {"minus00", '-'}, {"tof00", '/'}, {"kolon00", ':'}, {"snumr00", 'R'}};
  for (auto [name, c] : signs)
    files.emplace_back(fmt::format("Data/d3d/{}.tga", name), tga(digit_sprite(c, 2)));
  Pic lit(127, 40, {0, 0, 0, 0}), unlit(127, 40, {0, 0, 0, 0});
  for (int i = 0; i < 12; ++i) {
    lit.rect(4 + i * 10, 30 - 2 * i, 8, 6 + 2 * i,
             i < 9 ? Rgba{80, 230, 90, 255} : Rgba{240, 60, 40, 255});
    unlit.rect(4 + i * 10, 30 - 2 * i, 8, 6 + 2 * i, GREY);
  }
  files.emplace_back("Data/d3d/meter00.tga", tga(lit));
  files.emplace_back("Data/d3d/meter01.tga", tga(unlit));
  // The race HUD's captions, count, warning and mode sprites, and map dots.
  const std::pair<const char*, const char*> words[] = {
      {"tkmh00", "KM/H"}, {"tgear00", "GEAR"},    {"total", "TOTAL"}, {"time", "TIME"},
      {"lap", "LAP"},     {"best", "BEST"},       {"pos", "POS"},     {"last", "LAST"},
      {"race", "RACE"},   {"tww00", "WRONG WAY"}, {"cam00", "CAM"},   {"ghost00", "GHOST"},
      {"r00", "REC"}};
  for (auto [name, text] : words) {
    // The 5 x 7 font: the 3 x 5 one cannot tell K and M from H.
    Pic p(font::width(text) + 1, 9);
    font::draw(text, 1, -1, 1, [&](int x, int y) { p.set(x, y, WHITE); });
    files.emplace_back(fmt::format("Data/d3d/{}.tga", name), tga(p));
  }
  const char* counts[] = {"3", "2", "1", "GO"};
  for (int i = 0; i < 4; ++i) {
    Pic p(78, 44);
    p.text(4, 2, counts[i], 8, ORANGE);
    files.emplace_back(fmt::format("Data/d3d/count0{}.tga", i), tga(p));
  }
  Pic dot(6, 6);
  dot.disc(3, 3, 3, WHITE);
  files.emplace_back("Data/d3d/plupp.tga", tga(dot));
  files.emplace_back("Data/d3d/pluppother.tga", tga(dot));
  // The map's place numbers on a dark tile, readable over the white line.
  for (char c = '1'; c <= '8'; ++c) {
    Pic p(5, 7, NAVY);
    p.text(1, 1, std::string(1, c), 1, WHITE);
    files.emplace_back(fmt::format("Data/d3d/mapnr{}.tga", c), tga(p));
  }
  Pic speedo(64, 64, MAGENTA);
  speedo.disc(32, 32, 30, NAVY);
  speedo.disc(32, 32, 4, ORANGE);
  files.emplace_back("Data/d3d/speedo.tga", tga(speedo));
  files.emplace_back("Data/d3d/myfont.iff", ilbm(hud_font_picture()));
  files.emplace_back("Data/FONT1.FNT", menu_fnt());

  files.emplace_back("Tracks/track1/Data/_menuimg.TGA", track_picture("Oval Park", 1));
  files.emplace_back("Tracks/Oval/map.iff", ilbm(track_map()));

  static constexpr Rgba BODIES[] = {
      {200, 40, 40, 255}, {40, 80, 200, 255}, {60, 180, 60, 255}, {220, 200, 40, 255}};
  for (unsigned n = 1; n <= cars; ++n)
    files.emplace_back(fmt::format("Cars/car{:02}/data/_menuimg.TGA", n),
                       tga(car_picture(BODIES[(n - 1) % 4], n)));

  // The player and the three race profiles of the Game folder; the league's
  // drivers take the variants from 4 on (league_content).
  files.emplace_back("Game/player.tga", tga(portrait(ORANGE, {230, 190, 160, 255}, 0)));
  files.emplace_back("League/Profiles/Gfx/ada.tga",
                     tga(portrait({200, 40, 40, 255}, {220, 180, 150, 255}, 1)));
  files.emplace_back("League/Profiles/Gfx/bo.tga",
                     tga(portrait({40, 80, 200, 255}, {160, 120, 90, 255}, 2)));
  files.emplace_back("League/Profiles/Gfx/cyd.tga",
                     tga(portrait({60, 180, 60, 255}, {240, 210, 180, 255}, 3)));

  Pic photo(360, 300);
  photo.gradient({120, 170, 230, 255}, {40, 90, 40, 255});
  photo.rect(0, 200, 360, 100, {70, 70, 75, 255});
  photo.text(20, 20, "OVAL PARK", 5, WHITE);
  files.emplace_back("remaster/ui/previews/track01.png",
                     kelvview::png::encode_rgba(photo.rgba, photo.w, photo.h));

  for (const auto& [rel, data] : files)
    if (auto r = out(rel, data); !r) return r;
  return {};
}

}  // namespace kelv_sample
