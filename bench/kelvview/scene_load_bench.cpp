// The track scene load on the loading thread: the sample oval with its three
// cars, and a generated world of 60,000 polygons over 300 textures (each
// 64 x 64, in one texture pack) with no cars. The folders are written once.
// The oval's load is also measured with its world fill steps timed one by
// one (fill file, water, tree pack layers, card replacement, tree models,
// fill meshes, grass bodies, grass) through the load's step table, and the
// import of the built-in tree pack on its own, and the upload plan of a race's
// field.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "kelv-data/myw.hpp"
#include "kelvview/embedded.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/procgen/trees/trees.hpp"
#include "kelvview/render/scene_upload.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "kelvview/scene/hooks.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/ilbm_writer.hpp"
#include "support/myw_writer.hpp"
#include "support/pdi_writer.hpp"

namespace {

namespace fs = std::filesystem;
using kelvview::scene::Scene;

fs::path scratch(const char* name) {
  fs::path p = fs::temp_directory_path() / fmt::format("kelv-bench-{}-{}", name, ::getpid());
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

void write(const fs::path& p, const std::vector<uint8_t>& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

const fs::path& sample_root() {
  static const fs::path root = [] {
    fs::path p = scratch("oval");
    if (!kelv_sample::write_sample_game(p)) std::abort();
    return p;
  }();
  return root;
}

// 60 x 50 cells of 20 textured quads each (60,000 polygons), the quads'
// textures cycling through 300 names.
const fs::path& large_root() {
  static const fs::path root = [] {
    constexpr uint32_t CX = 60, CZ = 50, QUADS = 20, TEXTURES = 300;
    fs::path p = scratch("large");
    std::ofstream(p / "kelv.exe");
    fs::create_directories(p / "Game");
    std::ofstream(p / "Game/Track1.trk") << "TrackName Large\nBasePath Big\nFileName big.myw\n";
    kelv_data::myw::Myw w;
    w.grid = {CX, CZ};
    w.step = {10, 10};
    for (uint32_t t = 0; t < TEXTURES; ++t) {
      w.texture_table.push_back(t);
      w.texture_names.push_back(fmt::format("t{:03}.iff", t));
    }
    uint32_t next = 0;
    for (uint32_t c = 0; c < CX * CZ; ++c) {
      kelv_data::myw::MywObject o;
      const float x0 = float(c % CX) * 10, z0 = float(c / CX) * 10;
      o.planes = {{0, 1, 0, 0}};
      o.texels = {0, 0, 63, 0, 63, 63, 0, 63};
      for (uint32_t q = 0; q < QUADS; ++q) {
        const float x = x0 + float(q % 5) * 2, z = z0 + float(q / 5) * 2.5f;
        const uint16_t v = uint16_t(o.vertices.size());
        o.vertices.insert(o.vertices.end(),
                          {{x, 0, z}, {x, 0, z + 2}, {x + 2, 0, z + 2}, {x + 2, 0, z}});
        kelv_data::myo::MyoPoly poly;
        poly.kind = 3;
        poly.corners = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 3)};
        poly.colours = {{200, 200, 200, 0}};
        poly.trailer = 0;
        poly.texture_ref = (next++ % TEXTURES) * 12;
        poly.texel_offset = 0;
        o.polygons.push_back(poly);
      }
      w.cells.push_back({0, -1, {0, 0}});
      w.cell_lights.emplace_back();
      w.objects.push_back(std::move(o));
    }
    write(p / "Big/Hardware/big.myw", kelv_test::myw_file(w).bytes);
    kelv_test::PdiWriter pdi;
    for (uint32_t t = 0; t < TEXTURES; ++t) {
      kelv_test::IlbmFile f{.width = 64, .height = 64, .planes = 8, .compression = 1};
      for (uint32_t i = 0; i < 64 * 64; ++i) f.indexes.push_back(uint8_t((i * 7 + t) % 251));
      std::vector<uint8_t> cmap;
      for (uint32_t c = 0; c < 256; ++c)
        cmap.insert(cmap.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c * 3)});
      f.cmap = cmap;
      pdi.add(w.texture_names[t], kelv_test::write_ilbm(f));
    }
    write(p / "Big/Packed/tex1.pdi", pdi.bytes());
    return p;
  }();
  return root;
}

void BM_SceneLoadOvalThreeCars(benchmark::State& state) {
  const fs::path& root = sample_root();
  size_t tris = 0;
  for (auto _ : state) {
    auto s = Scene::load_with_cars(root, 1, {1, 2, 3}, {});
    if (!s) state.SkipWithError(s.error().c_str());
    tris = s->world.size() / 3;
    benchmark::DoNotOptimize(s->textures.data());
  }
  state.counters["world_tris"] = double(tris);
}
BENCHMARK(BM_SceneLoadOvalThreeCars)->Unit(benchmark::kMillisecond);

// A race's field: eight cars of one model in eight paints. Arg 1: the body
// shape generated once per model and painted per car (the game's load);
// arg 0: every car's body job run on its own.
void BM_SceneLoadOvalRaceField(benchmark::State& state) {
  const fs::path& root = sample_root();
  std::vector<kelvview::scene::CarLookOverride> looks;
  for (uint8_t i = 0; i < 8; ++i) {
    kelvview::scene::CarPaint p;
    p.finish = {uint8_t(i % 3), 0, 0};
    p.colour[0] = {uint8_t(30 * i), uint8_t(200 - 20 * i), 90};
    looks.push_back({i, p});
  }
  kelvview::scene::SceneHooks hooks = kelvview::scene::default_hooks();
  if (state.range(0) == 0) hooks.run_body_job = kelvview::scene::run_body_job;
  for (auto _ : state) {
    auto s = kelvview::scene::load_scene(root, 1, std::vector<uint32_t>(8, 1), looks, false, {},
                                         nullptr, hooks);
    if (!s) state.SkipWithError(s.error().c_str());
    benchmark::DoNotOptimize(s->textures.data());
  }
}
BENCHMARK(BM_SceneLoadOvalRaceField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The upload plan of a race's field (the sample oval, eight cars of one
// model), made on the loader thread after the scene: mip chains, the cars'
// edge lists, the world's copies. Wall time, on the loaders' threads.
void BM_RaceFieldUploadPlan(benchmark::State& state) {
  static const Scene scene = [] {
    auto s = Scene::load_with_cars(sample_root(), 1, std::vector<uint32_t>(8, 1), {});
    if (!s) std::abort();
    return std::move(*s);
  }();
  for (auto _ : state) {
    auto plan = kelvview::render::scene_upload_plan(scene);
    benchmark::DoNotOptimize(plan.generated_holograms.data());
  }
  state.counters["threads"] = double(kelvview::loading::loader_threads());
}
BENCHMARK(BM_RaceFieldUploadPlan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneLoadLargeWorld(benchmark::State& state) {
  const fs::path& root = large_root();
  size_t layers = 0;
  for (auto _ : state) {
    auto s = Scene::load_with_cars(root, 1, {}, {});
    if (!s) state.SkipWithError(s.error().c_str());
    layers = s->textures.size();
    benchmark::DoNotOptimize(s->world.data());
  }
  state.counters["layers"] = double(layers);
}
BENCHMARK(BM_SceneLoadLargeWorld)->Unit(benchmark::kMillisecond);

// An entry of the step table that adds its run time (ms) to `total`.
template <class F>
auto timed(double& total, F f) {
  return [&total, f = std::move(f)](auto&&... args) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = f(std::forward<decltype(args)>(args)...);
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return r;
  };
}

void BM_SceneLoadOvalFillSteps(benchmark::State& state) {
  using namespace kelvview::scene;
  const fs::path& root = sample_root();
  // The tree pack is imported once per run, on first use: import it before
  // timing, so the steps show their cost in every later load.
  if (!kelvview::procgen::trees::pack()) state.SkipWithError("the tree pack does not load");
  double fill_file = 0, water = 0, pack_layers = 0, cards = 0, models = 0, fill = 0,
         grass_bodies = 0, grass = 0;
  SceneHooks hooks = default_hooks();
  hooks.load_fill = timed(fill_file, hooks.load_fill);
  hooks.build_water = timed(water, hooks.build_water);
  hooks.tree_pack_layers = timed(pack_layers, hooks.tree_pack_layers);
  hooks.replace_cards = timed(cards, hooks.replace_cards);
  hooks.pack_meshes = timed(models, hooks.pack_meshes);
  hooks.build_fill = timed(fill, hooks.build_fill);
  hooks.grass_bodies = timed(grass_bodies, hooks.grass_bodies);
  hooks.build_grass = timed(grass, hooks.build_grass);
  for (auto _ : state) {
    auto s = load_scene(root, 1, {1, 2, 3}, {}, false, {}, nullptr, hooks);
    if (!s) state.SkipWithError(s.error().c_str());
    benchmark::DoNotOptimize(s->grass.data());
  }
  const auto avg = [](double ms) {
    return benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
  };
  state.counters["fill_file_ms"] = avg(fill_file);
  state.counters["water_ms"] = avg(water);
  state.counters["pack_layers_ms"] = avg(pack_layers);
  state.counters["cards_ms"] = avg(cards);
  state.counters["tree_models_ms"] = avg(models);
  state.counters["fill_ms"] = avg(fill);
  state.counters["grass_bodies_ms"] = avg(grass_bodies);
  state.counters["grass_ms"] = avg(grass);
  state.counters["steps_ms"] =
      avg(fill_file + water + pack_layers + cards + models + fill + grass_bodies + grass);
}
BENCHMARK(BM_SceneLoadOvalFillSteps)->Unit(benchmark::kMillisecond);

// The built-in tree pack's import from its embedded glTF: what the first
// scene load of a run waits for.
void BM_TreePackImport(benchmark::State& state) {
  const auto bytes = kelvview::embedded::bytes(kelvview::embedded::Blob::Trees);
  size_t models = 0;
  for (auto _ : state) {
    auto p = kelvview::procgen::trees::import_pack(bytes);
    if (!p) state.SkipWithError(p.error().c_str());
    models = p->models.size();
    benchmark::DoNotOptimize(p->layers.data());
  }
  state.counters["models"] = double(models);
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_TreePackImport)->Unit(benchmark::kMillisecond);

}  // namespace
