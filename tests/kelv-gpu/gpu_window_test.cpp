// The windowed path: an SDL window, its surface, a device on the window's
// context, a frame drawn into the surface texture and presented. Skips when
// SDL has no video driver (CI runs it with SDL_VIDEODRIVER=offscreen).

#include <SDL.h>

#include "gpu_fixture.hpp"

// Present in sanitizer builds only. SDL's window GL context leaks a few
// driver allocations on the driver's own threads (a bare SDL program does
// too), which the leak checker would report; the test runs in normal builds.
extern "C" void __lsan_disable() __attribute__((weak));

namespace {

using namespace gpu_test;

TEST(GpuWindow, SurfaceFrameDrawsAndPresents) {
  if (__lsan_disable != nullptr)
    GTEST_SKIP() << "the window GL driver leaks under the leak checker";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
  gpu::prepare_window_attributes();
  SDL_Window* window =
      SDL_CreateWindow("gpu test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 40,
                       gpu::surface_window_flags() | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no window: " << SDL_GetError();
  }
  {
    auto instance = gpu::Instance::create({.debug = true});
    auto surface = instance.create_surface(window);
    ASSERT_TRUE(surface) << surface.error();
    auto adapter = instance.request_adapter({.compatible_surface = &*surface});
    ASSERT_TRUE(adapter) << adapter.error();
    auto device = adapter->request_device({.label = "window"});
    ASSERT_TRUE(device) << device.error();
    std::vector<std::string> errors;
    device->set_error_callback([&](gpu::ErrorType, std::string_view m) { errors.emplace_back(m); });
    auto caps = surface->get_capabilities(*adapter);
    ASSERT_FALSE(caps.formats.empty());
    auto format = caps.formats.front();
    surface->configure(*device,
                       {.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc,
                        .format = format,
                        .width = 64,
                        .height = 40,
                        .present_mode = gpu::PresentMode::Immediate});
    for (int frame = 0; frame < 2; ++frame) {
      auto current = surface->get_current_texture();
      ASSERT_TRUE(current) << current.error();
      auto enc = device->create_command_encoder({.label = "frame"});
      auto pass =
          enc.begin_render_pass({.color_attachments = {{.view = current->texture.create_view(),
                                                        .clear_value = {0, 1, 0, 1}}}});
      pass.end();
      // Read the frame back before it is shown.
      auto buf =
          device->create_buffer({.label = "frame readback",
                                 .size = 256 * 40,
                                 .usage = gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
      enc.copy_texture_to_buffer({.texture = current->texture},
                                 {.buffer = buf, .layout = {.bytes_per_row = 256}}, {64, 40, 1});
      auto index = device->queue().submit(enc.finish());
      bool mapped = false;
      buf.map_async(gpu::MapMode::Read, 0, buf.size(),
                    [&](gpu::MapAsyncStatus s) { mapped = s == gpu::MapAsyncStatus::Success; });
      device->poll(true, index);
      ASSERT_TRUE(mapped);
      EXPECT_EQ(buf.get_mapped_range()[256 * 39 + 4 * 63 + 1], 255);  // green in either byte order
      buf.unmap();
      surface->present();
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
