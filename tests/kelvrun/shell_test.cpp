// The window shell: frame pacing, the wheel, the display mode over a fake
// window service, and the shell itself in an SDL window on the sample game
// (the offscreen driver in CI, x11 under Xvfb) with events handed to it.
#include <SDL.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "kelvrun/controls/sdl_keys.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/main/interactive.hpp"
#include "kelvrun/shell/display.hpp"
#include "kelvrun/shell/pacing.hpp"
#include "kelvrun/shell/shell.hpp"
#include "kelvrun/shell/termination.hpp"
#include "kelvview/ui/image.hpp"
#include "scoped_env.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"
#include "x_window.hpp"

// Present in sanitizer builds only: the window GL driver leaks a few
// allocations on its own threads, which the leak checker would report.
extern "C" void __lsan_disable() __attribute__((weak));

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kelvrun::controls::KeyCode;
using kelvrun::shell::Clock;
using kelvrun::shell::Monitor;
using kelvrun::shell::Point;
using kelvrun::shell::VideoMode;

namespace {

const fs::path& sample_game() {
  return kelv_test::sample_game_dir();
}

// The resident set of this process, MB.
double resident_mb() {
  std::ifstream in("/proc/self/statm");
  double pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// What the first race may leave resident on the menus for good (the race
// sounds decoded once per run, the renderer's and the GL driver's first-use
// resources and compiled shaders), and what a later race may add to it.
constexpr double KEPT_MB = 96;
constexpr double GROWTH_MB = 32;

// ---- pacing and wheel ----

TEST(ShellPacing, LateWakeUpsMoveTheDeadlineOnlyWhenMoreThanAPeriodBehind) {
  const Clock::time_point t0{};
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  struct Case {
    Clock::duration late;
    Clock::time_point next;
  };
  const Case cases[] = {
      {40ms, t0 + 40ms + period},  // more than a period late: from now
      {10ms, t0 + period},         // less: the old deadline + one period
  };
  for (const Case& c : cases) {
    Clock::time_point deadline = t0;
    const auto step = kelvrun::shell::pace(60, t0 + c.late, deadline);
    EXPECT_TRUE(step.redraw);
    EXPECT_EQ(deadline, c.next);
    EXPECT_EQ(step.wait_until, c.next);
  }
  // Early: wait for the deadline, no frame.
  Clock::time_point deadline = t0 + 5ms;
  const auto early = kelvrun::shell::pace(60, t0, deadline);
  EXPECT_FALSE(early.redraw);
  EXPECT_EQ(early.wait_until, t0 + 5ms);
  // No limit: poll and draw.
  const auto free = kelvrun::shell::pace(0, t0, deadline);
  EXPECT_TRUE(free.redraw);
  EXPECT_FALSE(free.wait_until);
}

TEST(ShellPacing, WheelStepsAndFrameStep) {
  kelvrun::shell::Wheel wheel;
  EXPECT_EQ(wheel.pixels(30), 0);
  EXPECT_FLOAT_EQ(wheel.remainder, 0.75f);
  EXPECT_EQ(wheel.pixels(30), 1);
  EXPECT_FLOAT_EQ(wheel.remainder, 0.5f);
  EXPECT_EQ(wheel.pixels(-100), -2);  // 0.5 - 2.5: two whole steps back
  EXPECT_EQ(kelvrun::shell::Wheel::lines(-3), -3);
  EXPECT_FLOAT_EQ(kelvrun::shell::frame_dt(2s), 0.1f);
  EXPECT_FLOAT_EQ(kelvrun::shell::frame_dt(-1s), 0.0f);
  EXPECT_FLOAT_EQ(kelvrun::shell::frame_dt(20ms), 0.02f);
}

// ---- display mode ----

struct FakeWindow final : kelvrun::shell::WindowService {
  std::vector<Monitor> list;
  bool fullscreen = false;
  std::vector<std::string> calls;

  std::vector<Monitor> monitors() const override { return list; }
  size_t current_monitor() const override { return 0; }
  bool is_fullscreen() const override { return fullscreen; }
  void set_windowed() override {
    fullscreen = false;
    calls.push_back("windowed");
  }
  void set_exclusive(size_t m, const VideoMode& v) override {
    fullscreen = true;
    calls.push_back(fmt::format("exclusive {} {}x{}@{}", m, v.width, v.height, v.refresh_mhz));
  }
  void set_borderless(size_t m) override {
    fullscreen = true;
    calls.push_back(fmt::format("borderless {}", m));
  }
  void request_inner_size(uint32_t w, uint32_t h) override {
    calls.push_back(fmt::format("size {}x{}", w, h));
  }
  void set_outer_position(Point p) override { calls.push_back(fmt::format("at {},{}", p.x, p.y)); }
};

Monitor monitor(std::string name, Point at, uint32_t w, uint32_t h) {
  return {std::move(name),
          at,
          w,
          h,
          {{1024, 768, 60000}, {1024, 768, 75000}, {1024, 768, 75000}, {1920, 1080, 60000}}};
}

kelvrun::front::DisplaySettings display(size_t mon, bool full, uint32_t w, uint32_t h,
                                        bool vsync = false) {
  return {mon, full, true, {w, h}, vsync};
}

TEST(ShellDisplay, AppliesModesPlacementAndMonitorChoice) {
  struct Case {
    kelvrun::front::DisplaySettings settings;
    std::vector<std::string> calls;
    std::string line;
  };
  const Case cases[] = {
      {display(0, true, 1024, 768),
       {"exclusive 0 1024x768@75000"},
       "display: left, fullscreen 1024x768, vsync off"},
      {display(0, true, 1000, 700),
       {"borderless 0"},
       "display: left, fullscreen 1000x700, vsync off"},
      {display(1, false, 1280, 720),
       {"windowed", "size 1280x720", "at 2240,180"},
       "display: right, window 1280x720, vsync off"},
      {display(1, false, 2560, 1440),
       {"windowed", "size 2560x1440", "at 1920,0"},
       "display: right, window 2560x1440, vsync off"},
      // Beyond the list: the last monitor.
      {display(5, false, 1280, 720, true),
       {"windowed", "size 1280x720", "at 2240,180"},
       "display: right, window 1280x720, vsync on"},
  };
  const std::vector<std::string> names = {"left", "right"};
  for (const Case& c : cases) {
    FakeWindow w;
    w.list = {monitor("left", {0, 0}, 1920, 1080), monitor("right", {1920, 0}, 1920, 1080)};
    std::optional<kelvrun::front::DisplaySettings> last;
    std::optional<bool> vsync;
    auto line = kelvrun::shell::apply_display_mode(&w, names, c.settings, last,
                                                   [&](bool on) { vsync = on; });
    EXPECT_EQ(w.calls, c.calls) << c.line;
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(vsync, c.settings.vsync) << c.line;
    EXPECT_EQ(last, c.settings);
    // The same settings again: nothing happens.
    w.calls.clear();
    EXPECT_FALSE(kelvrun::shell::apply_display_mode(&w, names, c.settings, last, [](bool) {}));
    EXPECT_TRUE(w.calls.empty()) << c.line;
  }
}

TEST(ShellDisplay, RatioMovesAndMissingWindow) {
  FakeWindow w;
  w.list = {monitor("left", {0, 0}, 1920, 1080), monitor("right", {1920, 0}, 1920, 1080)};
  const std::vector<std::string> names = {"left", "right"};
  std::optional<kelvrun::front::DisplaySettings> last;
  auto s = display(0, true, 1024, 768);
  // No window yet: nothing is recorded, so the next call acts.
  EXPECT_FALSE(kelvrun::shell::apply_display_mode(nullptr, names, s, last, [](bool) {}));
  EXPECT_FALSE(last);
  ASSERT_TRUE(kelvrun::shell::apply_display_mode(&w, names, s, last, [](bool) {}));
  // Only the ratio changes: everything is applied again, VSync is left alone.
  w.calls.clear();
  s.wide = false;
  bool reconfigured = false;
  EXPECT_TRUE(
      kelvrun::shell::apply_display_mode(&w, names, s, last, [&](bool) { reconfigured = true; }));
  EXPECT_EQ(w.calls, std::vector<std::string>{"exclusive 0 1024x768@75000"});
  EXPECT_FALSE(reconfigured);
  // Fullscreen moved to the other monitor: leaves fullscreen first.
  w.calls.clear();
  s.monitor = 1;
  EXPECT_TRUE(kelvrun::shell::apply_display_mode(&w, names, s, last, [](bool) {}));
  EXPECT_EQ(w.calls, (std::vector<std::string>{"windowed", "exclusive 1 1024x768@75000"}));
  // No monitors known: the window's own and "default screen".
  FakeWindow bare;
  std::optional<kelvrun::front::DisplaySettings> none;
  EXPECT_EQ(
      kelvrun::shell::apply_display_mode(&bare, {}, display(3, true, 800, 600), none, [](bool) {}),
      "display: default screen, fullscreen 800x600, vsync off");
  EXPECT_EQ(bare.calls, std::vector<std::string>{"borderless 0"});
}

TEST(ShellScreenshot, SurfacePixelsBecomeRgba) {
  using gpu::TextureFormat;
  const std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(kelvrun::shell::to_rgba8(TextureFormat::Rgba8UnormSrgb, px), px);
  EXPECT_EQ(kelvrun::shell::to_rgba8(TextureFormat::Bgra8Unorm, px),
            (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  EXPECT_FALSE(kelvrun::shell::to_rgba8(TextureFormat::Rgba16Float, px));
}

// ---- the shell in a window ----

SDL_Event key_down(KeyCode key, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = SDL_Scancode(kelvrun::controls::sdl_keys::scancode_of(key));
  return e;
}

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (__lsan_disable != nullptr)
      GTEST_SKIP() << "the window GL driver leaks under the leak checker";
    fs::create_directories(appdata_.path() / "Kelvrun");
    env_.set(appdata_.path().c_str());
    if (!kelvrun::main::build_event_loop()) GTEST_SKIP() << "no video: " << SDL_GetError();
    auto game = kelvrun::front::Game::load(sample_game());
    game.load_settings();
    game.prefs->settings.resolution = {160, 100};
    auto sounds = kelvrun::audio::load_menu_sounds(
        sample_game(), kelv_audio::audio::Audio::silent(), std::nullopt);
    shell_ = std::make_unique<kelvrun::shell::Shell>(std::move(game), std::move(sounds));
    ::testing::internal::CaptureStderr();
    shell_->resumed();
    display_line_ = ::testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    shell_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  fs::path data(std::string_view name) const { return appdata_.path() / "Kelvrun" / name; }

  kelv_test::TempDir appdata_;
  kelv_test::ScopedEnv env_{"APPDATA", nullptr};
  std::unique_ptr<kelvrun::shell::Shell> shell_;
  std::string display_line_;
};

TEST_F(ShellWindow, OpensWithTheDisplayModeApplied) {
  EXPECT_EQ(display_line_.substr(0, 9), "display: ");
  EXPECT_NE(display_line_.find(", window 160x100, vsync off\n"), std::string::npos)
      << display_line_;
  EXPECT_FALSE(shell_->game.installed->monitor_names.empty());
  EXPECT_FALSE(shell_->game.installed->adapter_name.empty());
}

TEST_F(ShellWindow, F11FlipsFullscreenAndSavesTheSettings) {
  ASSERT_FALSE(shell_->game.prefs->settings.fullscreen);
  ::testing::internal::CaptureStderr();
  shell_->dispatch(key_down(KeyCode::F11));
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shell_->game.prefs->settings.fullscreen);
  EXPECT_NE(line.find(", fullscreen 160x100, vsync off\n"), std::string::npos) << line;
  const std::string saved = kelv_test::slurp(data("settings.cfg"));
  EXPECT_NE(saved.find("\nFullscreen 1\n"), std::string::npos) << saved;
  EXPECT_TRUE(shell_->held.contains(KeyCode::F11));
}

TEST_F(ShellWindow, ScreenshotKeyWritesTheNextFrameWithItsColoursInPlace) {
  const auto& binding =
      shell_->game.prefs->controls.active_layout().keys[kelvrun::controls::SCREENSHOT];
  ASSERT_TRUE(binding);
  // The menu's sprites slide in first.
  for (int i = 0; i < 30; ++i) shell_->game.update(0.1f, {});
  shell_->dispatch(key_down(binding->key_code()));
  EXPECT_TRUE(shell_->screenshot_requested);
  shell_->frame();
  shell_->finish_jobs();
  EXPECT_FALSE(shell_->screenshot_requested);
  const std::string bytes = kelv_test::slurp(data("Kelvrun0000.png"));
  auto img =
      kelvview::ui::decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(img);
  ASSERT_EQ(img->w, 160u);
  ASSERT_EQ(img->h, 100u);
  // The classic main menu's background is blue (red and blue swapped would
  // make it orange) and its selected first item's plate gold (canvas 186..282
  // x 66..86, a quarter of that here; its text dark).
  auto at = [&](uint32_t x, uint32_t y) { return &img->rgba[(size_t(y) * 160 + x) * 4]; };
  EXPECT_GT(at(1, 1)[2], at(1, 1)[0] + 20);
  size_t gold = 0;
  for (uint32_t y = 17; y < 21; ++y)
    for (uint32_t x = 47; x < 70; ++x) gold += at(x, y)[0] > 150 && at(x, y)[2] < 120;
  EXPECT_GT(gold, 23u * 4 / 2);
  // The next one takes the next number.
  shell_->screenshot_requested = true;
  shell_->frame();
  shell_->finish_jobs();
  EXPECT_TRUE(fs::exists(data("Kelvrun0001.png")));
}

TEST_F(ShellWindow, CloseEndsTheLoopAndWritesTheStatistics) {
  fs::remove(data("stats.cfg"));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  shell_->run();
  EXPECT_TRUE(shell_->ended());
  EXPECT_TRUE(fs::exists(data("stats.cfg")));
}

TEST_F(ShellWindow, PushedKeysMoveTheMenuCursor) {
  ASSERT_EQ(shell_->game.screen, kelvrun::Screen::Main);
  ASSERT_EQ(shell_->game.cursor, 0u);
  SDL_Event down = key_down(KeyCode::ArrowDown);
  SDL_Event up = down;
  up.type = up.key.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  for (int i = 0; i < 2; ++i) {
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  shell_->run();
  EXPECT_EQ(shell_->game.cursor, 2u);
  EXPECT_FALSE(shell_->held.contains(KeyCode::ArrowDown)) << "released";
}

TEST_F(ShellWindow, RepeatsOutsideARequesterAreDroppedExceptArrows) {
  shell_->dispatch(key_down(KeyCode::Enter, true));
  EXPECT_FALSE(shell_->held.contains(KeyCode::Enter));
  shell_->dispatch(key_down(KeyCode::ArrowDown, true));
  EXPECT_TRUE(shell_->held.contains(KeyCode::ArrowDown));
  SDL_Event up{};
  up.type = SDL_KEYUP;
  up.key.type = SDL_KEYUP;
  up.key.keysym.scancode =
      SDL_Scancode(kelvrun::controls::sdl_keys::scancode_of(KeyCode::ArrowDown));
  shell_->dispatch(up);
  EXPECT_FALSE(shell_->held.contains(KeyCode::ArrowDown));
}

SDL_Event key_up(KeyCode key) {
  SDL_Event e = key_down(key);
  e.type = e.key.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  return e;
}

// Keys pressed and released between two frames (shorter than a frame) are
// seen by the next frame, once.
TEST_F(ShellWindow, ATapBetweenFramesIsSeenByTheNextFrameOnce) {
  auto& g = shell_->game;
  shell_->frame();
  ASSERT_FALSE(g.chord_held);
  for (KeyCode k : kelvrun::front::CHORD_KEYS) shell_->dispatch(key_down(k));
  for (KeyCode k : kelvrun::front::CHORD_KEYS) shell_->dispatch(key_up(k));
  EXPECT_TRUE(shell_->held.empty());
  shell_->frame();
  EXPECT_TRUE(g.chord_held) << "the tapped keys count in the next frame";
  shell_->frame();
  EXPECT_FALSE(g.chord_held) << "and in that frame only";
  // Held keys stay seen frame after frame.
  for (KeyCode k : kelvrun::front::CHORD_KEYS) shell_->dispatch(key_down(k));
  shell_->frame();
  shell_->frame();
  EXPECT_TRUE(g.chord_held);
  for (KeyCode k : kelvrun::front::CHORD_KEYS) shell_->dispatch(key_up(k));
  shell_->frame();
  EXPECT_FALSE(g.chord_held);
}

SDL_Event wheel(float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.type = SDL_MOUSEWHEEL;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.preciseY = y;
  e.wheel.y = int32_t(y);
  return e;
}

// Smooth scrolling comes in fractions of a line: they add up in the wheel's
// remainder to whole steps; whole lines give one click however many.
TEST_F(ShellWindow, WheelFractionsAddUpToClicks) {
  auto& g = shell_->game;
  const auto clicked = [&](float y) {
    g.attract_demo->idle_time = 5.0f;  // a click resets the idle timer
    shell_->dispatch(wheel(y));
    return g.attract_demo->idle_time == 0.0f;
  };
  EXPECT_FALSE(clicked(0.75f)) << "30 pixels";
  EXPECT_TRUE(clicked(0.75f)) << "60 pixels: one step";
  EXPECT_FALSE(clicked(0.25f)) << "the remainder 0.5 and 10 pixels";
  EXPECT_TRUE(clicked(-3.0f)) << "whole lines";
  EXPECT_FALSE(clicked(0.0f));
}

TEST_F(ShellWindow, TheLapFileDialogIsAskedForAndAnswered) {
  kelv_test::TempDir dir;
  const fs::path program = dir.write("dialog.sh", "#!/bin/sh\nexit 1\n");
  fs::permissions(program, fs::perms::owner_all);
  shell_->dialog_program = {program.string()};
  auto& g = shell_->game;
  g.screen = kelvrun::Screen::Analysis;
  g.pointing->file_dialog_request = 1;
  shell_->frame();
  EXPECT_EQ(g.pointing->file_dialog_request, 0);
  EXPECT_TRUE(g.pointing->file_dialog_open);
  // The cancelled dialog's answer arrives within a few frames.
  for (int i = 0; i < 500 && g.pointing->file_dialog_open; ++i) {
    std::this_thread::sleep_for(2ms);
    shell_->frame();
  }
  EXPECT_FALSE(g.pointing->file_dialog_open);
}

// A termination signal during a frame ends the loop at the frame's next
// step: the frame is not drawn, the statistics are still written.
TEST_F(ShellWindow, TerminationStopsTheFrameBeforeItsDrawing) {
  kelvrun::shell::termination::catch_signals();
  fs::remove(data("stats.cfg"));
  shell_->screenshot_requested = true;
  raise(SIGTERM);
  shell_->frame();
  kelvrun::shell::termination::reset();
  EXPECT_TRUE(shell_->ended());
  EXPECT_TRUE(shell_->screenshot_requested) << "no frame was drawn to serve it";
  shell_->exiting();
  EXPECT_TRUE(fs::exists(data("stats.cfg")));
  EXPECT_FALSE(fs::exists(data("Kelvrun0000.png")));
}

// The loop's events for a moment (the window system's answers come back).
void pump(kelvrun::shell::Shell& shell) {
  for (int i = 0; i < 20; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) shell.dispatch(e);
    std::this_thread::sleep_for(5ms);
  }
}

// Whatever the window system grants a fullscreen request (Xvfb has no window
// manager: nothing), the frame has the size the window has.
TEST_F(ShellWindow, AfterF11TheFrameHasTheWindowsSize) {
  shell_->dispatch(key_down(KeyCode::F11));
  pump(*shell_);
  shell_->frame();
  uint32_t w = 0, h = 0;
  if (const auto x = kelv_test::x_window::size(SDL_GL_GetCurrentWindow())) {
    std::tie(w, h) = *x;
  } else {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &dw, &dh);
    w = uint32_t(dw), h = uint32_t(dh);
  }
  shell_->screenshot_requested = true;
  shell_->frame();
  shell_->finish_jobs();
  const std::string bytes = kelv_test::slurp(data("Kelvrun0000.png"));
  auto img =
      kelvview::ui::decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(img);
  EXPECT_EQ(img->w, w);
  EXPECT_EQ(img->h, h);
}

// Another program destroying the window (xdotool windowclose) is a close:
// the loop ends, the statistics are written, the X errors about the gone
// window do not end the process.
TEST_F(ShellWindow, AWindowDestroyedFromOutsideClosesTheGame) {
  fs::remove(data("stats.cfg"));
  if (!kelv_test::x_window::destroy_from_outside(SDL_GL_GetCurrentWindow()))
    GTEST_SKIP() << "needs an X server";
  // The loop may draw a frame before the destruction's notice arrives.
  shell_->game.prefs->settings.frame_limit = 0;
  shell_->run();
  EXPECT_TRUE(shell_->ended());
  EXPECT_TRUE(fs::exists(data("stats.cfg")));
}

// While the player drives, the mouse steers in relative mode (its motion
// does not stop at the window's edge) and the cursor hides; on the menus the
// cursor shows again.
TEST_F(ShellWindow, DrivingTakesTheMouseAndTheMenusGiveItBack) {
  auto& g = shell_->game;
  ASSERT_TRUE(g.start_race());
  g.set_screen(kelvrun::Screen::Race);
  shell_->frame();
  const bool x11 = std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
  if (x11) {
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
  }
  EXPECT_TRUE(SDL_GetRelativeMouseMode() || SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE);
  // The motion steers, beyond any window edge.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.xrel = 1000;
  for (int i = 0; i < 3; ++i) shell_->dispatch(motion);
  EXPECT_EQ(g.prefs->controls.mouse_steer[0], 1.0f);
  g.set_screen(kelvrun::Screen::Main);
  shell_->frame();
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// Three attract demo races through the shell's frames, each started by the
// main menu's idle timer and raced to its end: back on the main menu after
// each, the resident set is no larger than on the menu before the first by
// more than KEPT_MB, and the third race leaves no more than GROWTH_MB
// beyond the first: the pages a race's world, scene and GPU buffers took
// go back when they are freed, not to the allocator's arenas for good.
TEST_F(ShellWindow, AttractRacesLeaveTheMenuNoLargerThanBefore) {
  auto& g = shell_->game;
  g.prefs->settings.laps = 1;
  g.attract_demo->attract_armed = true;
  // A tenth of a second a frame: a race of about a minute in 600 frames.
  shell_->fixed_step = 0.1f;
  const auto give_up = Clock::now() + 10min;
  auto menu_frames = [&] {
    for (int i = 0; i < 10; ++i) shell_->frame();
    shell_->finish_jobs();
    return resident_mb();
  };
  const double before = menu_frames();
  std::vector<double> after;
  for (int race = 0; race < 3; ++race) {
    g.attract_demo->idle_time = g.attract_demo->idle_limit;
    int raced = 0;
    shell_->frame();
    ASSERT_TRUE(g.attract_demo->attract) << "race " << race << ": the idle timer started nothing";
    while ((g.attract_demo->attract || g.pending_screen || g.screen != kelvrun::Screen::Main) &&
           Clock::now() < give_up) {
      if (g.screen == kelvrun::Screen::Loading) std::this_thread::sleep_for(1ms);
      shell_->frame();
      raced += g.screen == kelvrun::Screen::Race;
    }
    ASSERT_EQ(g.screen, kelvrun::Screen::Main) << "race " << race << " did not end";
    EXPECT_GT(raced, 200) << "race " << race << " was not raced";
    after.push_back(menu_frames());
    EXPECT_LE(after.back(), before + KEPT_MB)
        << "race " << race << ": resident " << before << " MB before the first race, "
        << after.back() << " MB after";
  }
  EXPECT_LE(after[2], after[0] + GROWTH_MB)
      << "resident after the races: " << after[0] << ", " << after[1] << ", " << after[2] << " MB";
}

// ---- the program ----

// Runs the program on the sample game until its window is up, then sends
// SIGTERM as a desktop session's end would.
TEST(ShellProgram, EndsOnTerminateWithCodeZeroAndSavesTheStatistics) {
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "no video driver";
  kelv_test::TempDir out;
  const fs::path appdata = out.path() / "appdata";
  fs::create_directories(appdata);
  kelv_test::ScopedEnv env("APPDATA", appdata.c_str());
  // The sanitizer build's leak checker would report the GL driver's threads.
  std::string asan = SDL_getenv("ASAN_OPTIONS") ? SDL_getenv("ASAN_OPTIONS") : "";
  kelv_test::ScopedEnv asan_env("ASAN_OPTIONS", (asan + ":detect_leaks=0").c_str());

  const fs::path err = out.path() / "err.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string exe = KELVRUN_EXE, game = sample_game().string();
  char* argv[] = {exe.data(), game.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  // The display line is printed once the window is open.
  for (int i = 0; i < 600 && kelv_test::slurp(err).find("display: ") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(200ms);  // a few frames
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << kelv_test::slurp(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << kelv_test::slurp(err);
  EXPECT_NE(kelv_test::slurp(err).find("display: "), std::string::npos);
  EXPECT_TRUE(fs::exists(appdata / "Kelvrun" / "stats.cfg"));
}

}  // namespace
