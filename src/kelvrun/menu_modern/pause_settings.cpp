/*
 * Turns the settings held by the Game into rows with controls and draws the selected page beside
 * an info card for the row under the cursor. page_rows picks a builder by screen; the graphics
 * pages go through OptionView and make_row, the sound page adds a device row, and the controls
 * page builds its rows directly. draw rebuilds the rows from the settings on each call, clamps the
 * cursor, draws the list, then fills the card with help text and a preview, an outputs list or a
 * value panel. Its return value, whether a binding row is selected, decides the hint bar's CHANGE
 * key.
 */
#include "kelvrun/menu_modern/pause_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/option_table.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/sound_outputs.hpp"
#include "kelvrun/glass/glyphs.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/hud/layout.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::pause_settings {

using front::GfxRow;
using kelvview::ui::vector::rounded_rect;
using Choice = front::OptionRowView::Choice;
using Slider = front::OptionRowView::Slider;
using Toggle = front::OptionRowView::Switch;
namespace icon = kelvview::ui::font::icon;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
constexpr Colour CHIP_GLOW{0.313726f, 0.666667f, 1.0f, 1};
constexpr Colour NOT_APPLIED_FILL{0.039216f, 0.086275f, 0.14902f, 1};
constexpr Colour THUMB_FILL{0.015686f, 0.035294f, 0.070588f, 1};

// The modern HUD counts as on only in Remaster graphics mode with modern_hud set. Several HUD
// pieces are reported as hidden without it, whatever their own setting says.
bool glass_hud(const front::Settings& s) {
  return s.view.graphics_mode == kelvview::render::GraphicsMode::Remaster && s.view.modern_hud;
}

bool is_binding(const RowControl& c) {
  return std::holds_alternative<BindingControl>(c);
}

// Takes one letter spacing off the measured width, so the gap that follows the last letter does
// not push centred or right-aligned text off its place.
float spaced(const Batch& b, HudFont font, std::string_view text, const TextStyle& st) {
  return b.text_width(font, text, st) - st.spacing;
}

// The dashed outline of a rectangle (its four sides).
void dashed_rect(Mesh& m, float x, float y, float w, float h, float dash, float gap, float width,
                 Colour colour, float px) {
  // The corners run clockwise from the top left. The sides are four separate dashed lines, so the
  // dash pattern starts again at each corner.
  const Point a{x, y}, b{x + w, y}, c{x + w, y + h}, d{x, y + h};
  m.dashed_line(a, b, dash, gap, width, colour, px);
  m.dashed_line(b, c, dash, gap, width, colour, px);
  m.dashed_line(c, d, dash, gap, width, colour, px);
  m.dashed_line(d, a, dash, gap, width, colour, px);
}

// The settings as a page shows them: the pending display mode in place.
front::Settings shown_settings(const front::Game& g, const front::DisplaySnapshot& snap) {
  // Works on a copy, so a display mode that is still pending appears in the row without touching
  // the stored settings.
  front::Settings shown = g.prefs->settings;
  snap.display.put(shown);
  return shown;
}

// The view of one row of the graphics, camera and HUD pages.
OptionView gfx_view(const front::Game& g, GfxRow row, const front::Settings& shown,
                    std::optional<float> fit) {
  // Both sets of settings go in: the stored ones and the shown ones with the pending display mode.
  // fit is empty except on the HUD page with a race.
  const front::RowInput in{g.prefs->settings, shown, g.installed->adapter_name,
                           g.installed->monitor_names, fit};
  front::ModernRowView view = front::modern_view(in, row);
  OptionView out;
  out.label = std::move(view.label);
  // Moves whichever alternative the row view holds into the option's own variant; the assignment
  // picks the alternative by type.
  std::visit([&](auto& x) { out.value = std::move(x); }, view.value);
  out.help = std::move(view.help);
  out.alpha = view.dim ? 0.4f : 1.0f;
  return out;
}

// Folds A to Z only and ignores the locale, so bytes outside ASCII must match exactly. Strings of
// different length are unequal at once.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

}  // namespace

// The tag grows leftwards from right_x and is 18 design px high, 9 on either side of centre_y. Its
// width comes back in scaled pixels, which the outputs list uses to end the device name before the
// tag.
float draw_output_state(Batch& batch, const MenuLayout& l, bool unavailable, float right_x,
                        float centre_y) {
  const float s = l.scale;
  const std::string_view text = unavailable ? "UNAVAILABLE" : "IN USE";
  const float w = tag_width(batch, l, text), top = centre_y - 9 * s;
  const Colour fill = unavailable ? SMOKED : with_alpha(G_S1, 0.14f);
  const Colour outline = unavailable ? with_alpha(G_LINE, 0.25f) : with_alpha(G_S1, 0.7f);
  const Colour ink = unavailable ? G_DIM : Colour{1, 1, 1, 1};
  draw_tag_box(batch, l, text, {right_x - w, top, w, 18 * s}, fill, outline, ink);
  return w;
}

// Strips spaces and angle brackets from both ends and leaves inner ones alone: "< 800 x 600 >"
// becomes "800 x 600". A text made up of just those characters becomes empty, and the entry stays
// so that the choice index still points at the right label.
std::vector<std::string> trimmed_labels(std::span<const std::string> texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  const auto trim = [](char c) { return c == ' ' || c == '<' || c == '>'; };
  for (const std::string& t : texts) {
    size_t a = 0, b = t.size();
    while (a < b && trim(t[a])) ++a;
    while (b > a && trim(t[b - 1])) --b;
    out.push_back(t.substr(a, b - a));
  }
  return out;
}

// Maps the option's value to a row control: a toggle to a switch, a slider to a bar, and a choice
// to a switch or a list of labels. Trailing colons come off the label.
RowItem make_row(const OptionView& view, std::string_view help) {
  RowItem item;
  item.label = view.label;
  while (!item.label.empty() && item.label.back() == ':') item.label.pop_back();
  item.help = std::string(help);
  item.alpha = view.alpha;
  if (const auto* t = std::get_if<Toggle>(&view.value)) {
    item.control = SwitchControl{t->on};
  } else if (const auto* b = std::get_if<Slider>(&view.value)) {
    item.control = BarControl{b->text, b->level};
  } else {
    const auto& c = std::get<Choice>(view.value);
    // A two-word choice of exactly "Off" then "On" is shown as a switch, with index 1 meaning on.
    // The order matters: "On", "Off" stays a choice. The test reads the words before they are
    // trimmed.
    if (c.words.size() == 2 && c.words[0] == "Off" && c.words[1] == "On")
      item.control = SwitchControl{c.index == 1};
    else
      item.control = ChoiceControl{trimmed_labels(c.words), c.index};
  }
  return item;
}

std::vector<SettingsRow> rows_from_options(std::span<const OptionView> views) {
  std::vector<SettingsRow> rows;
  rows.reserve(views.size());
  for (const OptionView& v : views) rows.emplace_back(make_row(v, v.help));
  return rows;
}

std::vector<std::string> monitor_names(const front::Game& game) {
  return game.installed->monitor_names;
}

std::vector<std::string> resolution_names(std::span<const front::Resolution> sizes) {
  return front::resolution_words(sizes);
}

std::array<bool, 6> hud_piece_switches(const front::Settings& s) {
  return front::hud_pieces_on(s);
}

// Places the 16:9 preview 26 px below the rule, in design px from the card's corner. The height is
// cut to what is left above y 359, at most 209. A rule at 124 gives y 150 and height 209; a rule
// at 144 gives y 170, height 189, width 336 and x 50. The horizontal centre stays at 218, midway
// between the card's text edges at 20 and 416.
Rect hud_thumbnail(float rule) {
  const float T = rule + 26, H = std::min(372 - 13 - T, 209.0f), W = H * 16 / 9;
  return {(372 - W) / 2 + 32, T, W, H};
}

// A bit mask over HUD_PIECES: bit i set means the selected row affects piece i.
uint32_t hud_lit(GfxRow row) {
  return front::option_row(row).preview;
}

// Builds a mask with the same bit order as hud_lit. draw_hud_preview reads both by the index into
// HUD_PIECES, so a piece that is added or moved there needs its bit moved here too.
uint32_t hud_pieces_shown(const front::Settings& s) {
  uint32_t bits = 0;
  // The six plain switches fill bits 0 to 5; the pieces whose visibility depends on other settings
  // follow from bit 6.
  const auto sw = hud_piece_switches(s);
  for (size_t i = 0; i < 6; ++i)
    if (sw[i]) bits |= 1u << i;
  const bool glass = glass_hud(s);
  if (s.hud_map) bits |= 1u << 6;
  if (s.hud_proximity && glass) bits |= 1u << 7;
  if (s.name_plates != 0) bits |= 1u << 8;
  // Checkpoint info needs more than its own setting: it must also have a display time other than
  // 0, or live gaps on the glass HUD. With a delay of 0 on the classic HUD the piece counts as
  // hidden.
  if (s.checkpoint_info != 0 && (s.checkpoint_delay != 0 || (s.hud_live_gaps && glass)))
    bits |= 1u << 9;
  if (s.hud_lap_delay != 0 && glass) bits |= 1u << 10;
  return bits;
}

// Flattens the page's sections into a list without captions, so the cursor can index it directly.
// It must ask display_rows for the same screen and page as gfx_page_rows, or the HUD preview would
// light the pieces of another row.
std::vector<GfxRow> gfx_page_items(const front::Game& game, Screen screen) {
  // Uses the open snapshot when there is one, since it holds the current page and the pending
  // display mode; otherwise a fresh one is made from the stored settings.
  const front::DisplaySnapshot snap = game.prefs->display_snapshot
                                          ? *game.prefs->display_snapshot
                                          : front::snapshot_display_settings(game.prefs->settings);
  std::vector<GfxRow> out;
  for (const front::OptionSection& sec :
       front::display_rows(screen, snap.page, game.prefs->settings))
    out.insert(out.end(), sec.rows.begin(), sec.rows.end());
  return out;
}

// Builds the visible rows, captions included. display_rows reads the stored settings to choose the
// rows, while the values come from the shown settings with the pending display mode in place.
std::vector<SettingsRow> gfx_page_rows(const front::Game& game, Screen screen,
                                       std::optional<float> fit) {
  const front::DisplaySnapshot snap = game.prefs->display_snapshot
                                          ? *game.prefs->display_snapshot
                                          : front::snapshot_display_settings(game.prefs->settings);
  const front::Settings shown = shown_settings(game, snap);
  std::vector<SettingsRow> rows;
  for (const front::OptionSection& sec :
       front::display_rows(screen, snap.page, game.prefs->settings)) {
    // The Graphics screen gets no captions even where a section has a title; the other pages show
    // the title above its rows.
    if (!sec.title.empty() && screen != Screen::Graphics)
      rows.emplace_back(RowCaption{std::string(sec.title)});
    for (GfxRow r : sec.rows) {
      const OptionView v = gfx_view(game, r, shown, fit);
      rows.emplace_back(make_row(v, v.help));
    }
  }
  return rows;
}

std::vector<std::string> track_names(std::span<const uint32_t> numbers) {
  std::vector<std::string> out;
  out.reserve(numbers.size());
  for (uint32_t n : numbers) out.push_back(fmt::format("Track {}", n));
  return out;
}

// The order of these options is relied on: the pause page picks them by position in
// sound_page_rows. Inserting an option in the middle means changing the PAUSE list as well.
std::vector<OptionView> sound_rows(const front::Game& game) {
  const front::Settings& s = game.prefs->settings;
  // The settings hold whole percents, and the bar level is the fraction: 45 gives the text "45%"
  // and the level 0.45.
  const auto volume = [](uint32_t v) { return Slider{fmt::format("{}%", v), float(v) / 100}; };
  Choice cd;
  // An install without CD tracks gets a single placeholder choice. The branch also keeps size() -
  // 1 below from wrapping round on an empty list.
  if (game.installed->song_numbers.empty()) {
    cd = Choice{{"No CD tracks"}, 0};
  } else {
    cd.words = track_names(game.installed->song_numbers);
    // Starts at the last track and moves to the first one whose number is at least the stored one.
    // With tracks 2, 3 and 5, a stored 4 selects 5, and a stored 9 finds no match and stays on the
    // last, also 5.
    cd.index = game.installed->song_numbers.size() - 1;
    for (size_t i = 0; i < game.installed->song_numbers.size(); ++i)
      if (game.installed->song_numbers[i] >= s.menu_cd_track) {
        cd.index = i;
        break;
      }
  }
  std::vector<OptionView> out;
  out.push_back(
      {"SFX volume", volume(s.sfx_volume), "Engines, tyres, crashes and the other effects.", 1});
  out.push_back({"CD volume", volume(s.music_volume), "The music from the CD tracks.", 1});
  out.push_back(
      {"Ambient volume", volume(s.ambient_volume), "The sounds of the track and the crowd.", 1});
  out.push_back({"CD music", Toggle{s.cd_music}, "Plays the CD soundtrack in menus and races.", 1});
  out.push_back({"CD loop", Toggle{s.cd_loop}, "Repeats the CD track that is playing.", 1});
  out.push_back({"Menu CD track", std::move(cd),
                 "The CD track played in the menus: the tracks found in the Music folder.", 1});
  out.push_back({"Engine sound",
                 front::choice(std::array{"Classic", "Simulated"}, s.engine_simulated),
                 "Classic: the game's engine recordings. Simulated: an engine simulation (cars "
                 "with a sound pack in remaster/engines).",
                 1});
  return out;
}

// Picks options in the order of the given positions. A position past the end or one used twice is
// a programming error, and it ends the process with code 101 after a message instead of showing a
// wrong row.
std::vector<OptionView> sound_item(std::span<const OptionView> options,
                                   std::span<const size_t> positions) {
  std::vector<bool> taken(options.size(), false);
  std::vector<OptionView> out;
  out.reserve(positions.size());
  for (size_t p : positions) {
    if (p >= options.size() || taken[p]) {
      kelv_data::say::err("sound item");
      std::exit(101);
    }
    taken[p] = true;
    out.push_back(options[p]);
  }
  return out;
}

namespace {

// screen is true for the full Sound screen and false for the pause tab, which shows a shorter list
// without the output device.
std::vector<SettingsRow> sound_page_rows(const front::Game& game, bool screen) {
  const std::vector<OptionView> all = sound_rows(game);
  if (!screen) {
    // Positions in sound_rows: SFX volume, CD volume, CD music, ambient volume and engine sound.
    // CD loop and the menu track are left to the full screen.
    static constexpr size_t PAUSE[] = {0, 1, 3, 2, 6};
    return rows_from_options(sound_item(all, PAUSE));
  }
  std::vector<SettingsRow> rows = rows_from_options(all);
  const front::SoundOutputs outs = game.sound_outputs();
  RowItem device;
  device.label = "Sound device";
  // The flags come from one call to sound_outputs, so the control and the help text below describe
  // the same state.
  device.control =
      DeviceControl{outs.current, outs.at_first, outs.at_last, outs.fallback, outs.no_output};
  // A missing output is tested before the fallback, so when both flags are set the player reads
  // that there is no sound at all.
  device.help =
      outs.no_output
          ? "No sound output was found, so the game runs without sound. Plug one in and open "
            "this page again."
      : outs.fallback
          ? "This output is not available: it is not connected, or another program is using it. "
            "The game plays on the system default until it is back; Left and Right pick another "
            "one."
          : "The output the game plays on. Left and Right switch at once, and the menu click is "
            "heard on the new one. The list is read each time this page opens.";
  rows.emplace_back(std::move(device));
  return rows;
}

}  // namespace

// Returns the first visible entry of a list that shows six, and the counter text when there are
// more. n is the number of entries and k the selected one.
std::pair<size_t, std::optional<std::string>> output_window(size_t n, size_t k) {
  // Keeps two entries above the selected one until the end of the list stops the window. For n 10
  // and k 5 this is min(4, 3) = 3, shown as "4-9 OF 10"; for k 9 it is 4, shown as "5-10 OF 10".
  // The two conditions keep the unsigned subtractions from wrapping round.
  const size_t f = std::min(n > 6 ? n - 6 : 0, k > 2 ? k - 2 : 0);
  if (n < 7) return {f, std::nullopt};
  return {f, fmt::format("{}-{} OF {}", f + 1, f + std::min<size_t>(n - f, 6), n)};
}

std::vector<std::string> layout_names(std::span<const controls::ControlLayout> layouts) {
  std::vector<std::string> out;
  out.reserve(layouts.size());
  for (const auto& l : layouts) out.push_back(l.name);
  return out;
}

// Builds one help text shared by the task rows. The extra sentences depend on the active layout:
// one for a layout other than Custom, matched without regard to case, and one when the layout
// drives the pad itself.
std::string binding_help(const front::Game& game) {
  std::string help =
      "Press Enter, then the key or button for this task. Esc cancels; Start cancels a pad "
      "binding.";
  const std::string& name = game.prefs->controls.active_layout().name;
  if (!iequals_ascii(name, "Custom"))
    help += fmt::format(" Binding a key copies the {} layout to Custom first.", name);
  if (game.prefs->controls.uses_joystick_bindings())
    help += fmt::format(" The {} layout drives the pad itself, so the pad bindings are off.", name);
  return help;
}

// Builds one row per car task, in task order, with the keyboard key in the first chip and the pad
// input in the second. Both chips start as "-", which stays when the task has no binding.
std::vector<SettingsRow> task_rows(const front::Game& game) {
  const auto& ctl = game.prefs->controls;
  const auto& layout = ctl.active_layout();
  const uint8_t family = uint8_t(ctl.prompt);
  const std::string help = binding_help(game);
  const bool pad_off = ctl.uses_joystick_bindings();
  // Capture is shown just on the two controls screens, so a capture state seen from another screen
  // does not mark a row.
  const bool capturing_page =
      game.screen == Screen::Controls || game.screen == Screen::PauseControls;
  std::vector<SettingsRow> rows;
  for (size_t i = 0; i < controls::CAR_TASKS; ++i) {
    BindingControl c;
    c.first = ChipKey{"-"};
    // The size is checked before the entry is read, so a layout with fewer keys than there are
    // tasks leaves the remaining rows at "-".
    if (i < layout.keys.size() && layout.keys[i]) {
      const glass::PromptGlyph g = glass::binding_glyph(*layout.keys[i], family);
      // A key with a glyph in the prompt font is drawn as that glyph; a negative code means it has
      // none, and its name is written in capitals instead.
      if (g.code >= 0)
        c.first = ChipGlyph{g.tint, char32_t(g.code)};
      else
        c.first = ChipKey{upper(controls::key_name(*layout.keys[i]))};
    }
    c.second = ChipKey{"-"};
    if (i < ctl.pad_binds.size() && ctl.pad_binds[i]) {
      const HintGlyph g = input_glyph(pad_input(*ctl.pad_binds[i]), family);
      c.second = ChipGlyph{g.tint, char32_t(g.code)};
    }
    // The pad chip keeps its binding but is dimmed while the layout reads the joystick itself,
    // because the pad bindings have no effect then.
    c.dim_second = pad_off;
    c.capture = capturing_page && game.bind_capture && game.bind_capture->task == i;
    rows.emplace_back(RowItem{std::string(controls::TASK_LABELS[i]), help, std::move(c), 1});
  }
  return rows;
}

// The task rows come first, followed by the layout choice and the four pad settings. The captions
// are rows of their own but do not take the cursor.
std::vector<SettingsRow> controls_rows(const front::Game& game) {
  std::vector<SettingsRow> rows = task_rows(game);
  rows.emplace_back(RowCaption{"Keyboard"});
  const auto& ctl = game.prefs->controls;
  // The active index is held to the last layout, and to 0 when there are none, where size() - 1
  // would wrap round to a huge number.
  rows.emplace_back(RowItem{
      "Layout",
      "The control layout: the presets of the install (Game/*.clo) and Custom. Changing a key "
      "edits Custom.",
      ChoiceControl{layout_names(ctl.layouts),
                    std::min(ctl.active, ctl.layouts.empty() ? 0 : ctl.layouts.size() - 1)},
      1});
  rows.emplace_back(RowCaption{"Controller"});
  static constexpr std::array<std::string_view, 4> HELP = {
      "How far the stick moves before the car steers. Raise it if the car pulls on its own.",
      "How far the triggers move before throttle and brake respond.",
      "Steering per stick travel. Above 100% reaches full lock before the end of the stick.",
      "Strength of the pad's rumble: rough surfaces, kerbs, wheelspin and hits. 0% turns it off.",
  };
  // The value, its range, its label and its help text are matched by position, so the four lists
  // must keep the same order.
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t v = game.prefs->settings.pad_tune[i];
    const auto [lo, hi] = controls::PAD_TUNE_RANGE[i];
    // The bar shows where the value lies within its range, not the percentage itself: in a range
    // of 50 to 200, a value of 125 fills half the bar, (125 - 50) / 150 = 0.5. This needs hi to be
    // above lo.
    rows.emplace_back(
        RowItem{std::string(controls::CTL_TUNE_LABELS[i]), std::string(HELP[i]),
                BarControl{fmt::format("{}%", v), (float(v) - float(lo)) / float(hi - lo)}, 1});
  }
  return rows;
}

// The race may be null; it serves just the HUD page, to work out the scale at which the HUD fits
// canvas_w. A screen without a settings page yields no rows, which makes draw stop early.
std::vector<SettingsRow> page_rows(const front::Game& game, const kelvview::drive::Session* race,
                                   float canvas_w) {
  switch (game.screen) {
    case Screen::Graphics:
    case Screen::PauseGfx:
    case Screen::PauseCam:
      return gfx_page_rows(game, game.screen, std::nullopt);
    case Screen::PauseHud: {
      std::optional<float> fit;
      if (race) {
        // The fitted scale goes to the row views, so the HUD page can take account of the scale
        // that fits and not just the stored one.
        fit = hud::fit_layout(game.prefs->settings, hud::fit_race(game, *race), canvas_w).scale;
      }
      return gfx_page_rows(game, game.screen, fit);
    }
    case Screen::Sound:
    case Screen::PauseSfx:
      return sound_page_rows(game, game.screen == Screen::Sound);
    case Screen::Controls:
    case Screen::PauseControls:
      return controls_rows(game);
    default:
      return {};
  }
}

PageInfo page_info(const front::Game& game) {
  switch (game.screen) {
    case Screen::Graphics: {
      // Without a snapshot the title falls back to the first page, Display. Page 1 and above read
      // Detail.
      const size_t page = game.prefs->display_snapshot ? game.prefs->display_snapshot->page : 0;
      return {icon::MONITOR, fmt::format("Graphics // {}", page >= 1 ? "Detail" : "Display")};
    }
    case Screen::PauseGfx:
      return {icon::MONITOR, "Graphics"};
    case Screen::Sound:
    case Screen::PauseSfx:
      return {icon::VOLUME, "Sound"};
    case Screen::Controls:
    case Screen::PauseControls:
      return {icon::GAMEPAD, "Controls"};
    case Screen::PauseHud:
      return {icon::GAUGE, "HUD"};
    case Screen::PauseCam:
      return {icon::CAMERA, "Camera"};
    default:
      return {};
  }
}

// Builds the line under the item's title. The third item of the Sound screen, which has eight
// items and no captions, gives "SOUND · 3 OF 8"; a page with captions puts " // " and the caption
// after the title.
std::string position_line(std::span<const SettingsRow> rows, std::string_view title,
                          size_t cursor) {
  // The cursor counts selectable items, while rows also holds captions, so it is first turned into
  // a row index.
  const size_t row = item_row(rows, cursor);
  std::string caption;
  // Walks back from the selected row to the nearest caption above it. The test comes before the
  // decrement, so the unsigned index stops cleanly at 0.
  for (size_t i = row + 1; i-- > 0;)
    if (const auto* c = std::get_if<RowCaption>(&rows[i])) {
      caption = " // " + upper(c->text);
      break;
    }
  return fmt::format("{}{} \u00b7 {} OF {}", upper(title), caption, cursor + 1, item_count(rows));
}

// The y of the dashed rule below the help text, in design px from the card's top. The minimum
// keeps the rule still as the cursor moves between rows with short help: at a minimum of 160,
// three lines (144) stay at 160 and four lines move it to 164.
float rule_y(size_t help_lines, Screen screen, const RowControl& control) {
  // The HUD page and the device row have lower minimums because the preview or the outputs list
  // below needs the height.
  const float m = screen == Screen::PauseHud                       ? 124.0f
                  : std::holds_alternative<DeviceControl>(control) ? 152.0f
                                                                   : 160.0f;
  return std::max(84.0f + 20.0f * float(help_lines), m);
}

// x and y are the chip's top left in scaled pixels. The width comes from label_end_x, the same
// measure the callers use to place the next chip, so the two must stay in step.
void draw_option_chip(Batch& b, const MenuLayout& l, std::string_view text, float x, float y,
                      bool selected) {
  const float s = l.scale, px = l.pixel;
  const auto& f = kelvview::ui::font::font(HudFont::Glass);
  const float w = label_end_x(b, s, text);
  // The font metrics are for 16 px, so 15 / 16 gives the line height at size 15. The added 10 is
  // the 5 px of padding above and below the text.
  const float h = ((f.ascent - f.descent) * 15 / 16 + 10) * s;
  Mesh m;
  const auto r = rounded_rect(x, y, w, h, 7 * s);
  if (selected) {
    m.shadow(r, 10 * s, with_alpha(CHIP_GLOW, 0.35f));
    m.fill(r, with_alpha(G_S1, 0.14f), px);
    m.stroke(r, true, l.hairline(), true, with_alpha(G_S1, 0.8f), px);
  } else {
    m.stroke(r, true, l.hairline(), true, with_alpha(G_LINE, 0.18f), px);
  }
  b.mesh(m);
  draw_text_at(b, l, HudFont::Glass, 15, upper(text), x + 11 * s, y + 5 * s,
               selected ? WHITE : G_DIM, 1);
}

namespace {

// The HUD preview below the rule r (design px from the info card's top-left).
void draw_hud_preview(const front::Game& game, Batch& b, const MenuLayout& l, Rect card, float r,
                      GfxRow selected) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  draw_text_at(b, l, HudFont::GlassMed, 11, "PREVIEW \u00b7 LIT: THIS ROW \u00b7 DASHED: HIDDEN",
               card.x + 20 * s, card.y + (r + 8) * s, G_DIM, 1.5f);
  const Rect th = hud_thumbnail(r);
  const float T = th.y, H = th.h, W = th.w, X = th.x;
  // HUD_PIECES is laid out on a canvas 1280 wide, and k shrinks it to the thumbnail: at width 336,
  // k is 0.2625 and a piece 100 wide becomes 26.25 design px.
  const float k = W / 1280;
  const uint32_t lit = hud_lit(selected), shown = hud_pieces_shown(game.prefs->settings);
  Mesh m;
  const auto thumb = rounded_rect(card.x + X * s, card.y + T * s, W * s, H * s, 8 * s);
  m.fill(thumb, with_alpha(THUMB_FILL, 0.55f), px);
  m.stroke(thumb, true, hair, true, with_alpha(G_LINE, 0.3f), px);
  // The rectangles are kept for a second pass, as the labels go into the batch after the whole
  // mesh and so lie on top of the boxes.
  std::array<Rect, HUD_PIECES.size()> rects{};
  for (size_t i = 0; i < HUD_PIECES.size(); ++i) {
    const HudPiece& p = HUD_PIECES[i];
    const Rect q{card.x + (X + p.x * k) * s, card.y + (T + p.y * k) * s, p.w * k * s, p.h * k * s};
    rects[i] = q;
    // The two bits are independent and give four looks: orange or grey for whether the selected
    // row affects the piece, solid or dashed for whether it is shown. A row can thus light a piece
    // that is hidden at present.
    const bool is_lit = (lit >> i) & 1, is_shown = (shown >> i) & 1;
    const auto rr = rounded_rect(q.x, q.y, q.w, q.h, 4 * s);
    if (is_lit) {
      m.shadow(rr, 10 * s, with_alpha(G_ORANGE, 0.5f));
      m.fill(rr, with_alpha(G_ORANGE, 0.16f), px);
      if (is_shown)
        m.stroke(rr, true, hair, true, G_ORANGE, px);
      else
        dashed_rect(m, q.x, q.y, q.w, q.h, 3 * s, 2 * s, hair, G_ORANGE, px);
    } else if (is_shown) {
      m.fill(rr, with_alpha(G_LINE, 0.1f), px);
      m.stroke(rr, true, hair, true, with_alpha(G_LINE, 0.55f), px);
    } else {
      dashed_rect(m, q.x, q.y, q.w, q.h, 3 * s, 2 * s, hair, with_alpha(G_LINE, 0.25f), px);
    }
  }
  b.mesh(m);
  // The floor keeps the labels readable: at the widest thumbnail k is about 0.29 and 22 * k about
  // 6.4, so 8 is used.
  const float em = std::max(22 * k, 8.0f);
  const auto& f = kelvview::ui::font::font(HudFont::Glass);
  for (size_t i = 0; i < HUD_PIECES.size(); ++i) {
    const bool is_lit = (lit >> i) & 1, is_shown = (shown >> i) & 1;
    const Colour c = is_lit ? G_ORANGE : with_alpha(G_TEXT, is_shown ? 1.0f : 0.35f);
    const TextStyle st = text_style(l, HudFont::Glass, em, c, 1);
    const Rect q = rects[i];
    const float w = spaced(b, HudFont::Glass, HUD_PIECES[i].label, st);
    // A line box one em high centred in the rectangle, the text at its cap line.
    const float kk = em * s / 16;
    const float top = q.y + (q.h - em * s) / 2;
    b.text(HudFont::Glass, HUD_PIECES[i].label, q.x + (q.w - w) / 2,
           top + (em * s - (f.ascent - f.descent) * kk) / 2 + (f.ascent - f.cap_height) * kk, st);
  }
}

// The outputs list below the rule r.
void draw_output_list(const front::Game& game, Batch& b, const MenuLayout& l, Rect card, float r) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const auto X = [&](float x) { return card.x + x * s; };
  const auto Y = [&](float y) { return card.y + y * s; };
  draw_text_at(b, l, HudFont::GlassMed, 11, "OUTPUTS", X(20), Y(r + 8), G_DIM, 1.5f);
  const front::SoundOutputs outs = game.sound_outputs();
  const auto& e = outs.entries;
  const size_t n = e.size();
  // Falls back to the first entry when none is selected, so the window starts at the top of the
  // list.
  size_t k = 0;
  for (size_t i = 0; i < n; ++i)
    if (e[i].selected) {
      k = i;
      break;
    }
  const auto [f, counter_text] = output_window(n, k);
  if (counter_text) {
    const std::string& counter = *counter_text;
    const TextStyle st = text_style(l, HudFont::GlassMed, 11, G_DIM, 1.5f);
    // The counter ends at the card's right text edge, 416, so its width without the trailing
    // spacing is taken off.
    b.text(HudFont::GlassMed, counter, X(416) - spaced(b, HudFont::GlassMed, counter, st),
           text_anchor(s, HudFont::GlassMed, 11, Y(r + 8), false, 0), st);
  }
  const float L = r + 30;
  // The empty box is 166 high, the same as six rows at a pitch of 28 with the last one 26 high: 5
  // * 28 + 26.
  if (n == 0) {
    Mesh m;
    dashed_rect(m, X(20), Y(L), 396 * s, 166 * s, 4 * s, 3 * s, hair, with_alpha(G_LINE, 0.22f),
                px);
    b.mesh(m);
    const TextStyle st = text_style(l, HudFont::Glass, 15, with_alpha(G_TEXT, 0.4f), 1.5f);
    const float w = spaced(b, HudFont::Glass, "NO OUTPUTS FOUND", st);
    b.text(HudFont::Glass, "NO OUTPUTS FOUND", X(20) + (396 * s - w) / 2,
           text_anchor(s, HudFont::Glass, 15, Y(L), true, 166), st);
    return;
  }
  // Stops after six rows or at the end of the list, whichever comes first, with f as the offset of
  // the window.
  for (size_t i = 0; i < 6 && f + i < n; ++i) {
    const front::SoundOutputRow& row = e[f + i];
    const float y = L + 28 * float(i);
    const bool unavailable = row.state == front::SoundOutputRow::State::Unavailable;
    Mesh m;
    if (row.selected) {
      const auto rr = rounded_rect(X(20), Y(y), 396 * s, 26 * s, 8 * s);
      m.fill(rr, with_alpha(G_ORANGE, 0.06f), px);
      m.stroke(rr, true, hair, true, with_alpha(G_ORANGE, 0.3f), px);
    }
    const auto dot = circle_points({X(34), Y(y + 13)}, 4 * s);
    // The dot is filled just for an output that is selected and available. A selected output that
    // is unavailable keeps the orange ring with an empty centre.
    if (row.selected && !unavailable) {
      m.shadow(dot, 8 * s, with_alpha(G_ORANGE, 0.8f));
      m.fill(dot, G_ORANGE, px);
    }
    m.stroke(dot, true, hair, true, row.selected ? G_ORANGE : with_alpha(G_LINE, 0.45f), px);
    b.mesh(m);
    // The right limit for the name and the detail. A state tag moves it left by the tag's width
    // and a gap of 10, so the tag has to be drawn before the name is cut.
    float name_end = X(406);
    if (row.state != front::SoundOutputRow::State::None) {
      const float w = draw_output_state(b, l, unavailable, X(406), Y(y + 13));
      name_end = X(406) - w - 10 * s;
    }
    const Colour ink = !row.selected ? G_TEXT : unavailable ? G_DIM : G_ORANGE;
    const TextStyle st = text_style(l, HudFont::Glass, 15, ink, 0.5f);
    const std::string name =
        front::ellipsize(b, HudFont::Glass, st, upper(row.label), name_end - X(48));
    const float adv =
        b.text(HudFont::Glass, name, X(48), text_anchor(s, HudFont::Glass, 15, Y(y), true, 26), st);
    if (row.detail) {
      const TextStyle ds = text_style(l, HudFont::GlassMed, 12, G_DIM, 1);
      // The detail starts 10 px after the drawn name. The advance includes the spacing after the
      // last letter, which is taken off first.
      const float x = X(48) + adv - st.spacing + 10 * s;
      // A long name can use up the whole line; the detail is then left out.
      if (name_end - x > 0) {
        const std::string d =
            front::ellipsize(b, HudFont::GlassMed, ds, upper(*row.detail), name_end - x);
        b.text(HudFont::GlassMed, d, x, text_anchor(s, HudFont::GlassMed, 12, Y(y), true, 26), ds);
      }
    }
  }
}

// The bound chips of a task row below the value heading.
void draw_bound_chips(Batch& b, const MenuLayout& l, Rect card, float v, const BindingControl& c,
                      float pulse) {
  const float s = l.scale;
  // cy is the middle of the 30 px row of chips; the headings are 14 high and so start 7 above it.
  const float h = 30 * s, cy = card.y + (v + 15) * s;
  float x = card.x + 20 * s;
  const std::pair<std::string_view, const BindingChip*> cols[2] = {{"KEY", &c.first},
                                                                   {"PAD", &c.second}};
  for (uint32_t i = 0; i < 2; ++i) {
    // Just the second column, the pad, can be dimmed; the key column keeps its full strength.
    const float alpha = i == 1 && c.dim_second ? 0.35f : 1.0f;
    const float cw = draw_text_at(b, l, HudFont::GlassMed, 11, cols[i].first, x, cy - 7 * s, G_DIM,
                                  1.5f, true, 14);
    x += cw + 12 * s;
    const float w = binding_chip_width(b, s, *cols[i].second, h, c.capture);
    draw_binding_chip(b, l, *cols[i].second, {x, cy, w, h}, i, c.capture, alpha, false);
    x += w + 22 * s;
  }
  if (c.capture)
    draw_text_at(b, l, HudFont::Glass, 15, "PRESS A KEY OR A BUTTON", card.x + 20 * s,
                 card.y + (v + 46) * s, with_alpha(G_ORANGE, 0.55f + 0.45f * pulse), 1);
}

void draw_value_panel(Batch& b, const MenuLayout& l, Rect card, float r, const RowControl& ctl,
                      float pulse) {
  const float s = l.scale;
  draw_text_at(b, l, HudFont::GlassMed, 11, is_binding(ctl) ? "BOUND TO" : "VALUE", card.x + 20 * s,
               card.y + (r + 10) * s, G_DIM, 1.5f);
  const float v = r + 32;
  if (const auto* c = std::get_if<ChoiceControl>(&ctl)) {
    const auto& f = kelvview::ui::font::font(HudFont::Glass);
    // The height of an option chip, its line height plus 10, with a gap of 8 to the next line.
    const float pitch = (f.ascent - f.descent) * 15 / 16 + 18;
    float off = 0, line = 0;
    for (size_t i = 0; i < c->options.size(); ++i) {
      const float w = label_end_x(b, s, c->options[i]) / s;
      // Wraps to a new line when the chip would pass the width of 396. Chips 150 wide start at 0
      // and 158, and the third would end at 316 + 150 = 466, so it wraps. The off > 0 test keeps a
      // chip wider than the line from leaving an empty line before it.
      if (off > 0 && off + w > 396) {
        off = 0;
        line += 1;
      }
      draw_option_chip(b, l, c->options[i], card.x + (20 + off) * s,
                       card.y + (v + line * pitch) * s, i == c->index);
      off += w + 8;
    }
  } else if (const auto* sw = std::get_if<SwitchControl>(&ctl)) {
    draw_option_chip(b, l, "OFF", card.x + 20 * s, card.y + v * s, !sw->on);
    const float w = label_end_x(b, s, "OFF");
    draw_option_chip(b, l, "ON", card.x + 20 * s + w + 8 * s, card.y + v * s, sw->on);
  } else if (const auto* bar = std::get_if<BarControl>(&ctl)) {
    draw_text_at(b, l, HudFont::Glass, 40, bar->text, card.x + 20 * s, card.y + v * s, WHITE, 1,
                 true, 44);
  } else if (const auto* bind = std::get_if<BindingControl>(&ctl)) {
    draw_bound_chips(b, l, card, v, *bind, pulse);
  }
}

}  // namespace

// Draws the row list and the info card and returns whether the selected row is a key binding. race
// may be null, and a screen without rows draws nothing and returns false.
bool draw(const front::Game& game, Batch& b, const MenuLayout& l,
          const kelvview::drive::Session* race, float pulse) {
  const std::vector<SettingsRow> rows = page_rows(game, race, l.width);
  const size_t items = item_count(rows);
  if (items == 0) return false;
  // The stored cursor may lie past the end when a page has become shorter. The check for zero
  // items above keeps items - 1 from wrapping round.
  const size_t cursor = std::min(game.cursor, items - 1);
  draw_rows(game, b, l, ROWS_CARD, 672, LIST_H, rows, cursor, pulse);
  // The reference points into rows, which must stay alive and unchanged until the card is drawn.
  // The clamped cursor makes sure that there is an item.
  const RowItem& item = *item_at(rows, cursor);
  const float s = l.scale, px = l.pixel;
  const Rect card = l.centred_rect(INFO_CARD);
  const PageInfo info = page_info(game);
  {
    Mesh m;
    glass::draw_card(m, l.glass(), card, 12 * s, 0.13f, 0.04f, 0.36f, {10, 26, 0.45f}, 0.35f, false,
                     0);
    b.mesh(m);
  }
  draw_icon(b, info.icon, card.x + 20 * s, card.y + 22.5f * s, 30 * s, WHITE);
  draw_text_at(b, l, HudFont::Glass, 25, upper(item.label), card.x + 62 * s, card.y + 18 * s, WHITE,
               0.5f, true, 26);
  draw_text_at(b, l, HudFont::GlassMed, 11, position_line(rows, info.title, cursor),
               card.x + 62 * s, card.y + 44 * s, G_DIM, 1.5f);
  const TextStyle help_style = text_style(l, HudFont::GlassMed, 15, G_TEXT, 0.5f);
  const std::vector<std::string> lines =
      wrap_text(b, HudFont::GlassMed, help_style, item.help, 396 * s);
  for (size_t i = 0; i < lines.size(); ++i)
    b.text(HudFont::GlassMed, lines[i], card.x + 20 * s,
           text_anchor(s, HudFont::GlassMed, 15, card.y + (78 + 20 * float(i)) * s, true, 20),
           help_style);
  // Depends on the number of wrapped help lines, so the text has to be wrapped before anything
  // below the rule can be placed.
  const float r = rule_y(lines.size(), game.screen, item.control);
  {
    Mesh m;
    m.dashed_line({card.x + 20 * s, card.y + r * s}, {card.x + 416 * s, card.y + r * s}, 6 * s,
                  4 * s, l.hairline(), with_alpha(G_LINE, 0.45f), px);
    b.mesh(m);
  }
  if (game.screen == Screen::PauseHud) {
    // The rows do not carry their GfxRow, so the caption-free list is built again and indexed with
    // the same cursor.
    const std::vector<GfxRow> order = gfx_page_items(game, game.screen);
    draw_hud_preview(game, b, l, card, r, cursor < order.size() ? order[cursor] : GfxRow::HudScale);
  } else if (std::holds_alternative<DeviceControl>(item.control)) {
    draw_output_list(game, b, l, card, r);
  } else {
    draw_value_panel(b, l, card, r, item.control, pulse);
  }
  // The chip appears on the graphics pages while the snapshot's display mode differs from the one
  // in use, as judged by not_applied. Without a snapshot there is nothing pending.
  if ((game.screen == Screen::Graphics || game.screen == Screen::PauseGfx) &&
      game.prefs->display_snapshot &&
      front::not_applied(*game.prefs->display_snapshot, game.prefs->settings)) {
    const TextStyle st = text_style(l, HudFont::Glass, 10, G_ORANGE, 1.5f);
    const float w = spaced(b, HudFont::Glass, "NOT APPLIED", st) + 16 * s;
    // The fixed point is the chip's top right corner; the chip grows to the left with its text.
    const Point right = l.centred(1202, 268);
    const Rect chip{right[0] - w, right[1], w, 18 * s};
    Mesh m;
    const auto rr = rounded_rect(chip.x, chip.y, chip.w, chip.h, 7 * s);
    m.fill(rr, NOT_APPLIED_FILL, px);
    m.stroke(rr, true, l.hairline(), true, with_alpha(G_ORANGE, 0.6f), px);
    b.mesh(m);
    b.text(HudFont::Glass, "NOT APPLIED", chip.x + 8 * s,
           text_anchor(s, HudFont::Glass, 10, chip.y, true, 18), st);
  }
  return is_binding(item.control);
}

// binding is the value returned by draw: a binding row is changed with Confirm, which starts the
// capture, and other rows with Left and Right.
std::vector<HintItem> page_hints(Screen screen, bool binding) {
  using K = HintKey;
  const HintItem change =
      binding ? HintItem{{K::Confirm}, "CHANGE"} : HintItem{{K::Left, K::Right}, "CHANGE"};
  switch (screen) {
    case Screen::Graphics:
      return {{{K::PrevTab, K::NextTab}, "PAGE"},
              {{K::Up, K::Down}, "MOVE"},
              change,
              {{K::Space}, "APPLY"},
              {{K::R}, "DEFAULTS"},
              {{K::Back}, "BACK"}};
    case Screen::Sound:
      return {{{K::PrevTab, K::NextTab}, "PAGES"},
              {{K::Up, K::Down}, "MOVE"},
              change,
              {{K::Back}, "BACK"}};
    case Screen::Controls:
      return {{{K::Up, K::Down}, "MOVE"}, change, {{K::R}, "DEFAULTS"}, {{K::Back}, "BACK"}};
    default:
      return {{{K::Up, K::Down}, "MOVE"}, change, {{K::Back}, "BACK"}};
  }
}

// Draws the page as well as its hints, since the hints need to know which kind of row is selected.
// An open overlay leaves the hint bar out, and a running capture replaces it with the cancel hint.
void draw_hints(const front::Game& game, Batch& batch, const MenuLayout& l, float pulse) {
  const bool binding = draw(game, batch, l, nullptr, pulse);
  if (overlay_open(game)) return;
  if (game.bind_capture) {
    draw_capture_hint(game, batch, l);
    return;
  }
  const std::vector<HintItem> items = page_hints(game.screen, binding);
  draw_hint_bar(batch, l, game.prefs->controls.prompt, items, 640, 626, 1, 28, {});
}

}  // namespace kelvrun::menu_modern::pause_settings

namespace kelvrun::menu_modern {

// Measures the glyphs and the label first, because the row is centred on the canvas, then draws
// them with the same sizes and gaps. A change to a gap has to be made in both passes.
void draw_hint_bar_compact(Batch& batch, const MenuLayout& l, std::span<const CompactKey> keys,
                           std::string_view label) {
  const float s = l.scale;
  const TextStyle label_style =
      text_style(l, HudFont::Glass, 23, {0.662745f, 0.827451f, 0.901961f, 1}, 1);
  float width = 0;
  std::vector<HintGlyph> glyphs;
  for (const CompactKey& k : keys) {
    const HintGlyph g = hint_glyph(k.family, k.key);
    glyphs.push_back(g);
    TextStyle st;
    st.size = 15 * s;
    width += batch.text_width(HudFont::Glyphs, utf8_of(g.code), st) + 3 * s;
  }
  // Takes off the 3 px gap counted after the last glyph and adds the 7 px gap before the label.
  width += -3 * s + 7 * s + batch.text_width(HudFont::Glass, label, label_style) - 0.695652f;
  float x = l.width / 2 - width / 2;
  // The 266 scales with the layout while the 240 does not: a scale of 1 gives 506 and a scale of
  // 0.5 gives 373.
  const float label_y = text_anchor(s, HudFont::Glass, 23, 240 + 266 * s, false, 0);
  // Centres the 15 px glyphs on the height of the 23 px label.
  const float glyph_y = label_y + label_style.size / 2 - 15 * s / 2;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    TextStyle st;
    st.size = 15 * s;
    st.color = glyphs[i].tint;
    x += batch.text(HudFont::Glyphs, utf8_of(glyphs[i].code), x, glyph_y, st);
    if (i + 1 < glyphs.size()) x += 3 * s;
  }
  batch.text(HudFont::Glass, label, x + 7 * s, label_y, label_style);
}

// Shows both ways out of a capture: the keyboard's Back key and the pad's Menu button. The pad
// glyph is the PlayStation one for that family; the other families, the keyboard included, get the
// Xbox one, so a pad key is shown even while the prompts are for the keyboard.
std::array<CompactKey, 2> capture_keys(PromptFamily family) {
  const PromptFamily pad =
      family == PromptFamily::PlayStation ? PromptFamily::PlayStation : PromptFamily::Xbox;
  return {{{PromptFamily::Keyboard, HintKey::Back}, {pad, HintKey::Menu}}};
}

void draw_capture_hint(const front::Game& game, Batch& batch, const MenuLayout& l) {
  const auto keys = capture_keys(game.prefs->controls.prompt);
  draw_hint_bar_compact(batch, l, keys, "CANCEL");
}

}  // namespace kelvrun::menu_modern
