#pragma once
// Name cheats: a driver name and team name pair from a fixed table switches a
// hidden mode on for a race. The simulation applies the physical part (wheel
// and car bounce, moon gravity, the underwater slow motion; see
// Race::set_name_cheat); the race view, the scene and the HUD read the race's
// cheat and the view constants below for the rest.
//
// Names are compared as bytes, ignoring ASCII case; the table's names are
// plain ASCII, one byte per character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "kelv-tune/tune.hpp"

namespace kelv_sim::cheats {

enum class NameCheat : uint8_t {
  BouncyWheels,
  MoonGravity,
  BouncyCars,
  Hell,
  Underwater,
  Tobrazel,
  Tron,
  Lontavrik,
  AmigaScroller,
};

struct NamePair {
  std::string_view driver;
  std::optional<std::string_view> team;  // none: any team matches
  NameCheat cheat;
};

// The name table, tried in this order.
inline constexpr std::array<NamePair, 9> PAIRS{{
    {"wolpa", "quib", NameCheat::BouncyWheels},
    {"wemp orlaxi", "dumo", NameCheat::MoonGravity},
    {"t-momb", "fepo", NameCheat::BouncyCars},
    {"plunt", "zqv", NameCheat::Hell},
    {"vinshek", "k7q", NameCheat::Underwater},
    {"tobrazel", "yfk", NameCheat::Tobrazel},
    {"gasphol mi drev", std::nullopt, NameCheat::Tron},
    {"lontavrik", "quib", NameCheat::Lontavrik},
    {"k8pw2", "q731", NameCheat::AmigaScroller},
}};

// Characters of the driver name that are compared.
inline constexpr size_t NAME_LEN = 16;
// Characters of a team name that are compared: a longer team name matches by
// its first TEAM_LEN.
inline constexpr size_t TEAM_LEN = 4;

// The first table entry whose driver and team match; none otherwise. A driver
// name of NAME_LEN or more characters never matches.
std::optional<NameCheat> match_name(std::string_view driver, std::string_view team);
// The pair that opens every league track and car.
bool unlocks_all(std::string_view driver, std::string_view team);
// The pair that shows the ninja marker on the HUD map.
bool is_ninja_marker(std::string_view driver, std::string_view team);

// The suspension a cheat gives every car: spring length and strength factors
// (relative to the car's built parameters) and the damper constant.
struct Suspension {
  float length_factor = 1;
  float strength_factor = 1;
  float damper = 0;
};
// BouncyWheels (3.0, 0.16, 21666), BouncyCars (1.2, 0.5, -50000), anything
// else (1, 1, SUSP_DAMP read now).
Suspension suspension(std::optional<NameCheat> cheat);

// MoonGravity: the world's gravity is GRAVITY times this.
inline constexpr float MOON_GRAVITY = 0.5f;
// Underwater: once the race clock runs, the physics advances at this fraction
// of real time.
inline constexpr float UNDERWATER_TIME_SCALE = 0.5f;

// View constants. Lengths in metres unless said otherwise; colours 0..255 RGB.

// Lontavrik: the followed car is seen from straight above, this high ...
inline constexpr float TOPDOWN_UP = 25.0f;
// ... and this far ahead along its heading.
inline constexpr float TOPDOWN_AHEAD = 12.0f;
// Lontavrik: the body level every car takes (classic look).
inline constexpr uint32_t TOPDOWN_LEVEL = 3;
// Tobrazel chase camera: the eye's target lies TOBRAZEL_BACK behind the car
// along its forward x/z and TOBRAZEL_UP above it, lowered by TOBRAZEL_PITCH ×
// forward.y; it looks at the car origin plus the car's rotation of
// (0, 0, TOBRAZEL_AHEAD).
inline constexpr float TOBRAZEL_UP = 17.0f;
inline constexpr float TOBRAZEL_BACK = 12.0f;
inline constexpr float TOBRAZEL_PITCH = 3.0f;
inline constexpr float TOBRAZEL_AHEAD = 2.0f;
// Its easing per world axis x, y, z, applied per 1/60 s.
inline constexpr std::array<float, 3> TOBRAZEL_K{0.05f, 0.9f, 1.0f};
// Tobrazel: the body level every car takes (classic look).
inline constexpr uint32_t TOBRAZEL_LEVEL = 2;
// Hell: world and object brightness forced to this every frame.
inline constexpr std::array<float, 3> HELL_BRIGHTNESS{0.8f, 0.4f, 0.4f};
// Both brightnesses during a lightning frame.
inline constexpr float HELL_FLASH_BRIGHTNESS = 3.0f;
using Rgb8 = std::array<uint8_t, 3>;
// Sky gradient (top, bottom), normal and during lightning.
inline constexpr std::pair<Rgb8, Rgb8> HELL_SKY{{255, 0, 0}, {63, 0, 111}};
inline constexpr std::pair<Rgb8, Rgb8> HELL_SKY_FLASH{{127, 96, 255}, {255, 255, 255}};
// Cloud-ceiling scroll per metre of eye position.
inline constexpr float HELL_SCROLL = 0.005f;
// A lightning frame when a roll of 0..32767 lies strictly between these.
inline constexpr uint32_t FLASH_LO = 20000;
inline constexpr uint32_t FLASH_HI = 20400;
// The lightning roll happens on a tick of this rate of the race clock (Hz).
inline constexpr float HELL_FLASH_HZ = 30.0f;
// Underwater: brightnesses forced to this.
inline constexpr std::array<float, 3> UNDERWATER_BRIGHTNESS{0.5f, 1.0f, 1.2f};
// Underwater fog colour, 0..255.
inline constexpr std::array<float, 3> UNDERWATER_FOG{0.0f, 100.0f, 64.0f};
// Underwater sky gradient (top, bottom).
inline constexpr std::pair<Rgb8, Rgb8> UNDERWATER_SKY{{96, 160, 255}, {0, 160, 128}};
// Cloud-ceiling scroll per metre under water.
inline constexpr float UNDERWATER_SCROLL = 0.001f;
// The picture's wobble phase step on a 30 Hz clock, wrapping at 2π.
inline constexpr float WOBBLE_STEP = 0.05f;
// Zoom s = WOBBLE_ZOOM + WOBBLE_BREATH cos(phase), about the picture's centre.
inline constexpr float WOBBLE_ZOOM = 1.2f;
inline constexpr float WOBBLE_BREATH = 0.05f;
// Sideways ripple WOBBLE_AMP_PX × sin((y − H) × WOBBLE_WAVES / (H / 2) + phase)
// pixels, pixels taken at 480 lines.
inline constexpr float WOBBLE_AMP_PX = 10.0f;
inline constexpr float WOBBLE_WAVES = 25.0f;
// Tron: a polygon's lit colour becomes pure blue, b = (R + G + B) × this.
inline constexpr float TRON_FILL = 0.33f;
// Colour-keyed textures' fill is dimmed once more by this and gets no outline.
inline constexpr float TRON_KEYED = 0.25f;
// The Tron scroller's lines.
inline constexpr std::array<std::string_view, 15> TRON_TEXT{
    "",
    "",
    "",
    "",
    "",
    "GREETINGS, PROGRAM.",
    "YOU HAVE ENTERED THE GRID.",
    "THIS RUN IS FOR THE FILM THAT",
    "DREW A WORLD IN GLOWING LINES",
    "AND RACED LIGHT ACROSS IT.",
    "THE LINES STILL GLOW.",
    "THE RACE GOES ON.",
    "END OF LINE.",
    "",
    "-- THE KELVRUN CREW",
};
// The scroller band starts at this race time (s).
inline constexpr float TRON_BAND_START = 3.0f;
// Seconds per scrolled line; the block moves up one line in the first fifth.
inline constexpr float TRON_STEP = 4.0f;
// Lines on screen at once.
inline constexpr uint32_t TRON_LINES = 5;
// The band's soft top edge (alpha 0) and where it turns solid, fractions of
// the screen height.
inline constexpr float TRON_BAND_Y0 = 0.88f;
inline constexpr float TRON_BAND_Y1 = 0.90f;
// First text line's top and the line pitch, fractions of the screen height.
inline constexpr float TRON_TEXT_Y0 = 0.77f;
inline constexpr float TRON_TEXT_PITCH = 0.05f;
// The text's left edge (pixels of a TRON_REF_H-line screen) and that height:
// the classic font's 12 px cell.
inline constexpr float TRON_TEXT_X = 25.0f;
inline constexpr float TRON_REF_H = 384.0f;

}  // namespace kelv_sim::cheats
