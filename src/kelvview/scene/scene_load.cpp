// Scene::load: the steps that turn one track of the installed game into a
// render Scene, in their fixed order, with the stages they report.
//
//   World    0          track sheet, world file, texture packs, world mesh,
//                       halos, effect pictures, ground grid, lamp lights, AI line
//   Cars     i / n      per car: sheet, classic build, imported model; then
//                       the generated bodies start on the body workers
//   Scene    0          props and podium emblems, sheet values, fog,
//                       background, report, texture pack, sky, world lights
//   Remaster 0, 0.4, 0.7  world fill, water, tree pack, clouds, grass
//
// The bodies are made while the later steps run and join their cars at the
// end, before the car lines go into the report. A hologram scene skips the
// steps that its record leaves empty and returns before the Remaster stage.
// Only the track sheet, BasePath, FileName, the world file and a cancel end a
// load with an error; everything else degrades to the empty value, with a
// line in the report where the step gives one.

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <numbers>
#include <thread>
#include <utility>

#include "kelv-data/ai_line.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/myw.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-data/tga.hpp"
#include "kelv-sim/props.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/procgen/body/bodyfix.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "kelvview/scene/ground_grid.hpp"
#include "kelvview/scene/hooks.hpp"
#include "kelvview/scene/lamps.hpp"
#include "kelvview/scene/materials.hpp"
#include "kelvview/scene/object_mesh.hpp"
#include "kelvview/scene/sheet_values.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

namespace {

using kelv_data::Result;
using loading::Stage;

// Track whose sky the Tron scene shows.
constexpr uint32_t TRON_SKY_TRACK = 8;
// Body and wheels of an imported car together, triangles.
constexpr uint64_t CAR_TRI_BUDGET = 80000;
// The AI line drawn this far above the ground, m.
constexpr float AI_LINE_LIFT = 0.3f;
constexpr std::array<float, 4> AI_LINE_COLOUR = {1.0f, 0.15f, 0.1f, 1.0f};
constexpr float DEG_PER_RAD = 57.29578f;

Result<void> report(const std::shared_ptr<loading::LoadProgress>& progress, Stage s, float f) {
  if (!progress) return {};
  return progress->set_stage(s, f);
}

Vec3 over_255_clamped(Vec3 v) {
  for (float& c : v) c = std::clamp(c / 255.0f, 0.0f, 1.0f);
  return v;
}

float luminance(const Vec3& c) {
  return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

std::optional<Vec3> normalised(Vec3 v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!std::isfinite(len) || len == 0) return std::nullopt;
  return Vec3{v[0] / len, v[1] / len, v[2] / len};
}

// Floats in their total order.
int32_t total_key(float f) {
  const int32_t b = std::bit_cast<int32_t>(f);
  return b < 0 ? int32_t(b ^ 0x7fffffff) : b;
}

std::string file_stem(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  return std::string(base.substr(0, base.rfind('.')));
}

uint64_t tris(const Mesh& m) {
  return m.size() / 3;
}

// What the world file's texture packs keep alive: a Pdi borrows its bytes.
struct Containers {
  std::array<std::vector<uint8_t>, 2> bytes;
  std::vector<kelv_data::pdi::Pdi> packs;
};

void load_containers(Containers& c, const std::filesystem::path& root, const std::string& base) {
  const char* names[2] = {"tex1.pdi", "tex2.pdi"};
  for (size_t i = 0; i < 2; ++i) {
    auto bytes = kelv_data::game::read_file(root, fmt::format("{}/Packed/{}", base, names[i]));
    if (!bytes) continue;
    c.bytes[i] = std::move(*bytes);
    if (auto pdi = kelv_data::pdi::Pdi::parse(c.bytes[i])) c.packs.push_back(std::move(*pdi));
  }
}

Result<kelv_data::myw::Myw> read_world(const std::filesystem::path& root, const std::string& base,
                                       const std::string& file) {
  auto bytes = kelv_data::game::read_file(root, fmt::format("{}/Hardware/{}", base, file));
  if (!bytes) bytes = kelv_data::game::read_file(root, fmt::format("{}/{}", base, file));
  if (!bytes) return std::unexpected(bytes.error());
  auto world = kelv_data::myw::Myw::parse(*bytes);
  if (!world) return std::unexpected(fmt::format("{}: {}", file, world.error()));
  return world;
}

// The AI line and its start; the number of records read.
size_t build_ai_line(Scene& scene, const std::filesystem::path& root, const kelv_data::Sheet& sheet,
                     const std::string& base, const GroundGrid& ground) {
  const std::string folder = first_value(sheet, "AITrackName").value_or(base);
  const auto bytes = kelv_data::game::read_file(root, fmt::format("{}/AI/ai.dat", folder));
  if (!bytes) return 0;
  const auto ai = kelv_data::ai_line::AiLineFile::parse(*bytes);
  if (!ai || ai->points.empty()) return 0;
  std::vector<Vec3> points;
  points.reserve(ai->points.size());
  for (const auto& p : ai->points)
    points.push_back({p.x, ground.height_near(p.x, p.z) + AI_LINE_LIFT, -p.z});
  for (size_t i = 0; i < points.size(); ++i)
    for (const Vec3& p : {points[i], points[(i + 1) % points.size()]}) {
      Vertex v;
      v.pos = p;
      v.color = AI_LINE_COLOUR;
      v.layer = -1;
      scene.ai_line.push_back(v);
    }
  scene.start_pos = points.front();
  const auto& first = ai->points.front();
  scene.start_dir = normalised({first.dir_x, first.dir_y, -first.dir_z}).value_or(Vec3{0, 0, -1});
  return ai->points.size();
}

void read_background(Scene& scene, const std::filesystem::path& root,
                     const kelv_data::Sheet& sheet) {
  float lum = 0.5f * (luminance(scene.sky_top) + luminance(scene.sky_bottom));
  scene.horizon_colour = scene.sky_bottom;
  if (const auto name = first_value(sheet, "BackgroundName")) {
    const auto bytes = kelv_data::game::read_file(root, *name);
    auto tga = bytes ? kelv_data::tga::Tga::parse(*bytes) : std::unexpected(std::string());
    // A picture without pixels counts as absent: its means would divide by 0.
    if (tga && tga->width > 0 && tga->height > 0) {
      const size_t n = size_t(tga->width) * tga->height;
      double sum = 0;
      for (size_t p = 0; p < n; ++p) {
        const uint8_t* px = &tga->rgba[p * 4];
        sum += (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) / 255.0;
      }
      lum = float(sum / double(n));
      const uint32_t h = tga->height;
      const uint32_t from = std::min(uint32_t(uint64_t(h) * 85 / 100), h - 1);
      double rgb[3] = {0, 0, 0};
      for (size_t p = size_t(from) * tga->width; p < n; ++p)
        for (int c = 0; c < 3; ++c) rgb[c] += tga->rgba[p * 4 + c];
      const double count = double(n - size_t(from) * tga->width) * 255.0;
      scene.horizon_colour = {float(rgb[0] / count), float(rgb[1] / count), float(rgb[2] / count)};
      scene.background = Background{std::move(tga->rgba), tga->width, tga->height};
    }
  }
  const float t = std::clamp((lum - 0.08f) / 0.22f, 0.0f, 1.0f);
  scene.darkness = 1 - t * t * (3 - 2 * t);
}

float ground_level(const Mesh& world) {
  if (world.empty()) return 0;
  std::vector<int32_t> ys;
  ys.reserve(world.size());
  for (const Vertex& v : world) ys.push_back(total_key(v.pos[1]));
  const size_t rank = ys.size() / 20;
  std::nth_element(ys.begin(), ys.begin() + ptrdiff_t(rank), ys.end());
  const int32_t k = ys[rank];
  return std::bit_cast<float>(k < 0 ? int32_t(k ^ 0x7fffffff) : k);
}

WorldLights world_lights(const kelv_data::myw::Myw& w, float intensity) {
  WorldLights out;
  for (const auto& l : w.lights)
    out.lights.push_back(
        {{l.pos[0], l.pos[1], -l.pos[2]}, l.range, l.rgb, l.intensity * intensity});
  out.cell_lights = w.cell_lights;
  out.aux_point = w.aux_point;
  out.aux_rgb = w.aux_rgb;
  out.aux_level = w.aux_level;
  out.step = {float(w.step[0]), float(w.step[1])};
  out.grid = w.grid;
  return out;
}

// The names sorted by their lower-case form, neighbours equal ignoring case
// kept once (the first of them).
std::vector<std::string> texture_keys(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const std::string& n : names) keyed.emplace_back(kelv_data::text::lower(n), n);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> keys;
  for (size_t i = 0; i < keyed.size(); ++i)
    if (i == 0 || keyed[i].first != keyed[i - 1].first) keys.push_back(std::move(keyed[i].second));
  return keys;
}

void add_empty_car(Scene& scene) {
  for (size_t m = 0; m < CAR_MESHES; ++m) {
    scene.car_meshes.emplace_back();
    scene.car_generated.emplace_back();
    scene.car_halos.emplace_back();
    scene.car_generated_halos.emplace_back();
  }
  scene.car_levels.emplace_back();
  scene.wheel_hubs.push_back(WheelHubs{});
  scene.wheel_widths.push_back({DEFAULT_WHEEL_HALF_WIDTH, DEFAULT_WHEEL_HALF_WIDTH,
                                DEFAULT_WHEEL_HALF_WIDTH, DEFAULT_WHEEL_HALF_WIDTH});
  scene.car_imports.emplace_back();
}

// A car model built once in this load: a later car of the list with the same
// model and paint copies the build instead of building it again, and shares
// the body job (the field's computer cars usually all drive one model).
struct BuiltCar {
  uint32_t car = 0;
  CarPaint paint;
  kelv_data::Result<CarBuild> build;  // without its body job
  std::vector<Halo> halos;
  std::optional<size_t> job;  // index into CarsStep::jobs
};

struct CarsStep {
  std::vector<std::string> lines;
  std::vector<BodyJob> jobs;
  std::vector<size_t> job_cars;
  std::vector<uint32_t> job_models;     // the car model of each job
  std::vector<std::string> job_labels;  // the car build's "car{:02} '{}'"
  std::vector<BuiltCar> built;
  std::vector<std::pair<size_t, size_t>> job_shares;  // (car, job) of cars sharing a job
};

// Step 18: one car of the list.
void load_car(Scene& scene, CarsStep& step, size_t i, uint32_t car, const CarPaint& paint,
              const std::filesystem::path& root, SceneTextures& textures,
              const std::vector<kelv_data::pdi::Pdi>& packs, bool tron, const SceneHooks& hooks) {
  const auto sheet = kelv_data::game::read_sheet(root, fmt::format("Game/car{:02}.car", car));
  std::array<Rgb, 3> colours{};
  std::string label = fmt::format("{:02}", car);
  if (sheet) {
    colours = read_rgb3(*sheet, "Colour1", "Colour2", "Colour3");
    if (const std::string name = joined_values(*sheet, "CarName"); !name.empty())
      label = fmt::format("{:02} {}", car, name);
  }
  scene.car_labels.push_back(label);
  std::array<uint8_t, 9> packed{};
  for (size_t k = 0; k < 9; ++k) packed[k] = colours[k / 3][k % 3];
  scene.car_colours.push_back(packed);

  std::vector<Halo> halos;
  kelv_data::Result<CarBuild> built;
  std::optional<size_t> shared_job;
  const auto same = std::find_if(step.built.begin(), step.built.end(), [&](const BuiltCar& b) {
    return b.car == car && b.paint == paint;
  });
  const bool first_of_model = same == step.built.end();
  if (!first_of_model) {
    built = same->build;
    halos = same->halos;
    shared_job = same->job;
  } else {
    // Another paint of this car already built its generated wheels.
    const auto model = std::find_if(step.built.begin(), step.built.end(),
                                    [&](const BuiltCar& b) { return b.car == car && b.build; });
    // A model's load lines are printed once a load, by the first car that drives it.
    const bool told = std::any_of(step.built.begin(), step.built.end(),
                                  [&](const BuiltCar& b) { return b.car == car; });
    built = build_car(root, car, textures, packs, scene.object_brightness, paint, tron, halos,
                      model == step.built.end() ? nullptr : &model->build->generated_wheels, !told);
    if (built && hooks.body_job) built->job = hooks.body_job(root, car);
    BuiltCar kept{car, paint, std::unexpected(std::string()), halos, std::nullopt};
    if (built) {
      std::optional<BodyJob> job = std::exchange(built->job, std::nullopt);
      kept.build = *built;
      built->job = std::move(job);
    } else {
      kept.build = std::unexpected(built.error());
    }
    step.built.push_back(std::move(kept));
  }
  if (!built) {
    step.lines.push_back(fmt::format("car{:02} not shown: {}", car, built.error()));
    // Once per model: an invisible car must not go unexplained.
    if (first_of_model) kelv_data::say::err("{}", step.lines.back());
    add_empty_car(scene);
    return;
  }
  std::optional<ImportedCar> imported;
  if (hooks.imported_car) {
    CarPaint import_paint = paint;
    if (!paint.requested()) import_paint = CarPaint{{0, 0, 0}, colours};
    // A model's messages are told once a load, by the first car that drives it.
    const bool first_of_number =
        std::none_of(step.built.begin(), step.built.end() - (first_of_model ? 1 : 0),
                     [&](const BuiltCar& b) { return b.car == car; });
    imported = hooks.imported_car(ImportInput{root, car, &built->meshes[0], built->hubs,
                                              built->widths, import_paint, &halos,
                                              scene.object_brightness, &textures, first_of_number});
  }
  scene.car_imports.push_back(imported ? std::optional(imported->report) : std::nullopt);

  std::vector<Halo> generated_halos;
  std::string line = built->label;
  if (imported && !imported->body.empty()) {
    built->meshes[0] = std::move(imported->body);
    std::string from;
    constexpr const char* NAMES[4] = {"FL", "FR", "BR", "BL"};
    // A wheel the model provides takes the place of the car's own in both
    // looks: the car's generated wheel of that place is dropped with it, as
    // the remaster look would otherwise draw that one near the eye. The
    // wheels the model lacks stay the car's own.
    for (size_t w = 0; w < 4; ++w)
      if (imported->wheels[w]) {
        built->meshes[w + 1] = std::move(*imported->wheels[w]);
        built->generated_wheels[w].clear();
        from += from.empty() ? NAMES[w] : fmt::format(" {}", NAMES[w]);
      }
    uint64_t wheel_tris = 0;
    for (size_t w = 1; w < CAR_MESHES; ++w) wheel_tris += tris(built->meshes[w]);
    generated_halos = std::move(imported->lamps);
    const bool over = built->meshes[0].size() + 3 * wheel_tris > 3 * CAR_TRI_BUDGET + 2;
    line = fmt::format("{} (imported body {} tris, wheels {}{}{}{})", built->label,
                       tris(built->meshes[0]), wheel_tris,
                       from.empty() ? "" : fmt::format(" ({} from the file)", from),
                       imported->report_text,
                       over ? fmt::format(", over the {} triangle budget", CAR_TRI_BUDGET) : "");
  } else if (shared_job) {
    step.job_shares.emplace_back(i, *shared_job);
  } else if (built->job) {
    if (first_of_model) step.built.back().job = step.jobs.size();
    step.jobs.push_back(std::move(*built->job));
    step.job_cars.push_back(i);
    step.job_models.push_back(car);
    step.job_labels.push_back(built->label);
  }
  step.lines.push_back(line);
  for (size_t m = 0; m < CAR_MESHES; ++m) scene.car_meshes.push_back(std::move(built->meshes[m]));
  scene.car_generated.emplace_back();
  for (auto& w : built->generated_wheels) scene.car_generated.push_back(std::move(w));
  scene.car_levels.push_back(std::move(built->levels));
  scene.wheel_hubs.push_back(built->hubs);
  scene.wheel_widths.push_back(built->widths);
  scene.car_halos.push_back(std::move(halos));
  scene.car_generated_halos.push_back(std::move(generated_halos));
  for (size_t w = 0; w < 4; ++w) {
    scene.car_halos.emplace_back();
    scene.car_generated_halos.emplace_back();
  }
}

using BodyResults = std::vector<std::pair<BodyJob, GeneratedBody>>;

// Step 19, on its own thread: the generated bodies of all cars, made from
// the jobs taken out of the step. The real pipeline generates each car
// model's shape once and paints it per car.
std::future<BodyResults> start_bodies(CarsStep& step, const SceneHooks& hooks) {
  if (step.jobs.empty()) return {};
  const unsigned parallelism = hooks.parallelism ? hooks.parallelism() : loading::loader_threads();
  return std::async(std::launch::async, [jobs = std::move(step.jobs), models = step.job_models,
                                         run = hooks.run_body_job, parallelism]() mutable {
    return run ? build_cars(std::move(jobs), run, parallelism)
               : build_model_bodies(std::move(jobs), models, parallelism);
  });
}

// Step 19, back on the loader's thread: the bodies join their cars.
void finish_bodies(Scene& scene, CarsStep& step, std::future<BodyResults> bodies) {
  if (!bodies.valid()) return;
  auto results = bodies.get();
  for (size_t j = 0; j < results.size(); ++j) {
    auto& [job, body] = results[j];
    const size_t car = step.job_cars[j];
    // The cars sharing this job get copies of the body and its report line.
    const auto install_shares = [&] {
      for (const auto& [other, shared] : step.job_shares)
        if (shared == j) {
          step.lines[other] = step.lines[car];
          finish_generated_body(scene, other, job, body);
        }
    };
    if (!body.vertices.empty()) {
      std::string fix;
      if (job.fix_report && !job.fixes.empty())
        fix = ", " + procgen::bodyfix::text(*job.fix_report);
      for (const std::string& note : body.notes) fix += ", " + note;
      // Once a load for each model: the cars of other paints share its fixes.
      const bool first_of_model =
          std::find(step.job_models.begin(), step.job_models.begin() + std::ptrdiff_t(j),
                    step.job_models[j]) == step.job_models.begin() + std::ptrdiff_t(j);
      if (job.fix_report && first_of_model)
        for (const procgen::BodyFix& s : job.fix_report->stale)
          kelv_data::say::err("{}: stale body fix {}", step.job_labels[j],
                              procgen::bodyfix::text(s));
      uint64_t wheel_tris = 0;
      for (size_t w = 1; w < CAR_MESHES; ++w)
        wheel_tris += tris(scene.car_generated[CAR_MESHES * car + w]);
      step.lines[car] = fmt::format("{} (generated body {} tris, wheels {}{})", step.job_labels[j],
                                    tris(body.vertices), wheel_tris, fix);
    }
    install_shares();
    finish_generated_body(scene, car, job, std::move(body));
  }
}

// Steps 21 and 22: the props and the podium emblems; the scene object count.
uint64_t load_props(Scene& scene, CarsStep& step, const std::filesystem::path& root,
                    const kelv_data::Sheet& sheet, const std::string& base, SceneTextures& textures,
                    const std::vector<std::optional<uint32_t>>& table,
                    const std::vector<kelv_data::pdi::Pdi>& packs, bool tron) {
  std::vector<std::string> objects;
  auto props = kelv_sim::props::Props::load(root, sheet);
  if (props)
    objects = std::move(props->scene_objects);
  else
    step.lines.push_back(fmt::format("scene not loaded: {}", props.error()));
  const uint64_t count = objects.size();
  std::vector<std::string> files;
  for (const std::string& o : objects) files.push_back(fmt::format("{}/Objects/{}.myo", base, o));
  for (std::string_view e : FINISH_EMBLEMS) files.emplace_back(e);
  for (const std::string& file : files) {
    Mesh mesh;
    std::vector<Halo> halos;
    if (const auto bytes = kelv_data::game::read_file(root, file)) {
      if (const auto object = kelv_data::myo::load_object(*bytes)) {
        mesh = prop_mesh(*object, textures, packs, scene.object_brightness, tron);
        // The object reader gives no halo size: prop halos get 0.
        halos = halos_from_records(object->halos, table, textures.layers, 0);
      }
    }
    scene.props.push_back(std::move(mesh));
    scene.prop_halos.push_back(std::move(halos));
    scene.prop_headlamps.push_back(prop_headlamps(file_stem(file), textures, root));
  }
  for (std::string& o : objects) scene.prop_names.push_back(std::move(o));
  return count;
}

void read_sheet_values(Scene& scene, const kelv_data::Sheet& sheet) {
  scene.cue_colour = over_255_clamped(key_triple(sheet, "CueColour", {128, 128, 128}));
  scene.cue_start = key_float(sheet, "CueStart", 0.2f);
  scene.object_ambient = key_triple(sheet, "ObjectAmbient", {0.5f, 0.5f, 0.5f});
  scene.specular_factor = key_float(sheet, "SpecularFactor", 2.0f);
  scene.light_intensity = key_float(sheet, "LightIntensity", 1.0f);
  scene.sky_top = over_255_clamped(key_triple(sheet, "TopColour", {64, 96, 160}));
  scene.sky_bottom = over_255_clamped(key_triple(sheet, "BottomColour", {160, 160, 160}));
  scene.horizon = key_float(sheet, "Horizon", 0.25f);
}

std::string pack_summary(const TexturePack& pack) {
  if (pack.layers.empty() && pack.warnings.empty()) return {};
  std::string s = fmt::format("; texture pack {}px: {} colour, {} normal, {} roughness", pack.side,
                              pack.colour_count, pack.normal_count, pack.roughness_count);
  if (!pack.warnings.empty()) s += fmt::format(" ({})", fmt::join(pack.warnings, ", "));
  return s;
}

// Steps 40 to 50.
Result<void> remaster_steps(Scene& scene, const std::filesystem::path& root, uint32_t track,
                            const std::shared_ptr<loading::LoadProgress>& progress,
                            const SceneHooks& hooks) {
  if (auto r = report(progress, Stage::Remaster, 0); !r) return r;
  const WorldFill fill = hooks.load_fill ? hooks.load_fill(root, track) : WorldFill{};
  if (!fill.water.empty() && hooks.build_water) {
    WaterBuild w = hooks.build_water(fill, scene);
    scene.report += fmt::format("; water {} bodies, {} tris, bed {} tris", w.rows.size(),
                                tris(w.surface), tris(w.bed));
    scene.water = std::move(w.surface);
    scene.water_rows = std::move(w.rows);
    scene.water_tri = std::move(w.tri);
    scene.water_bed = std::move(w.bed);
  }
  if (auto r = report(progress, Stage::Remaster, 0.4f); !r) return r;
  std::vector<Layer> pack =
      hooks.tree_pack_layers ? hooks.tree_pack_layers() : std::vector<Layer>{};
  const bool pack_usable = !pack.empty() && scene.textures.size() + pack.size() <= MAX_LAYERS;
  if (pack_usable) {
    scene.tree_pack_layer = scene.textures.size();
    for (Layer& l : pack) scene.textures.push_back(std::move(l));
  }
  TreeCards cards = hooks.replace_cards ? hooks.replace_cards(scene) : TreeCards{};
  scene.trees = std::move(cards.trees);
  size_t clouds = 0;
  for (const procgen::fill::FillPiece& piece : fill.pieces) {
    const auto* p = std::get_if<procgen::fill::Cloud>(&piece.kind);
    if (p && p->size[0] > 0 && p->size[1] > 0 && p->size[2] > 0 && p->density > 0) {
      scene.clouds.push_back({{p->centre[0], p->centre[1], p->centre[2]},
                              {p->size[0] / 2, p->size[1] / 2, p->size[2] / 2},
                              p->yaw,
                              p->density});
      ++clouds;
    }
  }
  if (clouds > 0) scene.report += fmt::format("; {} clouds", clouds);
  if (!scene.trees.empty()) {
    Mesh models;
    if (pack_usable && hooks.pack_meshes)
      models = hooks.pack_meshes(scene.trees, scene, *scene.tree_pack_layer);
    if (!models.empty()) {
      scene.report +=
          fmt::format("; trees {} as models ({} tris)", scene.trees.size(), tris(models));
      scene.tree_models = std::move(models);
      scene.tree_cards = std::move(cards.cards);
    } else {
      scene.report += fmt::format("; {} tree cards kept (no models)", scene.trees.size());
    }
  }
  if (!fill.pieces.empty() && hooks.build_fill) {
    scene.fill = hooks.build_fill(fill, scene);
    scene.report +=
        fmt::format("; world fill {} pieces, {} tris", fill.pieces.size(), tris(scene.fill));
  }
  if (auto r = report(progress, Stage::Remaster, 0.7f); !r) return r;
  const std::vector<GrassBody> bodies = hooks.grass_bodies
                                            ? hooks.grass_bodies(fill, scene.world_texture_names)
                                            : std::vector<GrassBody>{};
  if (!bodies.empty() && hooks.build_grass) {
    GrassBuild g = hooks.build_grass(bodies, scene, scene.fill);
    std::vector<std::string> drawn;
    for (const GrassBody& b : bodies) drawn.push_back(b.description);
    std::string edges;
    if (g.edges)
      edges = fmt::format(", edge map {}x{} at {} m", g.edges->width, g.edges->height,
                          kelv_data::num::fmt_f32(g.edges->texel));
    scene.report += fmt::format("; grass {} bodies ({} tris, {} drawn{})", g.rows.size(),
                                tris(g.vertices), fmt::join(drawn, ", "), edges);
    scene.grass = std::move(g.vertices);
    scene.grass_fill_vertices = g.fill_vertices;
    scene.grass_rows = std::move(g.rows);
    scene.grass_edges = std::move(g.edges);
  }
  return {};
}

}  // namespace

Result<Scene> load_scene(const std::filesystem::path& root, uint32_t track,
                         const std::vector<uint32_t>& cars,
                         const std::vector<CarLookOverride>& looks, bool hologram,
                         const SceneOptions& options,
                         const std::shared_ptr<loading::LoadProgress>& progress,
                         const SceneHooks& hooks) {
  Scene scene;
  // 1-5: the track sheet and the world file.
  if (auto r = report(progress, Stage::World, 0); !r) return std::unexpected(r.error());
  const std::string sheet_name = fmt::format("Game/Track{}.trk", track);
  const auto sheet = kelv_data::game::read_sheet(root, sheet_name);
  if (!sheet) return std::unexpected(sheet.error());
  // A key the sheet lacks is the sheet's fault: the message names it, as a
  // file that does not read or parse names itself.
  const auto base = required_value(*sheet, "BasePath");
  if (!base) return std::unexpected(fmt::format("{}: {}", sheet_name, base.error()));
  const auto file = required_value(*sheet, "FileName");
  if (!file) return std::unexpected(fmt::format("{}: {}", sheet_name, file.error()));
  const auto world = read_world(root, *base, *file);
  if (!world) return std::unexpected(world.error());
  // 6-9: the texture packs and the world mesh.
  Containers containers;
  load_containers(containers, root, *base);
  SceneTextures textures = SceneTextures::create(root, *sheet, track, true);
  const Vec3 world_brightness =
      options.brightness.value_or(key_triple(*sheet, "WorldBrightness", {1, 1, 1}));
  build_world_mesh(scene, *world, textures, containers.packs, world_brightness, options.tron,
                   hologram);
  // 10-16: halos, env map, effect pictures, ground, lamp lights, AI line.
  std::vector<std::optional<uint32_t>> halo_table;
  GroundGrid ground;
  size_t ai_nodes = 0;
  if (!hologram) {
    halo_table = layers_of_key(textures, root, *sheet, "Halo");
    if (const auto env = first_value(*sheet, "EnvMapName"))
      scene.env_layer = file_layer(textures, root, *env);
    scene.halos = halos_from_records(world->halos, halo_table, textures.layers, 0);
    scene.effect_textures = effect_textures(textures, root);
    std::vector<std::span<const kelv_data::Vec3>> points;
    for (const auto& o : world->objects) points.emplace_back(o.vertices);
    ground = GroundGrid(points);
    scene.lamp_lights = lamp_lights(scene.halos, ground);
    ai_nodes = build_ai_line(scene, root, *sheet, *base, ground);
  }
  // 17-19: the cars.
  scene.object_brightness =
      options.brightness.value_or(key_triple(*sheet, "ObjectBrightness", {1, 1, 1}));
  CarsStep step;
  for (size_t i = 0; i < cars.size(); ++i) {
    if (auto r = report(progress, Stage::Cars, float(i) / float(cars.size())); !r)
      return std::unexpected(r.error());
    CarPaint paint;
    for (const CarLookOverride& o : looks)
      if (o.slot == i) {
        paint = o.paint;
        break;
      }
    load_car(scene, step, i, cars[i], paint, root, textures, containers.packs, options.tron, hooks);
  }
  // The bodies are generated while the loader goes on with the steps that do
  // not need them; they join the scene before the report is made.
  std::future<BodyResults> bodies = start_bodies(step, hooks);
  // 20-23: props, emblems and the car lines.
  if (auto r = report(progress, Stage::Scene, 0); !r) return std::unexpected(r.error());
  uint64_t scene_objects = 0;
  if (!hologram)
    scene_objects = load_props(scene, step, root, *sheet, *base, textures, halo_table,
                               containers.packs, options.tron);
  // 24-28: sheet values, fog, background, ground level, the report header.
  read_sheet_values(scene, *sheet);
  scene.fog = hooks.fog ? hooks.fog(root, track) : FogTune::BASE;
  if (!hologram) {
    read_background(scene, root, *sheet);
  } else {
    const float lum = 0.5f * (luminance(scene.sky_top) + luminance(scene.sky_bottom));
    const float t = std::clamp((lum - 0.08f) / 0.22f, 0.0f, 1.0f);
    scene.darkness = 1 - t * t * (3 - 2 * t);
    scene.horizon_colour = scene.sky_bottom;
  }
  scene.ground_level = ground_level(scene.world);
  // The report's head; the car lines follow it once the bodies are in.
  const std::string report_head = fmt::format(
      "track {} '{}': {} cells, {} world tris, {} scene objects, {} textures ({} missing), {} AI "
      "nodes; ",
      track, joined_values(*sheet, "TrackName"), world->cells.size(), tris(scene.world),
      scene_objects, textures.layers.size(), textures.missing, ai_nodes);
  const auto with_cars = [&] {
    finish_bodies(scene, step, std::move(bodies));
    scene.report = fmt::format("{}{}{}", report_head, fmt::join(step.lines, ", "), scene.report);
  };
  // 29-31: texture pack, placeholder, tyre pair.
  if (hooks.texture_pack) scene.texture_pack = hooks.texture_pack(textures);
  scene.report += pack_summary(scene.texture_pack);
  if (textures.layers.empty()) textures.layers.push_back(missing_texture());
  const MaterialPair tyre = material_pair(Material::Tyre);
  scene.tyre_layer = asset_layers(textures, "tyre", tyre.colour, tyre.normal);
  // 32-37: sky, world lights, view distance, names, light.
  if (!hologram && hooks.sky) scene.sky = hooks.sky(root, options.tron ? TRON_SKY_TRACK : track);
  if (!hologram) scene.world_lights = world_lights(*world, scene.light_intensity);
  scene.view_distance = key_float(*sheet, "ViewDistance", 180.0f);
  scene.world_texture_names = world->texture_names;
  scene.world_texture_keys = texture_keys(world->texture_names);
  for (std::string_view p : {"first", "second", "third"}) scene.prop_names.emplace_back(p);
  const float li = world->sun_intensity;
  scene.light_colour = {world->sun_rgb[0] * li / 255.0f, world->sun_rgb[1] * li / 255.0f,
                        world->sun_rgb[2] * li / 255.0f};
  scene.light_dir = normalised({world->sun_dir[0], world->sun_dir[1], -world->sun_dir[2]})
                        .value_or(Vec3{0, 1, 0});
  // 38-39: the assembled scene.
  scene.textures = std::move(textures.layers);
  if (scene.sky) {
    const Vec3& d = scene.light_dir;
    scene.report += fmt::format(
        "; sky HDRI {}x{}, its sun az {:.0f} el {:.0f} deg, the track's sun az {:.0f} el {:.0f} "
        "deg",
        scene.sky->width, scene.sky->height, scene.sky->sun_azimuth * DEG_PER_RAD,
        scene.sky->sun_elevation * DEG_PER_RAD, std::atan2(d[0], -d[2]) * DEG_PER_RAD,
        std::asin(std::clamp(d[1], -1.0f, 1.0f)) * DEG_PER_RAD);
  }
  if (hologram) {
    scene.report += "; hologram scene";
    with_cars();
    return scene;
  }
  // 40-51: the remaster additions.
  if (auto r = remaster_steps(scene, root, track, progress, hooks); !r)
    return std::unexpected(r.error());
  with_cars();
  return scene;
}

Result<Scene> Scene::load(const std::filesystem::path& root, uint32_t track,
                          const std::vector<uint32_t>& cars,
                          const std::vector<CarLookOverride>& looks, bool hologram,
                          const SceneOptions& options,
                          const std::shared_ptr<loading::LoadProgress>& progress) {
  return load_scene(root, track, cars, looks, hologram, options, progress, default_hooks());
}

}  // namespace kelvview::scene
