// The value check of the screen layout walk on small records made here: a
// wrong value is a finding, the model's value is none.
#include "support/screen_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui = kelvview::ui;

namespace {

// Builds the smallest draw record a check can read. Texts and sprites keep the order given, but
// positions, sizes and colours stay at their defaults, so only wording and sprite names can decide
// a finding. Each text is marked ClassicMenu, even in the tests of the modern look.
ui::DrawRecord record(std::vector<std::string> texts, std::vector<std::string> sprites = {}) {
  ui::DrawRecord r;
  for (auto& t : texts) {
    ui::TextRecord tr;
    tr.text = std::move(t);
    tr.kind = ui::TextKind::ClassicMenu;
    r.texts.push_back(std::move(tr));
  }
  for (auto& s : sprites) {
    ui::BoxRecord b;
    b.kind = ui::BoxKind::Sprite;
    b.name = std::move(s);
    r.boxes.push_back(std::move(b));
  }
  return r;
}

// A knockout's results: the winner home in 1:23,45 with a best lap, the
// second knocked out on lap 3 (at 52.15 s), the third out of the race.
constexpr const char* KNOCKOUT = R"({"screen": "results", "laps": 7, "results": [
  {"car": 0, "nick": "Ann", "time": 83450, "best": 15016, "points": 12, "knocked_out": null, "lap": 7},
  {"car": 1, "nick": "Bo", "time": null, "best": 16750, "points": 10, "knocked_out": 52150, "lap": 3},
  {"car": 2, "nick": "Cy", "time": null, "best": null, "points": 8, "knocked_out": null, "lap": 2}]})";

// The model with the look that drew the screen.
std::string look(std::string_view model, bool modern) {
  std::string m(model);
  const size_t brace = m.find('{');
  // A model without a brace goes through unchanged, which lets a test pass in text that is not
  // JSON.
  if (brace == std::string::npos) return m;
  // The new member goes in front of the existing ones and brings its own trailing comma, so the
  // object must already hold at least one member to stay valid JSON.
  return m.insert(brace + 1, modern ? R"("modern": true, )" : R"("modern": false, )");
}

}  // namespace

TEST(ScreenValues, ClassicResultsRowsReadTheModel) {
  // Classic times show hundredths, cut and not rounded: 83450 ms reads 1:23,45 and 15016 ms reads
  // 0:15,01. Bo has no time but a knock-out, so the lap stands in its place; Cy has neither time
  // nor best lap and needs both dashes.
  const std::vector<std::string> right = {" 1:23,45", " 0:15,01", "OUT lap 3",
                                          " 0:16,75", "--",       "--"};
  EXPECT_TRUE(kelv_test::value_findings(record(right), look(KNOCKOUT, false)).empty());
  std::vector<std::string> wrong = right;
  // 52150 is the knock-out's time in ms from the model, put where the lap number belongs.
  wrong[2] = "OUT lap 52150";
  const auto f = kelv_test::value_findings(record(wrong), look(KNOCKOUT, false));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].find("OUT lap 3"), std::string::npos) << f[0];
  wrong = right;
  wrong.pop_back();  // one "--" short: the two rows without a value share it
  EXPECT_EQ(kelv_test::value_findings(record(wrong), look(KNOCKOUT, false)).size(), 1u);
}

TEST(ScreenValues, ModernResultsTimesAndKnockOutLaps) {
  // The modern rows show milliseconds and a two-digit minute. No best laps are listed here, and
  // their absence must not count as a finding.
  const auto shown = [](std::string ko) {
    return record({"SINGLE RACE // RESULTS // CLASSIFICATION", "01:23.450", ko, "--:--.---"});
  };
  EXPECT_TRUE(kelv_test::value_findings(shown("OUT \u00b7 LAP 3"), look(KNOCKOUT, true)).empty());
  EXPECT_EQ(kelv_test::value_findings(shown("OUT \u00b7 LAP 52150"), look(KNOCKOUT, true)).size(),
            1u);
  // Another tab shows no rows: nothing to compare.
  EXPECT_TRUE(
      kelv_test::value_findings(record({"KNOCKOUT // RESULTS // LAPS"}), look(KNOCKOUT, true))
          .empty());
}

TEST(ScreenValues, DifficultyWordAtRestAndTheOtherScreens) {
  // The classic look draws the word as a sprite whose last number is the roll's frame, not the
  // difficulty: at roll 16.0 frame 16 passes, while frame 2, the difficulty's own value, is a
  // finding.
  const char* hard = R"({"screen": "options", "difficulty": 2, "diff_roll": 16.0})";
  EXPECT_TRUE(kelv_test::value_findings(record({}, {"m:emh:16"}), look(hard, false)).empty());
  EXPECT_EQ(kelv_test::value_findings(record({}, {"m:emh:2"}), look(hard, false)).size(), 1u);
  // In mid-roll the frame must follow the roll, so 9.0 wants frame 9 although the difficulty is
  // already 2.
  const char* rolling = R"({"screen": "options", "difficulty": 2, "diff_roll": 9.0})";
  EXPECT_TRUE(kelv_test::value_findings(record({}, {"m:emh:9"}), look(rolling, false)).empty());
  EXPECT_EQ(kelv_test::value_findings(record({"DIFFICULTY: Medium"}), look(hard, true)).size(), 1u);

  const char* track = R"({"screen": "track", "track_division": 101})";
  EXPECT_TRUE(kelv_test::value_findings(record({"DIVISION 1"}), look(track, true)).empty());
  EXPECT_EQ(kelv_test::value_findings(record({"DIVISION 3"}), look(track, true)).size(), 1u);
  // The same number, 101, reads differently for a car than for a track: DIVISION 3 here, DIVISION
  // 1 above.
  const char* car = R"({"screen": "car", "car_division": 101})";
  EXPECT_TRUE(kelv_test::value_findings(record({"DIVISION 3"}), look(car, true)).empty());
  EXPECT_EQ(kelv_test::value_findings(record({"DIVISION 1"}), look(car, true)).size(), 1u);
  // The "Track:" caption is what makes the check compare the next track's name.
  const char* league = R"({"screen": "league", "league_next": "Harbour Loop"})";
  EXPECT_EQ(kelv_test::value_findings(record({"Track:", "Oval Park"}), look(league, false)).size(),
            1u);
  EXPECT_TRUE(kelv_test::value_findings(record({"Oval Park"}), look(league, false)).empty())
      << "no league card shown";
  // An unreadable model must itself be a finding, or a shot with a broken model would pass
  // unchecked.
  EXPECT_EQ(kelv_test::value_findings(record({}), look("not json", false)).size(), 1u);
}
