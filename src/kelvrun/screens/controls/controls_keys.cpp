// The controls pages' keys: the classic controls screen's task and layout
// lists, and the modern controls screen's and the pause menu's controls page
// (car tasks, layout, pad tuning, defaults).

#include "kelvrun/screens/controls/controls_keys.hpp"

#include <algorithm>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::screens::controls {

using front::BindCapture;
using front::Game;
using front::is_back_key;
using front::is_select_key;
using kelvrun::controls::KeyCode;
namespace bindings = kelvrun::controls;
namespace sound = front::sound;

// controls_layouts says which column has the focus: true for the layouts, false for the tasks. Up
// and down stop at the ends here with their own sound, where the modern page wraps.
void classic_controls_key(Game& g, KeyCode key) {
  auto end_or = [&](bool at_end, uint32_t snd) { g.menu_sound = at_end ? sound::CURSOR_END : snd; };
  switch (key) {
    case KeyCode::ArrowLeft:
      // The sound depends on the old focus, so it has to be chosen before the flag is set.
      g.menu_sound = g.menu->controls_layouts ? sound::COLUMN_ERROR : sound::COLUMN_LEFT;
      g.menu->controls_layouts = true;
      return;
    case KeyCode::ArrowRight:
      g.menu_sound = g.menu->controls_layouts ? sound::COLUMN_RIGHT : sound::COLUMN_ERROR;
      g.menu->controls_layouts = false;
      return;
    case KeyCode::ArrowDown:
    case KeyCode::ArrowUp: {
      const bool down = key == KeyCode::ArrowDown;
      if (!g.menu->controls_layouts) {
        const size_t last = bindings::CLASSIC_TASKS.size() - 1;
        // The cursor may lie past this shorter list, so it is clamped before the end test.
        g.cursor = std::min(g.cursor, last);
        const bool at_end = down ? g.cursor == last : g.cursor == 0;
        if (!at_end) g.cursor = down ? g.cursor + 1 : g.cursor - 1;
        end_or(at_end, down ? sound::CURSOR_DOWN : sound::CURSOR_UP);
        return;
      }
      const size_t n = g.prefs->controls.layouts.size();
      const size_t at = std::min(g.prefs->controls.active, n - 1);
      const bool at_end = down ? at + 1 >= n : at == 0;
      if (!at_end) {
        // The layout is chosen by name in the settings, and apply_bindings follows to put the
        // change into effect. The task cursor stays where it was.
        g.prefs->settings.control = g.prefs->controls.layouts[down ? at + 1 : at - 1].name;
        g.apply_bindings();
      }
      end_or(at_end, down ? sound::CURSOR_DOWN : sound::CURSOR_UP);
      return;
    }
    default:
      break;
  }
  // Select does nothing in the layout column, since moving there already applies the layout.
  if (is_select_key(key) && !g.menu->controls_layouts) {
    const size_t row = std::min(g.cursor, bindings::CLASSIC_TASKS.size() - 1);
    g.start_capture(bindings::CLASSIC_TASKS[row], BindCapture::Mode::KeysMouse);
  } else if (is_back_key(key)) {
    g.change_screen_at(Screen::Options, 2);
  }
}

}  // namespace kelvrun::screens::controls

namespace kelvrun::front {

using controls::KeyCode;

// One cursor runs over 16 rows: row 11 is the layout, rows 12 to 15 are the pad tuning values, and
// rows below CAR_TASKS accept a new binding.
void Game::controls_page_key(KeyCode key) {
  constexpr size_t ROWS = 16;
  cursor = std::min(cursor, ROWS - 1);
  switch (key) {
    case KeyCode::ArrowDown:
      cursor = (cursor + 1) % ROWS;
      return;
    case KeyCode::ArrowUp:
      // Adding ROWS first keeps the unsigned value from wrapping below zero: row 0 goes to 15.
      cursor = (cursor + ROWS - 1) % ROWS;
      return;
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight: {
      const bool right = key == KeyCode::ArrowRight;
      if (cursor == 11) {
        const size_t n = prefs->controls.layouts.size();
        const size_t at = std::min(prefs->controls.active, n - 1);
        prefs->settings.control =
            prefs->controls.layouts[right ? (at + 1) % n : (at + n - 1) % n].name;
        apply_bindings();
      } else if (cursor >= 12) {
        const size_t i = cursor - 12;
        const auto [lo, hi] = controls::PAD_TUNE_RANGE[i];
        uint32_t& v = prefs->settings.pad_tune[i];
        // The value is unsigned, so no more than v itself is subtracted before it is raised to lo.
        // With a step of 5, a value of 3 would go to 0 and then to lo, not to a huge number.
        v = right ? std::min(v + controls::PAD_TUNE_STEP, hi)
                  : std::max(v - std::min(v, controls::PAD_TUNE_STEP), lo);
        apply_bindings();
      }
      return;
    }
    case KeyCode::KeyR:
    case KeyCode::F6:
      // Resets the pad's binds and tuning and selects the default layout by name; the keys stored
      // inside the layouts aren't touched.
      prefs->settings.pad_binds = controls::default_pad();
      prefs->settings.pad_tune = controls::PAD_TUNE_DEFAULT;
      prefs->settings.control = std::string(controls::DEFAULT_LAYOUT_NAME);
      apply_bindings();
      return;
    default:
      break;
  }
  if ((key == KeyCode::Enter || key == KeyCode::NumpadEnter) && cursor < controls::CAR_TASKS) {
    start_capture(cursor, BindCapture::Mode::KeysMousePad);
  } else if (is_back_key(key)) {
    // The page serves two places: the controls screen goes back to the options, while anywhere
    // else back resumes the race with the screen clock restarted.
    if (screen == Screen::Controls) {
      change_screen_at(Screen::Options, 2);
    } else {
      menu->reset_hold();
      prefs->display_snapshot.reset();
      screen = Screen::Race;
      screen_time = 0.0f;
    }
  }
}

}  // namespace kelvrun::front
