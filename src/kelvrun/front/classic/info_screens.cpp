// The classic credits, multi player, loading and results screens: centred
// credit lines with their headings, the multi player buttons and message,
// the track being loaded and the classification of the last race.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

namespace {
// Numbers of the sprite position sets of the two screens. The same number goes to the background
// call and to the slot lookups, so pictures and text take their places from one set.
constexpr uint32_t MULTI_SET = 9, CREDITS_SET = 18;

// "{}:{:02},{:02}" of a time, 0 as 0:00,00.
std::string lap_time(uint32_t ms) {
  // Cuts to hundredths without rounding: 83456 ms gives 1:23,45. Minutes aren't wrapped into
  // hours, so 3600000 ms gives 60:00,00.
  return fmt::format("{}:{:02},{:02}", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
}
}  // namespace

// Gives each credit line its row on the screen, counted in line pitches. A line ending in a colon
// is a heading, with a blank row above it, unless it comes first, and one below. The lines "A:",
// "b", "c", "D:", "e" get the rows 0, 2, 3, 5 and 7. The result has one entry per line, so the
// drawing can index both lists alike.
std::vector<uint32_t> credit_counts(std::span<const std::string> lines) {
  std::vector<uint32_t> out;
  out.reserve(lines.size());
  uint32_t count = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool heading = lines[i].ends_with(':');
    if (heading && i > 0) ++count;  // a blank line above
    out.push_back(count);
    // The second row of a heading is the blank one below it.
    count += heading ? 2 : 1;
  }
  return out;
}

void draw_classic_credits(Game& game, Batch& batch) {
  game.draw_menu_background(batch, CREDITS_SET, {"credi", 3}, {"scr9", 2});
  const std::vector<std::string>& lines = game.shown_credits();
  // Checked after the background is drawn, so the screen still appears when there are no credits.
  if (lines.empty()) return;
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  // Slot 24 holds the centre of the lines in x and the top row in y.
  const float cx = float(sp.x_at(k, CREDITS_SET, 24)), y0 = float(sp.y_at(k, CREDITS_SET, 24));
  // The y of slot 25 covers eight line pitches. The division comes before the conversion to float,
  // so an integer position gives a whole pitch.
  const float pitch = float(sp.y_at(k, CREDITS_SET, 25) / 8);
  const auto counts = credit_counts(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    const float w = batch.classic_menu_text_width(lines[i], 1.0f);
    // The same colon test as in credit_counts. Change both together, or the heading colour and the
    // blank rows no longer fall on the same lines.
    const bool heading = lines[i].ends_with(':');
    // Rounding half the width down keeps the centring from adding a fraction to x: a width of 101
    // moves the text left by 50.
    batch.classic_menu_text(lines[i], cx - std::floor(w / 2), y0 + float(counts[i]) * pitch, 1.0f,
                            MENU_PALETTE[heading ? 2 : 0]);
  }
}

void draw_classic_multi(Game& game, Batch& batch) {
  game.draw_menu_background(batch, MULTI_SET, {"multi", 3}, {"scrb", 2});
  game.draw_menu_text(batch, MULTI_SET, 4, "tjoin", game.cursor == 0);
  game.draw_menu_text(batch, MULTI_SET, 5, "tcrea", game.cursor == 1);
  if (game.menu->multi_text) {
    const int32_t k = int32_t(slide_phase(game));
    const auto& sp = game.classic_look->sprite_pos;
    // The message takes its x from the first button's slot and sits 44 below the second button's
    // slot, so it follows both if the positions change.
    batch.classic_menu_text(*game.menu->multi_text, float(sp.x_at(k, MULTI_SET, 4)),
                            float(sp.y_at(k, MULTI_SET, 5)) + 44, 1.0f, MENU_PALETTE[0]);
  }
}

void draw_classic_loading(Game& game, Batch& batch) {
  batch.image_sdf_plain(kelvview::ui::atlas_key::BG_LOADING, 0, 0);
  const auto& model = game.road->loading_model;
  // The loading model names the track when there is one; otherwise the track chosen in the
  // settings is shown.
  const size_t t = model ? model->track : game.prefs->settings.track;
  // A track number outside the installed list leaves just the background picture.
  if (t >= game.installed->tracks.size()) return;
  const TrackInfo& track = game.installed->tracks[t];
  // Takes a pointer to a member so that both record rows share one fallback: without a model, or
  // without a stored time, the row reads 0:00,00.
  const auto time = [&](std::optional<uint32_t> LoadingModel::*field) {
    return lap_time(model ? ((*model).*field).value_or(0) : 0);
  };
  const std::pair<std::string_view, std::string> rows[] = {
      {"Name:", track.name},
      {"Length:", track.length_text},
      {"Location:", track.location},
      {"Best laptime:", time(&LoadingModel::best_lap)},
      {"Best racetime:", time(&LoadingModel::best_race)},
  };
  // One y for each entry of rows, so the two arrays must grow together. The steps of 20 set the
  // name, the place facts and the times apart.
  constexpr float ROW_Y[] = {10, 30, 40, 60, 70};
  for (size_t i = 0; i < std::size(rows); ++i) {
    batch.classic_menu_text(rows[i].first, 310, ROW_Y[i], 1.0f, kelvview::ui::WHITE);
    batch.classic_menu_text(rows[i].second, 460, ROW_Y[i], 1.0f, kelvview::ui::WHITE);
  }
}

// The text of the Race line. A finishing time comes before a knockout lap. With a leader's time of
// 90000 ms, a later row with 92500 ms reads "+0:02,50"; the first row, or any row when the leader
// has no time, shows its own time.
std::string result_race_value(const ClassRow& row, bool first, std::optional<uint32_t> leader,
                              std::optional<uint32_t> knocked_out_lap) {
  if (row.time) {
    // The times are unsigned, so a time below the leader's is shown as a gap of 0 instead of
    // wrapping to a huge number.
    if (!first && leader) return "+" + lap_time(*row.time > *leader ? *row.time - *leader : 0);
    return " " + lap_time(*row.time);
  }
  return knocked_out_lap ? fmt::format("OUT lap {}", *knocked_out_lap) : std::string("--");
}

void draw_classic_results(Game& game, Batch& batch) {
  batch.image_sdf_plain(kelvview::ui::atlas_key::BG_RESULTS, 0, 0);
  if (!game.road->race) return;
  const auto& cars = game.road->race->session.race.cars;
  // Empty when there are no results or the first one has no time; gaps can't be shown then.
  const std::optional<uint32_t> leader =
      game.road->results.empty() ? std::nullopt : game.road->results[0].time;
  const float plus = batch.classic_menu_text_width("+", 1.0f);
  const auto white = kelvview::ui::WHITE;
  for (size_t i = 0; i < std::min<size_t>(game.road->results.size(), 8); ++i) {
    const ClassRow& row = game.road->results[i];
    // The skipped place stays blank, because i still counts it and the later rows keep their
    // positions.
    if (row.car >= cars.size()) continue;  // not a car of this race
    const auto& car = cars[row.car];
    // Places zigzag: even indexes on the left, odd ones on the right, each 40 lower than the one
    // before. Two blocks in the same column are thus 80 apart, and the eighth name ends up at y
    // 280 + 85 = 365, inside the 400 high canvas.
    const bool right = i % 2 == 1;
    const float y0 = 40.0f * float(i);
    const float pic_x = right ? 328 : 18, name_x = right ? 375 : 60;
    const float label_x = right ? 430 : 125, value_x = right ? 510 : 210;
    batch.image_tinted(kelvview::ui::pic_key(car.profile.picture), pic_x, y0 + 22, 90, 56, white);
    const std::string race = result_race_value(row, i == 0, leader, car.progress.knockout_lap());
    const std::string best = row.best_lap ? " " + lap_time(*row.best_lap) : std::string("--");
    const std::pair<std::string_view, std::string> lines[] = {
        {"Nick:", car.profile.nick},
        {"Score:", fmt::format("{}", row.points)},
        {"Race:", race},
        {"Best Lap:", best},
    };
    for (size_t k = 0; k < 4; ++k) {
      const float y = y0 + 30 + 10 * float(k);
      batch.classic_menu_text(lines[k].first, label_x, y, 1.0f, white);
      // Nick and Score have no leading sign, so they are moved right by the width of "+" to line
      // up with the digits after a plus in the Race line.
      batch.classic_menu_text(lines[k].second, value_x + (k < 2 ? plus : 0.0f), y, 1.0f, white);
    }
    batch.classic_menu_text(car.profile.name, name_x, y0 + 85, 1.0f, white);
  }
}

}  // namespace kelvrun::front
