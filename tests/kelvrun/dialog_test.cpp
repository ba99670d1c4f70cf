// The modern dialogs: the styled wrap of message runs, the dialog's panel
// and button geometry, the entry box's caret, and the exit question as the
// shot run draws it over the dimmed main screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/requester.hpp"
#include "kelvrun/menu_modern/dialog.hpp"
#include "kelvrun/menu_modern/text_requester.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun::menu_modern;
using namespace kelvrun::menu_modern::requester;
using Msg = kelvrun::menu_modern::requester::Run;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
namespace fs = std::filesystem;

using kelv_test::hud_batch;
using kelv_test::shared_ui;

namespace {

// The layout the geometry tests share. Its canvas is 480 high, so the scale is 2/3 and 240 is the
// vertical middle. Expected sizes below are design px times this scale: 214 design px come out as
// about 142.7.
const MenuLayout L = MenuLayout::for_window(1280, 720);

// Flattens a wrapped line into strings, with a star after each bold run, so that text and face are
// compared in one go.
std::vector<std::string> texts(const std::vector<Msg>& line) {
  std::vector<std::string> out;
  for (const Msg& r : line) out.push_back(r.text + (r.bold ? "*" : ""));
  return out;
}

// The exit question's pair of buttons, each an icon code and a label. "No way!" is button 1.
const std::array<DialogButton, 2> TWO{{{0xE10E, "Yes, please"}, {0xE1B2, "No way!"}}};

}  // namespace

TEST(DialogWrap, WordsAcrossRunsKeepTheirFaces) {
  const Batch b = hud_batch();
  const TextStyle plain = plain_style(L.scale), bold = bold_style(L.scale);
  // A name in bold in the middle of a sentence, a word made of two runs,
  // and repeated spaces.
  const std::vector<Msg> runs = {
      {"Delete  ", false}, {"Alpha", true}, {"Beta", false}, {" for   good?", false}};
  const auto wide = wrap_runs(b, plain, bold, runs, 1000);
  ASSERT_EQ(wide.size(), 1u);
  // Repeated spaces shrink to one, which is put in front of the following word and takes that
  // word's face: the gap after "Delete" belongs to the bold run. "Beta" has no space because it
  // continues the word "Alpha".
  EXPECT_EQ(texts(wide[0]),
            (std::vector<std::string>{"Delete", " Alpha*", "Beta", " for", " good?"}));
  // Narrow: every word on a line of its own, the two-run word whole.
  const auto narrow = wrap_runs(b, plain, bold, runs, 1);
  ASSERT_EQ(narrow.size(), 4u);
  EXPECT_EQ(texts(narrow[0]), (std::vector<std::string>{"Delete"}));
  EXPECT_EQ(texts(narrow[1]), (std::vector<std::string>{"Alpha*", "Beta"}));
  EXPECT_EQ(texts(narrow[3]), (std::vector<std::string>{"good?"}));
  // Only spaces: one empty line.
  const std::vector<Msg> blank = {{"   ", false}};
  const auto none = wrap_runs(b, plain, bold, blank, 100);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0].empty());
}

TEST(DialogWrap, BreaksWhereTheLineWouldOverflow) {
  const Batch b = hud_batch();
  const TextStyle plain = plain_style(L.scale), bold = bold_style(L.scale);
  const float one = b.text_width(kelvview::ui::font::HudFont::GlassMed, "aaaa", plain);
  const float two = one + b.text_width(kelvview::ui::font::HudFont::GlassMed, " aaaa", plain);
  // Letter spacing is given for size 16, so it is scaled to the style's own size. The wrap leaves
  // one such spacing out of the line's width when it checks the fit.
  const float sp = plain.spacing * plain.size / 16;
  const std::vector<Msg> runs = {{"aaaa aaaa", false}};
  // Exactly fitting (width less the spacing value) joins; a hair less breaks.
  EXPECT_EQ(wrap_runs(b, plain, bold, runs, two - sp).size(), 1u);
  EXPECT_EQ(wrap_runs(b, plain, bold, runs, two - sp - 0.01f).size(), 2u);
  // The second word must add width, or the two counts above would say nothing about where a line
  // breaks.
  EXPECT_GT(two, one);
}

TEST(DialogGeometry, OneButtonIsCentredInAPanelAtLeast244Wide) {
  const Batch b = hud_batch();
  const std::array<DialogButton, 1> one{{{0, "Ok"}}};
  const std::vector<Msg> msg = {{"Done.", false}};
  // The last argument is the least panel width in design px. With 0 the content decides: one 200
  // wide button plus 44 for the sides gives the 244 checked below.
  const DialogGeometry g = dialog_geometry(b, L, "", msg, one, 0);
  const float s = L.scale;
  EXPECT_GE(g.panel.w, 244 * s - 1e-3f);
  ASSERT_EQ(g.buttons.size(), 1u);
  EXPECT_FLOAT_EQ(g.buttons[0].w, 200 * s);
  EXPECT_NEAR(g.buttons[0].x + g.buttons[0].w / 2, g.panel.x + g.panel.w / 2, 1e-3f);
  EXPECT_NEAR(g.panel.x + g.panel.w / 2, L.width / 2, 1e-3f);
}

TEST(DialogGeometry, ThreeLinesMake214HighWithButtonsAt146) {
  const Batch b = hud_batch();
  const float s = L.scale;
  // Grow the message word by word until it takes three lines.
  std::string text = "word";
  DialogGeometry g;
  // The word count that fills three lines depends on the font, so it is searched for. The bound
  // ends the loop if three lines are never reached, and the assertion after it then fails.
  for (int i = 0; i < 200; ++i) {
    const std::vector<Msg> msg = {{text, false}};
    g = dialog_geometry(b, L, "Question?", msg, TWO, 460);
    if (g.lines.size() == 3) break;
    text += " word";
  }
  ASSERT_EQ(g.lines.size(), 3u);
  EXPECT_NEAR(g.panel.h, 214 * s, 1e-3f);
  // The panel's centre sits 7 design px above the canvas middle, and 107 is half of the 214
  // height.
  EXPECT_NEAR(g.panel.y, 240 - 7 * s - 107 * s, 1e-3f);
  // Two 200 wide buttons, the 16 gap and 44 for the sides make exactly 460, so the buttons stay at
  // their normal width.
  EXPECT_NEAR(g.panel.w, 460 * s, 1e-3f);
  ASSERT_EQ(g.buttons.size(), 2u);
  for (const auto& btn : g.buttons) EXPECT_NEAR(btn.y, g.panel.y + 146 * s, 1e-3f);
  EXPECT_NEAR(g.buttons[1].x - (g.buttons[0].x + g.buttons[0].w), 16 * s, 1e-3f);
  // Every line is a single plain run.
  for (const auto& line : g.lines) {
    ASSERT_EQ(line.size(), 1u);
    EXPECT_FALSE(line[0].bold);
  }
}

TEST(DialogGeometry, WideCaptionWidensThePanelAndLongLabelsTheButtons) {
  const Batch b = hud_batch();
  const std::string caption = "A very long question caption that runs on and on";
  const std::vector<Msg> msg = {{"Sure?", false}};
  const DialogGeometry g = dialog_geometry(b, L, caption, msg, TWO, 460);
  // The caption is wider than the 460 asked for, so its measured width with the icon becomes the
  // panel's width.
  EXPECT_NEAR(g.panel.w, measure(b, L.scale, caption, true), 1e-3f);
  EXPECT_GT(g.panel.w, 460 * L.scale);
  // measure: icon adds 82, none 44.
  EXPECT_NEAR(measure(b, L.scale, caption, true) - measure(b, L.scale, caption, false),
              38 * L.scale, 1e-3f);
  const std::array<DialogButton, 1> wide{{{0, "Keep every single setting as it is now"}}};
  const DialogGeometry w = dialog_geometry(b, L, "", msg, wide, 0);
  // A label too long for 200 widens the button, and the panel follows with the same 44 for the
  // sides.
  EXPECT_GT(w.button_w, 200 * L.scale);
  EXPECT_NEAR(w.panel.w, w.button_w + 44 * L.scale, 1e-3f);
}

// Entry box positions are relative to the panel: the text starts 36 design px in, and the caret
// stands 3 past the start of an empty text, then moves right as the text grows.
TEST(EntryBox, CaretFollowsTheTextAndBlinks) {
  const Batch b = hud_batch();
  const float s = L.scale;
  const EntryGeometry empty = entry_geometry(b, L, "Name your league:", "");
  EXPECT_NEAR(empty.caret_x, empty.text_x + 3 * s, 1e-4f);
  EXPECT_NEAR(empty.text_x, empty.panel.x + 36 * s, 1e-4f);
  EXPECT_NEAR(empty.panel.w, 460 * s, 1e-3f);
  EXPECT_NEAR(empty.panel.y, 240 - 72 * s, 1e-3f);
  const EntryGeometry typed = entry_geometry(b, L, "Name your league:", "Kelv");
  EXPECT_GT(typed.caret_x, empty.caret_x + 10 * s);
  struct Case {
    double t;
    bool on;
  };
  // The caret blinks with a period of one second, lit in the first half. 0.5 is already off, and
  // 7.6 is off because its fraction is 0.6.
  for (const Case c : {Case{0, true}, Case{0.49, true}, Case{0.5, false}, Case{0.99, false},
                       Case{1.0, true}, Case{7.6, false}})
    EXPECT_EQ(caret_on(c.t), c.on) << c.t;
}

namespace {

using kelv_test::Picture;

// A 640 x 360 shot: design px are window px x 0.5.
Picture shot(const std::vector<std::string>& extra) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  std::vector<std::string> args = {kelv_test::sample_game_dir().string(), "--remaster", "--size",
                                   "640x360", "--shot"};
  args.insert(args.end(), extra.begin(), extra.end());
  // Index 6 is the place just after the screen name: five fixed arguments come first, then the
  // name at index 5. The picture's path has to stand there, before any further options.
  args.insert(args.begin() + 6, png.string());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

// Matches the highlight colour. Red must also lead blue by more than 90, so a paler 200, 150, 115
// is refused although each channel is within its own limits.
bool orange(std::array<int, 3> p) {
  return p[0] > 170 && p[1] > 90 && p[1] < 200 && p[2] < 120 && p[0] > p[2] + 90;
}

// Counts highlight pixels in a rectangle given in design px, with the right and bottom edges left
// out. Halving turns 648..848 into window columns 324 to 423.
int orange_in(const Picture& pic, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0 / 2; y < y1 / 2; ++y)
    for (int x = x0 / 2; x < x1 / 2; ++x)
      if (orange(pic.at(uint32_t(x), uint32_t(y)))) ++n;
  return n;
}

// Mean of red, green and blue added together, from 0 to 765, over a rectangle in design px. An
// empty rectangle gives 0 and avoids a division by zero.
double brightness(const Picture& pic, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0 / 2; y < y1 / 2; ++y)
    for (int x = x0 / 2; x < x1 / 2; ++x) {
      const auto p = pic.at(uint32_t(x), uint32_t(y));
      sum += p[0] + p[1] + p[2];
      ++n;
    }
  return n ? sum / n : 0;
}

}  // namespace

TEST(DialogShot, ExitQuestionDimsTheScreenAndLightsTheSelectedButton) {
  const Picture plain = shot({"main"});
  // Both shots show the same screen, so the dimming is measured as a ratio and does not depend on
  // how bright the art is.
  const Picture asked = shot({"main", "--confirm-exit"});
  ASSERT_EQ(asked.w, 640u);
  ASSERT_EQ(plain.w, 640u);
  // Outside the panel (the ONE PLAYER label's corner) the screen is dimmed.
  EXPECT_LT(brightness(asked, 20, 480, 400, 600), 0.6 * brightness(plain, 20, 480, 400, 600));
  // The panel spans design x 410..870, y 266..440; its middle is dark
  // navy; "No way!" (button 1, x 648..848, y 372..416) is lit, "Yes,
  // please" (432..632) is not.
  const auto mid = asked.at(640 / 2, 300 / 2);
  EXPECT_LT(mid[0], 60);
  EXPECT_GT(mid[2], mid[0]);
  EXPECT_GT(orange_in(asked, 648, 372, 848, 416), 40);
  EXPECT_EQ(orange_in(asked, 432, 372, 632, 416), 0);
}

TEST(SoundShot, SongsTabLightsTheFirstRow) {
  const Picture volume = shot({"sound"});
  // The E key switches from the VOLUME tab, which the screen opens on, to SONGS.
  const Picture songs = shot({"sound", "--keys", "E"});
  // The SONGS tab's underline (right half of the tab bar) is lit, VOLUME's
  // is not; the first song row (design x 73..751 from y 263) is lit.
  EXPECT_GT(orange_in(songs, 700, 204, 1100, 218), 40);
  EXPECT_EQ(orange_in(volume, 700, 204, 1100, 218), 0);
  EXPECT_GT(orange_in(volume, 100, 204, 600, 218), 40);
  EXPECT_GT(orange_in(songs, 73, 262, 751, 300), 200);
}

// Character keys stand ten to a row, 48.2 apart across (42.2 wide plus a gap of 6) and 36 apart
// down, so key 39 is column 9 of row 3 at y 312 + 108 = 420. The bottom row's keys span 3, 3 and 4
// columns: SPACE is 3 x 42.2 + 2 x 6 = 138.6 wide.
TEST(TextRequester, KeyRectanglesFollowTheGrid) {
  namespace osk = kelvrun::front::requester;
  const MenuLayout l = MenuLayout::for_window(1280, 720);  // design px = window px x 2/3
  struct Case {
    size_t key;
    float x, y, w;
  };
  for (const Case c :
       {Case{0, 402, 312, 42.2f}, Case{9, 402 + 48.2f * 9, 312, 42.2f},
        Case{39, 402 + 48.2f * 9, 420, 42.2f}, Case{osk::OSK_SPACE, 402, 456, 138.6f},
        Case{osk::OSK_DEL, 546.6f, 456, 138.6f}, Case{osk::OSK_OK, 691.2f, 456, 186.8f}}) {
    const Rect r = key_rect(l, c.key);
    const Point o = l.centred(c.x, c.y);
    EXPECT_NEAR(r.x, o[0], 1e-3f) << c.key;
    EXPECT_NEAR(r.y, o[1], 1e-3f) << c.key;
    EXPECT_NEAR(r.w, c.w * l.scale, 1e-3f) << c.key;
    EXPECT_NEAR(r.h, 30 * l.scale, 1e-3f) << c.key;
  }
  // OK ends where the text field's column ends (design x 878).
  const Rect ok = key_rect(l, osk::OSK_OK);
  EXPECT_NEAR(ok.x + ok.w, l.centred(878, 0)[0], 1e-3f);
}

TEST(TextRequester, KeyboardMovesAndRefusals) {
  namespace osk = kelvrun::front::requester;
  using K = kelvrun::controls::KeyCode;
  namespace snd = kelvrun::front::sound;
  struct Case {
    size_t from;
    K key;
    size_t to;
    uint32_t sound;
  };
  // Down from the last character row picks the wide key under that column, and Up returns to the
  // first column above the wide key. Left and Right walk all keys in one sequence, so 10 goes back
  // to 9 and 39 leads on to SPACE. A move with no target keeps the focus and plays CURSOR_END.
  const std::vector<Case> cases = {
      {30, K::ArrowDown, osk::OSK_SPACE, snd::CURSOR_DOWN},
      {32, K::ArrowDown, osk::OSK_SPACE, snd::CURSOR_DOWN},
      {33, K::ArrowDown, osk::OSK_DEL, snd::CURSOR_DOWN},
      {35, K::ArrowDown, osk::OSK_DEL, snd::CURSOR_DOWN},
      {36, K::ArrowDown, osk::OSK_OK, snd::CURSOR_DOWN},
      {39, K::ArrowDown, osk::OSK_OK, snd::CURSOR_DOWN},
      {osk::OSK_SPACE, K::ArrowUp, 30, snd::CURSOR_UP},
      {osk::OSK_DEL, K::ArrowUp, 33, snd::CURSOR_UP},
      {osk::OSK_OK, K::ArrowUp, 36, snd::CURSOR_UP},
      {osk::OSK_SPACE, K::ArrowLeft, 39, snd::CURSOR_UP},
      {39, K::ArrowRight, osk::OSK_SPACE, snd::CURSOR_DOWN},
      {10, K::ArrowLeft, 9, snd::CURSOR_UP},
      {osk::OSK_OK, K::ArrowRight, osk::OSK_OK, snd::CURSOR_END},
      {osk::OSK_DEL, K::ArrowDown, osk::OSK_DEL, snd::CURSOR_END},
      {5, K::ArrowUp, 5, snd::CURSOR_END},
  };
  for (const Case& c : cases) {
    // A new game for each case keeps the sound list empty beforehand, so the single sound checked
    // below comes from this key press.
    kelvrun::front::Game g;
    g.text_entry = kelvrun::front::TextEntry{2, ""};
    g.menu->keyboard_focus = c.from;
    osk::on_key(g, c.key);
    EXPECT_EQ(g.menu->keyboard_focus, c.to) << c.from << " " << int(c.key);
    ASSERT_EQ(g.menu_sounds.size(), 1u);
    EXPECT_EQ(g.menu_sounds[0].value, c.sound) << c.from << " " << int(c.key);
  }
}

TEST(TextRequester, EscapeDropsTheWaitingRecording) {
  namespace osk = kelvrun::front::requester;
  kelvrun::front::Game g;
  // A recorded demo waiting for its name is enough to make the requester current, with SAVE as its
  // right-hand label.
  g.road->recorded_demo = kelvrun::front::RecordedDemo{};
  g.road->recorded_demo->name = "Race";
  g.menu->keyboard_focus = 0;
  ASSERT_TRUE(osk::Requester::current(g));
  EXPECT_EQ(osk::Requester::current(g)->right, "SAVE");
  osk::on_key(g, kelvrun::controls::KeyCode::Escape);
  EXPECT_FALSE(g.road->recorded_demo);
  // With the recording gone there is nothing left to ask for, so the requester closes as well.
  EXPECT_FALSE(osk::Requester::current(g));
  ASSERT_EQ(g.menu_sounds.size(), 1u);
  EXPECT_EQ(g.menu_sounds[0].value, kelvrun::front::sound::ESCAPE);
}

TEST(TextRequesterShot, PadEnterOnPersonalOpensTheKeyboard) {
  // 640 x 360: design px = window px x 0.5. Key A (402, 312, 42 x 30) is
  // the cursor key and lit; key B (450.2, 312) is not.
  const Picture pic = shot({"personal", "--glyphs", "xbox", "--keys", "enter"});
  ASSERT_EQ(pic.w, 640u);
  EXPECT_GT(orange_in(pic, 400, 310, 446, 344), 20);
  // The rectangle lies just inside key B, so the lit edge of key A, which ends at about x 444,
  // cannot be counted.
  EXPECT_EQ(orange_in(pic, 452, 314, 490, 340), 0);
}
