// Gpu::velocity_pass: the main view's motion for the velocity blur and the
// TAA. The cars (up to VEL_MAX draws) are drawn into the velocity target with
// this frame's and the last frame's matrices; the motion pass turns it and
// the main depth into per-pixel motion (the camera's motion where no car
// is); with the velocity blur on, the scene is blurred along it and the
// sparks drawn over the blur as streaks.
//
// The history (last camera, last car matrices) lives in Gpu::velocity behind
// its single-user guard: taken here for the pass and given back before it
// returns. A camera jump of CUT_DISTANCE, a turn past CUT_COS, or a car
// that jumped counts as a cut: that motion is taken as none.

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"

namespace kelvview::render {

extern kelv_tune::tune::F32Cell VBLUR_SHUTTER, VBLUR_MAX, CUT_DISTANCE, CUT_COS;

namespace tune = kelv_tune::tune;

namespace {

float jump2(const Mat4& a, const Mat4& b) {
  const float x = a[12] - b[12], y = a[13] - b[13], z = a[14] - b[14];
  return x * x + y * y + z * z;
}

}  // namespace

void Gpu::velocity_pass(gpu::CommandEncoder& encoder, RemasterTargets& t, const RemasterPlan& plan,
                        const ViewDraws& d, const RemasterView& view, gpu::Texture& scene_tex,
                        std::optional<gpu::TextureView>& motion_out) {
  using U = gpu::TextureUsage;
  const uint32_t rw = plan.render_width, rh = plan.render_height;
  const bool ms = plan.samples > 1;
  const gpu::TextureFormat scene_format = plan.hdr ? HDR : format;
  VelBlur& v = init_velocity();
  if (!frames.usable(v.car_velocity, "velocity") ||
      !frames.usable(init_velocity_motion(ms), "velocity"))
    return;
  auto make = [&](gpu::Texture& tex, const char* label, gpu::TextureFormat f, U usage) {
    if (!tex)
      tex = device.create_texture({.label = label,
                                   .size = {std::max(rw, 1u), std::max(rh, 1u), 1},
                                   .format = f,
                                   .usage = usage});
  };
  const auto RT = U::RenderAttachment | U::TextureBinding;
  make(t.velocity, "car velocity", HDR, RT);
  make(t.velocity_depth, "car velocity depth", DEPTH, U::RenderAttachment);
  make(t.motion, "velocity motion", HDR, RT);

  std::optional<VelocityHistory>& history = velocity.take();
  // The camera's cut: a jump or a sharp turn.
  const float cut_d = tune::load_f32(CUT_DISTANCE);
  bool cut = !history;
  if (history && history->eye && history->forward) {
    const auto& e = *history->eye;
    const float dx = e[0] - d.eye[0], dy = e[1] - d.eye[1], dz = e[2] - d.eye[2];
    const auto& f = *history->forward;
    const float c = f[0] * d.forward[0] + f[1] * d.forward[1] + f[2] * d.forward[2];
    if (dx * dx + dy * dy + dz * dz > cut_d * cut_d || c < tune::load_f32(CUT_COS)) cut = true;
  }
  const Mat4 prev_camera = cut || !history ? d.plain_view_proj : history->camera;
  // Both matrices carry this frame's jitter, so the motion is the true motion.
  const Mat4 prev_jittered = jittered(prev_camera, d.jitter, float(rw), float(rh));

  // ---- the velocity draws ----
  std::vector<CarVel> cars;
  std::vector<std::pair<const VertexBuffer*, uint32_t>> draws;
  VelocityHistory next;
  next.camera = d.plain_view_proj;
  next.eye = d.eye;
  next.forward = d.forward;
  for (const CarDraw& c : d.solid) {
    if (cars.size() >= VEL_MAX) break;  // the buffer's room: the rest are dropped
    const VertexBuffer* vb = c.mesh;
    if (!vb || vb->count < 3) continue;
    const uint64_t key = c.model;
    Mat4 prev_model = c.matrix;
    if (!cut && history) {
      auto it = history->objects.find(key);
      if (it != history->objects.end() && jump2(it->second, c.matrix) <= cut_d * cut_d)
        prev_model = it->second;
    }
    next.objects[key] = c.matrix;
    // A car outside the view keeps its history but is not drawn.
    if (mesh_in_clip(d.view_proj, c.matrix, *vb)) draws.push_back({vb, uint32_t(cars.size())});
    cars.push_back({mat_mul(d.view_proj, c.matrix), mat_mul(prev_jittered, prev_model)});
  }
  history = std::move(next);
  velocity.give_back();

  if (!cars.empty())
    queue.write_buffer(
        v.car_matrices, 0,
        {reinterpret_cast<const uint8_t*>(cars.data()), cars.size() * sizeof(CarVel)});
  {
    auto pass = encoder.begin_render_pass(
        {.label = "car velocity",
         .color_attachments = {{.view = t.objects.view(t.velocity), .clear_value = {0, 0, 0, 0}}},
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = t.objects.view(t.velocity_depth)}});
    pass.set_pipeline(v.car_velocity);
    pass.set_bind_group(1, v.car_group);
    for (const auto& [vb, i] : draws) {
      pass.set_vertex_buffer(0, vb->buffer);
      pass.draw(vb->count / 3 * 3, 1, 0, i);
    }
    pass.end();
  }

  // ---- the motion target ----
  BlurU u;
  u.inv_view_proj = mat_inverse(d.view_proj);
  u.prev_view_proj = prev_jittered;
  const bool blur = plan.velocity;
  u.p = {blur ? tune::load_f32(VBLUR_SHUTTER) : 1.0f,
         blur ? tune::load_f32(VBLUR_MAX) * float(rw) : std::numeric_limits<float>::max(), d.near,
         d.far};
  u.q = {float(frames.post_counter % 4096), float(plan.samples), 0, 1};
  u.view_proj = d.view_proj;
  const gpu::Buffer& ubuf =
      t.objects.buffer(device, queue, "velocity blur globals", gpu::BufferUsage::Uniform, bytes(u));
  ShadowMap& car = init_car_shadow();
  auto group = [&](const gpu::TextureView& scene, const gpu::TextureView& motion) {
    return t.objects.group(device,
                           {.label = "velocity blur",
                            .layout = v.layout[depth_kind(ms)],
                            .entries = {{.binding = 0, .texture_view = scene},
                                        {.binding = 1, .sampler = v.sampler},
                                        {.binding = 2, .texture_view = t.objects.view(t.depth)},
                                        {.binding = 3, .texture_view = t.objects.view(t.velocity)},
                                        {.binding = 4, .buffer = ubuf},
                                        {.binding = 5, .buffer = car.uniform},
                                        {.binding = 6, .texture_view = car.view},
                                        {.binding = 7, .sampler = car.sampler},
                                        {.binding = 8, .texture_view = motion}}});
  };
  auto full = [&](const gpu::TextureView& dst, const gpu::RenderPipeline& p,
                  const gpu::BindGroup& g, gpu::LoadOp load) {
    auto pass = encoder.begin_render_pass(
        {.label = "velocity", .color_attachments = {{.view = dst, .load_op = load}}});
    pass.set_pipeline(p);
    pass.set_bind_group(0, g);
    pass.draw(3);
    pass.end();
  };
  const auto scene_view = t.objects.view(scene_tex);
  const auto motion = t.objects.view(t.motion);
  full(motion, init_velocity_motion(ms), group(scene_view, v.motion_dummy_view),
       gpu::LoadOp::Clear);
  motion_out = motion;
  if (!blur || !frames.usable(init_velocity_blur(scene_format, ms), "velocity blur")) return;

  // ---- the blur and the late sparks ----
  make(t.blurred, "velocity blurred", scene_format, RT | U::CopySrc);
  const auto blurred = t.objects.view(t.blurred);
  const auto bg = group(scene_view, motion);
  full(blurred, init_velocity_blur(scene_format, ms), bg, gpu::LoadOp::Clear);
  if (d.sparks.count >= 3 && view.sparks &&
      frames.usable(init_late_sparks(scene_format, ms), "late sparks")) {
    auto pass = encoder.begin_render_pass(
        {.label = "late sparks",
         .color_attachments = {{.view = blurred, .load_op = gpu::LoadOp::Load}}});
    pass.set_pipeline(init_late_sparks(scene_format, ms));
    pass.set_bind_group(0, bg);
    pass.set_vertex_buffer(0, frames.vertices);
    pass.draw(d.sparks.count / 3 * 3, 1, d.sparks.first);
    pass.end();
  }
  scene_tex = t.blurred;
}

}  // namespace kelvview::render
