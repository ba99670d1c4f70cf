#include "kelvview/render/grass.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kelvview/loading/threads.hpp"
#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

namespace {

// The override constants of every grass entry point but the shells'.
std::vector<gpu::ConstantEntry> blade_constants() {
  return {{"BLADE_MAX", double(ULTRA_MAX_BLADES)},
          {"BLADE_SLICES", double(BLADE_SLICES)},
          {"BLADE_GROUP", double(BLADE_GROUP)}};
}

}  // namespace

gpu::ShaderModule grass_module(const gpu::Device& d) {
  shaders::Source grass = shaders::source("grass.wgsl");
  std::string code = shaders::scene_source();
  code += '\n';
  code += grass.view();
  return d.create_shader_module({.label = "grass shader", .code = std::move(code)});
}

BladeGpu blade_resources(const gpu::Device& d, const Layouts& layouts,
                         const gpu::ShaderModule& module) {
  using U = gpu::BufferUsage;
  BladeGpu b;
  const auto compute = [&](const char* label, const char* entry) {
    return d.create_compute_pipeline(
        {.label = label,
         .layout = layouts.blade_placement,
         .compute = {.module = module, .entry_point = entry, .constants = blade_constants()}});
  };
  b.count = compute("grass blade count", "cs_blade_count");
  b.scan = compute("grass blade scan", "cs_blade_scan");
  b.placement = compute("grass blade placement", "cs_blades");
  b.records = d.create_buffer({.label = "grass blade records",
                               .size = uint64_t(ULTRA_MAX_BLADES) * sizeof(Blade),
                               .usage = U::Storage});
  const BladeArgs args;
  b.args = d.create_buffer_init({.label = "grass blade args",
                                 .size = sizeof args,
                                 .usage = U::Indirect | U::Storage | U::CopyDst},
                                bytes(args));
  b.read = d.create_bind_group({.label = "grass blades read",
                                .layout = layouts.grass_blades_read,
                                .entries = {{.binding = 3, .buffer = b.records}}});
  return b;
}

gpu::RenderPipeline blade_pipeline(const gpu::Device& d, const Layouts& layouts,
                                   const gpu::ShaderModule& module, uint32_t samples,
                                   gpu::TextureFormat format) {
  return d.create_render_pipeline(
      {.label = "grass blades",
       .layout = layouts.blade,
       .vertex = {.module = module, .entry_point = "vs_blade", .constants = blade_constants()},
       .primitive = {.topology = gpu::PrimitiveTopology::TriangleStrip,
                     .cull_mode = gpu::CullMode::None},
       .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                               .depth_write_enabled = true,
                                               .depth_compare = gpu::CompareFunction::LessEqual},
       .multisample = {.count = samples},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = "fs_blade",
                                      .constants = blade_constants(),
                                      .targets = {{.format = format}}}});
}

uint64_t blade_slot_bytes(uint64_t grass_bytes) {
  // 14 floats a vertex, as the placement reads the buffer: two header
  // words, two per (triangle, slice), then room for the keep bits of
  // BLADE_KEEP_BITS cells.
  const uint64_t triangles = grass_bytes / (3 * 14 * sizeof(float));
  return sizeof(uint32_t) * (2 + 2 * triangles * BLADE_SLICES + BLADE_KEEP_BITS / 32);
}

gpu::BindGroup blade_group(const gpu::Device& d, const Layouts& layouts, const gpu::Buffer& grass,
                           const BladeGpu& blades) {
  // The group keeps the slot buffer alive.
  auto slots = d.create_buffer({.label = "grass blade slots",
                                .size = blade_slot_bytes(grass.size()),
                                .usage = gpu::BufferUsage::Storage});
  return d.create_bind_group({.label = "grass blades",
                              .layout = layouts.grass_blades,
                              .entries = {{.binding = 1, .buffer = grass},
                                          {.binding = 2, .buffer = blades.records},
                                          {.binding = 3, .buffer = blades.args},
                                          {.binding = 4, .buffer = slots}}});
}

std::array<uint32_t, 3> blade_dispatch(uint64_t triangles) {
  const uint64_t x = std::min<uint64_t>(triangles, BLADE_DISPATCH_W);
  const uint64_t y = (triangles + BLADE_DISPATCH_W - 1) / BLADE_DISPATCH_W;
  return {uint32_t(x), uint32_t(std::min<uint64_t>(y, UINT32_MAX)), BLADE_SLICES};
}

void place_blades(gpu::CommandEncoder& encoder, const BladeGpu& blades,
                  const gpu::BindGroup& globals, const gpu::BindGroup& placement,
                  const gpu::BindGroup& edge, uint64_t triangles) {
  // Bytes 4-7: the instance count.
  encoder.clear_buffer(blades.args, offsetof(BladeArgs, instance_count), sizeof(uint32_t));
  const auto [x, y, z] = blade_dispatch(triangles);
  if (x == 0) return;
  // One pass a step: a pass's storage writes are seen by the next pass.
  const auto step = [&](const char* label, const gpu::ComputePipeline& pipeline,
                        std::array<uint32_t, 3> groups) {
    auto pass = encoder.begin_compute_pass({.label = label});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, globals);
    pass.set_bind_group(1, placement);
    pass.set_bind_group(3, edge);
    pass.dispatch_workgroups(groups[0], groups[1], groups[2]);
    pass.end();
  };
  step("grass blade count", blades.count, {x, y, z});
  step("grass blade scan", blades.scan, {1, 1, 1});
  step("grass blade placement", blades.placement, {x, y, z});
}

std::optional<TurfTiles> turf_tiles(std::span<const Vertex> grass, const scene::GrassEdges& e,
                                    float lift) {
  const uint64_t texels = uint64_t(e.width) * e.height;
  if (e.width == 0 || e.height == 0 || texels > e.texels.size() || !(e.texel > 0) ||
      !std::isfinite(e.texel) || !std::isfinite(e.origin[0]) || !std::isfinite(e.origin[1]) ||
      !(lift >= 0) || !std::isfinite(lift))
    return std::nullopt;
  constexpr float BIG = std::numeric_limits<float>::max();
  std::array<float, 3> glo = {BIG, BIG, BIG}, ghi = {-BIG, -BIG, -BIG};
  const size_t n = grass.size() / 3 * 3;
  for (size_t i = 0; i < n; ++i)
    for (size_t a = 0; a < 3; ++a) {
      if (!std::isfinite(grass[i].pos[a])) return std::nullopt;
      glo[a] = std::min(glo[a], grass[i].pos[a]);
      ghi[a] = std::max(ghi[a], grass[i].pos[a]);
    }
  TurfTiles out;
  out.lift = lift;
  if (n == 0) return out;
  const uint32_t tw = (e.width + TURF_TILE - 1) / TURF_TILE,
                 th = (e.height + TURF_TILE - 1) / TURF_TILE;
  const float side = e.texel * float(TURF_TILE), pad = e.texel * TURF_FILTER_TEXELS;
  // A fragment reads the map's texels within TURF_FILTER_TEXELS of where
  // it stands, and the clamped map repeats its border past it.
  const auto boxes_of = [&](std::span<const uint8_t> map) {
    std::vector<TurfTile> boxes(size_t(tw) * th);
    for (uint32_t j = 0; j < th; ++j)
      for (uint32_t i = 0; i < tw; ++i) {
        uint32_t x0 = UINT32_MAX, x1 = 0, z0 = UINT32_MAX, z1 = 0;
        for (uint32_t z = j * TURF_TILE; z < std::min((j + 1) * TURF_TILE, e.height); ++z)
          for (uint32_t x = i * TURF_TILE; x < std::min((i + 1) * TURF_TILE, e.width); ++x)
            if (map[size_t(z) * e.width + x] != 0) {
              x0 = std::min(x0, x), x1 = std::max(x1, x);
              z0 = std::min(z0, z), z1 = std::max(z1, z);
            }
        TurfTile& b = boxes[size_t(j) * tw + i];
        b.lo = {BIG, BIG, BIG};
        b.hi = {-BIG, -BIG, -BIG};
        if (x0 == UINT32_MAX) continue;  // no turf
        b.lo = {e.origin[0] + float(x0) * e.texel - pad, BIG,
                e.origin[1] + float(z0) * e.texel - pad};
        b.hi = {e.origin[0] + float(x1 + 1) * e.texel + pad, -BIG,
                e.origin[1] + float(z1 + 1) * e.texel + pad};
        if (x0 == 0) b.lo[0] = std::min(b.lo[0], glo[0]);
        if (x1 + 1 == e.width) b.hi[0] = std::max(b.hi[0], ghi[0]);
        if (z0 == 0) b.lo[2] = std::min(b.lo[2], glo[2]);
        if (z1 + 1 == e.height) b.hi[2] = std::max(b.hi[2], ghi[2]);
      }
    return boxes;
  };
  // The heights of the grass within the lift of each box: a shell fragment
  // stands at most the lift off its base point on a triangle, so the base
  // lies in the part of a triangle within the lift of the box (x and z),
  // and the box takes the heights of that part (a convex polygon: the
  // heights of its corners). TURF_MARGIN covers the clipping's rounding.
  const auto tile_of = [&](double at, float origin, uint32_t tiles) {
    const double t = std::floor((at - double(origin)) / double(side));
    return uint32_t(std::clamp(t, 0.0, double(tiles - 1)));
  };
  const double reach = double(lift) + TURF_MARGIN;
  using P3 = std::array<double, 3>;
  struct Poly {
    std::array<P3, 8> p;  // a triangle cut by four axis lines has at most 7 corners
    size_t n = 0;
  };
  // The part of `in` where coordinate `a` is at least `v` (`above`) or at most `v`.
  const auto cut = [](const Poly& in, size_t a, double v, bool above) {
    Poly out;
    for (size_t k = 0; k < in.n; ++k) {
      const P3 &p = in.p[k], &q = in.p[(k + 1) % in.n];
      const bool pin = above ? p[a] >= v : p[a] <= v, qin = above ? q[a] >= v : q[a] <= v;
      if (pin) out.p[out.n++] = p;
      if (pin != qin) {
        const double s = (v - p[a]) / (q[a] - p[a]);
        P3 x;
        for (size_t c = 0; c < 3; ++c) x[c] = p[c] + s * (q[c] - p[c]);
        x[a] = v;
        out.p[out.n++] = x;
      }
    }
    return out;
  };
  const auto tiles = [&](std::span<const uint8_t> map) {
    std::vector<TurfTile> boxes = boxes_of(map);
    // Bands of tile rows side by side: each box lies in one band, and its
    // heights are a minimum and a maximum, so the result does not depend on
    // the bands.
    constexpr uint32_t BAND_ROWS = 8;
    const uint32_t bands = (th + BAND_ROWS - 1) / BAND_ROWS;
    loading::run_tasks(bands, loading::loader_threads(), [&](size_t band_index) {
      const uint32_t row0 = uint32_t(band_index) * BAND_ROWS,
                     row1 = std::min(th, row0 + BAND_ROWS) - 1;
      for (size_t t = 0; t < n; t += 3) {
        Poly tri;
        double lz = INFINITY, hz = -INFINITY;
        for (size_t k = 0; k < 3; ++k) {
          const auto& p = grass[t + k].pos;
          tri.p[tri.n++] = {p[0], p[1], p[2]};
          lz = std::min(lz, double(p[2])), hz = std::max(hz, double(p[2]));
        }
        // One tile more each way: a border tile's box reaches past the map.
        const uint32_t j0 = std::max(row0, tile_of(lz - reach - side, e.origin[1], th)),
                       j1 = std::min(row1, tile_of(hz + reach + side, e.origin[1], th));
        for (uint32_t j = j0; j <= j1; ++j) {
          // The part of the triangle near the row's boxes (each within the
          // row's tiles widened by the pad, the border rows' out to the grass).
          double zl = double(e.origin[1]) + double(j) * side - pad,
                 zh = double(e.origin[1]) + double(j + 1) * side + pad;
          if (j == 0) zl = std::min(zl, double(glo[2]));
          if (j + 1 == th) zh = std::max(zh, double(ghi[2]));
          const Poly band = cut(cut(tri, 2, zl - reach, true), 2, zh + reach, false);
          if (band.n == 0) continue;
          double bl = INFINITY, bh = -INFINITY;
          for (size_t k = 0; k < band.n; ++k)
            bl = std::min(bl, band.p[k][0]), bh = std::max(bh, band.p[k][0]);
          const uint32_t i0 = tile_of(bl - reach - side, e.origin[0], tw),
                         i1 = tile_of(bh + reach + side, e.origin[0], tw);
          for (uint32_t i = i0; i <= i1; ++i) {
            TurfTile& b = boxes[size_t(j) * tw + i];
            if (!(b.lo[0] <= b.hi[0])) continue;  // no turf
            const Poly part = cut(cut(cut(cut(band, 2, double(b.lo[2]) - reach, true), 2,
                                          double(b.hi[2]) + reach, false),
                                      0, double(b.lo[0]) - reach, true),
                                  0, double(b.hi[0]) + reach, false);
            for (size_t k = 0; k < part.n; ++k) {
              b.lo[1] = std::min(b.lo[1], float(part.p[k][1] - TURF_MARGIN));
              b.hi[1] = std::max(b.hi[1], float(part.p[k][1] + TURF_MARGIN));
            }
          }
        }
      }
    });
    std::vector<TurfTile> list;
    for (const TurfTile& b : boxes)
      if (b.lo[1] <= b.hi[1]) list.push_back(b);  // turf that grass reaches
    return list;
  };
  std::vector<uint8_t> without(e.texels.begin(), e.texels.begin() + ptrdiff_t(texels));
  for (const auto& [k, value] : e.under_fill)
    if (k < texels) without[k] = value;
  out.with_fill = tiles({e.texels.data(), size_t(texels)});
  out.without_fill = e.under_fill.empty() ? out.with_fill : tiles(without);
  return out;
}

namespace {

// The scissor rectangles over the marked screen tiles (`marked`, cols x rows
// of them) of a width x height target.
std::vector<ScissorRect> marked_rects(const std::vector<uint8_t>& marked, uint32_t cols,
                                      uint32_t rows, uint32_t width, uint32_t height) {
  // Each row's runs of marked tiles (at most RUNS: the narrowest gaps
  // closed first); a run continues the rectangle of the same run in the
  // row above.
  struct Band {
    uint32_t r0, r1, c0, c1;  // rows r0..r1, columns c0..c1, inclusive
  };
  constexpr size_t RUNS = 4;
  std::vector<Band> bands;
  std::vector<size_t> open, next;
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t r = 0; r < rows; ++r) {
    runs.clear();
    for (uint32_t c = 0; c < cols; ++c) {
      if (!marked[size_t(r) * cols + c]) continue;
      if (!runs.empty() && runs.back().second + 1 == c)
        runs.back().second = c;
      else
        runs.emplace_back(c, c);
    }
    while (runs.size() > RUNS) {
      size_t k = 0;
      for (size_t i = 1; i + 1 < runs.size(); ++i)
        if (runs[i + 1].first - runs[i].second < runs[k + 1].first - runs[k].second) k = i;
      runs[k].second = runs[k + 1].second;
      runs.erase(runs.begin() + ptrdiff_t(k) + 1);
    }
    next.clear();
    for (const auto& [c0, c1] : runs) {
      const auto same = std::find_if(open.begin(), open.end(), [&](size_t k) {
        return bands[k].c0 == c0 && bands[k].c1 == c1;
      });
      if (same != open.end()) {
        bands[*same].r1 = r;
        next.push_back(*same);
      } else {
        next.push_back(bands.size());
        bands.push_back({r, r, c0, c1});
      }
    }
    std::swap(open, next);
  }
  // Too many rectangles: join the two whose joint box adds the fewest tiles,
  // taking in every other rectangle that box meets, so they stay apart.
  const auto area = [](const Band& b) { return uint64_t(b.r1 - b.r0 + 1) * (b.c1 - b.c0 + 1); };
  const auto join = [](const Band& a, const Band& b) {
    return Band{std::min(a.r0, b.r0), std::max(a.r1, b.r1), std::min(a.c0, b.c0),
                std::max(a.c1, b.c1)};
  };
  const auto meet = [](const Band& a, const Band& b) {
    return a.r0 <= b.r1 && b.r0 <= a.r1 && a.c0 <= b.c1 && b.c0 <= a.c1;
  };
  while (bands.size() > TURF_RECTS_MAX) {
    size_t bi = 0, bj = 1;
    uint64_t best = UINT64_MAX;
    for (size_t i = 0; i < bands.size(); ++i)
      for (size_t j = i + 1; j < bands.size(); ++j) {
        const uint64_t added = area(join(bands[i], bands[j])) - area(bands[i]) - area(bands[j]);
        if (added < best) bi = i, bj = j, best = added;
      }
    Band b = join(bands[bi], bands[bj]);
    bands.erase(bands.begin() + ptrdiff_t(bj));
    bands.erase(bands.begin() + ptrdiff_t(bi));
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t k = 0; k < bands.size(); ++k)
        if (meet(b, bands[k])) {
          b = join(b, bands[k]);
          bands.erase(bands.begin() + ptrdiff_t(k));
          grew = true;
          break;
        }
    }
    bands.push_back(b);
  }
  std::vector<ScissorRect> out;
  for (const Band& b : bands) {
    const uint32_t x = b.c0 * TURF_SCREEN_TILE, y = b.r0 * TURF_SCREEN_TILE;
    out.push_back({x, y, std::min((b.c1 + 1) * TURF_SCREEN_TILE, width) - x,
                   std::min((b.r1 + 1) * TURF_SCREEN_TILE, height) - y});
  }
  return out;
}

// A point of the target, pixels.
using Pt = std::array<double, 2>;

// The box (x0, y0, x1, y1) of the part of the convex hull of `pts` that lies
// within HULL_PAD pixels of a width x height target; x0 > x1 when none does.
std::array<double, 4> hull_on_target(std::span<Pt> pts, uint32_t width, uint32_t height) {
  // The hull (Andrew's monotone chain), anticlockwise in a y-up frame.
  std::sort(pts.begin(), pts.end());
  const auto turn = [](const Pt& o, const Pt& a, const Pt& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<Pt> hull(2 * pts.size() + 1);
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && turn(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(pts.size() == 1 ? 1 : k - 1);
  // Cut at the target's edges widened by HULL_PAD; a hull of one or two
  // points (a point or a segment) is cut the same way.
  constexpr double HULL_PAD = 4;
  const std::array<double, 4> lim = {-HULL_PAD, -HULL_PAD, width + HULL_PAD, height + HULL_PAD};
  for (size_t side = 0; side < 4 && !hull.empty(); ++side) {
    const size_t a = side % 2;
    const bool low = side < 2;
    const double v = lim[side];
    std::vector<Pt> out;
    for (size_t i = 0; i < hull.size(); ++i) {
      const Pt &p = hull[i], &q = hull[(i + 1) % hull.size()];
      const bool pin = low ? p[a] >= v : p[a] <= v, qin = low ? q[a] >= v : q[a] <= v;
      if (pin) out.push_back(p);
      if (pin != qin && hull.size() > 1) {
        const double s = (v - p[a]) / (q[a] - p[a]);
        Pt x = {p[0] + s * (q[0] - p[0]), p[1] + s * (q[1] - p[1])};
        x[a] = v;
        out.push_back(x);
      }
    }
    hull = std::move(out);
  }
  std::array<double, 4> box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Pt& p : hull) {
    box[0] = std::min(box[0], p[0]), box[1] = std::min(box[1], p[1]);
    box[2] = std::max(box[2], p[0]), box[3] = std::max(box[3], p[1]);
  }
  return box;
}

}  // namespace

std::vector<std::vector<ScissorRect>> turf_rect_sets(std::span<const TurfTile> tiles, const Mat4& m,
                                                     const std::array<float, 3>& eye,
                                                     std::span<const float> reaches, float lift,
                                                     uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return std::vector<std::vector<ScissorRect>>(reaches.size());
  const uint32_t cols = (width + TURF_SCREEN_TILE - 1) / TURF_SCREEN_TILE,
                 rows = (height + TURF_SCREEN_TILE - 1) / TURF_SCREEN_TILE;
  // Each box within the farthest reach that shows: its squared distance
  // from the eye (0 without a reach) and the screen tiles it covers.
  struct Covered {
    float d2;
    uint32_t c0, c1, r0, r1;
  };
  std::vector<Covered> covered;
  float far = 0;
  for (const float r : reaches) far = r > 0 && far >= 0 ? std::max(far, r) : -1;
  float d2 = 0;
  const auto mark = [&](double x0, double y0, double x1, double y1) {
    // Pixels; two more each way for the rounding of the projection.
    const auto col = [&](double px) {
      return uint32_t(std::clamp(std::floor(px / TURF_SCREEN_TILE), 0.0, double(cols - 1)));
    };
    const auto row = [&](double px) {
      return uint32_t(std::clamp(std::floor(px / TURF_SCREEN_TILE), 0.0, double(rows - 1)));
    };
    if (!(x0 <= x1) || !(y0 <= y1) || x1 < -2 || y1 < -2 || x0 > width + 2.0 || y0 > height + 2.0)
      return;
    covered.push_back({d2, col(x0 - 2), col(x1 + 2), row(y0 - 2), row(y1 + 2)});
  };
  // Clip w of the plane the boxes are cut at: a fragment lies at least the
  // near distance in front of the eye, far more than this.
  constexpr float NEAR_W = 1e-3f;
  for (TurfTile t : tiles) {
    // A shell fragment reads the map where it stands, so only its height
    // strays from the grass under it.
    t.lo[1] -= lift, t.hi[1] += lift;
    d2 = 0;
    for (size_t a = 0; a < 3; ++a) {
      const float d = std::max({t.lo[a] - eye[a], 0.0f, eye[a] - t.hi[a]});
      d2 += d * d;
    }
    if (far > 0 && !(d2 <= far * far)) continue;
    if (!box_in_clip(m, t.lo, t.hi)) continue;
    std::array<std::array<float, 4>, 8> c;
    for (uint32_t k = 0; k < 8; ++k) {
      const float x = k & 1 ? t.hi[0] : t.lo[0], y = k & 2 ? t.hi[1] : t.lo[1],
                  z = k & 4 ? t.hi[2] : t.lo[2];
      c[k] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], 0,
              m[3] * x + m[7] * y + m[11] * z + m[15]};
    }
    // The box's part in front of the plane w = NEAR_W: its corners there and
    // where its edges cross the plane. Its picture is the convex hull of
    // theirs; what of the hull lies on the target is marked.
    std::array<Pt, 20> pts;
    size_t np = 0;
    bool whole = false;
    const auto add = [&](double cx, double cy, double cw) {
      const double px = (cx / cw * 0.5 + 0.5) * width, py = (0.5 - cy / cw * 0.5) * height;
      if (!std::isfinite(px) || !std::isfinite(py)) whole = true;
      pts[np++] = {px, py};
    };
    for (uint32_t k = 0; k < 8; ++k) {
      if (!std::isfinite(c[k][0]) || !std::isfinite(c[k][1]) || !std::isfinite(c[k][3])) {
        whole = true;
        continue;
      }
      if (c[k][3] >= NEAR_W) add(c[k][0], c[k][1], c[k][3]);
      for (const uint32_t bit : {1u, 2u, 4u}) {
        if (k & bit) continue;
        const auto &a = c[k], &b = c[k | bit];
        if ((a[3] >= NEAR_W) == (b[3] >= NEAR_W)) continue;
        const double s = (double(NEAR_W) - a[3]) / (double(b[3]) - a[3]);
        add(a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), NEAR_W);
      }
    }
    if (whole) {
      covered.push_back({d2, 0, cols - 1, 0, rows - 1});
      continue;
    }
    if (np == 0) continue;
    const auto [x0, y0, x1, y1] = hull_on_target(std::span(pts.data(), np), width, height);
    mark(x0, y0, x1, y1);
  }
  // Each screen tile's nearest covering box (NaN: none of a known
  // distance): a reach marks the tile when that box lies within it (any
  // box, for a reach that does not limit).
  const size_t n = size_t(cols) * rows;
  std::vector<float> nearest(n, NAN);
  std::vector<uint8_t> any(n, 0);
  for (const Covered& b : covered)
    for (uint32_t r = b.r0; r <= b.r1; ++r)
      for (uint32_t c = b.c0; c <= b.c1; ++c) {
        const size_t k = size_t(r) * cols + c;
        any[k] = 1;
        if (!std::isnan(b.d2) && !(nearest[k] <= b.d2)) nearest[k] = b.d2;
      }
  std::vector<std::vector<ScissorRect>> out;
  std::vector<uint8_t> marked(n), last;
  for (const float reach : reaches) {
    if (reach > 0) {
      const float r2 = reach * reach;
      for (size_t k = 0; k < n; ++k) marked[k] = nearest[k] <= r2;
    } else {
      marked = any;
    }
    // Instances of neighbouring reaches mostly mark the same tiles.
    if (!out.empty() && marked == last)
      out.push_back(out.back());
    else
      out.push_back(marked_rects(marked, cols, rows, width, height));
    std::swap(last, marked);
    marked.resize(n);
  }
  return out;
}

std::vector<ScissorRect> turf_rects(std::span<const TurfTile> tiles, const Mat4& m,
                                    const std::array<float, 3>& eye, float reach, float lift,
                                    uint32_t width, uint32_t height) {
  return std::move(turf_rect_sets(tiles, m, eye, std::span(&reach, 1), lift, width, height)[0]);
}

const std::vector<std::vector<ScissorRect>>& TurfRectCache::get(
    std::span<const TurfTile> tiles, const Mat4& view_proj, const std::array<float, 3>& eye,
    std::span<const float> reaches, float lift, uint32_t width, uint32_t height) {
  // Bitwise equal inputs give the same sets.
  const auto bits = [](const auto& a, const auto& b, size_t n) {
    return std::memcmp(&a, &b, n * sizeof(float)) == 0;
  };
  const auto same = [&](const Entry& e) {
    return e.tiles == tiles.data() && e.count == tiles.size() && e.width == width &&
           e.height == height && e.reaches.size() == reaches.size() &&
           bits(e.view_proj, view_proj, e.view_proj.size()) && bits(e.eye, eye, 3) &&
           bits(e.lift, lift, 1) &&
           (reaches.empty() || bits(*e.reaches.data(), *reaches.data(), reaches.size()));
  };
  for (size_t i = 0; i < entries_.size(); ++i)
    if (same(entries_[i])) {
      std::rotate(entries_.begin() + ptrdiff_t(i), entries_.begin() + ptrdiff_t(i) + 1,
                  entries_.end());
      return entries_.back().sets;
    }
  if (entries_.size() >= KEPT) entries_.erase(entries_.begin());
  entries_.push_back({tiles.data(), tiles.size(), view_proj, eye,
                      std::vector<float>(reaches.begin(), reaches.end()), lift, width, height,
                      turf_rect_sets(tiles, view_proj, eye, reaches, lift, width, height)});
  return entries_.back().sets;
}

std::vector<float> shell_reaches(std::span<const std::array<float, 4>> rows, uint32_t shells) {
  constexpr size_t ROWS = 5;
  std::vector<float> out(shells, 0.0f);
  for (size_t b = 0; b + ROWS <= rows.size(); b += ROWS) {
    // As the shader has them: the body's shell count (rounded half to
    // even) and its blade distance.
    const float count = std::max(std::nearbyint(rows[b][3]), 1.0f);
    const float reach = std::max(rows[b + 1][0], 1.0f);
    for (uint32_t i = 0; i < shells && float(i) < count; ++i) {
      const float h = (float(i) + 1.0f) / count;
      out[i] = std::max(out[i], reach * (1 - h));
    }
  }
  for (float& r : out) r = r * 1.001f + 0.01f;
  return out;
}

}  // namespace kelvview::render
