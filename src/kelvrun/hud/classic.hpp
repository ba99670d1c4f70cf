#pragma once
// The classic look of the HUD: the installed game's HUD sheet sprites, its
// digit sprites and bitmap font at fixed positions on the 480-high HUD
// canvas. Classic elements are never scaled or moved by the layout fit.
//
// A sprite missing from the atlas draws nothing and measures 0. Stateless,
// main thread; nothing here allocates beyond the texts it formats.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::hud::classic {

inline constexpr float RIGHT_MARGIN = 12;  // the right column ends at W - 12
inline constexpr float ROW_STEP = 42;
inline constexpr float CAPTION_GAP = 4;
inline constexpr float COUNT_W = 78;  // the count sprites' width
inline constexpr uint32_t GO_MS = 2000;

// Speed (big digits) with the km/h sprite, the gear caption and gear, and
// the rev meter frame with its lit bar cut to rev (0..1).
void draw_cluster(kelvview::ui::Batch& batch, std::string_view speed, std::string_view gear,
                  float rev);

// The right column's rows, each absent when its switch is off: the times as
// classic clock texts (best 0 when there is none), the lap and position texts.
struct Column {
  std::optional<uint32_t> total, lap_time, best;
  std::optional<std::string> lap, position;
};

// The top of each shown row in the order total, lap time, best, lap,
// position; absent rows take no room.
std::array<std::optional<float>, 5> column_rows(const Column& column);

void draw_column(kelvview::ui::Batch& batch, const Column& column);

// Caption sprites laid 4 apart so that the last ends at right; returns the
// group's width.
float captions_right(kelvview::ui::Batch& batch, std::span<const std::string_view> keys,
                     float right, float y);
// Caption sprites centred as a group on x.
void captions_centred(kelvview::ui::Batch& batch, std::span<const std::string_view> keys, float x,
                      float y);
// Small digits centred on x.
void digits_centred(kelvview::ui::Batch& batch, std::string_view text, float x, float y);

// The count sprite for the frame: "h:count00".."h:count02" for digits 3, 2,
// 1 while counting, then "h:count03" (GO) while race ms is below 2000.
std::optional<std::string> count_sprite(std::optional<uint32_t> digit, bool counting,
                                        uint32_t race_ms);
void draw_countdown(kelvview::ui::Batch& batch, std::optional<uint32_t> digit, bool counting,
                    uint32_t race_ms);

// A world point on the track's map picture: the map values (origin x,
// camera height, origin z, angle in degrees) and the picture's offset.
std::array<float, 2> map_point(const std::array<float, 4>& map_info,
                               const std::array<float, 2>& offset, float x, float y, float z);

}  // namespace kelvrun::hud::classic

namespace kelvrun::hud::classic {

// A car on the minimap and its place in the race order.
struct MapCar {
  size_t car = 0;
  uint32_t place = 1;
  bool operator==(const MapCar&) const = default;
};

// The cars the minimap draws, in drawing order: knocked-out cars left out,
// with selective only those within one place of the player, and the player
// last (on top). place = 1 + the index in the race order (1 when absent).
std::vector<MapCar> map_cars(std::span<const size_t> order, const std::vector<bool>& knocked_out,
                             size_t player, bool selective);

// What the minimap draws.
struct Minimap {
  uint32_t track = 1;                           // the track's number: "map:{}"
  std::array<float, 4> info{};                  // the track's map values
  std::array<float, 2> offset{};                // the map picture's offset
  std::vector<std::array<float, 3>> positions;  // world, per car
  std::vector<kelvview::ui::Colour> colours;    // per car
  std::vector<MapCar> cars;                     // from map_cars
  size_t player = 0;
  bool numbers = false;
  std::vector<bool> marker;                  // per car: drawn as the marker sprite
  std::vector<std::array<float, 3>> ghosts;  // world positions of the ghost cars
};

// The map picture at the bottom right and the car dots over it; nothing
// when the picture is missing.
void draw_minimap(kelvview::ui::Batch& batch, const Minimap& map);

}  // namespace kelvrun::hud::classic
