#pragma once
// The display mode of the window: which monitor, window or fullscreen, the
// size and VSync, applied through a small window-service interface so the
// choices can be tested without a display. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelvrun/game/game_parts.hpp"

namespace kelvrun::shell {

// A video mode a monitor offers; refresh in millihertz.
struct VideoMode {
  uint32_t width = 0, height = 0;
  uint32_t refresh_mhz = 0;
  bool operator==(const VideoMode&) const = default;
};

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Monitor {
  std::string name;
  std::optional<Point> position;  // none when the service cannot tell
  uint32_t width = 0, height = 0;
  std::vector<VideoMode> modes;
};

// What the window service does for the display mode. Monitors are indices
// into monitors(); physical pixels throughout.
class WindowService {
 public:
  virtual ~WindowService() = default;
  virtual std::vector<Monitor> monitors() const = 0;
  virtual size_t current_monitor() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual void set_windowed() = 0;
  virtual void set_exclusive(size_t monitor, const VideoMode& mode) = 0;
  virtual void set_borderless(size_t monitor) = 0;
  virtual void request_inner_size(uint32_t width, uint32_t height) = 0;
  virtual void set_outer_position(Point p) = 0;
};

// Of the modes of exactly width x height the highest refresh rate; of equal
// rates the last listed.
std::optional<VideoMode> choose_video_mode(const std::vector<VideoMode>& modes, uint32_t width,
                                           uint32_t height);

// The window's top-left corner centring width x height on the monitor (a
// monitor smaller than the window puts it at the monitor's corner).
Point window_place(const Monitor& monitor, uint32_t width, uint32_t height);

// The Monitor setting held to the list: the last monitor beyond it, 0 for an
// empty list.
size_t monitor_index(size_t setting, size_t count);

// Applies the display settings when they differ from `last` (none: apply
// everything) and records them; `reconfigure_vsync` is called with the new
// VSync when it changed. Gives the line for standard error, or nothing when
// it did not act (unchanged, or no window yet).
std::optional<std::string> apply_display_mode(WindowService* window,
                                              const std::vector<std::string>& monitor_names,
                                              const front::DisplaySettings& settings,
                                              std::optional<front::DisplaySettings>& last,
                                              const std::function<void(bool)>& reconfigure_vsync);

}  // namespace kelvrun::shell
