// Recording a race as a demo and keeping it when the race is over: written
// at once to the path the headless run named, or held for the player to name
// and save when the Demos folder is available.

#include <cstdio>

#include <fmt/format.h>

#include "kelvrun/front/game.hpp"
#include "kelvview/scene/car_model.hpp"

namespace kelvrun::front {

namespace {

uint32_t pack(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

}  // namespace

std::array<kelv_data::qde::QdeSlot, kelv_data::qde::SLOT_COUNT> blank_qde_slots() {
  return {};
}

std::optional<kelv_sim::demo::QdeRecorder> Game::demo_recorder(const RaceEntryRace& e,
                                                               const kelv_sim::session::Race& r) {
  if (e.league_division || !e.player || !settings.record_race) return std::nullopt;
  auto slots = blank_qde_slots();
  for (size_t i = 0; i < r.cars.size() && i < slots.size(); ++i) {
    const auto& rc = r.cars[i];
    auto& slot = slots[i];
    const bool human = i == *e.player;
    auto colours = kelvview::scene::car_colours(game_dir, rc.number);
    if (human && settings.custom_car_colours) {
      for (size_t k = 0; k < 3; ++k)
        colours[k] = {settings.car_colours[k].r, settings.car_colours[k].g,
                      settings.car_colours[k].b};
    } else if (!human && rc.profile.car_colours) {
      colours = *rc.profile.car_colours;
    }
    for (size_t k = 0; k < 3; ++k)
      slot.colours[k] = pack(colours[k][0], colours[k][1], colours[k][2]);
    slot.player_colour =
        human ? pack(settings.player_colour.r, settings.player_colour.g, settings.player_colour.b)
              : 0;
    slot.driver = human ? settings.player_name : rc.profile.name;
    slot.nick = human ? settings.team_name : "CPU";
    for (const CarInfo& c : cars)
      if (c.number == rc.number) slot.car = c.name;
    slot.kind = human ? 3 : 0;
    slot.used = true;
  }
  auto qde = kelv_data::qde::Qde::create(e.track_name, r.laps, e.catch_up ? 1 : 0,
                                         uint32_t(*e.player), slots);
  return kelv_sim::demo::QdeRecorder(std::move(qde));
}

void Game::save_replay() {
  if (!race) return;
  std::optional<kelv_sim::demo::QdeRecorder> rec = std::move(race->qde_recorder);
  race->qde_recorder.reset();
  if (!rec || rec->records().size() < 2) return;
  kelv_data::qde::Qde demo = std::move(*rec).finish();
  if (save_demo_path) {
    if (auto r = demo.save(*save_demo_path); r) {
      fmt::print("wrote {}\n", save_demo_path->string());
      std::fflush(stdout);
    } else {
      fmt::print(stderr, "{}: {}\n", save_demo_path->string(), r.error());
      std::fflush(stderr);
    }
    return;
  }
  // An available Demos folder (the save creates it) keeps the demo for the
  // player to name; a game that keeps no data drops it.
  if (hiscore::demos_dir(keep_data)) recorded_demo = RecordedDemo{std::move(demo), {}, 0};
}

}  // namespace kelvrun::front
