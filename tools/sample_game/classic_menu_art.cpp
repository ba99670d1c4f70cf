#include "classic_menu_art.hpp"
#include "file_out.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "classic_menu_sprites.hpp"
#include "kelv-data/lob.hpp"
#include "sample_font.hpp"
#include "support/lob_writer.hpp"
#include "support/tga_writer.hpp"

namespace kelv_sample {
namespace {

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

constexpr double PI = 3.14159265358979323846;
// The needle's vertical extent is 5/6 of its horizontal one.
constexpr double NEEDLE_SQUASH = 0.8333;

// The needle value (4096ths of a turn) that points the needle from the
// centre along the screen direction (dx, dy): the needle's tip lies along
// (-cos a, 0.8333 sin a). Values run from 0 to 4096 so that neighbouring
// items on the right of the centre never straddle the wrap.
double needle_value(double dx, double dy) {
  double a = std::atan2(dy / NEEDLE_SQUASH, -dx);
  if (a < 0) a += 2 * PI;
  return a * 4096 / (2 * PI);
}

// The screen direction the needle points along at value v.
std::pair<double, double> needle_direction(double v) {
  const double a = v * 2 * PI / 4096;
  const double x = -std::cos(a), y = NEEDLE_SQUASH * std::sin(a);
  const double l = std::hypot(x, y);
  return {x / l, y / l};
}

// Slot 24 + j holds needle value j as 8 x + y.
void put_needle(std::vector<int32_t>& v, uint32_t set, uint32_t j, double value) {
  const int32_t n = int32_t(std::lround(value));
  put(v, set, 24 + j, {n / 8, n % 8}, false);
}

struct Dial {
  uint32_t set, title, box, msel, first;
  Slot centre;                  // the needle's centre (slot 30)
  double radius;                // of the item centres
  std::vector<double> degrees;  // each item's direction, clockwise from +x
};

constexpr int32_t ITEM_W = 96, ITEM_H = 20;

// A dial: the title top left, the box right, the items on an arc right of
// the needle's centre with the hub under it, and the needle's values aimed
// at the items' centres.
void dial(std::vector<int32_t>& v, const Dial& d) {
  put(v, d.set, d.title, {40, 14});
  put(v, d.set, d.box, {392, 96});
  put(v, d.set, d.msel, {d.centre.x - 12, d.centre.y - 12});
  put(v, d.set, 30, d.centre);
  for (size_t i = 0; i < d.degrees.size(); ++i) {
    const double a = d.degrees[i] * PI / 180;
    const double dx = d.radius * std::cos(a), dy = d.radius * std::sin(a);
    put(v, d.set, d.first + uint32_t(i),
        {d.centre.x + int32_t(std::lround(dx)) - ITEM_W / 2,
         d.centre.y + int32_t(std::lround(dy)) - ITEM_H / 2});
    if (i < 5) put_needle(v, d.set, uint32_t(i), needle_value(dx, dy));
  }
}

// The information box of a dial: two frames side by side from `at` and the
// table of three rows of label/value pairs in them (the box's slots 20-22).
// The value columns stand past the widest label of their column.
void info_box(std::vector<int32_t>& v, uint32_t set, uint32_t slot, Slot at,
              std::initializer_list<std::string_view> left,
              std::initializer_list<std::string_view> right) {
  const auto widest = [](std::initializer_list<std::string_view> labels) {
    uint32_t w = 0;
    for (auto l : labels) w = std::max(w, font::width(l));
    return int32_t(w) + 6;
  };
  const auto half = classic_menu_sprite_size("info1");
  put(v, set, slot, at);
  put(v, set, slot + 1, {at.x + int32_t(half.w), at.y});
  put(v, set, 20, {8, 8}, false);                         // the table's origin in the box
  put(v, set, 21, {int32_t(half.w), 12}, false);          // the right column, the row step
  put(v, set, 22, {widest(left), widest(right)}, false);  // the value offsets
}

std::vector<uint8_t> sprpos() {
  std::vector<int32_t> v(8192, 0);
  for (uint32_t set = 0; set < 20; ++set)  // readable defaults: a grid of slots
    for (uint32_t slot = 0; slot < 32; ++slot)
      put(v, set, slot, {int32_t(20 + (slot % 8) * 76), int32_t(20 + (slot / 8) * 90)});
  for (uint32_t set = 0; set < 20; ++set) put(v, set, 1, {24, 388});  // the dots
  const std::vector<double> five = {-56, -28, 0, 28, 56};
  dial(v, {0, 5, 2, 3, 6, {150, 200}, 150, five});
  // Options: four items and the difficulty label as the fifth stop; the
  // difficulty word in its frame to the label's right.
  dial(v, {7, 2, 3, 4, 5, {150, 184}, 140, five});
  // Its box is the settings plate that the statistics screen shows too, at
  // the top right like the plates of the option pages.
  put(v, 7, 3, {460, 14});
  {
    const double a = 56 * PI / 180;
    const int32_t lx = 150 + int32_t(std::lround(140 * std::cos(a))) - ITEM_W / 2;
    const int32_t ly = 184 + int32_t(std::lround(140 * std::sin(a))) - ITEM_H / 2;
    put(v, 7, 9, {lx, ly});
    put(v, 7, 10, {lx + ITEM_W + 8, ly - 2});
    put(v, 7, 11, {lx + ITEM_W + 8 + 15, ly + 3});
  }
  // Single: quick, single, league and time attack, then ghost mode; the
  // knockout word stands at time attack's slot moved by (20, 56), and the
  // needle stops halfway between the time attack and ghost values for it, so
  // ghost mode lies as far past the word as the word lies past time attack.
  {
    Dial single{10, 4, 2, 3, 5, {150, 182}, 132, {-60, -34, -8, 18}};
    dial(v, single);
    const Slot tatta = {150 + int32_t(std::lround(132 * std::cos(18 * PI / 180))) - ITEM_W / 2,
                        182 + int32_t(std::lround(132 * std::sin(18 * PI / 180))) - ITEM_H / 2};
    const double word_w = 0.95 * double(font::width("knockout"));
    const double kx = tatta.x + 20 + word_w / 2 - 150, ky = tatta.y + 56 + 0.95 * 6.5 - 182;
    const double v3 = needle_value(tatta.x + ITEM_W / 2 - 150, tatta.y + ITEM_H / 2 - 182);
    const double v4 = 2 * needle_value(kx, ky) - v3;
    const auto [gx, gy] = needle_direction(v4);
    put(v, 10, 9,
        {150 + int32_t(std::lround(132 * gx)) - ITEM_W / 2,
         182 + int32_t(std::lround(132 * gy)) - ITEM_H / 2});
    put_needle(v, 10, 4, v4);
    info_box(v, 10, 10, {30, 332}, {"Mode:", "Laps:", "Transmission:"},
             {"Car:", "Difficulty:", "Track:"});
  }
  // The track screen: the picture window right (its ring round the window,
  // the name under it), the rows left, the outline turning in the box below.
  {
    const auto ring = classic_menu_sprite_size("trsel");
    const std::pair<uint32_t, Slot> track[] = {
        {2, {40, 14}},    {3, {20, 238}},   {5, {20, 84}},    {10, {20, 200}},
        {6, {30, 92}},    {7, {30, 128}},   {8, {30, 164}},   {9, {140, 166}},
        {18, {140, 127}}, {19, {448, 312}}, {24, {448, 167}}, {30, {130, 240}}};
    for (auto [slot, s] : track) put(v, 2, slot, s);
    put(v, 2, 4, {448 - int32_t(ring.w) / 2, 167 - int32_t(ring.h) / 2});
  }
  // The car screen: the window right, the rows left, the gauges under them.
  {
    const auto ring = classic_menu_sprite_size("carc");
    const std::pair<uint32_t, Slot> car[] = {
        {2, {40, 14}},    {3, {420, 344}},  {5, {580, 8}},    {6, {16, 226}},   {7, {122, 244}},
        {8, {212, 254}},  {9, {20, 84}},    {31, {20, 52}},   {27, {20, 198}},  {10, {30, 94}},
        {11, {30, 120}},  {12, {30, 146}},  {13, {30, 172}},  {14, {35, 318}},  {15, {134, 318}},
        {16, {214, 318}}, {17, {136, 120}}, {18, {136, 172}}, {19, {136, 150}}, {24, {427, 306}},
        {30, {427, 161}}};
    for (auto [slot, s] : car) put(v, 3, slot, s);
    put(v, 3, 4, {427 - int32_t(ring.w) / 2, 161 - int32_t(ring.h) / 2});
  }
  // The graphics, sound and controls screens: title and box, then their own.
  for (uint32_t set : {5u, 6u, 8u, 17u}) {
    put(v, set, 2, {40, 14});
    put(v, set, 3, {460, 14});
  }
  // The graphics rows start high enough that the Screen page's 21 rows and
  // the key help under them end clear of the page dots.
  put(v, 5, 4, {40, 90});
  put(v, 5, 24, {190, 13}, false);  // value column offset, row pitch
  // Sound: the two dials with their labels under them, the loop switch and
  // the songs item, then the song table: its panel, the column headings over
  // it and the headings over the song number, minutes and seconds counters
  // (the table's counters stand at x 256, 377 and 433 from slot 11).
  const std::pair<uint32_t, Slot> sound[] = {
      {4, {40, 90}},    {5, {180, 90}},   {6, {440, 90}},   {8, {330, 164}},
      {9, {380, 164}},  {10, {330, 115}}, {12, {20, 222}},  {13, {20, 206}},
      {14, {300, 206}}, {15, {40, 175}},  {16, {180, 175}}, {17, {330, 90}},
      {18, {330, 140}}, {19, {258, 224}}, {20, {379, 224}}, {21, {435, 224}}};
  for (auto [slot, s] : sound) put(v, 6, slot, s);
  put(v, 6, 11, {20, 178}, false);  // the song table's origin
  put(v, 6, 24, {90, 150}, false);  // the dial centres
  put(v, 6, 25, {230, 150}, false);
  put(v, 8, 4, {40, 56});
  put(v, 8, 21, {20, 52}, false);  // layout names: offset from slot 4, clear of "selco"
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
  // The league dial and its information box under it.
  dial(v, {12, 5, 2, 3, 6, {150, 176}, 140, five});
  info_box(v, 12, 11, {30, 332}, {"League:", "Name:", "Division:"},
           {"Difficulty:", "Score:", "Track:"});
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
  // Personal: labels from slot 20, values at slot 21's x, its y the row step;
  // the edit hint 20 above the first row stands clear of the title.
  put(v, 17, 20, {30, 70}, false);
  put(v, 17, 21, {170, 17}, false);
  put(v, 18, 24, {320, 70}, false);  // the credits' centre and first line
  put(v, 18, 25, {0, 96}, false);    // eight line pitches
  std::vector<uint8_t> out;
  out.reserve(v.size() * 4);
  for (int32_t x : v)
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(x) >> (8 * b)));
  return out;
}

// 640 x 400, colour-mapped: a 64-entry ramp from dark blue to pale ice; the
// picture itself keeps to its dark first 12 entries (brighter towards the
// top), so the screens' blue labels, orange values and white selections read
// on it, and the vector art brightens the ramp where it passes.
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
      f.pixels[y * 640 + x] = uint8_t((400 - y) * 10 / 400 + ((x / 40 + y / 40) % 2));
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

kelv_data::Result<void> write_classic_menu_art(const std::filesystem::path& dir) {
  if (auto r = write(dir, "Data/sprpos.dta", sprpos()); !r) return r;
  if (auto r = write(dir, "Data/back.tga", back_tga()); !r) return r;
  for (uint32_t n = 0; n <= 8; ++n)
    if (auto r = write(dir, fmt::format("Data/LINEOBJ/lobj{:02}.lob", n), line_object(n)); !r)
      return r;
  return {};
}

}  // namespace kelv_sample
