#include "kelv-sim/props.hpp"

#include <fmt/format.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kelv-data/col.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/myo.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"

namespace kelv_sim::props {

namespace tune = kelv_tune::tune;
namespace lw = kelv_data::lightwave;

// Mass of a prop body per unit of the PolygonSize its scene gives it; a prop
// without one weighs as a ball of water of its object's radius.
// range: 1..1000
// unit: kg
// applies: restart
KELV_TUNABLE_F32(MASS_PER_POLYGON_SIZE, 100.0f);

namespace {

// Degrees to radians as the scene's angles are converted.
constexpr float DEG = 0.017453292f;
// 4π/3: the volume of a unit ball.
constexpr float BALL = 4.1887903f;
// Density of a prop without PolygonSize, kg/m³.
constexpr float DENSITY = 1000.0f;
// Shortest segment between two keys, in frames.
constexpr float MIN_SPAN = 0.000001f;

float clamp01(float u) {
  if (!(u > 0)) return 0;  // also NaN
  return u < 1 ? u : 1;
}

// Frame t brought into the keys' range [first, last] (first < last).
float key_time(float frame, float first, float last, bool looped) {
  if (!looped) return std::min(std::max(frame, first), last);
  const float span = last - first;
  float r = std::fmod(frame - first, span);
  if (r < 0) r += span;
  return first + r;
}

// What a Kochanek-Bartels segment lo..hi shares between its channels: the
// tangent weights of its two keys (a, b at the first, cc, e at the second)
// and the Hermite basis at u.
struct TcbSegment {
  float a, b, cc, e;
  float h0, h1, h2, h3;
};

TcbSegment tcb_segment(const lw::MotionKey& k0, const lw::MotionKey& k1, float u) {
  TcbSegment s;
  s.a = (1 - k0.tension) * (1 + k0.continuity) * (1 + k0.bias);
  s.b = (1 - k0.tension) * (1 - k0.continuity) * (1 - k0.bias);
  s.cc = (1 - k1.tension) * (1 - k1.continuity) * (1 + k1.bias);
  s.e = (1 - k1.tension) * (1 + k1.continuity) * (1 - k1.bias);
  const float u2 = u * u;
  const float u3 = u2 * u;
  s.h1 = 3 * u2 - 2 * u3;
  s.h0 = 1 - s.h1;
  s.h3 = u3 - u2;
  s.h2 = s.h3 - u2 + u;
  return s;
}

// Kochanek-Bartels value of channel c on the segment lo..hi (shared terms s).
float tcb_channel(std::span<const lw::MotionKey> keys, size_t lo, size_t hi, size_t c,
                  const TcbSegment& s, float span) {
  const lw::MotionKey& k0 = keys[lo];
  const lw::MotionKey& k1 = keys[hi];
  const float p0 = k0.values[c];
  const float p1 = k1.values[c];
  const float d = p1 - p0;

  // A neighbour key gives a tangent only through a channel it carries.
  float t0;
  if (lo > 0 && c < keys[lo - 1].values.size()) {
    const lw::MotionKey& prev = keys[lo - 1];
    t0 = (s.a * (p0 - prev.values[c]) + s.b * d) * span / (k1.frame - prev.frame);
  } else {
    t0 = (s.a + s.b) * 0.5f * d;
  }
  float t1;
  if (hi + 1 < keys.size() && c < keys[hi + 1].values.size()) {
    const lw::MotionKey& next = keys[hi + 1];
    t1 = (s.cc * d + s.e * (next.values[c] - p1)) * span / (next.frame - k0.frame);
  } else {
    t1 = (s.cc + s.e) * 0.5f * d;
  }
  return s.h0 * p0 + s.h1 * p1 + s.h2 * t0 + s.h3 * t1;
}

// tcb_channel() of channels c .. c + 3 into out[c .. c + 3], in lanes: each
// lane the same operations on the same values. For c + 4 <= both keys'
// channels; false (nothing written) when a neighbour key carries only some
// of the four, which tcb_channel() then takes one by one.
bool tcb_four(std::span<const lw::MotionKey> keys, size_t lo, size_t hi, size_t c,
              const TcbSegment& s, float span, float* out) {
  const lw::MotionKey& k0 = keys[lo];
  const lw::MotionKey& k1 = keys[hi];
  // How many of the four channels a neighbour carries: all, none or some.
  auto carried = [c](const lw::MotionKey& k) {
    const size_t n = k.values.size();
    return n >= c + 4 ? 4 : n <= c ? 0 : 1;
  };
  const int before = lo > 0 ? carried(keys[lo - 1]) : 0;
  const int after = hi + 1 < keys.size() ? carried(keys[hi + 1]) : 0;
  if (before == 1 || after == 1) return false;
  const __m128 p0 = _mm_loadu_ps(k0.values.data() + c);
  const __m128 p1 = _mm_loadu_ps(k1.values.data() + c);
  const __m128 d = _mm_sub_ps(p1, p0);
  const __m128 vspan = _mm_set1_ps(span);
  __m128 t0, t1;
  if (before != 0) {
    const lw::MotionKey& prev = keys[lo - 1];
    const __m128 a =
        _mm_mul_ps(_mm_set1_ps(s.a), _mm_sub_ps(p0, _mm_loadu_ps(prev.values.data() + c)));
    t0 = _mm_div_ps(_mm_mul_ps(_mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(s.b), d)), vspan),
                    _mm_set1_ps(k1.frame - prev.frame));
  } else {
    t0 = _mm_mul_ps(_mm_set1_ps((s.a + s.b) * 0.5f), d);
  }
  if (after != 0) {
    const lw::MotionKey& next = keys[hi + 1];
    const __m128 e =
        _mm_mul_ps(_mm_set1_ps(s.e), _mm_sub_ps(_mm_loadu_ps(next.values.data() + c), p1));
    t1 = _mm_div_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.cc), d), e), vspan),
                    _mm_set1_ps(next.frame - k0.frame));
  } else {
    t1 = _mm_mul_ps(_mm_set1_ps((s.cc + s.e) * 0.5f), d);
  }
  const __m128 v = _mm_add_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.h0), p0), _mm_mul_ps(_mm_set1_ps(s.h1), p1)),
                 _mm_mul_ps(_mm_set1_ps(s.h2), t0)),
      _mm_mul_ps(_mm_set1_ps(s.h3), t1));
  _mm_storeu_ps(out, v);
  return true;
}

// The bounds of an object's vertices; zero without vertices.
void vertex_bounds(const kelv_data::myo::Myo& m, Vec3& min, Vec3& max) {
  min = max = Vec3{};
  if (m.vertices.empty()) return;
  min = max = vec::from_array(m.vertices.front());
  for (const kelv_data::Vec3& a : m.vertices) {
    const Vec3 v = vec::from_array(a);
    for (int i = 0; i < 3; ++i) {
      min[i] = std::min(min[i], v[i]);
      max[i] = std::max(max[i], v[i]);
    }
  }
}

// The PropObject of a scene object, reading its object file on first use.
std::optional<uint64_t> find_object(Props& out, const std::filesystem::path& game_dir,
                                    const std::string& base, const std::string& name) {
  for (uint64_t i = 0; i < out.objects.size(); ++i)
    if (kelv_data::num::eq_ignore_ascii_case(out.objects[i].name, name)) return i;
  const auto bytes =
      kelv_data::game::read_file(game_dir, fmt::format("{}/Objects/{}.myo", base, name));
  if (!bytes) return std::nullopt;
  const auto myo = kelv_data::myo::load_object(*bytes);
  if (!myo) return std::nullopt;
  PropObject o;
  o.name = name;
  vertex_bounds(*myo, o.min, o.max);
  o.centre = vec::from_array(myo->centre);
  o.radius = myo->radius;
  out.objects.push_back(std::move(o));
  return out.objects.size() - 1;
}

// The rigid body shape of a scene object, with the face planes of its own
// collision file when it has a readable one.
body::PropShape prop_shape(const lw::LwObject& so, const PropObject& o,
                           const std::filesystem::path& game_dir, const std::string& base) {
  const float r3 = o.radius * o.radius * o.radius;
  float mass = BALL * r3 * DENSITY;
  if (so.polygon_size && *so.polygon_size != 0)
    mass = *so.polygon_size * tune::load_f32(MASS_PER_POLYGON_SIZE);
  body::PropShape shape = body::PropShape::create(mass, o.min, o.max, o.radius);
  shape.impact_id = so.edge_color[0];
  const auto bytes =
      kelv_data::game::read_file(game_dir, fmt::format("{}/Objects/{}.col", base, so.name));
  if (bytes) {
    const auto col = kelv_data::col::Col::parse(*bytes);
    if (col) {
      shape.planes.clear();
      for (const kelv_data::col::ColFace& f : col->faces)
        shape.planes.push_back(vec::plane_from_array(f.plane));
    }
  }
  return shape;
}

const std::string* first_value(const kelv_data::Sheet& sheet, std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line || line->values.empty()) return nullptr;
  return &line->values.front();
}

// std::cos and std::sin of x. Most props turn about one axis at most, so an
// angle of 0 is answered without the library: cos(±0) is 1 and sin(±0) is the
// zero itself, sign included, exactly as the library gives them.
struct CosSin {
  float c, s;
};
CosSin cos_sin(float x) {
  if (x == 0) return {1.0f, x};
  return {std::cos(x), std::sin(x)};
}

}  // namespace

size_t sample(const Motion& motion, float frame, bool looped, std::span<float> out) {
  const std::vector<lw::MotionKey>& keys = motion.keys;
  const size_t n = keys.size();
  if (n == 0) return 0;
  const float first = keys.front().frame;
  const float last = keys.back().frame;
  if (n == 1 || !(last > first)) {
    const size_t count = std::min(keys.front().values.size(), out.size());
    std::copy_n(keys.front().values.begin(), count, out.begin());
    return count;
  }

  const float t = key_time(frame, first, last, looped);
  size_t hi = 0;
  for (const lw::MotionKey& k : keys)
    if (k.frame <= t) ++hi;
  hi = std::clamp<size_t>(hi, 1, n - 1);
  const size_t lo = hi - 1;
  const float span = std::max(keys[hi].frame - keys[lo].frame, MIN_SPAN);
  const float u = clamp01((t - keys[lo].frame) / span);
  const lw::MotionKey& k0 = keys[lo];
  const lw::MotionKey& k1 = keys[hi];
  const size_t count = std::min({k0.values.size(), k1.values.size(), out.size()});

  if (k1.linear != 0) {
    for (size_t c = 0; c < count; ++c) out[c] = k0.values[c] + (k1.values[c] - k0.values[c]) * u;
  } else {
    const TcbSegment segment = tcb_segment(k0, k1, u);
    size_t c = 0;
    for (; c + 4 <= count; c += 4)
      if (!tcb_four(keys, lo, hi, c, segment, span, out.data() + c))
        for (size_t i = c; i < c + 4; ++i) out[i] = tcb_channel(keys, lo, hi, i, segment, span);
    for (; c < count; ++c) out[c] = tcb_channel(keys, lo, hi, c, segment, span);
  }
  return count;
}

std::vector<float> sample(const Motion& motion, float frame, bool looped) {
  size_t most = 0;
  for (const lw::MotionKey& k : motion.keys) most = std::max(most, k.values.size());
  std::vector<float> out(most);
  out.resize(sample(motion, frame, looped, out));
  return out;
}

body::Pose pose_of(std::span<const float> ch) {
  auto at = [&](size_t i, float missing) { return i < ch.size() ? ch[i] : missing; };
  body::Pose p;
  p.position = {at(0, 0), at(1, 0), at(2, 0)};
  const float h = at(3, 0) * DEG, pi = at(4, 0) * DEG, b = at(5, 0) * DEG;
  const auto [cH, sH] = cos_sin(h);
  const auto [cP, sP] = cos_sin(pi);
  const auto [cB, sB] = cos_sin(b);
  p.rotation.axis[0] = {cB * cH + sP * sH * sB, cP * sB, cH * sP * sB - sH * cB};
  p.rotation.axis[1] = {cB * sP * sH - sB * cH, cB * cP, sB * sH + cB * cH * sP};
  p.rotation.axis[2] = {sH * cP, -sP, cH * cP};
  p.scale = {at(6, 1), at(7, 1), at(8, 1)};
  return p;
}

kelv_data::Result<Props> Props::load(const std::filesystem::path& game_dir,
                                     const kelv_data::Sheet& track_sheet) {
  Props out;
  const std::string* scene_name = first_value(track_sheet, "SceneName");
  const std::string* base = first_value(track_sheet, "BasePath");
  if (!scene_name || !base) return out;

  const auto file = kelv_data::game::read_file(game_dir, *scene_name);
  if (!file) return std::unexpected(file.error());
  const auto unpacked = kelv_data::tbl::unpack(*file);
  if (!unpacked) return std::unexpected(fmt::format("{}: {}", *scene_name, unpacked.error()));
  const auto scene = lw::LwScene::parse(unpacked->data);
  if (!scene) return std::unexpected(fmt::format("{}: {}", *scene_name, scene.error()));

  out.fps = std::max(scene->fps, 1.0f);
  for (const lw::LwObject& so : scene->objects) out.scene_objects.push_back(so.name);
  for (const lw::LwObject& so : scene->objects) {
    const std::optional<uint64_t> object = find_object(out, game_dir, *base, so.name);
    if (!object) continue;
    const Motion* motion = so.motion.inline_motion();
    if (!motion) continue;

    Prop prop;
    prop.object = *object;
    const std::vector<float> none;
    prop.pose = pose_of(motion->keys.empty() ? none : motion->keys.front().values);
    prop.base_pose = prop.prev_pose = prop.pose;
    if (!so.unseen_by_rays) {
      prop.shape = prop_shape(so, out.objects[*object], game_dir, *base);
      prop.mass = prop.shape->mass;
    }
    if (motion->keys.size() >= 2) prop.motion = *motion;
    prop.edge_color = so.edge_color[1];
    prop.object_type = so.edge_color[0];
    prop.looped = (so.end_behavior & 2) != 0;
    out.props.push_back(std::move(prop));
  }
  out.time = 0;
  return out;
}

void Props::animate(float dt) {
  time += dt;
  std::array<float, 9> ch{};
  for (Prop& p : props) {
    if (!p.motion || p.released) continue;
    const size_t n = sample(*p.motion, time * fps, p.looped, ch);
    p.pose = pose_of(std::span<const float>(ch.data(), n));
  }
}

}  // namespace kelv_sim::props
