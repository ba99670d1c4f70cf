// The scene upload on hand-made scenes: the plan's CPU work, the step list
// and its slices, the budget, and what the installed SceneGpu holds.

#include <gtest/gtest.h>

#include "kelvview/render/remaster_view.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/scene_upload.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using scene::Scene;

constexpr size_t LAYER = 256 * 256 * 4;

Vertex vtx(float x, float y, float z) {
  Vertex v;
  v.pos = {x, y, z};
  v.color = {1, 1, 1, 1};
  return v;
}

// One texture layer, nothing else.
Scene minimal() {
  Scene s;
  s.textures.push_back(std::vector<uint8_t>(LAYER, 200));
  return s;
}

// Runs the upload with a zero budget: one step a call.
size_t calls_to_finish(const Scene& s, std::vector<float>* fractions = nullptr) {
  Gpu& g = gpu();
  SceneUpload u = g.start_scene_upload(s, scene_upload_plan(s));
  size_t calls = 0;
  while (true) {
    ++calls;
    bool done = g.upload_scene(u, s, std::chrono::nanoseconds(0));
    if (fractions) fractions->push_back(upload_fraction(u));
    if (done) break;
  }
  EXPECT_TRUE(g.upload_scene(u, s, std::chrono::nanoseconds(0)));  // complete stays complete
  return calls;
}

TEST(RenderUpload, MipChainBoxFiltersBytes) {
  // 4 x 4: red channel 0..15 row by row, others constant.
  std::vector<uint8_t> img(4 * 4 * 4, 7);
  for (int i = 0; i < 16; ++i) img[i * 4] = uint8_t(i * 10);
  auto chain = mip_chain(img, 4);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0], img);
  ASSERT_EQ(chain[1].size(), 2u * 2 * 4);
  EXPECT_EQ(chain[1][0], (0 + 10 + 40 + 50) >> 2);   // 25
  EXPECT_EQ(chain[1][4], (20 + 30 + 60 + 70) >> 2);  // 45
  EXPECT_EQ(chain[1][1], 7);
  ASSERT_EQ(chain[2].size(), 4u);
  EXPECT_EQ(chain[2][0], (25 + 45 + 105 + 125) >> 2);
  EXPECT_EQ(mip_chain(std::vector<uint8_t>(LAYER), 256).size(), 9u);
}

TEST(RenderUpload, HologramEdgesAndWorldVariants) {
  std::vector<Vertex> tris = {vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, 0), vtx(5, 5, 5)};
  tris[1].layer = 3;
  tris[1].env = 9;
  auto edges = hologram_edges(tris, HOLO_LINE);
  ASSERT_EQ(edges.size(), 6u);  // the trailing vertex is no triangle
  EXPECT_EQ(edges[0].pos, tris[0].pos);
  EXPECT_EQ(edges[1].pos, tris[1].pos);
  EXPECT_EQ(edges[4].pos, tris[2].pos);
  EXPECT_EQ(edges[5].pos, tris[0].pos);
  EXPECT_EQ(edges[1].color, HOLO_LINE);
  EXPECT_EQ(edges[1].layer, -1.0f);
  EXPECT_EQ(edges[1].env, 0.0f);

  // Triangles 0..3: 0 a tree card, 1 water, 2 plain, 3 a tree card under water.
  std::vector<Vertex> world;
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 3; ++k) world.push_back(vtx(float(t), float(k), 0));
  std::vector<Vertex> bed = {vtx(9, 0, 0), vtx(9, 1, 0), vtx(9, 2, 0)};
  std::vector<Vertex> models = {vtx(7, 0, 0), vtx(7, 1, 0), vtx(7, 2, 0)};
  auto v =
      world_variant(world, {false, true, false, true}, bed, {true, false, false, true}, models);
  EXPECT_EQ(v.ranges.cards_start, 0u);
  EXPECT_EQ(v.ranges.models_start, 3u);
  EXPECT_EQ(v.ranges.cards_end, 9u);
  EXPECT_EQ(v.ranges.models_end, 12u);
  EXPECT_EQ(v.vertices[0].pos[0], 0.0f);  // the card
  EXPECT_EQ(v.vertices[3].pos[0], 2.0f);  // the plain triangle
  EXPECT_EQ(v.vertices[6].pos[0], 9.0f);  // the bed
  EXPECT_EQ(v.vertices[9].pos[0], 7.0f);  // the models
  // Tree cards but no models: the models range is the world without its cards.
  auto bare = world_variant(world, {}, {}, {true}, {});
  EXPECT_EQ(bare.ranges.models_start, 3u);
  EXPECT_EQ(bare.ranges.models_end, 12u);
}

TEST(RenderUpload, PackMap) {
  auto m = pack_map({{0, 1}, {2, -1}, {3, 0}}, 3);
  ASSERT_EQ(m.size(), 1024u);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[2], 2);
  EXPECT_EQ(m[3], -1);
  EXPECT_EQ(m[4], -1);  // an id equal to the layer count
  EXPECT_EQ(m[5], 0);
  EXPECT_EQ(m[6], -1);
  EXPECT_EQ(m[1023], -1);
  // No pack: every id is -1 unless it is 0 (the single placeholder layer).
  auto none = pack_map({{0, 5}}, 1);
  EXPECT_EQ(none[0], 0);
  EXPECT_EQ(none[1], -1);
  std::vector<std::array<int32_t, 2>> many(600, {0, 0});
  EXPECT_EQ(pack_map(many, 1).size(), 1024u);
}

// The step list of a minimal scene: one texture layer, the pack placeholder,
// the sky, one HDRI level, "tris", "lines", the final step.
TEST(RenderUpload, ZeroBudgetRunsOneStepACall) {
  std::vector<float> fractions;
  EXPECT_EQ(calls_to_finish(minimal(), &fractions), 7u);
  EXPECT_FLOAT_EQ(fractions.front(), 1.0f / 7);
  EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
  const SceneGpu* s = gpu().scene();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->tris.count, 0u);  // no world: one dummy vertex
  EXPECT_EQ(s->tris.buffer.size(), sizeof(Vertex));
  EXPECT_EQ(s->lines.count, 0u);
  EXPECT_EQ(s->lines.buffer.size(), sizeof(Vertex));
  EXPECT_EQ(s->pack.width(), 1u);
  EXPECT_EQ(s->pack.mip_level_count(), 1u);
  EXPECT_EQ(s->sky.width(), 1u);
  EXPECT_EQ(s->textures.mip_level_count(), 9u);
  EXPECT_FALSE(s->hologram_road.has_value());
  EXPECT_EQ(s->groups.cars.size(), MAX_CARS);
  EXPECT_EQ(s->bounds_min[0], std::numeric_limits<float>::max());
  EXPECT_EQ(s->bounds_max[0], -std::numeric_limits<float>::max());
  EXPECT_FALSE(s->grass_trail.trail.has_value());
  EXPECT_EQ(s->grass_trail.edge.width(), 1u);
}

// Lists up to 74,898 vertices go in one write; longer ones in UPLOAD_CHUNK
// slices, the step running again for each, counted as one step.
TEST(RenderUpload, LargeBuffersGoInSlices) {
  struct Case {
    size_t vertices, calls;
  };
  for (Case c : {Case{74898, 7}, Case{74899, 8}, Case{187246, 9}}) {
    Scene s = minimal();
    s.world.assign(c.vertices, vtx(1, 2, 3));
    s.world.front().pos = {-4, 9, 0.5f};
    s.world.back().pos = {-8, 99, 0};  // a trailing vertex is no triangle: not in the bounds
    if (c.vertices % 3 == 0) s.world.back().pos = {1, 2, 3};
    std::vector<float> fractions;
    EXPECT_EQ(calls_to_finish(s, &fractions), c.calls) << c.vertices;
    const SceneGpu* g = gpu().scene();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->tris.count, c.vertices);
    EXPECT_EQ(g->tris.buffer.size(), c.vertices * 56);
    // The fraction never falls and reaches 1 only at the end.
    for (size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);
    EXPECT_LT(fractions[fractions.size() - 2], 1.0f);
    EXPECT_EQ(g->bounds_min, (std::array<float, 3>{-4, 2, 0.5f}));
    EXPECT_EQ(g->bounds_max, (std::array<float, 3>{1, 9, 3}));
  }
}

TEST(RenderUpload, CarsAndTheirHolograms) {
  Scene s = minimal();
  s.car_meshes = {{vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, 0)}, {}};
  s.car_generated = {{vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, 0)}, {}};
  s.car_levels = {{std::vector<Vertex>{},
                   std::vector<Vertex>{vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, 0)},
                   std::vector<Vertex>{}}};
  // 7 + car and hologram of two meshes + one generated body and its edges + one level.
  EXPECT_EQ(calls_to_finish(s), 7u + 4 + 2 + 1);
  const SceneGpu* g = gpu().scene();
  ASSERT_EQ(g->cars.size(), 2u);
  EXPECT_EQ(g->cars[0].count, 3u);
  EXPECT_EQ(g->holograms[0].count, 6u);
  EXPECT_EQ(g->cars[1].count, 0u);  // an empty mesh: one dummy vertex each
  EXPECT_EQ(g->holograms[1].count, 0u);
  ASSERT_EQ(g->remaster_cars.size(), 2u);
  EXPECT_TRUE(g->remaster_cars[0].has_value());
  EXPECT_TRUE(g->holograms_generated[0].has_value());
  EXPECT_FALSE(g->remaster_cars[1].has_value());
  EXPECT_FALSE(g->holograms_generated[1].has_value());
  ASSERT_EQ(g->car_levels.size(), 1u);
  EXPECT_FALSE(g->car_levels[0][0].has_value());
  EXPECT_EQ(g->car_levels[0][1]->count, 3u);
}

// A race's plan takes the generated meshes, the car levels and the texture
// pixels over: it uploads the same buffers as the scene's own plan, each
// taken list is freed by its own step before the upload ends, and the scene
// keeps none of them (empty mesh lists, as many empty texture layers); it
// makes no hologram edges (empty "hologram" buffers, no "hologram generated"
// ones).
TEST(RenderUpload, RacePlanFreesWhatItTookOnceWrittenAndHasNoEdges) {
  const size_t big = UPLOAD_CHUNK / sizeof(Vertex) * 2 + 7;  // written in three slices
  std::vector<Vertex> body;
  for (size_t i = 0; i < big / 3 * 3; ++i) body.push_back(vtx(float(i % 97), float(i % 89), 0));
  Scene s = minimal();
  s.textures.push_back(std::vector<uint8_t>(LAYER, 90));
  s.texture_pack.side = 4;
  s.texture_pack.layers = {std::vector<uint8_t>(4 * 4 * 4, 30)};
  s.car_meshes = {{vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, 0)}, {}};
  s.car_generated = {body, {}};
  s.car_levels = {{std::vector<Vertex>{vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, 0)},
                   std::vector<Vertex>{},
                   std::vector<Vertex>{vtx(2, 0, 0), vtx(3, 0, 0), vtx(2, 1, 0)}}};
  Gpu& g = gpu();
  g.install_scene(s);
  ASSERT_TRUE(g.scene()->remaster_cars[0] && g.scene()->holograms_generated[0]);
  const uint32_t body_count = g.scene()->remaster_cars[0]->count;
  EXPECT_EQ(g.scene()->holograms[0].count, 6u);

  UploadPlan plan = race_upload_plan(s);
  EXPECT_TRUE(s.car_generated.empty());
  EXPECT_TRUE(s.car_levels.empty());
  ASSERT_EQ(s.textures.size(), 2u);
  EXPECT_TRUE(s.textures[0].empty() && s.textures[1].empty());
  ASSERT_EQ(s.texture_pack.layers.size(), 1u);
  EXPECT_TRUE(s.texture_pack.layers[0].empty());
  ASSERT_TRUE(plan.car_generated && plan.car_levels && plan.textures && plan.pack_layers);
  EXPECT_TRUE(plan.car_holograms.empty());
  EXPECT_TRUE(plan.generated_holograms.empty());
  SceneUpload u = g.start_scene_upload(s, std::move(plan));
  // Once the cursor is past a list's step (the large mesh's stays at its
  // step until its last slice), the list is freed.
  using K = UploadStep::Kind;
  struct Taken {
    K kind;
    SceneBuf buf;
    uint32_t index, level;
    size_t (*capacity)(const UploadPlan&);
  };
  const Taken taken[] = {
      {K::TextureLayer, SceneBuf::Tris, 0, 0,
       [](const UploadPlan& p) { return (*p.textures)[0].capacity(); }},
      {K::TextureLayer, SceneBuf::Tris, 1, 0,
       [](const UploadPlan& p) { return (*p.textures)[1].capacity(); }},
      {K::PackLayer, SceneBuf::Tris, 0, 0,
       [](const UploadPlan& p) { return (*p.pack_layers)[0].capacity(); }},
      {K::Buffer, SceneBuf::RemasterCar, 0, 0,
       [](const UploadPlan& p) { return (*p.car_generated)[0].capacity(); }},
      {K::Buffer, SceneBuf::CarLevel, 0, 0,
       [](const UploadPlan& p) { return (*p.car_levels)[0][0].capacity(); }},
      {K::Buffer, SceneBuf::CarLevel, 0, 2,
       [](const UploadPlan& p) { return (*p.car_levels)[0][2].capacity(); }},
  };
  auto step_of = [&](const Taken& t) {
    for (size_t i = 0; i < u.steps.size(); ++i) {
      const UploadStep& st = u.steps[i];
      if (st.kind == t.kind && st.index == t.index &&
          (t.kind != K::Buffer || (st.buf == t.buf && st.level == t.level)))
        return i;
    }
    return u.steps.size();
  };
  bool done = false;
  while (!done) {
    done = g.upload_scene(u, s, std::chrono::nanoseconds(0));
    for (const Taken& t : taken) {
      const size_t at = step_of(t);
      ASSERT_LT(at, u.steps.size()) << label(t.buf) << " " << t.index << " " << t.level;
      if (!done) {
        EXPECT_EQ(t.capacity(u.plan) == 0, u.cursor > at)
            << label(t.buf) << " " << t.index << " " << t.level << " at step " << u.cursor;
      }
    }
  }
  for (const Taken& t : taken) EXPECT_EQ(t.capacity(u.plan), 0u) << label(t.buf);

  const SceneGpu& got = *g.scene();
  ASSERT_EQ(got.remaster_cars.size(), 2u);
  ASSERT_TRUE(got.remaster_cars[0].has_value());
  EXPECT_EQ(got.remaster_cars[0]->count, body_count);
  EXPECT_EQ(got.remaster_cars[0]->buffer.size(), body.size() * sizeof(Vertex));
  EXPECT_FALSE(got.remaster_cars[1].has_value());
  ASSERT_EQ(got.holograms.size(), 2u);
  EXPECT_EQ(got.holograms[0].count, 0u);
  ASSERT_EQ(got.holograms_generated.size(), 2u);
  EXPECT_FALSE(got.holograms_generated[0].has_value());
  ASSERT_EQ(got.car_levels.size(), 1u);
  EXPECT_EQ(got.car_levels[0][0]->count, 3u);
  EXPECT_FALSE(got.car_levels[0][1].has_value());
  EXPECT_EQ(got.car_levels[0][2]->count, 3u);
}

// Which buffer a car mesh draws with in the remaster look: the detail levels
// belong to the car's body, one set per car, level k the car's k-th lower
// body; wheels and body level 0 keep their classic meshes.
TEST(RenderUpload, CarBufferTakesTheCarsOwnLevels) {
  using scene::CAR_MESHES;
  auto tri = [](float x) {
    return std::vector<Vertex>{vtx(x, 0, 0), vtx(x + 1, 0, 0), vtx(x, 1, 0)};
  };
  Scene s = minimal();
  for (size_t c = 0; c < 2; ++c)
    for (size_t m = 0; m < CAR_MESHES; ++m) {
      s.car_meshes.push_back(tri(float(10 * c + m)));
      s.car_generated.push_back(m == 0 ? tri(float(10 * c + m)) : std::vector<Vertex>{});
    }
  // Car 0 has its first two lower bodies, car 1 all three.
  s.car_levels = {{tri(100), tri(101), std::vector<Vertex>{}}, {tri(110), tri(111), tri(112)}};
  gpu().install_scene(s);
  const SceneGpu& g = *gpu().scene();
  ASSERT_EQ(g.car_levels.size(), 2u);
  const RemasterView view{};
  RemasterView classic_bodies{};
  classic_bodies.generated_cars = false;

  struct Case {
    uint32_t model;
    uint8_t level;
    bool near;
    const RemasterView* view;
    const VertexBuffer* want;
  };
  const Case cases[] = {
      {0, 0, false, &view, &g.cars[0]},  // level 0: the classic body
      {0, 1, false, &view, &*g.car_levels[0][0]},
      {0, 2, false, &view, &*g.car_levels[0][1]},
      {0, 3, false, &view, &g.cars[0]},  // car 0 has no third level
      {CAR_MESHES, 1, false, &view, &*g.car_levels[1][0]},
      {CAR_MESHES, 3, false, &view, &*g.car_levels[1][2]},
      {CAR_MESHES, 9, false, &view, &*g.car_levels[1][2]},  // past the last: the last
      {1, 1, false, &view, &g.cars[1]},                     // a wheel is never a body level
      {CAR_MESHES + 4, 2, false, &view, &g.cars[CAR_MESHES + 4]},
      {CAR_MESHES, 2, true, &view, &*g.remaster_cars[CAR_MESHES]},
      {CAR_MESHES, 2, true, &classic_bodies, &*g.car_levels[1][1]},
      {1, 0, true, &view, &g.cars[1]},             // no generated wheel here
      {2 * CAR_MESHES, 0, false, &view, nullptr},  // no such car
  };
  for (const Case& c : cases)
    EXPECT_EQ(car_buffer(g, c.model, c.level, *c.view, c.near), c.want)
        << "model " << c.model << " level " << int(c.level) << " near " << c.near;
}

TEST(RenderUpload, HologramRoadSlot) {
  auto& e = render_test::env();
  auto fresh = Gpu::create(e.adapter, e.device, e.device.queue(), gpu::TextureFormat::Rgba8Unorm);
  std::vector<Vertex> road = {vtx(0, 0, 0), vtx(1, 0, 0)};
  fresh->upload_hologram_road(road);  // no scene: nothing happens
  EXPECT_EQ(fresh->scene(), nullptr);
  fresh->install_scene(minimal());
  EXPECT_FALSE(fresh->scene()->hologram_road.has_value());
  fresh->upload_hologram_road(road);
  ASSERT_TRUE(fresh->scene()->hologram_road.has_value());
  EXPECT_EQ(fresh->scene()->hologram_road->count, 2u);
  fresh->upload_hologram_road({});
  EXPECT_FALSE(fresh->scene()->hologram_road.has_value());
  fresh->upload_hologram_road(road);
  fresh->install_scene(minimal());
  EXPECT_FALSE(fresh->scene()->hologram_road.has_value());
}

// Pictures sized from game data beyond the device's limit are left out with
// one line on standard error instead of making an invalid texture.
TEST(RenderUpload, OversizedPicturesAreLeftOut) {
  Gpu& g = gpu();
  Scene s = minimal();
  s.background = scene::Background{{}, g.max_texture_2d + 1, 1};
  s.grass_edges = scene::GrassEdges{{}, 1, g.max_texture_2d + 1};
  s.grass_edges->texels.assign(size_t(g.max_texture_2d) + 1, 0);
  testing::internal::CaptureStderr();
  g.install_scene(s);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("sky picture of"), std::string::npos) << err;
  EXPECT_NE(err.find("grass edge map of"), std::string::npos) << err;
  EXPECT_EQ(g.scene()->sky.width(), 1u);
  EXPECT_EQ(g.scene()->grass_trail.edge.width(), 1u);
}

TEST(RenderUpload, GrassEdgeMapAndTrail) {
  Gpu& g = gpu();
  scene::GrassEdges edges{std::vector<uint8_t>(3000 * 100, 7), 3000, 100, 0.5f, {0, 0}};
  auto t = g.upload_grass_trail(&edges);
  ASSERT_TRUE(t.trail.has_value());
  EXPECT_EQ(t.trail->width(), 4096u);
  EXPECT_EQ(t.trail->height(), 200u);
  EXPECT_EQ(t.edge.width(), 3000u);
  auto none = g.upload_grass_trail(nullptr);
  EXPECT_FALSE(none.trail.has_value());
  EXPECT_EQ(none.trail_view, none.edge_view);
}

// The edge map's rows are padded on the loader's side; its textures are made
// by steps of their own before the last one (the map without the fill only
// when the fill clears a texel of it), and the views and bind groups by the
// sky step, so the final step only gathers them.
TEST(RenderUpload, GrassMapAndBindingsAreMadeBeforeTheFinalStep) {
  struct Case {
    std::vector<std::pair<uint32_t, uint8_t>> under_fill;
    bool without_fill;
  };
  for (const Case& c :
       {Case{{}, false}, Case{{{700, 1}}, false}, Case{{{301, 9}, {700, 1}}, true}}) {
    Scene s = minimal();
    s.grass_edges = scene::GrassEdges{std::vector<uint8_t>(300 * 2, 7), 300, 2, 0.5f, {0, 0}};
    s.grass_edges->under_fill = c.under_fill;
    const auto rows = grass_edge_rows(*s.grass_edges);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->pitch, 512u);
    EXPECT_EQ(rows->edge.size(), 1024u);
    EXPECT_EQ(rows->edge[512 + 299], 7);
    EXPECT_EQ(rows->edge[300], 0);  // padding
    ASSERT_EQ(rows->without_fill.has_value(), c.without_fill);
    if (c.without_fill) {
      EXPECT_EQ((*rows->without_fill)[512 + 1], 9);
      EXPECT_EQ((*rows->without_fill)[512 + 2], 7);
    }

    Gpu& g = gpu();
    SceneUpload u = g.start_scene_upload(s, scene_upload_plan(s));
    using Kind = UploadStep::Kind;
    std::vector<std::pair<Kind, uint32_t>> tail;
    for (size_t i = u.steps.size() - (c.without_fill ? 4 : 3); i < u.steps.size(); ++i)
      tail.emplace_back(u.steps[i].kind, u.steps[i].index);
    std::vector<std::pair<Kind, uint32_t>> want = {
        {Kind::GrassMap, 0}, {Kind::GrassMap, 2}, {Kind::Final, 0}};
    if (c.without_fill) want.insert(want.begin() + 1, {Kind::GrassMap, 1});
    EXPECT_EQ(tail, want);
    while (u.steps[u.cursor].kind != Kind::Final) {
      const bool sky = u.steps[u.cursor].kind == Kind::SkyImage;
      g.upload_scene(u, s, std::chrono::nanoseconds(0));
      if (sky) {
        EXPECT_TRUE(u.views.has_value());
        EXPECT_TRUE(u.groups.main);
      }
    }
    EXPECT_TRUE(u.plan.grass_edges->edge.empty());
    if (c.without_fill) {
      EXPECT_TRUE(u.plan.grass_edges->without_fill->empty());
    }
    EXPECT_TRUE(g.upload_scene(u, s, std::chrono::nanoseconds(0)));
    const SceneGpu* sg = g.scene();
    ASSERT_NE(sg, nullptr);
    ASSERT_TRUE(sg->grass_trail.trail.has_value());
    EXPECT_EQ(sg->grass_trail.trail->width(), 600u);
    EXPECT_EQ(sg->grass_trail.trail->height(), 4u);
    EXPECT_EQ(sg->grass_trail.edge.width(), 300u);
    EXPECT_EQ(sg->grass_trail.edge_without_fill.has_value(), c.without_fill);
    EXPECT_EQ(bool(sg->grass_trail.group_without_fill), c.without_fill);
    EXPECT_TRUE(sg->grass_trail.group);
    EXPECT_TRUE(sg->views.pack_map);
    EXPECT_EQ(sg->groups.cars.size(), MAX_CARS);
  }
  // A map whose texels do not cover its size has no rows.
  EXPECT_FALSE(grass_edge_rows(scene::GrassEdges{std::vector<uint8_t>(5, 1), 3, 2, 0.5f, {0, 0}}));
}

TEST(RenderUpload, NewSceneDropsTheOldState) {
  Gpu& g = gpu();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  g.local_light.pending_cancel = cancel;
  g.local_light.baked_sun = std::array<float, 3>{0, 1, 0};
  g.restore_view_state(VelocityHistory{});
  g.install_scene(minimal());
  EXPECT_TRUE(cancel->load());
  EXPECT_FALSE(g.local_light.baked_sun.has_value());
  EXPECT_FALSE(g.save_view_state().has_value());
  EXPECT_EQ(g.probe_input(), nullptr);
}

}  // namespace
}  // namespace kelvview::render

namespace kelvview::render {
namespace {

// Each buffer knows the box of what it holds, a sliced one too (its far
// corner is in the last slice), and the plan lets go of the edge lists and
// mips once their steps have run.
TEST(RenderUpload, BuffersKnowTheirBoxAndThePlanLetsGoOfWhatIsUploaded) {
  Scene s = minimal();
  std::vector<Vertex> big(74901, vtx(1, 2, 3));
  big.back().pos = {50, -2, 3};
  s.car_meshes = {{vtx(0, 0, 0), vtx(1, 0, 0), vtx(0, 1, -4)}, big, {}};
  s.car_generated = {big, {}, {}};
  Gpu& g = gpu();
  SceneUpload u = g.start_scene_upload(s, scene_upload_plan(s));
  ASSERT_FALSE(u.plan.car_holograms[0].empty());
  ASSERT_FALSE(u.plan.texture_mips[0].empty());
  while (!g.upload_scene(u, s, std::nullopt)) {
  }
  for (const auto& edges : u.plan.car_holograms) EXPECT_TRUE(edges.empty());
  for (const auto& edges : u.plan.generated_holograms) EXPECT_FALSE(edges.has_value());
  for (const auto& mips : u.plan.texture_mips) EXPECT_TRUE(mips.empty());
  const SceneGpu* sg = g.scene();
  ASSERT_EQ(sg->cars.size(), 3u);
  EXPECT_TRUE(sg->cars[0].bounded);
  EXPECT_EQ(sg->cars[0].lo, (std::array<float, 3>{0, 0, -4}));
  EXPECT_EQ(sg->cars[0].hi, (std::array<float, 3>{1, 1, 0}));
  EXPECT_EQ(sg->cars[1].lo, (std::array<float, 3>{1, -2, 3}));
  EXPECT_EQ(sg->cars[1].hi, (std::array<float, 3>{50, 2, 3}));
  EXPECT_FALSE(sg->cars[2].bounded);  // the dummy vertex has no box
  EXPECT_EQ(sg->holograms[1].count, 74901u * 2);
  ASSERT_TRUE(sg->remaster_cars[0]);
  EXPECT_EQ(sg->remaster_cars[0]->hi, (std::array<float, 3>{50, 2, 3}));
  EXPECT_EQ(sg->tris_chunks.size(), 0u);
}

}  // namespace
}  // namespace kelvview::render
