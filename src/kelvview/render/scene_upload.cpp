/*
 * Turns a loaded scene into GPU textures, vertex buffers and bind groups, in steps that can be
 * spread over several calls. A plan is first computed from the scene by parallel tasks without
 * touching the device. Starting an upload creates the texture arrays and lists the steps; each
 * call then runs steps until a time budget is spent, reading from the plan or the scene and
 * freeing plan data already written. The last step gathers the results and puts them in place of
 * the current scene. The scene must stay alive and unchanged from plan to last step, since each
 * stage reads it again.
 */
#include "kelvview/render/scene_upload.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {
namespace {

using gpu::BufferUsage;
using gpu::TextureUsage;

// Frees the plan's vertex list that a finished buffer step uploaded: no
// later step reads it (the last one takes only the variants' ranges).
void release_source(UploadPlan& p, const UploadStep& step) {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // Only inner lists are emptied: the outer lists and the optionals keep their shape because the
  // last step still reads their sizes and the variants' ranges.
  auto drop = [](std::vector<Vertex>& v) { std::vector<Vertex>().swap(v); };
  switch (step.buf) {
    case SceneBuf::WithoutWater:
      if (p.without_water) drop(p.without_water->vertices);
      break;
    case SceneBuf::WithTrees:
      if (p.with_trees) drop(p.with_trees->vertices);
      break;
    case SceneBuf::Hologram:
      if (step.index < p.car_holograms.size()) drop(p.car_holograms[step.index]);
      break;
    case SceneBuf::HologramGenerated:
      if (step.index < p.generated_holograms.size()) p.generated_holograms[step.index].reset();
      break;
    case SceneBuf::RemasterCar:
      // Without the plan's own car meshes the upload read them from the scene, which is const here
      // and keeps its data.
      if (p.car_generated && step.index < p.car_generated->size())
        drop((*p.car_generated)[step.index]);
      break;
    case SceneBuf::CarLevel:
      if (p.car_levels && step.index < p.car_levels->size() && step.level < 3)
        drop((*p.car_levels)[step.index][step.level]);
      break;
    default:
      break;
  }
}
using Kind = UploadStep::Kind;

// The generated car meshes and the car levels the upload reads: the plan's
// when it took them, else the scene's.
const std::vector<std::vector<Vertex>>& generated_meshes(const scene::Scene& s,
                                                         const UploadPlan& p) {
  return p.car_generated ? *p.car_generated : s.car_generated;
}
const std::vector<std::array<std::vector<Vertex>, 3>>& level_meshes(const scene::Scene& s,
                                                                    const UploadPlan& p) {
  return p.car_levels ? *p.car_levels : s.car_levels;
}

// plan_of builds mips for this side and start_scene_upload sizes the array with it, so the scene's
// texture layers must all be 256 x 256 RGBA.
constexpr uint32_t TEX = 256;     // side of a scene texture layer
constexpr uint32_t TEX_MIPS = 9;  // 256 down to 1
// Number of entries in the texture pack map. pack_map produces exactly this many pairs whatever
// the scene holds, so the uniform buffer has a fixed size.
constexpr uint32_t MAX_LAYERS = 512;

// Ends the process. It is used where the plan, the scene and the step list contradict each other
// or a picture is shorter than its stated size; a picture that is merely too large for the device
// goes through fits instead and is left out.
[[noreturn]] void stop(const std::string& message) {
  kelv_data::say::line(stderr, message);
  std::abort();
}

// Counts the halvings down to 1, the same way mip_chain walks, so a texture's level count matches
// the chain made for it. 256 gives 9, 5 gives 3 (5, 2, 1), and both 0 and 1 give 1.
uint32_t mip_count(uint32_t side) {
  uint32_t n = 1;
  while (side > 1) {
    side /= 2;
    ++n;
  }
  return n;
}

// A picture sized from game data must fit the device; one that does not is
// left out with one line on standard error.
bool fits(const char* what, uint32_t w, uint32_t h, uint32_t max) {
  if (w <= max && h <= max) return true;
  kelv_data::say::err("{} of {}x{} exceeds the device's {} texels: left out", what, w, h, max);
  return false;
}

// Content of the buffer made for an empty vertex list, so that the buffer has a nonzero size. Its
// vertex count is still recorded as 0.
const Vertex DUMMY{};

}  // namespace

// Builds the levels by averaging 2 x 2 blocks per channel, level 0 being a copy of the picture.
// Bytes past side * side * 4 are ignored. With an odd side the last row and column do not reach
// the next level: side 5 gives 2, reading texels 0 to 3.
std::vector<std::vector<uint8_t>> mip_chain(std::span<const uint8_t> image, uint32_t side) {
  std::vector<std::vector<uint8_t>> levels;
  levels.emplace_back(image.begin(),
                      image.begin() + std::min(image.size(), size_t(side) * side * 4));
  while (side >= 2) {
    // A reference into the list, valid until the push_back at the end of the pass may move its
    // elements; it must not be used after that.
    const std::vector<uint8_t>& above = levels.back();
    uint32_t half = side / 2;
    std::vector<uint8_t> next(size_t(half) * half * 4);
    for (uint32_t y = 0; y < half; ++y)
      for (uint32_t x = 0; x < half; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          auto at = [&](uint32_t xx, uint32_t yy) {
            return uint32_t(above[(size_t(yy) * side + xx) * 4 + c]);
          };
          // The sum is taken in 32 bits because four bytes can reach 1020. The shift truncates:
          // 10, 10, 11 and 12 add up to 43 and give 10.
          uint32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                         at(2 * x + 1, 2 * y + 1);
          next[(size_t(y) * half + x) * 4 + c] = uint8_t(sum >> 2);
        }
    levels.push_back(std::move(next));
    side = half;
  }
  return levels;
}

// Turns each triangle into its three edges as a line list, six vertices per triangle. An edge
// shared by two triangles comes out twice, and one or two vertices left over at the end are
// ignored: 7 vertices give 12.
std::vector<Vertex> hologram_edges(std::span<const Vertex> tris,
                                   const std::array<float, 4>& colour) {
  std::vector<Vertex> out;
  out.reserve(tris.size() / 3 * 6);
  // Position and the other attributes are kept; the colour is replaced, and layer -1 and env 0
  // overwrite the triangle's texture layer and environment values.
  auto corner = [&](const Vertex& v) {
    Vertex e = v;
    e.color = colour;
    e.layer = -1;
    e.env = 0;
    return e;
  };
  for (size_t i = 0; i + 3 <= tris.size(); i += 3) {
    const Vertex &a = tris[i], &b = tris[i + 1], &c = tris[i + 2];
    for (const Vertex* v : {&a, &b, &b, &c, &c, &a}) out.push_back(corner(*v));
  }
  return out;
}

// Packs two versions of the world into one list so that they share the common part. The order is
// tree cards, other triangles, water bed, tree models; the cards version is the range from
// cards_start to cards_end, the models version from models_start to models_end. With 2 card
// triangles, 3 others, 3 bed vertices and 6 model vertices the ranges are 0 to 18 and 6 to 24.
// Triangles flagged as water are left out.
WorldVariant world_variant(std::span<const Vertex> world, const std::vector<bool>& water_tri,
                           std::span<const Vertex> water_bed, const std::vector<bool>& tree_cards,
                           std::span<const Vertex> tree_models) {
  // A flag list may be shorter than the world or empty; triangles past its end count as not
  // flagged.
  auto flag = [](const std::vector<bool>& f, size_t t) { return t < f.size() && f[t]; };
  WorldVariant v;
  const size_t tris = world.size() / 3;
  auto append = [&](size_t t) {
    v.vertices.insert(v.vertices.end(), world.begin() + 3 * t, world.begin() + 3 * t + 3);
  };
  for (size_t t = 0; t < tris; ++t)
    if (flag(tree_cards, t) && !flag(water_tri, t)) append(t);
  // The cards must all be in the list before this point, and nothing else may be, or the models
  // version would draw cards or miss world triangles.
  v.ranges.models_start = uint32_t(v.vertices.size());
  for (size_t t = 0; t < tris; ++t)
    if (!flag(tree_cards, t) && !flag(water_tri, t)) append(t);
  v.vertices.insert(v.vertices.end(), water_bed.begin(), water_bed.end());
  v.ranges.cards_end = uint32_t(v.vertices.size());
  v.vertices.insert(v.vertices.end(), tree_models.begin(), tree_models.end());
  v.ranges.cards_start = 0;
  v.ranges.models_end = uint32_t(v.vertices.size());
  return v;
}

namespace {

// The plan; `holograms` false leaves the edge lists out.
UploadPlan plan_of(const scene::Scene& s, bool holograms) {
  UploadPlan p;
  // Every piece of the plan is made from the scene alone, so they are made
  // side by side; each goes to its own place in the plan. The largest (the
  // cars' edge lists and the world's copies) are listed first.
  std::vector<std::function<void()>> tasks;
  // Sized before the tasks run, because they write into their slots side by side and the vector
  // must not move under them. The slot of an empty mesh stays unset, and start_scene_upload then
  // queues no step for it.
  if (holograms) p.generated_holograms.resize(s.car_generated.size());
  for (size_t j = 0; holograms && j < s.car_generated.size(); ++j)
    if (!s.car_generated[j].empty())
      tasks.emplace_back(
          [&, j] { p.generated_holograms[j] = hologram_edges(s.car_generated[j], HOLO_LINE_GEN); });
  // Tree cards alone are enough for this variant: even with no water to remove, it is the list
  // that pairs the world with its tree models.
  const bool without_water = !s.water_tri.empty() || !s.water_bed.empty() || !s.tree_cards.empty();
  if (without_water)
    tasks.emplace_back([&] {
      p.without_water =
          world_variant(s.world, s.water_tri, s.water_bed, s.tree_cards, s.tree_models);
      // Done in the same task as the variant, since it needs the finished vertices and tasks have
      // no order among themselves.
      p.without_water_chunks = world_chunks(p.without_water->vertices);
    });
  if (!s.tree_cards.empty())
    tasks.emplace_back([&] {
      // With no water flags and no water bed the water triangles stay in, so this variant differs
      // from the world only in the order of its triangles and the added tree models.
      p.with_trees = world_variant(s.world, {}, {}, s.tree_cards, s.tree_models);
      p.probe_chunks = world_chunks(p.with_trees->vertices);
    });
  tasks.emplace_back([&] { p.world_chunks = world_chunks(s.world); });
  tasks.emplace_back([&] { p.grass_chunks = world_chunks(s.grass); });
  if (s.grass_edges) tasks.emplace_back([&] { p.grass_edges = grass_edge_rows(*s.grass_edges); });
  if (s.grass_edges)
    tasks.emplace_back([&] {
      // Takes the largest magnitude of the first value over the grass rows; a scene without rows
      // leaves it at 0.
      float lift = 0;  // the bodies' tallest shell
      for (const auto& row : s.grass_rows) lift = std::max(lift, std::abs(row[0]));
      p.turf = turf_tiles(s.grass, *s.grass_edges, lift);
    });
  if (holograms) p.car_holograms.resize(s.car_meshes.size());
  for (size_t j = 0; holograms && j < s.car_meshes.size(); ++j)
    tasks.emplace_back([&, j] { p.car_holograms[j] = hologram_edges(s.car_meshes[j], HOLO_LINE); });
  p.texture_mips.resize(s.textures.size());
  for (size_t i = 0; i < s.textures.size(); ++i)
    tasks.emplace_back([&, i] {
      // Level 0 is dropped since the picture itself is uploaded from the scene or from the plan's
      // textures. Entry m - 1 therefore holds level m, and a side of 256 leaves 8 entries.
      auto chain = mip_chain(s.textures[i], TEX);
      chain.erase(chain.begin());
      p.texture_mips[i] = std::move(chain);
    });
  p.pack_mips.resize(s.texture_pack.layers.size());
  for (size_t i = 0; i < s.texture_pack.layers.size(); ++i)
    tasks.emplace_back([&, i] {
      auto chain = mip_chain(s.texture_pack.layers[i], s.texture_pack.side);
      chain.erase(chain.begin());
      p.pack_mips[i] = std::move(chain);
    });
  tasks.emplace_back([&] {
    // Start values that the first vertex replaces on each axis. A world without a whole triangle
    // keeps them, which leaves the minimum above the maximum.
    constexpr float BIG = std::numeric_limits<float>::max();
    p.bounds_min = {BIG, BIG, BIG};
    p.bounds_max = {-BIG, -BIG, -BIG};
    // Rounds down to whole triangles: with 8 vertices only the first 6 count.
    for (size_t i = 0; i < s.world.size() / 3 * 3; ++i) {
      for (int a = 0; a < 3; ++a) {
        p.bounds_min[a] = std::min(p.bounds_min[a], s.world[i].pos[a]);
        p.bounds_max[a] = std::max(p.bounds_max[a], s.world[i].pos[a]);
      }
    }
  });
  // The tasks capture the plan and the scene by reference and the index by value, so they have to
  // be finished before the plan is read below or returned.
  loading::run_tasks(tasks.size(), loading::loader_threads(), [&](size_t i) { tasks[i](); });
  // Needs world_chunks, so it can only come after the tasks have run. Without tree cards there is
  // no separate tree variant and the plain world's chunks serve.
  if (!p.with_trees) p.probe_chunks = p.world_chunks;
  return p;
}

}  // namespace

// Leaves the scene untouched and includes the hologram edge lists. The texture pictures and car
// meshes stay in the scene, which the upload then reads directly.
UploadPlan scene_upload_plan(const scene::Scene& s) {
  return plan_of(s, true);
}

// Moves the large data out of the scene so that the upload can free it piece by piece, and skips
// the hologram edges. Afterwards the scene's generated cars, car levels and pictures are empty, so
// it can only be uploaded with this plan.
UploadPlan race_upload_plan(scene::Scene& s) {
  // Must run before the pictures are moved out below, because the mips are computed from them.
  UploadPlan p = plan_of(s, false);
  p.car_generated = std::exchange(s.car_generated, {});
  p.car_levels = std::exchange(s.car_levels, {});
  p.textures.emplace();
  // Each layer is emptied on its own and the outer list keeps its length, because
  // start_scene_upload takes the number of layers from the scene's list. Exchanging the whole list
  // would leave no texture steps.
  for (auto& layer : s.textures) p.textures->push_back(std::exchange(layer, {}));
  p.pack_layers.emplace();
  for (auto& layer : s.texture_pack.layers) p.pack_layers->push_back(std::exchange(layer, {}));
  return p;
}

const char* label(SceneBuf kind) {
  // Looked up by the enum's numeric value, so the entries have to stay in the order of SceneBuf
  // and a new kind needs its name here.
  static const char* const LABELS[] = {"tris",
                                       "world fill",
                                       "water",
                                       "world without water",
                                       "world with tree models",
                                       "grass",
                                       "lines",
                                       "car",
                                       "remaster car",
                                       "car level",
                                       "hologram",
                                       "hologram generated"};
  return LABELS[size_t(kind)];
}

// Counts steps, not bytes: 3 of 12 steps done is 0.25. A buffer written in several pieces holds
// the value still until its last piece, and an upload with no steps gives 0 instead of dividing by
// zero.
float upload_fraction(const SceneUpload& u) {
  return float(u.cursor) / float(std::max<size_t>(u.steps.size(), 1));
}

// Finds the vertices of a buffer step in the scene or the plan. It returns a view, valid only
// until release_source drops the list behind it. A missing variant or an index out of range gives
// an empty span, which is how the car hologram steps of a race plan end up with empty buffers.
std::span<const Vertex> upload_slice(const UploadStep& step, const scene::Scene& s,
                                     const UploadPlan& p) {
  auto at = [](const auto& list, size_t i) -> std::span<const Vertex> {
    return i < list.size() ? std::span<const Vertex>(list[i]) : std::span<const Vertex>();
  };
  switch (step.buf) {
    case SceneBuf::Tris:
      return s.world;
    case SceneBuf::Fill:
      return s.fill;
    case SceneBuf::Water:
      return s.water;
    case SceneBuf::WithoutWater:
      return p.without_water ? std::span<const Vertex>(p.without_water->vertices)
                             : std::span<const Vertex>();
    case SceneBuf::WithTrees:
      return p.with_trees ? std::span<const Vertex>(p.with_trees->vertices)
                          : std::span<const Vertex>();
    case SceneBuf::Grass:
      return s.grass;
    case SceneBuf::Lines:
      return s.ai_line;
    case SceneBuf::Car:
      return at(s.car_meshes, step.index);
    case SceneBuf::RemasterCar:
      return at(generated_meshes(s, p), step.index);
    case SceneBuf::CarLevel: {
      const auto& levels = level_meshes(s, p);
      return step.index < levels.size() && step.level < 3
                 ? std::span<const Vertex>(levels[step.index][step.level])
                 : std::span<const Vertex>();
    }
    case SceneBuf::Hologram:
      return at(p.car_holograms, step.index);
    case SceneBuf::HologramGenerated:
      return step.index < p.generated_holograms.size() && p.generated_holograms[step.index]
                 ? std::span<const Vertex>(*p.generated_holograms[step.index])
                 : std::span<const Vertex>();
  }
  return {};
}

// Copies the map into rows padded for a texture write. An empty map, or one with fewer texels than
// width times height, gives nullopt, and the scene is then treated as having no map. The product
// is taken in 64 bits so that it cannot wrap.
std::optional<GrassEdgeRows> grass_edge_rows(const scene::GrassEdges& edges) {
  const uint32_t w = edges.width, h = edges.height;
  if (w == 0 || h == 0 || uint64_t(w) * h > edges.texels.size()) return std::nullopt;
  // The pitch is the width rounded up to a multiple of 256: 300 becomes 512, and 256 stays 256.
  GrassEdgeRows r{w, h, (w + 255) & ~255u, {}, {}};
  r.edge.resize(size_t(r.pitch) * h);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(r.edge.data() + size_t(y) * r.pitch, edges.texels.data() + size_t(y) * w, w);
  // The keys are texel numbers in the unpadded map, so each is split into row and column again:
  // with width 300 and pitch 512, key 650 is row 2, column 50, byte 1074. Keys outside the map are
  // skipped.
  for (const auto& [k, value] : edges.under_fill) {
    if (k >= uint64_t(w) * h) continue;
    // The second map starts as a copy of the first and is made at the first usable key. If there
    // is none it stays unset, and no texture or bind group is made for it.
    if (!r.without_fill) r.without_fill = r.edge;
    (*r.without_fill)[size_t(k / w) * r.pitch + k % w] = value;
  }
  return r;
}

// Flattens the id pairs into a table where scene layer i has entries 2i and 2i + 1. Unused entries
// and ids that name no uploaded pack layer become -1: the pair {5, 1} of layer 3 with 4 pack
// layers writes -1 to entry 6 and 1 to entry 7.
std::vector<int32_t> pack_map(const std::vector<std::array<int32_t, 2>>& ids,
                              uint32_t pack_layers) {
  std::vector<int32_t> out(MAX_LAYERS * 2, -1);
  for (size_t i = 0; i < std::min<size_t>(ids.size(), MAX_LAYERS); ++i)
    for (int k = 0; k < 2; ++k) {
      int32_t id = ids[i][k];
      out[i * 2 + k] = id >= 0 && uint32_t(id) < pack_layers ? id : -1;
    }
  return out;
}

// ---- the Gpu side -----------------------------------------------------------------------------

SceneUpload Gpu::start_scene_upload(const scene::Scene& s, UploadPlan plan) {
  SceneUpload u;
  u.plan = std::move(plan);
  const uint32_t max_layers = device.limits().max_texture_array_layers;
  // An array needs at least one layer, so a scene without textures still gets one, with no step to
  // fill it. Layers beyond the device limit are left out.
  u.texture_layers = std::clamp<uint32_t>(uint32_t(std::min<size_t>(s.textures.size(), max_layers)),
                                          1, max_layers);
  // Without a usable pack the array shrinks to one layer of 1 x 1, which the single PackLayer step
  // fills with NO_PACK_TEXEL.
  const bool has_pack = !s.texture_pack.layers.empty() && s.texture_pack.side > 0;
  u.pack_side = has_pack ? s.texture_pack.side : 1;
  u.pack_layers =
      has_pack ? uint32_t(std::min<size_t>(s.texture_pack.layers.size(), max_layers)) : 1;
  if (s.sky && fits("sky HDRI", s.sky->width, s.sky->height, max_texture_2d) && s.sky->width > 0) {
    u.hdri_width = s.sky->width;
    u.hdri_height = s.sky->height;
    u.hdri_levels = std::max(s.sky->levels, 1u);
  }
  // The zero test comes before fits, so an empty picture is passed over without a message. A width
  // left at 0 is what later tells the SkyImage step to use its black texel.
  if (s.background && s.background->width > 0 && s.background->height > 0 &&
      fits("sky picture", s.background->width, s.background->height, max_texture_2d)) {
    u.sky_width = s.background->width;
    u.sky_height = s.background->height;
  }
  // Decides more than the size check: it governs whether the GrassMap steps are queued, and
  // whether the last step takes their result or makes the 1 x 1 substitute.
  if (const auto& rows = u.plan.grass_edges)
    u.grass_map = fits("grass edge map", rows->width, rows->height, max_texture_2d);
  const TextureUsage usage = TextureUsage::CopyDst | TextureUsage::TextureBinding;
  u.textures = device.create_texture({.label = "textures",
                                      .size = {TEX, TEX, u.texture_layers},
                                      .format = gpu::TextureFormat::Rgba8Unorm,
                                      .mip_level_count = TEX_MIPS,
                                      .usage = usage});
  u.pack = device.create_texture({.label = "texture pack",
                                  .size = {u.pack_side, u.pack_side, u.pack_layers},
                                  .format = gpu::TextureFormat::Rgba8Unorm,
                                  .mip_level_count = mip_count(u.pack_side),
                                  .usage = usage});
  u.sky_hdri =
      device.create_texture({.label = "sky hdri",
                             .size = {std::max(u.hdri_width, 1u), std::max(u.hdri_height, 1u), 1},
                             .format = gpu::TextureFormat::Rgba16Float,
                             .mip_level_count = u.hdri_levels,
                             .usage = usage});

  auto step = [&](Kind k, uint32_t index = 0, SceneBuf buf = SceneBuf::Tris, uint32_t level = 0) {
    u.steps.push_back({k, index, buf, level});
  };
  auto buffer = [&](SceneBuf buf, uint32_t index = 0, uint32_t level = 0) {
    step(Kind::Buffer, index, buf, level);
  };
  for (uint32_t i = 0; i < std::min<size_t>(s.textures.size(), u.texture_layers); ++i)
    step(Kind::TextureLayer, i);
  for (uint32_t i = 0; i < u.pack_layers; ++i) step(Kind::PackLayer, i);
  // Queued even without a sky picture, because this step also creates the views and bind groups
  // that the last step requires.
  step(Kind::SkyImage);
  for (uint32_t m = 0; m < u.hdri_levels; ++m) step(Kind::SkyHdriMip, m);
  // The world and line buffers are queued even when empty, since the last step stops the process
  // if either is missing. The other world, water and grass buffers are queued only when there is
  // something to draw.
  buffer(SceneBuf::Tris);
  if (!s.fill.empty()) buffer(SceneBuf::Fill);
  if (!s.water.empty()) buffer(SceneBuf::Water);
  if (u.plan.without_water) buffer(SceneBuf::WithoutWater);
  if (u.plan.with_trees) buffer(SceneBuf::WithTrees);
  if (!s.grass.empty()) buffer(SceneBuf::Grass);
  buffer(SceneBuf::Lines);
  // Both steps are queued for each car, so the finished car and hologram lists have the same
  // length and one index serves both.
  for (uint32_t j = 0; j < s.car_meshes.size(); ++j) {
    buffer(SceneBuf::Car, j);
    buffer(SceneBuf::Hologram, j);
  }
  const auto& generated = generated_meshes(s, u.plan);
  for (uint32_t j = 0; j < generated.size(); ++j) {
    if (!generated[j].empty()) buffer(SceneBuf::RemasterCar, j);
    if (j < u.plan.generated_holograms.size() && u.plan.generated_holograms[j])
      buffer(SceneBuf::HologramGenerated, j);
  }
  const auto& levels = level_meshes(s, u.plan);
  for (uint32_t j = 0; j < levels.size(); ++j)
    for (uint32_t k = 0; k < 3; ++k)
      if (!levels[j][k].empty()) buffer(SceneBuf::CarLevel, j, k);
  // The trail step, 2, comes last: it builds the bind groups from the textures that steps 0 and 1
  // create.
  if (u.grass_map) {
    step(Kind::GrassMap, 0);
    if (u.plan.grass_edges->without_fill) step(Kind::GrassMap, 1);
    step(Kind::GrassMap, 2);
  }
  // Has to be the last step, as it collects the buffers all the others have made.
  step(Kind::Final);
  return u;
}

// Without a budget upload_scene returns only after the last step, so the loop has nothing to do in
// its body.
void Gpu::upload_scene_now(const scene::Scene& s, UploadPlan plan) {
  SceneUpload u = start_scene_upload(s, std::move(plan));
  while (!upload_scene(u, s, std::nullopt)) {
  }
}

void Gpu::install_scene(const scene::Scene& s) {
  upload_scene_now(s, scene_upload_plan(s));
}

namespace {

// One texture of the edge map, written from its padded rows.
gpu::Texture edge_texture(const gpu::Device& device, gpu::Queue& queue, const char* label,
                          const GrassEdgeRows& r, std::span<const uint8_t> rows) {
  gpu::Texture t =
      device.create_texture({.label = label,
                             .size = {r.width, r.height, 1},
                             .format = gpu::TextureFormat::R8Unorm,
                             .usage = TextureUsage::CopyDst | TextureUsage::TextureBinding});
  queue.write_texture({.texture = t}, rows, {.bytes_per_row = r.pitch, .rows_per_image = r.height},
                      {r.width, r.height, 1});
  return t;
}

// The edge map's textures: 0 the map ("grass edge"), 1 the map without the
// fill.
void grass_map_texture(const gpu::Device& device, gpu::Queue& queue, GrassTrailGpu& g,
                       const GrassEdgeRows& r, uint32_t index) {
  // For index 1 without a second map nothing happens, which lets upload_grass_trail call it for
  // both indices without a test.
  if (index == 0) {
    g.edge = edge_texture(device, queue, "grass edge", r, r.edge);
    g.edge_view = g.edge.create_view();
  } else if (r.without_fill) {
    g.edge_without_fill =
        edge_texture(device, queue, "grass edge without fill", r, *r.without_fill);
  }
}

// The rest of the grass textures after the map's: the trail (twice the map's
// resolution, at most 4096 a side), or without a map a 1 x 1 zero map that
// the trail view shows too; then the sampler and the bind groups.
void finish_grass_map(const gpu::Device& device, gpu::Queue& queue,
                      const gpu::BindGroupLayout& layout, GrassTrailGpu& g,
                      const GrassEdgeRows* rows) {
  constexpr uint32_t TRAIL_TEXEL_DIV = 2, TRAIL_MAX = 4096;
  const TextureUsage usage = TextureUsage::CopyDst | TextureUsage::TextureBinding;
  if (rows) {
    // Each side is clamped by itself, so a long map can change its proportions: 3000 x 1000 gives
    // 4096 x 2000. The texture is a render target and receives no data here.
    g.trail = device.create_texture(
        {.label = "grass trail",
         .size = {std::clamp(TRAIL_TEXEL_DIV * rows->width, 1u, TRAIL_MAX),
                  std::clamp(TRAIL_TEXEL_DIV * rows->height, 1u, TRAIL_MAX), 1},
         .format = gpu::TextureFormat::R8Unorm,
         .usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
    g.trail_view = g.trail->create_view();
  } else {
    g.edge = device.create_texture({.label = "grass edge",
                                    .size = {1, 1, 1},
                                    .format = gpu::TextureFormat::R8Unorm,
                                    .usage = usage});
    static const uint8_t ZERO[1] = {0};
    queue.write_texture({.texture = g.edge}, ZERO, {.bytes_per_row = 1, .rows_per_image = 1},
                        {1, 1, 1});
    g.edge_view = g.edge.create_view();
    // Both bindings then show the same zero texel, so the one bind group layout fits scenes with
    // and without a map. The trail texture itself stays unset.
    g.trail_view = g.edge_view;
  }
  g.sampler = device.create_sampler({.label = "grass edge",
                                     .mag_filter = gpu::FilterMode::Linear,
                                     .min_filter = gpu::FilterMode::Linear,
                                     .mipmap_filter = gpu::MipmapFilterMode::Nearest});
  auto group = [&](const char* label, const gpu::TextureView& edge) {
    return device.create_bind_group({.label = label,
                                     .layout = layout,
                                     .entries = {{.binding = 0, .texture_view = edge},
                                                 {.binding = 1, .sampler = g.sampler},
                                                 {.binding = 2, .texture_view = g.trail_view}}});
  };
  g.group = group("grass edge", g.edge_view);
  if (g.edge_without_fill)
    g.group_without_fill = group("grass edge without fill", g.edge_without_fill->create_view());
}

// The views of the upload's textures and of the local light's (made), and
// the texture pack map.
SceneViews scene_views(const gpu::Device& device, const SceneUpload& u, const scene::Scene& s) {
  SceneViews v;
  v.sky = u.sky->create_view();
  v.textures = u.textures.create_view({.dimension = gpu::TextureViewDimension::D2Array});
  v.sky_hdri = u.sky_hdri.create_view();
  v.pack = u.pack.create_view({.dimension = gpu::TextureViewDimension::D2Array});
  auto ids = pack_map(s.texture_pack.ids, u.pack_layers);
  v.pack_map =
      device.create_buffer_init({.label = "texture pack ids", .usage = BufferUsage::Uniform},
                                bytes_of(ids.data(), ids.size() * 4));
  v.probe = {u.local.index_view, u.local.atlas_view, u.local.sun_view};
  return v;
}

// The picture steps of an upload: a scene texture layer or a texture pack
// layer with its mips, the sky picture, a mip of the sky HDRI.
void upload_picture(const gpu::Device& device, gpu::Queue& queue, SceneUpload& u,
                    const scene::Scene& s, const UploadStep& step) {
  switch (step.kind) {
    case Kind::TextureLayer: {
      const uint32_t i = step.index;
      // The plan holds every level but the first, hence the + 1: a 256 texture needs 8 entries for
      // its 9 levels.
      if (i >= u.plan.texture_mips.size() || u.plan.texture_mips[i].size() + 1 < TEX_MIPS)
        stop("the plan was not made from this scene");
      for (uint32_t m = 0; m < TEX_MIPS; ++m) {
        uint32_t w = std::max(TEX >> m, 1u);
        const auto& level0 = u.plan.textures ? *u.plan.textures : s.textures;
        std::span<const uint8_t> px =
            m == 0 ? std::span<const uint8_t>(level0[i]) : u.plan.texture_mips[i][m - 1];
        queue.write_texture({.texture = u.textures, .mip_level = m, .origin = {0, 0, i}}, px,
                            {.bytes_per_row = 4 * w, .rows_per_image = w}, {w, w, 1});
      }
      // The layer's mips, and its picture if the plan owns it, are freed once the writes are
      // issued, so a layer step can run only once per plan.
      std::vector<std::vector<uint8_t>>().swap(u.plan.texture_mips[i]);
      if (u.plan.textures && i < u.plan.textures->size())
        std::vector<uint8_t>().swap((*u.plan.textures)[i]);
      break;
    }
    case Kind::PackLayer: {
      const uint32_t i = step.index;
      // Taken when the scene has no usable pack: the array is then a single 1 x 1 layer and one
      // texel fills it completely.
      if (i >= s.texture_pack.layers.size() || s.texture_pack.side == 0) {
        queue.write_texture({.texture = u.pack, .origin = {0, 0, i}}, NO_PACK_TEXEL,
                            {.bytes_per_row = 4, .rows_per_image = 1}, {1, 1, 1});
        break;
      }
      const uint32_t levels = mip_count(u.pack_side);
      if (i >= u.plan.pack_mips.size() || u.plan.pack_mips[i].size() + 1 < levels)
        stop("the plan was not made from this scene");
      for (uint32_t m = 0; m < levels; ++m) {
        uint32_t w = std::max(u.pack_side >> m, 1u);
        const auto& level0 = u.plan.pack_layers ? *u.plan.pack_layers : s.texture_pack.layers;
        std::span<const uint8_t> px =
            m == 0 ? std::span<const uint8_t>(level0[i]) : u.plan.pack_mips[i][m - 1];
        queue.write_texture({.texture = u.pack, .mip_level = m, .origin = {0, 0, i}}, px,
                            {.bytes_per_row = 4 * w, .rows_per_image = w}, {w, w, 1});
      }
      std::vector<std::vector<uint8_t>>().swap(u.plan.pack_mips[i]);
      if (u.plan.pack_layers && i < u.plan.pack_layers->size())
        std::vector<uint8_t>().swap((*u.plan.pack_layers)[i]);
      break;
    }
    case Kind::SkyImage: {
      // This texture is created here and not in start_scene_upload; without a picture it is one
      // opaque black texel. Having it set is also how the last step knows that the sky step has
      // run.
      const bool has = u.sky_width > 0;
      uint32_t w = has ? u.sky_width : 1, h = has ? u.sky_height : 1;
      static const uint8_t BLACK[4] = {0, 0, 0, 255};
      std::span<const uint8_t> px =
          has ? std::span<const uint8_t>(s.background->pixels) : std::span<const uint8_t>(BLACK);
      if (px.size() < size_t(w) * h * 4) stop("sky picture shorter than its size");
      gpu::Texture sky =
          device.create_texture({.label = "sky",
                                 .size = {w, h, 1},
                                 .format = gpu::TextureFormat::Rgba8Unorm,
                                 .usage = TextureUsage::CopyDst | TextureUsage::TextureBinding});
      queue.write_texture({.texture = sky}, px, {.bytes_per_row = 4 * w, .rows_per_image = h},
                          {w, h, 1});
      u.sky = sky;
      break;
    }
    case Kind::SkyHdriMip: {
      const uint32_t m = step.index;
      if (u.hdri_width == 0) {
        static const uint8_t ZERO[8] = {};
        queue.write_texture({.texture = u.sky_hdri}, ZERO,
                            {.bytes_per_row = 8, .rows_per_image = 1}, {1, 1, 1});
        break;
      }
      // The mips lie one after another at 8 bytes per texel, so the offset is the total size of
      // the larger levels. For 4 x 2, level 2 starts at 64 + 16 = 80 and takes 8 bytes. The sums
      // are 64 bit because large pictures could exceed 32.
      uint64_t offset = 0;
      for (uint32_t l = 0; l < m; ++l)
        offset += uint64_t(std::max(u.hdri_width >> l, 1u)) * std::max(u.hdri_height >> l, 1u) * 8;
      uint32_t w = std::max(u.hdri_width >> m, 1u), h = std::max(u.hdri_height >> m, 1u);
      uint64_t size = uint64_t(w) * h * 8;
      if (offset + size > s.sky->mips.size()) stop("sky HDRI shorter than its mip chain");
      queue.write_texture({.texture = u.sky_hdri, .mip_level = m},
                          std::span<const uint8_t>(s.sky->mips).subspan(offset, size),
                          {.bytes_per_row = 8 * w, .rows_per_image = h}, {w, h, 1});
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Runs steps until the budget is used up and returns true once the scene is installed. The time is
// checked after a step, so each call on an unfinished upload makes progress even with a budget of
// zero, and a call can overrun by the length of one step. Calling again after completion does
// nothing and returns true.
bool Gpu::upload_scene(SceneUpload& u, const scene::Scene& s,
                       std::optional<std::chrono::nanoseconds> budget) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (u.complete || u.cursor >= u.steps.size()) return u.complete;
    // The cursor moves on before the step runs; a buffer with pieces left to write moves it back.
    const UploadStep step = u.steps[u.cursor++];
    switch (step.kind) {
      case Kind::TextureLayer:
      case Kind::PackLayer:
      case Kind::SkyHdriMip:
        upload_picture(device, queue, u, s, step);
        break;
      case Kind::SkyImage:
        upload_picture(device, queue, u, s, step);
        // Every texture the scene binds exists from here on (later steps only
        // write into them), so its views and bind groups are made now.
        u.local = upload_local_lights();
        // scene_views reads the sky texture and the local light views, and the bind groups are
        // built from its result, so these assignments cannot change places.
        u.views = scene_views(device, u, s);
        u.groups = globals_bind_groups(*u.views);
        break;
      case Kind::GrassMap: {
        // These steps are queued only when the plan has a map, and step 1 only when it has the
        // second one, so both dereferences hold. Freeing the texels leaves width and height in
        // place for step 2.
        const GrassEdgeRows& rows = *u.plan.grass_edges;
        if (step.index < 2) {
          grass_map_texture(device, queue, u.grass, rows, step.index);
          std::vector<uint8_t>().swap(step.index == 0 ? u.plan.grass_edges->edge
                                                      : *u.plan.grass_edges->without_fill);
        } else {
          finish_grass_map(device, queue, layouts.grass_edge, u.grass, &rows);
        }
        break;
      }
      case Kind::Buffer: {
        std::span<const Vertex> verts = upload_slice(step, s, u.plan);
        const uint64_t size = verts.size_bytes();
        const auto key = std::make_tuple(step.buf, step.index, step.level);
        BufferUsage usage = BufferUsage::Vertex;
        if (step.buf == SceneBuf::Grass) usage = usage | BufferUsage::Storage;
        // Small lists go up in one call. Larger ones are cut into pieces of UPLOAD_CHUNK bytes, so
        // that the budget is checked between pieces and a single big mesh does not hold up the
        // caller.
        if (size <= UPLOAD_CHUNK) {
          std::span<const Vertex> data = verts.empty() ? std::span<const Vertex>(&DUMMY, 1) : verts;
          VertexBuffer vb{device.create_buffer_init({.label = label(step.buf), .usage = usage},
                                                    bytes_of(data.data(), data.size_bytes())),
                          uint32_t(verts.size())};
          // Given the real vertices and not the dummy, which would otherwise pull the box of an
          // empty buffer to its position.
          add_bounds(vb, verts);
          u.buffers[key] = std::move(vb);
          release_source(u.plan, step);
          break;
        }
        // The buffer in progress is kept in the upload between calls. There is only ever one,
        // because the same step repeats until its last piece is written.
        if (!u.large) {
          u.large = device.create_buffer(
              {.label = label(step.buf), .size = size, .usage = usage | BufferUsage::CopyDst});
          u.large_written = 0;
        }
        const uint64_t end = std::min(u.large_written + UPLOAD_CHUNK, size);
        queue.write_buffer(
            u.large, u.large_written,
            bytes_of(reinterpret_cast<const uint8_t*>(verts.data()) + u.large_written,
                     end - u.large_written));
        // The byte range is turned into vertices with the start rounded down and the count rounded
        // up, so a vertex cut by a piece's edge is not lost. If a vertex took 10 bytes, bytes 25
        // to 50 would cover vertices 2 to 4.
        add_bounds(u.large_box,
                   verts.subspan(u.large_written / sizeof(Vertex),
                                 (end - u.large_written + sizeof(Vertex) - 1) / sizeof(Vertex)));
        u.large_written = end;
        if (end < size) {
          --u.cursor;  // the same step runs again
        } else {
          // Takes the bounds gathered over all pieces and clears them for the next large buffer.
          // Together with the two resets below this returns the upload to its state before the
          // first piece; the source is released only now, since each piece reads it again.
          VertexBuffer vb = std::exchange(u.large_box, {});
          vb.buffer = std::move(u.large);
          vb.count = uint32_t(verts.size());
          u.buffers[key] = std::move(vb);
          u.large = {};
          u.large_written = 0;
          release_source(u.plan, step);
        }
        break;
      }
      case Kind::Final: {
        // The previous scene stays installed through all earlier steps. State tied to it is
        // dropped here, just before the new one takes its place.
        forget_scene_state();
        if (!u.sky || !u.views) stop("the sky step runs before the last");
        auto out = std::make_unique<SceneGpu>();
        out->textures = u.textures;
        out->pack = u.pack;
        out->sky = *u.sky;
        out->sky_hdri = u.sky_hdri;
        out->views = std::move(*u.views);
        out->local = std::move(u.local);
        out->groups = std::move(u.groups);
        out->grass_trail = u.grass_map ? std::move(u.grass) : upload_grass_trail(nullptr);

        // Moves a finished buffer out of the map. A buffer that was never queued gives nullopt,
        // which is how absent water, fill or grass reaches the scene's optional members.
        auto take = [&](SceneBuf b, uint32_t j = 0, uint32_t k = 0) -> std::optional<VertexBuffer> {
          auto it = u.buffers.find({b, j, k});
          if (it == u.buffers.end()) return std::nullopt;
          VertexBuffer vb = std::move(it->second);
          u.buffers.erase(it);
          return vb;
        };
        auto tris = take(SceneBuf::Tris);
        if (!tris) stop("the world buffer is always uploaded");
        auto lines = take(SceneBuf::Lines);
        if (!lines) stop("the line buffer is always uploaded");
        out->tris = *tris;
        out->lines = *lines;
        out->fill = take(SceneBuf::Fill);
        out->water = take(SceneBuf::Water);
        out->grass = take(SceneBuf::Grass);
        out->world_without_water = take(SceneBuf::WithoutWater);
        out->world_with_trees = take(SceneBuf::WithTrees);
        // The vertices were released after their upload, but the variant itself remains so that
        // its ranges can be read here.
        if (u.plan.without_water) out->without_water_ranges = u.plan.without_water->ranges;
        if (u.plan.with_trees) out->with_trees_ranges = u.plan.with_trees->ranges;
        out->probe_chunks = std::move(u.plan.probe_chunks);
        out->tris_chunks = std::move(u.plan.world_chunks);
        out->without_water_chunks = std::move(u.plan.without_water_chunks);
        out->grass_chunks = std::move(u.plan.grass_chunks);
        out->turf = std::move(u.plan.turf);
        for (uint32_t j = 0; j < s.car_meshes.size(); ++j) {
          if (auto c = take(SceneBuf::Car, j)) out->cars.push_back(*c);
          if (auto h = take(SceneBuf::Hologram, j)) out->holograms.push_back(*h);
        }
        // Missing buffers are pushed as nullopt so that position j still belongs to car j. The
        // loop relies on the mesh list keeping its length after its inner lists were freed.
        for (uint32_t j = 0; j < generated_meshes(s, u.plan).size(); ++j) {
          out->remaster_cars.push_back(take(SceneBuf::RemasterCar, j));
          out->holograms_generated.push_back(take(SceneBuf::HologramGenerated, j));
        }
        for (uint32_t j = 0; j < level_meshes(s, u.plan).size(); ++j) {
          std::array<std::optional<VertexBuffer>, 3> levels;
          for (uint32_t k = 0; k < 3; ++k) levels[k] = take(SceneBuf::CarLevel, j, k);
          out->car_levels.push_back(std::move(levels));
        }
        out->bounds_min = u.plan.bounds_min;
        out->bounds_max = u.plan.bounds_max;
        out->water_rows = s.water_rows;
        out->light_dir = s.light_dir;
        if (s.sky && s.sky->sun) out->hdri_sun = std::array{s.sky->yaw, s.sky->sun_elevation};
        out->grass_rows = s.grass_rows;
        out->grass_fill_vertices = uint32_t(s.grass_fill_vertices);
        // The new scene and the bind groups in use change together; until here a failed or
        // abandoned upload has not replaced either.
        scene_ = std::move(out);
        globals_groups = scene_->groups;
        u.complete = true;
        return true;
      }
    }
    // Leaves the cursor, the buffers and any half written large buffer in the upload, so the next
    // call with the same upload and scene carries on from there.
    if (budget && std::chrono::steady_clock::now() - start >= *budget) return false;
  }
}

// Drops what was derived from the current scene but is held outside it. This includes the probe
// input, so one that is set while an upload is still running is lost at its last step and has to
// be set afterwards.
void Gpu::forget_scene_state() {
  probe_input_.reset();
  local_light.baked_sun.reset();
  local_light.drop_pending();
  velocity.take().reset();
  velocity.give_back();
  frames.forget_scene();
  probe_pass.forget_scene();
  // The fog volume's history restarts with the new scene, whose world the
  // fog shadow map does not hold yet.
  if (volfog::VolFog* v = fog_pass.volume.peek()) {
    v->history.previous = false;
    v->shaft_key.reset();
  }
}

// Leaves the renderer without a scene; upload_hologram_road then does nothing until another upload
// completes.
void Gpu::drop_scene() {
  forget_scene_state();
  scene_.reset();
  globals_groups.reset();
}

void Gpu::set_probe_input(std::shared_ptr<const probes::ProbeInput> input) {
  probe_input_ = std::move(input);
  // A new input asks for a new bake: the last request's sun is forgotten and
  // a bake still running for the old input is cancelled.
  local_light.baked_sun.reset();
  local_light.drop_pending();
}

// Replaces the hologram road of the installed scene; an empty list just removes it. The road
// belongs to the scene object, so it goes away when another scene is installed and has to be
// uploaded again.
void Gpu::upload_hologram_road(std::span<const Vertex> vertices) {
  if (!scene_) return;
  scene_->hologram_road.reset();
  if (vertices.empty()) return;
  scene_->hologram_road = VertexBuffer{
      device.create_buffer_init({.label = "hologram road", .usage = BufferUsage::Vertex},
                                bytes_of(vertices.data(), vertices.size_bytes())),
      uint32_t(vertices.size())};
}

LocalLightGpu Gpu::upload_local_lights() {
  LocalLightGpu l;
  auto make = [&](const char* label, gpu::TextureFormat f, std::span<const uint8_t> texel,
                  uint32_t bytes) {
    auto t = device.create_texture({.label = label,
                                    .dimension = gpu::TextureDimension::D3,
                                    .size = {1, 1, 1},
                                    .format = f,
                                    .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
    queue.write_texture({.texture = t}, texel, {.bytes_per_row = bytes, .rows_per_image = 1},
                        {1, 1, 1});
    return t;
  };
  static const uint8_t ZERO[8] = {};
  static const uint8_t FULL[1] = {255};
  // The byte count has to match one texel of the format: 4 for R32Uint, 8 for Rgba16Float, 1 for
  // R8Unorm.
  l.index = make("local light index", gpu::TextureFormat::R32Uint, std::span(ZERO, 4), 4);
  l.atlas = make("local light atlas", gpu::TextureFormat::Rgba16Float, std::span(ZERO, 8), 8);
  l.sun = make("local light sun", gpu::TextureFormat::R8Unorm, FULL, 1);
  l.index_view = l.index.create_view();
  l.atlas_view = l.atlas.create_view();
  l.sun_view = l.sun.create_view();
  return l;
}

// Does the work of the three GrassMap steps in one call. A null pointer, an unusable map and one
// too large for the device all end in the 1 x 1 substitute; the last upload step passes null when
// there is no map to show.
GrassTrailGpu Gpu::upload_grass_trail(const scene::GrassEdges* edges) {
  std::optional<GrassEdgeRows> rows;
  if (edges) rows = grass_edge_rows(*edges);
  if (rows && !fits("grass edge map", rows->width, rows->height, max_texture_2d)) rows.reset();
  GrassTrailGpu g;
  if (rows) {
    grass_map_texture(device, queue, g, *rows, 0);
    grass_map_texture(device, queue, g, *rows, 1);
  }
  finish_grass_map(device, queue, layouts.grass_edge, g, rows ? &*rows : nullptr);
  return g;
}

}  // namespace kelvview::render
