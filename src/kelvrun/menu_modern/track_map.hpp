#pragma once
// The round track map of the modern screens: a ticked ring, a glass disc
// with scan lines, an optional blue arc, the track's outline fitted into the
// disc (plain, or in three coloured sectors with a start line), optional
// turn numbers and optional car dots. Rebuilt every frame from the track's
// shape; nothing is cached.

#include <cstdint>
#include <span>
#include <vector>

#include "kelvrun/game/tables.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

struct MapStyle {
  uint32_t arc = 0;                  // 1: draw the blue arc
  float arc_radius = 0;              // design px
  float arc_from = 0, arc_to = 0;    // radians, y down
  float centre_x = 0, centre_y = 0;  // design px of the mockup
  float ring_radius = 0;             // R, design px
  float dot_scale = 1;               // L
  bool ticks = false, turn_numbers = false, sectors = false;
};

struct MapDot {
  float x = 0, y = 0, z = 0;  // world position
  uint8_t r = 0, g = 0, b = 0;
  bool highlight = false;
};

// The track select screen's map.
inline constexpr MapStyle TRACK_SELECT_MAP{1,   143,  4.014257f, 6.021386f, 1013, 288,
                                           126, 1.0f, true,      true,      true};

// The fit of a track's outline into a disc of radius r at centre: the map
// view that project_track_map takes (camera from the track's map info,
// bounds centre, scale 0.84 r / radius of the bounds).
MapView fit_track_map(const front::TrackInfo& track, Point centre, float r);
// A track's outline projected by its map camera and fitted round the canvas
// centre so the bounds' half-diagonal is `half_diagonal` canvas units;
// empty without an outline.
std::vector<Point> fitted_outline(const front::TrackInfo& track, Point centre, float half_diagonal);

// The whole widget into the batch.
void draw_track_map(Batch& batch, const MenuLayout& layout, const front::TrackInfo& track,
                    const MapStyle& style, std::span<const MapDot> dots);

// The dots in drawing order: every plain one, then every highlighted one,
// each group in list order. Returns indexes into dots.
std::vector<size_t> dot_order(std::span<const MapDot> dots);

// Where turn k's number goes: 11 s along the outward direction from the
// projected apex (k counted from 0).
Point turn_label_point(const front::TrackInfo& track, const MapView& view, size_t k, float scale);

// A track's outline fitted by its half-diagonal into a disc of 22 design px
// round design (x, y) (centred anchoring): a dark under-stroke, then the
// three sector colours when lit, else a pale line; nothing without an outline.
void draw_track_thumbnail(Batch& batch, const MenuLayout& l, const front::TrackInfo& t, float x,
                          float y, bool lit);

}  // namespace kelvrun::menu_modern
