#pragma once
// The effects of a remaster view: SSAO from the main depth (half size,
// blurred both ways), the lens flares' visibility and the effects pass (the
// SSAO multiplied in, blob shadows, skids, light walls, halos, smoke,
// sparks; resolved). Also the effect pipelines of the other views: the late
// hologram, the frosted scene and hologram, the underwater warp and the
// composite of a finished picture over the window.

#include <array>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/cell.hpp"
#include "kelvview/render/effect_sets.hpp"
#include "kelvview/render/post_sets.hpp"

namespace kelvview::render {

struct RemasterPass;

class EffectsPass {
 public:
  // ---- made on first use (Gpu::init_ssao, init_ssao_apply, ...) ----
  Cell<Ssao> ssao;
  std::array<std::array<Cell<gpu::RenderPipeline>, 5>, 2>
      ssao_apply{};                               // [target, HDR][log2 samples]
  std::array<Cell<HoloPipelines>, 2> hologram{};  // [target, HDR]
  Cell<SceneFrostPipeline> scene_frost;
  Cell<UnderwaterPipeline> underwater;
  Cell<StudioAaPipeline> studio_aa;
  Cell<HoloFrostPipeline> hologram_frost;
  std::array<Cell<FlareVisPipeline>, 2> flare_visibility{};  // single-, multisampled depth

  // The SSAO of the view when its plan asks for it and its pipelines were
  // built: the context's occlusion view and uniform.
  void draw_ssao(RemasterPass& p);
  // The lens flares' visibility: their element colours dimmed in place by
  // the depth round each light. Sets the context's flares.
  void draw_flare_visibility(RemasterPass& p);
  // The effects pass over the main pass's targets (the SSAO applied first),
  // resolved into the scene target.
  void draw(RemasterPass& p);
};

}  // namespace kelvview::render
