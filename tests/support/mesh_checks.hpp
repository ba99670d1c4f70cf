#pragma once
// Checks of generated triangle lists: closedness, mirror symmetry and
// windings that follow the vertex normals.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "kelvview/mesh/vertex.hpp"

namespace kelv_test {

// Every undirected edge used exactly twice (positions compared bit for bit):
// no hole, no overlap. `oriented` also asks for the two uses to run opposite
// ways (the body build may turn a small saddle patch to follow its normals).
inline ::testing::AssertionResult closed_mesh(const std::vector<kelvview::mesh::Vertex>& v,
                                              bool oriented = true) {
  using Bits = std::array<uint32_t, 3>;
  const auto bits = [](const std::array<float, 3>& p) {
    Bits b;
    std::memcpy(b.data(), p.data(), sizeof b);
    return b;
  };
  std::map<std::pair<Bits, Bits>, int> directed;
  for (size_t t = 0; t + 2 < v.size(); t += 3)
    for (size_t k = 0; k < 3; ++k) {
      Bits a = bits(v[t + k].pos), b = bits(v[t + (k + 1) % 3].pos);
      if (!oriented && b < a) std::swap(a, b);
      ++directed[{a, b}];
    }
  size_t bad = 0;
  for (const auto& [e, n] : directed) {
    if (!oriented) {
      bad += n != 2;
      continue;
    }
    const auto back = directed.find({e.second, e.first});
    if (n != 1 || back == directed.end() || back->second != 1) ++bad;
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << bad << " of " << directed.size() << " edges are not used twice";
}

// Every vertex has a mirror image (x negated about `mid`, position and
// normal) within `tol`. Sorted by x for a quick search.
inline ::testing::AssertionResult mirror_symmetric(const std::vector<kelvview::mesh::Vertex>& v,
                                                   float mid, float tol) {
  std::vector<const kelvview::mesh::Vertex*> by_x;
  for (const auto& x : v) by_x.push_back(&x);
  std::sort(by_x.begin(), by_x.end(), [](auto* a, auto* b) { return a->pos[0] < b->pos[0]; });
  for (const auto& x : v) {
    const float want = 2 * mid - x.pos[0];
    auto it = std::lower_bound(by_x.begin(), by_x.end(), want - tol,
                               [](auto* a, float w) { return a->pos[0] < w; });
    bool found = false;
    for (; it != by_x.end() && (*it)->pos[0] <= want + tol && !found; ++it) {
      const auto& u = **it;
      found = std::fabs(u.pos[1] - x.pos[1]) <= tol && std::fabs(u.pos[2] - x.pos[2]) <= tol &&
              std::fabs(u.normal[0] + x.normal[0]) <= 10 * tol &&
              std::fabs(u.normal[1] - x.normal[1]) <= 10 * tol &&
              std::fabs(u.normal[2] - x.normal[2]) <= 10 * tol;
    }
    if (!found) {
      float best = 1e30f;
      const kelvview::mesh::Vertex* near = &x;
      for (const auto& u : v) {
        const float d = std::hypot(u.pos[0] - want, u.pos[1] - x.pos[1], u.pos[2] - x.pos[2]);
        if (d < best) best = d, near = &u;
      }
      return ::testing::AssertionFailure()
             << "no mirror image of (" << x.pos[0] << ", " << x.pos[1] << ", " << x.pos[2]
             << ") normal (" << x.normal[0] << ", " << x.normal[1] << ", " << x.normal[2]
             << "); nearest (" << near->pos[0] << ", " << near->pos[1] << ", " << near->pos[2]
             << ") normal (" << near->normal[0] << ", " << near->normal[1] << ", "
             << near->normal[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Whole triangles, every position and normal finite, and each triangle
// wound to face the way its vertex normals point (their sum).
inline ::testing::AssertionResult faces_its_normals(const std::vector<kelvview::mesh::Vertex>& v) {
  if (v.size() % 3 != 0)
    return ::testing::AssertionFailure() << v.size() << " vertices are not whole triangles";
  for (size_t t = 0; t < v.size(); t += 3) {
    std::array<float, 3> e1{}, e2{}, sum{};
    for (size_t k = 0; k < 3; ++k) {
      e1[k] = v[t + 1].pos[k] - v[t].pos[k];
      e2[k] = v[t + 2].pos[k] - v[t].pos[k];
      for (size_t q = 0; q < 3; ++q) {
        if (!std::isfinite(v[t + q].pos[k]) || !std::isfinite(v[t + q].normal[k]))
          return ::testing::AssertionFailure() << "triangle " << t / 3 << " is not finite";
        sum[k] += v[t + q].normal[k];
      }
    }
    const std::array<float, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
    if (n[0] * sum[0] + n[1] * sum[1] + n[2] * sum[2] < 0)
      return ::testing::AssertionFailure() << "triangle " << t / 3 << " faces against its normals";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kelv_test
