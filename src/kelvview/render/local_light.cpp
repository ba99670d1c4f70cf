// The local light: the probe volume's requests, background bakes, cache hits
// and texture uploads (see LocalLight in gpu.hpp).

#include <cmath>
#include <cstdio>
#include <mutex>

#include <fmt/core.h>

#include "kelv-data/say.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/probes/cache.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_view.hpp"
#include "kelvview/render/scene_gpu.hpp"

namespace kelvview::render {

// Seconds a volume baked in the background takes to fade in.
// range: 0.05..5
// unit: s
// area: Graphics/Lights
KELV_TUNABLE_F32(LOCAL_FADE, 1.0f);

// The probes' sun term is rebaked when the view's sun turns more than this
// (cosine of the angle).
// range: 0.9..1
// unit: cosine
// area: Graphics/Lights
KELV_TUNABLE_F32(LOCAL_SUN_TURN, 0.999962f);

// Seconds the sun must stay put before the probes' sun term is rebaked.
// range: 0..5
// unit: s
// area: Graphics/Lights
KELV_TUNABLE_F32(LOCAL_SUN_SETTLE, 0.5f);

namespace tune = kelv_tune::tune;
using Sun = std::array<float, 3>;

// One bake thread's single message: a volume or none, then done.
struct BakeChannel {
  std::mutex mutex;
  std::optional<probes::Packed> volume;
  bool sent = false;
};

namespace {

uint32_t parallelism(uint32_t if_unknown) {
  const uint32_t n = loading::loader_threads();
  return n == 0 ? if_unknown : n;
}

}  // namespace

// Only the heading of the scene's light is kept when the sky image supplies the sun; the elevation
// comes from the image. Headings are 0 along -Z and grow towards +X, so heading 0 at elevation 0
// gives (0, 0, -1). Otherwise the scene's light is returned as it is.
Sun view_sun(const SceneGpu& scene, const RemasterView& view) {
  Sun s = scene.light_dir;
  if (view.graphics_mode == GraphicsMode::Remaster && view.sky_hdri && view.sky_look.sun &&
      scene.hdri_sun) {
    const float pi = 3.14159265f;
    const float a = std::atan2(s[0], -s[2]) +
                    (view.sky_turn.value_or(0.0f) + (*scene.hdri_sun)[0]) * pi / 180.0f;
    const float e = (*scene.hdri_sun)[1];
    s = {std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)};
  }
  return s;
}

// Without a fade start the volume counts in full at once. With the default of one second, a volume
// uploaded 0.25 s ago gives 0.25.
float local_strength(const LocalLightGpu& l, std::chrono::steady_clock::time_point now) {
  if (!l.fade_start) return 1.0f;
  const float t = std::chrono::duration<float>(now - *l.fade_start).count();
  return std::min(t / tune::load_f32(LOCAL_FADE), 1.0f);
}

// Every bake is told to stop before the first join, so they can wind down side by side. The joins
// are needed: destroying a joinable std::thread ends the program.
LocalLight::~LocalLight() {
  for (Thread& t : threads_) t.cancel->store(true);
  for (Thread& t : threads_)
    if (t.thread.joinable()) t.thread.join();
}

// The dropped baker stays in threads_ until it is joined, and whatever it still posts is not read.
void LocalLight::drop_pending() {
  if (pending_cancel) pending_cancel->store(true);
  pending_cancel.reset();
  pending.reset();
}

void LocalLight::join_finished() {
  std::erase_if(threads_, [](Thread& t) {
    std::lock_guard lock(t.channel->mutex);
    if (!t.channel->sent) return false;
    // Joining under the lock cannot deadlock: seeing `sent` here means the baker has already
    // released the mutex.
    t.thread.join();  // it only returns after sending
    return true;
  });
}

void LocalLight::spawn_baker(std::shared_ptr<const probes::ProbeInput> input, Sun sun) {
  auto channel = std::make_shared<BakeChannel>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // One loader thread is left out: a count of 8 gives 7 workers, a count of 1 still gives one.
  const uint32_t workers = std::max(1u, parallelism(4) - 1);
  std::thread t([input, sun, workers, channel, cancel] {
    auto volume = probes::bake_and_store(*input, sun, workers, *cancel);
    std::lock_guard lock(channel->mutex);
    channel->volume = std::move(volume);
    channel->sent = true;
  });
  threads_.push_back({std::move(t), channel, cancel});
  pending = channel;
  pending_cancel = cancel;
}

void LocalLight::upload(Gpu& gpu, const probes::Packed& volume, bool fade_in,
                        Clock::time_point now) {
  LocalLightGpu l = gpu.upload_local_lights(&volume);
  if (fade_in) l.fade_start = now;
  SceneGpu* scene = gpu.scene();
  if (!scene) return;
  scene->local = std::move(l);
  scene->views.probe = {scene->local.index_view, scene->local.atlas_view, scene->local.sun_view};
  // Bind groups refer to the views they were made with, so without this rebuild the passes would
  // go on reading the previous volume.
  scene->groups = gpu.globals_bind_groups(scene->views);
  gpu.globals_groups = scene->groups;
}

void LocalLight::update(Gpu& gpu, const RemasterView& view, Clock::time_point now) {
  // Comes before the early return, so finished threads are reaped even while the local light is
  // off. It may reap the pending bake's thread; `pending` still holds the channel and its volume.
  join_finished();
  const SceneGpu* scene = gpu.scene();
  const auto& input = gpu.probe_input();
  if (!scene || !input || view.graphics_mode != GraphicsMode::Remaster || !view.local_light) return;

  const Sun s = view_sun(*scene, view);
  bool changed = false;
  for (int i = 0; i < 3; ++i) changed = changed || !(s[i] == seen_sun[i]);
  if (changed) {
    seen_sun = s;
    seen_at = now;
  }
  // For unit vectors this compares the dot product with a cosine; the default 0.999962 is about
  // half a degree.
  const bool turned = baked_sun && tune::load_f32(LOCAL_SUN_TURN) > (*baked_sun)[0] * s[0] +
                                                                        (*baked_sun)[1] * s[1] +
                                                                        (*baked_sun)[2] * s[2];
  const bool settled =
      std::chrono::duration<float>(now - seen_at).count() >= tune::load_f32(LOCAL_SUN_SETTLE);
  const bool headless = gpu.local_light_headless;
  // The first bake waits for nothing. Later ones need a turned sun that has stayed put, or just a
  // turned one when headless.
  const bool request = !baked_sun || (turned && (headless || settled));

  if (request) {
    auto in = input;
    const bool bound = scene->local.bound;
    // Set on request, not on arrival, so the following frames don't ask again while the bake runs,
    // nor after one that gave no volume, until the sun turns.
    baked_sun = s;
    // Must precede the new result, or an older bake could later replace it with the volume of a
    // past sun.
    drop_pending();
    const auto t0 = Clock::now();
    if (auto hit = probes::load_cached(*in, s)) {
      upload(gpu, *hit, false, now);
      kelv_data::say::out("local light: from the cache in {:.0f} ms",
                          std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::fflush(stdout);
    } else if (!headless) {
      spawn_baker(in, s);
      // Only the first volume fades in; a rebake replaces a bound one at full strength, as a fade
      // would drop the light to zero first.
      fade_in = !bound;
    } else {
      const std::atomic<bool> never{false};
      if (auto v = probes::bake_and_store(*in, s, parallelism(4), never))
        upload(gpu, *v, false, now);
    }
  }

  // The pending bake, polled without waiting (also in the frame that started it).
  if (!pending) return;
  std::optional<probes::Packed> volume;
  {
    // If the baker is just posting, the next frame tries again. The block ends the lock before
    // drop_pending, which may free the channel and its mutex.
    std::unique_lock lock(pending->mutex, std::try_to_lock);
    if (!lock.owns_lock() || !pending->sent) return;
    volume = std::move(pending->volume);
  }
  const bool fade = fade_in;
  drop_pending();
  if (volume) upload(gpu, *volume, fade, now);
}

LocalLightGpu Gpu::upload_local_lights(const probes::Packed* volume) {
  if (!volume) return upload_local_lights();
  const probes::Packed& v = *volume;
  LocalLightGpu l;
  auto make = [&](const char* label, gpu::TextureFormat f, const std::array<uint32_t, 3>& size,
                  std::span<const uint8_t> data, uint32_t texel_bytes) {
    auto t = device.create_texture(
        {.label = label,
         .dimension = gpu::TextureDimension::D3,
         .size = {size[0], size[1], size[2]},
         .format = f,
         .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    queue.write_texture({.texture = t}, data,
                        {.bytes_per_row = size[0] * texel_bytes, .rows_per_image = size[1]},
                        {size[0], size[1], size[2]});
    return t;
  };
  const auto& a = v.atlas_dims;
  l.index =
      make("local light index", gpu::TextureFormat::R32Uint, v.dims,
           std::span(reinterpret_cast<const uint8_t*>(v.index.data()), v.index.size() * 4), 4);
  l.atlas =
      make("local light atlas", gpu::TextureFormat::Rgba16Float, a,
           std::span(reinterpret_cast<const uint8_t*>(v.atlas.data()), v.atlas.size() * 2), 8);
  // Four atlas slices share one sun slice: a 64 x 64 x 32 atlas goes with a 64 x 64 x 8 sun
  // texture, in rows of 512 and 64 bytes.
  l.sun = make("local light sun", gpu::TextureFormat::R8Unorm, {a[0], a[1], a[2] / 4}, v.sun, 1);
  l.index_view = l.index.create_view();
  l.atlas_view = l.atlas.create_view();
  l.sun_view = l.sun.create_view();
  l.bound = true;
  l.origin = v.origin;
  return l;
}

}  // namespace kelvview::render
