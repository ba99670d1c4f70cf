#include "scene_art.hpp"
#include "file_out.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string_view>
#include <system_error>
#include <vector>

#include "car_cage.hpp"
#include "kelv-data/myo.hpp"
#include "kelv-data/myw.hpp"
#include "sample_game.hpp"
#include "support/ilbm_writer.hpp"
#include "support/myo_writer.hpp"
#include "support/myw_writer.hpp"
#include "support/pdi_writer.hpp"
#include "support/tga_writer.hpp"

namespace kelv_sample {

namespace {

using kelv_data::Result;
using kelv_data::Vec3;
using kelv_data::myo::MyoPoly;
using Rgb = std::array<uint8_t, 3>;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float CELL = 40.0f;
constexpr uint32_t CELLS_X = 5, CELLS_Z = 7;
constexpr float ROAD_HALF = 9.0f;
constexpr float ROAD_LIFT = 0.02f;  // the road ribbon over the grass

// Car paint colours: Colour1 per car, then the shared Colour2 and Colour3.
constexpr Rgb CAR_COLOURS[] = {{200, 30, 30}, {40, 70, 200}, {40, 160, 60}};
constexpr Rgb TRIM = {30, 30, 30};
constexpr Rgb ROOF = {220, 220, 220};

// A picture of palette indexes and its palette (at most 256 colours).
struct Picture {
  uint16_t w = 0, h = 0;
  std::vector<uint8_t> indexes;
  std::vector<Rgb> palette;
};

std::vector<uint8_t> ilbm(const Picture& p, bool masked_zero = false) {
  kelv_test::IlbmFile f;
  f.width = p.w;
  f.height = p.h;
  f.planes = 8;
  f.compression = 1;
  f.masking = masked_zero ? 2 : 0;
  f.transparent = 0;
  f.indexes = p.indexes;
  std::vector<uint8_t> cmap;
  for (const Rgb& c : p.palette) cmap.insert(cmap.end(), c.begin(), c.end());
  cmap.resize(768, 0);
  f.cmap = std::move(cmap);
  return kelv_test::write_ilbm(f);
}

// A deterministic hash noise in 0..n-1.
uint32_t noise(uint32_t x, uint32_t y, uint32_t n) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return (h ^ (h >> 16)) % n;
}

// A 64 x 64 picture painted by f(x, y) -> palette index over a palette.
template <typename F>
Picture paint(std::vector<Rgb> palette, F f, uint16_t side = 64) {
  Picture p{side, side, {}, std::move(palette)};
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) p.indexes.push_back(uint8_t(f(x, y)));
  return p;
}

std::vector<Rgb> ramp(Rgb a, Rgb b, int n) {
  std::vector<Rgb> out;
  for (int i = 0; i < n; ++i) {
    const float t = n > 1 ? float(i) / float(n - 1) : 0;
    out.push_back({uint8_t(std::lround(a[0] + t * (b[0] - a[0]))),
                   uint8_t(std::lround(a[1] + t * (b[1] - a[1]))),
                   uint8_t(std::lround(a[2] + t * (b[2] - a[2])))});
  }
  return out;
}

Picture road_texture() {
  auto pal = ramp({70, 70, 74}, {110, 110, 114}, 8);
  pal.push_back({235, 235, 235});
  return paint(pal, [](uint32_t x, uint32_t y) {
    if ((x < 2 || x > 61) || (x >= 31 && x <= 32 && (y % 32) < 16)) return 8u;
    return noise(x, y, 8);
  });
}

Picture grass_texture() {
  return paint(ramp({40, 90, 30}, {90, 150, 60}, 8),
               [](uint32_t x, uint32_t y) { return noise(x, y, 8); });
}

Picture wall_texture() {
  return paint(ramp({120, 110, 100}, {170, 160, 150}, 6), [](uint32_t x, uint32_t y) {
    const bool mortar = y % 16 == 0 || (x + (y / 16 % 2) * 16) % 32 == 0;
    return mortar ? 0u : 2 + noise(x, y, 4);
  });
}

// The retro sign: a white arrow on red.
Picture sign_texture() {
  return paint({{200, 20, 20}, {250, 250, 250}}, [](uint32_t x, uint32_t y) {
    const int dx = int(x) - 32, dy = int(y) - 32;
    return (std::abs(dy) < 6 && dx < 10 && dx > -24) || (dx >= 10 && std::abs(dy) < 22 - dx) ? 1u
                                                                                             : 0u;
  });
}

// The fence: a wire mesh whose holes are palette index 0.
Picture fence_texture() {
  return paint({{0, 0, 0}, {150, 155, 160}, {90, 95, 100}}, [](uint32_t x, uint32_t y) {
    if (y < 3) return 2u;
    return ((x + y) % 8 < 1 || (x + 64 - y) % 8 < 1) ? 1u : 0u;
  });
}

Picture bridge_texture() {
  return paint(ramp({140, 140, 135}, {180, 180, 175}, 6),
               [](uint32_t x, uint32_t y) { return (y % 32 == 0) ? 0u : 1 + noise(x, y, 5); });
}

Picture lake_texture() {
  return paint(ramp({30, 70, 110}, {60, 120, 160}, 6), [](uint32_t x, uint32_t y) {
    return (x * 3 + y * 5) % 16 < 2 ? 5u : noise(x, y, 5);
  });
}

Picture gras1_texture() {
  return paint(ramp({60, 110, 30}, {120, 170, 60}, 8),
               [](uint32_t x, uint32_t y) { return noise(x, y, 8); });
}

// Tree card pictures: a crown over a trunk (picture row 0 is the card's
// foot), index 0 see-through.
Picture card_texture(bool tree) {
  return paint({{0, 0, 0}, {90, 60, 35}, {40, 100, 35}, {70, 140, 50}},
               [tree](uint32_t x, uint32_t y) {
                 const float dx = float(x) - 31.5f, cy = tree ? 40.0f : 26.0f;
                 const float rx = tree ? 24.0f : 30.0f, ry = tree ? 22.0f : 24.0f;
                 const float dy = float(y) - cy;
                 if ((dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) < 1) return 2 + noise(x, y, 2);
                 if (tree && y < 24 && std::fabs(dx) < 3) return 1u;
                 return 0u;
               });
}

// The rim: five spokes on dark grey around a bright hub.
Picture rim_texture() {
  return paint({{40, 40, 44}, {200, 200, 205}, {150, 150, 155}}, [](uint32_t x, uint32_t y) {
    const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
    const float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    if (r < 7) return 1u;
    if (r > 27) return 2u;
    return std::fmod(a + 2 * PI, 2 * PI / 5) < 0.35f ? 1u : 0u;
  });
}

// A soft white disc, brightest in the middle (index = brightness step).
Picture glow_texture(Rgb tint, uint16_t side) {
  return paint(
      ramp({0, 0, 0}, tint, 16),
      [side](uint32_t x, uint32_t y) {
        const float c = (float(side) - 1) / 2;
        const float r = std::hypot(float(x) - c, float(y) - c) / c;
        return uint32_t(std::clamp(15.0f * (1 - r), 0.0f, 15.0f));
      },
      side);
}

Picture env_texture() {
  return paint(ramp({60, 80, 120}, {220, 230, 240}, 32),
               [](uint32_t, uint32_t y) { return 31 - y / 2; });
}

// The sky: a vertical gradient, 24-bit, rows stored top first.
std::vector<uint8_t> sky_tga() {
  kelv_test::TgaFile f;
  f.image_type = 2;
  f.width = 256;
  f.height = 128;
  f.depth = 24;
  f.descriptor = 0x20;
  for (uint32_t y = 0; y < 128; ++y) {
    const float t = float(y) / 127.0f;
    const Rgb c = {uint8_t(60 + 150 * t), uint8_t(110 + 110 * t), uint8_t(200 + 40 * t)};
    for (uint32_t x = 0; x < 256; ++x) f.pixels.insert(f.pixels.end(), {c[2], c[1], c[0]});
  }
  return kelv_test::write_tga(f);
}

// World textures, in the order of the world's texture table.
enum Tex : uint32_t {
  ROAD,
  GRASS,
  WALL,
  SIGN,
  FENCE,
  BRIDGE,
  LAKE,
  GRAS1,
  TREE3,
  BUSKE,
  UNTEXTURED = 0xffffffff
};
constexpr const char* WORLD_TEXTURES[] = {"road.iff",  "grass.iff",  "wall.iff", "skyp.iff",
                                          "fence.iff", "bridge.iff", "lake.iff", "gras1.iff",
                                          "tree3.iff", "buske.iff"};

Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 unit(const Vec3& v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return l > 0 ? Vec3{v[0] / l, v[1] / l, v[2] / l} : Vec3{0, 1, 0};
}

// Appends a polygon to an object: corners as given, the plane from their
// order, textured (kind 2 / 3) with texel (u, v) bytes per corner or plain
// (kind 0 / 1).
void add_polygon(kelv_data::myo::Myo& o, std::vector<Vec3> corners, uint32_t texture,
                 std::vector<std::array<uint8_t, 2>> texels, Rgb colour, uint8_t flags = 0,
                 std::optional<uint8_t> kind_override = std::nullopt) {
  MyoPoly p;
  const bool quad = corners.size() == 4;
  const bool textured = texture != UNTEXTURED;
  p.kind = kind_override ? *kind_override : uint8_t(textured ? (quad ? 3 : 2) : (quad ? 1 : 0));
  p.flags = flags;
  p.colours.assign(1, {colour[0], colour[1], colour[2], 0});
  const Vec3 n = unit(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])));
  p.plane = uint16_t(o.planes.size());
  o.planes.push_back(
      {n[0], n[1], n[2], -(n[0] * corners[0][0] + n[1] * corners[0][1] + n[2] * corners[0][2])});
  for (const Vec3& c : corners) {
    p.corners.push_back(uint16_t(o.vertices.size()));
    o.vertices.push_back(c);
  }
  if (p.kind == 8 || p.kind == 9) {
    p.corner_normals.assign(corners.size(), uint16_t(o.normals.size()));
    o.normals.push_back(n);
  } else {
    p.trailer = 0;
  }
  if (textured) {
    p.texture_ref = texture * 12;
    p.texel_offset = uint16_t(o.texels.size());
    for (const auto& t : texels) o.texels.insert(o.texels.end(), t.begin(), t.end());
  }
  o.polygons.push_back(std::move(p));
}

// The four texel corners of a repeated texture over `repeats` tiles (at most 4).
std::vector<std::array<uint8_t, 2>> tiles(float ru, float rv) {
  const uint8_t u = uint8_t(std::min(255.0f, 63.0f * ru)),
                v = uint8_t(std::min(255.0f, 63.0f * rv));
  return {{0, 0}, {u, 0}, {u, v}, {0, v}};
}

// A box's four sides and top (file coordinates), all with one texture or colour.
void add_box(kelv_data::myo::Myo& o, Vec3 lo, Vec3 hi, uint32_t texture, Rgb colour) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  const auto t = tiles(1, 1);
  add_polygon(o, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, texture, t, colour);
  add_polygon(o, {{x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}}, texture, t, colour);
  add_polygon(o, {{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}}, texture, t, colour);
  add_polygon(o, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, texture, t, colour);
  add_polygon(o, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, texture, t, colour);
  add_polygon(o, {{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}}, texture, t, colour);
}

class WorldBuilder {
 public:
  WorldBuilder() : objects_(CELLS_X * CELLS_Z) {}

  kelv_data::myo::Myo& cell_at(float x, float z) {
    const uint32_t cx = uint32_t(std::clamp(int(std::floor(x / CELL)), 0, int(CELLS_X) - 1));
    const uint32_t cz = uint32_t(std::clamp(int(std::floor(z / CELL)), 0, int(CELLS_Z) - 1));
    return objects_[cz * CELLS_X + cx];
  }

  std::vector<kelv_data::myo::Halo> halos;

  kelv_data::myw::Myw build() const {
    kelv_data::myw::Myw w;
    w.grid = {CELLS_X, CELLS_Z};
    w.step = {CELL, CELL};
    w.sun_rgb = {255, 245, 230};
    w.sun_intensity = 1.0f;
    w.sun_dir = {0.3f, 0.8f, 0.5f};
    for (const char* t : WORLD_TEXTURES) {
      w.texture_table.push_back(uint32_t(w.texture_names.size()));
      w.texture_names.emplace_back(t);
    }
    for (const auto& o : objects_) {
      kelv_data::myw::MywObject m;
      m.vertices = o.vertices;
      m.planes = o.planes;
      m.normals = o.normals;
      m.texels = o.texels;
      m.polygons = o.polygons;
      m.centre = {0, 0, 0};
      m.radius = CELL;
      w.cells.push_back({0, -1, {0, 0}});
      w.cell_lights.emplace_back();
      w.objects.push_back(std::move(m));
    }
    w.halos = halos;
    return w;
  }

 private:
  std::vector<kelv_data::myo::Myo> objects_;
};

// The infield pond's basin, open in the ground so that its bed can sink
// below the ground's level where the remaster draws the pond as water.
// The island inside it keeps its ground.
constexpr float POND_X0 = 70, POND_X1 = 92, POND_Z0 = 160, POND_Z1 = 180;
constexpr float ISLAND_X0 = 77, ISLAND_X1 = 82, ISLAND_Z0 = 167, ISLAND_Z1 = 172;

// The ground: a grass quad a cell, with the pond's basin left open. The
// cells are cut along the basin's and the island's edges right across the
// arena, so that no ground edge ends in the middle of another (the world
// fill follows the ground's open edges); each piece keeps its place in its
// cell's 4 x 4 tiles.
void add_ground(WorldBuilder& b) {
  std::vector<float> xs, zs;
  for (uint32_t c = 0; c <= CELLS_X; ++c) xs.push_back(float(c) * CELL);
  for (uint32_t c = 0; c <= CELLS_Z; ++c) zs.push_back(float(c) * CELL);
  xs.insert(xs.end(), {POND_X0, POND_X1, ISLAND_X0, ISLAND_X1});
  zs.insert(zs.end(), {POND_Z0, POND_Z1, ISLAND_Z0, ISLAND_Z1});
  for (auto* v : {&xs, &zs}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  const auto texel = [](float at, float cell_start) {
    return uint8_t(std::lround(63.0f * (at - cell_start) / (CELL / 4)));
  };
  for (size_t j = 0; j + 1 < zs.size(); ++j)
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const float x0 = xs[i], x1 = xs[i + 1], z0 = zs[j], z1 = zs[j + 1];
      const auto inside = [&](float ax, float bx, float az, float bz) {
        return x0 >= ax && x1 <= bx && z0 >= az && z1 <= bz;
      };
      if (inside(POND_X0, POND_X1, POND_Z0, POND_Z1) &&
          !inside(ISLAND_X0, ISLAND_X1, ISLAND_Z0, ISLAND_Z1))
        continue;
      const float cx = std::floor(x0 / CELL) * CELL, cz = std::floor(z0 / CELL) * CELL;
      // The texture's u runs along z and its v along x.
      const uint8_t u0 = texel(z0, cz), u1 = texel(z1, cz), v0 = texel(x0, cx), v1 = texel(x1, cx);
      add_polygon(b.cell_at(x0 + 1, z0 + 1), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}},
                  GRASS, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, {255, 255, 255});
    }
}

void add_road(WorldBuilder& b) {
  const float lap = lap_length();
  const int n = int(std::lround(lap / 4.0f));
  const float step = lap / float(n);
  for (int i = 0; i < n; ++i) {
    const OvalPoint p = oval_at(float(i) * step), q = oval_at(float(i + 1) * step);
    // Left of the direction of travel (dir_x, dir_z) is (dir_z, -dir_x) when x is right.
    const auto side = [](const OvalPoint& o, float s) {
      return Vec3{o.x + s * o.dir_z, ROAD_LIFT, o.z - s * o.dir_x};
    };
    add_polygon(b.cell_at((p.x + q.x) / 2, (p.z + q.z) / 2),
                {side(p, -ROAD_HALF), side(q, -ROAD_HALF), side(q, ROAD_HALF), side(p, ROAD_HALF)},
                ROAD, tiles(1, 1), {255, 255, 255});
  }
}

// The walls' feet stand WALL_FOOT below the ground, so that they share no
// corner with the ground's edge: the ground then keeps its edge as an open
// boundary, which the world fill's skirt follows.
constexpr float WALL_FOOT = -0.05f;

void add_walls(WorldBuilder& b) {
  const float h = WALL_HEIGHT, f = WALL_FOOT;
  for (float a = 0; a < ARENA_X; a += CELL) {
    add_polygon(b.cell_at(a + 1, 1), {{a, f, 0}, {a + CELL, f, 0}, {a + CELL, h, 0}, {a, h, 0}},
                WALL, tiles(4, 1), {255, 255, 255});
    add_polygon(b.cell_at(a + 1, ARENA_Z - 1),
                {{a + CELL, f, ARENA_Z}, {a, f, ARENA_Z}, {a, h, ARENA_Z}, {a + CELL, h, ARENA_Z}},
                WALL, tiles(4, 1), {255, 255, 255});
  }
  for (float a = 0; a < ARENA_Z; a += CELL) {
    add_polygon(b.cell_at(1, a + 1), {{0, f, a + CELL}, {0, f, a}, {0, h, a}, {0, h, a + CELL}},
                WALL, tiles(4, 1), {255, 255, 255});
    add_polygon(b.cell_at(ARENA_X - 1, a + 1),
                {{ARENA_X, f, a}, {ARENA_X, f, a + CELL}, {ARENA_X, h, a + CELL}, {ARENA_X, h, a}},
                WALL, tiles(4, 1), {255, 255, 255});
  }
}

// Lamp posts outside both straights, each with a halo lamp over the road side.
void add_lamps(WorldBuilder& b) {
  for (const float x : {36.0f, 164.0f})
    for (int i = 0; i < 5; ++i) {
      const float z = 90.0f + 25.0f * float(i);
      auto& o = b.cell_at(x, z);
      add_box(o, {x - 0.15f, 0, z - 0.15f}, {x + 0.15f, 8, z + 0.15f}, UNTEXTURED, {90, 90, 95});
      const float toward = x < 100 ? 1.0f : -1.0f;
      add_box(o, {std::min(x, x + 1.6f * toward), 7.9f, z - 0.2f},
              {std::max(x, x + 1.6f * toward), 8.1f, z + 0.2f}, UNTEXTURED, {90, 90, 95});
      add_polygon(o,
                  {{x + 0.9f * toward, 7.89f, z - 0.2f},
                   {x + 1.5f * toward, 7.89f, z - 0.2f},
                   {x + 1.5f * toward, 7.89f, z + 0.2f},
                   {x + 0.9f * toward, 7.89f, z + 0.2f}},
                  UNTEXTURED, {}, {255, 240, 200}, 0x10);
      b.halos.push_back(
          {0x02, 0, {x + 0.9f * toward, 7.8f, z}, {x + 1.5f * toward, 7.8f, z}, {255, 235, 190}});
    }
}

void add_sign_fence_bridge(WorldBuilder& b) {
  // The sign faces the start straight (towards +x) beside the grid.
  auto& s = b.cell_at(30, 130);
  add_polygon(s, {{30, 1, 131.5f}, {30, 1, 128.5f}, {30, 2.5f, 128.5f}, {30, 2.5f, 131.5f}}, SIGN,
              tiles(1, 1), {255, 255, 255});
  add_box(s, {29.9f, 0, 128.3f}, {30.0f, 1, 128.5f}, UNTEXTURED, {90, 90, 95});
  add_box(s, {29.9f, 0, 131.5f}, {30.0f, 1, 131.7f}, UNTEXTURED, {90, 90, 95});
  // The see-through fence along the infield side of the start straight.
  for (float z = 85; z < 195; z += 10)
    add_polygon(b.cell_at(62, z + 5),
                {{62, 0, z}, {62, 0, z + 10}, {62, 1.5f, z + 10}, {62, 1.5f, z}}, FENCE,
                tiles(2, 0.5f), {255, 255, 255});
  // The bridge over the right straight: a deck at 5.5-6 m on two pillars.
  auto& d = b.cell_at(150, 150);
  add_box(d, {128, 5.5f, 150}, {172, 6, 156}, BRIDGE, {255, 255, 255});
  add_box(d, {131, 0, 152}, {133, 5.5f, 154}, BRIDGE, {255, 255, 255});
  add_box(d, {167, 0, 152}, {169, 5.5f, 154}, BRIDGE, {255, 255, 255});
}

// Water, grass and tree cards for the remaster's world fill: a pond round an
// island with an untextured rim at its level, a grass patch, two crossed
// tree3 trees, a crossed bush and a stray 0.4 m bush card.
void add_fill_world(WorldBuilder& b) {
  const float y = 0.03f;
  auto& pond = b.cell_at(80, 170);
  const float rim = POND_X1 - 2;  // the last 2 m towards +x are the rim
  const Vec3 o0 = {POND_X0, y, POND_Z0}, o1 = {rim, y, POND_Z0}, o2 = {rim, y, POND_Z1},
             o3 = {POND_X0, y, POND_Z1};
  const Vec3 i0 = {ISLAND_X0, y, ISLAND_Z0}, i1 = {ISLAND_X1, y, ISLAND_Z0},
             i2 = {ISLAND_X1, y, ISLAND_Z1}, i3 = {ISLAND_X0, y, ISLAND_Z1};
  const Rgb white = {255, 255, 255};
  for (const auto& q : {std::array{o0, o3, i3, i0}, std::array{o3, o2, i2, i3},
                        std::array{o2, o1, i1, i2}, std::array{o1, o0, i0, i1}})
    add_polygon(pond, {q.begin(), q.end()}, LAKE, tiles(2, 2), white);
  add_polygon(pond,
              {{rim, y, POND_Z0}, {rim, y, POND_Z1}, {POND_X1, y, POND_Z1}, {POND_X1, y, POND_Z0}},
              UNTEXTURED, {}, {110, 100, 80});
  add_polygon(b.cell_at(120, 110),
              {{110, 0.01f, 95}, {110, 0.01f, 125}, {135, 0.01f, 125}, {135, 0.01f, 95}}, GRAS1,
              tiles(4, 4), white);
  const auto crossed = [&](float x, float z, float h, float w, uint32_t tex) {
    auto& o = b.cell_at(x, z);
    const float r = w / 2;
    add_polygon(o, {{x - r, 0, z}, {x + r, 0, z}, {x + r, h, z}, {x - r, h, z}}, tex, tiles(1, 1),
                white);
    add_polygon(o, {{x, 0, z + r}, {x, 0, z - r}, {x, h, z - r}, {x, h, z + r}}, tex, tiles(1, 1),
                white);
  };
  crossed(75, 110, 8, 6, TREE3);
  crossed(125, 180, 7, 5, TREE3);
  crossed(100, 135, 2.5f, 3, BUSKE);
  add_polygon(b.cell_at(106, 145),
              {{105.7f, 0, 145}, {106.3f, 0, 145}, {106.3f, 0.4f, 145}, {105.7f, 0.4f, 145}}, BUSKE,
              tiles(1, 1), white);
}

// A podium emblem: a plate on a post, its face an env-mapped polygon.
std::vector<uint8_t> emblem(Rgb colour, float height) {
  kelv_data::myo::Myo m;
  add_box(m, {-0.1f, 0, -0.1f}, {0.1f, height, 0.1f}, UNTEXTURED, {80, 80, 80});
  add_polygon(
      m,
      {{-0.6f, height, 0}, {0.6f, height, 0}, {0.6f, height + 0.8f, 0}, {-0.6f, height + 0.8f, 0}},
      UNTEXTURED, {}, colour, 0x20, uint8_t(9));
  m.centre = {0, height / 2, 0};
  m.radius = height;
  return kelv_test::myo_file(m);
}

// A wheel of radius 0.3 m and half width 0.12 m around its hub: textured rim
// discs on both sides and a dark tread.
std::vector<uint8_t> wheel() {
  kelv_data::myo::Myo m;
  constexpr int N = 12;
  constexpr float R = 0.3f, W = 0.12f;
  const auto rim = [](int i) {
    const float a = 2 * PI * float(i) / N;
    return std::array<float, 2>{R * std::sin(a), R * std::cos(a)};
  };
  const auto texel = [](float y, float z) {
    return std::array<uint8_t, 2>{uint8_t(std::lround(31.5f + 31 * z / R)),
                                  uint8_t(std::lround(31.5f - 31 * y / R))};
  };
  constexpr uint32_t RIM = 0;  // the car models' only texture
  for (int i = 0; i < N; ++i) {
    const auto a = rim(i), b = rim(i + 1);
    for (const float x : {-W, W}) {
      std::vector<Vec3> c = {{x, 0, 0}, {x, a[0], a[1]}, {x, b[0], b[1]}};
      if (x < 0) std::swap(c[1], c[2]);
      add_polygon(m, c, RIM,
                  {texel(c[0][1], c[0][2]), texel(c[1][1], c[1][2]), texel(c[2][1], c[2][2])},
                  {230, 230, 230});
    }
    add_polygon(m, {{-W, a[0], a[1]}, {W, a[0], a[1]}, {W, b[0], b[1]}, {-W, b[0], b[1]}},
                UNTEXTURED, {}, {25, 25, 25});
  }
  m.texture_table = {0};
  m.texture_names = {"rim.iff"};
  m.centre = {0, 0, 0};
  m.radius = R;
  return kelv_test::myo_file(m);
}

class Out {
 public:
  explicit Out(const std::filesystem::path& dir) : dir_(dir) {}
  Result<void> operator()(std::string_view rel, const std::vector<uint8_t>& data) const {
    return write_bytes(dir_ / std::filesystem::path(std::string(rel)), data);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace

std::string scene_track_lines() {
  return "FileName oval.myw\n"
         "Halo Cars/Textures/halowhit.iff\n"
         "EnvMapName Tracks/Oval/env.iff\n"
         "BackgroundName Tracks/Oval/sky.tga\n"
         "ZeroTransparent fence.iff\n"
         "ZeroTransparent tree3.iff\n"
         "ZeroTransparent buske.iff\n";
}

std::string scene_car_lines(unsigned n) {
  const Rgb& c = CAR_COLOURS[(n - 1) % std::size(CAR_COLOURS)];
  std::string wheels;
  for (int w = 1; w <= 4; ++w) wheels += fmt::format("Wheel{} Cars\\car{:02}\\wheel\n", w, n);
  return fmt::format(
      "Colour1 {} {} {}\nColour2 {} {} {}\nColour3 {} {} {}\n{}Halo Cars/Textures/halowhit.iff\n",
      c[0], c[1], c[2], TRIM[0], TRIM[1], TRIM[2], ROOF[0], ROOF[1], ROOF[2], wheels);
}

Result<void> write_scene_art(const std::filesystem::path& dir, unsigned cars) {
  const Out out(dir);
  WorldBuilder world;
  add_ground(world);
  add_road(world);
  add_walls(world);
  add_lamps(world);
  add_sign_fence_bridge(world);
  add_fill_world(world);
  if (auto r = out("Tracks/Oval/Hardware/oval.myw", kelv_test::myw_file(world.build()).bytes); !r)
    return r;

  const auto tex1 = kelv_test::PdiWriter()
                        .add("road.iff", ilbm(road_texture()))
                        .add("grass.iff", ilbm(grass_texture()))
                        .add("wall.iff", ilbm(wall_texture()))
                        .add("skyp.iff", ilbm(sign_texture()));
  const auto tex2 = kelv_test::PdiWriter()
                        .add("fence.iff", ilbm(fence_texture()))
                        .add("bridge.iff", ilbm(bridge_texture()))
                        .add("rim.iff", ilbm(rim_texture()))
                        .add("lake.iff", ilbm(lake_texture()))
                        .add("gras1.iff", ilbm(gras1_texture()))
                        .add("tree3.iff", ilbm(card_texture(true)))
                        .add("buske.iff", ilbm(card_texture(false)));
  if (auto r = out("Tracks/Oval/Packed/tex1.pdi", tex1.bytes()); !r) return r;
  if (auto r = out("Tracks/Oval/Packed/tex2.pdi", tex2.bytes()); !r) return r;
  if (auto r = out("Tracks/Oval/env.iff", ilbm(env_texture())); !r) return r;
  if (auto r = out("Tracks/Oval/sky.tga", sky_tga()); !r) return r;
  if (auto r = out("Cars/Textures/halowhit.iff", ilbm(glow_texture({255, 255, 255}, 32))); !r)
    return r;

  const std::pair<const char*, Rgb> emblems[] = {
      {"first", {230, 190, 40}}, {"second", {200, 200, 210}}, {"third", {190, 120, 60}}};
  float height = 1.6f;
  for (const auto& [name, colour] : emblems) {
    if (auto r = out(fmt::format("Data/Finish/{}.myo", name), emblem(colour, height)); !r) return r;
    height -= 0.3f;
  }
  for (int i = 1; i <= 9; ++i) {
    if (auto r = out(fmt::format("Data/d3d/smoke/smoke{:02}.iff", i),
                     ilbm(glow_texture({200, 200, 200}, 16)));
        !r)
      return r;
    if (auto r = out(fmt::format("Data/d3d/grass/gras{:02}.iff", i),
                     ilbm(glow_texture({80, 150, 50}, 16)));
        !r)
      return r;
  }
  for (int i = 1; i <= 6; ++i)
    if (auto r = out(fmt::format("Data/d3d/sparks/spark{:02}.iff", i),
                     ilbm(glow_texture({255, 200, 80}, 16)));
        !r)
      return r;
  for (const char* f : {"Data/hex.iff", "Data/halofix.iff", "Data/hwhex.iff"})
    if (auto r = out(f, ilbm(glow_texture({255, 255, 240}, 32))); !r) return r;

  for (unsigned n = 1; n <= cars; ++n) {
    const Rgb& c = CAR_COLOURS[(n - 1) % std::size(CAR_COLOURS)];
    if (auto r =
            out(fmt::format("Cars/car{:02}/car{:02}0.MYO", n, n), car_cage(c, TRIM, ROOF, n == 1));
        !r)
      return r;
    if (auto r = out(fmt::format("Cars/car{:02}/wheel0.MYO", n), wheel()); !r) return r;
  }
  return {};
}

}  // namespace kelv_sample
