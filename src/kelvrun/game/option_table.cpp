// The option row table and what reads it: the row views of the three kinds
// of page, the page lists and the steps' helpers.

#include "kelvrun/game/option_table.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/classic/gfx_pages.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvview/render/options.hpp"

namespace kelvrun::front {

namespace {

namespace render = kelvview::render;
using R = GfxRow;
using CP = ClassicPage;
using MP = ModernPage;
using V = OptionRowView::Value;
using In = const RowInput&;
using Choice = OptionRowView::Choice;
using Slider = OptionRowView::Slider;
using Switch = OptionRowView::Switch;

// ---- values ----

Choice text(std::string word) {
  // A plain text travels as a choice with a single word and index 0, so read-only rows and the
  // bracketed classic values fit the same value type as real lists.
  return Choice{{std::move(word)}, 0};
}

// The bool becomes the index directly, so the word for false has to stand first. Rows that pass a
// bool field straight to choice() rely on the same order.
Choice off_on(bool on) {
  return choice(std::array{"Off", "On"}, on ? 1 : 0);
}

// A factor as a whole percent, half away from zero; below 0 counts as 0.
uint32_t percent(float factor) {
  // The product is taken in double before rounding. 0.7f is stored slightly below 0.7, so the
  // product is about 69.9999988 and rounds to 70, where a plain cast would cut it to 69.
  const double p = std::round(double(factor) * 100.0);
  // Both ends are tested before the cast, because converting a double outside the range of
  // uint32_t is undefined behaviour in C++. A factor of -0.2 gives p = -20 and so 0, and a huge
  // factor stops at 4294967295.
  return p <= 0.0 ? 0u : p >= 4294967295.0 ? 4294967295u : uint32_t(p);
}

// Gives the label and the bar position for a value that runs from lo to lo + span. The third
// argument is the width of the range, not its upper end: fog strength steps between 20 and 200 and
// passes 20 and 180, so 110 lands at 90 / 180 = 0.5. When the limits of a row's step change, these
// two numbers must change with them.
Slider percent_slider(uint32_t v, float lo, float span) {
  return {fmt::format("{}%", v), (float(v) - lo) / span};
}

// The bar assumes a range of 0 to 100, the same limits the rows using it pass to slide. 40 gives
// "40%" and 0.4; 0 gives the word "Off" with an empty bar.
Slider off_or_percent(uint32_t v) {
  return {v == 0 ? std::string("Off") : fmt::format("{}%", v), float(v) / 100.0f};
}

// The bar shows the index of the stop, not the strength itself, so the four stops 0 to 3 sit
// evenly at 0, 1/3, 2/3 and 1 although the sample counts double. Whether the method is enabled
// affects only the label; the bar keeps the stored strength.
Slider aa_slider(uint32_t strength, bool enabled) {
  return {render::aa_stop_label(strength, enabled), float(render::aa_stop(strength)) / 3.0f};
}

// A text of seconds with its bar: "Off" at 0, else "{} s".
Slider seconds_bar(uint32_t seconds, float full) {
  // The argument full is the number of seconds that fills the bar. With full = 10, a value of 4
  // gives "4 s" and 0.4. The lap delay row uses 10 both here and as the limit of its step, so its
  // bar is full exactly at the last step.
  return {seconds == 0 ? std::string("Off") : fmt::format("{} s", seconds), float(seconds) / full};
}

// The one test for the look of the game in this table. The merged effects choose their word list
// by it, glass() builds on it, and row_shown uses it to choose between its two visibility rules.
bool remaster(const Settings& s) {
  return s.view.graphics_mode == render::GraphicsMode::Remaster;
}

// The glass HUD is drawn: the Remaster look with the modern HUD style.
bool glass(const Settings& s) {
  // Both conditions are needed because modern_hud keeps its stored value while the Classic look is
  // active. The HUD rows call this to decide whether they are dimmed, while their steps test the
  // modern_hud flag of RowStep, so the two answers have to agree for a dimmed row to stay put.
  return remaster(s) && s.view.modern_hud;
}

// An effect with a classic switch and, in the remaster look, a level.
Choice merged(const Settings& s, bool on, size_t level, std::initializer_list<const char*> words) {
  // In the classic look the level is neither shown nor changed, so the row reads plain Off or On.
  // The stored level survives and shows again once the look is Remaster.
  if (!remaster(s)) return off_on(on);
  Choice c;
  for (const char* w : words) c.words.emplace_back(w);
  // Index 0 is reserved for Off, so a level moves up by one. With shadows on and real_shadows true
  // the level is 1 and the index 2, "Real"; with shadows off the index is 0 whatever the level
  // holds. The word list therefore needs one word for Off plus one for each level.
  c.index = on ? level + 1 : 0;
  return c;
}

// A limit outside the list reads as index 1, which the frame limit row words as "60". The step of
// that row also falls back to 60, so a stored 75 is displayed as 60 and steps on from 60.
size_t frame_limit_index(uint32_t limit) {
  const auto it = std::find(FRAME_LIMITS.begin(), FRAME_LIMITS.end(), limit);
  return it == FRAME_LIMITS.end() ? 1 : size_t(it - FRAME_LIMITS.begin());
}

// Turns a sample count into an index for the five words of the texture filter row. 1 has no case
// of its own: it falls to the default together with every unlisted count and reads as index 0,
// "Trilinear".
size_t anisotropy_index(uint32_t samples) {
  switch (samples) {
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 4;
    default:
      return 0;
  }
}

// ---- steps ----

// One step through n values, wrapping; an index out of range counts from its
// remainder.
template <typename T>
void cycle(T& v, size_t n, bool forward) {
  // The casts let the same function step integers and enums. n must not be 0, since the remainder
  // would divide by zero. A stored 7 with n = 3 counts as 1, so it moves to 2 forward or 0 back.
  const size_t i = size_t(v) % n;
  // Going back adds n - 1 instead of subtracting 1, because i is unsigned and 0 - 1 would wrap to
  // a huge number. From 0 with n = 3 it gives (0 + 2) % 3 = 2, the last value.
  v = T(forward ? (i + 1) % n : (i + n - 1) % n);
}

void flip(bool& b) {
  b = !b;
}

// Sliders move left or right and never with Enter.
void slide(uint32_t& v, uint32_t lo, uint32_t hi, uint32_t step, const RowStep& a) {
  // Enter has no direction of its own here, so it leaves the value as it is. Left and right are
  // told apart by the left flag alone.
  if (a.enter) return;
  // The sum is done in signed 64 bits, so a step below zero stays negative until the clamp. 5 - 10
  // gives -5 and clamps to lo; in uint32_t it would wrap to 4294967291 and clamp to hi, sending
  // the slider to the wrong end.
  const int64_t n = int64_t(v) + (a.left ? -int64_t(step) : int64_t(step));
  // The clamp also pulls in a stored value that was out of range before the step. The ends hold
  // and do not wrap, unlike cycle.
  v = uint32_t(std::clamp<int64_t>(n, lo, hi));
}

// Whole seconds, one a step, 0..hi.
void step_seconds(uint32_t& v, int64_t hi, const RowStep& a) {
  // The direction comes from forward() and Enter is not turned away, which is the difference from
  // slide. The value stops at both ends: with hi = 10, stepping forward from 10 leaves 10, and
  // stepping back from 0 leaves 0, thanks to the signed arithmetic.
  v = uint32_t(std::clamp<int64_t>(int64_t(v) + (a.forward() ? 1 : -1), 0, hi));
}

// The merged step of an effect; it leaves the detail presets.
void merge(RowStep& a, bool& on, bool& level) {
  // In the classic look there is no level to move through, so nullptr goes in place of the level.
  // The on flag and the level are two separate settings that the player sees as one list, the list
  // that merged() words.
  step_merged(on, a.remaster ? &level : nullptr, a.forward());
  a.custom = true;
}

// An anti-aliasing strength moves between the four stops.
void step_aa_strength(uint32_t& strength, const RowStep& a) {
  // Enter does nothing here, as with the other sliders, so only left and right change the
  // strength.
  if (a.enter) return;
  // The step works on the index of the stop, because the strengths are not evenly spaced. At stop
  // 3, right gives 4 and clamps back to 3; at stop 0, left stays at 0.
  const int64_t stop =
      std::clamp<int64_t>(int64_t(render::aa_stop(strength)) + (a.left ? -1 : 1), 0, 3);
  // Writing back from the table means that after a step the strength is one of the four listed
  // values, even if a value between two stops was stored before. The clamp above keeps the index
  // inside the table.
  strength = render::AA_STOP_STRENGTH[size_t(stop)];
}

// One of a list of values; a value outside the list counts as `other`.
template <typename T, size_t N>
void step_in_list(T& v, const std::array<T, N>& list, T other, bool forward) {
  // The list, the value and the fallback share the type T, so all three arguments must have
  // exactly the same type. That is why callers write 60u and uint16_t(16).
  auto it = std::find(list.begin(), list.end(), v);
  // The value is replaced by the fallback before the step, so the step starts from the fallback
  // and does not stop on it. With the list 1, 2, 4, 8, 16 and the fallback 16, a stored 3 counts
  // as 16 and a forward step wraps to 1. The fallback should be in the list; if it is not, i
  // becomes N and cycle treats that as index 0.
  if (it == list.end()) it = std::find(list.begin(), list.end(), other);
  size_t i = size_t(it - list.begin());
  cycle(i, N, forward);
  v = list[i];
}

// Steps through the sizes that belong to the current ratio and wraps at the ends. Only the pending
// settings change; the settings in use are not passed in at all.
void step_resolution(Settings& shown, bool forward) {
  const auto list = resolutions(shown.wide);
  auto it = std::find(list.begin(), list.end(), shown.resolution);
  // A size that is not in the list counts as the first entry, so a forward step goes to the second
  // one. The modern value of the resolution row also falls back to index 0, which keeps the
  // display and the step at the same starting point. The list must have at least one entry for
  // cycle.
  size_t i = it == list.end() ? 0 : size_t(it - list.begin());
  cycle(i, list.size(), forward);
  shown.resolution = list[i];
}

// After a ratio switch: the largest entry of the new list no taller than
// the current height, else the list's first entry.
void fit_resolution(Settings& shown) {
  // The list is looked up from shown.wide, so the ratio has to be flipped before this is called.
  // Called earlier, it would fit the size to the old ratio.
  const auto list = resolutions(shown.wide);
  Resolution pick = list.front();
  // The loop does not stop at the first match: the last entry that fits wins. That is the tallest
  // one only while the list rises by height. With heights 600, 768 and 1080 and a current height
  // of 800, pick moves from 600 to 768 and then stays.
  for (const Resolution& r : list)
    if (r.height <= shown.resolution.height) pick = r;
  shown.resolution = pick;
}

// The six HUD pieces: race clock, lap clock, best lap, cluster, lap, place.
// The first change of a piece turns the information level's pieces into
// Custom ones.
void hud_piece(Settings& s, GfxRow row) {
  // Level 3 is Custom, where the six stored flags count by themselves. At any other level the
  // flags may hold old values, so they are first overwritten with what the level stands for and
  // only then is one flipped. Flipping first would lose the player's change under the overwrite.
  if (s.info_detail != 3) {
    const size_t level = s.info_detail;
    const bool all = level == 2, selective = level == 1;
    // The three entries are the race clock, the lap clock and the best lap, in that order. At
    // level 1 this gives off, on, off, with the cluster and the lap counter on and the place off.
    // If the player then changes the best lap row, the clocks end as off, on, on and the other
    // pieces look as they did.
    s.hud_clocks = {all, all || selective, all};
    s.hud_cluster = all || selective;
    s.hud_lap = all || selective;
    s.hud_pos = all;
    // Setting Custom last closes the conversion: the next change finds level 3, skips this block
    // and flips its piece directly.
    s.info_detail = 3;
  }
  switch (row) {
    case GfxRow::HudCluster:
      flip(s.hud_cluster);
      break;
    case GfxRow::HudClock:
      flip(s.hud_clocks[0]);
      break;
    case GfxRow::HudLapClock:
      flip(s.hud_clocks[1]);
      break;
    case GfxRow::HudBest:
      flip(s.hud_clocks[2]);
      break;
    case GfxRow::HudLap:
      flip(s.hud_lap);
      break;
    default:
      // The place row has no case of its own, so any row that is not one of the five above would
      // flip hud_pos too. Call this only with the six piece rows.
      flip(s.hud_pos);
      break;
  }
}

// The road map level Selective (LEVELS).
constexpr size_t SELECTIVE = 1;

// Off, Nearby (Selective), All cars.
void map_step(Settings& s, const RowStep& a) {
  // Two settings are read as one position from 0 to 2. hud_map decides first: when it is off the
  // position is 0 whatever road_map holds. When it is on, every level other than Selective counts
  // as 2. The value function of the map row uses the same rule.
  int64_t i = !s.hud_map ? 0 : s.road_map == SELECTIVE ? 1 : 2;
  // Enter goes round, 0, 1, 2 and back to 0, so all three states can be reached with one key. Left
  // and right stop at the ends.
  if (a.enter)
    i = (i + 1) % 3;
  else
    i = std::clamp<int64_t>(i + (a.left ? -1 : 1), 0, 2);
  // Both settings are written together so that they cannot contradict each other after a step.
  // With the map off and road_map at 2, a step right goes from position 0 to 1 and stores
  // Selective with the map on; the old level 2 is not brought back.
  s.road_map = size_t(i);
  s.hud_map = i != 0;
}

// ---- the table ----

// By row number. Rows 0..68 have a value; 69..85 are the HUD page's own and
// show only there. Page places count in tens so that a row can go between two.
constexpr OptionRow ROWS[] = {
    {.row = R::RenderDevice,
     .caption = "Render device:",
     .help = "The graphics card the game draws with. Read only.",
     .value = [](In i) -> V { return text(std::string(i.adapter)); },
     .classic_look = true,
     .classic = {CP::Screen, 0}},
    {.row = R::Monitor,
     .caption = "Primary screen:",
     .help = "The screen the game opens on in fullscreen. Takes effect on Apply or OK.",
     .value = [](In i) -> V {
       // The empty list is tested first because size() - 1 is unsigned and would wrap on 0. The
       // stored index is limited to the last name, since it may come from a time when more screens
       // were connected.
       const auto& names = i.monitors;
       return text(names.empty()
                       ? std::string("< Default >")
                       : fmt::format("< {} >", names[std::min(i.shown.monitor, names.size() - 1)]));
     },
     .modern_value = [](In i) -> V {
       // The modern list owns its words, so the names are copied into strings. The placeholder is
       // added before the index is worked out, which guarantees at least one entry and makes
       // size() - 1 valid.
       std::vector<std::string> names(i.monitors.begin(), i.monitors.end());
       if (names.empty()) names.push_back("Default");
       const size_t index = std::min(i.shown.monitor, names.size() - 1);
       return Choice{std::move(names), index};
     },
     .step =
         [](RowStep& a) {
           // At least one monitor is assumed, so that cycle does not divide by zero when none is
           // reported.
           const size_t n = std::max<size_t>(a.monitors, 1);
           // The index is limited first so that the step starts from the screen the row displays.
           // With two monitors and a stored 2, the row displays index 1, and a forward step gives
           // 0. Without this line cycle would take 2 % 2 = 0 and move to 1, the name already on
           // display.
           a.shown.monitor = std::min(a.shown.monitor, n - 1);
           cycle(a.shown.monitor, n, a.forward());
         },
     .reset = [](Settings&, Settings& shown, const Settings& d) { shown.monitor = d.monitor; },
     .classic_look = true,
     .classic = {CP::Display, 0},
     .modern = {MP::Display, 0}},
    {.row = R::ScreenMode,
     .caption = "Screen mode:",
     .help = "Play in a window or fullscreen. Takes effect on Apply or OK.",
     .value = [](In i) -> V {
       // The value is read from shown and the step writes to shown, not to settings. These are the
       // pending display choices, which is why the help text says they take effect on Apply or OK.
       // Rows that write to settings have no such wait in their text.
       return choice(std::array{"Window", "Fullscreen"}, i.shown.fullscreen);
     },
     .step = [](RowStep& a) { flip(a.shown.fullscreen); },
     .reset = [](Settings&, Settings& shown,
                 const Settings& d) { shown.fullscreen = d.fullscreen; },
     .classic_look = true,
     .classic = {CP::Display, 10},
     .modern = {MP::Display, 10}},
    {.row = R::ScreenRatio,
     .caption = "Screen ratio:",
     .help = "4:3 like the original, or 16:9 widescreen. Takes effect on Apply or OK.",
     .value = [](In i) -> V {
       return choice(std::array{"4:3", "16:9"}, i.shown.wide);
     },
     .step = [](RowStep& a) { flip(a.shown.wide), fit_resolution(a.shown); },
     .reset = [](Settings&, Settings& shown,
                 const Settings& d) { shown.wide = d.wide, shown.resolution = d.resolution; },
     .classic_look = true,
     .classic = {CP::Display, 20},
     .modern = {MP::Display, 20}},
    {.row = R::MenuPicture,
     .caption = "Menu picture:",
     .help =
         "The classic menus: Stretch fills the window like the original on its monitor, Keep shape "
         "keeps the 16:10 picture with black bars.",
     .value = [](In i) -> V {
       // The bool is used as the index, so false must match the first word. Swapping the two words
       // would invert the row without touching the step.
       return choice(std::array{"Keep shape", "Stretch"}, i.settings.menu_stretch);
     },
     .step = [](RowStep& a) { flip(a.settings.menu_stretch); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.menu_stretch = d.menu_stretch; },
     .classic_look = true,
     .classic = {CP::Display, 30},
     .modern = {MP::Display, 30}},
    {.row = R::Resolution,
     .caption = "Resolution:",
     .classic_caption = "Screen size:",
     .help = "The size of the window or fullscreen mode. Takes effect on Apply or OK.",
     .value = [](In i) -> V {
       // The classic pages get one text with arrows drawn as characters, not a list. The whole
       // list exists only in the modern value below.
       return text(fmt::format("< {}x{} >", i.shown.resolution.width, i.shown.resolution.height));
     },
     .modern_value = [](In i) -> V {
       const auto sizes = resolutions(i.shown.wide);
       // Index 0 stands when no entry matches, the same starting point step_resolution uses for an
       // unknown size. Width and height must both match, so two entries with equal heights are
       // told apart.
       size_t index = 0;
       for (size_t k = 0; k < sizes.size(); ++k)
         if (sizes[k].width == i.shown.resolution.width &&
             sizes[k].height == i.shown.resolution.height)
           index = k;
       // The words are built from the same list that was searched, so the index fits them without
       // conversion.
       return Choice{resolution_words(sizes), index};
     },
     .step = [](RowStep& a) { step_resolution(a.shown, a.forward()); },
     .reset = [](Settings&, Settings& shown,
                 const Settings& d) { shown.wide = d.wide, shown.resolution = d.resolution; },
     .classic_look = true,
     .classic = {CP::Screen, 10},
     .modern = {MP::Display, 50}},
    {.row = R::VSync,
     .caption = "VSync:",
     .help = "Waits for the monitor's refresh: no tearing, but more input lag. Takes effect on "
             "Apply or OK.",
     .value = [](In i) -> V { return off_on(i.shown.vsync); },
     .step = [](RowStep& a) { flip(a.shown.vsync); },
     .reset = [](Settings&, Settings& shown, const Settings& d) { shown.vsync = d.vsync; },
     .classic_look = true,
     .classic = {CP::Display, 40},
     .modern = {MP::Display, 60}},
    {.row = R::FrameLimit,
     .caption = "Frame limit:",
     .help =
         "Caps the frame rate to save power and heat. The race simulation does not depend on it.",
     .value = [](In i) -> V {
       // These words run parallel to FRAME_LIMITS: frame_limit_index returns a position in that
       // list and this array puts a word on it. A limit added to one must be added at the same
       // place in the other.
       return choice(std::array{"30", "60", "90", "120", "240", "Unlimited"},
                     frame_limit_index(i.settings.frame_limit));
     },
     .step =
         [](RowStep& a) { step_in_list(a.settings.frame_limit, FRAME_LIMITS, 60u, a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.frame_limit = d.frame_limit; },
     .classic_look = true,
     .classic = {CP::Display, 50},
     .modern = {MP::Display, 70}},
    {.row = R::Brightness,
     .caption = "Brightness:",
     .help = "Overall brightness of the 3D view.",
     .value = [](In i) -> V {
       return text(fmt::format("< {}% >", percent(i.settings.view.brightness)));
     },
     .modern_value = [](In i) -> V {
       // The modern page shows a bar where the classic page shows only text. The bar covers 0.5 to
       // 2.0, the limits of the step below, so 0.5 is empty, 1.25 is (1.25 - 0.5) / 1.5 = 0.5 and
       // 2.0 is full.
       const float b = i.settings.view.brightness;
       const double p = std::round(double(b) * 100.0);
       return Slider{fmt::format("{}%", kelv_data::num::sat_cast<uint32_t>(p)), (b - 0.5f) / 1.5f};
     },
     .step =
         [](RowStep& a) {
           float& b = a.settings.view.brightness;
           // Clamping after the addition makes the ends hold: 1.95 + 0.1 goes past the limit and
           // becomes 2.0. The step follows forward() and does not look at enter, so it differs
           // from the rows that use slide.
           b = std::clamp(b + (a.forward() ? 0.1f : -0.1f), 0.5f, 2.0f);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.brightness = d.view.brightness; },
     .classic_look = true,
     .classic = {CP::Screen, 20},
     .modern = {MP::Display, 120}},
    {.row = R::CdMusic,
     .caption = "CD music:",
     .help = "Plays the CD soundtrack in menus and races.",
     .value = [](In i) -> V { return off_on(i.settings.cd_music); },
     .step = [](RowStep& a) { flip(a.settings.cd_music); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.cd_music = d.cd_music; },
     .classic_look = true,
     .classic = {CP::Display, 110}},
    {.row = R::DetailMode,
     .caption = "Detail mode:",
     .classic_caption = "Graphic detail:",
     .help = "Presets for the options below. Changing any of them makes the mode Custom.",
     .value = [](In i) -> V { return choice(DETAIL_MODES, i.settings.detail_mode); },
     .step =
         [](RowStep& a) {
           // The mode must move before the preset is applied, because apply_detail_mode takes no
           // argument and works from the settings object, which has to hold the new mode by then.
           // This step does not set custom: choosing a preset is the opposite of leaving one.
           cycle(a.settings.detail_mode, DETAIL_MODES.size(), a.forward());
           a.settings.apply_detail_mode();
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.detail_mode = d.detail_mode; },
     .classic_look = true,
     .classic = {CP::Screen, 70},
     .modern = {MP::Detail, 20}},
    {.row = R::Shadows,
     .caption = "Shadows:",
     .help = "Shadows of the cars on the track. Classic: the original's projected shadow. Real "
             "(Remaster): "
             "sun shadows from a shadow map, on the world and the cars.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       // The level is a bool here and converts to 0 or 1. Shadows on with real_shadows off gives
       // index 1, "Classic"; with it on, index 2, "Real". The other effects with a classic and a
       // remaster form follow the same pattern.
       return merged(i.settings, v.shadows, v.real_shadows, {"Off", "Classic", "Real"});
     },
     .step = [](RowStep& a) { merge(a, a.settings.view.shadows, a.settings.view.real_shadows); },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           // The switch and its level are reset together, also in the classic look where only the
           // switch can be seen. Otherwise the Remaster look could return with a level the reset
           // was meant to clear.
           s.view.shadows = d.view.shadows, s.view.real_shadows = d.view.real_shadows;
         },
     .classic_look = true,
     .classic = {CP::Screen, 120},
     .modern = {MP::Detail, 120}},
    {.row = R::Halos,
     .caption = "Halos:",
     .help = "Glows around lamps, car lights and track lights. Classic: the original halo sprites. "
             "Smooth "
             "(Remaster): computed glows with a lens starburst; with bloom they glow like other "
             "lights.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       return merged(i.settings, v.halos, v.smooth_halos, {"Off", "Classic", "Smooth"});
     },
     .step = [](RowStep& a) { merge(a, a.settings.view.halos, a.settings.view.smooth_halos); },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.view.halos = d.view.halos, s.view.smooth_halos = d.view.smooth_halos;
         },
     .classic_look = true,
     .classic = {CP::Screen, 110},
     .modern = {MP::Detail, 150}},
    {.row = R::Fog,
     .caption = "Fog:",
     .help = "Distance fog in the track's colour; hides the far clipping plane. Enhanced "
             "(Remaster): fog in "
             "the sky's horizon colour with a start and full distance set per track, a height haze "
             "in low "
             "ground, a glow towards the sun, and the sky fogged to match. Volumetric (Remaster, "
             "HDR): the "
             "same as a 3D volume that the street lamps light up.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       // Fog has three levels instead of two, so the style itself is the level. The values of
       // FogStyle must follow the order of the words after "Off": Volumetric as value 2 gives
       // index 3.
       return merged(i.settings, v.fog, size_t(v.fog_style),
                     {"Off", "Classic", "Enhanced", "Volumetric"});
     },
     .step =
         [](RowStep& a) {
           auto& v = a.settings.view;
           if (!a.remaster) {
             // The classic look switches only the fog and leaves fog_style as it is, so a style
             // chosen in the Remaster look returns with it. The merge helper is not used because
             // its level is a bool and cannot hold three styles.
             flip(v.fog);
           } else {
             // The switch and the style are joined into one index from 0 to 3, stepped, and split
             // again. From Volumetric the index is 3, a forward step gives 0, and the fog goes
             // off.
             size_t i = v.fog ? size_t(v.fog_style) + 1 : 0;
             cycle(i, 4, a.forward());
             v.fog = i != 0;
             // Off stores style 0, and the test avoids 0 - 1 on an unsigned index. Stepping back
             // from Off gives index 3, so the fog comes on with style 2, Volumetric.
             v.fog_style = render::FogStyle(i == 0 ? 0 : i - 1);
           }
         },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.view.fog = d.view.fog, s.view.fog_style = d.view.fog_style;
         },
     .classic_look = true,
     .classic = {CP::Detail, 20},
     .modern = {MP::Detail, 170}},
    {.row = R::CarShading,
     .caption = "Carshading:",
     .help =
         "Flat (Classic): every polygon one even colour, no sun shading. Gouraud: plain lit paint. "
         "Reflection: the sky and track mirrored in the paint. Enhanced (Remaster): cube-mapped "
         "reflections of the real surroundings.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       // The two looks have different lists, so the same index means different things: 1 is
       // Gouraud in the classic look and Reflection in the Remaster look. Nothing may carry an
       // index from one look to the other.
       if (!remaster(i.settings))
         return choice(std::array{"Flat", "Gouraud", "Reflection"}, size_t(v.car_shading));
       // car_paint is tested first, because Enhanced is stored as Reflection plus car_paint and
       // would otherwise read as plain Reflection. Flat has no word here and falls to index 0, so
       // it reads as Gouraud.
       return choice(std::array{"Gouraud", "Reflection", "Enhanced"},
                     v.car_paint                                       ? 2
                     : v.car_shading == render::CarShading::Reflection ? 1
                                                                       : 0);
     },
     .step =
         [](RowStep& a) {
           auto& v = a.settings.view;
           if (!a.remaster) {
             cycle(v.car_shading, 3, a.forward());
             // car_paint has meaning only on top of Reflection. Left on after a step to Flat or
             // Gouraud, it would make the Remaster list read Enhanced, since that list tests
             // car_paint before the shading.
             if (v.car_shading != render::CarShading::Reflection) v.car_paint = false;
           } else {
             // The index is built by the same rule as the value above, so a step starts from the
             // word on screen. A stored Flat counts as 0, and the first forward step leads to
             // Reflection.
             size_t i = v.car_paint ? 2 : v.car_shading == render::CarShading::Reflection ? 1 : 0;
             cycle(i, 3, a.forward());
             // Both fields are written from the new index. Enhanced is index 2 and stores
             // Reflection with car_paint on, so the classic look reads it as Reflection. One more
             // forward step wraps to 0 and stores Gouraud with car_paint off.
             v.car_shading = i == 0 ? render::CarShading::Gouraud : render::CarShading::Reflection;
             v.car_paint = i == 2;
           }
           // Set for both looks, because either branch has changed an option that belongs to a
           // detail preset.
           a.custom = true;
         },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.view.car_shading = d.view.car_shading, s.view.car_paint = d.view.car_paint;
         },
     .classic_look = true,
     .classic = {CP::Screen, 180},
     .modern = {MP::Detail, 60}},
    {.row = R::TrackDetail,
     .caption = "Track detail:",
     .classic_caption = "Trackdetail:",
     .help = "Medium leaves out the objects along the track (signs, props, moving scenery) as the "
             "original "
             "did on slow machines. Only stored for now.",
     .value = [](In i) -> V { return choice(TRACK_DETAILS, i.settings.track_detail); },
     .step = [](RowStep& a) { cycle(a.settings.track_detail, 2, true), a.custom = true; },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.track_detail = d.track_detail; },
     .classic_look = true,
     .classic = {CP::Screen, 160}},
    {.row = R::CarDetail,
     .caption = "Car detail:",
     .classic_caption = "Cardetail:",
     .help = "How detailed the car bodies are: Low and Medium switch to simpler meshes sooner as "
             "the cars "
             "get farther away.",
     .value = [](In i) -> V {
       return choice(std::array{"Low", "Medium", "High"}, size_t(i.settings.view.car_detail));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.car_detail, 3, a.forward()), a.custom = true; },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.car_detail = d.view.car_detail; },
     .classic_look = true,
     .classic = {CP::Screen, 170}},
    {.row = R::SkidMarks,
     .caption = "Skid marks:",
     .classic_caption = "Skidmarks:",
     .help = "Tyre marks left on the road when the cars slide. Classic: the original flat marks. "
             "Detailed "
             "(Remaster): soft marks with tread streaks that fade at the ends, a tread imprint on "
             "grass and "
             "gravel.",
     .value = [](In i) -> V {
       // The switch lies in the settings themselves and the level in their view part. The step and
       // the reset of this row therefore each touch both places.
       return merged(i.settings, i.settings.skid_marks, i.settings.view.detailed_skids,
                     {"Off", "Classic", "Detailed"});
     },
     .step = [](RowStep& a) { merge(a, a.settings.skid_marks, a.settings.view.detailed_skids); },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.skid_marks = d.skid_marks, s.view.detailed_skids = d.view.detailed_skids;
         },
     .classic_look = true,
     .classic = {CP::Screen, 130},
     .modern = {MP::Detail, 210}},
    {.row = R::NamePlates,
     .caption = "Name plates:",
     .classic_caption = "Nameplates:",
     .classic_words = {"Off"},
     .help = "Driver names above the other cars: none, flat, or see-through.",
     .modern_help =
         "Driver names above the other cars. Flat is plain text; See-through draws small glass "
         "plates (Modern HUD).",
     .value = [](In i) -> V { return choice(PLATES, i.settings.name_plates); },
     .modern_value = [](In i) -> V {
       // The modern page has three words of its own, so the index is limited to 2 and a higher
       // stored value reads as "See-through". The step goes by the size of PLATES, so this array
       // has to stay in line with that list.
       return choice(std::array{"Off", "Flat", "See-through"},
                     std::min<size_t>(i.settings.name_plates, 2));
     },
     .step =
         [](RowStep& a) {
           cycle(a.settings.name_plates, PLATES.size(), a.forward()), a.custom = true;
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.name_plates = d.name_plates; },
     .classic_look = true,
     .classic = {CP::Screen, 140},
     .modern = {MP::Rivals, 0},
     .preview = 1u << 8},
    {.row = R::SkyImage,
     .caption = "Sky image:",
     .classic_caption = "Background:",
     .classic_words = {"Blank", "Picture"},
     .help = "The sky picture. Off draws a plain colour.",
     .value = [](In i) -> V {
       // On a classic page the first two words are replaced by "Blank" and "Picture" through
       // classic_words. In the Remaster look the third word keeps its text, as the row gives no
       // replacement for it.
       const auto& v = i.settings.view;
       return merged(i.settings, v.sky_image, v.sky_hdri, {"Off", "Classic", "HDRI"});
     },
     .step = [](RowStep& a) { merge(a, a.settings.view.sky_image, a.settings.view.sky_hdri); },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.view.sky_image = d.view.sky_image, s.view.sky_hdri = d.view.sky_hdri;
         },
     .classic_look = true,
     .classic = {CP::Screen, 150},
     .modern = {MP::Detail, 200}},
    {.row = R::MotionBlur,
     .caption = "Motion blur:",
     .help = "Blurs the view at speed. Classic: the original's frame blend. Velocity (Remaster): "
             "per-pixel "
             "blur from the camera and car motion.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       return merged(i.settings, v.motion_blur, v.velocity_blur, {"Off", "Classic", "Velocity"});
     },
     .step =
         [](RowStep& a) { merge(a, a.settings.view.motion_blur, a.settings.view.velocity_blur); },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.view.motion_blur = d.view.motion_blur, s.view.velocity_blur = d.view.velocity_blur;
         },
     .classic_look = true,
     .classic = {CP::Screen, 200},
     .modern = {MP::Detail, 310}},
    {.row = R::Smoke,
     .caption = "Smoke:",
     .help = "Tyre smoke when the cars slide or spin their wheels.",
     .value = [](In i) -> V { return off_on(i.settings.view.smoke); },
     .step = [](RowStep& a) { flip(a.settings.view.smoke), a.custom = true; },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.smoke = d.view.smoke; },
     .classic_look = true,
     .classic = {CP::Screen, 100},
     .modern = {MP::Detail, 220}},
    {.row = R::Sparks,
     .caption = "Sparks:",
     .help = "Sparks when cars scrape walls or each other.",
     .value = [](In i) -> V { return off_on(i.settings.view.sparks); },
     .step = [](RowStep& a) { flip(a.settings.view.sparks), a.custom = true; },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.sparks = d.view.sparks; },
     .classic_look = true,
     .classic = {CP::Screen, 90},
     .modern = {MP::Detail, 230}},
    {.row = R::LensFlares,
     .caption = "Lens flares:",
     .classic_caption = "Lensflares:",
     .help = "Lens flares when looking into the sun. Classic: the original flare textures. Smooth "
             "(Remaster): computed flares from lamps, car lights and blinkers, with streaks and "
             "ghosts.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       return merged(i.settings, v.lens_flares, v.smooth_flares, {"Off", "Classic", "Smooth"});
     },
     .step =
         [](RowStep& a) { merge(a, a.settings.view.lens_flares, a.settings.view.smooth_flares); },
     .reset =
         [](Settings& s, Settings&, const Settings& d) {
           s.view.lens_flares = d.view.lens_flares, s.view.smooth_flares = d.view.smooth_flares;
         },
     .classic_look = true,
     .classic = {CP::Screen, 80},
     .modern = {MP::Detail, 160}},
    // The defaults key keeps the graphics mode.
    {.row = R::GraphicsMode,
     .caption = "Graphics mode:",
     .help = "Classic draws like the 1998 original. Remaster adds modern options to this page and "
             "a modern "
             "style to some of the original ones.",
     .value = [](In i) -> V {
       return choice(std::array{"Classic", "Remaster"}, remaster(i.settings));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.graphics_mode, 2, true); },
     .classic_look = true,
     .classic = {CP::Detail, 0},
     .modern = {MP::Detail, 0}},
    {.row = R::ModeSwitch,
     .caption = "Mode switch:",
     .help = "Instant swaps the graphics mode at once. Dissolve fades the old look out over the "
             "new one for "
             "0.3 s when F9 is pressed.",
     .value = [](In i) -> V {
       return choice(std::array{"Instant", "Dissolve"}, i.settings.mode_dissolve);
     },
     .step = [](RowStep& a) { flip(a.settings.mode_dissolve); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.mode_dissolve = d.mode_dissolve; },
     .classic_look = true,
     .classic = {CP::Detail, 10},
     .modern = {MP::Detail, 10}},
    {.row = R::DynamicLights,
     .caption = "Dynamic lights:",
     .help = "Blinkers and flashing cones light up the cars and the road around them.",
     .value = [](In i) -> V { return Switch{i.settings.view.dynamic_lights}; },
     .step = [](RowStep& a) { flip(a.settings.view.dynamic_lights); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.dynamic_lights = d.view.dynamic_lights; },
     .classic = {CP::Detail, 70},
     .modern = {MP::Detail, 90}},
    {.row = R::LocalLight,
     .caption = "Local light:",
     .help =
         "The cars and roadside objects take their fill light from the track around them: darker "
         "in "
         "tunnels and under bridges, tinted by lit walls and grass nearby. Off: the same sky light "
         "everywhere. The first race on a track works it out in the background: it fades in after "
         "a few "
         "seconds.",
     .value = [](In i) -> V { return Switch{i.settings.view.local_light}; },
     .step = [](RowStep& a) { flip(a.settings.view.local_light); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.local_light = d.view.local_light; },
     .classic = {CP::Detail, 80},
     .modern = {MP::Detail, 100}},
    {.row = R::TexturePack,
     .caption = "Texture pack:",
     .help = "Your own upscaled textures, normal maps and roughness maps from remaster/textures in "
             "the game "
             "folder, drawn over the original art where you have them. Off: the original textures. "
             "Does "
             "nothing when the folder has no files.",
     .value = [](In i) -> V { return Switch{i.settings.view.texture_pack}; },
     .step = [](RowStep& a) { flip(a.settings.view.texture_pack); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.texture_pack = d.view.texture_pack; },
     .classic = {CP::Detail, 90},
     .modern = {MP::Detail, 110}},
    {.row = R::RenderAa,
     .caption = "Render AA:",
     .help =
         "Anti-aliasing while the scene is drawn: MSAA smooths polygon edges, SSAA draws the whole "
         "scene at a higher resolution and shrinks it (cleanest, very costly). Combines with the "
         "post-processing method.",
     .value = [](In i) -> V {
       // The index is limited to the last word, so a stored kind above 2 reads as "SSAA" and does
       // not reach past the array.
       return choice(std::array{"Off", "MSAA", "SSAA"},
                     std::min<size_t>(size_t(i.settings.view.render_aa), 2));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.render_aa, 3, a.forward()); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.render_aa = d.view.render_aa; },
     .classic = {CP::Display, 60},
     .modern = {MP::Display, 80}},
    {.row = R::RenderAaStrength,
     .caption = "Render AA strength:",
     .help = "How many samples per pixel the render-stage method takes: 2x, 4x, 8x or 16x. MSAA "
             "uses the "
             "most the graphics card supports; SSAA draws that many times the pixels (16x is four "
             "times the "
             "width and height, kept within a memory budget). Higher costs more GPU time.",
     .value = [](In i) -> V {
       // The row is hidden while the method is off, but option_view does not ask about that. The
       // enabled flag is passed on so that a view built in that state can still carry a fitting
       // label.
       const auto& v = i.settings.view;
       return aa_slider(v.render_aa_strength, v.render_aa != render::RenderAaKind::Off);
     },
     .step = [](RowStep& a) { step_aa_strength(a.settings.view.render_aa_strength, a); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.render_aa_strength = d.view.render_aa_strength; },
     .hidden = [](const Settings& s) { return s.view.render_aa == render::RenderAaKind::Off; },
     .classic = {CP::Display, 70},
     .modern = {MP::Display, 90}},
    {.row = R::PostAa,
     .caption = "Post AA:",
     .help =
         "Anti-aliasing of the finished image. FXAA is the cheapest and softest, SMAA is sharper, "
         "TAA "
         "is the most stable in motion but can smear fast detail. Combines with the render-stage "
         "method.",
     .value = [](In i) -> V {
       return choice(std::array{"Off", "FXAA", "SMAA", "TAA"}, size_t(i.settings.view.post_aa));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.post_aa, 4, a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.post_aa = d.view.post_aa; },
     .classic = {CP::Display, 80},
     .modern = {MP::Display, 100}},
    {.row = R::PostAaStrength,
     .caption = "Post AA strength:",
     .help = "Quality in four steps, 2x to 16x. FXAA: how much sub-pixel detail is smoothed. SMAA: "
             "preset "
             "Low to Ultra. TAA: how much of the previous frame is kept.",
     .value = [](In i) -> V {
       const auto& v = i.settings.view;
       return aa_slider(v.post_aa_strength, v.post_aa != render::PostAaKind::Off);
     },
     .step = [](RowStep& a) { step_aa_strength(a.settings.view.post_aa_strength, a); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.post_aa_strength = d.view.post_aa_strength; },
     .hidden = [](const Settings& s) { return s.view.post_aa == render::PostAaKind::Off; },
     .classic = {CP::Display, 90},
     .modern = {MP::Display, 110}},
    {.row = R::TextureFilter,
     .caption = "Texture filter:",
     .help = "Keeps textures sharp at shallow angles, like the road ahead.",
     .value = [](In i) -> V {
       // The five words match the results 0 to 4 of anisotropy_index. The step below keeps its own
       // list of the sample counts in the same order, so a new level needs a change in all three
       // places.
       return choice(std::array{"Trilinear", "Aniso 2x", "4x", "8x", "16x"},
                     anisotropy_index(i.settings.view.anisotropy));
     },
     .step =
         [](RowStep& a) {
           // The element type has to be uint16_t like the setting itself, because step_in_list
           // takes the value, the list and the fallback as one type T.
           constexpr std::array<uint16_t, 5> levels = {1, 2, 4, 8, 16};
           step_in_list(a.settings.view.anisotropy, levels, uint16_t(16), a.forward());
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.anisotropy = d.view.anisotropy; },
     .classic = {CP::Display, 100},
     .modern = {MP::Display, 130}},
    {.row = R::PixelLight,
     .caption = "Per-pixel car light:",
     .help = "Car lighting computed per pixel instead of per vertex: smoother highlights.",
     .value = [](In i) -> V { return Switch{i.settings.view.pixel_light}; },
     .step = [](RowStep& a) { flip(a.settings.view.pixel_light); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.pixel_light = d.view.pixel_light; },
     .classic = {CP::Detail, 60},
     .modern = {MP::Detail, 80}},
    {.row = R::PixelFog,
     .caption = "Per-pixel fog:",
     .help = "Fog computed per pixel instead of per vertex: no banding on large polygons.",
     .value = [](In i) -> V { return Switch{i.settings.view.pixel_fog}; },
     .step = [](RowStep& a) { flip(a.settings.view.pixel_fog); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.pixel_fog = d.view.pixel_fog; },
     .classic = {CP::Detail, 120},
     .modern = {MP::Detail, 180}},
    {.row = R::FogStrength,
     .caption = "Fog strength:",
     .help = "How thick the Enhanced and Volumetric fog is. Higher: the haze in low ground gets "
             "denser and "
             "the distance fog starts and fills in closer; lower: clearer air. The far edge of the "
             "view "
             "stays hidden.",
     .value = [](In i) -> V { return percent_slider(i.settings.view.fog_strength, 20, 180); },
     .step =
         [](RowStep& a) {
           // Strength means something only for the Enhanced and Volumetric styles, so with no fog
           // or Classic fog the step leaves the value alone. The dim function of the row is the
           // exact opposite of this test. Change one and the other must follow, or a dimmed row
           // would move or a lit one would stand still.
           auto& v = a.settings.view;
           if (v.fog && v.fog_style != render::FogStyle::Classic)
             slide(v.fog_strength, 20, 200, 10, a);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.fog_strength = d.view.fog_strength; },
     .dim =
         [](const Settings& s) {
           return !(s.view.fog && s.view.fog_style != render::FogStyle::Classic);
         },
     .classic = {CP::Detail, 130},
     .modern = {MP::Detail, 190}},
    {.row = R::ClearCoat,
     .caption = "Clear coat:",
     .help = "A glossy top layer on the car paint with a sharp sun highlight.",
     .value = [](In i) -> V { return Switch{i.settings.view.clear_coat}; },
     .step = [](RowStep& a) { flip(a.settings.view.clear_coat); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.clear_coat = d.view.clear_coat; },
     .classic = {CP::Detail, 50},
     .modern = {MP::Detail, 70}},
    {.row = R::Signs,
     .caption = "Reflective signs:",
     .help = "Road signs reflect the headlights back at night and show a faint sheen of the sky by "
             "day.",
     .value = [](In i) -> V { return Switch{i.settings.view.signs}; },
     .step = [](RowStep& a) { flip(a.settings.view.signs); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.signs = d.view.signs; },
     .classic = {CP::Detail, 140},
     .modern = {MP::Detail, 240}},
    {.row = R::WorldFill,
     .caption = "World fill:",
     .help = "Generated scenery that fills the void past the edge of the map and the holes inside "
             "it, so a "
             "long view distance shows no gaps.",
     .value = [](In i) -> V { return Switch{i.settings.view.world_fill}; },
     .step = [](RowStep& a) { flip(a.settings.view.world_fill); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.world_fill = d.view.world_fill; },
     .classic = {CP::Detail, 150},
     .modern = {MP::Detail, 250}},
    {.row = R::TreeModels,
     .caption = "Tree models:",
     .help = "3D trees and bushes in place of the original's flat cut-out pictures, so they look "
             "solid from "
             "every side. Off: the original pictures.",
     .value = [](In i) -> V { return Switch{i.settings.view.tree_models}; },
     .step = [](RowStep& a) { flip(a.settings.view.tree_models); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.tree_models = d.view.tree_models; },
     .classic = {CP::Detail, 160},
     .modern = {MP::Detail, 260}},
    {.row = R::Water,
     .caption = "Water:",
     .help =
         "Animated water in place of the original's flat water texture: waves, depth you can see "
         "through, foam at the shore. Off: the original texture.",
     .value = [](In i) -> V { return Switch{i.settings.view.water}; },
     .step = [](RowStep& a) { flip(a.settings.view.water); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.water = d.view.water; },
     .classic = {CP::Detail, 170},
     .modern = {MP::Detail, 270}},
    {.row = R::WaterReflections,
     .caption = "Water reflections:",
     .help =
         "The water mirrors the banks, buildings and cars around it. Off: it mirrors only the sky. "
         "Needs Water. Costs GPU time where water fills the screen.",
     .value = [](In i) -> V { return Switch{i.settings.view.water_reflections}; },
     .step = [](RowStep& a) { flip(a.settings.view.water_reflections); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.water_reflections = d.view.water_reflections; },
     .dim = [](const Settings& s) { return !s.view.water; },
     .classic = {CP::Detail, 180},
     .modern = {MP::Detail, 280}},
    {.row = R::Grass,
     .caption = "Grass:",
     .help = "Turf with depth and a light wind sway over the grass verges, fading back to the "
             "plain texture "
             "in the distance. Short draws half the layers to half the distance. Ultra grows real "
             "blades "
             "near the car.",
     .value = [](In i) -> V {
       return choice(std::array{"Off", "Short", "Full", "Ultra"}, size_t(i.settings.view.grass));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.grass, 4, a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.grass = d.view.grass; },
     .classic = {CP::Detail, 190},
     .modern = {MP::Detail, 290}},
    {.row = R::GrassRange,
     .caption = "Grass range:",
     .help = "How far out the grass reaches before it fades to the flat texture. At Ultra the real "
             "blades "
             "reach farther too; high values cost a lot of GPU time with Ultra.",
     .value = [](In i) -> V { return percent_slider(i.settings.view.grass_range, 50, 200); },
     .step =
         [](RowStep& a) {
           // With the grass off the range is kept but cannot be changed, the same condition that
           // dims the row. The limits 50 and 250 belong with the 50 and 200 of the bar, where 200
           // is the width of the range.
           auto& v = a.settings.view;
           if (v.grass != render::GrassLevel::Off) slide(v.grass_range, 50, 250, 10, a);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.grass_range = d.view.grass_range; },
     .dim = [](const Settings& s) { return s.view.grass == render::GrassLevel::Off; },
     .classic = {CP::Detail, 200},
     .modern = {MP::Detail, 300}},
    {.row = R::ViewDistance,
     .caption = "View distance:",
     .help = "How far the track is drawn. Over 100% shows more than the original did.",
     .value = [](In i) -> V {
       const float d = i.settings.view.view_distance;
       // The range is 0.3 to 4.0, hence the offset 0.3 and the width 3.7. A view distance of 1.0
       // reads "100%" and puts the bar at 0.7 / 3.7, about 0.19.
       return Slider{fmt::format("{}%", percent(d)), (d - 0.3f) / 3.7f};
     },
     .step =
         [](RowStep& a) {
           float& d = a.settings.view.view_distance;
           // After the step the value is rounded to a whole tenth, so the small errors of adding
           // 0.1f do not build up over many steps. A value between tenths joins the grid: 1.27
           // goes right to 1.37 and is rounded to 1.4. The clamp comes after the rounding, so the
           // limits have the last word.
           if (!a.enter)
             d = std::clamp(std::round((d + (a.left ? -0.1f : 0.1f)) * 10.0f) / 10.0f, 0.3f, 4.0f);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.view_distance = d.view.view_distance; },
     .classic_look = true,
     .classic = {CP::Screen, 190},
     .modern = {MP::Detail, 30}},
    {.row = R::ColourGrade,
     .caption = "Colour grade:",
     .help = "A film-style colour grade over the image.",
     .value = [](In i) -> V { return off_or_percent(i.settings.view.colour_grade); },
     .step = [](RowStep& a) { slide(a.settings.view.colour_grade, 0, 100, 10, a); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.colour_grade = d.view.colour_grade; },
     .classic = {CP::Detail, 260},
     .modern = {MP::Detail, 370}},
    {.row = R::Vignette,
     .caption = "Vignette:",
     .help = "Darkens the corners of the screen.",
     .value = [](In i) -> V { return off_or_percent(i.settings.view.vignette); },
     .step = [](RowStep& a) { slide(a.settings.view.vignette, 0, 100, 10, a); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.vignette = d.view.vignette; },
     .classic = {CP::Detail, 270},
     .modern = {MP::Detail, 380}},
    {.row = R::Grain,
     .caption = "Film grain:",
     .help = "Adds film grain.",
     .value = [](In i) -> V { return off_or_percent(i.settings.view.grain); },
     .step = [](RowStep& a) { slide(a.settings.view.grain, 0, 100, 10, a); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.grain = d.view.grain; },
     .classic = {CP::Detail, 280},
     .modern = {MP::Detail, 390}},
    {.row = R::Hdr,
     .caption = "HDR lighting:",
     .help = "Lights in linear high dynamic range, then tonemaps to the screen. Needed for bloom.",
     .value = [](In i) -> V { return Switch{i.settings.view.hdr}; },
     .step = [](RowStep& a) { flip(a.settings.view.hdr); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.hdr = d.view.hdr; },
     .classic = {CP::Detail, 220},
     .modern = {MP::Detail, 330}},
    {.row = R::Tonemap,
     .caption = "Tonemapper:",
     .help = "Maps HDR to the screen: Neutral keeps colours, ACES is filmic, AgX softens bright "
             "colours.",
     .value = [](In i) -> V {
       return choice(std::array{"Neutral", "ACES", "AgX"}, size_t(i.settings.view.tonemap));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.tonemap, 3, a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.tonemap = d.view.tonemap; },
     .classic = {CP::Detail, 230},
     .modern = {MP::Detail, 340}},
    {.row = R::Exposure,
     .caption = "Exposure:",
     .help = "Brightness of the HDR image before tonemapping.",
     .value = [](In i) -> V { return percent_slider(i.settings.view.exposure, 50, 150); },
     .step = [](RowStep& a) { slide(a.settings.view.exposure, 50, 200, 10, a); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.exposure = d.view.exposure; },
     .classic = {CP::Detail, 240},
     .modern = {MP::Detail, 350}},
    {.row = R::Bloom,
     .caption = "Bloom:",
     .help = "Bright lights and highlights glow into their surroundings.",
     .value = [](In i) -> V { return off_or_percent(i.settings.view.bloom); },
     .step = [](RowStep& a) { slide(a.settings.view.bloom, 0, 100, 10, a); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.bloom = d.view.bloom; },
     .classic = {CP::Detail, 250},
     .modern = {MP::Detail, 360}},
    {.row = R::Ssao,
     .caption = "Ambient occlusion (SSAO):",
     .help =
         "Screen-space ambient occlusion: darkens corners and contact points: wheel arches, kerbs, "
         "posts and walls.",
     .value = [](In i) -> V { return off_or_percent(i.settings.view.ssao); },
     .step = [](RowStep& a) { slide(a.settings.view.ssao, 0, 100, 10, a); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.view.ssao = d.view.ssao; },
     .classic = {CP::Detail, 210},
     .modern = {MP::Detail, 320}},
    {.row = R::HudStyle,
     .caption = "HUD style:",
     .help = "Classic: the original HUD pictures scaled up. Modern: new fonts at the screen's "
             "resolution, "
             "set up in the race's HUD Settings.",
     .modern_help =
         "Classic: the original HUD pictures scaled up. Modern: new fonts at the screen's "
         "resolution; Scale, Margin and Proximity arrows work with it.",
     .value = [](In i) -> V {
       // The stored choice is read directly, without asking for the Remaster look. That second
       // condition belongs to glass(), which the dependent rows use.
       return choice(std::array{"Classic", "Modern"}, i.settings.view.modern_hud);
     },
     .step = [](RowStep& a) { flip(a.settings.view.modern_hud); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.modern_hud = d.view.modern_hud; },
     .classic = {CP::Detail, 290},
     .modern = {MP::Look, 0}},
    // The defaults key keeps the menu style.
    {.row = R::MenuStyle,
     .caption = "Menu style:",
     .help = "Classic: the original menu pictures. Modern: the redesigned front end, screen by "
             "screen (Main "
             "so far).",
     .value = [](In i) -> V {
       return choice(std::array{"Classic", "Modern"}, i.settings.view.modern_menu);
     },
     .step = [](RowStep& a) { flip(a.settings.view.modern_menu); },
     .classic = {CP::Detail, 300},
     .modern = {MP::Display, 40}},
    {.row = R::CarModels,
     .caption = "Car models:",
     .help = "Original: the 1998 car meshes. Generated: smooth high-polygon wheels built at the "
             "original "
             "size.",
     .value = [](In i) -> V {
       return choice(std::array{"Original", "Generated"}, i.settings.view.generated_cars);
     },
     .step = [](RowStep& a) { flip(a.settings.view.generated_cars); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.generated_cars = d.view.generated_cars; },
     .classic = {CP::Detail, 30},
     .modern = {MP::Detail, 40}},
    {.row = R::CarLodDistance,
     .caption = "Car detail distance:",
     .help = "How far away other cars switch from the detailed Generated body to the original "
             "model. Higher "
             "keeps the detail out to a greater distance; lower runs faster with many cars on "
             "screen. Needs "
             "Car models: Generated.",
     .value = [](In i) -> V { return percent_slider(i.settings.view.car_lod_distance, 25, 375); },
     .step =
         [](RowStep& a) {
           auto& v = a.settings.view;
           // The same condition as the dim function, turned round. The range starts at 25 but
           // steps by 10, so the values run 25, 35, up to 395 and are then clamped to 400. From
           // 400 the way back is 390, 380 and so on, until the clamp returns it to 25.
           if (v.generated_cars) slide(v.car_lod_distance, 25, 400, 10, a);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.car_lod_distance = d.view.car_lod_distance; },
     .dim = [](const Settings& s) { return !s.view.generated_cars; },
     .classic = {CP::Detail, 40},
     .modern = {MP::Detail, 50}},
    {.row = R::LightShadows,
     .caption = "Light shadows:",
     .help = "Night shadows of cars from their headlights and the street lamps. Headlights: only "
             "the cars' "
             "own beams; All: the lamps too.",
     .value = [](In i) -> V {
       return choice(std::array{"Off", "Headlights", "All"}, size_t(i.settings.view.light_shadows));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.light_shadows, 3, a.forward()); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.light_shadows = d.view.light_shadows; },
     .classic = {CP::Detail, 100},
     .modern = {MP::Detail, 130}},
    {.row = R::ShadowQuality,
     .caption = "Shadow quality:",
     .help = "Sharpness of the night shadows. Higher uses larger shadow maps (more video memory) "
             "and softer "
             "filtering at Ultra.",
     .value = [](In i) -> V {
       return choice(std::array{"Low", "Medium", "High", "Ultra"},
                     size_t(i.settings.view.shadow_quality));
     },
     .step = [](RowStep& a) { cycle(a.settings.view.shadow_quality, 4, a.forward()); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.view.shadow_quality = d.view.shadow_quality; },
     .classic = {CP::Detail, 110},
     .modern = {MP::Detail, 140}},
    {.row = R::InfoDetail,
     .caption = "Info detail:",
     .help = "How much race information the HUD shows: laps, positions and times.",
     .modern_help =
         "How much race information shows. None, Selective and All set the pieces below; "
         "changing a piece makes it Custom.",
     .value = [](In i) -> V { return choice(INFO_LEVELS, i.settings.info_detail); },
     .step = [](RowStep& a) { cycle(a.settings.info_detail, INFO_LEVELS.size(), a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.info_detail = d.info_detail; },
     .classic_look = true,
     .classic = {CP::Screen, 30},
     .modern = {MP::OnScreen, 0},
     .preview = 0x3f},
    {.row = R::CheckpointInfo,
     .caption = "Checkpoint info:",
     .label = "Checkpoint splits",
     .help = "The split times shown when passing a checkpoint.",
     .modern_help =
         "The split list at each checkpoint: Nearby shows the three places round yours, All "
         "cars the whole field.",
     .value = [](In i) -> V { return choice(LEVELS, i.settings.checkpoint_info); },
     .modern_value = [](In i) -> V {
       // The modern page words the levels differently from LEVELS, but the stored number is the
       // same. The index is limited to 2, the last of the three words.
       return choice(std::array{"Off", "Nearby", "All cars"},
                     std::min<size_t>(i.settings.checkpoint_info, 2));
     },
     .step = [](RowStep& a) { cycle(a.settings.checkpoint_info, LEVELS.size(), a.forward()); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.checkpoint_info = d.checkpoint_info; },
     .classic_look = true,
     .classic = {CP::Screen, 50},
     .modern = {MP::Rivals, 40},
     .preview = 1u << 9},
    {.row = R::CheckpointDelay,
     .caption = "Checkpoint delay:",
     .classic_caption = "Checkpoint displaytime:",
     .label = "Splits on screen",
     .help = "How long the checkpoint splits stay on screen.",
     .modern_help = "How long the checkpoint splits stay on screen.",
     .value = [](In i) -> V {
       const uint32_t d = i.settings.checkpoint_delay;
       // The classic page writes the off state inside its arrows, in small letters. The modern
       // value uses seconds_bar instead, which gives "Off" and a bar that is full at 25 seconds.
       return text(d == 0 ? std::string("< off >") : fmt::format("< {} s >", d));
     },
     .modern_value = [](In i) -> V { return seconds_bar(i.settings.checkpoint_delay, 25); },
     .step =
         [](RowStep& a) {
           // The upper limit depends on the look. A longer delay chosen in the Remaster look stays
           // stored in the classic look until the row is stepped. Then the clamp cuts it to the
           // classic limit, even when the step was backwards.
           step_seconds(a.settings.checkpoint_delay, a.remaster ? DELAY_MAX : DELAY_CLASSIC_MAX, a);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.checkpoint_delay = d.checkpoint_delay; },
     .modern_dim = [](const Settings& s) { return s.checkpoint_info == 0; },
     .classic_look = true,
     .classic = {CP::Screen, 60},
     .modern = {MP::Rivals, 50},
     .preview = 1u << 9},
    {.row = R::RoadMap,
     .caption = "Road map:",
     .classic_caption = "Info map:",
     .help = "The track map in the corner of the screen.",
     .value = [](In i) -> V { return choice(LEVELS, i.settings.road_map); },
     .step =
         [](RowStep& a) {
           cycle(a.settings.road_map, LEVELS.size(), a.forward());
           // hud_map is derived from the level after the step, so it has to come second. It keeps
           // the map switch of the HUD page in line with this row: level 0 turns the map off and
           // any other level turns it on.
           a.settings.hud_map = a.settings.road_map != 0;
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.road_map = d.road_map; },
     .classic_look = true,
     .classic = {CP::Screen, 40}},
    // A running race's camera follows the start camera once races live in the Game.
    {.row = R::CamStart,
     .caption = "Start camera:",
     .help = "The camera a race starts in. During a race the camera keys switch between them; the "
             "TV camera "
             "needs a track with camera stations. The camera you pick in a race is kept here.",
     .value = [](In i) -> V { return choice(CAM_STARTS, i.settings.camera_start); },
     .step = [](RowStep& a) { cycle(a.settings.camera_start, CAM_STARTS.size(), a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.camera_start = d.camera_start; },
     .classic_look = true,
     .classic = {CP::Camera, 0},
     .modern = {MP::Camera, 0}},
    {.row = R::CamMirror,
     .caption = "Rear mirror:",
     .help =
         "The rear view mirror at the top of the screen. The mirror key switches it during a race.",
     .value = [](In i) -> V { return off_on(i.settings.camera_mirror); },
     .step = [](RowStep& a) { flip(a.settings.camera_mirror); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.camera_mirror = d.camera_mirror; },
     .classic_look = true,
     .classic = {CP::Camera, 10},
     .modern = {MP::Camera, 10}},
    {.row = R::CamFreeLook,
     .caption = "Free look:",
     .help = "The right stick of a gamepad orbits the chase camera round the car; letting go "
             "brings it back "
             "behind.",
     .value = [](In i) -> V { return off_on(i.settings.camera_free_look); },
     .step = [](RowStep& a) { flip(a.settings.camera_free_look); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.camera_free_look = d.camera_free_look; },
     .classic_look = true,
     .classic = {CP::Camera, 20},
     .modern = {MP::Camera, 20}},
    {.row = R::CamPullIn,
     .caption = "Wall pull-in:",
     .help = "The chase camera moves closer to the car when a wall is in the way, instead of going "
             "through "
             "it.",
     .value = [](In i) -> V { return off_on(i.settings.camera_pull_in); },
     .step = [](RowStep& a) { flip(a.settings.camera_pull_in); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.camera_pull_in = d.camera_pull_in; },
     .classic = {CP::Camera, 30},
     .modern = {MP::Camera, 30}},
    {.row = R::CamFollow,
     .caption = "Chase follow:",
     .help = "How closely the chase camera follows the car: Loose lags more in corners, Tight "
             "stays behind "
             "it.",
     .value = [](In i) -> V { return choice(CAM_FOLLOWS, i.settings.camera_follow); },
     .step = [](RowStep& a) { cycle(a.settings.camera_follow, CAM_FOLLOWS.size(), a.forward()); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.camera_follow = d.camera_follow; },
     .classic = {CP::Camera, 40},
     .modern = {MP::Camera, 40}},
    // The HUD page's own rows.
    {.row = R::HudScale,
     .caption = "",
     .label = "Scale",
     .help = "The size of the HUD. It shrinks to fit a small window. Modern HUD only.",
     .modern_value = [](In i) -> V {
       const uint32_t v = i.settings.hud_scale;
       // The value becomes a float before 50 is taken away, so a stored value below 50 gives a
       // negative position and not a wrapped unsigned number. The range is 50 to 200: a scale of
       // 125 lies at 75 / 150 = 0.5.
       return Slider{fmt::format("{}%", v), (float(v) - 50) / 150};
     },
     .modern_note = [](In i) -> std::string {
       // The fit is tested before it is read, as there may be none. Half a percent of tolerance
       // hides differences that whole percents would not show. With a scale of 120 and a fit of
       // 0.9 the difference is 0.3, and the note says 90%. A fit equal to or above the chosen
       // scale adds no note.
       if (glass(i.settings) && i.fit && float(i.settings.hud_scale) / 100 - *i.fit > 0.005f)
         return fmt::format(" Now drawn at {:.0f}% to fit.", double(*i.fit) * 100);
       // An empty note adds nothing to the help. The note above begins with a space because
       // modern_view appends it straight to the help sentence.
       return {};
     },
     .step =
         [](RowStep& a) {
           // The step is ignored when the modern HUD is not in use, as the row is dimmed then. The
           // stored scale stays and applies again later.
           if (a.modern_hud) slide(a.settings.hud_scale, 50, 200, 10, a);
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_scale = d.hud_scale; },
     .modern_dim = [](const Settings& s) { return !glass(s); },
     .modern = {MP::Look, 10}},
    {.row = R::HudMargin,
     .caption = "",
     .label = "Margin",
     .help = "The gap between the HUD and the window's edges. Modern HUD only.",
     .modern_value = [](In i) -> V {
       const uint32_t v = i.settings.hud_margin;
       // The range starts at 0, so no offset is needed: the percentage divided by 100 is the bar
       // position.
       return Slider{fmt::format("{}%", v), float(v) / 100};
     },
     .step =
         [](RowStep& a) {
           if (a.modern_hud) slide(a.settings.hud_margin, 0, 100, 10, a);
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_margin = d.hud_margin; },
     .modern_dim = [](const Settings& s) { return !glass(s); },
     .modern = {MP::Look, 20}},
    {.row = R::HudCluster,
     .caption = "",
     .label = "Speed and revs",
     .help = "The speed, the gear and the rev meter. Modern HUD: a big speed over a swoosh that "
             "turns red "
             "at the redline.",
     .modern_value = [](In i) -> V { return Switch{hud_pieces_on(i.settings)[0]}; },
     .step = [](RowStep& a) { hud_piece(a.settings, R::HudCluster); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_cluster = d.hud_cluster; },
     .modern = {MP::OnScreen, 10},
     .preview = 1u << 0},
    {.row = R::HudClock,
     .caption = "",
     .label = "Total time",
     .help = "The race clock.",
     .modern_value = [](In i) -> V { return Switch{hud_pieces_on(i.settings)[1]}; },
     .step = [](RowStep& a) { hud_piece(a.settings, R::HudClock); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_clocks[0] = d.hud_clocks[0]; },
     .modern = {MP::OnScreen, 20},
     .preview = 1u << 1},
    {.row = R::HudLapClock,
     .caption = "",
     .label = "Lap time",
     .help = "The clock of the lap in progress.",
     .modern_value = [](In i) -> V { return Switch{hud_pieces_on(i.settings)[2]}; },
     .step = [](RowStep& a) { hud_piece(a.settings, R::HudLapClock); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_clocks[1] = d.hud_clocks[1]; },
     .modern = {MP::OnScreen, 30},
     .preview = 1u << 2},
    {.row = R::HudBest,
     .caption = "",
     .label = "Best lap",
     .help = "The best lap time so far.",
     .modern_value = [](In i) -> V { return Switch{hud_pieces_on(i.settings)[3]}; },
     .step = [](RowStep& a) { hud_piece(a.settings, R::HudBest); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_clocks[2] = d.hud_clocks[2]; },
     .modern = {MP::OnScreen, 40},
     .preview = 1u << 3},
    {.row = R::HudLap,
     .caption = "",
     .label = "Lap",
     .help = "The lap counter.",
     .modern_value = [](In i) -> V { return Switch{hud_pieces_on(i.settings)[4]}; },
     .step = [](RowStep& a) { hud_piece(a.settings, R::HudLap); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_lap = d.hud_lap; },
     .modern = {MP::OnScreen, 50},
     .preview = 1u << 4},
    {.row = R::HudPos,
     .caption = "",
     .label = "Position",
     .help = "Your place in the race.",
     .modern_value = [](In i) -> V { return Switch{hud_pieces_on(i.settings)[5]}; },
     .step = [](RowStep& a) { hud_piece(a.settings, R::HudPos); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_pos = d.hud_pos; },
     .modern = {MP::OnScreen, 60},
     .preview = 1u << 5},
    {.row = R::HudMap,
     .caption = "",
     .label = "Map",
     .help = "The track map in the corner. Nearby marks you and the cars just ahead and behind; "
             "All cars "
             "marks the whole field.",
     .modern_value = [](In i) -> V {
       const Settings& s = i.settings;
       // This must stay the same rule as the first line of map_step: the switch first, then
       // Selective, then everything else as "All cars". If the two differed, a step would start
       // from a state other than the one displayed.
       return choice(std::array{"Off", "Nearby", "All cars"}, !s.hud_map                ? 0
                                                              : s.road_map == SELECTIVE ? 1
                                                                                        : 2);
     },
     .step = [](RowStep& a) { map_step(a.settings, a); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.hud_map = d.hud_map, s.road_map = d.road_map; },
     .modern = {MP::Map, 0},
     .preview = 1u << 6},
    {.row = R::HudMapMode,
     .caption = "",
     .label = "Map view",
     .help = "Circuit: the whole track. Close: the stretch around your car.",
     .modern_value = [](In i) -> V {
       return choice(std::array{"Circuit", "Close"}, i.settings.hud_map_close ? 1 : 0);
     },
     .step =
         [](RowStep& a) {
           // The view can be changed only while the map is on, which is also when the row is not
           // dimmed. Turning the map off leaves the choice stored.
           if (a.settings.hud_map) flip(a.settings.hud_map_close);
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_map_close = d.hud_map_close; },
     .modern_dim = [](const Settings& s) { return !s.hud_map; },
     .modern = {MP::Map, 10},
     .preview = 1u << 6},
    {.row = R::HudMapRotate,
     .caption = "",
     .label = "Map turns",
     .help = "The close map and its ring turn with the car. N marks north (best guess).",
     .modern_value = [](In i) -> V { return Switch{i.settings.hud_map_rotate}; },
     .step =
         [](RowStep& a) {
           Settings& s = a.settings;
           // Turning needs the map to be on and the close view to be chosen. The dim function
           // negates this same pair of conditions, so both have to be edited together.
           if (s.hud_map && s.hud_map_close) flip(s.hud_map_rotate);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.hud_map_rotate = d.hud_map_rotate; },
     .modern_dim = [](const Settings& s) { return !(s.hud_map && s.hud_map_close); },
     .modern = {MP::Map, 20},
     .preview = 1u << 6},
    {.row = R::HudMapNumbers,
     .caption = "",
     .label = "Map numbers",
     .help = "The place number over each car on the map.",
     .modern_value = [](In i) -> V { return Switch{i.settings.hud_map_numbers}; },
     .step =
         [](RowStep& a) {
           if (a.settings.hud_map) flip(a.settings.hud_map_numbers);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.hud_map_numbers = d.hud_map_numbers; },
     .modern_dim = [](const Settings& s) { return !s.hud_map; },
     .modern = {MP::Map, 30},
     .preview = 1u << 6},
    {.row = R::HudProximity,
     .caption = "",
     .label = "Proximity arrows",
     .help = "Arrows round your car point at rivals close by. Modern HUD only.",
     .modern_value = [](In i) -> V { return Switch{i.settings.hud_proximity}; },
     .step =
         [](RowStep& a) {
           if (a.modern_hud) flip(a.settings.hud_proximity);
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_proximity = d.hud_proximity; },
     .modern_dim = [](const Settings& s) { return !glass(s); },
     .modern = {MP::Rivals, 20},
     .preview = 1u << 7},
    {.row = R::HudPlateFrame,
     .caption = "",
     .label = "Plate frame",
     .help = "The glass frame round each See-through name plate. Off leaves only the colour bar "
             "and the "
             "name. Modern HUD only.",
     .modern_value = [](In i) -> V { return Switch{i.settings.hud_plate_frame}; },
     .step =
         [](RowStep& a) {
           // Plate style 2 is "See-through", the only style drawn with a frame according to the
           // help text. The row reacts only for that style and with the modern HUD, and is dimmed
           // in every other case.
           if (a.modern_hud && a.settings.name_plates == 2) flip(a.settings.hud_plate_frame);
         },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.hud_plate_frame = d.hud_plate_frame; },
     .modern_dim = [](const Settings& s) { return !(glass(s) && s.name_plates == 2); },
     .modern = {MP::Rivals, 10},
     .preview = 1u << 8},
    {.row = R::HudLapDelay,
     .caption = "",
     .label = "Lap times on screen",
     .help = "How long BEST LAP and LAST LAP stay at the top of the screen after each lap. Modern "
             "HUD only.",
     .modern_value = [](In i) -> V { return seconds_bar(i.settings.hud_lap_delay, 10); },
     .step = [](RowStep& a) { step_seconds(a.settings.hud_lap_delay, 10, a); },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_lap_delay = d.hud_lap_delay; },
     .modern_dim = [](const Settings& s) { return !glass(s); },
     .modern = {MP::OnScreen, 70},
     .preview = 1u << 10},
    {.row = R::HudLiveGaps,
     .caption = "",
     .label = "Live gaps",
     .help =
         "The gap to the car ahead and the car behind, bottom left, all race, as the Checkpoint "
         "splits "
         "row says: Nearby = the cars either side of you, All cars = the whole field, Off = none. "
         "It "
         "replaces the checkpoint list in races (a chime still marks each checkpoint); Time Attack "
         "keeps its list. Modern HUD only.",
     .modern_value = [](In i) -> V { return Switch{i.settings.hud_live_gaps}; },
     .step =
         [](RowStep& a) {
           if (a.modern_hud) flip(a.settings.hud_live_gaps);
         },
     .reset = [](Settings& s, Settings&, const Settings& d) { s.hud_live_gaps = d.hud_live_gaps; },
     .modern_dim = [](const Settings& s) { return !glass(s); },
     .modern = {MP::Rivals, 30},
     .preview = 1u << 9},
    {.row = R::HudSectorDelay,
     .caption = "",
     .label = "Sector delta",
     .help = "How long the time difference stays on screen at each checkpoint and on BEST / LAP / "
             "LAST LAP, "
             "against your best earlier lap of this race: green when you are ahead of it, red when "
             "behind. "
             "From the second lap on. Off hides it. Modern HUD only.",
     .modern_value = [](In i) -> V { return seconds_bar(i.settings.hud_sector_delay, 10); },
     .step = [](RowStep& a) { step_seconds(a.settings.hud_sector_delay, 10, a); },
     .reset = [](Settings& s, Settings&,
                 const Settings& d) { s.hud_sector_delay = d.hud_sector_delay; },
     .modern_dim = [](const Settings& s) { return !glass(s); },
     .modern = {MP::OnScreen, 80},
     .preview = 1u << 10},
};

// What a row number past the table reads: nothing, never dimmed.
constexpr OptionRow NO_ROW = {.row = GfxRow(GFX_ROW_COUNT), .caption = "", .help = ""};

// ---- the page lists ----

template <auto Where, auto Page>
constexpr size_t count_on() {
  // The length of a std::array must be a constant, so the rows of the page are counted in a first
  // pass. rows_on repeats the same test in its second pass and therefore fills the array exactly.
  // Where is a pointer to either the classic or the modern place of a row, which lets one function
  // serve both sets of pages.
  size_t n = 0;
  for (const OptionRow& r : ROWS)
    if ((r.*Where).page == Page) ++n;
  return n;
}

// The rows of a page by rising place.
template <auto Where, auto Page>
constexpr auto rows_on() {
  std::array<GfxRow, count_on<Where, Page>()> out{};
  size_t n = 0;
  // Rows are collected in table order first; their order on the page comes only from the sort
  // below. A row can appear on a classic and a modern page, as each call looks at one of its two
  // places.
  for (const OptionRow& r : ROWS)
    if ((r.*Where).page == Page) out[n++] = r.row;
  // The row number is used directly as an index into the table. This holds only because the table
  // is in GfxRow order, which a static_assert further down enforces.
  const auto at = [](GfxRow row) { return (ROWS[size_t(row)].*Where).at; };
  // A plain insertion sort, run by the compiler. On the classic Screen page Shadows at 120 is
  // collected before Halos at 110, so Halos is swapped forward past it and stops behind the first
  // row with a smaller place. Rows with equal places would keep their table order, but
  // places_differ rules those out.
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && at(out[j - 1]) > at(out[j]); --j) std::swap(out[j - 1], out[j]);
  return out;
}

template <auto Where, auto Page>
constexpr bool places_differ() {
  const auto rows = rows_on<Where, Page>();
  // The rows are already sorted by place, so two equal places must be neighbours and one
  // comparison for each pair is enough. A page with no rows or one row never enters the loop and
  // passes.
  for (size_t i = 1; i < rows.size(); ++i)
    if ((ROWS[size_t(rows[i - 1])].*Where).at == (ROWS[size_t(rows[i])].*Where).at) return false;
  return true;
}

constexpr bool rows_in_order() {
  // Checks that entry i describes row number i. option_row and the page lists index the table by
  // row number without searching, so a row in the wrong position would silently show its
  // neighbour's text and change its neighbour's setting.
  for (size_t i = 0; i < std::size(ROWS); ++i)
    if (ROWS[i].row != GfxRow(i)) return false;
  return true;
}

// A row the classic pages list has a value.
constexpr bool classic_rows_have_values() {
  // option_view answers a row without a value function with an empty caption and an empty choice,
  // so such a row on a classic page would be blank. Rows that have only a modern value are fine as
  // long as they have no classic place.
  for (const OptionRow& r : ROWS)
    if (r.classic.page != CP::None && !r.value) return false;
  return true;
}

// Together with the order check this gives each row number below GFX_ROW_COUNT exactly one entry.
// A row added to the enum without an entry here, or the other way round, stops the build.
static_assert(std::size(ROWS) == GFX_ROW_COUNT);
static_assert(rows_in_order(), "the table lists the rows in GfxRow order");
static_assert(classic_rows_have_values());

// The page lists are constants at namespace scope and live as long as the program. The spans
// handed out below point into them, so callers may keep those spans without copying the rows.
constexpr auto CLASSIC_SCREEN = rows_on<&OptionRow::classic, CP::Screen>();
constexpr auto CLASSIC_DISPLAY = rows_on<&OptionRow::classic, CP::Display>();
constexpr auto CLASSIC_DETAIL = rows_on<&OptionRow::classic, CP::Detail>();
constexpr auto CLASSIC_CAMERA = rows_on<&OptionRow::classic, CP::Camera>();
constexpr auto MODERN_DISPLAY = rows_on<&OptionRow::modern, MP::Display>();
constexpr auto MODERN_DETAIL = rows_on<&OptionRow::modern, MP::Detail>();
constexpr auto MODERN_LOOK = rows_on<&OptionRow::modern, MP::Look>();
constexpr auto MODERN_ON_SCREEN = rows_on<&OptionRow::modern, MP::OnScreen>();
constexpr auto MODERN_MAP = rows_on<&OptionRow::modern, MP::Map>();
constexpr auto MODERN_RIVALS = rows_on<&OptionRow::modern, MP::Rivals>();
constexpr auto MODERN_CAMERA = rows_on<&OptionRow::modern, MP::Camera>();

// Every page is named here by hand. A new page needs its own list above, a line in this check and
// a case in the matching function that returns the page rows; the compiler will not notice a page
// left out of this check.
static_assert(places_differ<&OptionRow::classic, CP::Screen>() &&
                  places_differ<&OptionRow::classic, CP::Display>() &&
                  places_differ<&OptionRow::classic, CP::Detail>() &&
                  places_differ<&OptionRow::classic, CP::Camera>() &&
                  places_differ<&OptionRow::modern, MP::Display>() &&
                  places_differ<&OptionRow::modern, MP::Detail>() &&
                  places_differ<&OptionRow::modern, MP::Look>() &&
                  places_differ<&OptionRow::modern, MP::OnScreen>() &&
                  places_differ<&OptionRow::modern, MP::Map>() &&
                  places_differ<&OptionRow::modern, MP::Rivals>() &&
                  places_differ<&OptionRow::modern, MP::Camera>(),
              "no two rows of a page share a place");

}  // namespace

// constinit makes the compiler reject the array unless it can be built at compile time. It is
// therefore ready before any start-up code of other files runs, whatever order that code runs in.
// The lists are the same ones classic_page_rows returns.
constinit const std::array<GfxPage, 4> GFX_PAGES = {{
    {"Screen", CLASSIC_SCREEN},
    {"Display", CLASSIC_DISPLAY},
    {"Detail", CLASSIC_DETAIL},
    {"Camera", CLASSIC_CAMERA},
}};

// Returns a reference to a constant that lasts for the whole program, so callers need neither a
// copy nor a null check on the row itself. Single functions of a row may still be null, as many
// rows leave some of them out, and must be tested before the call.
const OptionRow& option_row(GfxRow row) {
  const size_t i = size_t(row);
  // GFX_ROW_COUNT and anything above it lands on the empty row. That row has no value function, so
  // the views built from it come out blank instead of reading past the table.
  return i < std::size(ROWS) ? ROWS[i] : NO_ROW;
}

std::span<const GfxRow> classic_page_rows(ClassicPage page) {
  switch (page) {
    case CP::Screen:
      return CLASSIC_SCREEN;
    case CP::Display:
      return CLASSIC_DISPLAY;
    case CP::Detail:
      return CLASSIC_DETAIL;
    case CP::Camera:
      return CLASSIC_CAMERA;
    default:
      // A page that has no list, such as None, gives an empty span, so a loop over the result
      // simply does nothing.
      return {};
  }
}

// The modern counterpart of classic_page_rows. A row can stand at different places in the two
// sets: Brightness is third on the classic Screen page but near the end of the modern Display
// page, at place 120.
std::span<const GfxRow> modern_page_rows(ModernPage page) {
  switch (page) {
    case MP::Display:
      return MODERN_DISPLAY;
    case MP::Detail:
      return MODERN_DETAIL;
    case MP::Look:
      return MODERN_LOOK;
    case MP::OnScreen:
      return MODERN_ON_SCREEN;
    case MP::Map:
      return MODERN_MAP;
    case MP::Rivals:
      return MODERN_RIVALS;
    case MP::Camera:
      return MODERN_CAMERA;
    default:
      return {};
  }
}

std::string_view modern_page_title(ModernPage page) {
  switch (page) {
    case MP::Display:
      return "Display";
    case MP::Detail:
      return "Detail";
    case MP::Look:
      return "Look";
    case MP::OnScreen:
      return "On screen";
    case MP::Map:
      return "Map";
    case MP::Rivals:
      return "Rivals";
    default:
      return "";
  }
}

OptionRowView option_view(const RowInput& in, GfxRow row) {
  const OptionRow& d = option_row(row);
  // The HUD page's own rows have only a modern value and end here, as does a row number past the
  // table. The choice returned has no words at all, so the index 0 must not be used to read one.
  if (!d.value) return {"", Choice{}};
  return {std::string(d.caption), d.value(in)};
}

OptionRowView classic_view(const RowInput& in, GfxRow row) {
  const OptionRow& d = option_row(row);
  // Starts from the common view and then replaces single texts, so the value and the index come
  // from the same function as elsewhere. A row without classic texts passes through unchanged.
  OptionRowView view = option_view(in, row);
  if (!d.classic_caption.empty()) view.caption = std::string(d.classic_caption);
  // Only a choice has words to replace; sliders and switches skip this. The loop ends at the
  // shorter of the two lists, because the classic look may offer fewer words than the Remaster
  // look.
  if (auto* c = std::get_if<Choice>(&view.value))
    for (size_t i = 0; i < d.classic_words.size() && i < c->words.size(); ++i)
      if (!d.classic_words[i].empty()) c->words[i] = std::string(d.classic_words[i]);
  return view;
}

ModernRowView modern_view(const RowInput& in, GfxRow row) {
  const OptionRow& d = option_row(row);
  ModernRowView out;
  // The modern help takes the place of the common one and is not added to it, so it must be
  // complete in itself.
  out.help = std::string(d.modern_help.empty() ? d.help : d.modern_help);
  if (d.modern_value) {
    // The rows of the HUD page have an empty caption and depend on their label. Rows shared with
    // the classic pages, such as Brightness, have no label and show the caption.
    out.label = std::string(d.label.empty() ? d.caption : d.label);
    out.value = d.modern_value(in);
  } else {
    // Without a modern value the common view is used, for example the Off and On choice of VSync.
    // The classic texts do not come in, since classic_view is not involved.
    OptionRowView view = option_view(in, row);
    // The caption and the value are moved out of the temporary view, each once, so the strings are
    // not copied again.
    out.label = d.label.empty() ? std::move(view.caption) : std::string(d.label);
    out.value = std::move(view.value);
  }
  // The note depends on the current state and is therefore added last, after the help text has
  // been chosen. The HUD scale row uses it to say that the HUD is drawn smaller than asked.
  if (d.modern_note) out.help += d.modern_note(in);
  // The last argument is true so that the conditions that hold only for the modern pages count
  // too.
  out.dim = row_dimmed(row, in.settings, true);
  return out;
}

bool row_shown(GfxRow row, const Settings& s) {
  const OptionRow& d = option_row(row);
  // In the Remaster look a row is shown unless it has a hidden function that says otherwise. The
  // two anti-aliasing strengths use this: each disappears while its method is Off. A row without
  // such a function is always shown here.
  if (remaster(s)) return !(d.hidden && d.hidden(s));
  // In the classic look only the classic_look flag decides and hidden is not asked. The rows that
  // have a hidden function do not carry the flag, so the two rules do not meet at present.
  return d.classic_look;
}

bool row_dimmed(GfxRow row, const Settings& s, bool modern) {
  const OptionRow& d = option_row(row);
  // This condition counts on every page, the classic ones included. It only reports a state: the
  // steps repeat their own conditions, so dimming a row here does not by itself stop its value
  // from changing.
  if (d.dim && d.dim(s)) return true;
  // The modern condition is added to the common one and cannot cancel it. The checkpoint delay,
  // for example, is dimmed on the modern page when the splits are off, but not on the classic
  // page.
  return modern && d.modern_dim && d.modern_dim(s);
}

// Gives one word for each size, in the same order and number. The resolution row relies on this
// when it uses an index found in the sizes for the words.
std::vector<std::string> resolution_words(std::span<const Resolution> sizes) {
  std::vector<std::string> out;
  out.reserve(sizes.size());
  for (const auto& r : sizes) out.push_back(fmt::format("{}x{}", r.width, r.height));
  return out;
}

std::array<bool, 6> hud_pieces_on(const Settings& s) {
  // The stored flags are passed together with the information level, since they count by
  // themselves only at Custom. hud_piece fills in the flags of levels 0 to 2 on the first change;
  // those values have to match what this call gives, or changing one piece would alter others on
  // screen as well.
  const HudChoices h = hud_for_level(HudChoices::of(s), s.info_detail);
  // The order is fixed: the HUD rows read their state by the positions 0 to 5, and the preview
  // bits 0 to 5 of those rows follow the same sequence. Moving an entry here would make rows show
  // each other's state.
  return {h.hud_cluster, h.hud_clocks[0], h.hud_clocks[1], h.hud_clocks[2], h.hud_lap, h.hud_pos};
}

}  // namespace kelvrun::front
