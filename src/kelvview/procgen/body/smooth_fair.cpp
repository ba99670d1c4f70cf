// Zone fairing: the squared cotangent umbrella Laplacian plus springs,
// minimised by conjugate gradients in double precision with pinned points
// held and level points kept at their height. The Laplacian is kept in
// compact rows and applied as L then L^T; no matrix is formed.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "kelvview/procgen/body/parallel.hpp"
#include "kelvview/procgen/body/smooth_detail.hpp"

namespace kelvview::procgen::smooth {

namespace {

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

  // Cotangent weights on the start positions, summed per vertex pair in face
  // order; each pair's sum sits at the pair's place in its lower vertex's
  // neighbour list.
  std::vector<uint32_t> nb_start(nv + 1, 0);
  for (size_t v = 0; v < nv; ++v) nb_start[v + 1] = nb_start[v] + uint32_t(neighbours[v].size());
  std::vector<double> W(nb_start[nv], 0.0);
  const auto pair_at = [&](uint32_t a, uint32_t b) {
    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
    const auto& list = neighbours[lo];
    return nb_start[lo] + uint32_t(std::lower_bound(list.begin(), list.end(), hi) - list.begin());
  };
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
      // A pair of one vertex with itself is no neighbour pair; no row reads it.
      if (b == c) continue;
      W[pair_at(b, c)] += std::max(cot, 0.0);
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
      const double w = std::max(W[pair_at(u, v)], 1e-6);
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

namespace {

// L^T as gathers: for each vertex, the (row, weight) pairs that name it, in
// row order, and its own row when it has one; so q = P(L^T(L p)) + K p and
// p . q come out of one pass over the vertices.
struct Gathers {
  std::vector<uint32_t> start, row, own_row;
  std::vector<double> w;
};

Gathers gathers_of(const Rows& rows, size_t nv) {
  Gathers g;
  g.start.assign(nv + 1, 0);
  g.own_row.assign(nv, UINT32_MAX);
  for (size_t r = 0; r < rows.vertex.size(); ++r) {
    g.own_row[rows.vertex[r]] = uint32_t(r);
    for (uint32_t k = rows.start[r]; k < rows.end[r]; ++k) ++g.start[rows.nb[k] + 1];
  }
  for (size_t v = 0; v < nv; ++v) g.start[v + 1] += g.start[v];
  g.row.resize(g.start[nv]);
  g.w.resize(g.start[nv]);
  std::vector<uint32_t> fill(g.start.begin(), g.start.end() - 1);
  for (size_t r = 0; r < rows.vertex.size(); ++r)
    for (uint32_t k = rows.start[r]; k < rows.end[r]; ++k) {
      g.row[fill[rows.nb[k]]] = uint32_t(r);
      g.w[fill[rows.nb[k]]++] = rows.w[k];
    }
  return g;
}

// The three axes in one loop: stops at the first iteration where every
// axis's residual is within its tolerance.
void solve_joint(const FairSystem& sys, const Gathers& g, FairSolution& out) {
  std::vector<D3>& x = out.x;
  const size_t nv = sys.x0.size();
  const Rows& rows = sys.rows;
  const auto& fixed = sys.fixed;
  const auto& flat = sys.flat;
  const auto& stiff = sys.k;
  const auto& x0 = sys.x0;
  const bool springs = sys.springs;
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
      if (g.own_row[v] != UINT32_MAX) {
        const D3& z = lp[g.own_row[v]];
        s = {-z[0], -z[1], -z[2]};
      }
      for (uint32_t k = g.start[v]; k < g.start[v + 1]; ++k) {
        const D3& z = lp[g.row[k]];
        const double w = g.w[k];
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

  x = x0;
  std::vector<D3> r(nv), p(nv), q(nv);
  apply_a(x0, r, false);
  for (D3& v : r)
    for (double& c : v) c = -c;
  p = r;
  D3 rho{}, tau{};
  for (size_t v = 0; v < nv; ++v)
    for (int a = 0; a < 3; ++a) rho[a] += r[v][a] * r[v][a];
  for (int a = 0; a < 3; ++a) tau[a] = rho[a] * 1e-24;

  const uint64_t limit = 50 * uint64_t(nv);
  out.first_within.fill(limit);
  uint64_t it = 0;
  for (; it < limit; ++it) {
    for (int a = 0; a < 3; ++a)
      if (!(rho[a] > tau[a])) out.first_within[a] = std::min(out.first_within[a], it);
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
  out.iterations = it;
}

// What the axis threads share: per axis, whether it was within its tolerance
// at each iteration it has reached, and how many iterations it has reached.
// An axis within tolerance at iteration i asks the others about i before it
// goes on, so every axis stops at the iteration the joint loop stops at.
struct AxisBoard {
  explicit AxisBoard(uint64_t iterations) {
    for (auto& f : within) f.reset(new uint8_t[iterations + 1]);
  }
  std::array<std::unique_ptr<uint8_t[]>, 3> within;
  std::array<std::atomic<uint64_t>, 3> reached{};  // iterations whose flag is published
  std::atomic<bool> abandon{false};                // a thread could not start: all give up

  // Publishes axis a's flag for iteration `it`; answers whether every axis
  // was within tolerance at `it` (false when the solve is abandoned).
  bool all_within(int a, uint64_t it, bool mine) {
    within[a][it] = mine;
    reached[a].store(it + 1, std::memory_order_release);
    if (!mine) return false;
    for (int b = 0; b < 3; ++b) {
      if (b == a) continue;
      for (uint32_t spins = 0; reached[b].load(std::memory_order_acquire) <= it; ++spins) {
        if (abandon.load(std::memory_order_relaxed)) return false;
        if (spins < 4096)
          spin_pause();
        else
          std::this_thread::yield();
      }
      if (!within[b][it]) return false;
    }
    return true;
  }

  static void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
};

// One axis's vectors, all allocated before its thread starts.
struct AxisWork {
  std::vector<double> x, r, p, q, lp;
};

// One axis of the solve, with the same operations per element and the same
// sums in vertex order as that axis of solve_joint; `work.x` holds the axis's
// start positions and gets its result.
// Answers the iteration it stopped at and the first it was within tolerance.
std::array<uint64_t, 2> solve_axis(const FairSystem& sys, const Gathers& g, int a, AxisBoard& board,
                                   AxisWork& work) {
  const size_t nv = sys.x0.size();
  const Rows& rows = sys.rows;
  const auto& fixed = sys.fixed;
  const auto& stiff = sys.k;
  const bool level_axis = a == 1;
  const bool springs = sys.springs;
  std::vector<double>&x = work.x, &r = work.r, &p = work.p, &q = work.q, &lp = work.lp;
  const auto apply_a = [&](const std::vector<double>& y, std::vector<double>& out,
                           bool with_springs) {
    for (size_t row = 0; row < rows.vertex.size(); ++row) {
      double s = 0;
      for (uint32_t k = rows.start[row]; k < rows.end[row]; ++k) s += rows.w[k] * y[rows.nb[k]];
      lp[row] = s - y[rows.vertex[row]];
    }
    double dot = 0;
    for (size_t v = 0; v < nv; ++v) {
      if (fixed[v]) {
        out[v] = 0;
        continue;
      }
      double s = 0;
      if (g.own_row[v] != UINT32_MAX) s = -lp[g.own_row[v]];
      for (uint32_t k = g.start[v]; k < g.start[v + 1]; ++k) s += g.w[k] * lp[g.row[k]];
      if (level_axis && sys.flat[v]) s = 0;
      if (with_springs) s += stiff[v] * y[v];
      out[v] = s;
      dot += y[v] * s;
    }
    return dot;
  };

  apply_a(x, r, false);
  for (double& c : r) c = -c;
  std::copy(r.begin(), r.end(), p.begin());
  double rho = 0;
  for (size_t v = 0; v < nv; ++v) rho += r[v] * r[v];
  const double tau = rho * 1e-24;

  const uint64_t limit = 50 * uint64_t(nv);
  uint64_t it = 0, first = limit;
  for (; it < limit; ++it) {
    const bool within = !(rho > tau);
    if (within) first = std::min(first, it);
    if (board.all_within(a, it, within)) break;
    if (board.abandon.load(std::memory_order_relaxed)) return {it, first};
    const double pq = apply_a(p, q, springs);
    const double alpha = rho / std::max(pq, 1e-300);
    double next = 0;
    for (size_t v = 0; v < nv; ++v) {
      x[v] += alpha * p[v];
      r[v] -= alpha * q[v];
      next += r[v] * r[v];
    }
    const double beta = next / std::max(rho, 1e-300);
    for (size_t v = 0; v < nv; ++v) p[v] = r[v] + beta * p[v];
    rho = next;
  }
  return {it, first};
}

// The three axes on three threads (this one and two more); false when the
// helper slots or a thread could not be had, with `out` then unspecified.
bool solve_threaded(const FairSystem& sys, const Gathers& g, FairSolution& out) {
  const body::HelperSlots slots(2);
  if (slots.count < 2) return false;
  const size_t nv = sys.x0.size();
  AxisBoard board(50 * uint64_t(nv));
  std::array<AxisWork, 3> axes;
  for (int a = 0; a < 3; ++a) {
    AxisWork& w = axes[a];
    w.x.resize(nv);
    for (size_t v = 0; v < nv; ++v) w.x[v] = sys.x0[v][a];
    w.r.resize(nv);
    w.p.resize(nv);
    w.q.resize(nv);
    w.lp.resize(sys.rows.vertex.size());
  }
  out.x.resize(nv);
  std::array<std::array<uint64_t, 2>, 3> ends{};
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(2);
    try {
      for (int a = 1; a < 3; ++a)
        helpers.emplace_back([&, a] { ends[a] = solve_axis(sys, g, a, board, axes[a]); });
    } catch (const std::system_error&) {
      board.abandon.store(true);
      return false;
    }
    ends[0] = solve_axis(sys, g, 0, board, axes[0]);
  }
  for (size_t v = 0; v < nv; ++v) out.x[v] = {axes[0].x[v], axes[1].x[v], axes[2].x[v]};
  out.iterations = ends[0][0];
  for (int a = 0; a < 3; ++a) out.first_within[a] = ends[a][1];
  return true;
}

}  // namespace

FairSolution solve_fair(const FairSystem& sys, FairThreads threads) {
  const size_t nv = sys.x0.size();
  const Gathers g = gathers_of(sys.rows, nv);
  const bool threaded = threads == FairThreads::Axes ||
                        (threads == FairThreads::Auto && nv >= MIN_THREADED_FAIR_VERTICES);
  FairSolution out;
  if (!threaded || !solve_threaded(sys, g, out)) solve_joint(sys, g, out);
  return out;
}

class FairMemo {
 public:
  struct Entry {
    std::vector<uint8_t> key;
    bool done = false, failed = false;
    std::vector<Vec3> corners;  // every face's corners after the fairing, in order
  };
  std::mutex lock;
  std::condition_variable ready;
  std::vector<std::shared_ptr<Entry>> entries;
  FairMemoCounts counts;
};

std::shared_ptr<FairMemo> make_fair_memo() {
  return std::make_shared<FairMemo>();
}

FairMemoCounts fair_memo_counts(const FairMemo& memo) {
  return memo.counts;
}

namespace {

template <class T>
void put_bytes(std::vector<uint8_t>& out, const T* data, size_t n) {
  const auto* b = reinterpret_cast<const uint8_t*>(data);
  out.insert(out.end(), b, b + n * sizeof(T));
}

// The fairing's whole input as bytes: equal bytes, equal result.
std::vector<uint8_t> fair_key(const std::vector<CagePoly>& faces, std::span<const double> stiffness,
                              const std::unordered_set<GridKey, KeyHash>& pinned,
                              const std::unordered_set<GridKey, KeyHash>& level) {
  std::vector<uint8_t> key;
  const auto put_count = [&](uint64_t n) { put_bytes(key, &n, 1); };
  put_count(faces.size());
  for (const CagePoly& f : faces) {
    put_count(f.points.size());
    put_bytes(key, f.points.data(), f.points.size());
  }
  put_count(stiffness.size());
  put_bytes(key, stiffness.data(), stiffness.size());
  for (const auto* set : {&pinned, &level}) {
    std::vector<GridKey> keys(set->begin(), set->end());
    std::sort(keys.begin(), keys.end());
    put_count(keys.size());
    for (const GridKey& k : keys) {
      const std::array<int32_t, 3> c{k.x, k.y, k.z};
      put_bytes(key, c.data(), 3);
    }
  }
  return key;
}

void fair_unshared(std::vector<CagePoly>& faces, std::span<const double> stiffness,
                   const std::unordered_set<GridKey, KeyHash>& pinned,
                   const std::unordered_set<GridKey, KeyHash>& level, FairThreads threads) {
  const FairSystem sys = build_fair_system(faces, stiffness, pinned, level);
  if (!sys.any_free) return;
  const std::vector<D3> x = solve_fair(sys, threads).x;

  const auto& corner_vertex = sys.corner_vertex;
  for (size_t f = 0; f < faces.size(); ++f)
    for (size_t c = 0; c < faces[f].points.size(); ++c) {
      const D3& s = x[corner_vertex[f][c]];
      faces[f].points[c] = {float(s[0]), float(s[1]), float(s[2])};
    }
}

}  // namespace

void fair_faces(std::vector<CagePoly>& faces, std::span<const double> stiffness,
                const std::unordered_set<GridKey, KeyHash>& pinned,
                const std::unordered_set<GridKey, KeyHash>& level, FairThreads threads,
                FairMemo* memo) {
  if (!memo) {
    fair_unshared(faces, stiffness, pinned, level, threads);
    return;
  }
  std::vector<uint8_t> key = fair_key(faces, stiffness, pinned, level);
  std::shared_ptr<FairMemo::Entry> entry;
  {
    std::unique_lock guard(memo->lock);
    for (const auto& e : memo->entries)
      if (e->key == key) entry = e;
    if (entry) {
      memo->ready.wait(guard, [&] { return entry->done || entry->failed; });
      if (entry->done) {
        ++memo->counts.reused;
        guard.unlock();
        size_t i = 0;
        for (CagePoly& f : faces)
          for (Vec3& p : f.points) p = entry->corners[i++];
        return;
      }
      // The earlier fairing failed: solve here, unshared.
      entry = nullptr;
    } else {
      entry = std::make_shared<FairMemo::Entry>();
      entry->key = std::move(key);
      memo->entries.push_back(entry);
    }
  }
  if (!entry) {
    fair_unshared(faces, stiffness, pinned, level, threads);
    return;
  }
  try {
    fair_unshared(faces, stiffness, pinned, level, threads);
    std::vector<Vec3> corners;
    for (const CagePoly& f : faces) corners.insert(corners.end(), f.points.begin(), f.points.end());
    const std::lock_guard guard(memo->lock);
    entry->corners = std::move(corners);
    entry->done = true;
    ++memo->counts.solved;
  } catch (...) {
    {
      const std::lock_guard guard(memo->lock);
      entry->failed = true;
    }
    memo->ready.notify_all();
    throw;
  }
  memo->ready.notify_all();
}

void fair_faces(std::vector<CagePoly>& faces, std::span<const double> stiffness,
                const std::unordered_set<GridKey, KeyHash>& pinned,
                const std::unordered_set<GridKey, KeyHash>& level) {
  fair_faces(faces, stiffness, pinned, level, FairThreads::Auto);
}

}  // namespace kelvview::procgen::smooth
