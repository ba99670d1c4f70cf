#pragma once
// A tiny CPU rasteriser for checking 2D geometry without a GPU: triangles with
// per-vertex RGBA are sampled at pixel centres and composited "over" in order,
// like the renderer's alpha blending.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kelvview/ui_vector/mesh.hpp"

namespace raster {

using kelvview::ui_vector::Colour;
using kelvview::ui_vector::Point;

struct Image {
  int w, h;
  float x0, y0, ppu;  // canvas (x0, y0) is the image's top-left; ppu pixels per unit
  std::vector<float> alpha;
  std::vector<int> hits;  // triangles covering each pixel centre

  Image(int w_, int h_, float x0_, float y0_, float ppu_)
      : w(w_),
        h(h_),
        x0(x0_),
        y0(y0_),
        ppu(ppu_),
        alpha(size_t(w_) * h_, 0),
        hits(size_t(w_) * h_, 0) {}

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

  void mesh(const std::vector<kelvview::ui_vector::MeshVertex>& v,
            const std::vector<uint32_t>& idx) {
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const auto &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
      triangle(a.pos, b.pos, c.pos, a.colour, b.colour, c.colour);
    }
  }
};

}  // namespace raster
