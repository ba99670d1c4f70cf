#include "classic_menu_art.hpp"
#include "file_out.hpp"

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kelv-data/lob.hpp"
#include "support/lob_writer.hpp"
#include "support/tga_writer.hpp"

namespace kelv_sample {
namespace {

struct SpriteSpec {
  const char* name;
  uint32_t w, h, frames;
};

// Every sprite the classic dial screens ask for, by name.
constexpr SpriteSpec SPRITES[] = {
    {"main", 160, 32, 1},
    {"scr0", 220, 180, 1},
    {"singl", 160, 32, 1},
    {"scr7", 220, 180, 1},
    {"opt", 160, 32, 1},
    {"scr1", 220, 180, 1},
    {"msel", 24, 24, 1},
    {"dots", 96, 8, 1},
    {"info1", 120, 30, 1},
    {"info2", 120, 30, 1},
    {"tone", 96, 20, 8},
    {"tmul", 96, 20, 8},
    {"tran", 96, 20, 8},
    {"topt", 96, 20, 8},
    {"tcre", 96, 20, 8},
    {"tquic", 96, 20, 8},
    {"tsing", 96, 20, 8},
    {"tleag", 96, 20, 8},
    {"tatta", 96, 20, 8},
    {"tghos", 96, 20, 8},
    {"tpers", 96, 20, 8},
    {"tgro", 96, 20, 8},
    {"tcon", 96, 20, 8},
    {"tso", 96, 20, 8},
    {"tdif", 96, 20, 8},
    {"difin", 110, 24, 1},
    {"emh", 80, 14, 4},
    // The track and car screens.
    {"track", 160, 32, 1},
    {"scra", 220, 120, 1},
    {"trsel", 40, 40, 1},
    {"carop", 150, 70, 1},
    {"caro2", 150, 40, 1},
    {"ttrac", 96, 20, 8},
    {"tlaps", 96, 20, 8},
    {"tcat", 96, 20, 8},
    {"onoff", 40, 16, 8},
    {"numa", 12, 200, 1},
    {"numb", 24, 41, 1},
    {"car", 160, 32, 1},
    {"scr8", 220, 120, 1},
    {"carc", 40, 40, 1},
    {"cars", 40, 20, 1},
    {"carx", 98, 88, 1},
    {"cary", 84, 70, 1},
    {"carz", 64, 60, 1},
    {"card", 150, 30, 1},
    {"tcar", 96, 20, 8},
    {"ttran", 96, 20, 8},
    {"thorn", 96, 20, 8},
    {"trr", 96, 20, 8},
    {"cas", 60, 12, 1},
    {"caa", 60, 12, 1},
    {"cag", 60, 12, 1},
    {"tman", 60, 16, 8},
    // The graphics, sound and controls screens.
    {"scr4", 160, 32, 1},
    {"scr2", 160, 32, 1},
    {"scr3", 160, 32, 1},
    {"snd1", 100, 80, 1},
    {"snd4", 100, 80, 1},
    {"snd3", 150, 40, 1},
    {"sndm", 40, 16, 1},
    {"sndt", 600, 110, 1},
    {"snda", 200, 12, 1},
    {"sndc", 200, 12, 1},
    {"tsfx", 96, 20, 8},
    {"tcdm", 96, 20, 8},
    {"tcdl", 96, 20, 8},
    {"sndb", 96, 20, 8},
    {"sndak", 60, 16, 2},
    {"sndck", 60, 16, 2},
    {"sndtk", 60, 16, 2},
    {"selco", 150, 20, 2},
    {"ctrla", 200, 18, 1},
    {"ctrlb", 120, 18, 1},
    {"tlef", 96, 16, 8},
    {"trig", 96, 16, 8},
    {"tacc", 96, 16, 8},
    {"tbre", 96, 16, 8},
    {"tgup", 96, 16, 8},
    {"tgdo", 96, 16, 8},
    {"thbr", 96, 16, 8},
    {"tsht", 96, 16, 8},
    {"tmenu", 96, 16, 8},
    // The credits and multi player screens.
    {"credi", 160, 32, 1},
    {"scr9", 160, 32, 1},
    {"multi", 160, 32, 1},
    {"scrb", 160, 32, 1},
    {"tjoin", 96, 20, 8},
    {"tcrea", 96, 20, 8},
    // The league, rankings, recordings and personal screens.
    {"leagu", 160, 32, 1},
    {"scrc", 160, 32, 1},
    {"tlcon", 96, 20, 8},
    {"tlvst", 96, 20, 8},
    {"tlloa", 96, 20, 8},
    {"tlnew", 96, 20, 8},
    {"tldel", 96, 20, 8},
    {"rank", 160, 32, 1},
    {"scr6", 160, 32, 1},
    {"ranka", 110, 16, 2},
    {"rankb", 150, 16, 4},
    {"rankd", 70, 16, 2},
    {"ranke", 80, 16, 2},
    {"rankz", 600, 12, 1},
    {"ghost", 160, 32, 1},
    {"scre", 160, 32, 1},
    {"tgr", 96, 20, 8},
    {"trpr", 96, 20, 8},
    {"fghos", 150, 20, 2},
    {"mupp", 150, 14, 2},
    {"scrd", 160, 32, 1},
    // The question box's corner badge.
    {"req", 24, 24, 1},
};

// A 3 x 5 pixel font for the labels: rows top to bottom, bit 2 the left
// column.
constexpr std::array<std::array<uint8_t, 5>, 36> GLYPHS = {{
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7},  // a-e
    {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2},  // f-j
    {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2},  // k-o
    {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},  // p-t
    {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2},  // u-y
    {7, 1, 2, 4, 7},                                                                      // z
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {6, 1, 2, 4, 7}, {6, 1, 2, 1, 6}, {5, 5, 7, 1, 1},  // 0-4
    {7, 4, 6, 1, 6}, {3, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 6},  // 5-9
}};

// Writes `text` (small letters and digits) into `rows` from (x, y) in the
// given index; what does not fit is left out.
void label(std::vector<kelv_test::SprRow>& rows, std::string_view text, uint32_t x, uint32_t y,
           uint8_t index) {
  for (char c : text) {
    const int g = c >= 'a' && c <= 'z' ? c - 'a' : c >= '0' && c <= '9' ? 26 + (c - '0') : -1;
    if (g >= 0)
      for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t b = 0; b < 3; ++b)
          if ((GLYPHS[size_t(g)][r] >> (2 - b)) & 1 && y + r + 1 < rows.size() &&
              x + b + 1 < rows[0].size())
            rows[y + r][x + b] = index;
    x += 4;
  }
}

// A flat frame with a one-pixel border (palette index 250) and, where it
// fits, the sprite's name and frame number in a contrasting index.
kelv_test::SprFrameFile flat(uint32_t w, uint32_t h, uint8_t index, std::string_view name = {},
                             uint32_t frame = 0) {
  std::vector<kelv_test::SprRow> rows(h, kelv_test::SprRow(w));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      rows[y][x] = (x == 0 || y == 0 || x + 1 == w || y + 1 == h) ? uint8_t(250) : index;
  if (!name.empty() && h >= 8)
    label(rows, fmt::format("{} {}", name, frame), 2, 2, index < 128 ? 250 : 1);
  kelv_test::SprFrameFile f;
  for (const auto& row : rows) f.rows.push_back(kelv_test::encode_spr_row(row));
  return f;
}

struct Slot {
  int32_t x, y;  // rest position
};

// Values of one slot: rest and start x and y, slide kind and strength. The
// start lies off-screen on the side nearer the element.
void put(std::vector<int32_t>& v, uint32_t set, uint32_t slot, Slot s, bool slides = true) {
  const size_t at = 256 * size_t(set) + 8 * size_t(slot);
  const int32_t sx = !slides ? s.x : s.x < 320 ? s.x - 720 : s.x + 720;
  v[at + 0] = s.x;
  v[at + 1] = sx;
  v[at + 2] = s.y;
  v[at + 3] = s.y;
  v[at + 5] = int32_t((set + slot) % 9);  // slide kind 0..8
  v[at + 7] = 40;                         // slide strength
}

// A dial: title, box, marker, items on an arc round (150, 200), the needle's
// centre at slot 30 and its item values at slots 24-28.
void dial(std::vector<int32_t>& v, uint32_t set, uint32_t title, uint32_t box, uint32_t msel,
          uint32_t first, uint32_t items) {
  put(v, set, 1, {24, 380});
  put(v, set, title, {40, 14});
  put(v, set, box, {380, 90});
  put(v, set, msel, {138, 188});
  for (uint32_t i = 0; i < items; ++i) {
    const double a = -1.1 + 2.2 * double(i) / double(std::max(items - 1, 1u));
    put(v, set, first + i, {int32_t(200 + 120 * std::cos(a)), int32_t(190 + 130 * std::sin(a))});
  }
  put(v, set, 30, {150, 200});
  for (uint32_t j = 0; j < 5; ++j) put(v, set, 24 + j, {int32_t(128 + 64 * j), 0}, false);
}

std::vector<uint8_t> sprpos() {
  std::vector<int32_t> v(8192, 0);
  for (uint32_t set = 0; set < 20; ++set)  // readable defaults: a grid of slots
    for (uint32_t slot = 0; slot < 32; ++slot)
      put(v, set, slot, {int32_t(20 + (slot % 8) * 76), int32_t(20 + (slot / 8) * 90)});
  dial(v, 0, 5, 2, 3, 6, 5);
  dial(v, 7, 2, 3, 4, 5, 4);
  put(v, 7, 9, {400, 300});
  put(v, 7, 10, {393, 322});
  put(v, 7, 11, {408, 327});
  dial(v, 10, 4, 2, 3, 5, 5);
  put(v, 10, 10, {340, 290});
  put(v, 10, 11, {460, 290});
  put(v, 10, 20, {8, 6}, false);     // the settings table's origin from slot 10
  put(v, 10, 21, {130, 14}, false);  // right column, row step
  put(v, 10, 22, {56, 56}, false);   // the value offsets of the two columns
  // The track screen: the picture window sits right, the rows left.
  const std::pair<uint32_t, Slot> track[] = {
      {2, {40, 14}},    {3, {20, 300}},   {4, {428, 150}}, {5, {20, 90}},   {10, {20, 170}},
      {6, {30, 100}},   {7, {30, 130}},   {8, {30, 160}},  {9, {140, 160}}, {18, {140, 122}},
      {19, {448, 320}}, {24, {448, 167}}, {30, {448, 170}}};
  for (auto [slot, s] : track) put(v, 2, slot, s);
  const std::pair<uint32_t, Slot> car[] = {
      {2, {40, 14}},    {3, {20, 300}},   {4, {407, 141}},  {5, {407, 280}},  {6, {20, 200}},
      {7, {130, 210}},  {8, {230, 220}},  {9, {20, 90}},    {31, {20, 160}},  {27, {20, 300}},
      {10, {30, 96}},   {11, {30, 120}},  {12, {30, 144}},  {13, {30, 168}},  {14, {30, 292}},
      {15, {136, 284}}, {16, {232, 284}}, {17, {140, 120}}, {18, {140, 168}}, {19, {140, 146}},
      {24, {427, 310}}, {30, {427, 161}}};
  for (auto [slot, s] : car) put(v, 3, slot, s);
  // The graphics, sound and controls screens: title and box, then their own.
  for (uint32_t set : {5u, 6u, 8u, 17u}) {
    put(v, set, 2, {40, 14});
    put(v, set, 3, {460, 14});
  }
  put(v, 5, 4, {40, 96});
  put(v, 5, 24, {190, 13}, false);  // value column offset, row pitch
  const std::pair<uint32_t, Slot> sound[] = {
      {4, {40, 90}},    {5, {180, 90}},   {6, {440, 90}},   {8, {300, 175}},
      {9, {360, 175}},  {10, {330, 115}}, {12, {20, 215}},  {13, {20, 203}},
      {14, {300, 203}}, {15, {40, 175}},  {16, {180, 175}}, {17, {330, 90}},
      {18, {330, 140}}, {19, {440, 140}}, {20, {440, 158}}, {21, {440, 176}}};
  for (auto [slot, s] : sound) put(v, 6, slot, s);
  put(v, 6, 11, {20, 170}, false);  // the song table's origin
  put(v, 6, 24, {90, 150}, false);  // the dial centres
  put(v, 6, 25, {230, 150}, false);
  put(v, 8, 4, {40, 60});
  put(v, 8, 21, {20, 40}, false);  // layout names: offset from slot 4
  put(v, 8, 22, {16, 14}, false);  // radius * 8, pitch
  put(v, 8, 24, {40, 150}, false);
  put(v, 8, 25, {300, 150}, false);
  for (uint32_t i = 0; i < 10; ++i) put(v, 8, 5 + i, {50, int32_t(150 + 22 * i)});
  put(v, 8, 29, {10, 0}, false);  // the task label's offset
  put(v, 8, 30, {0, 22}, false);  // the task row pitch
  for (uint32_t set : {9u, 18u}) {
    put(v, set, 3, {40, 14});
    put(v, set, 2, {460, 14});
  }
  put(v, 9, 4, {120, 150});
  put(v, 9, 5, {120, 190});
  // The league dial and its information box under the dial's right side.
  dial(v, 12, 5, 2, 3, 6, 5);
  put(v, 12, 11, {300, 300});
  put(v, 12, 20, {8, 6}, false);     // the box's origin from slot 11
  put(v, 12, 21, {150, 14}, false);  // right column, row step
  put(v, 12, 22, {78, 78}, false);   // the value offsets of the two columns
  // League load and league table: title left, box right.
  for (uint32_t set : {11u, 14u, 16u, 19u}) {
    put(v, set, set == 11 ? 2 : 3, {40, 14});
    put(v, set, set == 11 ? 3 : 2, {460, 14});
  }
  put(v, 16, 16, {20, 70});
  put(v, 16, 17, {300, 16}, false);  // right column offset, row step
  put(v, 16, 18, {130, 0}, false);   // the left values' x
  put(v, 16, 19, {20, 156});         // the standings header
  put(v, 16, 20, {60, 0}, false);    // the column step
  // Rankings: four selector columns, their lists, the table strip and rows.
  const std::pair<uint32_t, Slot> rankings[] = {
      {4, {20, 60}}, {5, {140, 60}}, {6, {300, 60}}, {7, {390, 60}}, {9, {20, 236}}};
  for (auto [slot, s] : rankings) put(v, 11, slot, s);
  const int32_t list_x[] = {24, 144, 304, 394};
  for (uint32_t c = 0; c < 4; ++c) put(v, 11, 24 + c, {list_x[c], 84}, false);
  put(v, 11, 16, {20, 252}, false);  // the name column, first row
  put(v, 11, 17, {150, 13}, false);  // the second column, row step
  put(v, 11, 18, {250, 0}, false);   // the first time
  put(v, 11, 19, {380, 0}, false);   // the second time
  // Recordings: the mode buttons and facts left, the list right.
  put(v, 19, 4, {30, 70});
  put(v, 19, 5, {30, 100});
  put(v, 19, 6, {250, 60});
  put(v, 19, 21, {250, 350}, false);
  put(v, 19, 24, {258, 86}, false);
  // Personal: labels from slot 20, values at slot 21's x, its y the row step.
  put(v, 17, 20, {30, 60}, false);
  put(v, 17, 21, {170, 17}, false);
  put(v, 18, 24, {320, 70}, false);  // the credits' centre and first line
  put(v, 18, 25, {0, 96}, false);    // eight line pitches
  std::vector<uint8_t> out;
  out.reserve(v.size() * 4);
  for (int32_t x : v)
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(x) >> (8 * b)));
  return out;
}

// 640 x 400, colour-mapped: indexes 0..31 down the picture, a 64-entry ramp
// from dark blue to pale ice.
std::vector<uint8_t> back_tga() {
  kelv_test::TgaFile f;
  f.map_type = 1;
  f.image_type = 1;
  f.map_length = 64;
  f.entry_size = 24;
  f.width = 640;
  f.height = 400;
  f.depth = 8;
  f.descriptor = 0x20;  // top row first
  for (uint32_t i = 0; i < 64; ++i) {
    f.map.push_back(uint8_t(std::min(60 + i * 3, 255u)));  // B
    f.map.push_back(uint8_t(std::min(20 + i * 3, 255u)));  // G
    f.map.push_back(uint8_t(std::min(10 + i * 3, 255u)));  // R
  }
  f.pixels.resize(640 * 400);
  for (uint32_t y = 0; y < 400; ++y)
    for (uint32_t x = 0; x < 640; ++x)
      f.pixels[y * 640 + x] = uint8_t((400 - y) * 24 / 400 + ((x / 40 + y / 40) % 2));
  return kelv_test::write_tga(f);
}

// Nine wire-frame objects: prisms with 3 to 11 sides.
std::vector<uint8_t> line_object(uint32_t n) {
  kelv_data::lob::Lob lob;
  const uint32_t sides = 3 + n;
  for (uint32_t ring = 0; ring < 2; ++ring)
    for (uint32_t i = 0; i < sides; ++i) {
      const double a = 2 * 3.14159265358979 * double(i) / double(sides);
      lob.points.push_back({float(std::cos(a) * 10), float(std::sin(a) * 10), ring ? 6.0f : -6.0f});
      lob.rest.push_back({});
    }
  for (uint32_t i = 0; i < sides; ++i) {
    const float j = float((i + 1) % sides);
    lob.pairs.push_back({float(i), j});
    lob.pairs.push_back({float(i + sides), j + float(sides)});
    lob.pairs.push_back({float(i), float(i + sides)});
  }
  return kelv_test::lob_bytes(lob);
}

kelv_data::Result<void> write(const std::filesystem::path& dir, const std::string& rel,
                              const std::vector<uint8_t>& data) {
  return write_bytes(dir / rel, data);
}

}  // namespace

void add_classic_menu_sprites(std::vector<kelv_test::SprSpriteFile>& sprites) {
  uint8_t base = 12;
  for (const SpriteSpec& s : SPRITES) {
    kelv_test::SprSpriteFile sprite{s.name, s.w, s.h};
    for (uint32_t k = 0; k < s.frames; ++k)
      sprite.frames.push_back(std::string_view(s.name).starts_with("num")
                                  ? flat(s.w, s.h, uint8_t(base + 3 * k))
                                  : flat(s.w, s.h, uint8_t(base + 3 * k), s.name, k));
    sprites.push_back(std::move(sprite));
    base = uint8_t(base + 29 > 220 ? base + 29 - 200 : base + 29);
  }
}

kelv_data::Result<void> write_classic_menu_art(const std::filesystem::path& dir) {
  if (auto r = write(dir, "Data/sprpos.dta", sprpos()); !r) return r;
  if (auto r = write(dir, "Data/back.tga", back_tga()); !r) return r;
  for (uint32_t n = 0; n <= 8; ++n)
    if (auto r = write(dir, fmt::format("Data/LINEOBJ/lobj{:02}.lob", n), line_object(n)); !r)
      return r;
  return {};
}

}  // namespace kelv_sample
