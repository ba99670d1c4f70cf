// Every screen in each look that has it, at three window sizes, on the sample
// game, and the states a few key sequences reach: each shot writes its draw
// record (KELVRUN_DRAW_RECORD) and the layout check runs over it and its two
// pictures, and the value check (screen_values.hpp) over it and the model the
// shot wrote beside it. A finding fails the test unless the allow-list says
// why the layout is as it stands; findings that wait for a mend elsewhere
// stand in the pending table with what owns them, and are reported without
// failing.
//
// Shots run as processes, several at once, and never more at once on the
// machine than its shot slots (a race shot of the modern look holds about
// 1.5 GB, and the nine tests of the suite run side by side). The sanitizer
// build, whose shots are many times slower, shoots only the main menu of each
// look at 1280 x 720: enough to run the record and the check under the
// sanitizers, while the plain build walks every screen.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "kelvrun/screen.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/image.hpp"
#include "kelvview/ui/layout_check.hpp"
#include "sample_demo.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/screen_values.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace ui = kelvview::ui;
using ui::layout::Allowance;
using ui::layout::Rule;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// Colours the screens draw their texts in (0xRRGGBB), for allowances that
// name a colour.
constexpr uint32_t MENU_BLUE = 0x6060c0;    // classic menu labels
constexpr uint32_t MENU_ORANGE = 0xff6400;  // classic menu values
constexpr uint32_t WHITE = 0xffffff;
constexpr uint32_t G_DIM = 0x8fb5c9;           // glass captions and secondary lines
constexpr uint32_t G_TEXT = 0xbfe3f3;          // glass body text
constexpr uint32_t G_ORANGE = 0xff9a3c;        // a selected glass tab
constexpr uint32_t TITLE_GRADIENT = 0xad5b1e;  // the page title's gradient, as recorded
constexpr uint32_t CREDITS_FOOTER = 0x59738c;
constexpr uint32_t VERSION_GREY = 0x4a5566;  // the version text

// The frame's title stands in a line box from 22 to 96 design px (em 74, its
// font line centred) and the code under it has its line top at 94: a
// descender of the title font (3.9 sixteenths of an em) reaches 5 design px
// into the code's capitals.
constexpr std::string_view TITLE_CODE =
    "the frame's title line box (22 to 96, em 74) and the code's line top (94) let a descender "
    "reach the code's capitals";

// Layouts that stand as they are drawn, each with its reason.
constexpr Allowance ALLOWED[] = {
    // Every screen.
    {Rule::Overlap, "", "", "",
     "a text drawn over a copy of itself is its drop shadow or its glow pass", true},
    {Rule::SpriteOutside, "", "bg:*", "",
     "a screen's background picture fills the window and may run past it"},
    // Race and pause: the track map, the name plates, the HUD over the scene.
    {Rule::Overlap, "race", "?", "?",
     "the track map's place numbers stand on their cars' dots, and cars side by side share a spot"},
    {Rule::OverCard, "race", "?", "mesh",
     "a place number stands on its car's dot on the track map"},
    {Rule::Overlap, "pause", "?", "?",
     "the track map's place numbers stand on their cars' dots, and cars side by side share a spot"},
    {Rule::OverCard, "pause", "?", "mesh",
     "a place number stands on its car's dot on the track map"},
    {Rule::Overlap, "plates", "", "", "a name plate follows its car anywhere over the picture"},
    {Rule::OverCard, "plates", "", "", "a name plate follows its car anywhere over the picture"},
    {Rule::Contrast, "plates", "", "", "a name plate follows its car over whatever lies behind it"},
    {Rule::Outside, "plates", "", "", "a name plate follows its car out of the window's edge"},
    {Rule::Contrast, "classic race", "", "digits",
     "the race HUD's digit sprites stand where they are placed over the moving picture"},
    {Rule::Contrast, "classic pausehud", "", "digits",
     "the race HUD's digit sprites stand where they are placed over the moving picture"},
    {Rule::Contrast, "classic race", "", "hud",
     "the race HUD's note is white over the moving picture without a card (its shadow is too "
     "thin to count)",
     false, WHITE},
    {Rule::Contrast, "modern race", "", "Clock",
     "the glass clocks and place numbers stand over the moving picture without a card"},
    {Rule::Contrast, "modern race", "", "Glass",
     "the glass position and lap counters stand over the moving picture without a card"},
    {Rule::Contrast, "modern race", "", "GlassMed",
     "the glass HUD's captions over the moving picture", false, G_DIM},
    // Classic menus: the menu palette's labels and values over the menu art.
    {Rule::Contrast, "classic", "", "menu",
     "labels in the menu palette's blue over the dark menu art", false, MENU_BLUE},
    {Rule::Contrast, "classic", "", "menu",
     "values in the menu palette's orange over the dark menu art", false, MENU_ORANGE},
    {Rule::Contrast, "classic leagueresults", "", "menu",
     "the outcome banner's dark band lies over the standings rows at its height", false, WHITE},
    {Rule::Outside, "classic statistics", "left/right: page*", "",
     "the key help stands at y 420, below the 400-unit menu canvas: only a window taller than the "
     "kept 16:10 menu picture shows it, in the bar under the picture"},
    {Rule::Empty, "classic personal", "", "menu",
     "the team tag and the chat keys of fresh settings are empty"},
    {Rule::Empty, "rankings", "", "",
     "the built-in default hiscore entries (the installed game holding none) have no name or nick"},
    // Modern menus.
    {Rule::Contrast, "modern", "", "Title",
     "the page title's gradient is dark orange over the dark backdrop", false, TITLE_GRADIENT},
    {Rule::Overlap, "modern", "graphics", "88-137:62", TITLE_CODE},
    {Rule::Overlap, "modern", "league", "88-137:59", TITLE_CODE},
    {Rule::Overlap, "modern", "options", "88-137:59", TITLE_CODE},
    {Rule::Overlap, "modern", "single", "88-137:59", TITLE_CODE},
    {Rule::Overlap, "modern credits", "credits", "88-137:64",
     "the code stands right under the title"},
    {Rule::OverCard, "modern", "270", "mesh", "the compass label stands on the dial's rim"},
    {Rule::Contrast, "modern track", "090", "Glass", "the compass label over the track picture",
     false, G_TEXT},
    {Rule::OverCard, "modern", "RED ARROW", "mesh",
     "the car's name lies across the foot of the dial"},
    {Rule::OverCard, "modern", "OVAL PARK", "mesh",
     "the track's name lies across the foot of the dial"},
    {Rule::OverCard, "modern loading", "", "mesh",
     "the stage detail runs into the left shade, which fades out", false, G_DIM},
    {Rule::Contrast, "modern credits", "", "Label", "the footer notice is drawn faint", false,
     CREDITS_FOOTER},
    {Rule::Contrast, "modern", "0.9.2", "Glass", "the version text is drawn faint", false,
     VERSION_GREY},
    {Rule::Empty, "modern league", "", "GlassMed",
     "a league driver whose profile names no installed car has no car name", false, G_DIM},
    {Rule::Empty, "modern personal", "", "GlassMed",
     "a league driver whose profile names no installed car has no car name", false, G_DIM},
    {Rule::Contrast, "modern graphics", "", "GlassMed",
     "the option help over the hologram's lit body", false, G_TEXT},
    {Rule::Contrast, "modern results", "", "",
     "dim captions, tab labels and lines over the bright backdrop", false, G_DIM},
    {Rule::Contrast, "modern results", "", "Icons",
     "the selected tab's icon over the bright backdrop", false, G_ORANGE},
    {Rule::Contrast, "modern results", "", "Glass",
     "the selected tab's label in the tab bar's orange over the frosted race, which the glass "
     "blurs but does not darken",
     false, G_ORANGE},
    {Rule::Contrast, "modern graphics", "", "GlassMed",
     "the page's position line over the hologram", false, G_DIM},
    {Rule::Contrast, "modern controls", "", "GlassMed",
     "the page's position line over the hologram", false, G_DIM},
    {Rule::Contrast, "modern sound", "", "GlassMed", "the page's position line over the hologram",
     false, G_DIM},
    {Rule::Contrast, "modern sound", "", "Glass",
     "the song rows' white figures over the hologram's lit body, which the rows card frosts but "
     "does not darken",
     false, WHITE},
    {Rule::Contrast, "modern replays", "", "GlassMed", "dim captions over the hologram", false,
     G_DIM},
    {Rule::Contrast, "modern personal", "", "GlassMed", "dim captions over the hologram", false,
     G_DIM},
    {Rule::Contrast, "modern leagueload", "", "GlassMed", "dim captions over the hologram", false,
     G_DIM},
    {Rule::Contrast, "modern leaguetable", "", "GlassMed", "dim captions over the hologram", false,
     G_DIM},
    {Rule::Contrast, "modern analysis", "LOW", "GlassMed",
     "a turn's tag above the map is pulled down to the map's top edge, onto the road of a turn "
     "that lies there"},
};

// Findings that wait for a mend elsewhere (the sample game's content), each
// with who mends it.
struct Pending {
  Allowance match;
  std::string_view owner;
};
// None wait at present.
constexpr std::span<const Pending> PENDING{};

struct Size {
  uint32_t w, h;
};
constexpr Size SIZES[] = {{1280, 800}, {1920, 1080}, {1280, 720}};

struct Shot {
  std::string label;  // "<look> <screen> <W>x<H>[ <state>]": the allowances' context
  std::vector<std::string> args;
};

bool modern_has(kelvrun::Screen s) {
  return s != kelvrun::Screen::Statistics && s != kelvrun::Screen::Multi;
}
bool classic_has(kelvrun::Screen s) {
  return s != kelvrun::Screen::Analysis;
}

// The shot of a screen in a look: the screen's name and the arguments beyond
// --shot. Races run a few seconds with the name plates off (a plate follows
// its car anywhere over the picture; the plates have a state of their own);
// the modern league results are the results screen's league page after a
// league race that ends the season.
std::pair<std::string, std::vector<std::string>> screen_args(kelvrun::Screen s, bool modern) {
  using kelvrun::Screen;
  const std::string leagues =
      (kelv_test::sample_game_without_bodies_dir() / "Player" / "League").string();
  const std::string name(kelvrun::SCREEN_NAMES[size_t(s)]);
  const std::vector<std::string> race = {"--sim-seconds", "3", "--name-plates", "off"};
  switch (s) {
    case Screen::League:
    case Screen::LeagueTable:
    case Screen::LeagueLoad:
      return {name, {"--menu-time", "0.5", "--leagues", leagues}};
    case Screen::LeagueResults:
      if (modern)
        return {"results",
                {"--sim-seconds", "13", "--name-plates", "off", "--leagues", leagues, "--league",
                 "--season-end", "1"}};
      return {name, {"--menu-time", "0.5", "--leagues", leagues, "--season-end", "2"}};
    case Screen::Race:
    case Screen::Pause:
    case Screen::PauseGfx:
    case Screen::PauseSfx:
    case Screen::PauseHud:
    case Screen::PauseControls:
    case Screen::PauseCam:
      return {name, race};
    case Screen::Results:
      return {name, {"--sim-seconds", "13", "--name-plates", "off"}};
    default:
      return {name, {"--menu-time", "0.5"}};
  }
}

std::string size_name(Size s) {
  return std::to_string(s.w) + "x" + std::to_string(s.h);
}

std::vector<Shot> screen_shots(bool modern, std::span<const Size> sizes) {
  std::vector<Shot> out;
  for (size_t i = 0; i < kelvrun::SCREEN_COUNT; ++i) {
    const auto s = kelvrun::Screen(i);
    if (modern ? !modern_has(s) : !classic_has(s)) continue;
    if (SANITIZED && s != kelvrun::Screen::Main) continue;
    const std::string name(kelvrun::SCREEN_NAMES[i]);
    const auto [shown, args] = screen_args(s, modern);
    for (Size z : sizes) {
      Shot shot{fmt::format("{} {} {}", modern ? "modern" : "classic", name, size_name(z)),
                {"--shot", shown, "", "--size", size_name(z)}};
      if (modern) shot.args.push_back("--remaster");
      shot.args.insert(shot.args.end(), args.begin(), args.end());
      out.push_back(std::move(shot));
    }
  }
  return out;
}

// The states a few key sequences reach, in both looks where they exist.
struct KeyState {
  const char* screen;
  const char* state;
  std::vector<std::string> args;
  bool classic, modern;
  // Shot at 1280 x 720 only: a state whose run is long (a race to its end)
  // and whose layout the other sizes' shots of its screen already walk.
  bool one_size = false;
};

std::vector<Shot> key_shots(std::span<const Size> sizes) {
  if (SANITIZED) return {};  // the plain build walks them
  const fs::path leagues = kelv_test::sample_game_without_bodies_dir() / "Player" / "League";
  const std::string demo =
      (kelv_test::sample_game_without_bodies_dir() / "Demos" / kelv_sample::SAMPLE_DEMO).string();
  const std::vector<KeyState> states = {
      {"options", "tab", {"--keys", "tabr"}, true, true},
      {"graphics", "tab", {"--keys", "tabr,tabr"}, true, true},
      {"controls", "tab", {"--keys", "tabr"}, true, true},
      {"main", "quit-question", {"--confirm-exit"}, true, true},
      {"league",
       "name-keyboard",
       {"--leagues", leagues.string(), "--league-name", "Kelv"},
       true,
       true},
      {"graphics", "keep-display", {"--keep-display"}, true, true},
      {"results", "finished", {"--autopilot", "--name-plates", "off"}, true, true},
      {"race", "plates", {"--sim-seconds", "3"}, true, true},
      {"results",
       "season-end",
       {"--league", "--season-end", "1", "--leagues", leagues.string(), "--name-plates", "off"},
       true,
       false},
      {"replays", "down", {"--keys", "down,enter"}, true, true},
      {"single", "down", {"--keys", "down,down"}, true, true},
      // The song table with the cursor on it: the classic sound screen's
      // songs line, the modern screen's SONGS page.
      {"sound", "song table", {"--keys", "down,down,down"}, true, false},
      {"sound", "song table", {"--keys", "tabr"}, false, true},
      {"personal", "name edit", {"--keys", "enter"}, true, true},
      // The difficulty word's roll (16 frames at 30 a second) comes to rest
      // in 0.53 s.
      {"options", "hard", {"--difficulty", "hard", "--menu-time", "0.6"}, true, true},
      {"results",
       "knockout",
       {"--knockout", "--sim-seconds", "40", "--name-plates", "off"},
       true,
       true,
       true},
      // The race seen from the driver's seat, and a recording watched after a
      // seek (its HUD as the seek leaves it), both in the sample demo.
      {"race",
       "in-car",
       {"--replay", demo, "--playback", "at=20,cam=incar,idle", "--sim-seconds", "1",
        "--name-plates", "off"},
       true,
       true},
      {"race",
       "after-seek",
       {"--replay", demo, "--playback", "at=20,idle", "--sim-seconds", "1", "--name-plates", "off"},
       true,
       true},
  };
  std::vector<Shot> out;
  for (const KeyState& k : states)
    for (bool modern : {false, true}) {
      if (modern ? !k.modern : !k.classic) continue;
      for (Size z : sizes) {
        if (k.one_size && (z.w != 1280 || z.h != 720)) continue;
        Shot shot{fmt::format("{} {} {} {}", modern ? "modern" : "classic", k.screen, size_name(z),
                              k.state),
                  {"--shot", k.screen, "", "--size", size_name(z), "--menu-time", "0.5"}};
        if (modern) shot.args.push_back("--remaster");
        shot.args.insert(shot.args.end(), k.args.begin(), k.args.end());
        out.push_back(std::move(shot));
      }
    }
  return out;
}

std::optional<ui::Image> read_png(const fs::path& p) {
  const std::string bytes = kelv_test::slurp(p);
  return ui::decode_png_any({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// One of the machine's shot slots, held while it lives: a lock on one of a
// few files in the temporary folder, shared by every test process, so that
// however many of the suite's tests run at once, no more than `count()` shots
// do.
class ShotSlot {
 public:
  static unsigned count() { return std::max(2u, std::thread::hardware_concurrency() / 4); }

  ShotSlot() {
    for (;;) {
      for (unsigned i = 0; i < count(); ++i) {
        const fs::path p = fs::temp_directory_path() / fmt::format("kelv-shot-slot-{}", i);
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
          fd_ = fd;
          return;
        }
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~ShotSlot() { ::close(fd_); }  // the lock goes with the descriptor
  ShotSlot(const ShotSlot&) = delete;
  ShotSlot& operator=(const ShotSlot&) = delete;

 private:
  int fd_ = -1;
};

struct Outcome {
  std::vector<std::string> failures;                   // "label: finding"
  std::map<size_t, std::vector<std::string>> pending;  // PENDING index -> findings
};

// Shoots one state and checks it.
void check_shot(const Shot& shot, const fs::path& dir, size_t index, Outcome& out,
                std::mutex& lock) {
  const fs::path png = dir / fmt::format("{}.png", index);
  const fs::path record = dir / fmt::format("{}.json", index);
  std::vector<std::string> args = {"KELVRUN_DRAW_RECORD=" + record.string(), KELVRUN_EXE,
                                   kelv_test::sample_game_without_bodies_dir().string()};
  for (const std::string& a : shot.args) args.push_back(a.empty() ? png.string() : a);
  const kelv_test::ProcessResult r = [&] {
    const ShotSlot slot;
    return kelv_test::run_process("/usr/bin/env", args);
  }();
  std::vector<std::string> failures;
  std::map<size_t, std::vector<std::string>> pending;
  fs::path model_path = record;
  model_path += ".model.json";
  const auto rec = ui::record_from_json(kelv_test::slurp(record));
  const auto picture = read_png(png);
  fs::path under_path = record;
  under_path += ".under.png";
  const auto under = read_png(under_path);
  if (r.code != 0 || !rec || !picture || !under) {
    failures.push_back(
        fmt::format("{}: the shot run gave no record (exit {}): {}", shot.label, r.code, r.err));
  } else {
    const ui::layout::Pictures pictures{*picture, *under};
    for (const auto& f : ui::layout::check(*rec, &pictures, ALLOWED, shot.label)) {
      const std::string line = fmt::format("{}: {}", shot.label, ui::layout::describe(f));
      const auto p = std::find_if(PENDING.begin(), PENDING.end(), [&](const Pending& e) {
        return ui::layout::matches(e.match, f, shot.label);
      });
      if (p == PENDING.end())
        failures.push_back(line);
      else
        pending[size_t(p - PENDING.begin())].push_back(line);
    }
    for (const auto& f : kelv_test::value_findings(*rec, kelv_test::slurp(model_path)))
      failures.push_back(fmt::format("{}: {}", shot.label, f));
  }
  std::error_code ec;
  fs::remove(png, ec);
  fs::remove(record, ec);
  fs::remove(under_path, ec);
  fs::remove(model_path, ec);
  std::lock_guard g(lock);
  out.failures.insert(out.failures.end(), failures.begin(), failures.end());
  for (auto& [k, v] : pending) out.pending[k].insert(out.pending[k].end(), v.begin(), v.end());
}

// Runs the shots on a few workers and reports every finding.
void check_all(const std::vector<Shot>& shots) {
  if (shots.empty()) GTEST_SKIP() << "the sanitizer build shoots the main menus at 1280 x 720 only";
  const kelv_test::TempDir dir;
  Outcome out;
  std::mutex lock;
  std::atomic<size_t> next{0};
  const unsigned workers = ShotSlot::count();
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < shots.size();) check_shot(shots[i], dir.path(), i, out, lock);
    });
  for (auto& t : pool) t.join();
  std::sort(out.failures.begin(), out.failures.end());
  for (const auto& [k, lines] : out.pending)
    std::printf("pending (%.*s): %zu findings, first: %s\n", int(PENDING[k].owner.size()),
                PENDING[k].owner.data(), lines.size(), lines.front().c_str());
  for (size_t k = 0; k < PENDING.size(); ++k)
    if (!out.pending.contains(k))
      std::printf("pending entry matched nothing here: %.*s\n", int(PENDING[k].match.reason.size()),
                  PENDING[k].match.reason.data());
  std::string report;
  for (const std::string& f : out.failures) report += f + "\n";
  EXPECT_TRUE(out.failures.empty()) << out.failures.size() << " findings:\n" << report;
}

// The window sizes of a test: one of SIZES, or none of it under the
// sanitizers but 1280 x 720.
std::span<const Size> sizes(size_t i) {
  if (SANITIZED && i != 2) return {};
  return {&SIZES[i], 1};
}

}  // namespace

// One test per look and window size, so that they run side by side.
// clang-format off
TEST(ScreenLayout, Classic1280x800) { check_all(screen_shots(false, sizes(0))); }
TEST(ScreenLayout, Classic1920x1080) { check_all(screen_shots(false, sizes(1))); }
TEST(ScreenLayout, Classic1280x720) { check_all(screen_shots(false, sizes(2))); }
TEST(ScreenLayout, Modern1280x800) { check_all(screen_shots(true, sizes(0))); }
TEST(ScreenLayout, Modern1920x1080) { check_all(screen_shots(true, sizes(1))); }
TEST(ScreenLayout, Modern1280x720) { check_all(screen_shots(true, sizes(2))); }
TEST(ScreenLayout, KeyStates1280x800) { check_all(key_shots(sizes(0))); }
TEST(ScreenLayout, KeyStates1920x1080) { check_all(key_shots(sizes(1))); }
TEST(ScreenLayout, KeyStates1280x720) { check_all(key_shots(sizes(2))); }
// clang-format on
