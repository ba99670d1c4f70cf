#pragma once
// The HUD of one race frame: hud::draw gathers what the HUD shows from the
// Game and the race view into a Frame, and draw_frame draws it in the
// classic sprite look or, when the batch carries the field atlas, the glass
// look, in a fixed order (later elements over earlier ones).
//
// The HUD keeps no state between frames: flashes, deltas and notes live in
// the race view, blinking follows the Game's HUD clock. Main thread, inside
// the frame's draw; it allocates only the texts and rows of the frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelvrun/hud/arrows.hpp"
#include "kelvrun/hud/classic.hpp"
#include "kelvrun/hud/layout.hpp"
#include "kelvrun/hud/map.hpp"
#include "kelvrun/hud/messages.hpp"
#include "kelvrun/hud/plates.hpp"
#include "kelvrun/hud/rows.hpp"
#include "kelvrun/hud/splits.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::hud {

inline constexpr float COUNT_PX = 160;  // glass count image, before the fit's scale
inline constexpr float COUNT_Y = 149;
inline constexpr float POP_FROM = 1.3f;
inline constexpr float POP_TIME = 0.15f;  // s

// A car as the labels show it.
struct CarLabel {
  std::string name;
  kelvview::ui::Colour colour{1, 1, 1, 1};
};

// Everything one HUD frame shows, resolved.
struct Frame {
  HudToggles toggles;
  size_t info_detail = INFO_ALL;
  size_t checkpoint_info = LEVEL_ALL;
  uint32_t checkpoint_delay = 4;
  FitRace race;
  uint32_t split_rows = 0;  // rows the glass splits block can show
  bool paused = false;
  float px = 1;
  float hud_clock = 0;  // s
  std::array<uint32_t, 8> rev_look{100, 100, 100, 100, 100, 100, 41, 210};

  // The player's car.
  size_t player = 0;
  uint32_t speed = 0;  // km/h
  std::string gear = "1";
  float rev = 0;
  uint32_t race_ms = 0;
  uint32_t total = 0;     // finish time when finished, else race ms
  uint32_t lap_time = 0;  // last lap when finished, else the running lap
  std::optional<uint32_t> best;
  std::optional<uint32_t> last_lap;
  uint32_t lap = 1, laps = 3;
  uint32_t position = 1;
  uint32_t cars_racing = 1;
  bool out = false;
  bool finished = false;
  bool pb = false;
  bool wrong_way = false;
  bool eliminated = false;  // a human-driven car is knocked out

  // The countdown: counting while its time is above 0; the digit and how
  // long it has shown.
  bool counting = false;
  std::optional<kelv_sim::startcam::Digit> digit;

  // Mode badges and the note.
  bool recording = false, ghost = false, demo = false;
  std::optional<std::string> note;

  // The race view's flashes and record deltas.
  std::optional<kelvview::drive::LapFlash> lap_flash;
  std::optional<kelvview::drive::CheckpointFlash> checkpoint_flash;
  kelvview::drive::RecordDeltas deltas;
  // Standings of the checkpoint flash (player first excluded: every row) and
  // the cars' labels.
  std::vector<Standing> standings;
  std::vector<CarLabel> labels;

  // Name plates: 0 none, 1 flat, 2 transparent; the cars to label (every
  // car but the player still racing) and the camera they are seen with.
  size_t name_plates = 0;
  std::vector<PlatePoint> plate_points;
  kelvview::render::Camera camera;
  float fov_x = 90;  // degrees
  bool club = false;
  float club_phase = 0;

  // The classic minimap (map switch on).
  std::optional<classic::Minimap> minimap;

  // ---- The glass look's own data ----
  std::optional<kelvview::drive::SectorFlash> sector_flash;
  std::vector<uint32_t> places;     // per car: 1 + its index in the race order, 0 when absent
  std::vector<RowCar> row_cars;     // per car: name and colour bytes
  std::vector<SplitRow> live_rows;  // the live gap rows (when live gaps can show)
  uint8_t plate_frame_style = 0;
  // The glass map: the track (owned by the Game's track table), its view and dots.
  struct GlassMap {
    const kelv_sim::race::TrackAnalysis* track = nullptr;
    glass::TrackMapInfo info{};
    glass::MapView view;
    std::vector<glass::MapDot> dots;
  };
  std::optional<GlassMap> glass_map;
  // Proximity arrows and the camera they are projected with.
  std::vector<Arrow> arrows;
  ArrowCamera arrow_camera;
  // Eggs: the map egg kind and state, the scroller text (owned by the Game)
  // and the tribute egg's clock when it runs.
  uint8_t egg_kind = 0;
  kelv_sim::eggs::Eggs eggs;
  std::span<const uint8_t> scroller;
  std::optional<float> tribute_t;
};

// What the layout fit needs of the race: its cars, the game kind and whether
// the raced track entry holds its track (the glass map can show).
FitRace fit_race(const front::Game& game, const kelvview::drive::Session& view);

// The frame's view of the game and the race view. The followed car and the
// track entry must be valid: anything else stops the program (exit 101).
Frame gather(const front::Game& game, const kelvview::drive::Session& view, bool paused, float px);

// Draws the frame into the batch (glass when it carries the field atlas).
void draw_frame(const Frame& frame, kelvview::ui::Batch& batch);

// The glass map's dots: every car still racing (RoadMap Selective: the
// player and the places next to it), place numbers for rivals when numbers
// is set; then the ghosts, pale and unnumbered.
std::vector<glass::MapDot> map_dots(std::span<const uint32_t> places,
                                    std::span<const std::array<float, 3>> positions,
                                    const std::vector<bool>& out, const std::vector<bool>& marker,
                                    std::span<const RowCar> cars, size_t player, bool selective,
                                    bool numbers, std::span<const std::array<float, 3>> ghosts);

// The glass message list and splits block of a frame (drawing steps 12 to 14).
struct GlassNews {
  std::vector<glass::HudMessage> messages;
  std::optional<glass::SplitsBlock> block;
};
GlassNews glass_news(const Frame& frame);

// gather, then draw_frame.
void draw(front::Game& game, const kelvview::drive::Session& view, kelvview::ui::Batch& batch,
          bool paused, float px);

// The classic record lines of a time attack, centred on x from y down, 13
// apart; absent deltas leave no line.
void record_flash(const kelvview::drive::RecordDeltas& deltas, kelvview::ui::Batch& batch, float x,
                  float y);
// The classic standings rows at the bottom left.
void label_rows(const std::vector<Standing>& rows, const std::vector<CarLabel>& labels,
                kelvview::ui::Batch& batch);
// The classic name plates: each driver's name centred over its anchor in the
// car's colour; anchors off the canvas by more than the name's width skipped.
void classic_plates(const std::vector<PlateAnchor>& anchors, const std::vector<CarLabel>& labels,
                    float alpha, kelvview::ui::Batch& batch);
// The glass count image's size for the time t it has shown (s), before the
// fit's scale: COUNT_PX popping from 1.3 x to full size in 0.15 s.
float count_size(float t);

}  // namespace kelvrun::hud
