#pragma once
// A tiny CPU rasteriser for checking 2D geometry without a GPU: triangles with
// per-vertex RGBA are sampled at pixel centres and composited "over" in order,
// like the renderer's alpha blending. UiPicture does the same for a 2D
// layer's vertices in colour, sampling the UI atlas at the nearest texel and
// honouring the clip ellipses, one pixel per canvas unit.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/vector/mesh.hpp"

namespace raster {

using kelvview::ui::vector::Colour;
using kelvview::ui::vector::Point;

struct Image {
  int w, h;
  float x0, y0, ppu;  // canvas (x0, y0) is the image's top-left; ppu pixels per unit
  std::vector<float> alpha;
  std::vector<int> hits;  // triangles covering each pixel centre

  Image(int w, int h, float x0, float y0, float ppu)
      : w(w), h(h), x0(x0), y0(y0), ppu(ppu), alpha(size_t(w) * h, 0), hits(size_t(w) * h, 0) {}

  // Canvas position of pixel (i, j)'s sample point. The sample is nudged off the
  // exact centre so it never lies on the integer or half-integer edges tests use.
  Point sample(int i, int j) const {
    return {x0 + (float(i) + 0.5f + 1.234e-3f) / ppu, y0 + (float(j) + 0.5f + 2.345e-3f) / ppu};
  }
  float at(float x, float y) const {  // alpha at the pixel holding canvas (x, y)
    int i = int(std::floor((x - x0) * ppu)), j = int(std::floor((y - y0) * ppu));
    if (i < 0 || j < 0 || i >= w || j >= h) return 0;
    return alpha[size_t(j) * w + i];
  }
  // Covered area in canvas units, weighted by alpha.
  double area() const {
    double s = 0;
    for (float a : alpha) s += a;
    return s / (double(ppu) * ppu);
  }
  int max_hits() const { return *std::max_element(hits.begin(), hits.end()); }

  void triangle(Point a, Point b, Point c, Colour ca, Colour cb, Colour cc) {
    float area2 = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    if (area2 == 0) return;
    float minx = std::min({a[0], b[0], c[0]}), maxx = std::max({a[0], b[0], c[0]});
    float miny = std::min({a[1], b[1], c[1]}), maxy = std::max({a[1], b[1], c[1]});
    int i0 = std::max(0, int(std::floor((minx - x0) * ppu)) - 1);
    int i1 = std::min(w - 1, int(std::ceil((maxx - x0) * ppu)) + 1);
    int j0 = std::max(0, int(std::floor((miny - y0) * ppu)) - 1);
    int j1 = std::min(h - 1, int(std::ceil((maxy - y0) * ppu)) + 1);
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        Point p = sample(i, j);
        float wa = ((b[0] - p[0]) * (c[1] - p[1]) - (b[1] - p[1]) * (c[0] - p[0])) / area2;
        float wb = ((c[0] - p[0]) * (a[1] - p[1]) - (c[1] - p[1]) * (a[0] - p[0])) / area2;
        float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        float src = wa * ca[3] + wb * cb[3] + wc * cc[3];
        float& dst = alpha[size_t(j) * w + i];
        dst = src + dst * (1 - src);
        ++hits[size_t(j) * w + i];
      }
    }
  }

  void mesh(const std::vector<kelvview::ui::vector::MeshVertex>& v,
            const std::vector<uint32_t>& idx) {
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const auto &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
      triangle(a.pos, b.pos, c.pos, a.colour, b.colour, c.colour);
    }
  }
};

// A 2D layer drawn on the CPU: plain atlas images (texel x colour) and flat
// meshes; other effects are drawn as their vertex colour. RGB 0..1 over black.
struct UiPicture {
  int w, h;
  std::vector<std::array<float, 3>> rgb;

  UiPicture(int w, int h) : w(w), h(h), rgb(size_t(w) * h, {0, 0, 0}) {}

  std::array<float, 3> at(int x, int y) const { return rgb[size_t(y) * w + x]; }

  // The layer's triangles in index order; the atlas is `size` x `size` RGBA8
  // texels, rows top to bottom.
  void draw(kelvview::ui::UiTriangles tris, std::span<const uint8_t> atlas, uint32_t size) {
    const auto& v = tris.vertices;
    const auto& ix = tris.indices;
    for (size_t t = 0; t + 2 < ix.size(); t += 3)
      triangle(v[ix[t]], v[ix[t + 1]], v[ix[t + 2]], atlas, size);
  }

 private:
  static bool kept(const std::array<float, 4>& clip, float x, float y) {
    if (clip[2] == 0) return true;
    const float dx = (x - clip[0]) / clip[2], dy = (y - clip[1]) / clip[3];
    const bool inside = dx * dx + dy * dy <= 1;
    return clip[2] > 0 ? inside : !inside;
  }

  void triangle(const kelvview::ui::UiVertex& a, const kelvview::ui::UiVertex& b,
                const kelvview::ui::UiVertex& c, std::span<const uint8_t> atlas, uint32_t size) {
    const float area2 = (b.pos[0] - a.pos[0]) * (c.pos[1] - a.pos[1]) -
                        (b.pos[1] - a.pos[1]) * (c.pos[0] - a.pos[0]);
    if (area2 == 0) return;
    const int i0 = std::max(0, int(std::floor(std::min({a.pos[0], b.pos[0], c.pos[0]}))));
    const int i1 = std::min(w - 1, int(std::ceil(std::max({a.pos[0], b.pos[0], c.pos[0]}))));
    const int j0 = std::max(0, int(std::floor(std::min({a.pos[1], b.pos[1], c.pos[1]}))));
    const int j1 = std::min(h - 1, int(std::ceil(std::max({a.pos[1], b.pos[1], c.pos[1]}))));
    const bool textured = a.aux[3] == kelvview::ui::effect::PLAIN;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const float px = float(i) + 0.5f, py = float(j) + 0.5f;
        const float wa =
            ((b.pos[0] - px) * (c.pos[1] - py) - (b.pos[1] - py) * (c.pos[0] - px)) / area2;
        const float wb =
            ((c.pos[0] - px) * (a.pos[1] - py) - (c.pos[1] - py) * (a.pos[0] - px)) / area2;
        const float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0 || !kept(a.clip, px, py)) continue;
        std::array<float, 4> col;
        for (size_t k = 0; k < 4; ++k) col[k] = wa * a.color[k] + wb * b.color[k] + wc * c.color[k];
        if (textured) {
          const float u = wa * a.uv[0] + wb * b.uv[0] + wc * c.uv[0];
          const float v = wa * a.uv[1] + wb * b.uv[1] + wc * c.uv[1];
          const uint32_t tx = std::min(size - 1, uint32_t(std::max(0.0f, u * float(size))));
          const uint32_t ty = std::min(size - 1, uint32_t(std::max(0.0f, v * float(size))));
          const uint8_t* texel = &atlas[(size_t(ty) * size + tx) * 4];
          for (size_t k = 0; k < 4; ++k) col[k] *= float(texel[k]) / 255.0f;
        }
        auto& dst = rgb[size_t(j) * w + i];
        for (size_t k = 0; k < 3; ++k) dst[k] = col[k] * col[3] + dst[k] * (1 - col[3]);
      }
  }
};

}  // namespace raster
