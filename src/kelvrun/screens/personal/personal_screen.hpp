#pragma once
// The modern personal screen: the player's driver, livery, chat keys,
// career and records in five tabs. It draws only; its keys are the front
// end's (Game::modern_personal_key).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/hints.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::personal {

using menu_modern::Batch;
using menu_modern::GlassCard;
using menu_modern::HintItem;
using menu_modern::MenuLayout;
using menu_modern::Point;
using menu_modern::Rect;

inline constexpr size_t DRIVER = 0, LIVERY = 1, CHAT = 2, CAREER = 3, RECORDS = 4;
struct TabInfo {
  std::string_view name;
  char32_t icon;
};
inline constexpr std::array<TabInfo, 5> TABS = {{{"DRIVER", 0xE19F},
                                                 {"LIVERY", 0xE2E6},
                                                 {"CHAT KEYS", 0xE117},
                                                 {"CAREER", 0xE373},
                                                 {"RECORDS", 0xE06A}}};

inline constexpr Rect DRIVER_CARD{62, 228, 560, 372};
inline constexpr Rect TRACK_CARD{642, 228, 576, 372};
inline constexpr Rect PALETTE_CARD{776, 228, 442, 372};
inline constexpr Rect RECORDS_PANEL{62, 228, 1156, 372};
inline constexpr std::array<std::string_view, 3> CONFIRM_NAMES = {"Off", "On", "No exit"};
inline constexpr std::array<std::string_view, 3> SAMPLE_GAPS = {"+2.204", "+3.418", "+4.096"};
inline constexpr std::array<std::string_view, 3> FINISH_NAMES = {"GLOSS", "METALLIC", "PEARL"};
inline constexpr std::array<float, 2> RECORD_ROW_H = {36.0f, 29.4f};

// The hint row of the screen in its state; empty when none is drawn.
std::vector<HintItem> hints(const front::Game& game, size_t tab);

/// The still DRIVER car preview: centre and size (design px).
inline constexpr Point DRIVER_CAR{823, 344};
inline constexpr float DRIVER_CAR_SIZE = 330;
/// The LIVERY preview's width across the disc (design px).
inline constexpr float LIVERY_ACROSS = 256;
/// The previews' view angle off the car's heading (radians) and lens.
inline constexpr float PREVIEW_ANGLE = 0.87f;
inline constexpr float PREVIEW_ZOOM = 4.0f;
/// The LIVERY preview's turn, radians per second of the menu clock.
inline constexpr float LIVERY_TURN = 0.35f;
/// The LIVERY slot cards: four of 270 x 64 from (62, 228), SLOT_STEP apart.
inline constexpr size_t LIVERY_CARDS = 4;
inline constexpr float SLOT_STEP = 77;

// The glass cards of a tab (design px).
std::vector<Rect> tab_cards(size_t tab);

// The frame, the tab's body and the hints; a tab above 3 draws RECORDS.
void draw(const MenuLayout& layout, size_t tab, const front::Game& game, Batch& batch);

// The LIVERY tab's glass cards (design px): the four slot cards, then the
// palette card.
std::vector<Rect> livery_card_rects();
// The screen's frosted cards: the canvas cards as given, then the design
// cards placed centred; every card rounded by 12 design px.
std::vector<GlassCard> personal_card_rects(std::span<const Rect> canvas_cards,
                                           std::span<const Rect> design_cards,
                                           const MenuLayout& layout);
// The wrapper's frosted cards for a tab (4 and above: RECORDS): the logo
// card, the tab bar card, then the tab's own.
std::vector<GlassCard> personal_screen_cards(size_t tab, const MenuLayout& layout);
// The paint slot the LIVERY preview picks out: the edited slot while a
// colour edit is open, else slot min(row, 3) - 1 off the custom paint row.
std::optional<uint32_t> livery_paint_slot(const front::Game& game);
// The previews' glow pulse t s after the screen opened: 0.45 (0.5 - 0.5
// cos(2 pi t / 2.2)).
float preview_glow(float t);
// The car preview layer of a tab (DRIVER still, LIVERY turning); none on
// the other tabs or without a car to show.
std::optional<front::CarPreviewLayer> personal_preview(const front::Game& game, uint32_t width,
                                                       uint32_t height, size_t tab);
// The name plate's text: "{} ({})" with a team, trimmed, "PLAYER" when
// empty, upper-cased.
std::string name_plate_text(std::string_view player, std::string_view team);

// The personal screen's layers: backdrop, the 3D view with the tab's glass
// cards, the page, then on DRIVER the still car preview and the driver's
// name plate, on LIVERY the turning car preview.
std::vector<front::ScreenLayer> draw_personal_screen(const front::Game& game, uint32_t width,
                                                     uint32_t height);
}  // namespace kelvrun::screens::personal
