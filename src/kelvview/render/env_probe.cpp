// Gpu::draw_env_probe: the environment probe that the remaster look's
// reflective surfaces (car paint, metal, signs) sample. The sky and the
// world are drawn into the six faces of the "env probe" cube from a point
// above the followed car (or at the eye), in linear light, through the
// globals groups that bind the dummy cube (a face cannot sample the cube it
// is drawn into). A new scene draws all six faces on its first frame; after
// that one face a frame is redrawn in turn, so the probe follows the car at
// a sixth of the cost.
//
// Only the world within PROBE_REACH of the probe and within the face's view
// is drawn (the world's chunks whose boxes come that near and show in the
// face): beyond it a track piece covers well under a texel of a face, and
// drawing the whole world made the face cost a large share of the remaster
// frame.
//
// Each face writes its own Globals into the shared globals buffer, so each
// face is submitted before the next one (and before the view's own Globals)
// is written.

#include <algorithm>
#include <chrono>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

// How far from the probe the world is drawn into its faces, metres.
// range: 20..2000
// area: Graphics/Reflections
KELV_TUNABLE_F32(PROBE_REACH, 150.0f);

namespace tune = kelv_tune::tune;

std::vector<WorldChunk> world_chunks(std::span<const Vertex> vertices) {
  std::vector<WorldChunk> out;
  const size_t whole = vertices.size() / 3 * 3;
  for (size_t first = 0; first < whole; first += WORLD_CHUNK) {
    WorldChunk c;
    c.first = uint32_t(first);
    c.count = uint32_t(std::min<size_t>(WORLD_CHUNK, whole - first));
    c.lo = c.hi = vertices[first].pos;
    for (size_t i = first; i < first + c.count; ++i)
      for (size_t a = 0; a < 3; ++a) {
        c.lo[a] = std::min(c.lo[a], vertices[i].pos[a]);
        c.hi[a] = std::max(c.hi[a], vertices[i].pos[a]);
      }
    out.push_back(c);
  }
  return out;
}

std::vector<Range> chunks_within(std::span<const WorldChunk> chunks, Range range,
                                 const std::array<float, 3>& centre, float reach) {
  std::vector<Range> out;
  const uint32_t end = range.first + range.count;
  for (const WorldChunk& c : chunks) {
    const uint32_t a = std::max(c.first, range.first), b = std::min(c.first + c.count, end);
    if (b <= a) continue;
    float d2 = 0;  // squared distance from the centre to the box
    for (size_t k = 0; k < 3; ++k) {
      const float d = std::max({c.lo[k] - centre[k], 0.0f, centre[k] - c.hi[k]});
      d2 += d * d;
    }
    if (!(d2 <= reach * reach)) continue;
    if (!out.empty() && out.back().first + out.back().count == a)
      out.back().count += b - a;
    else
      out.push_back({a, b - a});
  }
  return out;
}

void Gpu::draw_env_probe(gpu::CommandEncoder& encoder, const Globals& view_globals,
                         const RemasterView& view, const Frame& frame,
                         const std::array<float, 3>& centre, float far) {
  if (!scene_) return;
  const SceneGpu& sg = *scene_;
  const PipelineSet& set = init_pipelines_for(HDR, 1);
  const bool dome = frame.scene && frame.scene->sky && view.sky_hdri;
  const gpu::RenderPipeline& sky = set.get(dome ? "sky cube dome" : "sky cube");
  const gpu::RenderPipeline& mesh = set.get("tris mirrored");
  if (!frames.usable(sky, "env probe") || !frames.usable(mesh, "env probe")) return;
  const ShadowMap& car = init_car_shadow();

  uint32_t first = probe_pass.next, count = 1;
  if (!probe_pass.full) first = 0, count = 6;
  const Mat4 proj = projection_matrix(float(PROBE_SIZE) / 2, float(PROBE_SIZE), float(PROBE_SIZE),
                                      NEAR_PLANE, far, false);
  // The world as the main pass draws it: tree models or cards.
  const VertexBuffer* world = &sg.tris;
  WorldRanges ranges{0, sg.tris.count, 0, sg.tris.count};
  if (sg.world_with_trees) world = &*sg.world_with_trees, ranges = sg.with_trees_ranges;
  const Range part = view.tree_models
                         ? Range{ranges.models_start, ranges.models_end - ranges.models_start}
                         : Range{ranges.cards_start, ranges.cards_end - ranges.cards_start};
  const float reach = tune::load_f32(PROBE_REACH);
  // Linear light; no shadow maps are drawn for the faces.
  const uint32_t flags =
      (uint32_t(view_globals.env[3] + 0.5f) | flag::LINEAR) & ~(flag::SHADOW | flag::SPOT);

  const auto start = std::chrono::steady_clock::now();
  profile_begin(encoder);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t face = (first + i) % 6;
    Globals g = view_globals;
    g.view = probe_face_view(centre, face);
    g.view_proj = mat_mul(proj, g.view);
    g.sky_inv = mat_inverse(g.view_proj);
    g.cam_pos = {centre[0], centre[1], centre[2], 1};
    g.env[3] = float(flags);
    queue.write_buffer(globals, 0, bytes(g));
    const Vec4& fog = g.fog4;
    auto pass = encoder.begin_render_pass(
        {.label = "env probe face",
         .color_attachments = {{.view = probe_pass.textures.faces[face],
                                .clear_value = {fog[0], fog[1], fog[2], 1}}},
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = probe_pass.textures.depth_view}});
    pass.set_bind_group(0, sg.groups.main_dummy);
    pass.set_bind_group(1, anisotropic[0]);
    pass.set_bind_group(2, car.group);
    pass.set_pipeline(sky);
    pass.draw(3);
    // The world's chunks within the probe's reach and the face's view.
    const std::vector<Range> near =
        chunks_in_clip(sg.probe_chunks, part, g.view_proj, centre, reach);
    if (!near.empty()) {
      pass.set_pipeline(mesh);
      pass.set_vertex_buffer(0, world->buffer);
      for (const Range& r : near) pass.draw(r.count / 3 * 3, 1, r.first);
    }
    pass.end();
    if (i + 1 == count) profile_end(encoder, "env probe");
    const auto index = queue.submit(encoder.finish());
    if (pass_times) device.poll(true, index);
    encoder = device.create_command_encoder({.label = "frame"});
  }
  if (pass_times)
    pass_times->push_back({"env probe", std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()});
  probe_pass.next = probe_pass.full ? (first + 1) % 6 : 0;
  probe_pass.full = true;
}

}  // namespace kelvview::render
