#pragma once
// The post passes of a remaster view, after the effects pass: depth of field
// (a focus given), the SSAA downsample, TAA (main view) with its history,
// bloom (up to BLOOM_LEVELS levels), post into the target format, SMAA or
// FXAA, the scene frost inside its cards, and the finished picture laid over
// the window in the view's rectangle. The velocity pass between the effects
// and the depth of field (velocity_pass.cpp) keeps its velocity blur set here.

#include "kelvview/render/aa_sets.hpp"
#include "kelvview/render/cell.hpp"
#include "kelvview/render/motion_sets.hpp"
#include "kelvview/render/post_sets.hpp"

namespace kelvview::render {

struct RemasterPass;

class PostPass {
 public:
  // ---- made on first use (Gpu::init_bloom, init_post, init_aa, ...) ----
  Cell<Bloom> bloom;
  Cell<PostPipelines> post;
  Cell<AaPipelines> aa;
  Cell<SmaaPipelines> smaa;
  Cell<TaaPipelines> taa;
  Cell<VelBlur> velocity_blur;
  Cell<DofPipelines> dof;

  // The depth of field, the SSAA downsample and the TAA resolve, each
  // replacing the context's picture so far when it runs.
  void draw_dof(RemasterPass& p);
  void draw_ssaa_down(RemasterPass& p);
  void draw_taa(RemasterPass& p);
  // The bloom of the picture so far: the view of its largest level and
  // how many levels (the post set's placeholder and 0 when bloom is off or
  // not built).
  struct BloomLevels {
    gpu::TextureView view;
    uint32_t levels = 0;
  };
  BloomLevels draw_bloom(RemasterPass& p);
  // The post pass into the target format: the context's picture.
  void draw_post(RemasterPass& p, const BloomLevels& bloom);
  // SMAA or FXAA, then the frost inside the frame's cards, on the picture.
  void draw_post_aa(RemasterPass& p);
  void draw_frost(RemasterPass& p);
  // The picture over the window in the view's rectangle.
  void draw_composite(RemasterPass& p);
};

}  // namespace kelvview::render
