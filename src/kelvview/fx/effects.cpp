#include "kelvview/fx/effects.hpp"

#include <algorithm>
#include <cmath>

namespace kelvview::fx {

namespace tune = kelv_tune::tune;
using kelv_sim::vec::cross;
using kelv_sim::vec::dot;
using kelv_sim::vec::length;

// Skid mark segments kept; the oldest go first. A wheel adds one a frame
// while it marks.
// range: 0..100000
// applies: reload
// area: Camera & drive/Effects
KELV_TUNABLE_USIZE(SKID_RING, 4096);

// Smoke, grass and spark particles alive at once; the oldest go first.
// range: 0..100000
// applies: reload
// area: Camera & drive/Effects
KELV_TUNABLE_USIZE(PARTICLE_RING, 2048);

// Light wall segments kept (all cars together).
// range: 0..100000
// applies: reload
// area: Camera & drive/Effects
KELV_TUNABLE_USIZE(LIGHT_WALL_RING, 2048);

// Grass footprints kept.
// range: 0..100000
// applies: reload
// area: Camera & drive/Effects
KELV_TUNABLE_USIZE(TRAIL_RING, 1024);

// Height of a skid mark above the ground it was laid on, against depth fighting.
// range: 0..0.2
// unit: m
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SKID_LIFT, 0.02f);

// How much a full-strength skid mark darkens the road (0 not at all, 1 black).
// range: 0..1
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SKID_DARK, 0.7f);

// Life of a smoke puff.
// range: 0.1..10
// unit: s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SMOKE_LIFE, 1.6f);

// Life of a grass clump.
// range: 0.1..10
// unit: s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(GRASS_LIFE, 0.9f);

// Life of a spark.
// range: 0.05..5
// unit: s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SPARK_LIFE, 0.35f);

// A spark's streak is its velocity times this long.
// range: 0..0.2
// unit: s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SPARK_STREAK, 0.03f);

// Half width of a spark streak.
// range: 0.001..0.5
// unit: m
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SPARK_WIDTH, 0.03f);

// Downward acceleration of sparks and grass clumps.
// range: 0..50
// unit: m/s²
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SPARK_GRAVITY, 9.81f);

// A smoke puff's size at the end of its life, as a multiple of its birth size
// minus one.
// range: 0..10
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SMOKE_GROW, 2.0f);

// Height of a light wall.
// range: 0.1..10
// unit: m
// area: Camera & drive/Effects
KELV_TUNABLE_F32(LIGHT_WALL_HEIGHT, 1.2f);

// Seconds a light wall segment takes to fade out.
// range: 0.5..120
// unit: s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(LIGHT_WALL_LIFE, 6.0f);

// Seconds a grass footprint takes to fade out.
// range: 0.5..600
// unit: s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(TRAIL_LIFE, 30.0f);

namespace {

constexpr Vec3 UP{0, 1, 0};

// The horizontal unit vector to the right of the direction a -> b, or x.
Vec3 right_of(Vec3 a, Vec3 b) {
  const Vec3 d{b.x - a.x, 0, b.z - a.z};
  const float len = length(d);
  if (!(len > 1e-6f)) return {1, 0, 0};
  return cross(UP, d / len);
}

Vertex vertex(Vec3 p, std::array<float, 2> uv, std::array<float, 4> colour, float layer,
              float across, float env) {
  Vertex v;
  v.pos = scene(p);
  v.uv = uv;
  v.color = colour;
  v.layer = layer;
  v.normal = {across, 0, 0};
  v.env = env;
  return v;
}

// The light walls' colours by car index.
constexpr std::array<std::array<float, 3>, 4> WALL_COLOURS{
    {{0.1f, 0.8f, 1.0f}, {1.0f, 0.5f, 0.1f}, {0.9f, 0.2f, 1.0f}, {0.3f, 1.0f, 0.3f}}};

float fade(float age, float life) {
  return std::clamp(1.0f - age / life, 0.0f, 1.0f);
}

}  // namespace

void push_quad(std::vector<Vertex>& out, const std::array<Vec3, 4>& c, std::array<float, 4> colour,
               float layer, float env) {
  constexpr std::array<std::array<float, 2>, 4> UV{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(vertex(c[k], UV[k], colour, layer, 0, env));
}

// ---- skid marks

void SkidMarks::reset(size_t capacity, size_t wheels) {
  ring_.reset(capacity);
  last_.assign(wheels, Last{});
}

void SkidMarks::clear() {
  ring_.clear();
  for (Last& l : last_) l = Last{};
}

void SkidMarks::wheel(size_t slot, std::optional<Vec3> ground, float half_width, float strength,
                      uint8_t kind) {
  if (slot >= last_.size()) return;
  Last& last = last_[slot];
  if (!ground) {
    last.on = false;
    return;
  }
  const Vec3 p = *ground + Vec3{0, tune::load_f32(SKID_LIFT), 0};
  if (last.on) {
    const float width = std::max(2 * half_width, 0.01f);
    const float run = length(p - last.p) / width;
    // A wheel that jumped (a respawn, a reset) starts a new mark.
    if (run < 50) {
      ring_.push({last.p, p, half_width, std::clamp(strength, 0.0f, 1.0f), last.u,
                  std::clamp<uint8_t>(kind, 1, 4)});
      last.u = std::fmod(last.u + run, 64.0f);
    }
  }
  last.p = p;
  last.on = true;
}

void SkidMarks::quads(std::vector<Vertex>& out) const {
  const float dark = tune::load_f32(SKID_DARK);
  for (size_t i = 0; i < ring_.size(); ++i) {
    const SkidSegment& s = ring_[i];
    const Vec3 r = right_of(s.a, s.b) * s.half_width;
    const float shade = 1.0f - dark * s.strength;
    const std::array<float, 4> c{shade, shade, shade, s.strength};
    const float u1 = s.u0 + length(s.b - s.a) / std::max(2 * s.half_width, 0.01f);
    const float env = s.kind;
    const Vertex al = vertex(s.a - r, {s.u0, 0}, c, -1, -1, env);
    const Vertex ar = vertex(s.a + r, {s.u0, 1}, c, -1, 1, env);
    const Vertex bl = vertex(s.b - r, {u1, 0}, c, -1, -1, env);
    const Vertex br = vertex(s.b + r, {u1, 1}, c, -1, 1, env);
    for (const Vertex* v : {&al, &ar, &br, &al, &br, &bl}) out.push_back(*v);
  }
}

// ---- particles

void Effects::reset(size_t capacity) {
  ring_.reset(capacity);
}

void Effects::step(float dt) {
  const float g = tune::load_f32(SPARK_GRAVITY);
  for (size_t i = 0; i < ring_.size(); ++i) {
    Particle& p = ring_[i];
    p.age += dt;
    if (p.kind == ParticleKind::Smoke) {
      p.vel *= std::max(0.0f, 1.0f - 1.5f * dt);  // puffs slow in the air
    } else {
      p.vel.y -= g * dt;
    }
    p.pos += p.vel * dt;
    if (p.kind != ParticleKind::Smoke && p.pos.y < p.ground) {
      p.pos.y = p.ground;
      p.vel = {p.vel.x * 0.5f, -p.vel.y * 0.3f, p.vel.z * 0.5f};
    }
  }
  ring_.retain([](const Particle& p) { return p.age < p.life; });
}

void Effects::quads(Vec3 right, Vec3 up, const ParticleLayers& layers, std::vector<Vertex>& smoke,
                    std::vector<Vertex>& sparks) const {
  const Vec3 forward = cross(right, up);
  const float streak = tune::load_f32(SPARK_STREAK);
  const float width = tune::load_f32(SPARK_WIDTH);
  const float grow = tune::load_f32(SMOKE_GROW);
  for (size_t i = 0; i < ring_.size(); ++i) {
    const Particle& p = ring_[i];
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float alpha = 1.0f - t;
    if (p.kind == ParticleKind::Spark) {
      const Vec3 tail = p.pos - p.vel * streak;
      Vec3 side = cross(p.vel, forward);
      const float len = length(side);
      side = len > 1e-6f ? side * (width / len) : up * width;
      const std::array<float, 4> c{1.0f, 0.75f, 0.3f, alpha};
      const float l = layers.sparks.empty() ? -1.0f : float(layers.sparks[0]);
      const Vertex t0 = vertex(tail - side, {0, 0}, c, l, 0, 0);
      const Vertex t1 = vertex(tail + side, {0, 1}, c, l, 0, 0);
      const Vertex h0 = vertex(p.pos - side, {1, 0}, c, l, 0, 0);
      const Vertex h1 = vertex(p.pos + side, {1, 1}, c, l, 0, 0);
      for (const Vertex* v : {&t0, &t1, &h1, &t0, &h1, &h0}) sparks.push_back(*v);
      continue;
    }
    const bool grass = p.kind == ParticleKind::Grass;
    const std::span<const uint32_t> frames = grass ? layers.grass : layers.smoke;
    float layer = -1;
    if (!frames.empty())
      layer = float(frames[std::min(frames.size() - 1, size_t(t * float(frames.size())))]);
    const float s = p.size * (1.0f + (grass ? 0.0f : grow * t));
    const std::array<float, 4> c = grass ? std::array<float, 4>{0.35f, 0.5f, 0.2f, alpha}
                                         : std::array<float, 4>{0.8f, 0.8f, 0.8f, alpha * 0.8f};
    const Vec3 r = right * s, u = up * s;
    const std::array<Vec3, 4> corner{p.pos - r - u, p.pos + r - u, p.pos + r + u, p.pos - r + u};
    constexpr std::array<std::array<float, 2>, 4> UV{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    for (int k : {0, 1, 2, 0, 2, 3})
      smoke.push_back(vertex(corner[k], UV[k], c, layer, p.ground, 0));
  }
}

// ---- light walls

void LightWalls::reset(size_t capacity, size_t cars) {
  ring_.reset(capacity);
  last_.assign(cars, std::nullopt);
}

void LightWalls::clear() {
  ring_.clear();
  for (auto& l : last_) l.reset();
}

void LightWalls::extend(size_t car, Vec3 ground) {
  if (car >= last_.size()) return;
  if (last_[car] && length(ground - *last_[car]) < 20.0f)
    ring_.push({*last_[car], ground, clock_, uint32_t(car)});
  last_[car] = ground;
}

void LightWalls::step(float dt) {
  clock_ += dt;
  const float life = tune::load_f32(LIGHT_WALL_LIFE);
  while (!ring_.empty() && clock_ - ring_.front().born >= life) ring_.pop_front();
}

void LightWalls::quads(std::vector<Vertex>& out) const {
  const float h = tune::load_f32(LIGHT_WALL_HEIGHT);
  const float life = tune::load_f32(LIGHT_WALL_LIFE);
  for (size_t i = 0; i < ring_.size(); ++i) {
    const WallSegment& w = ring_[i];
    const auto& rgb = WALL_COLOURS[w.car % WALL_COLOURS.size()];
    const Vec3 up{0, h, 0};
    push_quad(out, {w.a, w.b, w.b + up, w.a + up},
              {rgb[0], rgb[1], rgb[2], fade(float(clock_ - w.born), life)});
  }
}

// ---- grass footprints

void Trails::step(float dt) {
  clock_ += dt;
  const float life = tune::load_f32(TRAIL_LIFE);
  while (!ring_.empty() && clock_ - ring_.front().born >= life) ring_.pop_front();
}

void Trails::quads(std::vector<Vertex>& out) const {
  const float life = tune::load_f32(TRAIL_LIFE);
  for (size_t i = 0; i < ring_.size(); ++i) {
    const Footprint& f = ring_[i];
    const Vec3 along = f.dir * 0.25f;
    const Vec3 side = cross(UP, f.dir) * f.half_width;
    const Vec3 p = f.p + Vec3{0, 0.01f, 0};
    push_quad(out, {p - along - side, p - along + side, p + along + side, p + along - side},
              {0.6f, 0.7f, 0.5f, 0.5f * fade(float(clock_ - f.born), life)});
  }
}

}  // namespace kelvview::fx
