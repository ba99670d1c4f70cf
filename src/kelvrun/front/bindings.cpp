// The merge of control layouts, the player's overrides and pad bindings into
// the tables the per-frame input reads, and the capture of a new binding.

#include <algorithm>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::front {

namespace ctl = controls;
using kelv_data::num::eq_ignore_ascii_case;

namespace {

using kelv_data::text::lower;

// Returns the index of the first layout whose name matches, ignoring ASCII case.
std::optional<size_t> layout_named(const std::vector<ctl::ControlLayout>& layouts,
                                   std::string_view name) {
  for (size_t i = 0; i < layouts.size(); ++i)
    if (eq_ignore_ascii_case(layouts[i].name, name)) return i;
  return std::nullopt;
}

bool all_unset(const ctl::TaskBindings& b) {
  return std::none_of(b.begin(), b.end(), [](const auto& x) { return x.has_value(); });
}

}  // namespace

// Rebuilds the effective bindings from the layouts' file keys and the player's settings, and also
// tidies those settings. It needs at least one layout, since index 0 is the last fallback. Call it
// after changing an override, a pad binding, a tuning value or the chosen layout.
void Game::apply_bindings() {
  auto& layouts = prefs->controls.layouts;
  if (!layout_named(layouts, "Custom")) {
    // Custom starts as a copy of Keyboard (or of the first layout).
    ctl::ControlLayout custom = layouts[layout_named(layouts, "Keyboard").value_or(0)];
    custom.name = "Custom";
    // Inserting at the front shifts the other layouts by one, so indices found earlier no longer
    // hold; the active layout is looked up by name further down.
    layouts.insert(layouts.begin(), std::move(custom));
  }
  for (ctl::ControlLayout& layout : layouts) {
    ctl::TaskBindings& over = prefs->settings.bind_overrides[lower(layout.name)];
    for (size_t i = 0; i < ctl::TASK_COUNT; ++i) {
      // An override equal to the file's key says nothing new and is dropped, so an unset override
      // means the file's key applies.
      if (over[i] == layout.file_keys[i]) over[i].reset();
      layout.keys[i] = over[i] ? over[i] : layout.file_keys[i];
    }
  }
  // The indexing above creates an entry for each layout, even one without overrides; the empty
  // ones are removed again here.
  std::erase_if(prefs->settings.bind_overrides, [](const auto& e) { return all_unset(e.second); });

  for (size_t i = 0; i < ctl::TASK_COUNT; ++i) {
    if (i < ctl::CAR_TASKS) {
      prefs->controls.pad_binds[i] = prefs->settings.pad_binds[i];
      continue;
    }
    // A pad control taken by a car task leaves the fixed task.
    const auto& def = ctl::DEFAULT_PAD_BIND[i];
    const bool taken =
        def && std::find(prefs->settings.pad_binds.begin(), prefs->settings.pad_binds.end(), def) !=
                   prefs->settings.pad_binds.end();
    prefs->controls.pad_binds[i] = taken ? std::nullopt : def;
  }

  // The tuning values are whole percentages: 25 becomes 0.25.
  prefs->controls.stick_dead_zone = float(prefs->settings.pad_tune[0]) / 100.0f;
  prefs->controls.trigger_dead_zone = float(prefs->settings.pad_tune[1]) / 100.0f;
  prefs->controls.steer_sensitivity = float(prefs->settings.pad_tune[2]) / 100.0f;
  prefs->vibration = float(prefs->settings.pad_tune[3]) / 100.0f;

  prefs->controls.active =
      layout_named(layouts, prefs->settings.control)
          .value_or(layout_named(layouts, ctl::DEFAULT_LAYOUT_NAME).value_or(0));
  // Writes back the layout's own spelling, or the fallback's name when the stored one matched
  // nothing.
  prefs->settings.control = layouts[prefs->controls.active].name;
}

void Game::capture_binding(size_t task, ctl::Binding binding) {
  if (task >= ctl::TASK_COUNT) return;
  // A copy, because apply_bindings below rewrites the layout's keys.
  const ctl::TaskBindings in_use = prefs->controls.active_layout().keys;
  // The fixed in-race tasks (Info .. ScreenShot) keep their keys.
  for (size_t i = ctl::INFO; i <= ctl::SCREENSHOT; ++i) {
    if (in_use[i] == binding) {
      // The capture is not ended here, so the player can press another key.
      menu_sounds.push_back({0, sound::CONTROL_ERROR});
      return;
    }
  }
  const bool controls_screen = screen == Screen::Controls || screen == Screen::PauseControls;
  if (modern_menus() && controls_screen &&
      !eq_ignore_ascii_case(prefs->controls.active_layout().name, "Custom")) {
    // Changes made on a controls screen go to Custom, which first takes over the car keys now in
    // effect, so the other layouts keep theirs.
    ctl::TaskBindings& custom = prefs->settings.bind_overrides["custom"];
    std::copy_n(in_use.begin(), ctl::CAR_TASKS, custom.begin());
    prefs->settings.control = "Custom";
    apply_bindings();
  }
  const ctl::TaskBindings keys = prefs->controls.active_layout().keys;
  // Looked up only after apply_bindings, which may have switched the active layout and can erase
  // an override entry, leaving an earlier reference dangling.
  ctl::TaskBindings& over =
      prefs->settings.bind_overrides[lower(prefs->controls.active_layout().name)];

  uint32_t snd = sound::CONTROL_OK;
  for (size_t other : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19}) {
    if (other == task || keys[other] != binding) continue;
    // With task A on X and B on Y, binding A to Y gives B the X key. Pressing A's own key again
    // swaps nothing.
    over[other] = keys[task];  // the two tasks swap
    snd = sound::CONTROL_SWITCH;
    break;
  }
  over[task] = binding;
  bind_capture.reset();
  // Runs before the save so that redundant overrides are already dropped from what is stored.
  apply_bindings();
  save_settings();
  menu_sounds.push_back({0, snd});
}

bool Game::is_screenshot_key(ctl::KeyCode key) const {
  // During a capture or text entry the key press is input for that, not a command.
  if (bind_capture || text_entry) return false;
  const auto& b = prefs->controls.active_layout().keys[ctl::SCREENSHOT];
  if (!b) return false;
  if (b->kind == ctl::Binding::Kind::Key) return b->key_code() == key;
  // An Either binding holds two keys, and each of them counts.
  if (b->kind == ctl::Binding::Kind::Either) return b->key_code() == key || b->right_key() == key;
  return false;
}

bool Game::f9_is_free(ctl::KeyCode key) const {
  if (key != ctl::KeyCode::F9 || bind_capture || text_entry) return false;
  const auto& keys = prefs->controls.active_layout().keys;
  return std::find(keys.begin(), keys.end(), ctl::Binding::key(ctl::KeyCode::F9)) == keys.end();
}

}  // namespace kelvrun::front
