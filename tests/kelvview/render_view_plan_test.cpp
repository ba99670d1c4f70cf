// The view plan without a device: tables of option sets against the
// decisions (look and passes, anti-aliasing, grass shells and blades, fog,
// shadows, car detail), the device checks asked only when a pass is wanted,
// and the uniforms written from the plan rather than from the options.

#include <gtest/gtest.h>

#include <vector>

#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/view_plan.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {
namespace {

// The two views differ in size and in the last field, so a case can tell whether the plan looked
// at the rectangle's extent or at its `full` flag. `full` is what makes a view the main one; the
// tests expect `main_view` to equal it.
constexpr ViewRect MAIN{0, 0, 320, 200, true};
constexpr ViewRect MIRROR{40, 10, 160, 50, false};
// There is no count of 2, so a request for 2x multisampling finds nothing to use and has to fall
// back to one sample.
constexpr std::array<uint32_t, 3> COUNTS = {1, 4, 8};

// A scene of two grass bodies (9 and 5 shells) with an edge map.
scene::Scene grass_scene() {
  scene::Scene s;
  // The counts are unequal and the larger is odd on purpose: halving 9 tests the rounding, and the
  // second body shows that the plan takes the largest count and not the last or the sum.
  for (float shells : {9.0f, 5.0f}) {
    scene::ShaderRow80 rows{};
    // Element 3 of a body's first row carries its shell count; the elements not set here stay zero
    // from the value initialisation.
    rows[0] = 0.3f, rows[1] = 1, rows[3] = shells;
    rows[4] = 6;
    s.grass_rows.push_back(rows);
  }
  // One byte per texel, so the vector's length has to stay width x height, here 32.
  s.grass_edges = scene::GrassEdges{.texels = std::vector<uint8_t>(8 * 4, 255),
                                    .width = 8,
                                    .height = 4,
                                    .texel = 0.5f,
                                    .origin = {-2, 1},
                                    .scale = 2};
  return s;
}

// Device checks that count their calls and answer `ok`.
struct Checks {
  bool ok = true;
  int volfog = 0, blades = 0;
  DeviceCaps caps(bool trail = true) {
    return {.sample_counts = COUNTS,
            .max_2d = 8192,
            .grass_trail = trail,
            .volfog_usable = [this](uint32_t, bool) { return ++volfog, ok; },
            .blades_usable = [this](uint32_t, bool) { return ++blades, ok; }};
  }
};

RemasterView remaster() {
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  return v;
}

// Every row asks for TAA, so a false `taa` is the plan's own decision. Classic and hologram views
// get no remaster passes at all. The mirror keeps HDR but loses TAA and velocity, while the
// preview keeps TAA and loses HDR. Classic motion blur is left to the full classic view without a
// hologram.
TEST(ViewPlan, LooksAndViewsChooseTheirPasses) {
  struct Case {
    const char* name;
    GraphicsMode look;
    ViewRect rect;
    bool studio, hologram, motion_blur;
    bool passes, hdr, taa, velocity, classic_blur;
  };
  const Case cases[] = {
      {"classic main", GraphicsMode::Classic, MAIN, false, false, true, false, false, false, false,
       true},
      {"classic mirror", GraphicsMode::Classic, MIRROR, false, false, true, false, false, false,
       false, false},
      {"classic hologram", GraphicsMode::Classic, MAIN, false, true, true, false, false, false,
       false, false},
      {"remaster main", GraphicsMode::Remaster, MAIN, false, false, true, true, true, true, true,
       false},
      {"remaster mirror", GraphicsMode::Remaster, MIRROR, false, false, true, true, true, false,
       false, false},
      {"remaster preview", GraphicsMode::Remaster, MAIN, true, false, false, true, false, true,
       false, false},
      {"remaster hologram", GraphicsMode::Remaster, MAIN, false, true, true, false, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = c.look;
    v.post_aa = PostAaKind::Taa;
    v.motion_blur = c.motion_blur;
    Frame f;
    f.studio = c.studio;
    f.hologram = c.hologram;
    Checks k;
    const ViewPlan p = plan_view(v, nullptr, f, c.rect, 100, k.caps());
    EXPECT_EQ(p.passes.has_value(), c.passes) << c.name;
    EXPECT_EQ(p.classic_motion_blur, c.classic_blur) << c.name;
    EXPECT_EQ(p.main_view, c.rect.full) << c.name;
    // Without passes the optional is empty and reading it would be undefined, so the remaining
    // columns of such a row are only fillers.
    if (!p.passes) continue;
    EXPECT_EQ(p.passes->hdr, c.hdr) << c.name;
    EXPECT_EQ(p.passes->taa, c.taa) << c.name;
    EXPECT_EQ(p.passes->velocity, c.velocity) << c.name;
    // `width` and `height` stay the size of the view's rectangle; supersampling shows up in
    // `render_width`, which the next test checks.
    EXPECT_EQ(p.passes->width, c.rect.width) << c.name;
    EXPECT_EQ(p.passes->height, c.rect.height) << c.name;
  }
}

// MSAA changes the sample count and leaves the render width alone, SSAA does the reverse, and the
// post pass is chosen independently of both. With SSAA at strength 87 the scale is 4 a side, 320 x
// 4 = 1280. Under a 700 texel limit neither 1280 nor 960 fits, so 2 a side remains, giving 640.
// With the kind Off the strength has no effect.
TEST(ViewPlan, AntiAliasingPicksSamplesScaleAndPostPass) {
  struct Case {
    RenderAaKind render;
    uint32_t strength;
    PostAaKind post;
    uint32_t max_2d;
    uint32_t samples;
    uint32_t render_width;
    bool fxaa, smaa, taa;
  };
  const Case cases[] = {
      {RenderAaKind::Off, 62, PostAaKind::Off, 8192, 1, 320, false, false, false},
      {RenderAaKind::Msaa, 12, PostAaKind::Off, 8192, 1, 320, false, false, false},  // 2x: none
      {RenderAaKind::Msaa, 37, PostAaKind::Fxaa, 8192, 4, 320, true, false, false},
      {RenderAaKind::Msaa, 87, PostAaKind::Smaa, 8192, 8, 320, false, true, false},
      {RenderAaKind::Ssaa, 37, PostAaKind::Taa, 8192, 1, 640, false, false, true},  // 4x: 2 a side
      {RenderAaKind::Ssaa, 87, PostAaKind::Off, 8192, 1, 1280, false, false, false},
      {RenderAaKind::Ssaa, 87, PostAaKind::Off, 700, 1, 640, false, false, false},  // lowered
  };
  for (const Case& c : cases) {
    RemasterView v = remaster();
    v.render_aa = c.render;
    v.render_aa_strength = c.strength;
    v.post_aa = c.post;
    Checks k;
    DeviceCaps caps = k.caps();
    // Only the limit is replaced; the callbacks in `caps` still refer to `k`.
    caps.max_2d = c.max_2d;
    const ViewPlan p = plan_view(v, nullptr, Frame{}, MAIN, 100, caps);
    // ASSERT leaves the whole test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(p.passes);
    const std::string at = std::string(name(c.render)) + " " + std::to_string(c.strength);
    EXPECT_EQ(p.passes->samples, c.samples) << at;
    EXPECT_EQ(p.passes->render_width, c.render_width) << at;
    EXPECT_EQ(p.passes->fxaa, c.fxaa) << at;
    EXPECT_EQ(p.passes->smaa, c.smaa) << at;
    EXPECT_EQ(p.passes->taa, c.taa) << at;
  }
}

// Shells depend on the look and level alone, so they survive a mirror, a preview or a refused
// blade check. Blades need Ultra, the main view outside a preview, and the device's consent. The
// edge map needs drawn grass and `grass_trail`.
TEST(ViewPlan, GrassLevelsGiveShellsBladesAndTheEdgeMap) {
  const scene::Scene s = grass_scene();
  struct Case {
    const char* name;
    GraphicsMode look;
    GrassLevel level;
    ViewRect rect;
    bool studio, usable, trail;
    GrassLevel drawn;
    uint32_t shells;
    bool blades, edge_map;
    // How often the device may be asked about blades. It is 0 wherever the plan can already rule
    // them out, and 1 for "ultra unbuilt", where the refusal removes the blades but leaves the
    // level at Ultra with 9 shells.
    int blade_checks;
  };
  const auto R = GraphicsMode::Remaster;
  const Case cases[] = {
      {"off", R, GrassLevel::Off, MAIN, false, true, true, GrassLevel::Off, 0, false, false, 0},
      // Short halves each body's shells (4.5 rounds up); the most are drawn.
      {"short", R, GrassLevel::Short, MAIN, false, true, true, GrassLevel::Short, 5, false, true,
       0},
      {"full", R, GrassLevel::Full, MAIN, false, true, true, GrassLevel::Full, 9, false, true, 0},
      {"ultra", R, GrassLevel::Ultra, MAIN, false, true, true, GrassLevel::Ultra, 9, true, true, 1},
      {"ultra mirror", R, GrassLevel::Ultra, MIRROR, false, true, true, GrassLevel::Ultra, 9, false,
       true, 0},
      {"ultra preview", R, GrassLevel::Ultra, MAIN, true, true, true, GrassLevel::Ultra, 9, false,
       true, 0},
      {"ultra unbuilt", R, GrassLevel::Ultra, MAIN, false, false, true, GrassLevel::Ultra, 9, false,
       true, 1},
      {"no trail", R, GrassLevel::Full, MAIN, false, true, false, GrassLevel::Full, 9, false, false,
       0},
      {"classic", GraphicsMode::Classic, GrassLevel::Ultra, MAIN, false, true, true,
       GrassLevel::Off, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = c.look;
    v.grass = c.level;
    // Supersampling is on so that the pixel density below has to follow the render size and not
    // the view's size.
    v.render_aa = RenderAaKind::Ssaa;
    v.render_aa_strength = 37;  // 2 render pixels a side
    Frame f;
    f.studio = c.studio;
    Checks k;
    k.ok = c.usable;
    const ViewPlan p = plan_view(v, &s, f, c.rect, 100, k.caps(c.trail));
    EXPECT_EQ(p.grass.level, c.drawn) << c.name;
    EXPECT_EQ(p.grass.shells, c.shells) << c.name;
    EXPECT_EQ(p.grass.blades, c.blades) << c.name;
    EXPECT_EQ(p.grass.edge_map, c.edge_map) << c.name;
    EXPECT_EQ(k.blades, c.blade_checks) << c.name;
    // The 100 passed to `plan_view` is scaled by the 2 render pixels a side, giving 200. The
    // classic row has no passes and expects 0, while the "off" row still expects 200 because it
    // has passes.
    EXPECT_FLOAT_EQ(p.grass.pixels_per_metre, p.passes ? 200.0f : 0.0f) << c.name;
  }
  // Without grass bodies nothing is drawn, whatever the level.
  RemasterView v = remaster();
  v.grass = GrassLevel::Ultra;
  Checks k;
  // `k.ok` is true here, so the absence of blades comes from the missing scene and not from a
  // refusal, and the zero count shows that the device was not asked.
  const ViewPlan none = plan_view(v, nullptr, Frame{}, MAIN, 100, k.caps());
  EXPECT_EQ(none.grass.shells, 0u);
  EXPECT_FALSE(none.grass.blades);
  EXPECT_EQ(k.blades, 0);
}

// Clouds need fog switched on and a style above Classic, and they appear in mirrors and previews
// too. The volume further needs the Volumetric style, the main view outside a preview, and a
// device that accepts it; when one of these fails, the view falls back to clouds.
TEST(ViewPlan, FogStylesChooseCloudsAndTheVolume) {
  struct Case {
    FogStyle style;
    bool fog;
    ViewRect rect;
    bool studio, usable;
    bool clouds, volumetric;
    int volfog_checks;
  };
  const Case cases[] = {
      {FogStyle::Classic, true, MAIN, false, true, false, false, 0},
      {FogStyle::Enhanced, true, MAIN, false, true, true, false, 0},
      {FogStyle::Enhanced, false, MAIN, false, true, false, false, 0},
      {FogStyle::Volumetric, true, MAIN, false, true, true, true, 1},
      {FogStyle::Volumetric, true, MAIN, false, false, true, false, 1},  // passes not built
      {FogStyle::Volumetric, true, MIRROR, false, true, true, false, 0},
      {FogStyle::Volumetric, true, MAIN, true, true, true, false, 0},  // a car preview
      {FogStyle::Volumetric, false, MAIN, false, true, false, false, 0},
  };
  for (const Case& c : cases) {
    RemasterView v = remaster();
    v.fog_style = c.style;
    v.fog = c.fog;
    Frame f;
    f.studio = c.studio;
    Checks k;
    k.ok = c.usable;
    const ViewPlan p = plan_view(v, nullptr, f, c.rect, 100, k.caps());
    const std::string at = std::string(FOG_STYLE_NAMES[size_t(c.style)]) + (c.fog ? "" : " off") +
                           (c.rect.full ? "" : " mirror") + (c.studio ? " preview" : "");
    // The style is reported as requested even where fog is off or the volume is refused, so code
    // that needs to know whether the volume runs must read `volumetric`.
    EXPECT_EQ(p.fog.style, c.style) << at;
    EXPECT_EQ(p.fog.clouds, c.clouds) << at;
    EXPECT_EQ(p.fog.volumetric, c.volumetric) << at;
    // The pass flag and the fog choice must agree. The optional is read without a check because
    // each case is a remaster view without a hologram, which has passes.
    EXPECT_EQ(p.passes->volfog, c.volumetric) << at;
    EXPECT_EQ(k.volfog, c.volfog_checks) << at;
  }
}

// The options gate one another. `shadows` off removes everything, and `real_shadows` off leaves
// only the blobs. Street lamps need LightShadows::All, and the atlas is 0 without them; with them
// it is 1 at Medium and 2 at High and Ultra. `pcf` is 1 except at Ultra, where it is 2. A preview
// drops the car map but keeps the lamp layers.
TEST(ViewPlan, ShadowOptionsChooseTheMapsAndTheAtlas) {
  struct Case {
    bool shadows, real;
    LightShadows lights;
    ShadowQuality quality;
    bool studio;
    bool blobs, car_map, lamp_layers, street_lamps;
    uint32_t atlas, pcf;
  };
  const Case cases[] = {
      {false, true, LightShadows::All, ShadowQuality::High, false, false, false, false, false, 0,
       1},
      {true, false, LightShadows::All, ShadowQuality::High, false, true, false, false, false, 0, 1},
      {true, true, LightShadows::Off, ShadowQuality::High, false, true, true, false, false, 0, 1},
      {true, true, LightShadows::Headlights, ShadowQuality::Low, false, true, true, true, false, 0,
       1},
      {true, true, LightShadows::All, ShadowQuality::Medium, false, true, true, true, true, 1, 1},
      {true, true, LightShadows::All, ShadowQuality::Ultra, false, true, true, true, true, 2, 2},
      {true, true, LightShadows::All, ShadowQuality::High, true, true, false, true, true, 2, 1},
  };
  for (const Case& c : cases) {
    RemasterView v = remaster();
    v.shadows = c.shadows;
    v.real_shadows = c.real;
    v.light_shadows = c.lights;
    v.shadow_quality = c.quality;
    Frame f;
    f.studio = c.studio;
    Checks k;
    // The member is copied out of the temporary plan, so it stays valid after this statement.
    const ShadowChoice s = plan_view(v, nullptr, f, MAIN, 100, k.caps()).shadows;
    const std::string at = std::string(LIGHT_SHADOWS_NAMES[size_t(c.lights)]) + " " +
                           std::string(SHADOW_QUALITY_NAMES[size_t(c.quality)]) +
                           (c.shadows ? "" : " no shadows") + (c.real ? "" : " blobs") +
                           (c.studio ? " preview" : "");
    EXPECT_EQ(s.blobs, c.blobs) << at;
    EXPECT_EQ(s.car_map, c.car_map) << at;
    EXPECT_EQ(s.lamp_layers, c.lamp_layers) << at;
    EXPECT_EQ(s.street_lamps, c.street_lamps) << at;
    EXPECT_EQ(s.atlas, c.atlas) << at;
    EXPECT_EQ(s.pcf, c.pcf) << at;
  }
}

// Detail and distance multiply: Low at 200 % gives 60 x 1/4 x 2 = 30 m, the same as Medium at 100
// %. The classic look gives 0 whatever the detail.
TEST(ViewPlan, CarDetailSetsTheGeneratedBodyReach) {
  struct Case {
    GraphicsMode look;
    CarDetail detail;
    uint32_t distance;
    float reach;
  };
  // The reach is 60 m at High and 100 %, Medium keeps half and Low a quarter.
  const Case cases[] = {{GraphicsMode::Remaster, CarDetail::High, 100, 60},
                        {GraphicsMode::Remaster, CarDetail::Medium, 100, 30},
                        {GraphicsMode::Remaster, CarDetail::Low, 200, 30},
                        {GraphicsMode::Remaster, CarDetail::High, 25, 15},
                        {GraphicsMode::Classic, CarDetail::High, 100, 0}};
  for (const Case& c : cases) {
    RemasterView v;
    v.graphics_mode = c.look;
    v.car_detail = c.detail;
    v.car_lod_distance = c.distance;
    Checks k;
    EXPECT_FLOAT_EQ(plan_view(v, nullptr, Frame{}, MAIN, 100, k.caps()).car_reach, c.reach)
        << CAR_DETAIL_NAMES[size_t(c.detail)] << " " << c.distance;
  }
}

// The options are the same in every row and ask for Ultra grass and all light shadows, so each
// difference in the uniforms has to come through the plan. In `grass_n`, the second value drops to
// 0 without the trail, the third is 1 only when blades are drawn, and the last is the pixel
// density, 100 here.
TEST(ViewPlan, UniformsAreWrittenFromThePlan) {
  const scene::Scene s = grass_scene();
  RemasterView v = remaster();
  v.grass = GrassLevel::Ultra;
  v.light_shadows = LightShadows::All;
  Frame f;
  f.car_lamps.push_back({.position = {0, 1, 0}, .range = 20, .colour = {1, 1, 1}, .kind = 0});
  struct Case {
    const char* name;
    ViewRect rect;
    bool studio, usable, trail;
    Vec4 grass_n;
    bool shadow_flags;
  };
  const Case cases[] = {
      {"main", MAIN, false, true, true, {0, 2, 1, 100}, true},
      {"mirror", MIRROR, false, true, true, {0, 2, 0, 100}, true},
      {"blades unbuilt", MAIN, false, false, true, {0, 2, 0, 100}, true},
      {"no trail", MAIN, false, true, false, {0, 0, 1, 100}, true},
      {"preview", MAIN, true, true, true, {0, 2, 0, 100}, false},
  };
  for (const Case& c : cases) {
    // Each case works on its own copy, so the preview's `studio` cannot leak into another row.
    Frame fc = f;
    fc.studio = c.studio;
    Checks k;
    k.ok = c.usable;
    const ViewPlan p = plan_view(v, &s, fc, c.rect, 100, k.caps(c.trail));
    Globals g;
    fill_remaster_globals(g, &s, v, p, fc, {0, 0, 0}, 100, true);
    EXPECT_EQ(g.grass_n, c.grass_n) << c.name;
    // The flag bits are stored as a float. Adding a half before the truncating cast rounds to the
    // nearest integer, so a value just under a whole number does not lose a bit.
    const uint32_t flags = uint32_t(g.env[3] + 0.5f);
    EXPECT_EQ((flags & flag::SHADOW) != 0, c.shadow_flags) << c.name;
    // The headlight takes the first headlight layer whenever the lamp layers are given out.
    EXPECT_EQ((flags & flag::SPOT) != 0, c.shadow_flags) << c.name;
    // This holds in the preview too, where both flags above are clear: the lamp layers are given
    // out even though the car map is not drawn.
    EXPECT_EQ(spot_layers_given(g), true) << c.name;
  }
}

}  // namespace
}  // namespace kelvview::render
