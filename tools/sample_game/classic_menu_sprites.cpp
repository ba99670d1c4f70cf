#include "classic_menu_sprites.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "sample_font.hpp"

namespace kelv_sample {
namespace {

// Palette indexes of the menu sheet (entries 0-31; the rest keep the ramp of
// the other sprites of the sheet).
constexpr uint8_t INK = 1;        // white text
constexpr uint8_t DARK = 2;       // deep navy
constexpr uint8_t PANEL = 3;      // a plate's face
constexpr uint8_t PANEL_HI = 4;   // a plate's header band
constexpr uint8_t EDGE = 5;       // light blue borders
constexpr uint8_t ORANGE = 6;     // highlights
constexpr uint8_t ORANGE_DK = 7;  // highlight shadow
constexpr uint8_t GOLD = 8;
constexpr uint8_t GREY = 9;
constexpr uint8_t FACE = 10;  // the gauges' face: the colour of their mask
constexpr uint8_t PALE = 11;  // the information boxes' face
constexpr uint8_t BLACK = 12;
constexpr uint8_t GREEN = 13;
constexpr uint8_t RED = 14;
constexpr uint8_t SHADE = 15;
constexpr uint8_t ROLL = 16;  // 16-22: the highlight roll from orange to gold

constexpr std::array<std::array<uint8_t, 3>, 23> COLOURS = {{
    {0, 0, 0},       {255, 255, 255}, {8, 12, 28},    {22, 32, 66},   {44, 64, 124},
    {120, 150, 220}, {255, 120, 20},  {150, 64, 12},  {250, 200, 60}, {120, 120, 132},
    {190, 191, 248}, {228, 232, 246}, {0, 0, 0},      {70, 200, 90},  {220, 50, 40},
    {14, 20, 44},    {255, 120, 20},  {255, 135, 32}, {255, 150, 44}, {255, 165, 56},
    {255, 180, 68},  {255, 195, 80},  {255, 210, 92},
}};

// One sprite frame being painted: palette indexes, transparent where unset.
class Paint {
 public:
  Paint(uint32_t w, uint32_t h) : w_(int(w)), h_(int(h)), px_(size_t(w) * h) {}
  int w() const { return w_; }
  int h() const { return h_; }

  void set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[size_t(y) * size_t(w_) + size_t(x)] = c;
  }
  void rect(int x, int y, int w, int h, uint8_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) set(i, j, c);
  }
  void outline(int x, int y, int w, int h, uint8_t c) {
    rect(x, y, w, 1, c);
    rect(x, y + h - 1, w, 1, c);
    rect(x, y, 1, h, c);
    rect(x + w - 1, y, 1, h, c);
  }
  // The whole frame as a plate: a face, a one-pixel border and cut corners.
  void plate(uint8_t face, uint8_t edge) {
    rect(0, 0, w_, h_, face);
    outline(0, 0, w_, h_, edge);
    for (auto [x, y] : {std::pair{0, 0}, {w_ - 1, 0}, {0, h_ - 1}, {w_ - 1, h_ - 1}})
      px_[size_t(y) * size_t(w_) + size_t(x)] = std::nullopt;
  }
  void text(std::string_view latin1, int x, int y, uint32_t scale, uint8_t c) {
    font::draw(latin1, x, y, scale, [&](int px, int py) { set(px, py, c); });
  }
  // Text centred in the box (x, y, w, h): the letter rows (2-8 of the cell)
  // are what is centred vertically.
  void text_in(std::string_view latin1, int x, int y, int w, int h, uint32_t scale, uint8_t c) {
    const int tw = int(font::width(latin1, scale)) - int(scale);
    const int th = 7 * int(scale);
    text(latin1, x + (w - tw) / 2, y + (h - th) / 2 - 2 * int(scale), scale, c);
  }
  void ellipse(float cx, float cy, float rx, float ry, float from, float to, uint8_t c) {
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) {
        const float dx = (float(i) + 0.5f - cx) / rx, dy = (float(j) + 0.5f - cy) / ry;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= from && d <= to) set(i, j, c);
      }
  }
  void clear() { std::fill(px_.begin(), px_.end(), std::nullopt); }

  kelv_test::SprFrameFile file() const {
    kelv_test::SprFrameFile f;
    for (int y = 0; y < h_; ++y)
      f.rows.push_back(kelv_test::encode_spr_row(
          kelv_test::SprRow(px_.begin() + y * w_, px_.begin() + (y + 1) * w_)));
    return f;
  }

 private:
  int w_, h_;
  std::vector<std::optional<uint8_t>> px_;
};

// The largest scale (at most `most`) at which the text fits the width.
uint32_t fit_scale(std::string_view text, int width, uint32_t most) {
  uint32_t s = most;
  while (s > 1 && int(font::width(text, s)) > width) --s;
  return s;
}

enum class Kind {
  Title,   // the screen's name, large, on no plate
  Box,     // a framed panel with a header band
  Emblem,  // a box with the sample's oval drawn in it
  Item,    // a menu item: frame 0 plain, frames 1-7 the highlight roll
  Plate,   // a plain plate with a caption
  Tab,     // frames of one caption; the frames in `lit` highlighted
  Switch,  // two words rolling from the first (frame 0) to the second (last)
  Roll,    // words stacked, rolling through 8 frames each
  Info,    // an information box's face
  Table,   // the song table's dark face with its row bands
  Flag,    // a box with a chequered flag and a stopwatch drawn in it
  Digits,  // the laps counter's digit strip
  Wheel,   // the laps counter's wheel behind the digits
  Ring,    // the picture window's ring
  Gauge,   // a stat gauge: face, scale and rim
  Hub,     // the dial's hub under the needle
  Dots,    // the row of lights at the bottom of the dial screens
  Badge,   // the question box's corner badge
};

struct Spec {
  const char* name;
  uint32_t w, h, frames;
  Kind kind;
  const char* text = "";  // words of a Switch, Roll or Tab separated by '|'
  uint32_t lit = 0;       // Tab: bit f set when frame f is the highlighted one
};

// Every sprite the classic screens ask for, by name, with what it says.
constexpr Spec SPRITES[] = {
    // The main, single and options dials.
    {"main", 160, 32, 1, Kind::Title, "MAIN MENU"},
    {"scr0", 220, 150, 1, Kind::Emblem, "KELVRUN"},
    {"singl", 160, 32, 1, Kind::Title, "SINGLE PLAYER"},
    {"scr7", 220, 150, 1, Kind::Flag, "RACE MODE"},
    {"opt", 160, 32, 1, Kind::Title, "OPTIONS"},
    {"scr1", 160, 32, 1, Kind::Plate, "SETTINGS"},
    {"msel", 24, 24, 1, Kind::Hub},
    {"dots", 96, 8, 1, Kind::Dots},
    {"info1", 290, 46, 1, Kind::Info},
    {"info2", 290, 46, 1, Kind::Info},
    {"tone", 96, 20, 8, Kind::Item, "ONE PLAYER"},
    {"tmul", 96, 20, 8, Kind::Item, "MULTI PLAYER"},
    {"tran", 96, 20, 8, Kind::Item, "RANKINGS"},
    {"topt", 96, 20, 8, Kind::Item, "OPTIONS"},
    {"tcre", 96, 20, 8, Kind::Item, "CREDITS"},
    {"tquic", 96, 20, 8, Kind::Item, "QUICK RACE"},
    {"tsing", 96, 20, 8, Kind::Item, "SINGLE RACE"},
    {"tleag", 96, 20, 8, Kind::Item, "LEAGUE"},
    {"tatta", 96, 20, 8, Kind::Item, "TIME ATTACK"},
    {"tghos", 96, 20, 8, Kind::Item, "GHOST MODE"},
    {"tpers", 96, 20, 8, Kind::Item, "PERSONAL"},
    {"tgro", 96, 20, 8, Kind::Item, "GRAPHICS"},
    {"tcon", 96, 20, 8, Kind::Item, "CONTROLS"},
    {"tso", 96, 20, 8, Kind::Item, "SOUND"},
    {"tdif", 96, 20, 8, Kind::Item, "DIFFICULTY"},
    {"difin", 110, 24, 1, Kind::Plate},
    {"emh", 80, 14, 17, Kind::Roll, "EASY|MEDIUM|HARD"},
    // The track and car screens.
    {"track", 160, 32, 1, Kind::Title, "TRACK"},
    {"scra", 220, 120, 1, Kind::Box, "CHOOSE A TRACK"},
    {"trsel", 330, 280, 1, Kind::Ring},
    {"carop", 230, 112, 1, Kind::Plate},
    {"caro2", 230, 28, 1, Kind::Plate, "RACE SETUP"},
    {"ttrac", 96, 20, 8, Kind::Item, "TRACK"},
    {"tlaps", 96, 20, 8, Kind::Item, "LAPS"},
    {"tcat", 96, 20, 8, Kind::Item, "CATCH-UP"},
    {"onoff", 40, 16, 8, Kind::Switch, "ON|OFF"},
    {"numa", 12, 220, 1, Kind::Digits},
    {"numb", 24, 41, 1, Kind::Wheel},
    {"car", 160, 32, 1, Kind::Title, "CAR"},
    {"scr8", 180, 28, 1, Kind::Plate, "CHOOSE A CAR"},
    {"carc", 336, 280, 1, Kind::Ring},
    {"cars", 40, 20, 1, Kind::Badge, "CAR"},
    {"carx", 98, 88, 1, Kind::Gauge},
    {"cary", 84, 70, 1, Kind::Gauge},
    {"carz", 64, 60, 1, Kind::Gauge},
    {"card", 230, 24, 1, Kind::Plate, "PERFORMANCE"},
    // The car screen's rows are as high as the controls screen's task labels:
    // "thorn" is one of those labels too.
    {"tcar", 96, 16, 8, Kind::Item, "CAR"},
    {"ttran", 96, 16, 8, Kind::Item, "GEARBOX"},
    {"thorn", 96, 16, 8, Kind::Item, "HORN"},
    {"trr", 96, 16, 8, Kind::Item, "RECORD RACE"},
    {"cas", 60, 12, 1, Kind::Tab, "TOP SPEED"},
    {"caa", 60, 12, 1, Kind::Tab, "ACCEL"},
    {"cag", 60, 12, 1, Kind::Tab, "HANDLING"},
    {"tman", 60, 16, 8, Kind::Switch, "MANUAL|AUTO"},
    // The graphics, sound and controls screens.
    {"scr4", 160, 32, 1, Kind::Plate, "GRAPHICS"},
    {"scr2", 160, 32, 1, Kind::Plate, "SOUND"},
    {"scr3", 160, 32, 1, Kind::Plate, "CONTROLS"},
    {"snd1", 100, 80, 1, Kind::Box, "EFFECTS"},
    {"snd4", 100, 80, 1, Kind::Box, "MUSIC"},
    {"snd3", 150, 40, 1, Kind::Plate, "CD AUDIO"},
    {"sndm", 40, 16, 1, Kind::Dots},
    {"sndt", 600, 106, 1, Kind::Table},
    {"snda", 200, 12, 1, Kind::Tab, "TRACK"},
    {"sndc", 200, 12, 1, Kind::Tab, "SONG AND LENGTH"},
    {"tsfx", 96, 20, 8, Kind::Item, "EFFECTS"},
    {"tcdm", 96, 20, 8, Kind::Item, "MUSIC"},
    {"tcdl", 96, 20, 8, Kind::Item, "LOOP MUSIC"},
    {"sndb", 96, 20, 8, Kind::Item, "SONGS"},
    {"sndak", 44, 14, 2, Kind::Tab, "SONG", 2},
    {"sndck", 44, 14, 2, Kind::Tab, "MIN", 2},
    {"sndtk", 44, 14, 2, Kind::Tab, "SEC", 2},
    // Frame 0 shows the element lit, frame 1 plain: the screens use frame 1
    // while the other element has the focus.
    {"selco", 150, 20, 2, Kind::Tab, "CONTROL LAYOUT", 1},
    {"ctrla", 200, 18, 1, Kind::Plate},
    {"ctrlb", 120, 18, 1, Kind::Plate},
    {"tlef", 96, 16, 8, Kind::Item, "STEER LEFT"},
    {"trig", 96, 16, 8, Kind::Item, "STEER RIGHT"},
    {"tacc", 96, 16, 8, Kind::Item, "ACCELERATE"},
    {"tbre", 96, 16, 8, Kind::Item, "BRAKE"},
    {"tgup", 96, 16, 8, Kind::Item, "GEAR UP"},
    {"tgdo", 96, 16, 8, Kind::Item, "GEAR DOWN"},
    {"thbr", 96, 16, 8, Kind::Item, "HANDBRAKE"},
    {"tsht", 96, 16, 8, Kind::Item, "LOOK BACK"},
    {"tmenu", 96, 16, 8, Kind::Item, "GAME MENU"},
    // The credits and multi player screens.
    {"credi", 160, 32, 1, Kind::Title, "CREDITS"},
    {"scr9", 160, 32, 1, Kind::Plate, "THE TEAM"},
    {"multi", 160, 32, 1, Kind::Title, "MULTI PLAYER"},
    {"scrb", 160, 32, 1, Kind::Plate, "NETWORK GAME"},
    {"tjoin", 96, 20, 8, Kind::Item, "JOIN GAME"},
    {"tcrea", 96, 20, 8, Kind::Item, "CREATE GAME"},
    // The league, rankings, recordings and personal screens.
    {"leagu", 160, 32, 1, Kind::Title, "LEAGUE"},
    {"scrc", 160, 32, 1, Kind::Plate, "SEASON"},
    {"tlcon", 96, 20, 8, Kind::Item, "CONTINUE"},
    {"tlvst", 96, 20, 8, Kind::Item, "STANDINGS"},
    {"tlloa", 96, 20, 8, Kind::Item, "LOAD LEAGUE"},
    {"tlnew", 96, 20, 8, Kind::Item, "NEW LEAGUE"},
    {"tldel", 96, 20, 8, Kind::Item, "DELETE"},
    {"rank", 160, 32, 1, Kind::Title, "RANKINGS"},
    {"scr6", 160, 32, 1, Kind::Plate, "HALL OF FAME"},
    {"ranka", 110, 16, 2, Kind::Tab, "KIND", 1},
    {"rankb", 150, 16, 4, Kind::Tab, "TRACK|TRACK|DIVISION|DIVISION", 5},
    {"rankd", 70, 16, 2, Kind::Tab, "LAPS", 1},
    {"ranke", 80, 16, 2, Kind::Tab, "LEVEL", 1},
    {"rankz", 600, 12, 1, Kind::Tab, "NAME|CAR|TIME|LAP"},
    {"ghost", 160, 32, 1, Kind::Title, "RECORDINGS"},
    {"scre", 160, 32, 1, Kind::Plate, "REPLAYS"},
    {"tgr", 96, 20, 8, Kind::Item, "GHOSTS"},
    {"trpr", 96, 20, 8, Kind::Item, "REPLAYS"},
    {"fghos", 150, 20, 2, Kind::Tab, "RECORDINGS", 1},
    {"mupp", 150, 14, 2, Kind::Tab, "", 1},
    {"scrd", 160, 32, 1, Kind::Plate, "PERSONAL"},
    // The question box's corner badge.
    {"req", 24, 24, 1, Kind::Badge, "?"},
};

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (true) {
    const size_t bar = text.find('|', at);
    out.push_back(text.substr(at, bar == std::string_view::npos ? bar : bar - at));
    if (bar == std::string_view::npos) return out;
    at = bar + 1;
  }
}

void paint_title(Paint& p, std::string_view text) {
  const uint32_t s = fit_scale(text, p.w(), 3);
  const int th = 7 * int(s);
  const int top = (p.h() - 4 - th) / 2;
  p.text(text, int(s), top - 2 * int(s) + int(s), s, SHADE);  // a drop shadow
  p.text(text, 0, top - 2 * int(s), s, INK);
  p.rect(0, p.h() - 3, int(font::width(text, s)), 2, ORANGE);
}

void paint_box(Paint& p, std::string_view caption, bool emblem) {
  p.plate(PANEL, EDGE);
  const int band = 14;
  p.rect(1, 1, p.w() - 2, band, PANEL_HI);
  p.rect(1, band + 1, p.w() - 2, 1, EDGE);
  p.text_in(caption, 0, 1, p.w(), band, 1, INK);
  // Fine lines across the body, like a screen's scan lines, and the oval
  // of the sample's track with a car on its start straight.
  for (int y = band + 6; y < p.h() - 4; y += 6) p.rect(4, y, p.w() - 8, 1, SHADE);
  if (!emblem) return;
  const float cx = float(p.w()) / 2, cy = float(band + p.h()) / 2;
  const float rx = std::min(cx - 16, 1.6f * (cy - band - 10)), ry = rx / 1.6f;
  if (ry < 8) return;
  p.ellipse(cx, cy, rx, ry, 0.86f, 1.0f, EDGE);
  p.rect(int(cx) - 1, int(cy + ry * 0.86f), 2, int(ry * 0.14f) + 1, INK);
  p.ellipse(cx + 12, cy + ry * 0.93f, 3, 2, 0, 1, ORANGE);
}

// The song table: a dark face (the track names stand on it in white or
// orange) with a lighter band behind each of its three rows, which the
// screen writes 30 apart under the headings at its top.
void paint_table(Paint& p) {
  p.plate(DARK, EDGE);
  for (int row = 0; row < 3; ++row) p.rect(4, 16 + 30 * row, p.w() - 8, 24, SHADE);
}

// The single screen's box: a chequered flag waving on its pole and a
// stopwatch beside it, under the caption band.
void paint_flag_box(Paint& p, std::string_view caption) {
  paint_box(p, caption, false);
  const int band = 14, body = p.h() - band - 1;
  const int pole_x = p.w() / 4 - 26, top = band + 1 + body / 6;
  p.rect(pole_x, top, 3, body * 2 / 3 + 4, GREY);
  constexpr int CELL = 8, COLS = 6, ROWS = 4;
  for (int c = 0; c < COLS; ++c) {
    const int wave = int(std::lround(3 * std::sin(float(c) * 0.9f)));
    for (int r = 0; r < ROWS; ++r)
      p.rect(pole_x + 3 + c * CELL, top + 2 + wave + r * CELL, CELL, CELL,
             (c + r) % 2 == 0 ? INK : BLACK);
  }
  const float cx = float(p.w()) * 0.72f, cy = float(band) + float(body) * 0.55f;
  const float r = float(body) * 0.3f;
  p.rect(int(cx) - 3, int(cy - r) - 8, 6, 6, EDGE);
  p.ellipse(cx, cy, r, r, 0.0f, 1.0f, EDGE);
  p.ellipse(cx, cy, r, r, 0.0f, 0.86f, INK);
  for (int k = 0; k < 12; ++k) {
    const float a = float(k) * 3.14159265f / 6;
    p.set(int(cx + 0.72f * r * std::cos(a)), int(cy + 0.72f * r * std::sin(a)), BLACK);
  }
  for (int k = 0; k < int(0.6f * r); ++k)
    p.rect(int(cx) - 1 + k * 7 / 10, int(cy) - k, 2, 2, ORANGE);
  p.ellipse(cx, cy, 2.5f, 2.5f, 0.0f, 1.0f, BLACK);
}

// A menu item: frame 0 on the plain plate, frames 1 to 7 on a highlight that
// turns from orange to gold (the roll the selected item blinks with).
void paint_item(Paint& p, std::string_view text, uint32_t frame) {
  if (frame == 0) {
    p.plate(PANEL, EDGE);
    p.text_in(text, 0, 0, p.w(), p.h(), 1, INK);
  } else {
    p.plate(uint8_t(ROLL + frame - 1), GOLD);
    p.rect(1, p.h() - 2, p.w() - 2, 1, ORANGE_DK);
    p.text_in(text, 0, 0, p.w(), p.h(), 1, BLACK);
  }
}

void paint_plate(Paint& p, std::string_view caption) {
  p.plate(PANEL, EDGE);
  if (!caption.empty()) p.text_in(caption, 0, 0, p.w(), p.h(), 1, INK);
}

// A caption strip: highlighted frames orange with dark text, the others
// dark with light text. Several words spread over the width as columns.
void paint_tab(Paint& p, const Spec& s, uint32_t frame) {
  const auto w = words(s.text);
  const bool lit = (s.lit >> frame) & 1;
  p.plate(lit ? ORANGE : PANEL, lit ? GOLD : EDGE);
  const uint8_t ink = lit ? BLACK : INK;
  if (s.frames > 1 && w.size() == s.frames) {
    p.text_in(w[frame], 0, 0, p.w(), p.h(), 1, ink);
  } else if (w.size() > 1) {  // column headings from the left
    const int step = p.w() / int(w.size());
    for (size_t i = 0; i < w.size(); ++i)
      p.text(w[i], 4 + int(i) * step, (p.h() - 7) / 2 - 2, 1, ink);
  } else {
    p.text_in(w[0], 0, 0, p.w(), p.h(), 1, ink);
  }
}

// Words stacked one sprite height apart, the frame moving the stack up by
// 1 / `per` of a height per frame. Two words read as a switch: the first in
// green, the second in red.
void paint_roll(Paint& p, const std::vector<std::string_view>& w, uint32_t frame, uint32_t per) {
  p.plate(PANEL, EDGE);
  const int offset = int(std::lround(double(frame) * p.h() / double(per)));
  for (size_t i = 0; i < w.size(); ++i) {
    const uint8_t ink = w.size() != 2 ? ORANGE : i == 0 ? GREEN : RED;
    const int tw = int(font::width(w[i])) - 1;
    const int dy = int(i) * p.h() - offset + (p.h() - 7) / 2 - 2;
    font::draw(w[i], (p.w() - tw) / 2, dy, 1, [&](int x, int y) {
      if (y >= 1 && y < p.h() - 1) p.set(x, y, ink);
    });
  }
}

// Ten digits 20 rows apart (and the 0 again after the 9, so that a roll from
// 9 to 0 reads on), light on the wheel's dark face.
void paint_digits(Paint& p) {
  p.rect(0, 0, p.w(), p.h(), DARK);
  for (int d = 0; d <= 10; ++d) {
    const std::string digit(1, char('0' + d % 10));
    p.text(digit, (p.w() - 10) / 2 + 1, d * 20 + 3 - 4, 2, INK);
  }
}

// The counter's wheel: two side bands with a rib every 20 rows that turn
// with the digit, and a clear window between them (columns 6 to 17) where
// the digit strip shows, whether it is drawn before or after the wheel.
void paint_wheel(Paint& p) {
  for (int y = 0; y < p.h(); ++y) {
    const int r = y % 20;
    const uint8_t c = r == 0 ? EDGE : r < 3 || r > 17 ? SHADE : PANEL_HI;
    p.rect(0, y, 6, 1, c);
    p.rect(p.w() - 6, y, 6, 1, c);
  }
  p.rect(0, 0, 1, p.h(), EDGE);
  p.rect(p.w() - 1, 0, 1, p.h(), EDGE);
}

// A ring round the picture window: an elliptical band whose inner edge lies
// just outside the window (radii 156 x 131 or 161 x 133 on the canvas).
void paint_ring(Paint& p) {
  const float cx = float(p.w()) / 2, cy = float(p.h()) / 2;
  const float rx = cx - 6, ry = cy - 6;
  p.ellipse(cx, cy, rx, ry, 1.0f, 1.0f + 5.0f / rx, EDGE);
  p.ellipse(cx, cy, rx, ry, 1.0f + 1.0f / rx, 1.0f + 4.0f / rx, PANEL_HI);
  p.ellipse(cx, cy, rx, ry, 0.985f, 1.0f, DARK);
  // Four studs on the ring.
  for (auto [x, y] :
       {std::pair{cx, 3.0f}, {cx, float(p.h()) - 3}, {3.0f, cy}, {float(p.w()) - 3, cy}})
    p.ellipse(x, y, 3, 3, 0, 1, ORANGE);
}

// A stat gauge: a face in the mask's colour inside a dark rim, the scale
// painted clockwise from just right of the top (angle 3250 of 4096) round to
// just left of it, green to red. The mask covers the scale from its end.
void paint_gauge(Paint& p, float cx, float cy, float r) {
  const float ry = r * 5.0f / 6.0f;
  p.ellipse(cx, cy, r + 3, ry + 3, 0, 1, DARK);
  p.ellipse(cx, cy, r, ry, 0, 1, FACE);
  constexpr float TURN = 4096;
  for (int j = 0; j < p.h(); ++j)
    for (int i = 0; i < p.w(); ++i) {
      const float dx = (float(i) + 0.5f - cx) / r, dy = (float(j) + 0.5f - cy) / ry;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < 0.3f || d > 0.85f) continue;
      float a = std::atan2(dy, dx) / (2 * std::numbers::pi_v<float>)*TURN;
      if (a < 0) a += TURN;
      // 0..1 along the scale, kept a few units inside its ends.
      const float along = (std::fmod(a - 3250 + TURN, TURN) - 12.0f) / 3720.0f;
      if (along < 0 || along > 1) continue;
      p.set(i, j, along < 0.5f ? GREEN : along < 0.8f ? ORANGE : RED);
    }
  p.ellipse(cx, cy, 0.3f * r, 0.3f * ry, 0, 1, DARK);
}

void paint_hub(Paint& p) {
  const float c = float(p.w()) / 2;
  p.ellipse(c, c, c, c, 0, 1, EDGE);
  p.ellipse(c, c, c - 2, c - 2, 0, 1, PANEL_HI);
  p.ellipse(c, c, c / 2, c / 2, 0, 1, ORANGE);
}

void paint_dots(Paint& p) {
  for (int i = 0; i < p.w() / 12; ++i)
    p.ellipse(float(i * 12 + 6), float(p.h()) / 2, 3, 3, 0, 1, i % 3 == 0 ? ORANGE : EDGE);
}

void paint_badge(Paint& p, std::string_view text) {
  p.plate(ORANGE, GOLD);
  p.text_in(text, 0, 0, p.w(), p.h(), fit_scale(text, p.w() - 4, 2), BLACK);
}

// The centre and radius of the car screen's three gauges in their sprites.
struct GaugeShape {
  float cx, cy, r;
};
std::optional<GaugeShape> gauge_shape(std::string_view name) {
  if (name == "carx") return GaugeShape{49, 44, 41.5f};
  if (name == "cary") return GaugeShape{42, 35, 35.5f};
  if (name == "carz") return GaugeShape{32, 30, 25.5f};
  return std::nullopt;
}

kelv_test::SprFrameFile paint(const Spec& s, uint32_t frame) {
  Paint p(s.w, s.h);
  switch (s.kind) {
    // clang-format off
    case Kind::Title: paint_title(p, s.text); break;
    case Kind::Box: paint_box(p, s.text, false); break;
    case Kind::Emblem: paint_box(p, s.text, true); break;
    case Kind::Item: paint_item(p, s.text, frame); break;
    case Kind::Plate: paint_plate(p, s.text); break;
    case Kind::Tab: paint_tab(p, s, frame); break;
    case Kind::Switch: paint_roll(p, words(s.text), frame, s.frames - 1); break;
    case Kind::Roll: paint_roll(p, words(s.text), frame, 8); break;
    case Kind::Info: p.plate(PALE, EDGE); break;
    case Kind::Table: paint_table(p); break;
    case Kind::Flag: paint_flag_box(p, s.text); break;
    case Kind::Digits: paint_digits(p); break;
    case Kind::Wheel: paint_wheel(p); break;
    case Kind::Ring: paint_ring(p); break;
    // clang-format on
    case Kind::Gauge: {
      const auto g = gauge_shape(s.name);
      paint_gauge(p, g->cx, g->cy, g->r);
      break;
    }
    // clang-format off
    case Kind::Hub: paint_hub(p); break;
    case Kind::Dots: paint_dots(p); break;
    case Kind::Badge: paint_badge(p, s.text); break;
      // clang-format on
  }
  return p.file();
}

}  // namespace

std::vector<uint8_t> classic_menu_palette() {
  std::vector<uint8_t> p = kelv_test::spr_test_palette();
  for (size_t i = 0; i < COLOURS.size(); ++i)
    std::copy(COLOURS[i].begin(), COLOURS[i].end(), p.begin() + 3 * i);
  return p;
}

void add_classic_menu_sprites(std::vector<kelv_test::SprSpriteFile>& sprites) {
  for (const Spec& s : SPRITES) {
    kelv_test::SprSpriteFile sprite{s.name, s.w, s.h};
    for (uint32_t k = 0; k < s.frames; ++k) sprite.frames.push_back(paint(s, k));
    sprites.push_back(std::move(sprite));
  }
}

MenuSpriteSize classic_menu_sprite_size(std::string_view name) {
  for (const Spec& s : SPRITES)
    if (name == s.name) return {s.w, s.h};
  return {0, 0};
}

}  // namespace kelv_sample
