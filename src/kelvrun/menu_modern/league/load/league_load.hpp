#pragma once
// The League Load screen (pick a saved league to continue) and the league
// widgets it shares with the league table screen: the standings table with
// its zone bars and legend, the status line, the season's race pips, the
// division ladder and the fitted track card.
//
// Everything is drawn from the Game each frame; nothing is kept. Positions
// are design px of the 1280 x 720 mockup placed centred by the MenuLayout
// unless a name says canvas units.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::league_load {

using menu_modern::Batch;
using menu_modern::Colour;
using menu_modern::MenuLayout;
using menu_modern::Point;
using menu_modern::Rect;

// ---- layout of the screen ----

/// The first slot card: x, y, width, height.
inline constexpr Rect SLOT{62, 228, 300, 44};
/// Distance from one slot card to the next.
inline constexpr float STEP = 46;
/// Slot cards in view.
inline constexpr size_t VIEW = 8;
/// The overview panel beside the slots.
inline constexpr Rect PANEL{382, 228, 836, 372};
/// The panel's inner width (its 1-unit borders off).
inline constexpr float INNER_W = 834;
/// The standings' first row below the panel's inner top.
inline constexpr float ROWS_TOP = 112;
/// The GAP column's width.
inline constexpr float GAP_W = 56;
/// Small captions.
inline constexpr Colour NOTE = menu_modern::rgb(0x8fb5c9);
/// The sector-1 glow of the theme.
inline constexpr Colour S1_GLOW = menu_modern::rgb(0x4aa8ff);
/// The Icons font's trophy.
inline constexpr char32_t TROPHY = 0xE373;

// ---- the standings table ----

// The horizontal layout of a standings table, design px from its left edge.
struct Cols {
  float pic_w = 46;  // picture width; its height is pic_w x 56 / 90 rounded
  float nm = 106;    // name x
  float nm_px = 17;  // name size
  float car = 300;   // car x
  float w = 440;     // WINS x
  float w_step = 52;
  float w_w = 44;
  std::optional<float> gap;  // GAP x; none: no gap column
  float pts = 726;
  float pts_w = 76;

  // The picture's height: pic_w x 56 / 90, halves away from zero.
  float pic_h() const;
};

/// The League Load panel's columns.
inline const Cols LOAD_COLS{46, 106, 17, 300, 440, 52, 44, std::nullopt, 726, 76};

// An opaque colour of three bytes.
Colour colour_of(const league::Rgb& rgb);

// A zone of a place: 0 loss, 1 gain, 2 none.
using ZoneRule = std::function<uint32_t(size_t division, size_t place)>;

// The League Load panel's zone rule: no zones in the Final; Division 1 the
// leader gains and places 7-8 lose; Division 2 places 1-2 gain and 7-8
// lose; Division 3 places 1-2 gain.
uint32_t load_zone(size_t division, size_t place);

struct Standings {
  std::span<const league::LeagueDriver> places;  // leader first
  ZoneRule zone;
  size_t division = 3;  // 0 the Final
  Point origin{};       // the card's inner top-left, design px
  Cols cols;
  float rows_top = ROWS_TOP;  // first row below the origin
  float pitch = 28;           // a row's height; rows are pitch + 1 apart
  float width = 814;          // row width
  bool started = false;       // zone bars and gaps only once the season runs
  bool dim = false;           // counts and gaps faded
};

// The gap text of a row: none for the dash (the leader's row or a season
// not started), "LEVEL" level with the leader, else "-{}".
std::optional<std::string> gap_text(uint32_t leader_points, uint32_t points, size_t row,
                                    bool started);
// The car a driver shows in a division: its entry for the division (entry 3
// above 3), else its Division 1 entry.
const std::string& division_car(const league::LeagueDriver& driver, size_t division);

void draw_standings(Batch& batch, const MenuLayout& layout, const Standings& table);
// A zone bar 3 x height design px from a canvas top-left, over its glow.
void draw_zone_bar(Batch& batch, float k, float px, Point top_left, float height, Colour colour);
// The legend row from canvas (x, y): a bar and caption per item.
void draw_zone_legend(Batch& batch, const MenuLayout& layout, float x, float y,
                      std::span<const std::pair<std::string_view, Colour>> items);

// ---- panel widgets ----

// The line height (ascent - descent) of a font at em `size`, design px.
float line_h(menu_modern::HudFont font, float size);

// The status line: a toned dot from canvas x and the text with its top at y.
void draw_status_line(Batch& batch, const MenuLayout& layout, const league::LeagueStatus& status,
                      float x, float y);
// The width of pip j (design px) of a season: 11 for the next race still
// to come, else 9.
float pip_width(const league::LeagueStatus& status, size_t j);
// The pips' total width, design px: the pip widths plus 6 between them.
float pips_width(const league::LeagueStatus& status);
// One pip per race from canvas x, centred on canvas y.
void draw_race_pips(Batch& batch, float k, float px, const league::LeagueStatus& status, float x,
                    float y);
// The ladder DIV 3 .. FINAL in a box from canvas (x, y), width design px;
// the target ring only when shown and different from the current division.
void draw_division_ladder(Batch& batch, const MenuLayout& layout, float x, float y, float width,
                          size_t current, bool show_target, size_t target);
// A track's outline fitted round the design point (x, y) with its
// half-diagonal `size` design px; nothing without an outline.
void draw_track_card(Batch& batch, const MenuLayout& layout, const front::TrackInfo& track, float x,
                     float y, float size, float line_width);

// A dashed rule from (x + 18, y + dy) to (x + 816, y + dy) of a panel
// whose inner top-left is the design point (x, y).
void draw_divider(const MenuLayout& layout, Point origin, Batch& batch, float dy);

// ---- the screen ----

// The first league in view: min(max(n - 8, 0), max(c - 3, 0)) with the
// cursor clamped to the list.
size_t first_in_view(size_t count, size_t cursor);
// The scroll thumb (top offset and height, design px) of a list of more
// than eight; none for eight or fewer.
std::optional<std::pair<float, float>> scroll_thumb(size_t count, size_t first);
// "DIVISION {}" or "THE FINAL", "CREATED {}-{:02}-{:02}" unless the date is
// 0, "{} RACE(S) IN ALL", joined with " · ".
std::string facts_line(const league::League& league, size_t division);
// "RACE {} OF {}" (next race + 1, race count).
std::string race_of(const league::LeagueStatus& status);
// The second line of a slot card as (text, bold) parts.
std::vector<std::pair<std::string, bool>> slot_line(const league::LeagueStatus& status);
// The text on the rules row's right end.
std::string lead_text(const league::LeagueStatus& status);
// The track codes of the Game's track table in table order.
std::vector<uint32_t> track_codes(const front::Game& game);
// The track of a league's next race in a division: the race number's entry
// of the division's tracks, the first one past their end; none without
// tracks. `codes` are track_codes(game).
const front::TrackInfo* next_track(const front::Game& game, std::span<const uint32_t> codes,
                                   const league::League& league, size_t division);
// The car the player's place shows in a division (division_car), empty
// when the place is outside the league.
std::string player_car(const league::League& league, const league::LeagueStatus& status,
                       size_t division);

// The glass cards the 3D view blurs (canvas units): the logo block, the
// panel, one per visible slot.
std::vector<Rect> glass_cards(const front::Game& game, const MenuLayout& layout);
// The slot list, its scroll bar and the panel.
void draw(const front::Game& game, Batch& batch, const MenuLayout& layout, float pulse);
std::vector<front::ScreenLayer> draw_screen(const front::Game& game, uint32_t width,
                                            uint32_t height);

}  // namespace kelvrun::menu_modern::league_load
