#pragma once
// Shell: the interactive game's window and event loop over SDL2. It owns the
// Game, the menu sound player, the window, the GPU surface and its
// configuration, the renderer, the depth target, the frame clock, the held
// keys, the background jobs and the display and dissolve state. Everything runs on the main thread:
// the loop waits for events until the next frame's deadline (or polls without a frame limit), hands
// each event to the shell, then draws a frame when one is due.
//
// Event mapping: raw mouse motion is SDL_MOUSEMOTION's xrel/yrel, taken in
// SDL's relative mode while the player drives (the cursor hidden; the motion
// does not stop at the window's edge); SIGINT and SIGTERM (termination.hpp)
// end the loop like the window's close button, checked before each frame and
// between its steps; a window destroyed from outside does the same
// (window_system.hpp); an auto-repeat dropped here also drops the
// SDL_TEXTINPUT that follows it. The frame is laid out for the size the
// window has, which may differ from the one asked for.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvrun/audio/menu_audio.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvrun/shell/display.hpp"
#include "kelvrun/shell/pacing.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvrun::shell {

// Stops the program: the message on standard error, exit code 101.
[[noreturn]] void fatal(const std::string& message);

// The SDL window as the display mode sees it.
class SdlWindow final : public WindowService {
 public:
  explicit SdlWindow(SDL_Window* w) : w_(w) {}
  std::vector<Monitor> monitors() const override;
  size_t current_monitor() const override;
  bool is_fullscreen() const override;
  void set_windowed() override;
  void set_exclusive(size_t monitor, const VideoMode& mode) override;
  void set_borderless(size_t monitor) override;
  void request_inner_size(uint32_t width, uint32_t height) override;
  void set_outer_position(Point p) override;

 private:
  void move_to(size_t monitor);
  SDL_Window* w_;
};

// The frame kept for the graphics-mode dissolve.
struct ShellDissolve {
  kelvview::render::DissolveSnapshot snapshot;
  Clock::time_point taken;
};

// The frames queued ahead of the driver: a fence follows each presented
// frame, and the next frame is recorded (its input read) only once fewer than
// MAX frames are unfinished, so a key pressed now shows within MAX frames.
class FramesInFlight {
 public:
  static constexpr size_t MAX = 2;
  // Waits until fewer than MAX of the presented frames are unfinished.
  void wait(const gpu::Device& device);
  // A frame presented; its fence follows the present.
  void presented(gpu::SubmissionIndex fence) { frames_.push_back(fence); }
  size_t unfinished() const { return frames_.size(); }

 private:
  std::deque<gpu::SubmissionIndex> frames_;
};

class Shell {
 public:
  // The Game's jobs run in the shell's registry from here on.
  Shell(front::Game game, audio::MenuAudio menu_audio);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the loop until the window closes or the Game quits; records the
  // statistics and writes stats.cfg on the way out.
  void run();

  // ---- the handlers (public so tests can drive them) ----
  void resumed();
  void dispatch(const SDL_Event& e);
  // Frame pacing after a batch of events; gives how long the loop may wait.
  PaceStep about_to_wait();
  void frame();
  void exiting();
  void apply_display_mode();
  void snapshot_frame();
  bool ended() const { return ended_; }
  // Waits for the jobs started so far (screenshot writers, the dialog).
  void finish_jobs();
  // The lap file dialog's program; tests give a stand-in.
  jobs::DialogProgram dialog_program;

  front::Game game;
  audio::MenuAudio menu_audio;
  // Keys held down now.
  std::set<controls::KeyCode> held;
  // Keys pressed since the last frame read the keys: a tap released before
  // the next frame still counts as held in that one frame.
  std::set<controls::KeyCode> tapped;
  // The keys the next frame reads: the held ones and the tapped ones; the
  // taps are cleared.
  const front::HeldKeys& take_frame_keys();
  bool screenshot_requested = false;
  // The time step of every frame instead of the time since the last one
  // (tests run whole races faster than the clock).
  std::optional<float> fixed_step;

 private:
  void key_event(const SDL_KeyboardEvent& k);
  void text_event(const char* text);
  void button_event(const SDL_MouseButtonEvent& b);
  void wheel_event(const SDL_MouseWheelEvent& w);
  void window_event(const SDL_WindowEvent& w);
  void resized(uint32_t w, uint32_t h);
  void after_input();
  // Ends the loop on a termination request or a window lost from outside.
  void check_end();
  void update_cursor();
  void dissolve_step(gpu::CommandEncoder& encoder, const gpu::TextureView& view);
  void take_screenshot();
  void poll_file_dialog();
  void start_file_dialog();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<SdlWindow> service_;
  gpu::Instance instance_;
  gpu::Surface surface_;
  gpu::Adapter adapter_;
  gpu::Device device_;
  std::optional<gpu::SurfaceConfiguration> config_;
  std::unique_ptr<kelvview::render::Gpu> gpu_;
  std::optional<gpu::TextureView> depth_;
  FramesInFlight in_flight_;
  Clock::time_point last_frame_, next_deadline_;
  Wheel wheel_;
  front::HeldKeys frame_keys_;
  bool cursor_visible_ = true;
  bool drop_next_text_ = false;
  bool ended_ = false;
  std::optional<front::DisplaySettings> last_display_;
  std::optional<ShellDissolve> dissolve_;
  using DialogAnswer = std::optional<std::filesystem::path>;
  std::optional<jobs::Receiver<DialogAnswer>> dialog_;
  // Set by the dialog job when the dialog program is missing.
  std::shared_ptr<std::atomic<bool>> dialog_missing_ = std::make_shared<std::atomic<bool>>(false);
  bool reapply_after_dialog_ = false;
  // Declared last: shut down (cancelled and joined) before anything a job
  // could still reach.
  std::unique_ptr<jobs::JobRegistry> jobs_ = std::make_unique<jobs::JobRegistry>();
};

// The pixels of a surface-format frame as RGBA8; nothing for a format the
// screenshot cannot convert.
std::optional<std::vector<uint8_t>> to_rgba8(gpu::TextureFormat format,
                                             std::vector<uint8_t> pixels);

}  // namespace kelvrun::shell
