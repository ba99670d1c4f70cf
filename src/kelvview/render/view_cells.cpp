// The first-use cells of a full-window remaster view, filled ahead of its
// first frame (Gpu::fill_view_cell).
//
// The list follows the passes of draw_remaster.cpp and the choices of
// plan_view for a full-window view without a focus or frost cards. A
// cell the view turns out not to use costs only its build: the frame's own
// choices (the globals' shadow flags, lamps in view) decide what is drawn,
// and a frame fills whatever cell is still empty as before.

#include <array>
#include <functional>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/remaster_view.hpp"
#include "kelvview/render/shadows.hpp"
#include "kelvview/render/view_plan.hpp"

namespace kelvview::render {

namespace {

struct CellContext {
  Gpu& gpu;
  const RemasterView& view;
  RemasterPlan plan;
  GrassLevel grass;  // as drawn (the scene's bodies aside)
  ShadowChoice shadows;
  gpu::TextureFormat scene;  // the main pass's target
};

using CellStep = void (*)(CellContext&);

constexpr std::array<CellStep, 12> STEPS = {
    // The main pass's set (with the water and grass modules), then the
    // environment probe's (HDR, one sample).
    [](CellContext& c) { (void)c.gpu.init_pipelines_for(c.scene, c.plan.samples); },
    [](CellContext& c) { (void)c.gpu.init_pipelines_for(HDR, 1); },
    [](CellContext& c) { (void)c.gpu.init_car_shadow(); },
    [](CellContext& c) {
      if (c.shadows.lamp_layers) (void)c.gpu.init_lamp_shadows(c.shadows.atlas);
    },
    [](CellContext& c) {
      if (c.grass == GrassLevel::Ultra) (void)c.gpu.init_grass_blade_draw(c.plan.samples, c.scene);
    },
    [](CellContext& c) {
      if (c.plan.ssao) (void)c.gpu.init_ssao_apply(c.plan.samples, c.scene);
    },
    [](CellContext& c) {
      if (c.plan.volfog) (void)c.gpu.init_fog_apply(c.plan.samples, c.scene);
    },
    [](CellContext& c) {
      if (c.view.lens_flares) (void)c.gpu.init_flare_visibility(c.plan.samples > 1);
    },
    [](CellContext& c) {
      if (c.plan.velocity || c.plan.taa) {
        (void)c.gpu.init_velocity_motion(c.plan.samples > 1);
        if (c.plan.velocity) (void)c.gpu.init_velocity_blur(c.scene, c.plan.samples > 1);
      }
    },
    [](CellContext& c) {
      if (c.plan.ssaa > 1 || c.plan.fxaa) (void)c.gpu.init_aa();
      if (c.plan.smaa) (void)c.gpu.init_smaa();
      if (c.plan.taa) (void)c.gpu.init_taa();
    },
    [](CellContext& c) {
      if (c.plan.bloom) (void)c.gpu.init_bloom();
    },
    [](CellContext& c) { (void)c.gpu.init_post(); },
};

}  // namespace

bool Gpu::fill_view_cell(const RemasterView& view, size_t& cursor) {
  if (view.graphics_mode != GraphicsMode::Remaster || cursor >= STEPS.size()) return false;
  std::vector<uint32_t> counts;
  for (uint32_t c : sample_counts)
    if (c <= msaa_cap) counts.push_back(c);
  // The cells do not depend on the view's size: a 1 x 1 view plans the same
  // passes as the window's (SSAA included, as it always fits).
  const ViewPlan whole = plan_view(view, nullptr, Frame{}, {0, 0, 1, 1, true}, 0,
                                   {.sample_counts = counts, .max_2d = max_texture_2d});
  CellContext c{*this, view, *whole.passes, whole.grass.level, whole.shadows, HDR};
  c.scene = c.plan.hdr ? HDR : format;
  STEPS[cursor](c);
  ++cursor;
  return cursor < STEPS.size();
}

}  // namespace kelvview::render
