// The post passes of a remaster view: depth of field, SSAA down, TAA, bloom,
// post, SMAA or FXAA, the scene frost and the composite over the window.

#include "kelvview/render/post_pass.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/remaster_pass.hpp"

namespace kelvview::render {

// The sharpening after the TAA resolve.
// range: 0..1
// area: Graphics/Anti-aliasing
KELV_TUNABLE_F32(TAA_SHARPEN, 0.2f);
// The velocity blur's shutter, in frames.
// range: 0..4
// area: Graphics/Motion blur
KELV_TUNABLE_F32(VBLUR_SHUTTER, 1.5f);
// The longest velocity blur as a share of the picture's width.
// range: 0.005..0.5
// area: Graphics/Motion blur
KELV_TUNABLE_F32(VBLUR_MAX, 0.1f);
// A camera or car jump (m) the velocity blur takes for a cut.
// range: 1..200
// area: Graphics/Motion blur
KELV_TUNABLE_F32(CUT_DISTANCE, 15.0f);
// A camera turn whose cosine is below this is a cut.
// range: -1..1
// area: Graphics/Motion blur
KELV_TUNABLE_F32(CUT_COS, 0.8f);
// The bloom's threshold in linear light.
// range: 0..4
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_THRESHOLD, 1.0f);
// The width of the bloom threshold's soft part.
// range: 0.01..2
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_KNEE, 0.25f);
// The brightest light fed to the bloom.
// range: 1..16
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_MAX, 3.0f);
// The bloom added at the option's 100 %.
// range: 0..16
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_STRENGTH, 4.0f);
// The depth of field's largest blur as a share of the image width.
// range: 0.002..0.04
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_MAX, 0.012f);
// The depth of field gather's spiral step, pixels.
// range: 0.2..2
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_STEP, 0.5f);
// The depth of field's sensor width, mm.
// range: 5..70
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_SENSOR_MM, 36.0f);
// The depth of field's aperture (f-number).
// range: 0.1..32
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_F_NUMBER, 2.8f);

namespace tune = kelv_tune::tune;

namespace {

using U = gpu::TextureUsage;
// The usage of a target a pass draws into and a later pass samples.
constexpr U TARGET_USAGE = U::RenderAttachment | U::TextureBinding;

}  // namespace

void PostPass::draw_dof(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  if (!(p.plan.dof && p.frame.focus &&
        gpu.frames.usable(gpu.init_dof().coc[p.kind], "depth of field") &&
        gpu.frames.usable(gpu.init_dof().gather[p.fmt], "depth of field")))
    return;
  DofPipelines& d = gpu.init_dof();
  const DofU u =
      dof_uniform(p.view.fov_x, *p.frame.focus, float(p.rw), p.d.near, p.d.far, p.plan.hdr);
  auto buf = p.uniform("dof globals", bytes(u));
  const auto coc = p.need(p.t.dof_coc, "dof coc", p.rw, p.rh, HDR);
  const auto out =
      p.need(p.t.dof_out, "dof", p.rw, p.rh, p.scene_format, TARGET_USAGE | U::CopySrc);
  p.full(coc, d.coc[p.kind],
         p.group({.layout = d.coc_layout[p.kind],
                  .entries = {{.binding = 0, .texture_view = p.view_of(p.cur)},
                              {.binding = 1, .texture_view = p.depth_view},
                              {.binding = 2, .buffer = buf}}}));
  p.full(
      out, d.gather[p.fmt],
      p.group({.layout = d.gather_layout,
               .entries = {{.binding = 0, .texture_view = coc}, {.binding = 2, .buffer = buf}}}));
  p.cur = p.t.dof_out;
}

void PostPass::draw_ssaa_down(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  if (!(p.plan.ssaa > 1 && gpu.frames.usable(gpu.init_aa().down[p.fmt], "ssaa down"))) return;
  AaPipelines& a = gpu.init_aa();
  const AaU u = {float(p.ow), float(p.oh), p.plan.ssaa, 0};
  const auto out =
      p.need(p.t.down, "ssaa down", p.ow, p.oh, p.scene_format, TARGET_USAGE | U::CopySrc);
  p.full(out, a.down[p.fmt],
         p.group({.layout = a.layout,
                  .entries = {{.binding = 0, .texture_view = p.view_of(p.cur)},
                              {.binding = 1, .sampler = a.sampler},
                              {.binding = 2, .buffer = p.uniform("aa globals", bytes(u))}}}));
  p.cur = p.t.down;
}

void PostPass::draw_taa(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  if (!(p.plan.taa && gpu.frames.usable(gpu.init_taa().resolve[p.fmt], "taa") &&
        gpu.frames.usable(gpu.init_taa().sharpen[p.fmt], "taa")))
    return;
  RemasterTargets& t = p.t;
  const uint32_t ow = p.ow, oh = p.oh;
  TaaPipelines& a = gpu.init_taa();
  const uint32_t prev = t.taa_current, next = 1 - t.taa_current;
  p.need(t.taa[0], "taa history", ow, oh, p.scene_format, TARGET_USAGE | U::CopySrc);
  p.need(t.taa[1], "taa history", ow, oh, p.scene_format, TARGET_USAGE | U::CopySrc);
  const float shutter = p.plan.velocity ? tune::load_f32(VBLUR_SHUTTER) : 1.0f;
  const TaaU u{{float(ow), float(oh), float(p.rw), float(p.rh)},
               {taa_history_weight(aa_stop(p.view.post_aa_strength)), tune::load_f32(TAA_SHARPEN),
                t.taa_valid ? 1.0f : 0.0f, shutter > 0 ? 1 / shutter : 1.0f},
               {p.plan.hdr ? 1.0f : 0.0f, 0, 0, 0}};
  auto buf = p.uniform("taa globals", bytes(u));
  const gpu::TextureView motion =
      p.motion_view ? *p.motion_view : gpu.init_velocity().motion_dummy_view;
  auto group = [&](const gpu::TextureView& x, const gpu::TextureView& y) {
    return p.group({.layout = a.layout,
                    .entries = {{.binding = 0, .texture_view = x},
                                {.binding = 1, .texture_view = y},
                                {.binding = 2, .texture_view = motion},
                                {.binding = 3, .sampler = a.sampler},
                                {.binding = 4, .buffer = buf}}});
  };
  const auto resolved = p.view_of(t.taa[next]);
  p.full(resolved, a.resolve[p.fmt], group(p.view_of(p.cur), p.view_of(t.taa[prev])));
  // The sharpened picture goes on; the unsharpened resolve is the history.
  const auto out = p.need(t.taa_out, "taa", ow, oh, p.scene_format, TARGET_USAGE | U::CopySrc);
  p.full(out, a.sharpen[p.fmt], group(resolved, resolved));
  p.cur = t.taa_out;
  t.taa_current = next;
  t.taa_valid = true;
}

PostPass::BloomLevels PostPass::draw_bloom(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  PostPipelines& pp = gpu.init_post();
  BloomLevels out{pp.no_bloom_view, 0};
  if (!(p.plan.bloom && gpu.frames.usable(gpu.init_bloom().prefilter, "bloom") &&
        gpu.frames.usable(gpu.init_bloom().down, "bloom") &&
        gpu.frames.usable(gpu.init_bloom().up, "bloom")))
    return out;
  Bloom& b = gpu.init_bloom();
  RemasterTargets& t = p.t;
  if (t.bloom.empty()) {
    uint32_t w = p.ow / 2, h = p.oh / 2;
    for (uint32_t l = 0; l < BLOOM_LEVELS && w >= 4 && h >= 4; ++l, w /= 2, h /= 2)
      t.bloom.push_back(remaster_texture(gpu.device, "bloom", w, h, HDR, 1, TARGET_USAGE));
  }
  const uint32_t levels = uint32_t(t.bloom.size());
  out.levels = levels;
  if (levels == 0) return out;
  const Vec4 bp = {tune::load_f32(BLOOM_THRESHOLD), std::max(tune::load_f32(BLOOM_KNEE), 0.001f),
                   tune::load_f32(BLOOM_MAX), 0};
  auto buf = p.uniform("bloom globals", bytes(bp));
  std::vector<gpu::TextureView> level(levels);
  for (size_t i = 0; i < levels; ++i) level[i] = p.view_of(t.bloom[i]);
  auto bg = [&](const gpu::TextureView& src) {
    return p.group({.layout = b.layout,
                    .entries = {{.binding = 0, .texture_view = src},
                                {.binding = 1, .sampler = b.sampler},
                                {.binding = 2, .buffer = buf}}});
  };
  p.full(level[0], b.prefilter, bg(p.view_of(p.cur)));
  for (size_t i = 1; i < levels; ++i) p.full(level[i], b.down, bg(level[i - 1]));
  for (size_t i = levels - 1; i > 0; --i)
    p.full(level[i - 1], b.up, bg(level[i]), gpu::LoadOp::Load);
  out.view = level[0];
  return out;
}

void PostPass::draw_post(RemasterPass& p, const BloomLevels& bloom) {
  Gpu& gpu = p.gpu;
  const RemasterView& view = p.view;
  PostPipelines& pp = gpu.init_post();
  const uint32_t levels = bloom.levels;
  const float bloom_w = levels ? tune::load_f32(BLOOM_STRENGTH) *
                                     float(std::min(view.bloom, 100u)) / 100 / float(levels)
                               : 0.0f;
  FrameState& frames = gpu.frames;
  const PostU pu{
      {float(frames.post_counter % 4096), float(std::min(view.colour_grade, 100u)) / 100,
       float(std::min(view.vignette, 100u)) / 100, float(std::min(view.grain, 100u)) / 100},
      {float(std::clamp(view.exposure, 50u, 200u)) / 100, bloom_w,
       p.plan.hdr ? float(uint32_t(view.tonemap) + 1) : 0.0f, 0}};
  ++frames.post_counter;
  if (frames.usable(pp.post, "post"))
    p.full(p.view_of(p.t.ldr_a), pp.post,
           p.group({.layout = pp.layout,
                    .entries = {{.binding = 0, .texture_view = p.view_of(p.cur)},
                                {.binding = 1, .buffer = p.uniform("post globals", bytes(pu))},
                                {.binding = 2, .texture_view = bloom.view},
                                {.binding = 3, .sampler = pp.sampler}}}));
  p.picture = p.t.ldr_a;
  p.spare = p.t.ldr_b;
}

void PostPass::draw_post_aa(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const uint32_t ow = p.ow, oh = p.oh;
  const uint32_t post_stop = aa_stop(p.view.post_aa_strength);
  if (p.plan.smaa && gpu.frames.usable(gpu.init_smaa().edges, "smaa") &&
      gpu.frames.usable(gpu.init_smaa().weights, "smaa") &&
      gpu.frames.usable(gpu.init_smaa().blend, "smaa")) {
    SmaaPipelines& s = gpu.init_smaa();
    auto buf = p.uniform("smaa preset", bytes(smaa_preset(post_stop)));
    const auto edges = p.need(p.t.smaa_edges, "smaa edges", ow, oh, SMAA_EDGES);
    const auto weights = p.need(p.t.smaa_weights, "smaa weights", ow, oh, SMAA_WEIGHTS);
    const auto pic = p.view_of(p.picture);
    auto group = [&](const gpu::TextureView& e, const gpu::TextureView& w) {
      return p.group({.layout = s.layout,
                      .entries = {{.binding = 0, .texture_view = pic},
                                  {.binding = 1, .texture_view = e},
                                  {.binding = 2, .texture_view = w},
                                  {.binding = 3, .buffer = buf}}});
    };
    // The unused inputs of a stage are bound to the picture itself.
    p.full(edges, s.edges, group(pic, pic));
    p.full(weights, s.weights, group(edges, pic));
    p.full(p.view_of(p.spare), s.blend, group(edges, weights));
    std::swap(p.picture, p.spare);
  } else if (p.plan.fxaa && !p.plan.smaa && gpu.frames.usable(gpu.init_aa().fxaa, "fxaa")) {
    AaPipelines& a = gpu.init_aa();
    const AaU u = {float(ow), float(oh), 1, fxaa_quality(post_stop)};
    p.full(p.view_of(p.spare), a.fxaa,
           p.group({.layout = a.layout,
                    .entries = {{.binding = 0, .texture_view = p.view_of(p.picture)},
                                {.binding = 1, .sampler = a.sampler},
                                {.binding = 2, .buffer = p.uniform("aa globals", bytes(u))}}}));
    std::swap(p.picture, p.spare);
  }
}

void PostPass::draw_frost(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const Frame& frame = p.frame;
  if (!(p.plan.frost && !frame.frost.cards.empty() &&
        gpu.frames.usable(gpu.init_glow().unguarded().blur, "scene frost") &&
        gpu.frames.usable(gpu.init_scene_frost().pipeline, "scene frost")))
    return;
  // The cards' blur: a gaussian at half size, then the sharp picture with
  // the blurred one inside the cards. Card rectangles are in window pixels.
  Glow& gl = gpu.init_glow().unguarded();
  const uint32_t hw = std::max(p.ow / 2, 1u), hh = std::max(p.oh / 2, 1u);
  const auto a = p.need(p.t.frost_a, "frost", hw, hh, HDR);
  const auto b = p.need(p.t.frost_b, "frost blur", hw, hh, HDR);
  const float sigma = std::max(frame.frost.blur > 0 ? frame.frost.blur / 2 : 6.0f, 0.5f);
  const float spacing = sigma / 4;
  gpu.glow_pass(p.encoder, gl.blur, p.view_of(p.picture), {1.0f / float(hw), 0, spacing, sigma}, b,
                gpu::Color{0, 0, 0, 0});
  gpu.glow_pass(p.encoder, gl.blur, b, {0, 1.0f / float(hh), spacing, sigma}, a,
                gpu::Color{0, 0, 0, 0});
  SceneFrostPipeline& fp = gpu.init_scene_frost();
  FrostU fu;
  const size_t n = std::min(frame.frost.cards.size(), SCENE_FROST_RECTS);
  for (size_t i = 0; i < n; ++i) {
    Vec4 c = frame.frost.cards[i];
    c[0] -= float(p.rect.x), c[1] -= float(p.rect.y);  // window to view pixels
    fu.rects[i] = c;
  }
  fu.rects[SCENE_FROST_RECTS] = {float(n), frame.frost.radius, 0, 0};
  p.full(p.view_of(p.spare), fp.pipeline,
         p.group({.layout = fp.layout,
                  .entries = {{.binding = 0, .texture_view = p.view_of(p.picture)},
                              {.binding = 1, .texture_view = a},
                              {.binding = 2, .sampler = fp.sampler},
                              {.binding = 3, .buffer = p.uniform("scene frost", bytes(fu))}}}));
  std::swap(p.picture, p.spare);
}

void PostPass::draw_composite(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  StudioAaPipeline& comp = gpu.init_studio_aa();
  if (!gpu.frames.usable(comp.pipeline, "view composite")) return;
  const ViewRect& rect = p.rect;
  auto pass = p.encoder.begin_render_pass(
      {.label = "remaster view",
       .color_attachments = {{.view = p.target, .load_op = gpu::LoadOp::Load}}});
  pass.set_viewport(float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0, 1);
  pass.set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
  pass.set_pipeline(comp.pipeline);
  pass.set_bind_group(0,
                      p.group({.layout = comp.layout,
                               .entries = {{.binding = 0, .texture_view = p.view_of(p.picture)}}}));
  pass.draw(3);
  pass.end();
}

}  // namespace kelvview::render
