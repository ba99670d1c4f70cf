/*
 * Turns the faces of one tag into recessed glass with a rubber border, rebuilding the cage's face
 * list in place. Faces are matched by weld keys: directed edges tell the inside of a pane from its
 * border, and maps keyed by those keys carry positions, inset points and normals from step to
 * step, so neighbouring faces get the same new points. The checks that can refuse a pane come
 * before the cage is changed. Vents go through the same path, after their faces have been given
 * the vent's tag.
 */
#include "kelvview/procgen/body/glass.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cuts.hpp"

namespace kelvview::procgen::body {

namespace {

using Key = GridKey;

// A normal that gives no unit vector counts as straight up, so later cross products still have a
// direction to work with.
Vec3 unit_normal(const CagePoly& f) {
  return unit(f.normal).value_or(Vec3{0, 1, 0});
}

bool tagged(const CagePoly& f, const bodyfile::Tag& tag) {
  return f.tag[0] == tag[0] && f.tag[1] == tag[1] && f.tag[2] == tag[2];
}

// The face's corners with repeated neighbouring keys dropped, turned to run
// counter-clockwise about its stored normal.
std::vector<uint32_t> clean_loop(const CagePoly& f) {
  // Holds indexes into the face, not points, so colours and uvs can still be looked up. Corners
  // with keys A A B C A give 0, 2, 3: the second A is skipped and the closing one popped.
  std::vector<uint32_t> loop;
  for (uint32_t c = 0; c < f.points.size(); ++c)
    if (loop.empty() || grid_key(f.points[c]) != grid_key(f.points[loop.back()])) loop.push_back(c);
  if (loop.size() >= 3 && grid_key(f.points[loop.back()]) == grid_key(f.points[loop.front()]))
    loop.pop_back();
  if (loop.size() >= 2) {
    // The summed cross products point along the loop's own winding normal; a negative dot with the
    // stored normal means it runs clockwise.
    Vec3 n{0, 0, 0};
    for (size_t i = 0; i < loop.size(); ++i)
      n = add(n, cross(f.points[loop[i]], f.points[loop[(i + 1) % loop.size()]]));
    if (dot(n, f.normal) < 0) std::reverse(loop.begin(), loop.end());
  }
  return loop;
}

// Disjoint sets over cage face indexes. Each parent must start as its own index, since find stops
// only at a face that is its own parent.
struct Union {
  std::vector<size_t> parent;
  size_t find(size_t x) {
    while (parent[x] != x) x = parent[x];
    return x;
  }
};

}  // namespace

bool frame_pane(std::vector<CagePoly>& cage, const bodyfile::Pane& pane,
                const std::vector<bodyfile::FlatGlass>& boxes) {
  // 1: the tagged points.
  std::set<Key> tagged_keys;
  for (const CagePoly& f : cage)
    if (tagged(f, pane.tag))
      for (const Vec3& p : f.points) tagged_keys.insert(grid_key(p));
  if (tagged_keys.empty()) return false;
  // 2: clean loops.
  std::vector<std::vector<uint32_t>> loops(cage.size());
  for (size_t i = 0; i < cage.size(); ++i) {
    const CagePoly& f = cage[i];
    bool make = tagged(f, pane.tag);
    if (!make) {
      int in = 0;
      for (const Vec3& p : f.points) in += tagged_keys.contains(grid_key(p));
      make = in >= 2;
    }
    if (make) loops[i] = clean_loop(f);
  }
  // 3: the pane faces.
  std::vector<size_t> panes;
  std::vector<uint8_t> is_pane(cage.size(), 0);
  for (size_t i = 0; i < cage.size(); ++i)
    if (tagged(cage[i], pane.tag) && loops[i].size() > 2) {
      panes.push_back(i);
      is_pane[i] = 1;
    }
  if (panes.empty()) return false;
  // Corner numbers wrap, so c + 1 after the last corner means the first. The loop must not be
  // empty.
  const auto key_at = [&](size_t f, size_t c) {
    const auto& l = loops[f];
    return grid_key(cage[f].points[l[c % l.size()]]);
  };
  const auto point_at = [&](size_t f, size_t c) -> const Vec3& {
    const auto& l = loops[f];
    return cage[f].points[l[c % l.size()]];
  };
  // 4: the edge map.
  std::map<std::pair<Key, Key>, size_t> edges;
  for (size_t i = 0; i < cage.size(); ++i)
    for (size_t c = 0; c < loops[i].size(); ++c) edges[{key_at(i, c), key_at(i, c + 1)}] = i;
  // Neighbouring faces with matching winding run a shared edge in opposite directions, so callers
  // ask for the reversed edge to find the pane on the other side.
  const auto pane_across = [&](const Key& from, const Key& to) -> std::optional<size_t> {
    const auto it = edges.find({from, to});
    if (it == edges.end() || !is_pane[it->second]) return std::nullopt;
    return it->second;
  };
  // 5: pane points and the border.
  std::map<Key, Vec3> normal_sum, position;
  std::set<std::pair<size_t, size_t>> border;
  // For a border edge p to q, next[p] holds q's point and prev[q] holds p's, each with the face
  // that owns the edge.
  std::map<Key, std::pair<Vec3, size_t>> next, prev;
  for (const size_t f : panes) {
    const Vec3 n = unit_normal(cage[f]);
    for (size_t c = 0; c < loops[f].size(); ++c) {
      const Key kp = key_at(f, c), kq = key_at(f, c + 1);
      normal_sum[kp] = add(normal_sum[kp], n);
      position[kp] = point_at(f, c);
      if (pane_across(kq, kp)) continue;
      border.insert({f, c});
      // A key may start one border edge and end one. Two panes that touch at a single corner give
      // it two outgoing edges, and the pass refuses.
      if (!next.emplace(kp, std::pair{point_at(f, c + 1), f}).second) return false;
      if (!prev.emplace(kq, std::pair{point_at(f, c), f}).second) return false;
    }
  }
  // 6: inset points.
  const float w = pane.frame;
  std::map<Key, Vec3> inset;
  for (const auto& [k, out] : next) {
    const auto in = prev.find(k);
    if (in == prev.end()) continue;
    const Vec3& p = position[k];
    // With the loop counter-clockwise about the normal, normal x edge direction points into the
    // pane; a belongs to the incoming edge, b to the outgoing one.
    const Vec3 a =
        cross(unit_normal(cage[in->second.second]), unit_or_zero(sub(p, in->second.first)));
    const Vec3 b = cross(unit_normal(cage[out.second]), unit_or_zero(sub(out.first, p)));
    const float d = dot(a, b);
    // Mitre that keeps the strip w wide along both edges: at a right angle d is 0 and the point
    // moves by w along a and by w along b. Near a hairpin 1 + d approaches zero, so only a is
    // used.
    Vec3 m = d < -0.95f ? scale(a, w) : scale(add(a, b), w / (1 + d));
    // For unit a and b the mitre is w x sqrt(2 / (1 + d)) long, so this cap takes effect once d
    // falls below -0.875.
    if (length(m) > 4 * w) m = scale(m, 4 * w / length(m));
    inset[k] = add(p, m);
  }
  // A border point without an incoming edge means an open border. Past this check, both ends of
  // every border edge have an inset point.
  if (inset.size() < next.size()) return false;
  // 7: panes by union-find, visited by root face index.
  Union u{std::vector<size_t>(cage.size())};
  for (size_t i = 0; i < cage.size(); ++i) u.parent[i] = i;
  for (const size_t f : panes)
    for (size_t c = 0; c < loops[f].size(); ++c)
      if (const auto g = pane_across(key_at(f, c + 1), key_at(f, c))) {
        const size_t rf = u.find(f), rg = u.find(*g);
        if (rf != rg) u.parent[rf] = rg;
      }
  std::map<size_t, std::vector<size_t>> groups;  // root -> pane faces in cage order
  for (const size_t f : panes) groups[u.find(f)].push_back(f);
  // 8: flat panes.
  std::map<Key, Vec3> flat_normal;
  std::vector<uint8_t> is_flat(cage.size(), 0);
  struct FlatPane {
    std::vector<Key> outline;
    size_t tmpl;
    Vec3 n;
  };
  std::vector<FlatPane> flats;
  for (const auto& [root, faces] : groups) {
    Vec3 m0{0, 0, 0};
    size_t count = 0;
    for (const size_t f : faces)
      for (const Vec3& p : cage[f].points) {
        m0 = add(m0, p);
        ++count;
      }
    m0 = scale(m0, 1.0f / float(std::max<size_t>(count, 1)));
    // Testing |x| lets one box serve both sides of the car.
    const bool in_box = std::any_of(boxes.begin(), boxes.end(), [&](const bodyfile::FlatGlass& b) {
      const float ax = std::fabs(m0[0]);
      return b.lo[0] <= ax && ax <= b.hi[0] && b.lo[1] <= m0[1] && m0[1] <= b.hi[1] &&
             b.lo[2] <= m0[2] && m0[2] <= b.hi[2];
    });
    if (!in_box) continue;
    std::vector<Key> bkeys;
    for (const auto& [k, out] : next)
      if (std::find(faces.begin(), faces.end(), out.second) != faces.end()) bkeys.push_back(k);
    if (bkeys.empty()) continue;
    // Follows the border from key to key until it returns to its start; the size test bounds the
    // walk.
    std::vector<Key> outline{bkeys.front()};  // the map's order: smallest key first
    for (;;) {
      const Key nk = grid_key(next.at(outline.back()).first);
      if (nk == outline.front() || outline.size() > bkeys.size()) break;
      if (!next.contains(nk)) break;
      outline.push_back(nk);
    }
    // A pane with a hole has more border keys than one walk reaches, for example 8 against 4, and
    // keeps its separate faces.
    if (outline.size() != bkeys.size() || outline.size() < 3) continue;
    Vec3 ns{0, 0, 0}, c{0, 0, 0};
    for (size_t i = 0; i < outline.size(); ++i) {
      ns = add(ns, cross(position[outline[i]], position[outline[(i + 1) % outline.size()]]));
      c = add(c, position[outline[i]]);
    }
    const Vec3 n = unit_or_zero(ns);
    if (n == Vec3{0, 0, 0}) continue;
    c = scale(c, 1.0f / float(outline.size()));
    for (const Key& k : outline) {
      Vec3& q = inset[k];
      // Drops the inset point onto the plane through the outline's mean: with n = (0, 0, 1), a
      // mean z of 1.0 and q at z 1.2, q moves to 1.0. The outer border points stay where they are.
      q = sub(q, scale(n, dot(sub(q, c), n)));
      flat_normal[k] = n;
    }
    for (const size_t f : faces) is_flat[f] = 1;
    flats.push_back({std::move(outline), faces.front(), n});
  }
  // 9: the set-in offset.
  const auto set_in = [&](const Key& k) {
    if (const auto it = flat_normal.find(k); it != flat_normal.end())
      return scale(it->second, pane.inset);
    return scale(unit(normal_sum[k]).value_or(Vec3{0, 1, 0}), pane.inset);
  };
  const auto tint = [&](Vec4 c) {
    c[0] *= pane.tint;
    c[1] *= pane.tint;
    c[2] *= pane.tint;
    return c;
  };
  // 10: the new faces.
  std::vector<CagePoly> added;
  for (const FlatPane& fp : flats) {
    CagePoly g = cuts::empty_like(cage[fp.tmpl]);
    for (const Key& k : fp.outline) {
      // Colour and uv come from the face that owns the border edge leaving this key.
      const size_t f = next.at(k).second;
      size_t corner = 0;
      for (size_t c = 0; c < loops[f].size(); ++c)
        if (key_at(f, c) == k) corner = loops[f][c];
      g.points.push_back(sub(inset[k], set_in(k)));
      g.colours.push_back(tint(cage[f].colours[corner]));
      g.uvs.push_back(cage[f].uvs[corner]);
    }
    g.normal = fp.n;
    added.push_back(std::move(g));
  }
  for (const size_t f : panes) {
    const CagePoly& src = cage[f];
    const Vec4& first = src.colours.front();
    // Half the darkest channel of the first corner: (0.2, 0.3, 0.4) gives a grey of 0.1.
    const float grey = 0.5f * std::min({first[0], first[1], first[2]});
    const Vec4 rubber{grey, grey, grey, 1};
    CagePoly glass = cuts::empty_like(src);
    for (size_t c = 0; c < loops[f].size(); ++c) {
      const Key k = key_at(f, c);
      const auto it = inset.find(k);
      // Points inside the pane have no inset entry and keep their place before being set in.
      const Vec3 base = it != inset.end() ? it->second : position[k];
      glass.points.push_back(sub(base, set_in(k)));
      glass.colours.push_back(tint(src.colours[loops[f][c]]));
      glass.uvs.push_back(src.uvs[loops[f][c]]);
    }
    const auto quad = [&](std::vector<Vec3> pts, const Vec3& n) {
      CagePoly q;
      q.points = std::move(pts);
      q.colours.assign(4, rubber);
      q.uvs.assign(4, Vec2{0, 0});
      q.normal = n;
      q.layer = -1;
      q.tag = RUBBER_RGB;
      added.push_back(std::move(q));
    };
    for (size_t c = 0; c < loops[f].size(); ++c) {
      if (!border.contains({f, c})) continue;
      const Key a = key_at(f, c), b = key_at(f, c + 1);
      const Vec3 &pa = position[a], &pb = position[b], &ia = inset[a], &ib = inset[b];
      quad({pa, pb, ib, ia}, unit_normal(src));
      const auto fa = flat_normal.find(a);
      const Vec3 n = fa != flat_normal.end() ? fa->second : unit_normal(src);
      // The wall from the strip's inner edge down to the glass, its normal facing into the pane.
      quad({ia, ib, sub(ib, set_in(b)), sub(ia, set_in(a))}, cross(n, unit_or_zero(sub(pb, pa))));
    }
    // Faces of a flat pane add only their rubber here; their glass is the single polygon added
    // earlier.
    if (!is_flat[f]) added.push_back(std::move(glass));
  }
  // 11: the pane faces replaced.
  std::vector<CagePoly> kept;
  // Moving faces out waits until here because the steps above still read the cage. Untouched faces
  // keep their order and the new ones follow.
  kept.reserve(cage.size() - panes.size() + added.size());
  for (size_t i = 0; i < cage.size(); ++i)
    if (!is_pane[i]) kept.push_back(std::move(cage[i]));
  for (CagePoly& a : added) kept.push_back(std::move(a));
  cage = std::move(kept);
  return true;
}

// Lines are applied in order, so a later line sees tags set by an earlier one. All tagging ends
// before framing starts, so the boxes are tested against unframed faces.
std::vector<uint8_t> vent_tags(std::vector<CagePoly>& cage,
                               const std::vector<bodyfile::Vent>& vents) {
  for (const bodyfile::Vent& v : vents) {
    for (CagePoly& f : cage) {
      // Skipping empty faces also keeps the division by the corner count valid.
      if (f.tag != v.from || f.points.empty()) continue;
      Vec3 m{0, 0, 0};
      for (const Vec3& p : f.points)
        for (int a = 0; a < 3; ++a) m[a] += p[a];
      for (int a = 0; a < 3; ++a) m[a] /= float(f.points.size());
      const float ax = std::fabs(m[0]);
      if (v.lo[0] <= ax && ax <= v.hi[0] && v.lo[1] <= m[1] && m[1] <= v.hi[1] && v.lo[2] <= m[2] &&
          m[2] <= v.hi[2])
        f.tag = v.pane.tag;
    }
  }
  return frame_vents(cage, vents);
}

std::vector<uint8_t> frame_vents(std::vector<CagePoly>& cage,
                                 const std::vector<bodyfile::Vent>& vents) {
  std::vector<uint8_t> flags;
  flags.reserve(vents.size());
  // With no boxes given, vent panes are never flattened. Each call works on the cage left by the
  // one before.
  for (const bodyfile::Vent& v : vents) flags.push_back(frame_pane(cage, v.pane, {}) ? 1 : 0);
  return flags;
}

}  // namespace kelvview::procgen::body
