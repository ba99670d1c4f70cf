// The classic rankings and recordings screens: four selector columns over a
// hiscore table, and the ghost screen's two mode buttons over the list of
// recorded demos with the facts of the one under the cursor.

#include <algorithm>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/glass/menu_text.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

namespace {

// Indexed by the value of hiscore::Kind, so the order must follow that enum. The first three also
// serve as the choices of the kind column in rank_columns().
constexpr std::array<std::string_view, 6> HISCORE_KIND_LABELS = {
    "Best laptime", "Best racetime", "Single race", "Division 3", "Division 2&3", "Total"};
constexpr std::array<std::string_view, 3> DIFFICULTY_LABELS = {"Easy", "Medium", "Hard"};

std::vector<std::string> strings(std::span<const std::string_view> labels) {
  return {labels.begin(), labels.end()};
}

}  // namespace

std::vector<std::string> track_names(std::span<const TrackInfo> tracks) {
  std::vector<std::string> out;
  out.reserve(tracks.size());
  for (const TrackInfo& t : tracks) out.push_back(t.name);
  return out;
}

// Keeps the order of the given kinds, so an index into the result is also an index into kinds.
// Each kind's value must be below six, as the lookup is not checked.
std::vector<std::string> hiscore_kind_labels(std::span<const hiscore::Kind> kinds) {
  std::vector<std::string> out;
  out.reserve(kinds.size());
  for (hiscore::Kind k : kinds) out.emplace_back(HISCORE_KIND_LABELS[size_t(k)]);
  return out;
}

// The column order is fixed: kind, then track or division, laps and difficulty. The drawing code
// derives sprite and position slots from the index, and kind_choices() names columns by it, so a
// new column cannot simply be put in between.
std::vector<RankColumn> rank_columns(const Game& game) {
  const RankView& v = game.rankings->rank_view;
  const bool league = v.kind == RANK_LEAGUE;
  std::vector<std::string> laps;
  for (uint32_t n : RANK_LAPS) laps.push_back(fmt::format("{}", n));
  const std::vector<uint8_t> offered = kind_choices(v.kind);
  // The cursor counts only the offered columns. If columns 0, 1 and 3 are offered, cursor 2 means
  // column 3, and a larger cursor stays on that last one. With nothing offered the 0 is a mere
  // filler, since the loop below focuses offered columns only.
  const size_t focus = offered.empty() ? 0 : offered[std::min(game.cursor, offered.size() - 1)];
  // A league swaps the second column from tracks to divisions. The sprite's base frame, the
  // choices and the selected index all switch on the same flag and must change together.
  std::vector<RankColumn> out = {
      {"ranka", 0, strings(std::span(HISCORE_KIND_LABELS).first(3)), v.kind, 10},
      {"rankb", league ? 2u : 0u,
       league ? hiscore_kind_labels(RANK_DIVISIONS) : track_names(game.installed->tracks),
       league ? v.division : v.track, 4},
      {"rankd", 0, laps, v.laps, 4},
      {"ranke", 0, strings(DIFFICULTY_LABELS), v.difficulty < 4 ? v.difficulty : size_t(1), 10},
  };
  for (size_t c = 0; c < out.size(); ++c) {
    out[c].offered = std::find(offered.begin(), offered.end(), c) != offered.end();
    out[c].focused = out[c].offered && focus == c;
  }
  return out;
}

void draw_classic_rankings(Game& game, Batch& batch) {
  game.draw_menu_background(batch, RANKINGS_SET, {"rank", 2}, {"scr6", 3});
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, RANKINGS_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, RANKINGS_SET, slot)); };
  const std::vector<RankColumn> columns = rank_columns(game);
  // Column c has its heading sprite in slot c + 4 and its list at the x of slot c + 24. All the
  // lists share the y of slot 24.
  for (uint32_t c = 0; c < columns.size(); ++c) {
    const RankColumn& col = columns[c];
    // Each heading has its focused frame at base_frame and the unfocused one right after it, so
    // the league heading uses frames 2 and 3.
    game.draw_menu_sprite(batch, RANKINGS_SET, c + 4, col.sprite,
                          col.base_frame + (col.focused ? 0 : 1));
    // The list takes a colour number one below the MENU_ constant, while menu_colour() is given
    // the constant itself.
    if (col.offered)
      draw_scroll_list(batch, col.choices, col.selected, x(c + 24), y(24), col.rows,
                       col.focused ? MENU_WHITE - 1 : MENU_ORANGE - 1);
    else
      batch.classic_menu_text("----", x(c + 24), y(24), 1.0f, menu_colour(MENU_ORANGE));
  }
  game.draw_menu_sprite(batch, RANKINGS_SET, 9, "rankz", 0);

  // Without a loaded table the selectors still show and only the entries are left out.
  if (!game.rankings->rank_table) return;
  const uint8_t kind = game.rankings->rank_view.kind;
  const auto& entries = game.rankings->rank_table->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const hiscore::HiscoreEntry& e = entries[i];
    // The y of slot 17 is used as the distance between rows, not as a position, while its x places
    // the car column. With y(16) at 200 and y(17) at 15, the third entry stands at 230.
    const float ry = y(16) + float(i) * y(17);
    // Entries are matched by name alone, so each entry that carries the player's name turns white,
    // and none does while keep_data is off.
    const uint32_t colour = game.prefs->keep_data && e.name == game.prefs->settings.player_name
                                ? MENU_WHITE
                                : MENU_ORANGE;
    batch.classic_menu_text(e.name, x(16), ry, 1.0f, menu_colour(colour));
    batch.classic_menu_text(kind == RANK_LEAGUE ? std::string_view("----") : e.car, x(17), ry, 1.0f,
                            menu_colour(colour));
    // For kind 0 the lap is the result, so it takes the main time column and the last column shows
    // dashes. The other kinds show the entry's time first and its best lap after it.
    draw_time(batch, kind == 0 ? e.best_lap_ms : e.time_ms, x(18), ry, colour);
    if (kind != 0)
      draw_time(batch, e.best_lap_ms, x(19), ry, colour);
    else
      batch.classic_menu_text("----", x(19) + 80, ry, 1.0f, menu_colour(MENU_ORANGE));
  }
}

std::vector<std::string> recording_names(std::span<const DemoEntry> demos) {
  std::vector<std::string> out;
  out.reserve(demos.size());
  for (const DemoEntry& d : demos) {
    std::string name = d.path.filename().string();
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    // A name that is not valid UTF-8 becomes empty but keeps its place. Leaving it out would shift
    // the later names, and the cursor would then point at a different demo than the one named.
    if (!files::is_valid_utf8({bytes, name.size()})) name.clear();
    out.push_back(std::move(name));
  }
  return out;
}

// Puts the cursor about halfway down the visible rows once it is far enough into the list. If
// eight rows were shown, cursor 3 would give 0 and cursor 10 would give 6. The comparison comes
// first because the subtraction is unsigned and would wrap near the top.
size_t recordings_first(size_t n, size_t cursor) {
  const size_t a = std::min(cursor, n);
  return a > RECORDING_ROWS / 2 ? a - RECORDING_ROWS / 2 : 0;
}

void draw_classic_recordings(Game& game, Batch& batch) {
  game.draw_menu_background(batch, REPLAYS_SET, {"ghost", 3}, {"scre", 2});
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, REPLAYS_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, REPLAYS_SET, slot)); };
  // 0 and 1 are the two mode buttons and 2 is the list; larger values count as the list.
  const size_t focus = std::min<size_t>(game.recordings->recordings_column, 2);
  const bool in_list = focus == 2;

  // The mode buttons: the chosen one lit while the list has the focus.
  const std::pair<std::string_view, uint32_t> buttons[] = {{"tgr", 4}, {"trpr", 5}};
  for (uint32_t i = 0; i < 2; ++i) {
    const auto [name, slot] = buttons[i];
    // While the list has the focus, the button of the chosen action holds frame 4. While a button
    // has it, that button takes its frame from the screen time. The two cases cannot meet, as i
    // never reaches 2.
    const uint32_t frame = in_list && game.recordings->demo_action == i ? 4u
                           : focus == i ? roll_frame(game.screen_time)
                                        : 0u;
    // If draw_slide() reports that it drew nothing, the plain sprite goes to the same spot, so the
    // button is not missing.
    if (!game.draw_slide(batch, REPLAYS_SET, slot, name, frame, x(slot), y(slot)))
      batch.menu_sprite(name, frame, x(slot), y(slot));
  }
  game.draw_menu_sprite(batch, REPLAYS_SET, 6, "fghos", in_list ? 0 : 1);

  // The list, each shown row on its backdrop.
  const std::vector<std::string> names = recording_names(game.recordings->demos);
  const size_t n = names.size();
  const size_t first = recordings_first(n, game.cursor);
  // Only rows that hold a name get a backdrop, so a list of three demos has three. They are drawn
  // before the names, which have to lie on top.
  for (size_t r = 0; r < RECORDING_ROWS && first + r < n; ++r)
    batch.menu_sprite("mupp", in_list ? 0 : 1, x(24) - 7, y(24) - 1 + 15 * float(r));
  draw_scroll_list(batch, names, game.cursor, x(24), y(24), RECORDING_ROWS,
                   in_list ? MENU_WHITE - 1 : MENU_ORANGE - 1);

  const auto orange = menu_colour(MENU_ORANGE);
  batch.classic_menu_text("Press: [Delete] To remove race file.", x(21), y(21), 1.0f, orange);

  // The facts of the demo under the cursor, or a message in their place.
  const float fx = x(4);
  const auto lines = [&](std::string_view text) {
    const auto wrapped = wrap_lines(batch, text, 190);
    for (size_t i = 0; i < wrapped.size(); ++i)
      batch.classic_menu_text(wrapped[i], fx, 175 + 13 * float(i), 1.0f, orange);
  };
  // A notice takes the place of the facts even when the cursor is on a demo.
  if (game.recordings->replays_notice) {
    lines(*game.recordings->replays_notice);
  } else if (game.cursor < n) {
    const DemoEntry& d = game.recordings->demos[game.cursor];
    const kelv_data::qde::Qde& q = d.qde;
    const auto blue = menu_colour(MENU_BLUE);
    // The slot is capped at 7, so a larger number in the file reads slot 7 instead of running
    // further. The duration is in seconds and the time text takes milliseconds: 83.5 s goes in as
    // 83500.
    const std::pair<std::string_view, std::string> facts[] = {
        {"Track:", q.track},
        {"Car:", q.slots[std::min<size_t>(q.player_slot, 7)].car},
        {"Time:", format_lap_time(kelv_data::num::sat_cast<uint32_t>(d.duration_s * 1000.0f))},
        {"Laps:", fmt::format("{}", q.laps)},
    };
    // Each fact takes 28 units, with the value 13 below its label: the labels stand at 175, 203,
    // 231 and 259.
    for (size_t i = 0; i < std::size(facts); ++i) {
      const float fy = 175 + 28 * float(i);
      batch.classic_menu_text(facts[i].first, fx, fy, 1.0f, blue);
      batch.classic_menu_text(facts[i].second, fx, fy + 13, 1.0f, orange);
    }
  } else {
    // Reached when the cursor is on no demo, as it must be with an empty list.
    lines("No recordings yet. Switch on Record race on the car screen.");
  }
}

}  // namespace kelvrun::front
