// Lap sources: opening by magic, cutting ghosts and demos into laps, and the
// choice of a lap by car and lap number.
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/lap_compare.hpp"
#include "support/byte_writer.hpp"
#include "track_fixtures.hpp"

namespace lc = kelv_sim::lap_compare;
namespace qde = kelv_data::qde;
namespace race = kelv_sim::race;
using lc::SourceError;

namespace {

using kelv_sim_test::circle_track;

std::array<float, 3> at_distance(float d) {
  return kelv_sim_test::circle_at(d, 0);
}

// A ghost lap at 50 m/s: 20 s, sampled every 16 ms from 300 ms before the line.
kelv_sim::ghost::Ghost circle_ghost(size_t keep = SIZE_MAX) {
  kelv_sim::ghost::Ghost g;
  g.lap_ms = 20000;
  g.car = 5;
  g.label = "Circle";
  // Samples run from 15 m before the line to about 15 m past the end of the 1000 m lap, so both
  // crossings lie between samples. A small keep cuts the recording short.
  for (double t = -300; t <= 20300 && g.samples.size() < keep; t += 16) {
    kelv_sim::ghost::GhostPose p;
    p.time = t;
    p.position = kelv_sim::vec::from_array(at_distance(float(50 * t / 1000)));
    g.samples.push_back(p);
  }
  return g;
}

// Two cars (slots 0 and 2) from 20 m behind the line at 50 and 40 m/s, 2 laps.
qde::Qde two_car_demo(double end_ms = 60000, uint32_t laps = 2) {
  std::array<qde::QdeSlot, qde::SLOT_COUNT> slots{};
  slots[0] = {.used = true, .driver = "Ann", .nick = "A1", .car = "Hornet"};
  slots[2] = {.used = true, .driver = "Bob", .nick = "CPU", .car = "Viper"};
  qde::Qde demo = qde::Qde::create("Demo race", laps, 0, 2, slots);
  for (double t = 0; t <= end_ms; t += 62.5) {
    qde::QdeRecord r;
    // Bits 0 and 2 name the slots, and cars holds one entry per set bit in the same order: first
    // Ann at 50 m/s, then Bob at 40 m/s.
    r.slot_mask = 0b101;
    r.time_ms = uint32_t(t);
    for (double v : {50.0, 40.0}) {
      qde::QdeCar c;
      // The position is worked out from the stored whole milliseconds, not from t, so that time
      // and place agree: t = 62.5 is stored as 62. Both cars wait 20 m behind the line until 6000
      // ms.
      c.position = at_distance(float(-20 + v * std::max(double(r.time_ms) - 6000, 0.0) / 1000));
      r.cars.push_back(c);
    }
    demo.records.push_back(r);
  }
  return demo;
}

// Makes a lap with labels and a time but no grid, which is enough for the tests of choosing a lap.
// The index repeats the car number, so a player number in the set can be matched to it.
lc::CompareLap lap(uint32_t number, std::optional<uint32_t> car, float time, bool standing,
                   std::string car_name = "", std::string driver = "") {
  lc::CompareLap l;
  l.car_number = car;
  l.lap_number = number;
  l.lap_time = time;
  l.standing = standing;
  l.car = std::move(car_name);
  l.driver = std::move(driver);
  l.index = car.value_or(0);
  return l;
}

}  // namespace

TEST(LapSource, OpenedByMagic) {
  using K = SourceError::Kind;
  // Three bytes are too few for a magic, which here means an unknown kind, whereas Ghost::read
  // calls the same length truncated. The KRR4 data is long, so only its magic can be the reason.
  EXPECT_EQ(lc::load_lap_source(std::vector<uint8_t>{'K', 'R', 'R'}).error().kind, K::UnknownKind);
  EXPECT_EQ(lc::load_lap_source(kelv_test::ByteWriter().text("KRR4").zeros(64).data()).error().kind,
            K::UnknownKind);
  // Once the magic is known, the error of that format's reader is passed on as the text of a
  // damaged file.
  EXPECT_EQ(lc::load_lap_source(kelv_test::ByteWriter().text("KRR1").u32(1).data()).error(),
            SourceError::damaged("recording is truncated"));
  auto ghost = lc::load_lap_source(circle_ghost().write(5, "Circle"));
  ASSERT_TRUE(ghost);
  EXPECT_TRUE(std::holds_alternative<kelv_sim::ghost::Ghost>(*ghost));
  auto demo_bytes = two_car_demo().to_bytes();
  auto demo = lc::load_lap_source(demo_bytes);
  ASSERT_TRUE(demo);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<qde::Qde>>(*demo));
  // The first 100 bytes still identify a demo, but they end inside its header.
  demo_bytes.resize(100);
  EXPECT_EQ(lc::load_lap_source(demo_bytes).error(), SourceError::damaged("QDE header cut short"));
}

TEST(LapSource, TrackWithoutOutline) {
  // The ghost is the same complete lap that GhostLap accepts, so the refusal can only come from
  // the track.
  lc::LapSource src = circle_ghost();
  auto set = lc::cut_laps(src, circle_track(7), {}, {});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), SourceError::not_rebuilt("the track has no lap outline"));
}

TEST(LapSource, GhostLap) {
  lc::LapSource src = circle_ghost();
  auto set = lc::cut_laps(src, circle_track(), {}, {});
  ASSERT_TRUE(set) << lc::describe_source_error(set.error());
  // The player is given as the lap's index, 0, and not as the ghost's car number, 5.
  EXPECT_EQ(set->player, std::optional<size_t>(0));
  EXPECT_EQ(set->name, "Circle");
  EXPECT_FALSE(set->verified);
  EXPECT_EQ(set->kind, lc::LapKind::Ghost);
  ASSERT_EQ(set->laps.size(), 1u);
  const auto& l = set->laps[0];
  EXPECT_EQ(l.car_number, std::optional<uint32_t>(5));
  EXPECT_FALSE(l.lap_number);
  EXPECT_TRUE(l.is_player);
  // The car already does 180 km/h when the lap clock starts, so this is a flying lap.
  EXPECT_FALSE(l.standing);
  EXPECT_EQ(l.times.back(), 20000.0f);
  EXPECT_NEAR(l.speeds[100], 180, 1.0);

  // The three samples kept, at -300, -284 and -268 ms, all lie before the line.
  lc::LapSource three = circle_ghost(3);
  EXPECT_EQ(lc::cut_laps(three, circle_track(), {}, {}).error(), SourceError::no_complete_lap());
}

TEST(LapSource, DemoLaps) {
  lc::LapSource src = std::make_unique<qde::Qde>(two_car_demo());
  auto set = lc::cut_laps(src, circle_track(), {}, {});
  ASSERT_TRUE(set) << lc::describe_source_error(set.error());
  // The player is named by slot. Laps are listed by slot and then by lap number, so Bob's two are
  // at places 2 and 3.
  EXPECT_EQ(set->player, std::optional<size_t>(2));
  EXPECT_EQ(set->name, "Demo race");
  EXPECT_EQ(set->kind, lc::LapKind::Demo);
  ASSERT_EQ(set->laps.size(), 4u);
  const auto& first = set->laps[0];
  EXPECT_EQ(first.driver, "Ann");
  EXPECT_EQ(first.team, "A1");
  EXPECT_EQ(first.car, "Hornet");
  EXPECT_EQ(first.lap_number, std::optional<uint32_t>(1));
  EXPECT_EQ(first.index, 0u);
  EXPECT_FALSE(first.is_player);
  // The first lap is timed from the moment the cars move off, so it includes the 20 m to the line:
  // 1020 m at 50 m/s is 20.4 s. The second is 1000 m in 20 s. The 3 ms of tolerance leave room for
  // times stored as whole milliseconds.
  EXPECT_NEAR(first.lap_time, 20400, 3);
  EXPECT_NEAR(set->laps[1].lap_time, 20000, 3);
  EXPECT_FALSE(set->laps[1].standing);
  EXPECT_EQ(set->laps[2].index, 2u);
  EXPECT_TRUE(set->laps[2].is_player);
  // Bob needs 25.5 s and then 25 s, so he finishes at 56.5 s. The default demo length of 60 s has
  // to cover that.
  EXPECT_NEAR(set->laps[3].lap_time, 25000, 3);
  // The player's best lap is its flying second lap.
  const lc::CompareLap* pick = lc::pick_lap(*set, std::nullopt, std::nullopt, {});
  ASSERT_TRUE(pick);
  // Ann's laps are faster, but without a filter the player's car goes first.
  EXPECT_EQ(pick->index, 2u);
  EXPECT_EQ(pick->lap_number, std::optional<uint32_t>(2));
}

TEST(LapSource, DemoWithoutLaps) {
  // The first demo holds a single record at time 0. The second covers enough distance for full
  // laps, but its header asks for none.
  for (auto demo : {two_car_demo(0), two_car_demo(60000, 0)}) {
    lc::LapSource src = std::make_unique<qde::Qde>(demo);
    EXPECT_EQ(lc::cut_laps(src, circle_track(), {}, {}).error(), SourceError::no_complete_lap());
  }
  auto short_record = two_car_demo();
  // The mask of this record still names two cars while only one is stored. One such record makes
  // the whole demo damaged.
  short_record.records[5].cars.pop_back();
  lc::LapSource src = std::make_unique<qde::Qde>(short_record);
  EXPECT_EQ(lc::cut_laps(src, circle_track(), {}, {}).error(),
            SourceError::damaged("the records hold fewer cars than the header names"));
}

TEST(LapSource, PickLap) {
  lc::LapSet set;
  // The fastest time, 58000, belongs to a standing lap, so the choice without a filter must pass
  // over it and take the flying 58500. Car 7 has no car name of its own, and only its first lap
  // names a driver.
  set.laps = {lap(1, 7, 61000, true, "", "Ann"), lap(2, 7, 59000, false), lap(3, 7, 60000, false),
              lap(1, 3, 58000, true, "Viper"), lap(2, 3, 58500, false, "Viper", "Bob")};
  auto names = [](uint32_t n) { return n == 7 ? std::string("Hornet") : std::string(); };
  auto pick = [&](std::optional<std::string_view> car, std::optional<uint32_t> lap_no) {
    const lc::CompareLap* l = lc::pick_lap(set, car, lap_no, names);
    return l ? std::optional<std::pair<uint32_t, uint32_t>>({*l->car_number, *l->lap_number})
             : std::nullopt;
  };
  using P = std::pair<uint32_t, uint32_t>;
  // No filter and no player: the fastest flying lap of the set.
  EXPECT_EQ(pick(std::nullopt, std::nullopt), P(3, 2));
  // A car number may be written with or without a plus sign; of car 7's two flying laps the one of
  // 59000 wins.
  EXPECT_EQ(pick("+7", std::nullopt), P(7, 2));
  EXPECT_EQ(pick("7", 3), P(7, 3));
  EXPECT_EQ(pick("hornet", std::nullopt), P(7, 2));  // the car-name function's name
  EXPECT_EQ(pick("VIPER", 1), P(3, 1));              // only a standing lap passes
  // Names are matched lap by lap: only lap 1 carries Ann, so the slower standing lap is chosen
  // although car 7 has faster ones.
  EXPECT_EQ(pick("ann", std::nullopt), P(7, 1));
  EXPECT_EQ(pick("bob", std::nullopt), P(3, 2));
  EXPECT_FALSE(pick("9", std::nullopt));  // no car 9, and its missing name matches nothing
  // A plus sign without digits is no number, and it must not match the empty names either.
  EXPECT_FALSE(pick("+", std::nullopt));
  EXPECT_FALSE(pick(std::nullopt, 4));
  // The player's own best lap comes first.
  set.player = 7;
  // Car 3 has a faster flying lap at 58500, yet the player's 59000 is taken.
  EXPECT_EQ(pick(std::nullopt, std::nullopt), P(7, 2));
  EXPECT_EQ(lc::best_lap(set, 3)->lap_number, std::optional<uint32_t>(2));
  // All standing: the fastest standing lap.
  lc::LapSet standing;
  standing.laps = {lap(1, 1, 70000, true), lap(2, 1, 69000, true), lap(3, 1, 69000, true)};
  // Laps 2 and 3 tie at 69000, and the earlier one in the list is kept.
  EXPECT_EQ(lc::best_lap(standing, std::nullopt)->lap_number, std::optional<uint32_t>(2));
  // A set without laps gives a null pointer, so callers have to test the result before using it.
  EXPECT_FALSE(lc::best_lap(lc::LapSet{}, std::nullopt));
}
