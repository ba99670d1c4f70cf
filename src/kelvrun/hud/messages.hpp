#pragma once
// The glass centre messages: lap times, sector deltas, FINAL LAP, the finish
// with its last-lap and race-time line, ELIMINATED and the race view's note,
// stacked down from the top of the screen, each centred on a glowing pill.
// A message shows at full opacity for as long as the HUD lists it.
//
// Units: design px of the 1280 x 720 glass page times GlassScale::s.
// Stateless, main thread; it allocates the meshes it appends.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud::glass {

// The glass HUD draws with the glass look's primitives.
using namespace kelvrun::glass;

inline constexpr float MSG_TOP = 48;
inline constexpr float MSG_GAP = 10;
inline constexpr float MSG_SUB_GAP = 6;
inline constexpr float NOTE_PX = 24;

struct HudMessage {
  struct Lap {
    bool best = false;
    bool record = false;  // shows the PB badge
    uint32_t ms = 0;
    std::optional<int64_t> delta;
  };
  struct Sector {
    uint32_t number = 0;
    int64_t delta = 0;
  };
  struct FinalLap {};
  struct Finished {
    uint32_t position = 0, cars = 0, last_lap = 0, race_time = 0;
  };
  struct Eliminated {};
  struct Note {
    std::string text;
  };
  std::variant<Lap, Sector, FinalLap, Finished, Eliminated, Note> v;
};

// The delta colour of a message: green ahead, red behind, white level.
Colour delta_colour(int64_t ms);

// The height a message takes in the stack (design px), before MSG_GAP.
float message_height(const HudMessage& message);

// Line tops (design px) of the messages, in list order.
std::vector<float> message_tops(const std::vector<HudMessage>& messages);

// The widths of the finish line's pairs: (label width in the label style,
// value width in Clock cells of value_em canvas units).
std::vector<std::pair<float, float>> message_widths(
    const Batch& batch, const std::vector<std::pair<std::string, std::string>>& pairs,
    const TextStyle& label, float value_em);

void draw_messages(Batch& batch, const GlassScale& scale, const std::vector<HudMessage>& messages);

}  // namespace kelvrun::hud::glass

namespace kelvrun::hud {
// Appends one message to the list.
inline void push_row(std::vector<glass::HudMessage>& list, glass::HudMessage message) {
  list.push_back(std::move(message));
}
}  // namespace kelvrun::hud
