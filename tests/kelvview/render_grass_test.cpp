// The remaster grass: the blade placement's dispatch and count, the shells'
// instances past a body's shell count, and the blade draw fed by the
// placement, on hand-filled globals over a top-down view.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "kelvview/render/grass.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_plan.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_images.hpp"
#include "support/blade_args.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

constexpr uint32_t N = 48;

// A top-down orthographic view of the square x, z in 0..1 (x right, z
// down the picture) from 10 m above; one grass body with `shells` shells,
// `blade_density` blade cells per metre and blade bend `bend` (seen from
// above, an unbent blade is a line).
Globals grass_view(float shells, float blade_density, float bend = 0) {
  Globals g;
  g.view_proj = {2, 0, 0, 0, 0, 0, -0.01f, 0, 0, -2, 0, 0, -1, 1, 0.5f, 1};
  g.view = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -10, 1};
  g.cam_pos = {0.5f, 10, 0.5f, 1};
  g.params = {0, 100, 1, 0};
  g.sun_dir = {0, 1, 0, 0};
  g.gain = {1, 1, 1, 1};
  g.grass[0] = {0.3f, 10, 1.3f, shells};          // height, cells per m, thickness, shells
  g.grass[1] = {80, 0, 0.5f, 1};                  // reach, sway, root shade, edge fade
  g.grass[2] = {1, 1, 1, 0.5f};                   // tint, tip mix
  g.grass[3] = {1, 1, 1, 0};                      // tip
  g.grass[4] = {blade_density, 0.05f, 35, bend};  // blade cells per m, width, reach, bend
  return g;
}

// The grass decisions of view `v` that `globals` were written from: the
// shells of body 0 (when it grows blades), the blades and the edge map as
// grass_n z and y hold them.
GrassChoice choice_of(const RemasterView& v, const Globals& globals) {
  const std::vector<std::array<float, 4>> rows(globals.grass.begin(),
                                               globals.grass.begin() + GRASS_ROWS);
  return {.level = v.grass,
          .bodies = true,
          .shells = globals.grass[0][1] > 0 ? grass_shell_count(rows, v).value_or(0) : 0,
          .blades = globals.grass_n[2] > 0.5f,
          .edge_map = globals.grass_n[1] > 0};
}

// A grass vertex of body 0 at (x, 0, z), 10 m from the outline.
Vertex grass_vertex(float x, float z) {
  Vertex v;
  v.pos = {x, 0, z};
  v.uv = {x, z};
  v.color = {0.3f, 0.6f, 0.2f, 10};
  v.layer = -1;
  v.normal = {0, 1, 0};
  v.env = 32;
  return v;
}

// The renderer with a scene installed (one white texture, no edge map).
Gpu& with_scene() {
  Gpu& g = gpu();
  if (!g.scene()) {
    scene::Scene s;
    s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
    g.install_scene(s);
  }
  return g;
}

gpu::Buffer grass_buffer(std::span<const Vertex> v) {
  using U = gpu::BufferUsage;
  return gpu().device.create_buffer_init(
      {.label = "test grass", .size = v.size_bytes(), .usage = U::Vertex | U::Storage},
      render_test::bytes_of(v.data(), v.size_bytes()));
}

uint32_t blade_count(const BladeGpu& b) {
  const BladeArgs args = kelv_test::read_blade_args(gpu().device, b.args);
  EXPECT_EQ(args.vertex_count, 8u);
  return args.instance_count;
}

// Places the blades of `tris` under `view` and answers the count.
uint32_t place(const Globals& view, std::span<const Vertex> tris) {
  Gpu& g = with_scene();
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  BladeGpu& b = g.init_grass_blades();
  auto buf = grass_buffer(tris);
  auto enc = g.device.create_command_encoder();
  place_blades(enc, b, g.scene()->groups.main, blade_group(g.device, g.layouts, buf, b),
               g.scene()->grass_trail.group, tris.size() / 3);
  render_test::submit(enc);
  return blade_count(b);
}

// The placement's hash (grass.wgsl): the jittered point of cell (0, 0).
std::array<float, 2> cell_point() {
  auto pcg = [](uint32_t v) {
    const uint32_t s = v * 747796405u + 2891336453u;
    const uint32_t w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
    return (w >> 22u) ^ w;
  };
  const uint32_t s = pcg(0 + pcg(0 + 0));
  const float h1 = float(pcg(s) >> 8) / 16777216.0f, h2 = float(pcg(s + 1) >> 8) / 16777216.0f;
  return {0.5f + (h1 - 0.5f) * 0.9f, 0.5f + (h2 - 0.5f) * 0.9f};
}

TEST(RenderGrass, DispatchCoversTheTrianglesInRowsOfTheWidth) {
  struct Case {
    uint64_t triangles;
    std::array<uint32_t, 3> groups;
  };
  for (Case c : {Case{0, {0, 0, 16}}, Case{1, {1, 1, 16}}, Case{65535, {65535, 1, 16}},
                 Case{65536, {65535, 2, 16}}, Case{200000, {65535, 4, 16}}})
    EXPECT_EQ(blade_dispatch(c.triangles), c.groups) << c.triangles;
}

TEST(RenderGrass, APointOnASharedEdgeGivesOneBladeAndADegenerateTriangleNone) {
  // One blade cell per square metre: only cell (0, 0)'s point lies in the
  // unit square. Its point is on the edge x = px that two triangles share.
  const auto [px, pz] = cell_point();
  const std::vector<Vertex> one = {grass_vertex(0, 0), grass_vertex(1, 1), grass_vertex(0, 1)};
  const std::vector<Vertex> shared = {grass_vertex(px, 0),     grass_vertex(px, 1),
                                      grass_vertex(0.02f, pz), grass_vertex(px, 1),
                                      grass_vertex(px, 0),     grass_vertex(0.98f, pz)};
  // Wound the other way round, each triangle keeps its side of the edge.
  const std::vector<Vertex> shared_flipped = {shared[1], shared[0], shared[2],
                                              shared[4], shared[3], shared[5]};
  const std::vector<Vertex> degenerate = {grass_vertex(0, 0), grass_vertex(0.5f, 0.5f),
                                          grass_vertex(1, 1)};
  struct Case {
    const char* what;
    const std::vector<Vertex>* tris;
    uint32_t blades;
  };
  const Globals view = grass_view(4, 1);
  ASSERT_GT(px, 0.05f);
  ASSERT_LT(px, pz);  // inside `one`
  for (Case c : {Case{"a triangle round the point", &one, 1}, Case{"the shared edge", &shared, 1},
                 Case{"the shared edge, flipped", &shared_flipped, 1},
                 Case{"a degenerate triangle", &degenerate, 0}})
    EXPECT_EQ(place(view, *c.tris), c.blades) << c.what;
  // Out of reach: the camera 100 m away (blade reach 35 m).
  Globals far = view;
  far.cam_pos = {100, 10, 0.5f, 1};
  EXPECT_EQ(place(far, one), 0u);
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The patch's picture from above: shells of `instances` instances, or the
// blades placed over it.
render_test::Image draw_patch(const Globals& view, std::optional<uint32_t> instances) {
  Gpu& g = with_scene();
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  const std::vector<Vertex> quad = {grass_vertex(0, 0), grass_vertex(1, 0), grass_vertex(1, 1),
                                    grass_vertex(0, 0), grass_vertex(1, 1), grass_vertex(0, 1)};
  auto buf = grass_buffer(quad);
  const SceneGpu& sg = *g.scene();
  auto out = render_test::target(N, N);
  auto enc = g.device.create_command_encoder();
  if (!instances) {
    BladeGpu& b = g.init_grass_blades();
    place_blades(enc, b, sg.groups.main, blade_group(g.device, g.layouts, buf, b),
                 sg.grass_trail.group, 2);
  }
  auto pass =
      enc.begin_render_pass({.color_attachments = {{.view = out.create_view()}},
                             .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                 .view = g.depth_target(N, N)}});
  pass.set_bind_group(0, sg.groups.main);
  pass.set_bind_group(1, g.anisotropic[0]);
  pass.set_bind_group(2, g.init_car_shadow().group);
  if (instances) {
    pass.set_pipeline(g.init_pipelines_for(g.format, 1).get("grass"));
    pass.set_bind_group(3, sg.grass_trail.group);
    pass.set_vertex_buffer(0, buf);
    pass.draw(6, *instances);
  } else {
    pass.set_pipeline(g.init_grass_blade_draw(1, g.format));
    pass.set_bind_group(3, g.init_grass_blades().read);
    pass.draw_indirect(g.init_grass_blades().args, 0);
  }
  pass.end();
  render_test::submit(enc);
  return render_test::read_rgba8(out);
}

int lit_pixels(const render_test::Image& img) {
  int n = 0;
  for (size_t i = 0; i < img.size(); i += 4) n += img[i] + img[i + 1] + img[i + 2] > 0;
  return n;
}

TEST(RenderGrass, ShellsPastTheBodysCountDrawNothing) {
  const Globals view = grass_view(3, 1);
  const auto three = draw_patch(view, 3);
  EXPECT_GT(lit_pixels(three), int(N * N / 20));  // some blade cones show
  EXPECT_LT(lit_pixels(three), int(N * N));       // but not the whole patch
  EXPECT_EQ(draw_patch(view, 12), three);
  EXPECT_NE(draw_patch(view, 1), three);
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderGrass, PlacedBladesDrawFromTheIndirectArguments) {
  // 20 blade cells per metre over the unit square: about 400 blades.
  const Globals view = grass_view(3, 20, 1);
  const auto img = draw_patch(view, std::nullopt);
  const uint32_t n = blade_count(gpu().init_grass_blades());
  EXPECT_GT(n, 300u);
  EXPECT_LT(n, 500u);
  EXPECT_GT(lit_pixels(img), int(N * N / 20));
  // Green blades: the vertex colour (0.3, 0.6, 0.2), shaded.
  int green = 0;
  for (size_t i = 0; i < img.size(); i += 4)
    green += img[i + 1] > img[i] + 20 && img[i + 1] > img[i + 2] + 20;
  EXPECT_GT(green, lit_pixels(img) * 9 / 10);
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Four triangles fanned round the middle of the unit square, each over
// the cells of several slices at `grass_view(.., 40)`'s density.
std::vector<Vertex> fan() {
  const std::array<std::array<float, 2>, 4> c = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  std::vector<Vertex> v;
  for (size_t i = 0; i < 4; ++i) {
    v.push_back(grass_vertex(c[i][0], c[i][1]));
    v.push_back(grass_vertex(c[(i + 1) % 4][0], c[(i + 1) % 4][1]));
    v.push_back(grass_vertex(0.5f, 0.5f));
  }
  return v;
}

// Places `tris` with `b` under `view` and reads back the count and records.
std::pair<uint32_t, std::vector<Blade>> place_records(const BladeGpu& b, const Globals& view,
                                                      std::span<const Vertex> tris) {
  Gpu& g = with_scene();
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  auto buf = grass_buffer(tris);
  auto enc = g.device.create_command_encoder();
  place_blades(enc, b, g.scene()->groups.main, blade_group(g.device, g.layouts, buf, b),
               g.scene()->grass_trail.group, tris.size() / 3);
  render_test::submit(enc);
  const uint32_t n = blade_count(b);
  return {n, kelv_test::read_blade_records(g.device, b.records,
                                           std::min<uint32_t>(n, ULTRA_MAX_BLADES))};
}

bool same_blade(const Blade& a, const Blade& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The records come in one fixed order, whatever the GPU's threads do: by
// triangle, then by the triangle's slice; within a slice by run of 32 of a
// thread's steps, then by thread, then by step. Cell k of a triangle's box
// (x fastest) is taken by thread k % 64 of slice (k / 64) % 16, at step
// k / 1024.
std::vector<std::array<int64_t, 5>> order_keys(std::span<const Blade> records,
                                               std::span<const Vertex> tris, float density) {
  std::vector<std::array<int64_t, 5>> keys;
  for (const Blade& r : records) {
    const int cx = int(std::floor(r.x * density)), cz = int(std::floor(r.z * density));
    // The triangle holding the root, unless it lies on an edge.
    int tri = -1;
    for (size_t t = 0; t < tris.size() / 3; ++t) {
      int above = 0;
      for (size_t e = 0; e < 3; ++e) {
        const auto& p = tris[3 * t + e].pos;
        const auto& q = tris[3 * t + (e + 1) % 3].pos;
        const float side = (q[0] - p[0]) * (r.z - p[2]) - (q[2] - p[2]) * (r.x - p[0]);
        above += side > 1e-4f;
      }
      if (above == 3) tri = int(t);
    }
    if (tri < 0) continue;
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (size_t e = 0; e < 3; ++e)
      for (size_t a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], tris[3 * tri + e].pos[2 * a]);
        hi[a] = std::max(hi[a], tris[3 * tri + e].pos[2 * a]);
      }
    const int x0 = int(std::floor(lo[0] * density)), z0 = int(std::floor(lo[1] * density));
    const int nx = int(std::floor(hi[0] * density)) - x0 + 1;
    const int64_t k = (cx - x0) + int64_t(nx) * (cz - z0);
    const int64_t step = k / (BLADE_GROUP * BLADE_SLICES);
    keys.push_back({tri, (k / BLADE_GROUP) % BLADE_SLICES, step / 32, k % BLADE_GROUP, step % 32});
  }
  return keys;
}

TEST(RenderGrass, PlacedRecordsComeInTriangleSliceRunThreadAndStepOrder) {
  struct Case {
    float density;
    uint32_t at_least;  // blades
    size_t slices;      // slices that place some
    bool steps;         // some slices take more than one step
  };
  for (Case c : {Case{40, 1200, 8, false}, Case{100, 8000, 16, true}}) {
    const Globals view = grass_view(3, c.density);
    const std::vector<Vertex> tris = fan();
    const auto [n, records] = place_records(gpu().init_grass_blades(), view, tris);
    ASSERT_GT(n, c.at_least) << c.density;
    ASSERT_EQ(records.size(), n);
    std::set<std::array<int, 2>> cells;
    for (const Blade& r : records)
      EXPECT_TRUE(
          cells.insert({int(std::floor(r.x * c.density)), int(std::floor(r.z * c.density))}).second)
          << "a cell twice at density " << c.density;
    const auto keys = order_keys(records, tris, c.density);
    ASSERT_GT(keys.size(), n * 9 / 10);
    std::set<int64_t> slices;
    bool steps = false;
    for (const auto& k : keys) slices.insert(k[1]), steps = steps || k[4] > 0;
    EXPECT_GE(slices.size(), c.slices);
    EXPECT_EQ(steps, c.steps);
    size_t out_of_order = 0;
    for (size_t i = 1; i < keys.size(); ++i) out_of_order += !(keys[i - 1] < keys[i]);
    EXPECT_EQ(out_of_order, 0u) << "of " << keys.size() << " at density " << c.density;
    // Placed again: the same records.
    const auto [n2, again] = place_records(gpu().init_grass_blades(), view, tris);
    ASSERT_EQ(n2, n);
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) differ += !same_blade(records[i], again[i]);
    EXPECT_EQ(differ, 0u) << c.density;
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// The keep bits that the count leaves for the write are a shortcut only:
// with no room for them the write finds the same blades again.
TEST(RenderGrass, WithoutRoomForTheKeepBitsTheSameRecordsArePlaced) {
  Gpu& g = with_scene();
  const Globals view = grass_view(3, 100);
  const std::vector<Vertex> tris = fan();
  BladeGpu& b = g.init_grass_blades();
  const auto [n, all] = place_records(b, view, tris);
  ASSERT_GT(n, 8000u);
  auto buf = grass_buffer(tris);
  // Room for the per-slice words and a few bits only: the first slices
  // get their bits kept, the later ones not.
  const uint64_t words = 2 + 2 * (tris.size() / 3) * BLADE_SLICES + 3 * BLADE_GROUP;
  auto slots = g.device.create_buffer(
      {.size = words * sizeof(uint32_t), .usage = gpu::BufferUsage::Storage});
  auto group = g.device.create_bind_group({.layout = g.layouts.grass_blades,
                                           .entries = {{.binding = 1, .buffer = buf},
                                                       {.binding = 2, .buffer = b.records},
                                                       {.binding = 3, .buffer = b.args},
                                                       {.binding = 4, .buffer = slots}}});
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  auto enc = g.device.create_command_encoder();
  place_blades(enc, b, g.scene()->groups.main, group, g.scene()->grass_trail.group,
               tris.size() / 3);
  render_test::submit(enc);
  ASSERT_EQ(blade_count(b), n);
  const auto again = kelv_test::read_blade_records(g.device, b.records, n);
  size_t differ = 0;
  for (size_t i = 0; i < n; ++i) differ += !same_blade(all[i], again[i]);
  EXPECT_EQ(differ, 0u);
  EXPECT_TRUE(render_test::env().errors.empty());
}

// When more blades qualify than there are records, the count still covers
// them all and the records kept are the first ones of the uncapped order.
TEST(RenderGrass, PastTheRecordCapTheFirstBladesOfTheOrderStay) {
  Gpu& g = with_scene();
  const Globals view = grass_view(3, 40);
  const std::vector<Vertex> tris = fan();
  const auto [n, all] = place_records(g.init_grass_blades(), view, tris);
  ASSERT_GT(n, 1200u);
  for (uint32_t cap : {1u, 100u, 777u}) {
    BladeGpu capped = blade_resources(g.device, g.layouts, g.grass_shader());
    const std::vector<gpu::ConstantEntry> constants = {{"BLADE_MAX", double(cap)},
                                                       {"BLADE_SLICES", double(BLADE_SLICES)},
                                                       {"BLADE_GROUP", double(BLADE_GROUP)}};
    const auto compute = [&](const char* entry) {
      return g.device.create_compute_pipeline(
          {.layout = g.layouts.blade_placement,
           .compute = {.module = g.grass_shader(), .entry_point = entry, .constants = constants}});
    };
    capped.count = compute("cs_blade_count");
    capped.scan = compute("cs_blade_scan");
    capped.placement = compute("cs_blades");
    const auto [m, kept] = place_records(capped, view, tris);
    EXPECT_EQ(m, n) << cap;
    const std::vector<Blade> first = kelv_test::read_blade_records(g.device, capped.records, cap);
    size_t differ = 0;
    for (uint32_t i = 0; i < cap; ++i) differ += !same_blade(first[i], all[i]);
    EXPECT_EQ(differ, 0u) << cap;
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Body 0's scene row: the view's grass rows.
scene::ShaderRow80 grass_row(const Globals& view) {
  scene::ShaderRow80 row{};
  for (size_t r = 0; r < 5; ++r)
    for (size_t i = 0; i < 4; ++i) row[4 * r + i] = view.grass[r][i];
  return row;
}

// The grass of an Ultra remaster view prepared (and submitted) with the
// world fill on or off.
GrassPlan prepare_ultra(Gpu& g, const Globals& globals, bool world_fill) {
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  v.grass = GrassLevel::Ultra;
  v.world_fill = world_fill;
  auto enc = g.device.create_command_encoder();
  const GrassPlan p = g.prepare_grass(enc, v, choice_of(v, globals), Frame{}, globals, false);
  render_test::submit(enc);
  return p;
}

// The grass grown on world fill pieces goes with the pieces: with the fill
// off the shells and the Ultra blades cover the world's grass alone.
TEST(RenderGrass, TheFillPiecesGrassIsLeftOutWithTheFill) {
  Gpu& g = gpu();
  const Globals view = grass_view(3, 20);
  scene::Scene s;
  s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  // The view's square: the world's left half, then a fill piece's right half.
  for (const float x : {0.0f, 0.5f})
    for (const auto& [vx, vz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
      s.grass.push_back(grass_vertex(x + 0.5f * float(vx), float(vz)));
  s.grass_fill_vertices = 6;
  s.grass_rows.push_back(grass_row(view));
  g.install_scene(s);
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  Globals ultra = view;
  ultra.grass_n = {1, 2, 1, 0};  // one body, Ultra blades
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "fill on" : "fill off");
    const GrassPlan p = prepare_ultra(g, ultra, fill);
    EXPECT_EQ(p.shells, 3u);
    EXPECT_EQ(p.vertices, fill ? 12u : 6u);
    ASSERT_TRUE(p.blades);
    // About 400 blades over the square, half of them over the world.
    const uint32_t n = blade_count(g.init_grass_blades());
    EXPECT_GT(n, fill ? 300u : 150u);
    EXPECT_LT(n, fill ? 500u : 250u);
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Turf that a world fill piece covers grows again with the fill off: the
// shells and the blades read the edge map without the piece.
TEST(RenderGrass, TurfUnderAFillPieceGrowsWithTheFillOff) {
  Gpu& g = gpu();
  Globals view = grass_view(3, 20);
  view.grass_n = {0, 2, 1, 0};    // no cars, an edge map of 2 m, Ultra blades
  view.grass_map = {0, 0, 1, 1};  // the map spans the unit square
  scene::Scene s;
  s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  for (const auto& [vx, vz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
    s.grass.push_back(grass_vertex(float(vx), float(vz)));
  s.grass_rows.push_back(grass_row(view));
  // 4 x 4 texels of whole turf; a fill piece clears the left half.
  scene::GrassEdges edges{.texels = std::vector<uint8_t>(16, 255),
                          .width = 4,
                          .height = 4,
                          .texel = 0.25f,
                          .origin = {0, 0},
                          .scale = 2};
  for (uint32_t k = 0; k < 16; ++k)
    if (k % 4 < 2) {
      edges.texels[k] = 0;
      edges.under_fill.emplace_back(k, uint8_t{255});
    }
  s.grass_edges = edges;
  g.install_scene(s);
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  std::array<uint32_t, 2> blades{};
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "fill on" : "fill off");
    const GrassPlan p = prepare_ultra(g, view, fill);
    EXPECT_EQ(p.vertices, 6u);  // the grass itself is the world's either way
    ASSERT_TRUE(p.blades);
    blades[fill ? 0 : 1] = blade_count(g.init_grass_blades());
  }
  // About 400 blade cells over the square: with the fill only the right
  // half and the blend between the texels grow.
  EXPECT_LT(blades[0], 280u);
  EXPECT_GT(blades[1], 330u);
  EXPECT_TRUE(g.scene()->grass_trail.edge_without_fill.has_value());
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderGrass, ModulePipelinesAndResourcesBuild) {
  Gpu& g = gpu();
  BladeGpu& b = g.init_grass_blades();
  EXPECT_TRUE(b.count.built());
  EXPECT_TRUE(b.scan.built());
  EXPECT_TRUE(b.placement.built());
  EXPECT_EQ(b.records.size(), 67108864u);
  EXPECT_EQ(b.args.usage(),
            gpu::BufferUsage::Indirect | gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst);
  EXPECT_EQ(&g.init_grass_blades(), &b);
  for (gpu::TextureFormat f : {g.format, HDR})
    for (uint32_t samples : {1u, 4u}) {
      EXPECT_TRUE(g.init_grass_blade_draw(samples, f).built()) << samples;
      const auto* shells = g.init_pipelines_for(f, samples).find("grass");
      ASSERT_NE(shells, nullptr);
      EXPECT_TRUE(shells->pipeline.built());
      EXPECT_EQ(shells->desc.vertex.module, g.grass_shader());
    }
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render

namespace kelvview::render {
namespace {

// The shells are drawn only where they can leave a blade: chunks outside the
// view, and chunks farther from the eye than the bodies' blade distance
// (where every shell fragment is discarded), are left out.
TEST(RenderGrass, ShellsDrawOnlyTheChunksInViewAndWithinTheirReach) {
  Gpu& g = gpu();
  Globals view = grass_view(3, 20);
  scene::Scene s;
  s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  // A chunk's worth of the view's square, then a patch beside the view.
  for (const float x : {0.0f, 5.0f})
    for (size_t k = 0; k < (x == 0 ? WORLD_CHUNK / 6 : 1); ++k)
      for (const auto& [vx, vz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
        s.grass.push_back(grass_vertex(x + float(vx), float(vz)));
  s.grass_rows.push_back(grass_row(view));
  g.install_scene(s);
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  auto runs = [&](const Globals& globals) {
    auto enc = g.device.create_command_encoder();
    const GrassPlan p = g.prepare_grass(enc, v, choice_of(v, globals), Frame{}, globals, false);
    render_test::submit(enc);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (Range r : p.runs) out.emplace_back(r.first, r.count);
    return out;
  };
  using P = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(runs(view), (P{{0, WORLD_CHUNK}}));
  view.grass[1][0] = 5;  // blades end 5 m from the eye, 10 m above the grass
  EXPECT_EQ(runs(view), P{});
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render

namespace kelvview::render {
namespace {

// A map of w x h texels of `texel` m from the origin (0, 0), with turf (255)
// where `turf` says.
scene::GrassEdges edge_map(uint32_t w, uint32_t h, float texel,
                           const std::function<bool(uint32_t, uint32_t)>& turf) {
  scene::GrassEdges e{.texels = std::vector<uint8_t>(size_t(w) * h),
                      .width = w,
                      .height = h,
                      .texel = texel,
                      .origin = {0, 0},
                      .scale = 2};
  for (uint32_t z = 0; z < h; ++z)
    for (uint32_t x = 0; x < w; ++x) e.texels[size_t(z) * w + x] = turf(x, z) ? 255 : 0;
  return e;
}

// The grass square 0..s in x and z at height y, as two triangles.
std::vector<Vertex> grass_square(float s, float y = 0) {
  std::vector<Vertex> out;
  for (const auto& [vx, vz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
    Vertex v = grass_vertex(s * float(vx), s * float(vz));
    v.pos[1] = y;
    out.push_back(v);
  }
  return out;
}

// The tiles of a map hold turf where one of its texels does, each as the box
// where a shell can read it: the tile widened for the map's filter, out to
// the grass at the map's border, over the heights of the grass near it.
TEST(RenderGrass, TurfTilesAreTheMapsTilesThatHoldTurf) {
  constexpr float T = 0.5f, S = TURF_TILE * T;  // a texel and a tile, m
  constexpr float PAD = TURF_FILTER_TEXELS * T;
  const std::vector<Vertex> grass = grass_square(3 * S, 1);
  // 3 x 3 tiles; turf in the middle tile's last texel and the corner tile.
  auto e = edge_map(3 * TURF_TILE, 3 * TURF_TILE, T, [](uint32_t x, uint32_t z) {
    return (x == 2 * TURF_TILE - 1 && z == 2 * TURF_TILE - 1) || (x == 0 && z == 0);
  });
  const auto t = turf_tiles(grass, e, 0.3f);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->lift, 0.3f);
  ASSERT_EQ(t->with_fill.size(), 2u);
  // The boxes hold the turf texels only, over the grass's height.
  const float LO = float(1 - TURF_MARGIN), HI = float(1 + TURF_MARGIN);
  const TurfTile& corner = t->with_fill[0];  // on the border: out to the grass there
  EXPECT_EQ(corner.lo, (std::array<float, 3>{-PAD, LO, -PAD}));
  EXPECT_EQ(corner.hi, (std::array<float, 3>{T + PAD, HI, T + PAD}));
  const TurfTile& middle = t->with_fill[1];
  EXPECT_EQ(middle.lo, (std::array<float, 3>{2 * S - T - PAD, LO, 2 * S - T - PAD}));
  EXPECT_EQ(middle.hi, (std::array<float, 3>{2 * S + PAD, HI, 2 * S + PAD}));
  EXPECT_EQ(t->without_fill.size(), 2u);
  // A fill piece clears the corner; with the fill off it is turf again.
  e.texels[0] = 0;
  e.under_fill.emplace_back(0, uint8_t{200});
  const auto f = turf_tiles(grass, e, 0.3f);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->with_fill.size(), 1u);
  EXPECT_EQ(f->without_fill.size(), 2u);
  // Grass wider than the map: the border tiles reach out to it.
  std::vector<Vertex> wide = grass_square(5 * S, 1);
  for (Vertex& v : wide) v.pos[0] -= S, v.pos[2] -= S;
  const auto w = turf_tiles(wide, e, 0.3f);
  ASSERT_TRUE(w.has_value());
  ASSERT_EQ(w->without_fill.size(), 2u);
  EXPECT_EQ(w->without_fill[0].lo, (std::array<float, 3>{-S, LO, -S}));
  // No turf, no tiles; an unusable map or grass gives none at all.
  EXPECT_TRUE(turf_tiles(grass, edge_map(8, 8, T, [](auto, auto) { return false; }), 0.3f)
                  ->with_fill.empty());
  e.texel = 0;
  EXPECT_FALSE(turf_tiles(grass, e, 0.3f).has_value());
  e.texel = T;
  wide[4].pos[1] = NAN;
  EXPECT_FALSE(turf_tiles(wide, e, 0.3f).has_value());
}

// A box's heights are those of the grass within the lift of its turf, not
// of whole triangles that pass near it: a ramp (y = x) over 12 m and a
// triangle whose bounds, but not itself, reach a turf tile.
TEST(RenderGrass, TurfBoxesTakeTheHeightsOfTheGrassNearTheTurfOnly) {
  constexpr float T = 0.5f, PAD = TURF_FILTER_TEXELS * T, LIFT = 0.3f;
  const double R = double(LIFT) + TURF_MARGIN;  // how far from the box a base may lie
  std::vector<Vertex> ramp = grass_square(12);
  for (Vertex& v : ramp) v.pos[1] = v.pos[0];
  // Turf in texels 9..10 of x and z (metres 4.5..5.5), inside one tile.
  const auto e = edge_map(
      24, 24, T, [](uint32_t x, uint32_t z) { return x >= 9 && x <= 10 && z >= 9 && z <= 10; });
  const auto t = turf_tiles(ramp, e, LIFT);
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->with_fill.size(), 1u);
  const TurfTile& b = t->with_fill[0];
  EXPECT_EQ(b.lo[0], 9 * T - PAD);
  EXPECT_EQ(b.hi[0], 11 * T + PAD);
  EXPECT_NEAR(b.lo[1], 9 * T - PAD - R - TURF_MARGIN, 1e-5);
  EXPECT_NEAR(b.hi[1], 11 * T + PAD + R + TURF_MARGIN, 1e-5);
  // The triangle (0, 0), (12, 0), (0, 12): the turf round (10.75, 10.75)
  // lies 4.5 m past its long edge.
  std::vector<Vertex> half(ramp.begin(), ramp.begin() + 3);
  half[1].pos = {12, 0, 0};
  half[2].pos = {0, 0, 12};
  for (Vertex& v : half) v.pos[1] = 0;
  const auto far = edge_map(24, 24, T, [](uint32_t x, uint32_t z) { return x == 21 && z == 21; });
  ASSERT_TRUE(turf_tiles(half, far, LIFT).has_value());
  EXPECT_TRUE(turf_tiles(half, far, LIFT)->with_fill.empty());
  EXPECT_EQ(turf_tiles(ramp, far, LIFT)->with_fill.size(), 1u);
}

// A perspective view from (0, 2, 0) looking along +z (90 degrees wide, near
// 0.1 m; clip z and w from the depth).
Mat4 looking_along_z() {
  const float n = 0.1f, f = 1000;
  // Columns: x, y, z, w.
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), 1, 0, -2, -n * f / (f - n), 0};
}

TEST(RenderGrass, TurfRectsCoverTheScreenTilesOfTheTurfInView) {
  constexpr uint32_t W = 320, H = 192;  // 10 x 6 screen tiles
  const Mat4 m = looking_along_z();
  const std::array<float, 3> eye = {0, 2, 0};
  struct Case {
    const char* what;
    std::vector<TurfTile> tiles;
    float reach;
    std::vector<ScissorRect> rects;
  };
  // A box 1 m across on the ground 10 m ahead: x -0.5..0.5 over w 10..11
  // spans pixels 152..168, across the tiles' edge at 160; 2 m under the
  // eye it lies 0.18..0.2 of the half height under the middle: pixel rows
  // 113..116, in tile row 3.
  const TurfTile ahead{{-0.5f, 0, 10}, {0.5f, 0, 11}};
  const ScissorRect ahead_rect{128, 96, 64, 32};
  for (const Case& c : std::vector<Case>{
           {"a tile ahead", {ahead}, 0, {ahead_rect}},
           {"within reach", {ahead}, 20, {ahead_rect}},
           {"beyond reach", {ahead}, 5, {}},
           {"behind the eye", {{{-0.5f, 0, -11}, {0.5f, 0, -10}}}, 0, {}},
           {"beside the view", {{{-40, 0, 10}, {-30, 0, 11}}}, 0, {}},
           // Turf left and right of the middle (pixels 64..87 and 233..256):
           // two rectangles, the ground between them left out.
           {"on both sides",
            {{{-6, 0, 10}, {-5, 0, 11}}, {{5, 0, 10}, {6, 0, 11}}},
            0,
            {{32, 96, 64, 32}, {224, 96, 64, 32}}},
           // From beside the eye out ahead: the ground from 5 m ahead
           // (x -5..-1 there: pixels 0..128, row 134) down to the view's
           // left edge and its foot.
           {"across the eye's plane", {{{-5, 0, -5}, {-1, 0, 5}}}, 0, {{0, 128, 160, 64}}},
           // From behind the eye to 3 m ahead, 0.5 m to its left and 5 m
           // to its right: its picture reaches far to the left below the
           // view (where the box passes the eye), but on the target it
           // starts at x -0.29 of the half width (pixel 114) at the foot,
           // from its near end's top at -0.17 (row 160).
           {"beside and under the eye", {{{-0.5f, 0, -5}, {5, 0, 3}}}, 0, {{96, 128, 224, 64}}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(turf_rects(c.tiles, m, eye, c.reach, 0, W, H), c.rects);
  }
  // A lift of 2 m raises the box's top to the eye's height (the middle row,
  // pixel 96) and lowers its foot to 4 m under the eye (pixel 134 at 10 m).
  EXPECT_EQ(turf_rects(std::vector{ahead}, m, eye, 0, 2, W, H),
            (std::vector<ScissorRect>{{128, 64, 64, 96}}));
}

// Tiles scattered over the view give at most TURF_RECTS_MAX rectangles,
// apart from each other, that hold every screen tile one tile covers.
TEST(RenderGrass, TurfRectsAreFewAndApartAndHoldEveryTile) {
  constexpr uint32_t W = 640, H = 400;
  const Mat4 m = looking_along_z();
  std::vector<TurfTile> tiles;
  for (int k = 0; k < 40; ++k) {
    const float x = float((k * 37) % 41 - 20), z = float(4 + (k * 13) % 60);
    tiles.push_back({{x, 0, z}, {x + 0.5f, 0, z + 0.5f}});
  }
  const auto rects = turf_rects(tiles, m, {0, 2, 0}, 0, 0, W, H);
  ASSERT_FALSE(rects.empty());
  EXPECT_LE(rects.size(), TURF_RECTS_MAX);
  std::vector<int> cover(size_t(W) * H, 0);
  for (const ScissorRect& r : rects) {
    ASSERT_LE(r.x + r.width, W);
    ASSERT_LE(r.y + r.height, H);
    for (uint32_t y = r.y; y < r.y + r.height; ++y)
      for (uint32_t x = r.x; x < r.x + r.width; ++x) ++cover[size_t(y) * W + x];
  }
  for (int c : cover) ASSERT_LE(c, 1);
  for (const TurfTile& t : tiles) {
    const auto one = turf_rects(std::vector{t}, m, {0, 2, 0}, 0, 0, W, H);
    for (const ScissorRect& r : one)
      for (uint32_t y = r.y; y < r.y + r.height; ++y)
        for (uint32_t x = r.x; x < r.x + r.width; ++x)
          ASSERT_EQ(cover[size_t(y) * W + x], 1) << x << "," << y;
  }
}

// The shells drawn within the turf's rectangles give the same picture as
// over the whole target, where turf grows in only part of the map.
TEST(RenderGrass, ShellsWithinTheTurfRectsDrawTheWholePicture) {
  constexpr uint32_t S = 128;  // 4 x 4 screen tiles over the unit square
  Gpu& g = gpu();
  Globals view = grass_view(4, 20);
  view.grass_n = {0, 2, 0, 0};    // an edge map of 2 m
  view.grass_map = {0, 0, 1, 1};  // over the unit square
  scene::Scene s;
  s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
  s.grass = grass_square(1);
  s.grass_rows.push_back(grass_row(view));
  // 64 x 64 texels, 4 x 4 tiles: turf in a corner patch round (0.1, 0.1).
  s.grass_edges = edge_map(64, 64, 1.0f / 64, [](uint32_t x, uint32_t z) {
    return x >= 3 && x < 10 && z >= 3 && z < 10;
  });
  g.install_scene(s);
  ASSERT_TRUE(g.scene()->turf.has_value());
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  RemasterView v;
  v.graphics_mode = GraphicsMode::Remaster;
  auto enc = g.device.create_command_encoder();
  const GrassPlan plan = g.prepare_grass(enc, v, choice_of(v, view), Frame{}, view, false);
  render_test::submit(enc);
  ASSERT_NE(plan.turf, nullptr);
  const auto rects = turf_rects(*plan.turf, plan.view_proj, plan.eye, plan.reach, plan.lift, S, S);
  // The patch's texels (0.05..0.16 m, 0.02..0.19 with the filter's reach)
  // lie in the first screen tile.
  EXPECT_EQ(rects, (std::vector<ScissorRect>{{0, 0, 32, 32}}));
  auto draw = [&](const GrassPlan& p) {
    auto out = render_test::target(S, S);
    auto e = g.device.create_command_encoder();
    auto pass =
        e.begin_render_pass({.color_attachments = {{.view = out.create_view()}},
                             .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                 .view = g.depth_target(S, S)}});
    pass.set_bind_group(1, g.anisotropic[0]);
    pass.set_bind_group(2, g.init_car_shadow().group);
    g.draw_grass(pass, p, g.init_pipelines_for(g.format, 1), 1, g.format, S, S);
    pass.end();
    render_test::submit(e);
    return render_test::read_rgba8(out);
  };
  GrassPlan whole = plan;
  whole.turf = nullptr;
  const auto full = draw(whole);
  EXPECT_GT(lit_pixels(full), 30);  // blades over the turf patch
  EXPECT_EQ(draw(plan), full);
  // Blades that end 30 m from the eye stand at most two thirds of their
  // height 10 m off: the upper two of the four shells leave no pixel and
  // are not drawn.
  view.grass[1][0] = 30;
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  auto e = g.device.create_command_encoder();
  const GrassPlan near = g.prepare_grass(e, v, choice_of(v, view), Frame{}, view, false);
  render_test::submit(e);
  ASSERT_NE(near.turf, nullptr);
  ASSERT_EQ(near.reaches.size(), 4u);
  const auto sets =
      turf_rect_sets(*near.turf, near.view_proj, near.eye, near.reaches, near.lift, S, S);
  EXPECT_FALSE(sets[1].empty());
  EXPECT_TRUE(sets[2].empty());
  EXPECT_TRUE(sets[3].empty());
  GrassPlan near_whole = near;
  near_whole.turf = nullptr;
  const auto near_full = draw(near_whole);
  EXPECT_GT(lit_pixels(near_full), 10);  // the lower shells still stand
  EXPECT_LT(lit_pixels(near_full), lit_pixels(full));
  EXPECT_EQ(draw(near), near_full);
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Instance i of a body with n shells stands at h = (i + 1) / n of its
// height, and a blade at distance d at most 1 - d / reach of it: past
// (1 - h) x reach no blade reaches the shell. Across bodies the farthest
// counts; a body's count rounds half to even as the shader's does.
TEST(RenderGrass, ShellReachesEndWhereTheBladesFallBelowTheShell) {
  const auto rows = [](std::vector<std::pair<float, float>> bodies) {
    std::vector<std::array<float, 4>> out;
    for (const auto& [shells, reach] : bodies) {
      out.push_back({0.3f, 10, 1.3f, shells});
      out.push_back({reach, 0, 0.5f, 1});
      out.push_back({1, 1, 1, 0});
      out.push_back({1, 1, 1, 0});
      out.push_back({20, 0.05f, 35, 0});
    }
    return out;
  };
  const auto m = [](float d) { return d * 1.001f + 0.01f; };
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> bodies;
    uint32_t shells;
    std::vector<float> reaches;
  };
  for (const Case& c : std::vector<Case>{
           {"four shells, 80 m", {{4, 80}}, 4, {m(60), m(40), m(20), m(0)}},
           {"a reach under 1 m counts as 1 m", {{2, 0.2f}}, 2, {m(0.5f), m(0)}},
           {"the farther body's",
            {{4, 80}, {2, 200}},
            4,
            {m(100), m(40), m(20), m(0)}},  // the second body has two shells only
           {"2.5 shells are 2", {{2.5f, 10}}, 2, {m(5), m(0)}},
           {"3.5 shells are 4", {{3.5f, 10}}, 4, {m(7.5f), m(5), m(2.5f), m(0)}},
           {"no bodies", {}, 2, {m(0), m(0)}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shell_reaches(rows(c.bodies), c.shells), c.reaches);
  }
}

}  // namespace
}  // namespace kelvview::render
