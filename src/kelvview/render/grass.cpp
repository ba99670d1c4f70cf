#include "kelvview/render/grass.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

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
  b.placement = d.create_compute_pipeline(
      {.label = "grass blade placement",
       .layout = layouts.blade_placement,
       .compute = {.module = module, .entry_point = "cs_blades", .constants = blade_constants()}});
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

gpu::BindGroup blade_group(const gpu::Device& d, const Layouts& layouts, const gpu::Buffer& grass,
                           const BladeGpu& blades) {
  return d.create_bind_group({.label = "grass blades",
                              .layout = layouts.grass_blades,
                              .entries = {{.binding = 1, .buffer = grass},
                                          {.binding = 2, .buffer = blades.records},
                                          {.binding = 3, .buffer = blades.args}}});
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
  auto pass = encoder.begin_compute_pass({.label = "grass blade placement"});
  pass.set_pipeline(blades.placement);
  pass.set_bind_group(0, globals);
  pass.set_bind_group(1, placement);
  pass.set_bind_group(3, edge);
  pass.dispatch_workgroups(x, y, z);
  pass.end();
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
  // Each tile's box in x and z.
  std::vector<TurfTile> boxes(size_t(tw) * th);
  for (uint32_t j = 0; j < th; ++j)
    for (uint32_t i = 0; i < tw; ++i) {
      TurfTile& b = boxes[size_t(j) * tw + i];
      b.lo = {e.origin[0] + float(i) * side - pad, BIG, e.origin[1] + float(j) * side - pad};
      b.hi = {e.origin[0] + float(i + 1) * side + pad, -BIG,
              e.origin[1] + float(j + 1) * side + pad};
      if (i == 0) b.lo[0] = std::min(b.lo[0], glo[0]);
      if (i + 1 == tw) b.hi[0] = std::max(b.hi[0], ghi[0]);
      if (j == 0) b.lo[2] = std::min(b.lo[2], glo[2]);
      if (j + 1 == th) b.hi[2] = std::max(b.hi[2], ghi[2]);
    }
  // The heights of the triangles within the lift of each box: a shell
  // fragment stands at most the lift off its base point on a triangle.
  const auto tile_of = [&](float at, float origin, uint32_t tiles) {
    const double t = std::floor(double((at - origin) / side));
    return uint32_t(std::clamp(t, 0.0, double(tiles - 1)));
  };
  const float reach = lift + pad;
  for (size_t t = 0; t < n; t += 3) {
    float lx = BIG, hx = -BIG, ly = BIG, hy = -BIG, lz = BIG, hz = -BIG;
    for (size_t k = 0; k < 3; ++k) {
      const auto& p = grass[t + k].pos;
      lx = std::min(lx, p[0]), hx = std::max(hx, p[0]);
      ly = std::min(ly, p[1]), hy = std::max(hy, p[1]);
      lz = std::min(lz, p[2]), hz = std::max(hz, p[2]);
    }
    // One tile more each way: a border tile's box reaches past the map.
    const uint32_t i0 = tile_of(lx - reach - side, e.origin[0], tw),
                   i1 = tile_of(hx + reach + side, e.origin[0], tw),
                   j0 = tile_of(lz - reach - side, e.origin[1], th),
                   j1 = tile_of(hz + reach + side, e.origin[1], th);
    for (uint32_t j = j0; j <= j1; ++j)
      for (uint32_t i = i0; i <= i1; ++i) {
        TurfTile& b = boxes[size_t(j) * tw + i];
        if (hx + reach < b.lo[0] || lx - reach > b.hi[0] || hz + reach < b.lo[2] ||
            lz - reach > b.hi[2])
          continue;
        b.lo[1] = std::min(b.lo[1], ly);
        b.hi[1] = std::max(b.hi[1], hy);
      }
  }
  // Which tiles hold turf in each map.
  std::vector<uint8_t> without(e.texels.begin(), e.texels.begin() + ptrdiff_t(texels));
  for (const auto& [k, value] : e.under_fill)
    if (k < texels) without[k] = value;
  const auto tiles = [&](std::span<const uint8_t> map) {
    std::vector<TurfTile> list;
    for (uint32_t j = 0; j < th; ++j)
      for (uint32_t i = 0; i < tw; ++i) {
        const TurfTile& b = boxes[size_t(j) * tw + i];
        if (!(b.lo[1] <= b.hi[1])) continue;  // no grass reaches it
        bool turf = false;
        for (uint32_t y = j * TURF_TILE; y < std::min((j + 1) * TURF_TILE, e.height) && !turf; ++y)
          for (uint32_t x = i * TURF_TILE; x < std::min((i + 1) * TURF_TILE, e.width); ++x)
            if (map[size_t(y) * e.width + x] != 0) {
              turf = true;
              break;
            }
        if (turf) list.push_back(b);
      }
    return list;
  };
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

}  // namespace

std::vector<ScissorRect> turf_rects(std::span<const TurfTile> tiles, const Mat4& m,
                                    const std::array<float, 3>& eye, float reach, float lift,
                                    uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return {};
  const uint32_t cols = (width + TURF_SCREEN_TILE - 1) / TURF_SCREEN_TILE,
                 rows = (height + TURF_SCREEN_TILE - 1) / TURF_SCREEN_TILE;
  std::vector<uint8_t> marked(size_t(cols) * rows, 0);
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
    for (uint32_t r = row(y0 - 2); r <= row(y1 + 2); ++r)
      for (uint32_t c = col(x0 - 2); c <= col(x1 + 2); ++c) marked[size_t(r) * cols + c] = 1;
  };
  // Clip w of the plane the boxes are cut at: a fragment lies at least the
  // near distance in front of the eye, far more than this.
  constexpr float NEAR_W = 1e-3f;
  for (TurfTile t : tiles) {
    // A shell fragment reads the map where it stands, so only its height
    // strays from the grass under it.
    t.lo[1] -= lift, t.hi[1] += lift;
    if (reach > 0) {
      float d2 = 0;
      for (size_t a = 0; a < 3; ++a) {
        const float d = std::max({t.lo[a] - eye[a], 0.0f, eye[a] - t.hi[a]});
        d2 += d * d;
      }
      if (!(d2 <= reach * reach)) continue;
    }
    if (!box_in_clip(m, t.lo, t.hi)) continue;
    std::array<std::array<float, 4>, 8> c;
    for (uint32_t k = 0; k < 8; ++k) {
      const float x = k & 1 ? t.hi[0] : t.lo[0], y = k & 2 ? t.hi[1] : t.lo[1],
                  z = k & 4 ? t.hi[2] : t.lo[2];
      c[k] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], 0,
              m[3] * x + m[7] * y + m[11] * z + m[15]};
    }
    // The box's part in front of the plane w = NEAR_W: its corners there and
    // where its edges cross the plane.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool whole = false;
    const auto add = [&](double cx, double cy, double cw) {
      const double px = (cx / cw * 0.5 + 0.5) * width, py = (0.5 - cy / cw * 0.5) * height;
      if (!std::isfinite(px) || !std::isfinite(py)) whole = true;
      x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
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
    if (whole) return {{0, 0, width, height}};
    mark(x0, y0, x1, y1);
  }
  return marked_rects(marked, cols, rows, width, height);
}

}  // namespace kelvview::render
