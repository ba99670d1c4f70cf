// The glass splits block and its rows, the centre messages, and the driver's
// choice of messages and block for a frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelvrun/hud/driver.hpp"
#include "kelvrun/hud/messages.hpp"
#include "kelvrun/hud/splits.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/ui.hpp"

using namespace kelvrun;
using hud::glass::HudMessage;
using hud::glass::SplitGap;
using hud::glass::SplitRow;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

namespace {

// The Ui is built on the first call and held through a pointer that is never deleted, so it
// outlives every Batch the tests make and no destructor runs at exit.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

// These two must agree. The scale's 768 is the canvas width, and its first value turns design px
// into canvas units, so 480 units of height are 720 design px. Row tops such as 606 therefore fit
// on the canvas, although 606 is larger than 480.
constexpr Canvas WINDOW{768, 480, false};
const glass::GlassScale SCALE{2.0f / 3.0f, 768, 1.2f};

SplitRow row(SplitGap gap, std::optional<uint32_t> time = std::nullopt) {
  SplitRow r;
  r.name = "A";
  r.gap = gap;
  r.time = time;
  return r;
}

TEST(HudSplits, GapTexts) {
  using hud::glass::GAP_GREEN;
  using hud::glass::GAP_RED;
  using hud::glass::GAP_ZERO;
  struct Case {
    SplitRow row;
    // A live gap swaps the two colours but keeps the sign of the text: -1500 reads "-1.500" either
    // way, green at a checkpoint and red when live.
    bool live;
    hud::glass::GapText want;
  };
  // 62345 ms is 1 min 2.345 s. A gap leaves the minutes unpadded, "+1:02.345", while the driver's
  // own time pads them, so 65370 gives "01:05.370". LAP is singular for 1 and -1 only; zero takes
  // the plural. INT32_MIN is here because its magnitude does not fit in an int32_t, so negating it
  // in that type would overflow.
  const Case cases[] = {
      {row(SplitGap::time(0)), false, {"+0.000", GAP_ZERO}},
      {row(SplitGap::time(-1500)), false, {"-1.500", GAP_GREEN}},
      {row(SplitGap::time(-1500)), true, {"-1.500", GAP_RED}},
      {row(SplitGap::time(62345)), false, {"+1:02.345", GAP_RED}},
      {row(SplitGap::time(62345)), true, {"+1:02.345", GAP_GREEN}},
      {row(SplitGap::laps(1)), false, {"+1 LAP", GAP_RED}},
      {row(SplitGap::laps(-1)), false, {"-1 LAP", GAP_GREEN}},
      {row(SplitGap::laps(3)), false, {"+3 LAPS", GAP_RED}},
      {row(SplitGap::laps(0)), false, {"+0 LAPS", GAP_ZERO}},
      {row(SplitGap::laps(INT32_MIN)), false, {"-2147483648 LAPS", GAP_GREEN}},
      {row(SplitGap::blank()), true, {"--.---", hud::glass::SPLIT_DIM}},
      {row(SplitGap::own(), 65370), false, {"01:05.370", hud::glass::WHITE_HEX}},
      {row(SplitGap::own()), false, {"", {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(hud::glass::gap_text(c.row, c.live), c.want) << c.want.text;
  // These tops are in design px. With three rows the first and third stand 52 apart.
  EXPECT_FLOAT_EQ(hud::glass::split_row_top(0, 3), 606);
  EXPECT_FLOAT_EQ(hud::glass::split_row_top(2, 3), 658);
}

TEST(HudSplits, EmptyBlockDrawsNothingAndEmptySlotsKeepTheirHeight) {
  Batch none = Batch::for_hud(shared_ui(), WINDOW, true);
  // A title alone is not enough: with no rows, the caption is left out too.
  hud::glass::draw_splits(none, SCALE, {"LIVE GAP", {}, true});
  EXPECT_TRUE(none.vertices.empty());

  // The last row stands where it stood when the middle row is an empty slot.
  hud::glass::SplitsBlock full{
      "CHECKPOINT 1",
      {row(SplitGap::time(-5)), row(SplitGap::time(7)), row(SplitGap::own(), 1000)},
      false};
  hud::glass::SplitsBlock gap = full;
  // A default SplitRow has no name, which marks an empty slot.
  gap.rows[1] = SplitRow{};
  Batch a = Batch::for_hud(shared_ui(), WINDOW, true),
        b = Batch::for_hud(shared_ui(), WINDOW, true);
  hud::glass::draw_splits(a, SCALE, full);
  hud::glass::draw_splits(b, SCALE, gap);
  ASSERT_GT(a.vertices.size(), b.vertices.size());
  Batch last = Batch::for_hud(shared_ui(), WINDOW, true);
  // Vertices of the last row: what the block draws minus what it draws
  // without that row's content.
  hud::glass::SplitsBlock head = gap;
  head.rows[2] = SplitRow{};
  hud::glass::draw_splits(last, SCALE, head);
  // This relies on rows being emitted from top to bottom, so that the last row's vertices end both
  // batches. Drawing anything after the rows would break the comparison below.
  const size_t tail = b.vertices.size() - last.vertices.size();
  ASSERT_GT(tail, 0u);
  // Indices count back from the end, because the middle row's vertices shift everything after them
  // in the full block.
  for (size_t i = 0; i < tail; ++i)
    ASSERT_EQ(a.vertices[a.vertices.size() - tail + i].pos,
              b.vertices[b.vertices.size() - tail + i].pos);
  // Everything of the block lies in the lower-left corner.
  for (const auto& v : a.vertices) {
    // Vertices that are all but transparent show nothing, so they may lie outside the bounds.
    if (v.color[3] <= 0.001f) continue;
    // The bounds come to x below 200 and y above about 346.7 on the 768 x 480 canvas, with y
    // growing downwards.
    EXPECT_LT(v.pos[0], 300 * SCALE.s);
    EXPECT_GT(v.pos[1], 520 * SCALE.s);
  }
}

TEST(HudSplits, CheckpointAndRecordRows) {
  const std::vector<hud::RowCar> cars = {
      {"ANN", {255, 0, 0}}, {"BOB", {0, 255, 0}}, {"CID", {0, 0, 255}}};
  // Each entry holds the gap in ms, the position and the index into cars. So {-300, 1, 2} becomes
  // CID in first place with "-0.300". The entry whose car index is the player's, here 0, shows the
  // 61000 ms passed below instead of its gap.
  const std::vector<hud::Standing> st = {{-300, 1, 2}, {0, 2, 0}, {450, 3, 1}};
  const auto rows = hud::checkpoint_rows(st, 0, cars, 61000);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "CID");
  EXPECT_EQ(rows[0].position, 1u);
  EXPECT_EQ(hud::glass::gap_text(rows[0], false).text, "-0.300");
  EXPECT_TRUE(rows[1].is_player);
  EXPECT_EQ(hud::glass::gap_text(rows[1], false).text, "01:01.000");
  EXPECT_EQ(rows[2].colour, (hud::glass::Rgb{0, 255, 0}));

  // A zero delta is still a result and keeps its row as "+0.000"; only a missing one is dropped.
  // The rows close up, so the third delta becomes rec[1].
  const auto rec = hud::record_caption({-120, std::nullopt, 0});
  ASSERT_EQ(rec.size(), 2u);  // the absent delta leaves no row
  EXPECT_EQ(rec[0].name, "LAP");
  EXPECT_EQ(rec[1].name, "RACE EVER");
  EXPECT_EQ(rec[1].colour, (hud::glass::Rgb{170, 170, 0}));
  EXPECT_FALSE(rec[0].position);
  EXPECT_EQ(hud::glass::gap_text(rec[1], false).text, "+0.000");
}

TEST(HudSplits, LiveGapRows) {
  using kelv_sim::race::Gap;
  const std::vector<hud::RowCar> cars = {{"A", {}}, {"B", {}}, {"C", {}}, {"D", {}}};
  // gap(i, j): 1000 ms per car index apart, D a lap down on everyone.
  auto gap = [](size_t i, size_t j) {
    if (i == 3 || j == 3) return Gap::laps(1);
    // Subtracting the smaller index from the larger keeps the unsigned difference from wrapping.
    // The gap therefore has no sign; live_gap_rows adds it from the running order, minus for cars
    // ahead of the player and plus for those behind.
    return Gap::time(uint32_t(1000 * (j > i ? j - i : i - j)));
  };
  struct Case {
    std::vector<size_t> order;
    // This is a car index, not a place in the order. In the last case the player is car 0 but runs
    // second, behind C, whose gap of two indices reads "-2.000".
    size_t player;
    std::vector<bool> out;
    // When set, there are always three slots: the car ahead, the player and the car behind. The
    // leader has an empty first slot, and a car behind that is out leaves the last one empty. When
    // clear, the whole order is listed.
    bool selective;
    std::vector<std::string> names;  // "" for an empty slot
    std::vector<std::string> gaps;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, 0, {false, false, false, false}, true, {"", "A", "B"}, {"", "", "+1.000"}},
      {{0, 1, 2, 3},
       1,
       {false, false, false, false},
       true,
       {"A", "B", "C"},
       {"-1.000", "", "+1.000"}},
      {{0, 1, 2, 3}, 2, {false, false, false, true}, true, {"B", "C", ""}, {"-1.000", "", ""}},
      {{0, 1, 2, 3},
       2,
       {false, false, false, false},
       true,
       {"B", "C", "D"},
       {"-1.000", "", "+1 LAP"}},
      {{2, 0, 3, 1},
       0,
       {false, false, false, false},
       false,
       {"C", "A", "D", "B"},
       {"-2.000", "", "+1 LAP", "+1.000"}},
  };
  for (const auto& c : cases) {
    const auto rows = hud::live_gap_rows(c.order, c.player, cars, c.out, gap, c.selective);
    ASSERT_EQ(rows.size(), c.names.size());
    for (size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].name.value_or(""), c.names[k]) << k;
      EXPECT_EQ(hud::glass::gap_text(rows[k], true).text, c.gaps[k]) << k;
      if (rows[k].name) {
        EXPECT_EQ(rows[k].is_player, c.names[k] == cars[c.player].name);
      }
    }
  }
}

float content(kelvview::ui::font::HudFont font, float em) {
  const auto& f = kelvview::ui::font::font(font);
  // The metrics count as given for an em of 16, so an em of 24 scales them by 1.5.
  return (f.ascent - f.descent) * em / 16;
}

TEST(HudMessages, StackFromTheTop) {
  using kelvview::ui::font::HudFont;
  const std::vector<HudMessage> msgs = {{HudMessage::Finished{1, 8, 60000, 180000}},
                                        {HudMessage::Note{"GO"}},
                                        {HudMessage::FinalLap{}}};
  const auto tops = hud::glass::message_tops(msgs);
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_FLOAT_EQ(tops[0], 48);
  // The line after FINISHED starts title + 6 + sub line + 10 below it.
  const float sub = std::max(content(HudFont::Glass, 14), content(HudFont::Clock, 16));
  EXPECT_FLOAT_EQ(tops[1], 48 + content(HudFont::Glass, 30) + 6 + sub + 10);
  EXPECT_FLOAT_EQ(tops[2], tops[1] + content(HudFont::Glass, 24) + 10);

  EXPECT_EQ(hud::glass::delta_colour(0), (kelvview::ui::vector::Colour{1, 1, 1, 1}));
  EXPECT_EQ(hud::glass::delta_colour(-250), hud::glass::rgb(hud::glass::GAP_GREEN));
  EXPECT_EQ(hud::glass::delta_colour(1), hud::glass::rgb(hud::glass::GAP_RED));
  EXPECT_EQ(glass::format_gap(0), "+0.000");

  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  hud::glass::draw_messages(b, SCALE, {});
  EXPECT_TRUE(b.vertices.empty());
}

TEST(HudMessages, DeltaMovesTheLapLineLeft) {
  // A Lap line is centred as a whole: its pill grows by the delta's width
  // and keeps its middle on the canvas's.
  auto pill_x = [](std::optional<int64_t> delta) {
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_messages(b, SCALE, {{HudMessage::Lap{false, false, 65370, delta}}});
    // The inverted start values let the first visible vertex set both ends. If nothing were drawn,
    // the middle would come out as 0 and fail the checks against 384.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : b.vertices) {
      if (v.color[3] <= 0.001f) continue;
      lo = std::min(lo, v.pos[0]);
      hi = std::max(hi, v.pos[0]);
    }
    return std::pair{lo, hi};
  };
  const auto [a0, a1] = pill_x(std::nullopt);
  const auto [b0, b1] = pill_x(-250);
  EXPECT_LT(b0, a0);
  EXPECT_NEAR((a0 + a1) / 2, WINDOW.w / 2, 0.5f);
  EXPECT_NEAR((b0 + b1) / 2, WINDOW.w / 2, 0.5f);
}

// The base frame gives no message and no block by itself: it is on lap 2 of 3 with no flash set.
// Each case then adds only what it is about.
hud::Frame racing() {
  hud::Frame f;
  f.race = {4, false, true};
  f.lap = 2;
  f.laps = 3;
  f.race_ms = 70000;
  f.lap_time = 10000;
  f.position = 2;
  f.toggles.live_gaps = false;
  return f;
}

std::vector<size_t> tags(const hud::GlassNews& n) {
  std::vector<size_t> t;
  for (const auto& m : n.messages) t.push_back(m.v.index());
  return t;
}

TEST(HudMessages, TheDriverChoosesMessagesAndBlock) {
  // The values must follow the order of the alternatives in HudMessage's variant, because tags()
  // returns their indices.
  enum { LAP, SECTOR, FINAL, FINISHED, ELIMINATED, NOTE };
  using kelvview::drive::CheckpointFlash;
  using kelvview::drive::LapFlash;
  using kelvview::drive::SectorFlash;
  struct Case {
    const char* what;
    hud::Frame f;
    std::vector<size_t> tags;
    std::string block;  // "" for none
  };
  std::vector<Case> cases;
  {
    hud::Frame f = racing();
    f.note = "Race recording started!!";
    f.eliminated = true;
    f.sector_flash = SectorFlash{2, 0};
    // The frame is copied into the case, so later edits to f leave this one alone but carry over
    // into the cases that follow in the same scope.
    cases.push_back(
        {"note first, then eliminated, then sector", f, {NOTE, ELIMINATED, SECTOR}, ""});
    f.info_detail = hud::INFO_NONE;
    cases.push_back({"detail none keeps note and eliminated only", f, {NOTE, ELIMINATED}, ""});
  }
  {
    hud::Frame f = racing();
    f.lap = 3;
    // The window is the first 2000 ms of the last lap, with the end excluded: 1999 still shows the
    // message and 2000 does not.
    f.lap_time = 1999;
    cases.push_back({"final lap window", f, {FINAL}, ""});
    f.lap_time = 2000;
    cases.push_back({"final lap window over", f, {}, ""});
    f.lap_time = 0;
    f.laps = 1;
    f.lap = 1;
    cases.push_back({"a one-lap race has no final lap", f, {}, ""});
  }
  {
    hud::Frame f = racing();
    f.finished = true;
    f.sector_flash = SectorFlash{1, 5};
    cases.push_back({"finished, no sector", f, {FINISHED}, ""});
  }
  {
    hud::Frame f = racing();
    f.lap_flash = LapFlash{61000, true, true, -40};
    f.checkpoint_flash = CheckpointFlash{5, 30000};
    f.standings = {{0, 1, 0}};
    cases.push_back({"lap flash wins over the checkpoint", f, {LAP}, ""});
    // The lap flash stays set from here on; a delay of 0 switches off both its message and its
    // hold over the block.
    f.toggles.lap_delay = 0;
    cases.push_back({"lap delay 0: the checkpoint flash instead", f, {}, "CHECKPOINT 1"});
    f.toggles.live_gaps = true;
    f.live_rows = {SplitRow{}};
    cases.push_back({"live gaps replace the checkpoint", f, {}, "LIVE GAP"});
    // The checkpoint flash is still set but does not come back, so live gaps being on rules it out
    // even while they are hidden.
    f.counting = true;
    cases.push_back({"no live gaps in the countdown", f, {}, ""});
  }
  {
    hud::Frame f = racing();
    f.race.time_attack = true;
    f.lap = 3;
    f.lap_time = 5000;
    f.lap_flash = LapFlash{61000, false, false, 0};
    // The title names the lap just completed, 2 while the car is on lap 3, with the flash's 61000
    // ms as its time.
    cases.push_back({"time attack lap block", f, {LAP}, "LAP 2 \u00b7 01:01.000"});
  }
  for (const auto& c : cases) {
    const auto n = hud::glass_news(c.f);
    EXPECT_EQ(tags(n), c.tags) << c.what;
    EXPECT_EQ(n.block ? n.block->title : "", c.block) << c.what;
  }
  hud::Frame f = racing();
  f.note = "Go go!!!";
  const auto n = hud::glass_news(f);
  // The note is put in capitals and loses its closing exclamation marks.
  EXPECT_EQ(std::get<HudMessage::Note>(n.messages[0].v).text, "GO GO");
  f.lap_flash = LapFlash{61000, true, true, -40};
  f.pb = true;
  f.toggles.sector_delay = 0;
  // The note is still set and comes first, so the lap line is at index 1. std::get throws if
  // another kind of message stands there.
  const auto lap = std::get<HudMessage::Lap>(hud::glass_news(f).messages[1].v);
  EXPECT_TRUE(lap.record);
  EXPECT_FALSE(lap.delta);  // no delta with the sector delay off
}

}  // namespace
