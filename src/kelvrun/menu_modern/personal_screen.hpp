#pragma once
// The modern personal screen: the player's driver, livery, chat keys,
// career and records in five tabs. It draws only; its keys are the front
// end's (Game::modern_personal_key).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::personal {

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

// The glass cards of a tab (design px).
std::vector<Rect> tab_cards(size_t tab);

// The frame, the tab's body and the hints; a tab above 3 draws RECORDS.
void draw(const MenuLayout& layout, size_t tab, const front::Game& game, Batch& batch);

}  // namespace kelvrun::menu_modern::personal

namespace kelvrun::menu_modern {
// The personal screen's layers: backdrop, the 3D view with the tab's glass
// cards, the page, and on DRIVER the driver's name plate.
std::vector<front::ScreenLayer> draw_personal_screen(const front::Game& game, uint32_t width,
                                                     uint32_t height);
}  // namespace kelvrun::menu_modern
