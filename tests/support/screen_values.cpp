/*
 * Compares the texts and sprites in a draw record with strings worked out from the shot's JSON
 * model. value_findings parses the model, picks the rules by its screen name and its modern flag,
 * and hands each expected string to a Check, which appends one line to a shared list for every
 * miss. The helpers above it turn milliseconds and division codes into the expected spelling. A
 * screen name without a rule yields no findings, and neither does one whose optional model keys
 * are absent.
 */
#include "support/screen_values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

namespace kelv_test {

namespace {

using Json = nlohmann::json;
using kelvview::ui::DrawRecord;
using kelvview::ui::TextKind;

// Changes ASCII letters only. Other bytes, such as those of UTF-8 characters, pass through, so the
// result does not depend on the locale.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// A missing key and a JSON null both mean "no time", while a value that is not a number makes get
// throw.
std::optional<uint32_t> ms(const Json& j, const char* key) {
  if (!j.contains(key) || j[key].is_null()) return std::nullopt;
  return j[key].get<uint32_t>();
}

// The classic screens' lap-time text: minutes, seconds, hundredths.
std::string classic_time(uint32_t t) {
  // Each part is cut, not rounded: 83456 ms gives "1:23,45".
  return fmt::format("{}:{:02},{:02}", t / 60000, t / 1000 % 60, t % 1000 / 10);
}

// The modern results' times: the winner's own, the others' gaps.
std::string modern_time(std::optional<uint32_t> t, std::optional<uint32_t> winner, bool first) {
  // With a winner's time of 83456, the first row reads "01:23.456" and a later row of 145678 reads
  // "+1:02.222". Without a winner's time a row shows its own time in full.
  if (!t) return "--:--.---";
  if (winner && !first) {
    // The times are unsigned, so a time below the winner's would wrap to a huge gap; it counts as
    // 0.
    const uint32_t d = *t > *winner ? *t - *winner : 0;
    if (d < 60000) return fmt::format("+{}.{:03}", d / 1000, d % 1000);
    return fmt::format("+{}:{:02}.{:03}", d / 60000, d / 1000 % 60, d % 1000);
  }
  return fmt::format("{:02}:{:02}.{:03}", *t / 60000, *t / 1000 % 60, *t % 1000);
}

// The class label of a division code, as the race settings card reads it: a
// track's is its hundreds as a number, a car's is its tier named from the
// bottom division up.
std::string class_label(uint32_t division, bool track) {
  // For a track, 200 reads "DIVISION 2" and 210 reads "BONUS", as its last two digits are 10 or
  // more. For a car the hundreds index the table, so 100 is "DIVISION 3", 300 is "DIVISION 1", and
  // 400 or more stays at "FINAL".
  if (track) return division % 100 >= 10 ? "BONUS" : fmt::format("DIVISION {}", division / 100);
  static constexpr std::array<const char*, 5> LABELS = {"", "DIVISION 3", "DIVISION 2",
                                                        "DIVISION 1", "FINAL"};
  return LABELS[std::min<uint32_t>(division / 100, 4)];
}

// Collects misses for one record. It keeps references to the record and the findings list, so both
// must outlive it; the counted texts are its own copy.
class Check {
 public:
  Check(const DrawRecord& r, std::vector<std::string>& out) : record_(r), out_(out) {
    for (const auto& t : r.texts) ++texts_[t.text];
  }

  // The record holds the text (some texts are drawn twice, a shadow or glow
  // pass under the text).
  void text(const std::string& want, std::string_view why) {
    if (texts_.contains(want)) return;
    out_.push_back(fmt::format("value: no text \"{}\" ({})", want, why));
  }
  void text_any_case(const std::string& want, std::string_view why) {
    if (!has_text_any_case(want))
      out_.push_back(fmt::format("value: no text \"{}\" ({})", want, why));
  }
  // The classic texts, each as often as the record draws it, for rows that
  // repeat a value ("--").
  void classic_texts(const std::vector<std::string>& want, std::string_view why) {
    // Counts instead of looking up: two rows without a best lap need "--" twice, and a plain
    // lookup would be content with one. Extra copies in the record are not a finding.
    std::map<std::string, int> have;
    for (const auto& t : record_.texts)
      if (t.kind == TextKind::ClassicMenu) ++have[t.text];
    std::map<std::string, int> need;
    for (const auto& w : want) ++need[w];
    for (const auto& [w, n] : need)
      if (have[w] < n)
        out_.push_back(fmt::format("value: \"{}\" {} times, the model has it {} times ({})", w,
                                   have[w], n, why));
  }
  void sprite(const std::string& want, std::string_view why) {
    for (const auto& b : record_.boxes)
      if (b.name == want) return;
    // On a miss, the message names the last drawn box that shares the prefix up to the final
    // colon, so a wanted "m:emh:16" reports a drawn "m:emh:8". This shows a wrong frame apart from
    // a sprite that was not drawn.
    std::string shown;
    const std::string prefix = want.substr(0, want.rfind(':') + 1);
    for (const auto& b : record_.boxes)
      if (b.name.starts_with(prefix)) shown = b.name;
    out_.push_back(fmt::format("value: no sprite {} ({}; drawn: {})", want, why,
                               shown.empty() ? "none" : shown));
  }
  bool has_text_any_case(std::string_view want) const {
    for (const auto& [t, n] : texts_)
      if (upper(t) == upper(want)) return true;
    return false;
  }
  bool has_text_ending(std::string_view tail) const {
    for (const auto& [t, n] : texts_)
      if (t.ends_with(tail)) return true;
    return false;
  }

 private:
  const DrawRecord& record_;
  std::vector<std::string>& out_;
  std::map<std::string, int> texts_;
};

// Expects the rows in finishing order, since row 0 supplies the time that gaps are measured from.
// In the modern look a knock-out takes precedence over a time; in the classic look a time takes
// precedence over a knock-out.
void results(Check& c, const Json& rows, bool modern) {
  if (!rows.is_array() || rows.empty()) return;
  const std::optional<uint32_t> leader = ms(rows[0], "time");
  std::vector<std::string> race, best;
  for (size_t i = 0; i < rows.size() && i < 8; ++i) {
    const Json& r = rows[i];
    const auto time = ms(r, "time"), knocked = ms(r, "knocked_out");
    const uint32_t lap = r.at("lap").get<uint32_t>();
    const std::string what = fmt::format("place {}, {}", i + 1, r.at("nick").get<std::string>());
    if (modern) {
      c.text(knocked ? fmt::format("OUT \u00b7 LAP {}", lap) : modern_time(time, leader, i == 0),
             "the TIME of " + what);
      continue;
    }
    // The leading sign is part of the text: a space before a full time, a plus before a gap. With
    // a leader at 83456, a second row of 84000 expects "+0:00,54".
    if (time)
      race.push_back(i > 0 && leader ? "+" + classic_time(*time > *leader ? *time - *leader : 0)
                                     : " " + classic_time(*time));
    else
      race.push_back(knocked ? fmt::format("OUT lap {}", lap) : "--");
    const auto b = ms(r, "best");
    best.push_back(b ? " " + classic_time(*b) : "--");
  }
  if (modern) return;
  // Race values and best laps go into one list because "--" can come from either column, and only
  // their joint count can be compared with the record.
  race.insert(race.end(), best.begin(), best.end());
  c.classic_texts(race, "the rows' race values and best laps");
}

}  // namespace

std::vector<std::string> value_findings(const DrawRecord& record, std::string_view model_json) {
  std::vector<std::string> out;
  // With exceptions turned off, bad input comes back as a discarded value and becomes a finding.
  // Required keys read with at() further down still throw when they are missing.
  const Json m = Json::parse(model_json, nullptr, false);
  if (m.is_discarded() || !m.is_object()) return {"value: the model is not JSON"};
  const bool modern = m.value("modern", false);
  Check c(record, out);
  const std::string screen = m.value("screen", "");
  if (screen == "options") {
    const uint32_t d = m.at("difficulty").get<uint32_t>();
    if (modern) {
      static constexpr std::array<const char*, 4> NAMES = {"Easy", "Medium", "Hard", "Beginner"};
      c.text_any_case(fmt::format("DIFFICULTY: {}", NAMES[std::min<uint32_t>(d, 3)]),
                      "the difficulty setting");
    } else {
      // Levels 0, 1 and 2 rest at frames 0, 8 and 16, and level 3 shares frame 0. A roll half a
      // frame or more away from its target is still moving, so no sprite is expected yet.
      const float target = d == 3 ? 0.0f : 8.0f * float(d);
      if (std::abs(m.at("diff_roll").get<float>() - target) < 0.5f)
        c.sprite(fmt::format("m:emh:{}", uint32_t(target)), "the word of the difficulty setting");
    }
  } else if (screen == "results" && m.contains("results")) {
    // The modern rows are checked only when the classification heading was drawn, because
    // otherwise their times need not be on the screen.
    if (!modern || c.has_text_ending("// RESULTS // CLASSIFICATION"))
      results(c, m["results"], modern);
  } else if (screen == "race" && m.contains("followed")) {
    const Json& f = m["followed"];
    const uint32_t lap = f.at("lap").get<uint32_t>(), laps = m.at("laps").get<uint32_t>();
    if (modern) {
      c.text(fmt::format("{}", lap), "the lap counter");
      c.text(fmt::format(" / {}", laps), "the lap counter's laps");
    } else {
      c.text(fmt::format("{}/{}", lap, laps), "the lap counter");
    }
  } else if ((screen == "track" || screen == "car") && modern) {
    const char* key = screen == "track" ? "track_division" : "car_division";
    if (m.contains(key))
      c.text_any_case(class_label(m[key].get<uint32_t>(), screen == "track"),
                      "the race settings card's class");
  } else if (screen == "league" && m.contains("league_next") && c.has_text_any_case("Track:")) {
    c.text_any_case(m["league_next"].get<std::string>(), "the league card's next track");
  }
  return out;
}

}  // namespace kelv_test
