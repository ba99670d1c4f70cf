// The grass of a remaster view (draw_remaster.cpp calls these):
//  1. the trail (main view): the relax step of the simulation time passed
//     since the previous frame that carried a time, then each pressing
//     car's footprint stamped over that step (its tail); a trail not drawn
//     yet for this scene, or a clock that went back (a restored snapshot),
//     is cleared first;
//  2. the Ultra blades' placement, when the view's plan has blades: the
//     count reset with the encoder, then the compute pass;
//  3. in the main pass after the cars: the shells (the grass polygons
//     drawn once per shell instance), then the blades from the indirect
//     arguments.
// The trail and the placement run before the main pass: both read the
// trail texture and the placement writes what the main pass draws.

#include <algorithm>
#include <vector>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_gpu.hpp"

namespace kelvview::render {

void Gpu::trail_pass(gpu::CommandEncoder& encoder, const Frame& frame, const Globals& g) {
  SceneGpu& sg = *scene_;
  if (!sg.grass_trail.trail || !frame.sim_time) return;
  TrailGpu& t = init_grass_trail();
  if (!frames.usable(t.relax, "grass trail") || !frames.usable(t.stamp, "grass trail")) return;
  const double now = *frame.sim_time;
  double dt = 0;
  bool clear = !frames.trail_time;
  if (frames.trail_time) {
    dt = now - *frames.trail_time;
    if (!(dt >= 0)) clear = true, dt = 0;
  }
  frames.trail_time = now;
  queue.write_buffer(t.uniform, 0, bytes(trail_uniform(g.grass_map, dt, now)));
  const float tail = dt <= TRAIL_TAIL_MAX ? float(dt) : 0.0f;
  std::vector<TrailStamp> stamps;
  for (size_t i = 0; i < frame.grass_cars.size() && i < MAX_GRASS_CARS; ++i) {
    const GrassCar& c = frame.grass_cars[i];
    stamps.push_back({.pos = {c.position[0], c.position[2]},
                      .fwd = c.forward,
                      .half = {c.half_length, c.half_width},
                      .vel = c.velocity,
                      .tt = {float(now), tail}});
  }
  auto pass = encoder.begin_render_pass(
      {.label = "grass trail",
       .color_attachments = {{.view = sg.grass_trail.trail_view,
                              .load_op = clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load}}});
  pass.set_bind_group(0, t.group);
  pass.set_pipeline(t.relax);
  pass.draw(3);
  if (!stamps.empty()) {
    // The trail's pass runs once a frame, in the main view's submission.
    queue.write_buffer(
        t.stamps, 0,
        {reinterpret_cast<const uint8_t*>(stamps.data()), stamps.size() * sizeof(TrailStamp)});
    pass.set_pipeline(t.stamp);
    pass.set_vertex_buffer(0, t.stamps);
    pass.draw(6, uint32_t(stamps.size()));
  }
  pass.end();
}

bool Gpu::grass_blades_usable(uint32_t samples, gpu::TextureFormat target) {
  const BladeGpu& b = init_grass_blades();
  return frames.usable(b.count, "grass blades") && frames.usable(b.scan, "grass blades") &&
         frames.usable(b.placement, "grass blades") &&
         frames.usable(init_grass_blade_draw(samples, target), "grass blades");
}

GrassPlan Gpu::prepare_grass(gpu::CommandEncoder& encoder, const RemasterView& view,
                             const GrassChoice& choice, const Frame& frame, const Globals& g,
                             bool main_view) {
  GrassPlan p;
  SceneGpu& sg = *scene_;
  // No shells in the plan (grass off, no grass bodies) or no grass uploaded: none.
  if (!sg.grass || sg.grass->count < 3 || sg.grass_rows.empty() || choice.shells == 0) return p;
  p.shells = choice.shells;
  // The grass of world fill pieces goes with the pieces.
  const uint32_t fill = view.world_fill ? 0 : std::min(sg.grass_fill_vertices, sg.grass->count);
  p.vertices = (sg.grass->count - fill) / 3 * 3;
  p.world_fill = view.world_fill;
  if (p.shells == 0 || p.vertices == 0) return GrassPlan{};
  // A shell fragment as far from the eye as its body's blade distance (row
  // 1 x, at least 1 m) has no blade left and is discarded; a shell stands at
  // most its body's height (row 0 x) off its vertex.
  float reach = 1, height = 0;
  for (size_t b = 0; b < MAX_GRASS; ++b) {
    reach = std::max(reach, g.grass[b * GRASS_ROWS + 1][0]);
    height = std::max(height, std::abs(g.grass[b * GRASS_ROWS][0]));
  }
  p.runs = chunks_in_clip(sg.grass_chunks, {0, p.vertices}, g.view_proj,
                          {g.cam_pos[0], g.cam_pos[1], g.cam_pos[2]}, reach * 1.001f + 0.01f,
                          height * 1.001f + 0.01f);
  // With an edge map a shell fragment where the map holds no turf leaves
  // no blade: the shells draw only where the map's turf tiles show.
  if (sg.turf && choice.edge_map && height <= sg.turf->lift) {
    p.turf = p.world_fill ? &sg.turf->with_fill : &sg.turf->without_fill;
    p.view_proj = g.view_proj;
    p.eye = {g.cam_pos[0], g.cam_pos[1], g.cam_pos[2]};
    p.reach = reach * 1.001f + 0.01f;
    p.lift = height * 1.001f + 0.01f;
    p.reaches = shell_reaches(g.grass, p.shells);
  }
  if (main_view) trail_pass(encoder, frame, g);
  if (choice.blades) {
    BladeGpu& b = init_grass_blades();
    if (!sg.grass_blades) sg.grass_blades = blade_group(device, layouts, sg.grass->buffer, b);
    place_blades(encoder, b, sg.groups.main, *sg.grass_blades, sg.grass_trail.edges(p.world_fill),
                 p.vertices / 3);
    p.blades = true;
  }
  return p;
}

void Gpu::draw_grass(gpu::RenderPassEncoder& pass, const GrassPlan& p, const PipelineSet& set,
                     uint32_t samples, gpu::TextureFormat target, uint32_t width, uint32_t height) {
  const SceneGpu& sg = *scene_;
  if (p.shells == 0 || p.vertices == 0 || !sg.grass) return;
  pass.set_bind_group(0, sg.groups.main);
  const gpu::RenderPipeline& shells = set.get("grass");
  if (frames.usable(shells, "grass") && !p.runs.empty()) {
    pass.set_pipeline(shells);
    pass.set_bind_group(3, sg.grass_trail.edges(p.world_fill));
    pass.set_vertex_buffer(0, sg.grass->buffer);
    if (!p.turf) {
      for (Range r : p.runs) pass.draw(r.count / 3 * 3, p.shells, r.first);
    } else {
      // Each instance draws within the rectangles of the turf within its
      // reach; the instances of one set of rectangles go together. Each
      // run draws its instances in order and every pixel lies in one
      // rectangle of a set at most, so a pixel sees the fragments that may
      // stay in the same order as one draw over the whole target.
      std::vector<float> reaches(p.shells, p.reach);
      for (size_t i = 0; i < reaches.size() && i < p.reaches.size(); ++i)
        reaches[i] = std::min(reaches[i], p.reaches[i]);
      const auto& sets =
          scene_->turf_rects.get(*p.turf, p.view_proj, p.eye, reaches, p.lift, width, height);
      struct Band {
        uint32_t first, count;
        const std::vector<ScissorRect>* rects;
      };
      std::vector<Band> bands;
      for (uint32_t i = 0; i < sets.size(); ++i) {
        if (sets[i].empty()) continue;
        if (!bands.empty() && bands.back().first + bands.back().count == i &&
            *bands.back().rects == sets[i])
          ++bands.back().count;
        else
          bands.push_back({i, 1, &sets[i]});
      }
      for (Range r : p.runs)
        for (const Band& b : bands)
          for (const ScissorRect& s : *b.rects) {
            pass.set_scissor_rect(s.x, s.y, s.width, s.height);
            pass.draw(r.count / 3 * 3, b.count, r.first, b.first);
          }
      pass.set_scissor_rect(0, 0, width, height);
    }
  }
  if (p.blades) {
    const BladeGpu& b = init_grass_blades();
    pass.set_pipeline(init_grass_blade_draw(samples, target));
    pass.set_bind_group(3, b.read);
    pass.draw_indirect(b.args, 0);
  }
}

}  // namespace kelvview::render
