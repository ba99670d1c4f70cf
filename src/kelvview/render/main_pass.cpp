// The main pass of a remaster view: at the view's sample count (SSAA: at the
// render size) into rgba16float (HDR off: the target format): sky, world,
// fill, props, the caller's meshes, cars, grass shells and blades.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/remaster_pass.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

namespace {

// The anisotropic sampler group of a clamp 1, 2, 4, 8 or 16.
size_t aniso_index(uint16_t a) {
  for (size_t i = 0; i < ANISOTROPY_LEVELS.size(); ++i)
    if (ANISOTROPY_LEVELS[i] >= a) return i;
  return ANISOTROPY_LEVELS.size() - 1;
}

// The world's vertex buffer, chunks and range of this view: without its
// water triangles when the water draws them, with tree models or cards as
// chosen.
struct WorldPart {
  const VertexBuffer* world;
  const std::vector<WorldChunk>* chunks;
  Range part;
};

WorldPart world_part(const RemasterPass& p) {
  const SceneGpu& sg = p.sg;
  const VertexBuffer* world = &sg.tris;
  const std::vector<WorldChunk>* chunks = &sg.tris_chunks;
  WorldRanges ranges{0, sg.tris.count, 0, sg.tris.count};
  if (p.water && sg.world_without_water) {
    world = &*sg.world_without_water;
    chunks = &sg.without_water_chunks;
    ranges = sg.without_water_ranges;
  } else if (sg.world_with_trees) {
    world = &*sg.world_with_trees;
    chunks = &sg.probe_chunks;
    ranges = sg.with_trees_ranges;
  }
  const Range part = p.view.tree_models
                         ? Range{ranges.models_start, ranges.models_end - ranges.models_start}
                         : Range{ranges.cards_start, ranges.cards_end - ranges.cards_start};
  return {world, chunks, part};
}

}  // namespace

void draw_main_pass(RemasterPass& p, const GrassPlan& grass) {
  Gpu& gpu = p.gpu;
  const SceneGpu& sg = p.sg;
  const RemasterView& view = p.view;
  const Frame& frame = p.frame;
  const ViewDraws& d = p.d;
  const PipelineSet& set = gpu.init_pipelines_for(p.scene_format, p.plan.samples);
  p.set = &set;
  // One view of each target for the whole view's passes.
  p.scene_view = p.view_of(p.t.scene);
  p.colour_view = p.ms ? p.view_of(p.t.scene_ms) : p.scene_view;
  p.depth_view = p.view_of(p.t.depth);
  p.aniso = &gpu.anisotropic[aniso_index(view.anisotropy)];
  const char* tris = frame.mirrored ? "tris mirrored" : "tris";
  p.water = view.water && sg.water && sg.water->count >= 3 && !sg.water_rows.empty();
  bool meshes = true;  // the main pass's pipeline was built
  auto draw_buffer = [&meshes](gpu::RenderPassEncoder& pass, const gpu::Buffer& b, Range r) {
    if (r.count < 3 || !meshes) return;
    pass.set_vertex_buffer(0, b);
    pass.draw(r.count / 3 * 3, 1, r.first);
  };
  const Vec4 fog = p.g.fog4;
  auto pass = p.encoder.begin_render_pass(
      {.label = "remaster main",
       .color_attachments = {{.view = p.colour_view, .clear_value = {fog[0], fog[1], fog[2], 1}}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = p.depth_view}});
  // An explicit scissor keeps llvmpipe's multisampled rasteriser from
  // walking the whole screen-space box of huge near triangles.
  pass.set_scissor_rect(0, 0, p.rw, p.rh);
  pass.set_bind_group(0, sg.groups.main);
  pass.set_bind_group(1, *p.aniso);
  pass.set_bind_group(2, *p.shadow_group);
  const bool dome = frame.scene && frame.scene->sky && view.sky_hdri;
  const gpu::RenderPipeline& sky = set.get(frame.ceiling ? "hell sky" : dome ? "sky dome" : "sky");
  if (gpu.frames.usable(sky, "sky")) {
    pass.set_pipeline(sky);
    pass.draw(frame.ceiling ? 12 : 3);
  }
  meshes = gpu.frames.usable(set.get(tris), "main pass");
  if (meshes) pass.set_pipeline(set.get(tris));
  // Only the world's chunks within the view are drawn.
  const WorldPart world = world_part(p);
  for (Range r : chunks_in_clip(*world.chunks, world.part, d.view_proj))
    draw_buffer(pass, world.world->buffer, r);
  if (view.world_fill && sg.fill) draw_buffer(pass, sg.fill->buffer, {0, sg.fill->count});
  for (Range r : d.unlit_meshes) draw_buffer(pass, gpu.frames.vertices, r);
  pass.set_bind_group(0, sg.groups.props);
  for (Range r : d.props) draw_buffer(pass, gpu.frames.vertices, r);
  for (Range r : d.lit_meshes) draw_buffer(pass, gpu.frames.vertices, r);
  for (const CarDraw& c : d.solid) {
    const VertexBuffer* vb = c.mesh;
    if (!vb || !mesh_in_clip(d.view_proj, c.matrix, *vb)) continue;
    pass.set_bind_group(0, sg.groups.cars[c.slot]);
    draw_buffer(pass, vb->buffer, {0, vb->count});
  }
  gpu.draw_grass(pass, grass, set, p.plan.samples, p.scene_format, p.rw, p.rh);
  pass.end();
}

}  // namespace kelvview::render
