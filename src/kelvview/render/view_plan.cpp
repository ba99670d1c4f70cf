#include "kelvview/render/view_plan.hpp"

#include <array>
#include <vector>

#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/shadows.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

namespace {

bool asked(const std::function<bool(uint32_t, bool)>& check, uint32_t samples, bool hdr) {
  return !check || check(samples, hdr);
}

// The grass of a view whose passes (if any) are planned already.
GrassChoice plan_grass(const RemasterView& view, const scene::Scene* sc, const ViewPlan& p,
                       float focal, const DeviceCaps& caps) {
  GrassChoice c;
  if (p.passes) c.pixels_per_metre = focal * p.passes->ssaa;
  if (p.look != GraphicsMode::Remaster || view.grass == GrassLevel::Off) return c;
  c.level = view.grass;
  c.bodies = sc && !sc->grass_rows.empty();
  if (!c.bodies) return c;
  // The shells need a first body that grows blades (row 0 y).
  if (sc->grass_rows[0][1] > 0) {
    std::vector<std::array<float, 4>> rows;
    for (const auto& body : sc->grass_rows)
      for (size_t r = 0; r < GRASS_ROWS; ++r)
        rows.push_back({body[4 * r], body[4 * r + 1], body[4 * r + 2], body[4 * r + 3]});
    c.shells = grass_shell_count(rows, view).value_or(0);
  }
  // The edge map needs the trail's textures (a map the device could not
  // take leaves the shells over the whole ground).
  const auto& e = sc->grass_edges;
  c.edge_map =
      e && e->width > 0 && e->height > 0 && e->texel > 0 && e->scale > 0 && caps.grass_trail;
  // The Ultra blades: the main view of the scene alone, their passes built.
  c.blades = c.level == GrassLevel::Ultra && p.passes && p.main_view && !p.studio &&
             asked(caps.blades_usable, p.passes->samples, p.passes->hdr);
  return c;
}

ShadowChoice plan_shadows(const RemasterView& view, const ViewPlan& p) {
  ShadowChoice s;
  s.blobs = view.shadows;
  s.real = view.shadows && view.real_shadows;
  // A car preview has no shadow maps of its own (they hold the main view's casters).
  s.car_map = s.real && !p.studio;
  s.lamp_layers = s.real && view.light_shadows != LightShadows::Off;
  s.street_lamps = s.lamp_layers && view.light_shadows == LightShadows::All;
  if (s.lamp_layers) {
    s.atlas = atlas(view.shadow_quality);
    s.pcf = view.shadow_quality == ShadowQuality::Ultra ? 2 : 1;
  }
  return s;
}

}  // namespace

ViewPlan plan_view(const RemasterView& view, const scene::Scene* sc, const Frame& frame,
                   const ViewRect& rect, float focal, const DeviceCaps& caps) {
  ViewPlan p;
  p.look = view.graphics_mode;
  p.main_view = rect.full;
  p.studio = frame.studio;
  p.hologram = frame.hologram;
  const bool remaster = p.look == GraphicsMode::Remaster;
  if (remaster && !frame.hologram) {
    RemasterPlan r = plan_remaster(view, rect.width, rect.height, caps.sample_counts, caps.max_2d,
                                   rect.full, frame.focus.has_value(), !frame.frost.cards.empty());
    // A car preview is drawn straight into the target format; the fog
    // volume belongs to the main view of the scene, its passes built.
    if (frame.studio) r.hdr = false;
    if (r.volfog) r.volfog = !frame.studio && asked(caps.volfog_usable, r.samples, r.hdr);
    p.passes = r;
  }
  p.classic_motion_blur = !remaster && !frame.hologram && rect.full && view.motion_blur;
  if (remaster) p.car_reach = generated_car_reach(view);
  p.fog = {.on = view.fog,
           .style = view.fog_style,
           .clouds = view.fog && view.fog_style != FogStyle::Classic,
           .volumetric = p.passes && p.passes->volfog};
  p.shadows = plan_shadows(view, p);
  p.grass = plan_grass(view, sc, p, focal, caps);
  return p;
}

ViewPlan plan_for_fill(const RemasterView& view, const scene::Scene* sc) {
  return plan_view(view, sc, Frame{}, {0, 0, 1, 1, true}, 0, {});
}

}  // namespace kelvview::render
