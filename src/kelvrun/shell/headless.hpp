#pragma once
// The off-screen renderer of the headless runs (the shot run and the two
// picture tools): an adapter without a surface (EGL surfaceless), the device
// and a Gpu in the 8-bit RGBA format, and the picture's way to a PNG file.
// Main thread only; each run makes one and drops it before it returns.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kelv-data/bytes.hpp"
#include "kelv-gpu/device.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvview::ui {
struct Ui;
}

namespace kelvrun::shell {

struct Headless {
  gpu::Instance instance;
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<kelvview::render::Gpu> gpu;
  std::string adapter_name;  // the adapter's device string
};

// Opens the renderer and uploads the Ui's atlas into it. Messages: "no GPU
// adapter: {}" with the request's error, or the device request's own.
kelv_data::Result<Headless> open_headless(const kelvview::ui::Ui& ui);

// When the environment variable KELV_PASS_PROFILE names a file, the
// renderer times every pass of every frame with GPU timestamps and writes
// the table there (kelvview/render/pass_profile.hpp); a file that cannot be
// made is reported on standard error and nothing is timed.
void start_pass_profile(kelvview::render::Gpu& gpu);

// Reads the capture back, writes it as a PNG file and prints "wrote {}" with
// the path. A capture refused (a size the adapter cannot render) or a write
// error gives its message and writes nothing.
std::optional<std::string> write_capture(kelvview::render::Gpu& gpu,
                                         kelv_data::Result<kelvview::render::Capture> capture,
                                         const std::filesystem::path& png);

}  // namespace kelvrun::shell
