/*
 * Sets up rendering without a window and saves pictures from it. open_headless makes instance,
 * adapter, device and Gpu in that order, as each step needs the one before, and the first failure
 * returns its message. The Gpu it gives is the one write_capture later reads from.
 */
#include "kelvrun/shell/headless.hpp"

#include <fmt/format.h>
#include <fmt/std.h>

#include <cstdio>
#include <cstdlib>

#include "kelv-data/say.hpp"
#include "kelvview/png.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvrun::shell {

namespace render = kelvview::render;

kelv_data::Result<Headless> open_headless(const kelvview::ui::Ui& ui) {
  Headless h{.instance = render::new_instance(),
             .adapter = {},
             .device = {},
             .gpu = {},
             .adapter_name = {}};
  auto adapter = h.instance.request_adapter();
  if (!adapter) return std::unexpected(fmt::format("no GPU adapter: {}", adapter.error()));
  h.adapter = *adapter;
  h.adapter_name = h.adapter.info().device;
  auto device = render::request_device(h.adapter);
  if (!device) return std::unexpected(device.error());
  h.device = *device;
  h.gpu =
      render::Gpu::create(h.adapter, h.device, h.device.queue(), gpu::TextureFormat::Rgba8Unorm);
  h.gpu->upload_ui_atlas(ui.atlas.pixels());
  start_pass_profile(*h.gpu);
  return h;
}

void start_pass_profile(render::Gpu& gpu) {
  const char* path = std::getenv("KELV_PASS_PROFILE");
  // A variable that is set but empty counts as not set.
  if (!path || !*path) return;
  // write_to belongs to the profile, so the profile is made first and dropped again if the file
  // cannot be opened.
  gpu.profile.emplace(gpu.device);
  if (!gpu.profile->write_to(path)) {
    kelv_data::say::err("pass profile: cannot write {}", path);
    gpu.profile.reset();
  }
}

std::optional<std::string> write_capture(render::Gpu& gpu,
                                         kelv_data::Result<render::Capture> capture,
                                         const std::filesystem::path& png) {
  if (!capture) return capture.error();
  // The size is copied out before the capture is moved into read_capture.
  const uint32_t w = capture->width, h = capture->height;
  const std::vector<uint8_t> pixels = gpu.read_capture(std::move(*capture));
  if (std::error_code e = kelvview::png::write_rgba(png, pixels, w, h)) return e.message();
  kelv_data::say::out("wrote {}", png.string());
  // Piped output is buffered, so the flush lets a reader see the line at once.
  std::fflush(stdout);
  return std::nullopt;
}

}  // namespace kelvrun::shell
