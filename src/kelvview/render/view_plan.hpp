#pragma once
// The decisions of one view, made once per view and frame before any pass
// records (plan_view): which look and passes run, the render targets' sizes
// and sample count, the anti-aliasing, the grass (level, shell count,
// blades, edge map), the fog, the shadows and the car detail reach. The
// frame renderer writes the view's uniforms from the plan and each pass
// reads its own decision here; no decision is read back out of a uniform.
//
// Ownership: values only. Pure function of its inputs: the device's part
// comes in as a DeviceCaps record, so the plan is made without a device.
// Units: pixels, metres.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "kelvview/render/frame.hpp"
#include "kelvview/render/frame_renderer.hpp"
#include "kelvview/render/remaster_view.hpp"

namespace kelvview::scene {
struct Scene;
}

namespace kelvview::render {

// The remaster passes of one view.
struct RemasterPlan {
  uint32_t width = 0, height = 0;                // output (the view's rectangle)
  uint32_t render_width = 0, render_height = 0;  // the scene's size (SSAA: larger)
  uint32_t samples = 1;                          // MSAA count of the main pass
  float ssaa = 1;                                // render scale per axis
  uint32_t ssaa_stop = 0;                        // the SSAA stop actually used
  bool ssaa_lowered = false;                     // the stop was lowered to fit the device
  bool hdr = true;
  bool ssao = false, bloom = false, taa = false, fxaa = false, smaa = false;
  bool velocity = false;  // the velocity blur (main view only)
  bool dof = false;
  bool frost = false;
  bool volfog = false;  // the volumetric fog (main view only)

  bool operator==(const RemasterPlan&) const = default;
};

// The grass of a view.
struct GrassChoice {
  GrassLevel level = GrassLevel::Off;  // as drawn: Off in the classic look or with grass off
  bool bodies = false;                 // the scene's grass rows are filled into the view
  uint32_t shells = 0;                 // instances of the shell draw (0: no shells)
  bool blades = false;                 // the Ultra blades placed and drawn (main view only)
  bool edge_map = false;               // the shells read the scene's edge map
  float pixels_per_metre = 0;          // at 1 m depth in render pixels (with remaster passes)

  bool operator==(const GrassChoice&) const = default;
};

// The fog of a view.
struct FogChoice {
  bool on = true;  // any fog at all
  FogStyle style = FogStyle::Enhanced;
  bool clouds = false;      // the scene's clouds fill the fog rows (remaster fog on)
  bool volumetric = false;  // the fog volume runs (also RemasterPlan::volfog)

  bool operator==(const FogChoice&) const = default;
};

// The shadows of a view.
struct ShadowChoice {
  bool blobs = false;         // the cars' blob shadows are drawn
  bool real = false;          // the options ask for the car shadow map
  bool car_map = false;       // the car shadow map is drawn and sampled (no car preview)
  bool lamp_layers = false;   // lamp shadow layers are given out (to headlights at least)
  bool street_lamps = false;  // the street lamps take layers too
  uint32_t atlas = 0;         // the lamp shadow atlas's number (shadows.hpp atlas())
  uint32_t pcf = 1;           // its filter radius

  bool operator==(const ShadowChoice&) const = default;
};

struct ViewPlan {
  GraphicsMode look = GraphicsMode::Classic;
  bool main_view = false;  // the full-window view: history passes belong to it
  bool studio = false;     // a car preview
  bool hologram = false;   // the menus' hologram instead of the scene
  // The remaster passes, targets and anti-aliasing; none in the classic look
  // and for a hologram.
  std::optional<RemasterPlan> passes{};
  bool classic_motion_blur = false;  // the classic look's history blend (main view)
  float car_reach = 0;  // generated car bodies within this distance of the eye, m (remaster)
  GrassChoice grass{};
  FogChoice fog{};
  ShadowChoice shadows{};

  bool operator==(const ViewPlan&) const = default;
};

// What the device gives the plan. The checks build the pipelines they ask
// about on first use; each is asked at most once per plan, and only when the
// options want that pass.
struct DeviceCaps {
  std::span<const uint32_t> sample_counts{};  // MSAA counts offered (the cap applied)
  uint32_t max_2d = 8192;                     // the largest 2D texture side
  bool grass_trail = true;                    // the scene's grass trail textures exist
  // Whether the fog volume's passes, and the blades' placement and draw,
  // were built for a main pass of that sample count (HDR: into the HDR format).
  std::function<bool(uint32_t samples, bool hdr)> volfog_usable{};
  std::function<bool(uint32_t samples, bool hdr)> blades_usable{};
};

// The plan of a view of `rect` with `focal` pixels of focal length.
ViewPlan plan_view(const RemasterView& view, const scene::Scene* scene, const Frame& frame,
                   const ViewRect& rect, float focal, const DeviceCaps& caps);

// A plan for uniform fills outside a frame (tests, benchmarks): the
// full-window view of a frame without focus, frost, preview or hologram on a
// device that builds every pass.
ViewPlan plan_for_fill(const RemasterView& view, const scene::Scene* scene);

// The car detail distance in metres: how far from the eye the remaster look
// draws the generated bodies, by the car detail distance percent and the car
// detail (Medium and Low keep a share of High's reach; draw_frame.cpp).
float generated_car_reach(const RemasterView& view);

}  // namespace kelvview::render
