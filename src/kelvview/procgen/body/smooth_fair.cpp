// Zone fairing: the squared cotangent umbrella Laplacian plus springs,
// minimised by conjugate gradients in double precision with pinned points
// held and level points kept at their height. The Laplacian is kept in
// compact rows and applied as L then L^T; no matrix is formed.

#include <cmath>

#include "kelvview/procgen/body/smooth_detail.hpp"

namespace kelvview::procgen::smooth {

namespace {

struct PairHash {
  size_t operator()(uint64_t v) const { return size_t(v * 0x9E3779B97F4A7C15ull ^ (v >> 29)); }
};

uint64_t pair_key(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
}

// out = L y.
void apply_l(const Rows& rows, const std::vector<D3>& y, std::vector<D3>& out) {
  std::fill(out.begin(), out.end(), D3{});
  for (size_t r = 0; r < rows.vertex.size(); ++r) {
    const uint32_t v = rows.vertex[r];
    D3 s{};
    for (uint32_t k = rows.start[r]; k < rows.end[r]; ++k)
      for (int a = 0; a < 3; ++a) s[a] += rows.w[k] * y[rows.nb[k]][a];
    for (int a = 0; a < 3; ++a) out[v][a] = s[a] - y[v][a];
  }
}

}  // namespace

FairSystem build_fair_system(const std::vector<CagePoly>& faces, std::span<const double> stiffness,
                             const std::unordered_set<GridKey, KeyHash>& pinned,
                             const std::unordered_set<GridKey, KeyHash>& level) {
  FairSystem sys;
  // Vertices in order of first appearance.
  std::unordered_map<GridKey, uint32_t, KeyHash> index;
  std::vector<GridKey> keys;
  std::vector<D3>& x0 = sys.x0;
  std::vector<std::vector<uint32_t>>& corner_vertex = sys.corner_vertex;
  corner_vertex.resize(faces.size());
  for (size_t f = 0; f < faces.size(); ++f)
    for (const Vec3& p : faces[f].points) {
      const GridKey k = body::grid_key(p);
      auto [it, fresh] = index.try_emplace(k, uint32_t(keys.size()));
      if (fresh) {
        keys.push_back(k);
        x0.push_back({});
      }
      x0[it->second] = {double(p[0]), double(p[1]), double(p[2])};
      corner_vertex[f].push_back(it->second);
    }
  const size_t nv = keys.size();
  std::vector<std::vector<uint32_t>> neighbours(nv);
  for (const auto& cv : corner_vertex)
    for (const uint32_t a : cv)
      for (const uint32_t b : cv)
        if (a != b) neighbours[a].push_back(b);
  for (auto& nb : neighbours) {
    std::sort(nb.begin(), nb.end());
    nb.erase(std::unique(nb.begin(), nb.end()), nb.end());
  }

  sys.fixed.assign(nv, 0);
  sys.flat.assign(nv, 0);
  for (size_t v = 0; v < nv; ++v) {
    sys.fixed[v] = pinned.contains(keys[v]);
    sys.flat[v] = !sys.fixed[v] && level.contains(keys[v]);
    sys.any_free = sys.any_free || !sys.fixed[v];
  }
  std::vector<double>& k = sys.k;
  k.assign(nv, 0.0);
  for (size_t f = 0; f < faces.size(); ++f) {
    const double kf = f < stiffness.size() ? stiffness[f] : 0.0;
    if (std::isnan(kf)) continue;
    for (const uint32_t v : corner_vertex[f]) k[v] = std::max(k[v], kf);
  }
  for (const double kv : k) sys.springs = sys.springs || kv > 0;
  if (!sys.any_free) return sys;

  // Cotangent weights on the start positions.
  std::unordered_map<uint64_t, double, PairHash> W;
  for (const auto& cv : corner_vertex) {
    if (cv.size() != 3) continue;
    for (int i = 0; i < 3; ++i) {
      const uint32_t a = cv[i], b = cv[(i + 1) % 3], c = cv[(i + 2) % 3];
      const D3 e1 = {x0[b][0] - x0[a][0], x0[b][1] - x0[a][1], x0[b][2] - x0[a][2]};
      const D3 e2 = {x0[c][0] - x0[a][0], x0[c][1] - x0[a][1], x0[c][2] - x0[a][2]};
      const D3 cr = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                     e1[0] * e2[1] - e1[1] * e2[0]};
      const double len = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
      const double cot = (e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]) / std::max(len, 1e-12);
      W[pair_key(b, c)] += std::max(cot, 0.0);
    }
  }

  Rows& rows = sys.rows;
  for (uint32_t v = 0; v < nv; ++v) {
    if (sys.fixed[v] || neighbours[v].empty()) continue;
    rows.vertex.push_back(v);
    rows.start.push_back(uint32_t(rows.nb.size()));
    double sum = 0;
    const size_t first = rows.w.size();
    for (const uint32_t u : neighbours[v]) {
      const auto it = W.find(pair_key(u, v));
      const double w = std::max(it == W.end() ? 0.0 : it->second, 1e-6);
      rows.nb.push_back(u);
      rows.w.push_back(w);
      sum += w;
    }
    for (size_t i = first; i < rows.w.size(); ++i) rows.w[i] *= 1 / sum;
    rows.end.push_back(uint32_t(rows.nb.size()));
  }
  return sys;
}

double fair_energy(const FairSystem& sys, const std::vector<CagePoly>& faces) {
  std::vector<D3> x = sys.x0, lx(x.size());
  for (size_t f = 0; f < faces.size(); ++f)
    for (size_t c = 0; c < faces[f].points.size(); ++c) {
      const Vec3& p = faces[f].points[c];
      x[sys.corner_vertex[f][c]] = {double(p[0]), double(p[1]), double(p[2])};
    }
  apply_l(sys.rows, x, lx);
  double e = 0;
  for (const uint32_t v : sys.rows.vertex)
    for (int a = 0; a < 3; ++a) e += lx[v][a] * lx[v][a];
  for (size_t v = 0; v < x.size(); ++v)
    for (int a = 0; a < 3; ++a) e += sys.k[v] * (x[v][a] - sys.x0[v][a]) * (x[v][a] - sys.x0[v][a]);
  return e;
}

void fair_faces(std::vector<CagePoly>& faces, std::span<const double> stiffness,
                const std::unordered_set<GridKey, KeyHash>& pinned,
                const std::unordered_set<GridKey, KeyHash>& level) {
  const FairSystem sys = build_fair_system(faces, stiffness, pinned, level);
  if (!sys.any_free) return;
  const size_t nv = sys.x0.size();
  const Rows& rows = sys.rows;
  const auto& fixed = sys.fixed;
  const auto& flat = sys.flat;
  const auto& stiff = sys.k;
  const auto& x0 = sys.x0;
  const auto& corner_vertex = sys.corner_vertex;
  const bool springs = sys.springs;

  // L^T as gathers: for each vertex, the (row, weight) pairs that name it,
  // in row order, and its own row when it has one; so q = P(L^T(L p)) + K p
  // and p . q come out of one pass over the vertices.
  std::vector<uint32_t> t_start(nv + 1, 0), t_row, own_row(nv, UINT32_MAX);
  std::vector<double> t_w;
  for (size_t r = 0; r < rows.vertex.size(); ++r) {
    own_row[rows.vertex[r]] = uint32_t(r);
    for (uint32_t k = rows.start[r]; k < rows.end[r]; ++k) ++t_start[rows.nb[k] + 1];
  }
  for (size_t v = 0; v < nv; ++v) t_start[v + 1] += t_start[v];
  t_row.resize(t_start[nv]);
  t_w.resize(t_start[nv]);
  {
    std::vector<uint32_t> fill(t_start.begin(), t_start.end() - 1);
    for (size_t r = 0; r < rows.vertex.size(); ++r)
      for (uint32_t k = rows.start[r]; k < rows.end[r]; ++k) {
        t_row[fill[rows.nb[k]]] = uint32_t(r);
        t_w[fill[rows.nb[k]]++] = rows.w[k];
      }
  }
  std::vector<D3> lp(rows.vertex.size());  // L y per row
  // out = P(L^T(L y)) (+ K y when `with_springs`); answers y . out per axis.
  const auto apply_a = [&](const std::vector<D3>& y, std::vector<D3>& out, bool with_springs) {
    for (size_t r = 0; r < rows.vertex.size(); ++r) {
      const uint32_t v = rows.vertex[r];
      D3 s{};
      for (uint32_t k = rows.start[r]; k < rows.end[r]; ++k) {
        const D3& yu = y[rows.nb[k]];
        const double w = rows.w[k];
        s[0] += w * yu[0];
        s[1] += w * yu[1];
        s[2] += w * yu[2];
      }
      lp[r] = {s[0] - y[v][0], s[1] - y[v][1], s[2] - y[v][2]};
    }
    D3 dot{};
    for (size_t v = 0; v < nv; ++v) {
      if (fixed[v]) {
        out[v] = {};
        continue;
      }
      D3 s{};
      if (own_row[v] != UINT32_MAX) {
        const D3& z = lp[own_row[v]];
        s = {-z[0], -z[1], -z[2]};
      }
      for (uint32_t k = t_start[v]; k < t_start[v + 1]; ++k) {
        const D3& z = lp[t_row[k]];
        const double w = t_w[k];
        s[0] += w * z[0];
        s[1] += w * z[1];
        s[2] += w * z[2];
      }
      if (flat[v]) s[1] = 0;
      if (with_springs)
        for (int a = 0; a < 3; ++a) s[a] += stiff[v] * y[v][a];
      out[v] = s;
      for (int a = 0; a < 3; ++a) dot[a] += y[v][a] * s[a];
    }
    return dot;
  };

  std::vector<D3> x = x0, r(nv), p(nv), q(nv);
  apply_a(x0, r, false);
  for (D3& v : r)
    for (double& c : v) c = -c;
  p = r;
  D3 rho{}, tau{};
  for (size_t v = 0; v < nv; ++v)
    for (int a = 0; a < 3; ++a) rho[a] += r[v][a] * r[v][a];
  for (int a = 0; a < 3; ++a) tau[a] = rho[a] * 1e-24;

  const uint64_t limit = 50 * uint64_t(nv);
  for (uint64_t it = 0; it < limit; ++it) {
    if (!(rho[0] > tau[0] || rho[1] > tau[1] || rho[2] > tau[2])) break;
    const D3 pq = apply_a(p, q, springs);
    D3 alpha, next{};
    for (int a = 0; a < 3; ++a) alpha[a] = rho[a] / std::max(pq[a], 1e-300);
    for (size_t v = 0; v < nv; ++v)
      for (int a = 0; a < 3; ++a) {
        x[v][a] += alpha[a] * p[v][a];
        r[v][a] -= alpha[a] * q[v][a];
        next[a] += r[v][a] * r[v][a];
      }
    D3 beta;
    for (int a = 0; a < 3; ++a) beta[a] = next[a] / std::max(rho[a], 1e-300);
    for (size_t v = 0; v < nv; ++v)
      for (int a = 0; a < 3; ++a) p[v][a] = r[v][a] + beta[a] * p[v][a];
    rho = next;
  }

  for (size_t f = 0; f < faces.size(); ++f)
    for (size_t c = 0; c < faces[f].points.size(); ++c) {
      const D3& s = x[corner_vertex[f][c]];
      faces[f].points[c] = {float(s[0]), float(s[1]), float(s[2])};
    }
}

}  // namespace kelvview::procgen::smooth
