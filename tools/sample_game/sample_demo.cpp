/*
 * Runs a complete race in fixed 1/60 s frames with no live input and feeds every frame to a demo
 * recorder. The race is built from the game folder, its drivers' names fill the demo's slots, and
 * the finished recording is saved to the same folder.
 */
#include "sample_demo.hpp"

#include <array>

#include "kelv-data/qde.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/session.hpp"

namespace kelv_sample {

namespace {

constexpr uint32_t DEMO_CARS = 8;
constexpr uint32_t DEMO_LAPS = 3;
constexpr uint32_t PLAYER = DEMO_CARS - 1;
// Simulated seconds after which an unfinished race is recorded as it stands.
constexpr int MAX_SECONDS = 400;
// Entry 0 belongs to car 1, so the order must follow the numbered car sheets.
constexpr std::array<const char*, 3> CAR_NAMES = {"Red Arrow", "Blue Comet", "Green Hornet"};
constexpr std::array<uint32_t, 3> PAINTS = {0xc83030, 0x3050c8, 0x30a040};

}  // namespace

kelv_data::Result<void> write_sample_demo(const std::filesystem::path& dir) {
  kelv_sim::session::RaceSetup setup;
  setup.game_dir = dir;
  // Deals cars 1, 2, 3, 1, 2, 3, 1, 2; the same i % 3 picks name and paint below.
  for (uint32_t i = 0; i < DEMO_CARS; ++i) setup.cars.push_back(1 + i % 3);
  setup.laps = DEMO_LAPS;
  auto race = kelv_sim::session::Race::create(setup);
  if (!race) return std::unexpected(race.error());
  race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);

  // Slots past DEMO_CARS keep their zeroed values, and DEMO_CARS must not exceed SLOT_COUNT.
  std::array<kelv_data::qde::QdeSlot, kelv_data::qde::SLOT_COUNT> slots{};
  for (uint32_t i = 0; i < DEMO_CARS; ++i) {
    auto& s = slots[i];
    s.used = true;
    s.driver = i == PLAYER ? "Sam Sample" : race->cars[i].profile.name;
    s.nick = i == PLAYER ? "SAM" : "CPU";
    s.car = CAR_NAMES[i % 3];
    s.colours = {PAINTS[i % 3], 0xf0f0f0, 0x202020};
    s.player_colour = i == PLAYER ? 0xffc020 : 0;
    s.kind = i == PLAYER ? 3 : 0;
  }
  kelv_sim::demo::QdeRecorder rec(
      kelv_data::qde::Qde::create("Oval Park", DEMO_LAPS, 1, PLAYER, slots));
  // The cap is 24000 frames, so a car that never finishes cannot hold the loop forever.
  for (int frame = 0; frame < 60 * MAX_SECONDS && !race->all_done(); ++frame) {
    // Stepping comes first, so each record holds the state and clock after its frame.
    race->sim_step(1.0f / 60.0f, {}, false, 0);
    rec.record(kelv_sim::demo::clock_ms(*race), *race);
  }
  // A little of the race after the last car finished.
  for (int frame = 0; frame < 60; ++frame) {
    race->sim_step(1.0f / 60.0f, {}, false, 0);
    rec.record(kelv_sim::demo::clock_ms(*race), *race);
  }
  // finish() takes the recorder by move, so nothing may be recorded after this.
  const kelv_data::qde::Qde demo = std::move(rec).finish();
  if (auto r = demo.save(dir / "Demos" / SAMPLE_DEMO); !r) return std::unexpected(r.error());
  return {};
}

}  // namespace kelv_sample
