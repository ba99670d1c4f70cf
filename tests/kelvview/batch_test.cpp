#include "kelvview/ui/batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

#include "raster.hpp"

using namespace kelvview::ui;
using kelvview::ui::vector::Mesh;

namespace {

const Colour GREEN{0, 1, 0, 1};

// One Ui for the whole suite: its atlas is 64 MiB.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

}  // namespace

TEST(Canvas, ForWindow) {
  Canvas c = Canvas::for_window(1920, 1080);
  EXPECT_NEAR(c.w, 853.333f, 1e-3);
  EXPECT_EQ(c.h, 480);
  EXPECT_FALSE(c.stretch);
  Canvas z = Canvas::for_window(800, 0);
  EXPECT_EQ(z.w, 384000);
  EXPECT_EQ(z.h, 480);
}

TEST(Canvas, MappingOntoWindow) {
  struct Case {
    Canvas canvas;
    uint32_t W, H;
    std::array<float, 4> xform;  // scale x, offset x, offset y, scale y
  };
  const Case cases[] = {
      {MENU, 1920, 1080, {2.7f, 96, 0, 2.7f}},
      {MENU, 1280, 800, {2, 0, 0, 2}},
      {MOVIE, 640, 800, {1, 0, 160, 1}},
      {Canvas{640, 400, true}, 1920, 1080, {3, 0, 0, 2.7f}},
      {Canvas::for_window(1280, 720), 1280, 720, {1.5f, 0, 0, 1.5f}},
  };
  for (const auto& c : cases) {
    auto x = c.canvas.xform(c.W, c.H);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(x[i], c.xform[i], 1e-3) << c.W << "x" << c.H << " " << i;
  }
}

TEST(Batch, Constructors) {
  const Ui& ui = shared_ui();
  auto a = Batch::create(ui, MENU);
  EXPECT_TRUE(a.sdf);
  EXPECT_EQ(a.opacity, 1);
  EXPECT_EQ(a.clip, (std::array<float, 4>{0, 0, 0, 0}));
  auto b = Batch::with_opacity(ui, MENU, 0.75f);
  EXPECT_TRUE(b.sdf);
  EXPECT_EQ(b.opacity, 0.75f);
  EXPECT_EQ(a.sdf, b.sdf);  // one field atlas shared by every batch
  EXPECT_FALSE(Batch::for_hud(ui, MENU, false).sdf);
  EXPECT_TRUE(Batch::for_hud(ui, MENU, true).sdf);
}

TEST(Batch, RectVerticesAndPatchCoordinates) {
  auto b = Batch::for_hud(shared_ui(), MENU, false);
  b.clip = {320, 200, -50, -50};
  b.rect(10, 20, 30, 40, GREEN);
  ASSERT_EQ(b.vertices.size(), 6u);
  const std::array<float, 2> expect_pos[6] = {{10, 20}, {40, 20}, {40, 60},
                                              {10, 20}, {40, 60}, {10, 60}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(b.vertices[i].pos, expect_pos[i]) << i;
    EXPECT_EQ(b.vertices[i].color, GREEN);
    EXPECT_EQ(b.vertices[i].clip, b.clip);  // copied from the batch
    EXPECT_EQ(b.vertices[i].aux, (std::array<float, 4>{0, 0, 0, 0}));
  }
  // The inner half of the 4 x 4 white patch at (0, 0): texels 1 to 3.
  EXPECT_FLOAT_EQ(b.vertices[0].uv[0], 1.0f / 4096);
  EXPECT_FLOAT_EQ(b.vertices[2].uv[0], 3.0f / 4096);
  EXPECT_FLOAT_EQ(b.vertices[2].uv[1], 3.0f / 4096);
}

TEST(Batch, TriangleGradientLine) {
  auto b = Batch::for_hud(shared_ui(), MENU, false);
  b.triangle({0, 0}, {10, 0}, {0, 10}, GREEN);
  ASSERT_EQ(b.vertices.size(), 3u);
  EXPECT_EQ(b.vertices[1].pos, (std::array<float, 2>{10, 0}));
  EXPECT_FLOAT_EQ(b.vertices[0].uv[0], 2.0f / 4096);  // centre of the patch
  b.rect_gradient(0, 0, 10, 10, {1, 0, 0, 1}, {0, 0, 1, 1});
  ASSERT_EQ(b.vertices.size(), 9u);
  EXPECT_EQ(b.vertices[3 + 1].color, (Colour{1, 0, 0, 1}));  // top right
  EXPECT_EQ(b.vertices[3 + 2].color, (Colour{0, 0, 1, 1}));  // bottom right
  EXPECT_EQ(b.vertices[3 + 5].color, (Colour{0, 0, 1, 1}));  // bottom left

  b.clear();
  b.line({0, 0}, {10, 0}, 4, GREEN);
  ASSERT_EQ(b.vertices.size(), 6u);
  // a + n, b + n, b - n, a + n, b - n, a - n with n = (0, 2).
  EXPECT_EQ(b.vertices[0].pos, (std::array<float, 2>{0, 2}));
  EXPECT_EQ(b.vertices[1].pos, (std::array<float, 2>{10, 2}));
  EXPECT_EQ(b.vertices[2].pos, (std::array<float, 2>{10, -2}));
  EXPECT_EQ(b.vertices[5].pos, (std::array<float, 2>{0, -2}));

  b.clear();
  b.line({5, 5}, {5, 5}, 4, GREEN);  // ends coincide: six vertices on one point
  ASSERT_EQ(b.vertices.size(), 6u);
  for (const auto& v : b.vertices) EXPECT_EQ(v.pos, (std::array<float, 2>{5, 5}));
}

TEST(Batch, Letterbox) {
  auto b = Batch::for_hud(shared_ui(), MENU, false);
  b.letterbox(1920, 1080, {0, 0, 0, 1});
  ASSERT_EQ(b.vertices.size(), 12u);  // left and right bars only
  float bar = 96 / 2.7f;
  EXPECT_NEAR(b.vertices[0].pos[0], -bar, 1e-3);  // left bar's top left
  EXPECT_NEAR(b.vertices[1].pos[0], 0, 1e-3);     // its top right at the canvas edge
  EXPECT_NEAR(b.vertices[2].pos[1], 400, 1e-3);   // 400 units high
  EXPECT_NEAR(b.vertices[6].pos[0], 640, 1e-3);   // right bar starts at w
  EXPECT_NEAR(b.vertices[7].pos[0], 640 + bar, 1e-3);

  auto tall = Batch::for_hud(shared_ui(), MENU, false);
  tall.letterbox(640, 800, {0, 0, 0, 1});
  ASSERT_EQ(tall.vertices.size(), 12u);  // top and bottom bars of 200 units
  EXPECT_NEAR(tall.vertices[0].pos[1], -200, 1e-3);
  EXPECT_NEAR(tall.vertices[6].pos[1], 400, 1e-3);
  EXPECT_NEAR(tall.vertices[8].pos[1], 600, 1e-3);

  auto same = Batch::for_hud(shared_ui(), MENU, false);
  same.letterbox(1280, 800, {0, 0, 0, 1});
  EXPECT_TRUE(same.vertices.empty());
  auto stretched = Batch::for_hud(shared_ui(), Canvas{640, 400, true}, false);
  stretched.letterbox(1920, 1080, {0, 0, 0, 1});
  EXPECT_TRUE(stretched.vertices.empty());
}

TEST(Batch, MeshKeepsItsSharedVerticesAndSetsEffect) {
  Mesh m;
  m.gradient_rect(0, 0, 10, 10,
                  {Colour{1, 0, 0, 1}, Colour{0, 1, 0, 1}, Colour{0, 0, 1, 1}, Colour{1, 1, 1, 1}});
  m.glow_fill({{{0, 0}, {5, 0}, {5, 5}}}, 1, GREEN);
  auto plain = Batch::for_hud(shared_ui(), MENU, false);
  plain.rect(20, 20, 5, 5, GREEN);  // the mesh lands after what is there
  plain.clip = {1, 2, 3, 4};
  plain.mesh(m);
  // One vertex per mesh vertex; the indices name them past the rectangle.
  ASSERT_EQ(plain.vertices.size(), 6 + m.verts.size());
  ASSERT_EQ(plain.indices.size(), 6 + m.indices.size());
  ASSERT_EQ(plain.glow.size(), m.glow_verts.size());
  ASSERT_EQ(plain.glow_indices, m.glow_indices);
  for (size_t k = 0; k < m.indices.size(); ++k) {
    const auto& v = plain.vertices[plain.indices[6 + k]];
    EXPECT_EQ(plain.indices[6 + k], 6 + m.indices[k]);
    EXPECT_EQ(v.pos, m.verts[m.indices[k]].pos);
    EXPECT_EQ(v.color, m.verts[m.indices[k]].colour);
    EXPECT_EQ(v.aux[3], 0);
    EXPECT_EQ(v.clip, plain.clip);
  }
  auto modern = Batch::with_opacity(shared_ui(), MENU, 1);
  modern.mesh(m);
  for (const auto& v : modern.vertices) EXPECT_EQ(v.aux[3], -6);
  for (const auto& v : modern.glow) EXPECT_EQ(v.aux[3], -6);
  // A layer without triangles adds no vertices either.
  Mesh loose;
  loose.verts.push_back({GREEN, {1, 1}});
  auto none = Batch::for_hud(shared_ui(), MENU, false);
  none.mesh(loose);
  EXPECT_TRUE(none.vertices.empty());
  EXPECT_TRUE(none.indices.empty());
}

TEST(Batch, MovedMeshIsTheMeshMovedInBothLayers) {
  Mesh m;
  m.gradient_rect(0, 0, 10, 10,
                  {Colour{1, 0, 0, 1}, Colour{0, 1, 0, 1}, Colour{0, 0, 1, 1}, Colour{1, 1, 1, 1}});
  m.glow_fill({{{0, 0}, {5, 0}, {5, 5}}}, 1, GREEN);
  auto plain = Batch::with_opacity(shared_ui(), MENU, 1);
  auto moved = Batch::with_opacity(shared_ui(), MENU, 1);
  for (auto* b : {&plain, &moved}) b->rect(20, 20, 5, 5, GREEN);
  plain.mesh(m);
  moved.mesh_moved(m, {30, -4});
  EXPECT_EQ(moved.indices, plain.indices);
  EXPECT_EQ(moved.glow_indices, plain.glow_indices);
  for (const auto& [a, b] :
       {std::pair{&plain.vertices, &moved.vertices}, std::pair{&plain.glow, &moved.glow}}) {
    ASSERT_EQ(a->size(), b->size());
    const size_t first = a == &plain.vertices ? 6 : 0;  // the rectangle stays put
    for (size_t k = 0; k < a->size(); ++k) {
      const auto& p = (*a)[k];
      const auto& q = (*b)[k];
      const std::array<float, 2> want =
          k < first ? p.pos : std::array<float, 2>{p.pos[0] + 30, p.pos[1] - 4};
      EXPECT_EQ(q.pos, want) << k;
      EXPECT_EQ(q.color, p.color);
      EXPECT_EQ(q.uv, p.uv);
      EXPECT_EQ(q.aux, p.aux);
    }
  }
}

// Whatever a frame draws, the lists stay whole triangles of their own
// vertices, and the primitives that are not meshes keep one vertex an index,
// in order, as a plain triangle list.
TEST(Batch, IndicesStayWholeTrianglesOfTheirOwnList) {
  Mesh m;
  m.soft_fill({{{0, 0}, {40, 0}, {40, 30}, {0, 30}}}, 4, GREEN);
  m.glow_stroke({{{0, 0}, {40, 0}, {40, 30}}}, false, 2, 3, GREEN);
  auto b = Batch::create(shared_ui(), MENU);
  b.rect(0, 0, 10, 10, GREEN);
  b.mesh(m);
  b.triangle({0, 0}, {1, 0}, {0, 1}, GREEN);
  b.mesh(m);
  b.line({0, 0}, {10, 10}, 2, GREEN);
  b.text(kelvview::ui::font::HudFont::Label, "Ab", 10, 10, TextStyle{});
  for (const auto& [verts, indices] :
       {std::pair{&b.vertices, &b.indices}, std::pair{&b.glow, &b.glow_indices}}) {
    ASSERT_FALSE(indices->empty());
    EXPECT_EQ(indices->size() % 3, 0u);
    for (uint32_t i : *indices) ASSERT_LT(i, verts->size());
  }
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(b.indices[k], k);
  const size_t tail = 6 * 3;  // the line and two glyph quads
  for (size_t k = 0; k < tail; ++k) {
    EXPECT_EQ(b.indices[b.indices.size() - tail + k], b.vertices.size() - tail + k);
  }
  const UiLayer layer = Batch(b).into_layer();
  EXPECT_EQ(layer.indices, b.indices);
  EXPECT_EQ(layer.glow_indices, b.glow_indices);
  b.clear();
  EXPECT_TRUE(b.vertices.empty() && b.indices.empty() && b.glow.empty() && b.glow_indices.empty());
}

TEST(Batch, RotateSince) {
  auto b = Batch::for_hud(shared_ui(), MENU, false);
  b.rect(0, 0, 10, 10, GREEN);
  auto before = b.vertices;
  b.rotate_since(b.vertices.size(), {0, 0}, 1.0f);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(b.vertices[i].pos, before[i].pos);
  size_t start = b.vertices.size();
  b.rect(10, 0, 10, 10, GREEN);
  b.rotate_since(start, {10, 0}, std::numbers::pi_v<float> / 2);
  for (size_t i = 0; i < start; ++i) EXPECT_EQ(b.vertices[i].pos, before[i].pos);
  // (20, 0) about (10, 0) by a quarter turn goes to (10, 10) (clockwise on screen).
  EXPECT_NEAR(b.vertices[start + 1].pos[0], 10, 1e-5);
  EXPECT_NEAR(b.vertices[start + 1].pos[1], 10, 1e-5);
  EXPECT_EQ(b.vertices[start + 1].uv, before[1].uv);
  b.rotate_since(0, {0, 0}, std::numbers::pi_v<float>);
  EXPECT_NEAR(b.vertices[1].pos[0], -10, 1e-5);
}

TEST(Batch, SdfQuad) {
  kelvview::ui::sdf::SdfTile tile{.x = 100, .y = 0, .w = 88, .h = 120, .src_w = 16, .src_h = 24};
  auto none = Batch::for_hud(shared_ui(), MENU, false);
  none.sdf_quad(tile, {0, 0, 32, 48}, GREEN, {0, 0, 0, 2}, 48, 0);
  EXPECT_TRUE(none.vertices.empty());

  auto b = Batch::create(shared_ui(), MENU);
  b.sdf_quad(tile, {10, 20, 32, 48}, GREEN, {1, 0, 0, 2.5f}, 68, 0.5f);
  ASSERT_EQ(b.vertices.size(), 6u);
  // 2 canvas units per source pixel: the quad grows by 6 units on every side.
  // Top is 54 above the baseline (shifted right 27); bottom 6 below (left 3).
  const auto& tl = b.vertices[0];
  const auto& br = b.vertices[2];
  const auto& bl = b.vertices[5];
  EXPECT_FLOAT_EQ(tl.pos[0], 4 + 27);
  EXPECT_FLOAT_EQ(tl.pos[1], 14);
  EXPECT_FLOAT_EQ(br.pos[0], 48 - 3);
  EXPECT_FLOAT_EQ(br.pos[1], 74);
  EXPECT_FLOAT_EQ(bl.pos[0], 4 - 3);
  EXPECT_FLOAT_EQ(tl.uv[0], 100.0f / 2048);
  EXPECT_FLOAT_EQ(br.uv[0], 188.0f / 2048);
  EXPECT_FLOAT_EQ(br.uv[1], 120.0f / float(b.sdf->height));
  EXPECT_EQ(tl.aux, (std::array<float, 4>{1, 0, 0, 2.5f}));
  EXPECT_EQ(tl.color, GREEN);
}

TEST(Batch, IntoLayer) {
  auto b = Batch::create(shared_ui(), Canvas::for_window(1280, 720));
  b.rect(0, 0, 1, 1, GREEN);
  UiLayer layer = std::move(b).into_layer();
  EXPECT_EQ(layer.vertices.size(), 6u);
  EXPECT_TRUE(layer.sdf);
  EXPECT_NEAR(layer.canvas.w, 853.333f, 1e-3);
  auto hud = Batch::for_hud(shared_ui(), MENU, false);
  EXPECT_FALSE(std::move(hud).into_layer().sdf);
}

TEST(Batch, CanvasAndLetterboxCoverTheWindowOnce) {
  // The canvas rectangle plus the bars, mapped to window pixels, covers every
  // pixel exactly once for letterboxed, pillarboxed, matching and stretched cases.
  struct Case {
    Canvas canvas;
    uint32_t W, H;
  };
  const Case cases[] = {{MENU, 192, 108},
                        {MENU, 100, 160},
                        {MENU, 160, 100},
                        {MOVIE, 170, 90},
                        {Canvas{640, 400, true}, 150, 150}};
  for (const auto& c : cases) {
    auto b = Batch::for_hud(shared_ui(), c.canvas, false);
    b.rect(0, 0, c.canvas.w, c.canvas.h, GREEN);
    b.letterbox(c.W, c.H, {0, 0, 0, 1});
    auto [sx, ox, oy, sy] = c.canvas.xform(c.W, c.H);
    raster::Image img(int(c.W), int(c.H), 0, 0, 1);
    auto win = [&](const UiVertex& v) { return Point{v.pos[0] * sx + ox, v.pos[1] * sy + oy}; };
    Colour opaque{1, 1, 1, 1};
    for (size_t t = 0; t + 2 < b.vertices.size(); t += 3) {
      img.triangle(win(b.vertices[t]), win(b.vertices[t + 1]), win(b.vertices[t + 2]), opaque,
                   opaque, opaque);
    }
    EXPECT_EQ(*std::min_element(img.hits.begin(), img.hits.end()), 1) << c.W << "x" << c.H;
    EXPECT_EQ(img.max_hits(), 1) << c.W << "x" << c.H;
  }
}

// A batch takes over the room of the lists that drawn layers and finished
// batches left on its thread, oldest first, emptied; at most eight are kept.
// Run on a thread of its own so that no other test's lists are in the pool.
TEST(Batch, NewBatchesTakeOverTheRoomOfRecycledLists) {
  std::thread([] {
    auto filled = [](int rects) {
      auto b = Batch::for_hud(shared_ui(), MENU, false);
      for (int i = 0; i < rects; ++i) b.rect(float(i), 0, 1, 1, GREEN);
      return std::move(b).into_layer();
    };
    UiLayer small = filled(2), big = filled(500);
    const UiVertex* small_at = small.vertices.data();
    const UiVertex* big_at = big.vertices.data();
    const size_t big_room = big.vertices.capacity();
    recycle_layer(std::move(small));
    recycle_layer(std::move(big));
    auto a = Batch::for_hud(shared_ui(), MENU, false);
    auto b = Batch::for_hud(shared_ui(), MENU, false);
    EXPECT_EQ(a.vertices.data(), small_at);
    EXPECT_EQ(b.vertices.data(), big_at);
    EXPECT_EQ(b.vertices.capacity(), big_room);
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_TRUE(b.indices.empty());
    b.rect(1, 2, 3, 4, GREEN);
    ASSERT_EQ(b.vertices.size(), 6u);
    EXPECT_EQ(b.vertices[0].pos, (std::array<float, 2>{1, 2}));
    {
      auto c = Batch::for_hud(shared_ui(), MENU, false);  // the pool is empty: new lists
      EXPECT_EQ(c.vertices.capacity(), 0u);
      c.rect(0, 0, 1, 1, GREEN);
      const UiVertex* c_at = c.vertices.data();
      auto moved = std::move(c);  // the moved-from batch gives nothing back
      EXPECT_EQ(moved.vertices.data(), c_at);
    }
    EXPECT_NE(Batch::for_hud(shared_ui(), MENU, false).vertices.capacity(), 0u);
    std::vector<UiLayer> drawn;
    for (int i = 0; i < 10; ++i) drawn.push_back(filled(1));
    for (UiLayer& l : drawn) recycle_layer(std::move(l));
    std::vector<Batch> taken;
    for (int i = 0; i < 9; ++i) taken.push_back(Batch::for_hud(shared_ui(), MENU, false));
    for (int i = 0; i < 8; ++i) EXPECT_NE(taken[size_t(i)].vertices.capacity(), 0u) << i;
    EXPECT_EQ(taken[8].vertices.capacity(), 0u);
  }).join();
}
