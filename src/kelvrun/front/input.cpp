// The input dispatch: every key press, click and pad event reaches the front
// end here. Open layers (dialogs, the recorded demo, the binding capture, the
// text requester, the loading screen) take a key first; otherwise the menu
// action runs between two snapshots of the menu state, the settings file is
// written when its text changed, and the answering sound is chosen from what
// the action changed.

#include <algorithm>

#include "kelv-data/num.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/requester.hpp"
#include "kelvrun/game/settings_file.hpp"
#include "kelvrun/menu_modern/replays.hpp"

namespace kelvrun::front {

using controls::KeyCode;

namespace {

// A float setting as a whole number of thousandths, held to the u32 range.
uint32_t milli(float v) {
  // A view distance of 1.5 becomes 1500. Two settings that differ by less than a thousandth can
  // come out equal, and on_key then sees no change between its snapshots.
  return kelv_data::num::sat_cast<uint32_t>(v * 1000.0f);
}

uint32_t rgb(const Rgb& c) {
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so {255, 128, 0} becomes
  // 0xFF8000.
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Select reports only that the current choice was taken, not which one; callers test choice
// themselves, with 0 as the yes answer. None and Flip leave the dialog open.
enum class DialogKey { None, Flip, Select, Back };

// The keys every two-button dialog shares: arrows flip, select takes the
// choice, a back key cancels. Queues the sound of the key.
DialogKey dialog_key(Game& g, KeyCode key, uint8_t& choice) {
  switch (key) {
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowUp:
      // There are two buttons, so either direction toggles between 0 and 1. The left/up and
      // right/down cases differ only in the sound they queue.
      choice ^= 1;
      g.menu_sounds.push_back({0, sound::ARROW_LEFT});
      return DialogKey::Flip;
    case KeyCode::ArrowRight:
    case KeyCode::ArrowDown:
      choice ^= 1;
      g.menu_sounds.push_back({0, sound::ARROW_RIGHT});
      return DialogKey::Flip;
    default:
      break;
  }
  if (is_select_key(key)) {
    g.menu_sounds.push_back({0, sound::SELECT});
    return DialogKey::Select;
  }
  if (is_back_key(key)) {
    g.menu_sounds.push_back({0, sound::ESCAPE});
    return DialogKey::Back;
  }
  return DialogKey::None;
}

}  // namespace

bool is_select_key(KeyCode k) {
  return k == KeyCode::Enter || k == KeyCode::Space || k == KeyCode::NumpadEnter;
}
bool is_back_key(KeyCode k) {
  return k == KeyCode::Backspace || k == KeyCode::Escape;
}
bool is_next_tab(KeyCode k) {
  return k == KeyCode::KeyE || k == KeyCode::PageDown;
}
bool is_prev_tab(KeyCode k) {
  return k == KeyCode::KeyQ || k == KeyCode::PageUp;
}

// Condenses everything a menu action can audibly change into comparable numbers. on_key takes one
// snapshot before the action and one after it, and picks the sound from the first group that
// differs. State that is not collected here, such as the shown results tab or league division,
// gets no answer from the comparison, so its key handler has to set menu_sound itself.
MenuSnapshot menu_snapshot(const Game& g) {
  MenuSnapshot m;
  const Settings& s = g.prefs->settings;
  // The display values under edit while an option page holds its snapshot.
  const DisplaySettings d =
      g.prefs->display_snapshot ? g.prefs->display_snapshot->display : DisplaySettings::of(s);
  const auto& v = s.view;
  // A screen change that is still pending counts as done, so the second snapshot already shows the
  // target although the current screen has not been replaced yet.
  m.screen = g.pending_screen ? g.pending_screen->target : g.screen;
  // The factor 32 leaves room below the cursor for the option page's button and page. Cursor 3,
  // button 1 and page 2 give 96 + 8 + 2 = 106, so moving any one of them changes the number.
  m.position = uint64_t(g.cursor) * 32;
  if (g.prefs->display_snapshot)
    m.position += uint64_t(g.prefs->display_snapshot->button) * 8 + g.prefs->display_snapshot->page;
  // Values too large for 32 bits are pinned to UINT32_MAX instead of wrapping, so a huge index
  // cannot end up looking like a small one.
  const auto u = [](auto x) -> uint32_t {
    return uint64_t(x) > UINT32_MAX ? UINT32_MAX : uint32_t(x);
  };
  // The entries are compared by position only, so their order carries no meaning beyond being the
  // same in both snapshots. Width and height share one entry: 1920 by 1080 gives 19201080.
  m.values = {
      u(s.car), u(s.camera_start), u(s.camera_follow), u(s.track), s.laps, u(s.horn), s.difficulty,
      s.sfx_volume, s.music_volume, s.ambient_volume,
      // 2
      milli(v.view_distance), milli(v.brightness), s.frame_limit, u(d.monitor),
      d.resolution.width * 10000 + d.resolution.height, u(g.prefs->controls.active),
      rgb(s.player_colour), rgb(s.car_colours[0]), rgb(s.car_colours[1]), rgb(s.car_colours[2]),
      // 3
      u(s.info_detail), u(s.checkpoint_info), s.checkpoint_delay, s.hud_lap_delay,
      s.hud_sector_delay, u(s.road_map), u(s.detail_mode), u(s.name_plates), u(s.menu_confirmation),
      s.menu_cd_track,
      // 4
      uint32_t(v.car_shading), uint32_t(v.render_aa), v.render_aa_strength, uint32_t(v.post_aa),
      v.post_aa_strength, v.anisotropy, v.colour_grade, v.vignette, v.grain, uint32_t(v.tonemap),
      // 5
      v.exposure, v.bloom, v.ssao, s.hud_scale, s.hud_margin, s.hud_map_close ? 1u : 0u,
      u(s.track_detail), uint32_t(v.car_detail), u(s.perspective_on), u(s.perspective)};
  const bool remaster = v.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  // On/off settings are kept apart from the values because they answer with the switch sounds. The
  // frame limit appears in both groups: going from 60 to 0 changes its value and also turns its
  // "no limit" entry on, and on_key looks at the switches first.
  const bool sw[53] = {
      s.catchup, v.shadows, v.halos, v.fog, s.cd_music, s.frame_limit == 0, d.fullscreen, d.wide,
      s.menu_stretch, d.vsync,
      // 2
      s.manual, s.record_race, s.ghost_car, s.skid_marks, s.camera_mirror, s.camera_free_look,
      s.camera_pull_in, v.sky_image, v.motion_blur, v.lens_flares,
      // 3
      v.sparks, v.smoke, remaster, v.car_paint, v.dynamic_lights, v.pixel_light, v.pixel_fog,
      v.clear_coat, v.hdr, v.smooth_halos,
      // 4
      v.smooth_flares, v.real_shadows, v.modern_hud, v.modern_menu, v.generated_cars, s.cd_loop,
      s.engine_simulated, s.custom_car_colours, s.hud_cluster, s.hud_clocks[0],
      // 5
      s.hud_clocks[1], s.hud_clocks[2], s.hud_lap, s.hud_pos, s.hud_map, s.hud_map_rotate,
      s.hud_map_numbers, s.hud_plate_frame, s.hud_live_gaps, s.hud_proximity,
      // 6
      v.velocity_blur, v.detailed_skids, v.fog_style != kelvview::render::FogStyle::Classic};
  // The loop runs over the snapshot's own array, so sw must hold at least as many entries as
  // m.switches. A new switch means adjusting both sizes together.
  for (size_t i = 0; i < m.switches.size(); ++i) m.switches[i] = sw[i] ? 1 : 0;
  return m;
}

// Opens a capture with empty mailboxes. Input left over from before, such as the press that opened
// the capture, would otherwise be bound by the next poll_input. The pad mailbox is emptied only in
// the mode that reads it.
void Game::start_capture(size_t task, BindCapture::Mode mode) {
  bind_capture = BindCapture{task, false, mode};
  last_input.reset();
  prefs->controls.bind_capture.reset();
  if (mode == BindCapture::Mode::KeysMousePad) {
    last_pad_button.reset();
    prefs->controls.pad_capture.reset();
  }
}

// Routes one key through the open layers in a fixed order, and the first open layer consumes it.
// The order matters because several layers can be open over the same screen, and a key that fell
// through would also move the menu underneath.
void Game::on_key(KeyCode key) {
  attract_demo->idle_time = 0.0f;
  // While the attract demo runs, a key only ends it and has no further effect on the menu it
  // returns to.
  if (attract_demo->attract) {
    back_to_menu(false);
    return;
  }
  // Keys are dropped while a screen change is pending, so no action runs on a screen that is about
  // to be replaced.
  if (pending_screen) return;

  // 1. "Keep these settings?"
  if (prefs->display_revert.open()) {
    const auto k = dialog_key(*this, key, prefs->display_revert.choice);
    // Only Select on choice 0 keeps the new display. Select on the other button and the back keys
    // both restore the old one, while an arrow just flips the choice and leaves the question open.
    if (k == DialogKey::Select && prefs->display_revert.choice == 0) {
      save_settings();
      if (keep_display(*this)) leave_display_page();
    } else if (k == DialogKey::Select || k == DialogKey::Back) {
      revert_display(*this);
    }
    return;
  }
  // 2. "Exit to system?"
  if (menu->quit_confirm.open) {
    const auto k = dialog_key(*this, key, menu->quit_confirm.choice);
    if (k == DialogKey::Select) {
      menu->quit_confirm.open = false;
      quit = menu->quit_confirm.choice == 0;
    } else if (k == DialogKey::Back) {
      menu->quit_confirm.open = false;
      quit = false;
    }
    return;
  }
  // 3. "Delete demo file?"
  if (recordings->delete_demo_dialog.open) {
    const auto k = dialog_key(*this, key, recordings->delete_demo_dialog.choice);
    if (k == DialogKey::Select || k == DialogKey::Back) {
      recordings->delete_demo_dialog.open = false;
      // The dialog acts on the row under the cursor, so the cursor is checked against the list
      // before the delete.
      if (k == DialogKey::Select && recordings->delete_demo_dialog.choice == 0 &&
          cursor < recordings->demos.size())
        menu_modern::replays::delete_recording(*this, cursor);
      recordings->delete_demo_dialog.choice = 0;
    }
    return;
  }
  // 4. The league questions.
  if (league_play->league_dialog.open()) {
    const auto k = dialog_key(*this, key, league_play->league_dialog.choice);
    if (k != DialogKey::Select && k != DialogKey::Back) return;
    const bool yes = k == DialogKey::Select && league_play->league_dialog.choice == 0;
    const uint8_t kind = league_play->league_dialog.kind;
    // The answer and the kind are copied out before the dialog is cleared, because the branches
    // below still need them. Clearing it first also means the dialog is closed whatever the answer
    // does next.
    league_play->league_dialog = LeagueDialog{};
    // Kind 0 asks about a new league, and any other kind about deleting one. For a new league the
    // modern menus go on to a name entry, while the classic ones create it at once from the name
    // already typed.
    if (kind == 0) {
      if (yes && modern_menus()) {
        league_play->league_name.clear();
        text_entry = TextEntry{2, ""};
        menu->keyboard_focus = pad_last ? std::optional<size_t>(0) : std::nullopt;
      } else if (yes) {
        const std::string name = std::exchange(league_play->league_name, std::string());
        new_league(name);
      } else if (!modern_menus()) {
        league_play->league_name.clear();
      }
    } else if (yes) {
      // On the load screen the highlighted row is deleted; elsewhere it is the current league. The
      // cursor is then held to the shorter list, so deleting the last of three rows moves it from
      // 2 to 1.
      delete_league(screen == Screen::LeagueLoad ? cursor : league_play->league_cursor);
      cursor = std::min(cursor, league_play->leagues.empty() ? 0 : league_play->leagues.size() - 1);
    }
    return;
  }
  // 5. The recorded race: its question, then its name.
  if (road->recorded_demo) {
    if (!road->recorded_demo->name) {
      const auto k = dialog_key(*this, key, road->recorded_demo->choice);
      if (k == DialogKey::Select && road->recorded_demo->choice == 0) {
        road->recorded_demo->name = std::string();
        menu->keyboard_focus = modern_menus() && pad_last ? std::optional<size_t>(0) : std::nullopt;
      } else if (k == DialogKey::Select || k == DialogKey::Back) {
        road->recorded_demo.reset();
      }
      return;
    }
    if (menu->keyboard_focus && pad_last)
      requester::on_key(*this, key);
    else
      edit_text(key);
    // Either handler may have ended the entry, by accepting or by cancelling. The on-screen
    // keyboard's focus is dropped then, so that it does not carry over into the next text entry.
    if (!text_entry && !(road->recorded_demo && road->recorded_demo->name))
      menu->keyboard_focus.reset();
    return;
  }
  // 6. The binding capture.
  if (bind_capture) {
    if (key == KeyCode::Escape) {
      // Escape normally cancels a capture. On the classic controls screen, with the game menu task
      // being bound, it is taken as the new key instead.
      const bool bind_escape = screen == Screen::Controls && !modern_menus() &&
                               bind_capture->task == controls::GAME_MENU;
      if (!bind_escape) {
        bind_capture.reset();
        menu_sounds.push_back({0, sound::ESCAPE});
        return;
      }
    }
    if (bind_capture->pad_only) return;
    capture_binding(bind_capture->task, controls::Binding::key(key));
    return;
  }
  // 7. The text requester.
  if (text_entry) {
    if (menu->keyboard_focus && pad_last)
      requester::on_key(*this, key);
    else
      name_entry_key(key);
    if (!text_entry) menu->keyboard_focus.reset();
    return;
  }
  // 8. The loading screen.
  if (screen == Screen::Loading) {
    if (is_back_key(key)) cancel_load();
    return;
  }

  // 9. The menu action with its feedback.
  const MenuSnapshot before = menu_snapshot(*this);
  // Both settings texts are built from the same car and track numbers, so a difference between
  // them can only come from the settings themselves.
  const auto cars = car_numbers(), track_nums = track_numbers();
  const std::string text_before = settings_text(prefs->settings, cars, track_nums);
  const Screen shown = screen;
  const bool had_capture = bind_capture.has_value();
  menu_action(key);
  if (settings_text(prefs->settings, cars, track_nums) != text_before) save_settings();
  // Taking the override also clears it, so a sound requested by this action cannot leak into the
  // next key, even when one of the returns below skips the feedback.
  const std::optional<uint32_t> override = std::exchange(menu_sound, std::nullopt);
  if (shown == Screen::Loading || shown == Screen::Race) return;
  // An open text entry would have taken the key in step 7, so one that exists here was opened by
  // this action.
  if (text_entry) {
    menu_sounds.push_back({0, sound::SELECT});
    return;
  }
  if (bind_capture && !had_capture) {
    const bool classic_controls = screen == Screen::Controls && !modern_menus();
    menu_sounds.push_back({0, classic_controls ? sound::SELECT_CONTROL : sound::SELECT});
    return;
  }
  const MenuSnapshot after = menu_snapshot(*this);
  std::optional<uint32_t> snd;
  // The checks run from the largest change to the smallest, and the first difference decides. An
  // action that changes both the screen and a setting therefore sounds like a screen change.
  if (after.screen != before.screen) {
    snd = is_back_key(key) ? sound::ESCAPE : sound::SELECT;
  } else if (after.switches != before.switches) {
    bool on = false;
    // One switch going from 0 to 1 is enough for the "on" sound, even if the same action turned
    // others off.
    for (size_t i = 0; i < after.switches.size(); ++i)
      on = on || (before.switches[i] == 0 && after.switches[i] != 0);
    snd = on ? sound::SWITCH_ON : sound::SWITCH_OFF;
  } else if (after.values != before.values) {
    snd = key == KeyCode::ArrowLeft ? sound::ARROW_LEFT : sound::ARROW_RIGHT;
  } else if (after.position != before.position) {
    snd = key == KeyCode::ArrowLeft || key == KeyCode::ArrowUp ? sound::CURSOR_UP
                                                               : sound::CURSOR_DOWN;
  } else if (is_select_key(key)) {
    // A select key that changed nothing in the snapshots is answered with the error sound; other
    // keys without effect stay silent.
    snd = sound::SELECT_ERROR;
  }
  // The handler's own choice beats the comparison, and sound::NONE silences the key altogether.
  if (override) snd = *override == sound::NONE ? std::nullopt : override;
  if (snd) menu_sounds.push_back({0, *snd});
}

// Passes a click on as a key after filtering. Clicks are ignored where they could be mistaken for
// typed or captured input, during loading and the race, and on the other race screens when the
// modern menus are in use.
void Game::on_click(KeyCode key) {
  attract_demo->idle_time = 0.0f;
  if (attract_demo->attract) {
    back_to_menu(false);
    return;
  }
  if (is_race_screen(screen) && screen != Screen::Race && modern_menus()) return;
  if (bind_capture || screen == Screen::Loading || screen == Screen::Race || text_entry) return;
  on_key(key);
}

void Game::poll_input() {
  poll_input(std::chrono::steady_clock::now());
}

void Game::poll_input(std::chrono::steady_clock::time_point now) {
  const std::vector<controls::MenuKey> events = prefs->controls.poll(now);
  // The controls leave what a capture may take in their mailboxes.
  if (auto p = std::exchange(prefs->controls.pad_capture, std::nullopt)) last_pad_button = p;
  if (auto b = std::exchange(prefs->controls.bind_capture, std::nullopt)) last_input = b;

  if (!bind_capture) {
    for (const controls::MenuKey& e : events) {
      attract_demo->idle_time = 0.0f;
      pad_last = true;
      if (attract_demo->attract) {
        // The remaining events of this poll are dropped, so one burst of presses cannot end the
        // demo and also operate the menu behind it.
        back_to_menu(false);
        break;
      }
      const bool demo_name_open = road->recorded_demo && road->recorded_demo->name;
      if (e.enter_in_text && menu->keyboard_focus) {
        if (demo_name_open)
          edit_text(KeyCode::Enter);
        else
          name_entry_key(KeyCode::Enter);
        if (!text_entry && !(road->recorded_demo && road->recorded_demo->name))
          menu->keyboard_focus.reset();
        continue;
      }
      // With an analog binding present, Enter from the pad during a race goes to the fly-by cut
      // alone and is never passed to on_key.
      if (e.key == KeyCode::Enter && screen == Screen::Race &&
          prefs->controls.has_analog_binding()) {
        race_confirm_cut();
        continue;
      }
      // In a race only events marked always pass. The loading screen also lets Escape through,
      // which on_key turns into a cancelled load.
      if (e.always || (screen != Screen::Loading && screen != Screen::Race) ||
          (screen == Screen::Loading && e.key == KeyCode::Escape))
        on_key(e.key);
    }
    return;
  }

  // Works on a copy, because the pad branch closes bind_capture while the task is still needed.
  const BindCapture cap = *bind_capture;
  if (cap.pad_only || cap.mode == BindCapture::Mode::KeysMousePad) {
    if (auto p = std::exchange(last_pad_button, std::nullopt)) {
      if (*p == controls::PadIn::button(controls::PadButton::Start)) {
        bind_capture.reset();
        menu_sounds.push_back({0, sound::ESCAPE});
      } else if (cap.task < controls::CAR_TASKS) {
        prefs->settings.pad_binds[cap.task] = *p;
        bind_capture.reset();
        apply_bindings();
        save_settings();
        menu_sounds.push_back({0, sound::SELECT});
      }
    }
  }
  // Tested again, since the pad branch above may just have closed the capture.
  if (bind_capture && !bind_capture->pad_only) {
    if (auto b = std::exchange(last_input, std::nullopt)) {
      const bool pad_kind =
          b->kind == controls::Binding::Kind::JoyButton || b->kind == controls::Binding::Kind::Joy;
      // In the modern menus joystick input is discarded here, so only keys and the mouse reach a
      // binding by this route; pad buttons come in through the mailbox handled above.
      if (!(modern_menus() && pad_kind)) capture_binding(bind_capture->task, *b);
    }
  }
}

// Cuts the start fly-by: with a live race (no replay re-run, no demo
// played) and more than 6 s of countdown left the timeline is cut at the
// present and the replay recorder marks it; true when it cut.
bool Game::race_confirm_cut() {
  if (!road->race || road->race->play_kind != 0 || road->race->session.playback) return false;
  // Exactly 6 seconds is already too late. With 6.5 seconds left the timeline is cut; with 6.0
  // this returns false and race_confirm ends the fly-by instead.
  if (!(road->race->session.race.countdown > 6.0f)) return false;
  road->race->session.timeline.truncate(road->race->session.race, road->race->session.fly_by);
  road->timeline_cut = true;
  return true;
}

void Game::race_confirm() {
  if (!race_confirm_cut() && road->race) road->race->session.fly_by = false;
}

}  // namespace kelvrun::front
