#include "ui_art.hpp"
#include "file_out.hpp"

#include "classic_menu_art.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string_view>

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
  Pic(uint32_t w_, uint32_t h_, Rgba fill = {0, 0, 0, 0})
      : w(w_), h(h_), rgba(size_t(w_) * h_ * 4) {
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
  return kelv_test::write_spr(sprites, kelv_test::spr_test_palette());
}

// A digit sprite: the character of the 3 x 5 font at the given pixel size.
Pic digit_sprite(char c, int scale) {
  Pic p(uint32_t(3 * scale + 2), uint32_t(5 * scale + 2));
  p.text(1, 1, std::string(1, c), scale, WHITE);
  return p;
}

// The HUD font picture: 16 columns of 16 x 12 cells, code 0 at the top left,
// light glyphs on a dark background.
Pic hud_font_picture() {
  Pic p(256, 192, {0, 0, 0, 255});
  for (int code = 33; code < 127; ++code) {
    int col = code % 16, row = code / 16;
    p.text(col * 16 + 1, row * 12 + 1, std::string(1, char(code)), 2, WHITE);
  }
  return p;
}

// The menu font: 14 rows, glyphs of the 3 x 5 font at twice its size,
// advancing 8 pixels (the space 6).
std::vector<uint8_t> menu_fnt() {
  std::vector<kelv_test::FntGlyphFile> glyphs(256);
  for (int c = 32; c < 256; ++c) {
    std::vector<uint32_t> rows(14, 0);
    for (int r = 0; r < 5; ++r) {
      uint32_t bits = 0;
      for (int b = 0; b < 3; ++b)
        if (mini_row(char(c), r) & (4 >> b)) bits |= 3u << (2 * b);
      rows[size_t(2 + 2 * r)] = rows[size_t(3 + 2 * r)] = bits;
    }
    glyphs[size_t(c)].width_bytes = c == 32 ? 6 : 8;
    bool any = false;
    for (uint32_t r : rows) any = any || r != 0;
    if (any) glyphs[size_t(c)].code = kelv_test::encode_fnt_glyph(rows, 1);
  }
  return kelv_test::write_fnt(14, glyphs);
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

Pic portrait(Rgba shirt, Rgba face) {
  Pic p(64, 64);
  p.gradient({60, 70, 90, 255}, {20, 24, 32, 255});
  p.disc(32, 26, 14, face);
  p.rect(12, 44, 40, 20, shirt);
  return p;
}

Pic car_picture(Rgba body, unsigned n) {
  Pic p(160, 100);
  p.gradient({40, 50, 70, 255}, {10, 12, 18, 255});
  p.rect(20, 50, 120, 25, body);
  p.rect(45, 35, 60, 18, body);
  p.disc(45, 76, 11, {20, 20, 20, 255});
  p.disc(115, 76, 11, {20, 20, 20, 255});
  p.text(6, 6, fmt::format("CAR {}", n), 2, WHITE);
  return p;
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
  files.emplace_back("Data/Results.TGA", tga(background("RESULTS", 480)));
  files.emplace_back("Data/LResults.TGA", tga(background("LEAGUE", 480)));
  files.emplace_back("Data/Loading.TGA", tga(background("LOADING", 480)));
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
    Pic p(uint32_t(std::string_view(text).size() * 8 + 2), 12);
    p.text(1, 1, text, 2, WHITE);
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
  for (char c = '1'; c <= '8'; ++c)
    files.emplace_back(fmt::format("Data/d3d/mapnr{}.tga", c), tga(digit_sprite(c, 1)));
  Pic speedo(64, 64, MAGENTA);
  speedo.disc(32, 32, 30, NAVY);
  speedo.disc(32, 32, 4, ORANGE);
  files.emplace_back("Data/d3d/speedo.tga", tga(speedo));
  files.emplace_back("Data/d3d/myfont.iff", ilbm(hud_font_picture()));
  files.emplace_back("Data/FONT1.FNT", menu_fnt());

  Pic track(160, 120);
  track.gradient({60, 120, 60, 255}, {20, 60, 20, 255});
  track.text(8, 8, "OVAL PARK", 3, WHITE);
  files.emplace_back("Tracks/track1/Data/_menuimg.TGA", tga(track));
  files.emplace_back("Tracks/Oval/map.iff", ilbm(track_map()));

  static constexpr Rgba BODIES[] = {
      {200, 40, 40, 255}, {40, 80, 200, 255}, {60, 180, 60, 255}, {220, 200, 40, 255}};
  for (unsigned n = 1; n <= cars; ++n)
    files.emplace_back(fmt::format("Cars/car{:02}/data/_menuimg.TGA", n),
                       tga(car_picture(BODIES[(n - 1) % 4], n)));

  files.emplace_back("Game/player.tga", tga(portrait(ORANGE, {230, 190, 160, 255})));
  files.emplace_back("League/Profiles/Gfx/ada.tga",
                     tga(portrait({200, 40, 40, 255}, {220, 180, 150, 255})));
  files.emplace_back("League/Profiles/Gfx/bo.tga",
                     tga(portrait({40, 80, 200, 255}, {160, 120, 90, 255})));
  files.emplace_back("League/Profiles/Gfx/cyd.tga",
                     tga(portrait({60, 180, 60, 255}, {240, 210, 180, 255})));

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
