/*
 * Turns the display settings into calls on the window service. apply_display_mode compares them
 * with the last applied ones, picks a monitor and then a video mode or a window position through
 * the small helpers. It records the settings at the end, which makes a repeated call with equal
 * settings do nothing.
 */
#include "kelvrun/shell/display.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvrun::shell {

std::optional<VideoMode> choose_video_mode(const std::vector<VideoMode>& modes, uint32_t width,
                                           uint32_t height) {
  std::optional<VideoMode> best;
  for (const VideoMode& m : modes)
    if (m.width == width && m.height == height && (!best || m.refresh_mhz >= best->refresh_mhz))
      best = m;
  return best;
}

Point window_place(const Monitor& monitor, uint32_t width, uint32_t height) {
  const Point origin = monitor.position.value_or(Point{});
  const auto half_gap = [](uint32_t space, uint32_t size) {
    // Comparing first keeps the unsigned subtraction from wrapping: 1920 and 1280 give 320, while
    // 1280 and 1920 give 0.
    return int32_t((space > size ? space - size : 0) / 2);
  };
  return {origin.x + half_gap(monitor.width, width), origin.y + half_gap(monitor.height, height)};
}

size_t monitor_index(size_t setting, size_t count) {
  return count == 0 ? 0 : std::min(setting, count - 1);
}

std::optional<std::string> apply_display_mode(WindowService* window,
                                              const std::vector<std::string>& monitor_names,
                                              const front::DisplaySettings& s,
                                              std::optional<front::DisplaySettings>& last,
                                              const std::function<void(bool)>& reconfigure_vsync) {
  if (last && *last == s) return std::nullopt;
  // last stays as it was, so the settings are still applied by a later call that has a window.
  if (!window) return std::nullopt;
  const std::vector<Monitor> monitors = window->monitors();
  const size_t index = monitor_index(s.monitor, monitor_names.size());
  // The index was held to the list of names, which can be longer than the service's list now; the
  // window's current monitor then stands in.
  const size_t chosen = index < monitors.size() ? index : window->current_monitor();
  const bool moved = last && last->monitor != s.monitor;
  const uint32_t w = s.resolution.width, h = s.resolution.height;
  if (s.fullscreen) {
    std::optional<VideoMode> mode;
    if (chosen < monitors.size()) mode = choose_video_mode(monitors[chosen].modes, w, h);
    // A fullscreen window leaves that state before it goes fullscreen on another monitor.
    if (moved && window->is_fullscreen()) window->set_windowed();
    // Without a mode of exactly this size the window goes borderless.
    if (mode)
      window->set_exclusive(chosen, *mode);
    else
      window->set_borderless(chosen);
  } else {
    window->set_windowed();
    window->request_inner_size(w, h);
    window->set_outer_position(chosen < monitors.size() ? window_place(monitors[chosen], w, h)
                                                        : Point{});
  }
  if ((!last || last->vsync != s.vsync) && reconfigure_vsync) reconfigure_vsync(s.vsync);
  last = s;
  return fmt::format("display: {}, {} {}x{}, vsync {}",
                     monitor_names.empty() ? std::string("default screen") : monitor_names[index],
                     s.fullscreen ? "fullscreen" : "window", w, h, s.vsync ? "on" : "off");
}

}  // namespace kelvrun::shell
