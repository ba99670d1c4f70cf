/*
 * Runs the game's window from creation to exit on the main thread. run() builds the window and GPU
 * objects through resumed(), then loops: it waits for or polls events, hands them to dispatch(),
 * and lets the pacing decide whether frame() draws. Event handlers mostly change the Game, and
 * frame() reads the result, so input reaches the picture through held, tapped and the game's
 * settings. config_, gpu_ and depth_ stay empty until resumed() has filled them, which is why many
 * methods test them first. File dialogs and screenshot files go to background jobs, and ended_ is
 * the single flag that stops the loop.
 */
#include "kelvrun/shell/shell.hpp"

#include <fmt/format.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include "kelv-data/say.hpp"
#include "kelv-gpu/interrupt.hpp"
#include "kelvrun/controls/sdl_keys.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvrun/shell/headless.hpp"
#include "kelvrun/shell/termination.hpp"
#include "kelvrun/shell/window_system.hpp"
#include "kelvrun/version.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/ui/app_icon.hpp"

namespace kelvrun::shell {
namespace {

namespace render = kelvview::render;
using controls::KeyCode;

// Decided by the suffix of the format's name, so an sRGB format whose name did not end in "-srgb"
// would count as linear.
bool is_srgb(gpu::TextureFormat f) {
  return std::string_view(gpu::format_name(f)).ends_with("-srgb");
}

// Fifo holds each present for the display's refresh; Immediate does not wait and may tear.
gpu::PresentMode present_mode(bool vsync) {
  return vsync ? gpu::PresentMode::Fifo : gpu::PresentMode::Immediate;
}

// These are the keys whose auto-repeat key_event lets through even when no text requester is open.
bool is_arrow(KeyCode k) {
  return k == KeyCode::ArrowLeft || k == KeyCode::ArrowRight || k == KeyCode::ArrowUp ||
         k == KeyCode::ArrowDown;
}

void set_icon(SDL_Window* window) {
  auto icon = kelvview::ui::app_icon::decode();
  if (!icon) return;
  // The surface borrows the icon's pixels instead of copying them, so icon must live until the
  // surface is freed. The pitch is in bytes, four a pixel: a 64-pixel row takes 256.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), int(icon->w), int(icon->h),
                                                      32, int(icon->w * 4), SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

// The allocator's settings for a run of race after race. By default glibc
// raises its mmap threshold to the size of the largest block freed so far
// (up to 32 MB), and its trim threshold with it: once the first race's
// scene, world and driver buffers are freed, the next race's blocks of
// that size come from the arenas instead, each of the threads that load
// and draw a race (the loader, the body workers, the GL driver's) works in
// an arena of its own, and the pages freed there stay with the arenas:
// resident on the menus, and more of them after each race. A fixed
// threshold gives every block of 1 MiB and more a mapping of its own that
// goes back when the block is freed, and two arenas keep the threads'
// smaller blocks where the pages freed between them can serve the next
// race.
void allocator_for_races() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace

// std::exit does not unwind the stack, so a Shell held in a local variable is not destroyed on
// this path.
void fatal(const std::string& message) {
  kelv_data::say::line(stderr, message);
  std::fflush(stderr);
  std::exit(101);
}

// ---- SdlWindow ----

std::vector<Monitor> SdlWindow::monitors() const {
  // Each display gets an entry even when its name, bounds or modes cannot be read, so a position
  // in this list equals SDL's display index. move_to depends on that.
  std::vector<Monitor> out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    Monitor m;
    if (const char* name = SDL_GetDisplayName(i)) m.name = name;
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0) {
      m.position = Point{r.x, r.y};
      m.width = uint32_t(std::max(r.w, 0));
      m.height = uint32_t(std::max(r.h, 0));
    }
    for (int k = 0, modes = SDL_GetNumDisplayModes(i); k < modes; ++k) {
      SDL_DisplayMode dm;
      if (SDL_GetDisplayMode(i, k, &dm) == 0)
        m.modes.push_back({uint32_t(dm.w), uint32_t(dm.h), uint32_t(dm.refresh_rate) * 1000});
    }
    out.push_back(std::move(m));
  }
  return out;
}

size_t SdlWindow::current_monitor() const {
  // SDL gives a negative index on failure; the first monitor then stands in.
  return size_t(std::max(SDL_GetWindowDisplayIndex(w_), 0));
}

bool SdlWindow::is_fullscreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so a nonzero result
  // covers both the borderless and the exclusive kind. start_file_dialog compares the masked value
  // for equality to tell them apart.
  return (SDL_GetWindowFlags(w_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::set_windowed() {
  SDL_SetWindowFullscreen(w_, 0);
}

void SdlWindow::move_to(size_t monitor) {
  // The macro packs the display index into a special coordinate that means "centred on that
  // display", hence the same value for x and y.
  const int pos = int(SDL_WINDOWPOS_CENTERED_DISPLAY(int(monitor)));
  SDL_SetWindowPosition(w_, pos, pos);
}

void SdlWindow::set_exclusive(size_t monitor, const VideoMode& mode) {
  // SDL takes the fullscreen display from where the window is, so the window moves before the mode
  // is set.
  move_to(monitor);
  SDL_DisplayMode dm{};
  dm.w = int(mode.width);
  dm.h = int(mode.height);
  // Modes carry millihertz and SDL takes whole hertz: 60000 becomes 60, and a fraction is cut off,
  // so 59940 would become 59.
  dm.refresh_rate = int(mode.refresh_mhz / 1000);
  SDL_SetWindowDisplayMode(w_, &dm);
  SDL_SetWindowFullscreen(w_, SDL_WINDOW_FULLSCREEN);
}

void SdlWindow::set_borderless(size_t monitor) {
  move_to(monitor);
  SDL_SetWindowFullscreen(w_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindow::request_inner_size(uint32_t width, uint32_t height) {
  SDL_SetWindowSize(w_, int(width), int(height));
}

void SdlWindow::set_outer_position(Point p) {
  SDL_SetWindowPosition(w_, p.x, p.y);
}

// ---- Shell ----

Shell::Shell(front::Game g, audio::MenuAudio m) : game(std::move(g)), menu_audio(std::move(m)) {
  allocator_for_races();
  // A plain pointer into the registry that jobs_ owns; the destructor clears it again.
  game.road->job_registry = jobs_.get();
  last_frame_ = next_deadline_ = Clock::now();
}

Shell::~Shell() {
  // The order matters: the jobs end first, while the game and the GPU objects they might use still
  // exist. The registry pointer is then cleared because jobs_, declared last, is destroyed before
  // game. The GPU members are emptied from the dependent ones down to the instance, and the window
  // goes last.
  front_calls::stop_jobs(game);
  jobs_->shutdown();
  game.road->job_registry = nullptr;
  dissolve_.reset();
  depth_.reset();
  gpu_.reset();
  // Every GL object goes while its window, which carries the context, exists.
  config_.reset();
  surface_ = {};
  device_ = {};
  adapter_ = {};
  instance_ = {};
  if (window_) window_system::destroy(window_);
}

// Blocks the calling thread with no time limit, reaping and sleeping 2 ms in turn until no job is
// running.
void Shell::finish_jobs() {
  while (jobs_->running() > 0) {
    jobs_->reap();
    if (jobs_->running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Shell::run() {
  resumed();
  std::optional<Clock::time_point> wait_until;
  while (!ended_) {
    SDL_Event e;
    bool got = false;
    if (!wait_until) {
      got = SDL_PollEvent(&e);
    } else {
      // Rounded up, because a remainder of 0.3 ms cut to 0 would make the loop spin until the
      // deadline; it waits 1 ms instead. Once the deadline has passed the count is zero or
      // negative, and the queue is only polled.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wait_until - Clock::now());
      got = left.count() > 0 ? SDL_WaitEventTimeout(&e, int(left.count())) : SDL_PollEvent(&e);
    }
    // The whole queue is drained before a frame is considered, so one frame sees all the input
    // that has gathered. An event that ends the loop leaves the rest unread.
    if (got) {
      dispatch(e);
      while (!ended_ && SDL_PollEvent(&e)) dispatch(e);
    }
    check_end();
    if (ended_) break;
    const PaceStep step = about_to_wait();
    wait_until = step.wait_until;
    if (step.redraw) frame();
  }
  exiting();
}

void Shell::resumed() {
  // A second call does nothing while a window exists, so the GPU objects are not built twice.
  if (window_) return;
  service_.reset();
  // Comes before SDL_CreateWindow, since SDL reads GL attributes when it creates the window.
  gpu::prepare_window_attributes();
  const auto res = game.prefs->settings.resolution;
  window_ = SDL_CreateWindow(fmt::format("Kelvrun {}", version::VERSION).c_str(),
                             SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(res.width),
                             int(res.height), SDL_WINDOW_RESIZABLE | gpu::surface_window_flags());
  if (!window_) fatal(fmt::format("create window: {}", SDL_GetError()));
  set_icon(window_);
  window_system::watch(window_);
  service_ = std::make_unique<SdlWindow>(window_);
  // Filled in the order of monitors(), so a name's position is also its monitor index.
  game.installed->monitor_names.clear();
  for (const Monitor& m : service_->monitors()) game.installed->monitor_names.push_back(m.name);

  instance_ = render::new_instance();
  auto surface = instance_.create_surface(window_);
  if (!surface) fatal(fmt::format("create surface: {}", surface.error()));
  surface_ = *surface;
  auto adapter = instance_.request_adapter({.compatible_surface = &surface_});
  if (!adapter) fatal(fmt::format("no GPU adapter: {}", adapter.error()));
  adapter_ = *adapter;
  auto device = render::request_device(adapter_);
  if (!device) fatal(device.error());
  device_ = *device;
  // A frame that is being drawn when the game must end stops at its next pass.
  gpu::set_interrupt(device_, [] { return termination::requested() || window_system::lost(); });

  const auto [w, h] = window_system::pixel_size(window_);
  const gpu::SurfaceCapabilities caps = surface_.get_capabilities(adapter_);
  if (caps.formats.empty()) fatal("surface config");
  // Starts with the surface's first format as the fallback. The loop below replaces it with the
  // first one that is not sRGB: from {Bgra8UnormSrgb, Bgra8Unorm} it picks Bgra8Unorm. A window of
  // zero width or height is configured as 1, as resized() does too.
  gpu::SurfaceConfiguration config{.format = caps.formats.front(),
                                   .width = std::max(w, 1u),
                                   .height = std::max(h, 1u),
                                   .present_mode = present_mode(game.prefs->settings.vsync)};
  for (gpu::TextureFormat f : caps.formats)
    if (!is_srgb(f)) {
      config.format = f;
      break;
    }
  surface_.configure(device_, config);
  game.installed->adapter_name = adapter_.info().device;
  gpu_ = render::Gpu::create(adapter_, device_, device_.queue(), config.format);
  if (game.ui) gpu_->upload_ui_atlas(game.ui->atlas.pixels());
  start_pass_profile(*gpu_);
  depth_ = gpu_->depth_target(config.width, config.height);
  // Stored before apply_display_mode, whose vsync callback returns early without config_ and gpu_.
  config_ = config;
  apply_display_mode();
  // Restarted here so that the time spent on creating the window and device does not count in the
  // first frame's step.
  last_frame_ = Clock::now();
}

void Shell::dispatch(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      ended_ = true;
      break;
    case SDL_WINDOWEVENT:
      window_event(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_event(e.key);
      break;
    case SDL_TEXTINPUT:
      text_event(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      // The relative motion goes to the controls at all times; the absolute position needs
      // config_, because set_pointer is given the frame's size with it.
      game.prefs->controls.mouse_motion(float(e.motion.xrel), float(e.motion.yrel));
      if (config_)
        game.set_pointer(float(e.motion.x), float(e.motion.y), config_->width, config_->height);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      button_event(e.button);
      break;
    case SDL_MOUSEWHEEL:
      wheel_event(e.wheel);
      break;
    // SDL tells no hovering: a drop's begin and end stand for it.
    case SDL_DROPBEGIN:
      game.pointing->drop_highlight = game.screen == Screen::Analysis &&
                                      !game.pointing->file_dialog_open &&
                                      !front_calls::analysis_overlay_open(game);
      break;
    case SDL_DROPCOMPLETE:
      game.pointing->drop_highlight = false;
      break;
    case SDL_SYSWMEVENT:
      window_system::on_system_event(e.syswm.msg);
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        front_calls::on_dropped_file(game, std::filesystem::path(e.drop.file));
        // SDL hands over the ownership of the dropped path, so it is freed here after use.
        SDL_free(e.drop.file);
      }
      break;
    default:
      break;
  }
}

void Shell::window_event(const SDL_WindowEvent& w) {
  switch (w.event) {
    // SDL's size may be one the window system did not grant (fullscreen
    // without a window manager): the frame takes the size the window has.
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const auto [pw, ph] = window_system::pixel_size(window_);
      // A size equal to the configured one is skipped, which saves rebuilding the surface and the
      // depth target for nothing.
      if (!config_ || pw != config_->width || ph != config_->height) resized(pw, ph);
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      ended_ = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      game.pointing->pointer.reset();
      break;
    default:
      break;
  }
}

void Shell::resized(uint32_t w, uint32_t h) {
  // The surface configuration and the depth target must change together, as a frame draws into
  // both at config_'s size. The pointer is forgotten because it was placed for the old size.
  if (!config_ || !gpu_) return;
  config_->width = std::max(w, 1u);
  config_->height = std::max(h, 1u);
  game.pointing->pointer.reset();
  surface_.configure(device_, *config_);
  depth_ = gpu_->depth_target(config_->width, config_->height);
}

void Shell::key_event(const SDL_KeyboardEvent& k) {
  const auto key = controls::sdl_keys::key_from_scancode(int(k.keysym.scancode));
  if (!key) return;
  if (k.type == SDL_KEYUP) {
    // Only held loses the key. tapped keeps it until take_frame_keys, so a press and release
    // between two frames still reaches the game.
    held.erase(*key);
    return;
  }
  // Cleared on each new press, since a repeat that produced no text would otherwise leave the flag
  // set and swallow the first character of a later key.
  drop_next_text_ = false;
  // Holding a letter outside a text requester handles the first press and drops the repeats, each
  // with its text event. Arrows keep repeating, and so do all keys while a requester is open.
  if (k.repeat && !front_calls::text_requester_open(game) && !is_arrow(*key)) {
    drop_next_text_ = true;
    return;
  }
  held.insert(*key);
  tapped.insert(*key);
  game.prefs->controls.keyboard_used();
  if (game.is_screenshot_key(*key)) {
    screenshot_requested = true;
  } else if (*key == KeyCode::F11) {
    game.prefs->settings.fullscreen = !game.prefs->settings.fullscreen;
    // While a display change can still be reverted, the state to return to takes the new value as
    // well, so reverting does not undo F11.
    if (game.prefs->display_revert.state != front::DisplayRevert::State::Closed)
      game.prefs->display_revert.before.fullscreen = game.prefs->settings.fullscreen;
    game.save_settings();
  } else if (*key == KeyCode::F9 && game.f9_is_free(*key)) {
    // The snapshot draws the game as it is now, so it must be taken before the graphics mode
    // changes.
    snapshot_frame();
    front_calls::toggle_graphics_mode(game);
  } else {
    front_calls::on_key(game, *key);
  }
  after_input();
}

// SDL sends the typed text as its own event after the key's.
void Shell::text_event(const char* text) {
  // The exchange clears the flag as it reads it, so one dropped repeat swallows one text event.
  if (std::exchange(drop_next_text_, false)) return;
  if (front_calls::text_requester_open(game))
    front_calls::type_text(game, text);
  else
    front::type_char(game, text);
}

void Shell::button_event(const SDL_MouseButtonEvent& b) {
  uint8_t button;
  switch (b.button) {
    case SDL_BUTTON_LEFT:
      button = 0;
      break;
    case SDL_BUTTON_RIGHT:
      button = 1;
      break;
    case SDL_BUTTON_MIDDLE:
      button = 2;
      break;
    default:
      return;
  }
  const bool down = b.type == SDL_MOUSEBUTTONDOWN;
  game.prefs->controls.mouse_button(button, down);
  // The controls above see every mapped press and release; only left and right presses go on as
  // menu clicks, as Enter and Escape.
  if (!down || button == 2) return;
  front_calls::on_click(game, button == 0 ? KeyCode::Enter : KeyCode::Escape);
  after_input();
}

const front::HeldKeys& Shell::take_frame_keys() {
  // The result refers to frame_keys_, which the next call overwrites. Calling this twice for one
  // frame would lose the taps, as the first call clears them.
  frame_keys_ = held;
  frame_keys_.insert(tapped.begin(), tapped.end());
  tapped.clear();
  return frame_keys_;
}

// SDL gives wheel motion in lines; a smooth-scrolling device (a touchpad)
// gives fractions of a line, which are counted as pixels of a 40-pixel step
// so that the fractions add up to steps.
void Shell::wheel_event(const SDL_MouseWheelEvent& w) {
  // With a flipped ("natural") direction SDL reports the opposite sign; this undoes it, so the
  // menus move the same way under either setting.
  const float sign = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  const float y = sign * w.preciseY;
  // A whole value such as 1.0 is a notch of an ordinary wheel. A touchpad's 0.25 becomes 10 px,
  // and four of them fill one 40 px step.
  const int32_t steps = y == std::trunc(y) ? Wheel::lines(y) : wheel_.pixels(y * WHEEL_STEP_PX);
  if (steps == 0) return;
  game.prefs->controls.keyboard_used();
  front_calls::on_click(game, steps > 0 ? KeyCode::ArrowLeft : KeyCode::ArrowRight);
}

void Shell::check_end() {
  // Only ever sets ended_, so an end decided elsewhere is not taken back.
  if (termination::requested() || window_system::lost()) ended_ = true;
}

void Shell::after_input() {
  apply_display_mode();
  if (game.quit) ended_ = true;
}

PaceStep Shell::about_to_wait() {
  // Without a window nothing is drawn, but the loop still wakes every 100 ms to notice a
  // termination request.
  if (!window_) return {Clock::now() + std::chrono::milliseconds(100), false};
  return pace(game.prefs->settings.frame_limit, Clock::now(), next_deadline_);
}

void Shell::apply_display_mode() {
  // The shell:: prefix is needed: inside this class the bare name finds the member and not the
  // free function. last_display_ is handed over on each call and lasts between them;
  // poll_file_dialog empties it to have the mode applied afresh.
  auto line = shell::apply_display_mode(service_.get(), game.installed->monitor_names,
                                        front::DisplaySettings::of(game.prefs->settings),
                                        last_display_, [&](bool vsync) {
                                          if (!config_ || !gpu_) return;
                                          config_->present_mode = present_mode(vsync);
                                          surface_.configure(device_, *config_);
                                        });
  if (line) kelv_data::say::line(stderr, *line);
}

void Shell::snapshot_frame() {
  // The old snapshot goes before the checks, so a dissolve in progress ends even when no new one
  // can start.
  dissolve_.reset();
  if (!gpu_ || !config_ || !depth_ || !game.prefs->settings.mode_dissolve) return;
  front_calls::prepare_render(game, *gpu_);
  auto snap = gpu_->dissolve_snapshot(config_->width, config_->height);
  auto encoder = device_.create_command_encoder();
  front_calls::draw(game, *gpu_, encoder, snap.view, *depth_, config_->width, config_->height);
  gpu_->queue.submit(encoder.finish());
  dissolve_ = ShellDissolve{std::move(snap), Clock::now()};
}

void Shell::dissolve_step(gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
  if (!dissolve_) return;
  // t runs from 0 at the snapshot to 1 after DISSOLVE_SECS.
  const float t = std::chrono::duration<float>(Clock::now() - dissolve_->taken).count() /
                  float(render::DISSOLVE_SECS);
  // A snapshot of another size than the frame is dropped, so a resize ends the dissolve at once.
  if (t < 1 && dissolve_->snapshot.width == config_->width &&
      dissolve_->snapshot.height == config_->height) {
    // One minus the smoothstep curve, so the old picture fades slowly at both ends: its weight is
    // 1 at t = 0, about 0.84 at 0.25, 0.5 at 0.5, and 0 at 1.
    const float weight = 1 - (3 - 2 * t) * t * t;
    gpu_->dissolve(encoder, view, dissolve_->snapshot, weight);
  } else {
    dissolve_.reset();
  }
}

void Shell::poll_file_dialog() {
  if (!dialog_) return;
  std::optional<DialogAnswer> answer;
  // Empty means the job has not answered yet. Any other result ends this dialog, whether or not an
  // answer came with it.
  if (dialog_->poll(answer) == jobs::Poll::Empty) return;
  dialog_.reset();
  if (std::exchange(reapply_after_dialog_, false)) {
    // With no remembered state the settings count as not yet applied, which brings back the
    // exclusive mode that start_file_dialog left.
    last_display_.reset();
    apply_display_mode();
  }
  game.pointing->file_dialog_request = 0;
  game.pointing->file_dialog_open = false;
  // The exchange stands before the screen test so that the flag is cleared on any screen and
  // cannot show up after a later dialog.
  if (dialog_missing_->exchange(false, std::memory_order_relaxed) &&
      game.screen == Screen::Analysis)
    front_calls::file_dialog_missing(game);
  // Two layers: the outer optional is empty when no answer arrived, the inner one when the answer
  // holds no path.
  if (answer && *answer && game.screen == Screen::Analysis)
    front_calls::open_dropped_file(game, **answer);
}

void Shell::start_file_dialog() {
  // dialog_ stays set until poll_file_dialog has taken the answer, so at most one dialog runs at a
  // time.
  if (dialog_ || game.screen != Screen::Analysis) return;
  // The request is consumed here, so one request starts one dialog.
  const bool requested = std::exchange(game.pointing->file_dialog_request, 0) == 1;
  game.pointing->file_dialog_open = game.pointing->file_dialog_open || requested;
  if (!requested) return;
  if (!window_) {
    game.pointing->file_dialog_open = false;
    return;
  }
  // The dialog cannot show over exclusive fullscreen.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) {
    // Borderless on the same monitor lets the dialog appear above the game; the flag tells
    // poll_file_dialog to restore the user's mode afterwards.
    service_->set_borderless(service_->current_monitor());
    reapply_after_dialog_ = true;
  }
  auto [tx, rx] = jobs::channel<DialogAnswer>();
  dialog_.emplace(std::move(rx));
  // The registry's bodies are copyable: the sending end travels in a box.
  auto sender = std::make_shared<jobs::Sender<DialogAnswer>>(std::move(tx));
  // The body moves the sender out of its box, so it must run just once. It shares ownership of the
  // missing flag and copies the program, but pid points into the registry.
  jobs_->start(
      [sender, program = dialog_program, pid = &jobs_->dialog_pid(), missing = dialog_missing_] {
        jobs::choose_lap_file(std::move(*sender), program, pid, missing.get());
      });
}

void FramesInFlight::wait(const gpu::Device& device) {
  // Waits for the oldest frame first. With MAX = 2 and two frames queued, one wait leaves one
  // unfinished and the next frame may start.
  while (frames_.size() >= MAX) {
    device.poll(true, frames_.front());
    frames_.pop_front();
  }
}

void Shell::frame() {
  // The input of this frame is read once the frames before it have left
  // room in the queue.
  if (gpu_) in_flight_.wait(device_);
  // Taken after the wait above, so the time spent waiting for the GPU counts in this frame's step.
  const Clock::time_point now = Clock::now();
  const Clock::duration elapsed = now - last_frame_;
  last_frame_ = now;
  jobs_->reap();
  front_calls::poll_input(game);
  if (game.quit) ended_ = true;
  poll_file_dialog();
  const float dt = fixed_step ? *fixed_step : frame_dt(elapsed);
  game.update(dt, take_frame_keys());
  // After the update, so a request the game has made by now starts its dialog in this frame.
  start_file_dialog();
  apply_display_mode();
  update_cursor();
  menu_audio.update(game, dt);
  // A termination request skips what is left of the frame.
  check_end();
  if (ended_ || !gpu_ || !config_) return;
  front_calls::prepare_render(game, *gpu_);
  check_end();
  if (ended_ || !depth_) return;
  auto acquired = surface_.get_current_texture();
  // No texture to draw into: the surface is configured again and this frame is skipped. A
  // requested screenshot stays requested for the next one.
  if (!acquired || !acquired->texture) {
    surface_.configure(device_, *config_);
    return;
  }
  const gpu::TextureView view = acquired->texture.create_view();
  // take_screenshot draws the scene a second time. The view state is saved before the first draw
  // and restored before the second, so both start from the same history. The outer optional tells
  // whether anything was saved; the inner one is the history, which may itself be empty.
  std::optional<std::optional<kelvview::render::VelocityHistory>> saved;
  if (screenshot_requested) saved = gpu_->save_view_state();
  auto encoder = device_.create_command_encoder();
  gpu_->profile_begin(encoder);
  // Our own CPU time: the frame's recording less the driver's share of it
  // (the layers' submits).
  const auto recording = Clock::now();
  const uint64_t driver = device_.driver_ns();
  front_calls::draw(game, *gpu_, encoder, view, *depth_, config_->width, config_->height);
  dissolve_step(encoder, view);
  // In milliseconds; the driver's counter is in nanoseconds. A recording of 5 ms with 3,000,000 ns
  // in the driver gives 2 ms.
  gpu_->profile_own_cpu(
      std::chrono::duration<double, std::milli>(Clock::now() - recording).count() -
      double(device_.driver_ns() - driver) / 1e6);
  gpu_->profile_end(encoder, "frame");
  // An interrupted recording may be incomplete, so it is neither submitted nor presented.
  check_end();
  if (ended_) return;
  gpu_->queue.submit(encoder.finish());
  gpu_->end_profile_frame();
  surface_.present();
  // An empty submission made after the present gives an index that stands behind this frame's
  // work, which in_flight_ waits on later.
  in_flight_.presented(gpu_->queue.submit(std::span<const gpu::CommandBuffer>{}));
  if (screenshot_requested) {
    screenshot_requested = false;
    if (saved) gpu_->restore_view_state(std::move(*saved));
    take_screenshot();
  }
}

// While the player drives, the mouse steers: the window takes the mouse's
// own motion (relative mode, which hides the cursor and does not stop at the
// window's edge). Everywhere else the cursor shows, also over a watched
// recording, whose transport card takes the pointer.
void Shell::update_cursor() {
  const bool driving = game.screen == Screen::Race && front_calls::race_running(game) &&
                       !game.road->playback.has_value();
  const bool visible = !driving;
  // SDL is called only when the state changes, not on every frame.
  if (visible != cursor_visible_ && window_) {
    // Without relative mode (a driver that has none) the cursor only hides.
    if (driving) {
      if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) SDL_ShowCursor(SDL_DISABLE);
    } else {
      SDL_SetRelativeMouseMode(SDL_FALSE);
      SDL_ShowCursor(SDL_ENABLE);
    }
  }
  cursor_visible_ = visible;
}

std::optional<std::vector<uint8_t>> to_rgba8(gpu::TextureFormat format, std::vector<uint8_t> px) {
  switch (format) {
    case gpu::TextureFormat::Rgba8Unorm:
    case gpu::TextureFormat::Rgba8UnormSrgb:
      return px;
    case gpu::TextureFormat::Bgra8Unorm:
    case gpu::TextureFormat::Bgra8UnormSrgb:
      // Swaps blue and red in place: {10, 20, 30, 255} becomes {30, 20, 10, 255}. The bound i + 3
      // leaves an incomplete last pixel untouched.
      for (size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
      return px;
    default:
      return std::nullopt;
  }
}

void Shell::take_screenshot() {
  // Needs config_ and gpu_, which frame() has checked. The scene is drawn again into an offscreen
  // target without dissolve_step, so a running dissolve does not show in the picture.
  const uint32_t w = config_->width, h = config_->height;
  auto capture = gpu_->capture_window(w, h,
                                      [&](gpu::CommandEncoder& enc, const gpu::TextureView& target,
                                          const gpu::TextureView& depth, uint32_t cw, uint32_t ch) {
                                        front_calls::draw(game, *gpu_, enc, target, depth, cw, ch);
                                      });
  if (!capture) return;
  auto rgba = to_rgba8(config_->format, gpu_->read_capture(std::move(*capture)));
  if (!rgba) {
    kelv_data::say::err("screenshot: surface format {} not supported",
                        gpu::format_name(config_->format));
    return;
  }
  // Screenshots go into the folder that holds the settings file; without such a folder none is
  // written.
  const auto settings = front::settings_path();
  if (!settings || !settings->has_parent_path()) return;
  const std::filesystem::path folder = settings->parent_path();
  const auto file = jobs::next_screenshot_name(folder);
  if (!file) return;
  // The pixels move into the job, so writing the file does not hold up the next frame.
  jobs_->start([job = jobs::ScreenshotJob{folder, *file, std::move(*rgba), w, h}] {
    (void)jobs::save_screenshot(job);
  });
}

void Shell::exiting() {
  // The statistics are written before the wait for jobs, so a slow job cannot delay them.
  front_calls::record_stats(game, false);
  game.save_stats();
  finish_jobs();
}

}  // namespace kelvrun::shell
