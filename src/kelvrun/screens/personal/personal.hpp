#pragma once
// The personal page's models: the career cards and the records table made
// from the driving statistics, and the driver colour swatches and paint steps
// behind its colour choices. Nothing here draws.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelvrun/stats.hpp"
#include "kelvview/ui/vector/mesh.hpp"

namespace kelvrun::screens::personal {

// Icons-font code points of the cards.
inline constexpr char32_t FLAG = 0xE0D1, TIMER = 0xE1E0, ROUTE = 0xE53E, GAUGE = 0xE1BF;
inline constexpr size_t CAREER_CARDS = 8;

struct CareerCard {
  std::string value;  // the big figure
  std::string note;   // the line under it, may be empty
  std::string label;
  std::string unit;  // may be empty
  char32_t icon = FLAG;
  bool is_name = false;  // the figure is a name (FAVOURITE)
  bool operator==(const CareerCard&) const = default;
};

// A car number's name as the page shows it ("#" and the number when the car
// table has none).
using CarName = std::function<std::string(uint32_t)>;

std::array<CareerCard, CAREER_CARDS> career_cards(const stats::DrivingStats& s,
                                                  const CarName& car_name);

struct RecordCell {
  struct Name {
    std::string text;
    std::optional<std::string> badge;  // "FAV"
    bool operator==(const Name&) const = default;
  };
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct Detail {
    std::string text;
    bool operator==(const Detail&) const = default;
  };
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct Bar {
    float fraction = 0;
    bool operator==(const Bar&) const = default;
  };
  std::variant<Name, Text, Detail, Empty, Bar> cell;
  bool operator==(const RecordCell&) const = default;
};

struct RecordRow {
  std::vector<RecordCell> cells;
  bool dim = false;  // never driven
  bool operator==(const RecordRow&) const = default;
};

struct RecordsTable {
  std::vector<std::pair<std::string, float>> headings;  // label, x in design px
  std::vector<RecordRow> rows;
};

// Sub-tab 0 lists the given tracks in order, 1 the given cars by number.
RecordsTable records_table(const stats::DrivingStats& s, std::span<const std::string> tracks,
                           std::span<const std::pair<uint32_t, std::string>> cars, size_t subtab);

// "H:MM:SS" of seconds (truncated; negative or NaN 0, saturating).
std::string hms(double seconds);
// "MM:SS.mmm" of a lap in ms (minutes not capped).
std::string lap_text(uint32_t ms);

// ---- driver colour swatches and paint steps ----

using Rgb = std::array<uint8_t, 3>;
inline constexpr size_t STRIP_CELLS = 32;
// The menu sound of a step that could not move.
inline constexpr uint32_t CURSOR_END = 9;

struct Swatch {
  std::string name;
  size_t index = 0;  // strip cell
  Rgb colour{};
  bool operator==(const Swatch&) const = default;
};

std::vector<Swatch> colour_swatches(std::span<const Rgb, STRIP_CELLS> strip);
// "Custom" for a colour that is no strip cell.
std::string colour_name(std::span<const Rgb, STRIP_CELLS> strip, std::span<const Swatch> swatches,
                        const Rgb& colour);
// Moves the colour to the next or previous swatch; gives CURSOR_END when it
// could not move (the colour then stays).
std::optional<uint32_t> step_driver_colour(std::span<const Rgb, STRIP_CELLS> strip, Rgb& colour,
                                           bool forward);
// The nearest entry of the paint palette.
size_t palette(const Rgb& colour);
// Moves the paint to the next or previous palette entry; CURSOR_END at an end.
std::optional<uint32_t> step_paint(Rgb& colour, bool forward);

// ---- finish effects over a paint swatch ----

// The pearl tint's turn of the hue about the grey axis, radians.
inline constexpr float PEARL_TURN = 0.6f;
// How strongly a grey paint is pushed off grey before the turn.
inline constexpr float PEARL_SEED = 1.2f;
// The direction of that push (red, green, blue).
inline constexpr std::array<float, 3> SEED_DIR = {0.40f, -0.25f, -0.15f};

// The pearl layer's colour for a paint, channels 0..1.
std::array<float, 3> pearl_tint(const Rgb& paint);
// Flakes over a swatch of w x h canvas units at design scale s (finish 1
// metallic, 2 pearl; 0 for gloss).
uint32_t flake_count(uint8_t finish, float w, float h, float s);

// Draws the metallic or pearl sheen and flakes over a swatch already filled
// with its plain colour (gloss draws nothing). s: design px to canvas units;
// px: one window pixel in canvas units. The same seed gives the same flakes.
void draw_finish_effect(kelvview::ui::vector::Mesh& mesh, float s, float px, uint8_t finish,
                        const Rgb& paint, float x, float y, float w, float h, float r,
                        uint32_t seed, float opacity);

}  // namespace kelvrun::screens::personal
