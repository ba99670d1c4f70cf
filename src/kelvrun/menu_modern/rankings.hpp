#pragma once
// The modern rankings screen: four tabs of hiscore kinds, the circuit (or
// league) cards with their mini maps and the player's best, the filter rows
// for laps and difficulty, the chosen table and its footer. The card model
// (RankCard) is built when the view changes; drawing only reads the Game.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
struct TrackInfo;
}  // namespace kelvrun::front

namespace kelvrun::menu_modern::rankings {

struct KindInfo {
  std::string_view name;
  char32_t icon;
  std::string_view sentence;  // drawn in capitals
};
extern const std::array<KindInfo, 4> KINDS;

struct DivisionCard {
  std::string_view name, subtitle;
};
extern const std::array<DivisionCard, 3> DIVISION_CARDS;

// The difficulty choices in screen order: Beginner, Easy, Medium, Hard (the
// difficulty bytes 3, 0, 1, 2).
inline constexpr std::array<uint8_t, 4> DIFFICULTIES = {3, 0, 1, 2};
// The place of a difficulty byte in DIFFICULTIES; 1 (Easy) for a byte
// outside the list.
size_t difficulty_place(uint8_t difficulty);

// "1", "3", "5", "10", "15", "25".
std::vector<std::string> laps_choices();
// "BEGINNER", "EASY", "MEDIUM", "HARD".
std::vector<std::string> difficulty_choices();
// The hint bar items to dim: 2 (LAPS) and 3 (DIFFICULTY) when unused.
std::vector<size_t> hint_dims(std::span<const uint8_t> choices);

// A time below an hour as "{}:{:02}.{:03}", from an hour on with hours.
std::string time_text(uint32_t ms);

// The player test of a Game: the name equals the player's ignoring ASCII
// case, when the Game keeps data or was given a hiscores folder.
bool is_player(const front::Game& game, std::string_view driver);
// The summary of one card's table under the view's laps and difficulty.
front::RankCard load_card(const front::Game& game, hiscore::Kind kind, std::string_view track,
                          size_t laps_choice, uint8_t difficulty);
// The card list of the current view (empty outside the modern menus).
std::vector<front::RankCard> load_cards(const front::Game& game);

// The arrow and back keys of the screen.
void on_input(front::Game& game, bool up, bool down, bool left, bool right, bool back);
// Z / C: one difficulty easier or harder when the kind uses it.
void step_difficulty(front::Game& game, bool up);

// The track indexes in screen order: ascending track number, stable.
std::vector<size_t> circuit_order(std::span<const front::TrackInfo> tracks);

// One table column (x from the column origin, design px).
struct Column {
  std::string_view label;
  float x, width;
  uint8_t align;  // 0 left, 1 right, 2 centre
  bool lit;
};
std::vector<Column> columns(size_t kind);

// The left cards' design rectangles: three league cards on the league tab,
// else one circuit card per track.
std::vector<Rect> left_cards(const front::Game& game);
// The glass cards the 3D view frosts, canvas units, in order: the logo
// block, the tab strip, the left cards, the panel; at most GLASS_CARD_CAP.
inline constexpr size_t GLASS_CARD_CAP = 16;
std::vector<Rect> glass_cards(const front::Game& game, const MenuLayout& layout);

// A key chip's hint: left, right, or a key with a pad hint kind and a label.
struct KeyHint {
  enum class Kind : uint8_t { Left, Right, Key } kind = Kind::Left;
  uint8_t hint = 0;
  std::string_view label;
};
float key_chip_width(const front::Game& game, const Batch& batch, float s, const KeyHint& hint);
void draw_key_chip(const front::Game& game, Batch& batch, float s, float pixel, const KeyHint& hint,
                   Point centre, float alpha);
// One filter row centred on design y 251 from design x.
void draw_filter_row(const front::Game& game, Batch& batch, const MenuLayout& layout, float x,
                     std::string_view label, std::array<KeyHint, 2> chips,
                     std::span<const std::string> choices, size_t chosen, bool applies);

// The foreground of the screen; tab is the kind clamped to 3.
void draw(const MenuLayout& layout, size_t tab, const front::Game& game, Batch& batch);
std::vector<front::ScreenLayer> draw_screen(const front::Game& game, uint32_t width,
                                            uint32_t height);

}  // namespace kelvrun::menu_modern::rankings
