#pragma once
// The race's passing effects: skid marks, particles (smoke, grass, sparks),
// light walls and grass footprints, each held in a fixed ring that the race
// view sizes when a race is loaded.
//
// Owns: its rings only; nothing here reads the race. The race view
// (drive::Session) decides what to add each frame and asks for the vertex
// lists the effect shaders draw. Main thread only. Units: metres and seconds;
// the records hold simulation coordinates (x right, y up, z forward) and the
// vertex lists are written in scene space (z negated). Adding, stepping and
// clearing allocate nothing; the vertex lists grow only up to the rings'
// size and are reused by their callers.
//
// Vertex conventions of the effect shaders (scene `Vertex`):
// - skid marks (vs_skid): colour = the darkening factor (multiply blend) with
//   alpha the mark's strength; normal.x = across the mark, -1 at its left
//   edge and 1 at its right; env = the surface kind 1..4; uv.x runs along
//   the mark in widths, uv.y across it 0..1.
// - smoke and grass (fs_smoke): camera-facing quads, uv 0..1 over the
//   picture, layer = the picture frame's texture layer (-1 without one),
//   colour rgb with alpha the particle's opacity, normal.x = the ground height
//   under the particle (scene y).
// - sparks (fs_spark): a streak along the spark's velocity, uv.x 0 at the
//   tail and 1 at the head, uv.y 0..1 across; colour rgb, alpha the glow.
// - light walls and footprints: plain coloured quads, uv 0..1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-sim/vec.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/fx/ring.hpp"
#include "kelvview/mesh/vertex.hpp"

namespace kelvview::fx {

using kelv_sim::vec::Vec3;
using mesh::Vertex;

// The cells of this module's tunables (documented in effects.cpp).
extern kelv_tune::tune::UsizeCell SKID_RING, PARTICLE_RING, LIGHT_WALL_RING, TRAIL_RING;
extern kelv_tune::tune::F32Cell SKID_LIFT, SKID_DARK, SMOKE_LIFE, GRASS_LIFE, SPARK_LIFE,
    SPARK_STREAK, SPARK_WIDTH, SPARK_GRAVITY, SMOKE_GROW, LIGHT_WALL_HEIGHT, LIGHT_WALL_LIFE,
    TRAIL_LIFE;

// A simulation point in scene space.
constexpr std::array<float, 3> scene(Vec3 v) {
  return {v.x, v.y, -v.z};
}

// One skid mark segment.
struct SkidSegment {
  Vec3 a, b;             // ground points, start and end
  float half_width = 0;  // m
  float strength = 0;    // 0..1
  float u0 = 0;          // texture distance along the mark at a, in widths
  uint8_t kind = 1;      // surface kind 1..4
};

class SkidMarks {
 public:
  // Empties the marks, with room for `capacity` segments and `wheels` wheel slots.
  void reset(size_t capacity, size_t wheels);
  // Drops every mark and every wheel's last point.
  void clear();
  // One frame of one wheel: while it marks, a segment from its previous
  // point to `ground`; a wheel that stops marking starts a new mark later.
  void wheel(size_t slot, std::optional<Vec3> ground, float half_width, float strength,
             uint8_t kind);
  // Six vertices a segment, appended.
  void quads(std::vector<Vertex>& out) const;
  const Ring<SkidSegment>& segments() const { return ring_; }

 private:
  struct Last {
    Vec3 p;
    float u = 0;
    bool on = false;
  };
  Ring<SkidSegment> ring_;
  std::vector<Last> last_;
};

enum class ParticleKind : uint8_t { Smoke, Grass, Spark };

struct Particle {
  Vec3 pos, vel;      // m, m/s
  float age = 0;      // s
  float life = 1;     // s
  float size = 0.5f;  // half size at birth, m
  float ground = 0;   // ground height under the spawn point (y)
  ParticleKind kind = ParticleKind::Smoke;
};

// The texture layers of the particle pictures (frames in number order).
struct ParticleLayers {
  std::span<const uint32_t> smoke, grass, sparks;
};

class Effects {
 public:
  void reset(size_t capacity);
  void clear() { ring_.clear(); }
  void spawn(const Particle& p) { ring_.push(p); }
  // Ages and moves the particles; drops the ones past their life.
  void step(float dt);
  // Camera-facing quads for the eye's right and up axes (simulation
  // coordinates, unit length): smoke and grass into `smoke`, sparks into
  // `sparks`, six vertices each.
  void quads(Vec3 right, Vec3 up, const ParticleLayers& layers, std::vector<Vertex>& smoke,
             std::vector<Vertex>& sparks) const;
  const Ring<Particle>& particles() const { return ring_; }

 private:
  Ring<Particle> ring_;
};

// The light walls of the neon-grid look: a wall behind each car.
struct WallSegment {
  Vec3 a, b;        // ground points
  double born = 0;  // the walls' clock when laid
  uint32_t car = 0;
};

class LightWalls {
 public:
  void reset(size_t capacity, size_t cars);
  void clear();
  // The car's wall runs on to `ground`.
  void extend(size_t car, Vec3 ground);
  void step(float dt);
  // Two-sided vertical quads, six vertices each, fading with age.
  void quads(std::vector<Vertex>& out) const;
  const Ring<WallSegment>& segments() const { return ring_; }

 private:
  Ring<WallSegment> ring_;
  std::vector<std::optional<Vec3>> last_;
  double clock_ = 0;  // s: all segments share one life, so the oldest go first
};

// Wheel prints left in grass.
struct Footprint {
  Vec3 p;    // ground point
  Vec3 dir;  // the car's forward on the ground, unit
  float half_width = 0.15f;
  double born = 0;  // set by Trails::add
};

class Trails {
 public:
  void reset(size_t capacity) { ring_.reset(capacity); }
  void clear() { ring_.clear(); }
  void add(Footprint f) {
    f.born = clock_;
    ring_.push(f);
  }
  void step(float dt);
  void quads(std::vector<Vertex>& out) const;
  const Ring<Footprint>& prints() const { return ring_; }

 private:
  Ring<Footprint> ring_;
  double clock_ = 0;
};

// A flat quad of six vertices with corners c0..c3 (counter-clockwise seen
// from above, simulation coordinates), written in scene space.
void push_quad(std::vector<Vertex>& out, const std::array<Vec3, 4>& c, std::array<float, 4> colour,
               float layer = -1, float env = 0);

}  // namespace kelvview::fx
