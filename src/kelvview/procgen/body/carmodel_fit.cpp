// Fitting an imported car model onto the simulated car: the placement from
// the wheel hubs (or the classic body's box), scene vertices with the car's
// paint, the wheels round their hubs, and the lamp halos.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "kelvview/procgen/body/carmodel.hpp"

namespace kelvview::procgen::carmodel {

namespace {

using D3 = std::array<double, 3>;

D3 d3(const P3& p) {
  return {p[0], p[1], p[2]};
}
D3 sub(const D3& a, const D3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
D3 add(const D3& a, const D3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
D3 mul(const D3& a, double s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}
double dot(const D3& a, const D3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double len(const D3& a) {
  return std::sqrt(dot(a, a));
}
D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

bool is_zero(const P3& p) {
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// Scales about the model's origin first and shifts after, with no rotation. Body, wheels and lamp
// halos all go through here, so they stay in register with each other.
P3 place(const P3& p, const CarFit& fit) {
  return {p[0] * fit.scale + fit.offset[0], p[1] * fit.scale + fit.offset[1],
          p[2] * fit.scale + fit.offset[2]};
}

// "{name} {model:.3} m, the car's is {car:.3} m" when the two differ by more
// than the tolerance (and the car's value is above 0).
void compare(std::vector<std::string>& out, std::string_view name, double model, double car) {
  // The test is relative to the car's value: a model radius of 0.33 against 0.30 is 10 percent
  // off. A NaN on either side fails the comparison and gives no message.
  if (car > 0 && std::fabs(model / car - 1) > WHEEL_FIT_TOLERANCE)
    out.push_back(fmt::format("{} {:.3f} m, the car's is {:.3f} m", name, model, car));
}

// Matches length only: one uniform scale from the z extents, centred on the box in x and z, with
// the lowest body point on the box's floor. Width and height follow from that scale and are not
// compared. Wheel triangles do not count towards the extents.
kelv_data::Result<CarFit> box_fit(const ImportedModel& model, const BodyBox& box,
                                  std::vector<std::string> messages) {
  if (!box.present) return std::unexpected("no wheel nodes and no original body to fit to");
  float inf = std::numeric_limits<float>::infinity();
  P3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (const ImportedTri& t : model.body)
    for (const ImportedCorner& c : t.corners)
      for (size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], c.pos[k]);
        hi[k] = std::max(hi[k], c.pos[k]);
      }
  // Written as a negated comparison so that a body without triangles, whose extent is minus
  // infinity here, is refused along with a flat one before the division below.
  if (!(hi[2] - lo[2] > 1e-6f)) return std::unexpected("the model has no length");
  CarFit fit;
  fit.messages = std::move(messages);
  fit.kind = FitKind::Box;
  // For example, a box from z -2.1 to 2.1 and a model from 0 to 420 give scale 0.01 and z offset
  // -2.1, so the model's z 0 lands on the box's rear or front edge at -2.1.
  fit.scale = (box.max[2] - box.min[2]) / (hi[2] - lo[2]);
  fit.offset = {(box.min[0] + box.max[0]) / 2 - fit.scale * (lo[0] + hi[0]) / 2,
                box.min[1] - fit.scale * lo[1],
                (box.min[2] + box.max[2]) / 2 - fit.scale * (lo[2] + hi[2]) / 2};
  return fit;
}

// Index of the 0.1 mm cell along one axis: 0.12344 gives 1234. Converting a NaN or an out-of-range
// double to an integer is undefined in C++, so those values are mapped to 0 or to the integer
// limits first.
int64_t grid(float v) {
  const double x = std::round(double(v) * 10000.0);  // halves away from zero
  if (std::isnan(x)) return 0;
  if (x >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (x <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return int64_t(x);
}

// Equality compares all three indices, so a collision in the hash below costs time but cannot join
// two different corners.
struct GridKey {
  std::array<int64_t, 3> k;
  bool operator==(const GridKey&) const = default;
};
struct GridHash {
  size_t operator()(const GridKey& g) const {
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : g.k) h = (h ^ uint64_t(v)) * 1099511628211ull;
    return size_t(h);
  }
};

// Keeps the area-weighted sum rather than the centre, so two parts merge by plain addition.
// centre() divides by the area and may be called only once that is above 0.
struct Part {
  double area = 0;
  D3 sum{};  // area x centroid
  D3 centre() const { return mul(sum, 1.0 / area); }
};

// Groups one role's lamp triangles into connected parts, reduces each to its area-weighted centre,
// then merges centres that lie close together. Corners are placed on the car first, so the grid
// and the merge distance are measured at the car's size, not in the model's units.
std::vector<LampHalo> halos_of(const ImportedModel& model, const CarFit& fit, LampRole role) {
  std::vector<std::array<P3, 3>> tris;
  for (const ImportedTri& t : model.body)
    if (t.kind.kind == Kind::Lamp && t.kind.lamp == role)
      tris.push_back({place(t.corners[0].pos, fit), place(t.corners[1].pos, fit),
                      place(t.corners[2].pos, fit)});
  // Triangles sharing a corner on the 0.1 mm grid are one part.
  std::vector<size_t> parent(tris.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  // Union-find lookup: each step points i at its grandparent, which shortens the chain for later
  // lookups.
  const auto find = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::unordered_map<GridKey, size_t, GridHash> first;
  for (size_t t = 0; t < tris.size(); ++t)
    for (const P3& p : tris[t]) {
      // The map remembers the first triangle seen at each cell, and every later triangle with a
      // corner there is joined to that one's group.
      const auto [it, fresh] = first.try_emplace(GridKey{{grid(p[0]), grid(p[1]), grid(p[2])}}, t);
      if (!fresh) {
        const size_t a = find(it->second), b = find(t);
        if (a != b) parent[b] = a;
      }
    }
  // Parts in the order of their first triangle.
  std::vector<Part> parts;
  std::unordered_map<size_t, size_t> part_of_root;
  for (size_t t = 0; t < tris.size(); ++t) {
    // The index offered is the size before the part is appended, so a new root gets the slot that
    // the next line creates.
    const auto [it, fresh] = part_of_root.try_emplace(find(t), parts.size());
    if (fresh) parts.emplace_back();
    const D3 a = d3(tris[t][0]), b = d3(tris[t][1]), c = d3(tris[t][2]);
    // Half the cross product's length. A degenerate triangle has area 0 and so adds nothing to its
    // part's centre.
    const double area = len(cross(sub(b, a), sub(c, a))) / 2;
    Part& p = parts[it->second];
    p.area += area;
    p.sum = add(p.sum, mul(add(add(a, b), c), area / 3));
  }
  // Has to run before the merging, since centre() would divide by zero for a part made of
  // degenerate triangles. The negated test drops a NaN area too.
  std::erase_if(parts, [](const Part& p) { return !(p.area > 0); });
  // Each round joins the closest pair nearer than LAMP_MERGE and then measures again, because the
  // joined centre has moved. Areas 1 and 3 at x 0 and 0.04 combine to a centre at 0.03. Every
  // merge removes one part, so the loop ends.
  for (;;) {
    size_t bi = 0, bj = 0;
    double best = LAMP_MERGE;
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t j = i + 1; j < parts.size(); ++j) {
        const double d = len(sub(parts[i].centre(), parts[j].centre()));
        if (d < best) best = d, bi = i, bj = j;
      }
    // j starts at i + 1, so a found pair has bj of at least 1, and 0 means that no pair was close
    // enough.
    if (bj == 0) break;
    parts[bi].area += parts[bj].area;
    parts[bi].sum = add(parts[bi].sum, parts[bj].sum);
    // Filling the gap with the last part leaves bi valid, since bi is below bj. It can change the
    // order of the parts.
    parts[bj] = parts.back();
    parts.pop_back();
  }
  std::vector<LampHalo> out;
  for (const Part& p : parts) {
    const D3 c = p.centre();
    out.push_back({{float(c[0]), float(c[1]), float(c[2])}, role});
  }
  return out;
}

}  // namespace

// Least-squares fit of one scale and one shift, without rotation, from the model's hubs to the
// car's wheel positions. With too few usable pairs, or pairs that give no positive scale, it falls
// back to box_fit and passes the reason along as a message.
kelv_data::Result<CarFit> check_wheel_fit(const ImportedModel& model, const std::array<P3, 4>& car,
                                          const BodyBox& box) {
  std::vector<std::pair<D3, D3>> pairs;
  bool any_hub = false;
  for (size_t i = 0; i < 4; ++i) {
    any_hub |= model.hubs[i].has_value();
    // A car position of exactly zero on all axes is left out of the fit, as is a wheel without a
    // hub in the model.
    if (model.hubs[i] && !is_zero(car[i])) pairs.emplace_back(d3(*model.hubs[i]), d3(car[i]));
  }
  std::vector<std::string> messages;
  // A single pair would settle the shift but leave the scale open.
  if (pairs.size() >= 2) {
    D3 hm{}, cm{};
    for (const auto& [h, c] : pairs) hm = add(hm, h), cm = add(cm, c);
    hm = mul(hm, 1.0 / double(pairs.size()));
    cm = mul(cm, 1.0 / double(pairs.size()));
    double sxx = 0, sxc = 0;
    for (const auto& [h, c] : pairs) {
      sxx += dot(sub(h, hm), sub(h, hm));
      sxc += dot(sub(h, hm), sub(c, cm));
    }
    // Coinciding hubs leave nothing to divide by, and a negative sxc means the model runs against
    // the car. Hubs at z 1 and -1 against car wheels at -1.5 and 1.5 give sxc -3, a scale that
    // would turn the model inside out.
    if (sxx > 1e-12 && sxc > 0) {
      CarFit fit;
      fit.kind = FitKind::Hubs;
      // For example, hubs at z -100 and 100 against wheels at -1.3 and 1.3 give 260 / 20000 =
      // 0.013.
      const double s = sxc / sxx;
      // This shift carries the mean of the hubs exactly onto the mean of the car's wheels.
      const D3 t = sub(cm, mul(hm, s));
      fit.scale = float(s);
      fit.offset = {float(t[0]), float(t[1]), float(t[2])};
      // The largest distance left between a placed hub and its wheel, over the pairs used in the
      // fit. It is reported, and does not reject the fit.
      double worst = 0;
      for (const auto& [h, c] : pairs) {
        const double d = len(sub(add(mul(h, s), t), c));
        if (d > worst) worst = d;
      }
      fit.hub_error = float(worst);
      if (model.hubs[0] && model.hubs[1] && model.hubs[2] && model.hubs[3]) {
        std::array<D3, 4> H, C;
        // Hubs are compared after scaling, so the messages show differences in proportion and not
        // in the model's units. Indices 0 and 1 are the front pair, 2 and 3 the rear.
        for (size_t i = 0; i < 4; ++i) H[i] = add(mul(d3(*model.hubs[i]), s), t), C[i] = d3(car[i]);
        compare(fit.messages, "front track", len(sub(H[0], H[1])), len(sub(C[0], C[1])));
        compare(fit.messages, "rear track", len(sub(H[2], H[3])), len(sub(C[2], C[3])));
        // The distance between the axle midpoints: halving the length of the difference of the
        // sums equals taking each midpoint first.
        compare(fit.messages, "wheelbase", len(sub(add(H[0], H[1]), add(H[2], H[3]))) / 2,
                len(sub(add(C[0], C[1]), add(C[2], C[3]))) / 2);
      }
      return fit;
    }
    messages.push_back(
        "the wheel nodes do not span the car the right way round: fitted to the body's box");
  } else if (any_hub) {
    // A model with no hubs at all also goes to the box fit, but without a message.
    messages.push_back("fewer than two wheel nodes on the car's wheels: fitted to the body's box");
  }
  return box_fit(model, box, std::move(messages));
}

// Writes three unshared vertices per triangle, in input order. The origin is subtracted after
// placing, so passing a placed hub gives positions relative to that hub. Normals are copied as
// they are, because the placement does not rotate or stretch unevenly.
std::vector<mesh::Vertex> to_vertices(std::span<const ImportedTri> tris, const CarFit& fit,
                                      const P3& origin, const CarPaints& paints, const P3& tint,
                                      const TextureLookup& layer) {
  std::vector<mesh::Vertex> out;
  out.reserve(tris.size() * 3);
  for (const ImportedTri& t : tris) {
    std::optional<uint32_t> found;
    // An untextured triangle, an empty lookup and a lookup without a result all end as layer -1
    // with zero uvs.
    if (t.texture && layer) found = layer(*t.texture);
    float env = mesh::PLAIN_ENV;
    switch (t.kind.kind) {
      case Kind::Paint:
        // Slots above 2 share the third paint, here and for the colour below.
        env = paints.env[std::min<size_t>(t.kind.paint_slot, 2)];
        break;
      case Kind::Glass:
        env = mesh::GLOSS_ENV;
        break;
      case Kind::Chrome:
        env = mesh::METAL_ENV;
        break;
      case Kind::Lamp:
        env = mesh::LAMP_ENV;
        break;
      case Kind::Caliper:
        env = mesh::CALIPER_ENV;
        break;
      case Kind::Other:
        break;
    }
    for (const ImportedCorner& c : t.corners) {
      mesh::Vertex v;
      const P3 p = place(c.pos, fit);
      v.pos = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
      // Painted triangles take the car's colour outright: the model's corner colours and the tint
      // apply to the other kinds only.
      if (t.kind.kind == Kind::Paint)
        v.color = paints.colours[std::min<size_t>(t.kind.paint_slot, 2)];
      else
        v.color = {c.colour[0] * tint[0], c.colour[1] * tint[1], c.colour[2] * tint[2], 1};
      v.layer = found ? float(*found) : -1.0f;
      v.uv = found ? c.uv : std::array<float, 2>{0, 0};
      v.normal = c.normal;
      v.env = env;
      out.push_back(v);
    }
  }
  return out;
}

// Gives nothing for an index past 3, a wheel without a hub or one without triangles. Size
// differences become messages and the wheel is still returned, at the body's scale and not resized
// to the car's radius.
std::optional<WheelFit> fit_wheels(const ImportedModel& model, const CarFit& fit, size_t wheel,
                                   float car_radius, float car_half_width, const CarPaints& paints,
                                   const P3& tint, const TextureLookup& layer) {
  if (wheel >= 4 || !model.hubs[wheel] || model.wheels[wheel].empty()) return std::nullopt;
  const P3 centre = place(*model.hubs[wheel], fit);
  WheelFit out;
  out.vertices = to_vertices(model.wheels[wheel], fit, centre, paints, tint, layer);
  float inf = std::numeric_limits<float>::infinity();
  P3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (const mesh::Vertex& v : out.vertices)
    for (size_t k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v.pos[k]);
      hi[k] = std::max(hi[k], v.pos[k]);
    }
  // The axle runs along x, so half the x extent is the half-width. The radius averages the y and z
  // diameters: 0.64 and 0.60 give 1.24 / 4 = 0.31.
  const float half_width = (hi[0] - lo[0]) / 2;
  const float radius = ((hi[1] - lo[1]) + (hi[2] - lo[2])) / 4;
  const std::string_view name = WHEEL_NODES[wheel];
  compare(out.messages, fmt::format("{} radius", name), radius, car_radius);
  compare(out.messages, fmt::format("{} half-width", name), half_width, car_half_width);
  // Vertices are relative to the hub, so the middle of their y and z extents is itself the offset
  // from the axle: 0.003 and 0.004 make 5 mm.
  const double yc = (double(lo[1]) + hi[1]) / 2, zc = (double(lo[2]) + hi[2]) / 2;
  const double off = std::sqrt(yc * yc + zc * zc);
  if (off > WHEEL_CENTRE_TOLERANCE)
    out.messages.push_back(fmt::format("{}'s origin is {:.0f} mm off its tyre's centre: it wobbles",
                                       name, off * 1000));
  return out;
}

// Each role is grouped in its own call, so a front and a rear lamp never merge, however close.
// Front halos come first.
std::vector<LampHalo> lamp_halos(const ImportedModel& model, const CarFit& fit) {
  std::vector<LampHalo> out = halos_of(model, fit, LampRole::Front);
  for (LampHalo& h : halos_of(model, fit, LampRole::Rear)) out.push_back(h);
  return out;
}

}  // namespace kelvview::procgen::carmodel
