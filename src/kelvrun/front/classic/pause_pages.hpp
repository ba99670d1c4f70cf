#pragma once
// The classic look's pages over a paused race: the pause list, the GFX
// Options page on its dark backdrop and the HUD Settings page. Each draws
// one UI layer from what the Game holds; the keys live in the Game's input
// handling. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/settings.hpp"
#include "kelvrun/screen.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvview::drive {
struct Session;
}

namespace kelvrun::front {

struct Game;

inline constexpr std::array<std::string_view, 6> PAUSE_ITEMS = {
    "Continue race", "Restart race", "GFX Options", "SFX Options", "HUD Settings", "Quit to menu"};
inline constexpr size_t HUD_ROWS = 14;

// The pages' colours.
inline constexpr kelvview::ui::Colour PAGE_ORANGE = {1.0f, 0.45f, 0.05f, 1.0f};
inline constexpr kelvview::ui::Colour PAGE_DIM = {0.45f, 0.45f, 0.6f, 1.0f};

// The HUD page's scale item: "{}%" of the setting, with "(fits {}%)" when
// the setting is above the fitted scale (a fraction, 1 = 100 %).
std::string hud_scale_text(uint32_t scale_pct, float fit);
// The HUD page's fourteen items with the settings and the fitted scale.
std::vector<std::string> hud_page_items(const Settings& settings, float fit);
// The pause list's items on `screen`: the sound volumes and Back on the
// sound page, else the six pause items.
std::vector<std::string> pause_list_items(Screen screen, const Settings& settings);
// Where item i of k stands on the 480-high HUD canvas (the text's top).
inline float pause_item_y(size_t k, size_t i) {
  return 240.0f - 13.0f * float(k) + 26.0f * float(i);
}

kelvview::ui::UiLayer draw_black_backdrop(const Game& game, kelvview::ui::Canvas canvas);
kelvview::ui::UiLayer draw_gfx_options_page(const Game& game, kelvview::ui::Canvas canvas);
kelvview::ui::UiLayer draw_hud_settings_page(const Game& game, kelvview::ui::Canvas canvas,
                                             const kelvview::drive::Session& race);
kelvview::ui::UiLayer draw_continue_race(const Game& game, kelvview::ui::Canvas canvas);

}  // namespace kelvrun::front
