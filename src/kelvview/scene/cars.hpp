#pragma once
// Cars in the scene, the classic half: the car's classic model and wheel
// models turned into scene meshes in the player's paint, the car's lamp
// halos, its wheel hubs and sizes, and the parallel run of the generated
// bodies' jobs with the finishing that installs their results.
//
// Frames: scene coordinates (file z negated) unless said otherwise; a body
// job's points stay in file coordinates. Runs on the scene's loading thread,
// except the body jobs, which run on scoped worker threads that share only
// the job slots and an atomic job counter.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kelv-data/myo.hpp"
#include "kelv-data/pdi.hpp"
#include "kelv-data/sheet.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/scene/body_job.hpp"
#include "kelvview/scene/car_model.hpp"
#include "kelvview/scene/scene.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

using mesh::METALLIC_ENV;
using mesh::PEARL_ENV;

// The wheel objects sit at the sheet's PhyWheel x times this.
inline constexpr float WHEEL_X_SCALE = 1.25f;
// Wheel radius and half width of a car without wheels, m.
inline constexpr float DEFAULT_TYRE_RADIUS = 0.35f;
inline constexpr float DEFAULT_WHEEL_HALF_WIDTH = 0.15f;
// The sheet keys of the wheel positions, in wheel order.
inline constexpr std::array<std::string_view, 4> WHEEL_KEYS = {"PhyWheelFL", "PhyWheelFR",
                                                               "PhyWheelBR", "PhyWheelBL"};

// A paint polygon: kind 8 or 9 with a flag bit of 0x60; its first colour is
// its paint colour.
bool is_paint(const kelv_data::myo::MyoPoly& poly);

// The first colour (RGB) of every polygon, before any repaint.
std::vector<Rgb> polygon_colours(const std::vector<kelv_data::myo::MyoPoly>& polys);

// One finish byte per polygon: for a paint polygon the request's finish of
// the last paint slot its colour passed through (each slot's test seeing the
// colour the previous one left), else 0.
std::vector<uint8_t> polygon_flags(const std::vector<kelv_data::myo::MyoPoly>& polys,
                                   const std::array<Rgb, 3>& sheet, const CarPaint& paint);

// Paint slot k's sheet colour becomes the request's colour k on every paint
// polygon's first colour, slot 1 first, each test seeing the previous result.
void recolour_paint(kelv_data::myo::Myo& model, const std::array<Rgb, 3>& sheet,
                    const std::array<Rgb, 3>& request);

// The object's triangles with the finishes applied (finish 1 metallic, 2
// pearl) when finish bytes are given.
std::vector<Vertex> car_part_meshes(const Vec3& brightness, bool tron, SceneTextures& textures,
                                    const std::vector<kelv_data::pdi::Pdi>& containers,
                                    const kelv_data::myo::Myo& object,
                                    const std::vector<uint8_t>* finishes);

// Points not exactly (0, 0, 0), each as (x - offset, y, -z).
std::vector<Vec3> car_points(const std::vector<Vec3>& points, float offset);

// A car sheet key's values when every one is a number.
std::optional<std::vector<float>> strict_floats(const kelv_data::Sheet& sheet,
                                                std::string_view key);

// The car sheet's halo looks: one per line of the key with a value, the layer
// of the picture its first value names. A Halo line names a picture file by
// its path below the game folder (as the track sheet's Halo lines do), so it
// is read with file_layer; a picture that cannot be read gives no look.
std::vector<std::optional<uint32_t>> texture_names(const kelv_data::Sheet& sheet,
                                                   std::string_view key, SceneTextures& textures,
                                                   const std::filesystem::path& root);

// The car's halos: every lamp record with flag bit 2 whose index names a
// halo look (one per Halo line of the car sheet). Tint (1, 1, 1), size 0.
std::vector<Halo> render_halos(std::span<const kelv_data::myo::Halo> records,
                               std::span<const std::optional<uint32_t>> looks);

using BodyRunFn = std::function<GeneratedBody(BodyJob&)>;

// Workers for a number of jobs: one for a parallelism of 1, else the
// parallelism minus one capped by the jobs, at least 1; a platform that cannot
// tell its parallelism (0) counts as 4.
unsigned body_worker_count(unsigned parallelism, size_t jobs);

// Runs every job once (a job is claimed with an atomic counter; one worker
// runs on the calling thread, several on scoped threads) and pairs each job
// with its result in job order. A job that throws marks its slot failed and
// ends its worker; once every worker has ended, a failed slot stops the
// program with "body job failed: {message}" (exit code 101). A job without a
// result stops it with "every body job ran".
std::vector<std::pair<BodyJob, GeneratedBody>> build_cars(std::vector<BodyJob> jobs,
                                                          const BodyRunFn& run,
                                                          unsigned parallelism);

// Runs run(0) to run(count - 1) once each on the body workers (claimed in
// order with an atomic counter, body_worker_count of them); an exception
// stops the program as a failed body job does once every worker has ended.
void run_each(size_t count, const std::function<void(size_t)>& run, unsigned parallelism);

// build_cars for the real pipeline, each car model's body shape generated
// once: `models` names each job's car model. The first job of a model runs
// the whole pipeline and keeps its shape; the model's other jobs run only the
// shaping half and are painted from the shape when it came out alike (each
// getting the body its own run would give, bit for bit), else they run their
// own second half.
std::vector<std::pair<BodyJob, GeneratedBody>> build_model_bodies(
    std::vector<BodyJob> jobs, const std::vector<uint32_t>& models, unsigned parallelism);

// The classic car one scene shows.
struct CarBuild {
  std::array<std::vector<Vertex>, CAR_MESHES> meshes;   // body, then wheels FL FR BR BL
  std::array<std::vector<Vertex>, 3> levels;            // lower-detail bodies 1..3
  std::array<std::vector<Vertex>, 4> generated_wheels;  // remaster look, FL FR BR BL
  WheelHubs hubs;
  std::array<float, 4> widths{DEFAULT_WHEEL_HALF_WIDTH, DEFAULT_WHEEL_HALF_WIDTH,
                              DEFAULT_WHEEL_HALF_WIDTH, DEFAULT_WHEEL_HALF_WIDTH};
  std::string label;  // "car{:02} '{}'"
  std::optional<BodyJob> job;
};

// Builds one car from "Game/car{:02}.car" and its models; its halos go to
// `halos`. A car with a body recipe (procgen::bodyfile::load) gets its body
// job, with the car's hand fixes. Fails with the sheet's error, "config key FileName missing", the
// model file's read error or "{stem}: {error}". The generated wheels do not
// depend on the paint: `model_wheels`, when given, are those of an earlier
// build of the same car in the same load and are copied instead of made again.
// `print` false keeps the recipe's and the fixes' load lines unprinted (they
// were printed for an earlier build of the same car in the same load).
kelv_data::Result<CarBuild> build_car(
    const std::filesystem::path& root, uint32_t car, SceneTextures& textures,
    const std::vector<kelv_data::pdi::Pdi>& containers, const Vec3& brightness,
    const CarPaint& paint, bool tron, std::vector<Halo>& halos,
    const std::array<std::vector<Vertex>, 4>* model_wheels = nullptr, bool print = true);

// Installs a generated body's mesh and halos in car i's entries: the classic
// body halos lowered by the recipe's drop, each generated light turning the
// classic halo of its model halo segment into kind 2 and adding a kind-1 halo
// at the light's ends.
void finish_generated_body(Scene& scene, size_t car, const BodyJob& job, GeneratedBody body);

}  // namespace kelvview::scene
