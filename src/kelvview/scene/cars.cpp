/*
 * Builds cars in three stages. build_car reads the files, makes the classic meshes, halos and
 * wheels, and prepares a body job when the car has a recipe. build_model_bodies then runs the jobs
 * on worker threads, shaping each model's first car in full and painting the others from it where
 * it can. finish_generated_body puts each result into the scene next to the classic halos, which
 * must be there by then. Workers claim indices from an atomic counter and write only to the slot
 * they claimed, and a job that fails ends the program once the workers have stopped.
 */
#include "kelvview/scene/cars.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/world.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/bodyfix.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/body/parallel.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "kelvview/scene/lamps.hpp"
#include "kelvview/scene/object_mesh.hpp"
#include "kelvview/scene/sheet_values.hpp"
#include "kelvview/scene/wheel_hub.hpp"

namespace kelvview::scene {

namespace {

using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

// A polygon without colours counts as black, so polygon_colours still gives one entry per polygon
// and its indices match the model's.
Rgb first_colour(const MyoPoly& p) {
  if (p.colours.empty()) return {0, 0, 0};
  return {p.colours[0][0], p.colours[0][1], p.colours[0][2]};
}

// For broken internal rules, not for bad game files: those give an error or an empty optional
// instead.
[[noreturn]] void stop(const char* what) {
  kelv_data::say::line(stderr, what);
  std::abort();
}

// A wheel's classic model: "Wheel{i + 1}" names its file stem.
std::optional<Myo> load_wheel_model(const std::filesystem::path& root,
                                    const kelv_data::Sheet& sheet, size_t i) {
  const auto stem = first_value(sheet, fmt::format("Wheel{}", i + 1));
  if (!stem) return std::nullopt;
  const auto bytes = kelv_data::game::read_file(root, *stem + "0.MYO");
  if (!bytes) return std::nullopt;
  auto model = kelv_data::myo::load_object(*bytes);
  if (!model) return std::nullopt;
  return std::move(*model);
}

// Recolours a model for a paint request and gives its finish bytes (none
// without a request).
std::optional<std::vector<uint8_t>> apply_paint(Myo& model, const kelv_data::Sheet& sheet,
                                                const CarPaint& paint) {
  if (!paint.requested()) return std::nullopt;
  const auto colours = read_rgb3(sheet, "Colour1", "Colour2", "Colour3");
  // The finishes come first because polygon_flags finds a slot by its sheet colour, which
  // recolour_paint overwrites.
  auto finishes = polygon_flags(model.polygons, colours, paint);
  recolour_paint(model, colours, paint.colour);
  return finishes;
}

}  // namespace

bool is_paint(const MyoPoly& poly) {
  return (poly.kind == 8 || poly.kind == 9) && (poly.flags & 0x60) != 0;
}

std::vector<Rgb> polygon_colours(const std::vector<MyoPoly>& polys) {
  std::vector<Rgb> out;
  out.reserve(polys.size());
  for (const MyoPoly& p : polys) out.push_back(first_colour(p));
  return out;
}

std::vector<uint8_t> polygon_flags(const std::vector<MyoPoly>& polys,
                                   const std::array<Rgb, 3>& sheet, const CarPaint& paint) {
  std::vector<uint8_t> out(polys.size(), 0);
  for (size_t i = 0; i < polys.size(); ++i) {
    if (!is_paint(polys[i])) continue;
    Rgb c = first_colour(polys[i]);
    std::optional<size_t> slot;
    // c changes inside the loop, so a later slot is compared with the colour already requested,
    // and the last match gives the finish. With sheet red, blue, green and a request of blue,
    // white, green, a red polygon turns blue at slot 0, matches slot 1, and takes finish[1].
    // recolour_paint walks the slots the same way, which keeps colour and finish in agreement;
    // change both together.
    for (size_t k = 0; k < 3; ++k)
      if (c == sheet[k]) {
        c = paint.colour[k];
        slot = k;
      }
    if (slot) out[i] = paint.finish[*slot];
  }
  return out;
}

void recolour_paint(Myo& model, const std::array<Rgb, 3>& sheet,
                    const std::array<Rgb, 3>& request) {
  for (MyoPoly& p : model.polygons) {
    if (!is_paint(p)) continue;
    if (p.colours.empty()) stop("paint polygon without a colour");
    Rgb c = first_colour(p);
    for (size_t k = 0; k < 3; ++k)
      if (c == sheet[k]) c = request[k];
    // Only the first colour entry is written, and only its first three bytes. That is the entry
    // is_paint polygons are matched by.
    for (size_t i = 0; i < 3; ++i) p.colours[0][i] = c[i];
  }
}

std::vector<Vertex> car_part_meshes(const Vec3& brightness, bool tron, SceneTextures& textures,
                                    const std::vector<kelv_data::pdi::Pdi>& containers,
                                    const Myo& object, const std::vector<uint8_t>* finishes) {
  std::vector<Vertex> out;
  // The options borrow the object's normals, so they must not outlive `object`.
  const ObjectMeshOptions options{&object.normals, object.planes, brightness, tron};
  for (size_t i = 0; i < object.polygons.size(); ++i) {
    const MyoPoly& poly = object.polygons[i];
    // object_vertices appends, so the vertices from `start` on are this polygon's. A polygon that
    // adds none leaves the finish loop below with nothing to do.
    const size_t start = out.size();
    const auto name = poly_texture_name(object.texture_table, object.texture_names, poly);
    std::optional<TextureRequest> request;
    if (name) request = TextureRequest{*name, &textures, &containers};
    object_vertices(out, poly, object.vertices, object.texels, request, options);
    // Finishes are matched by polygon index, so they must come from this same model; a polygon
    // past the end of the list has finish 0 and keeps the env it was given.
    const uint8_t finish = finishes && i < finishes->size() ? (*finishes)[i] : 0;
    if (finish != 0)
      for (size_t v = start; v < out.size(); ++v)
        out[v].env = finish == 1 ? METALLIC_ENV : PEARL_ENV;
  }
  return out;
}

std::vector<Vec3> car_points(const std::vector<Vec3>& points, float offset) {
  std::vector<Vec3> out;
  for (const Vec3& p : points) {
    // NaN compares unequal to 0: such a point is kept.
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
    // From the game frame to the scene frame: with offset 0.1 the point (1, 0.5, 2) becomes (0.9,
    // 0.5, -2).
    out.push_back({p[0] - offset, p[1], -p[2]});
  }
  return out;
}

// One value that is not a number rejects the whole line, so positions never shift; read_rgb3 skips
// such values instead. A key with no values gives an empty list, not nullopt, so callers still
// check the size.
std::optional<std::vector<float>> strict_floats(const kelv_data::Sheet& sheet,
                                                std::string_view key) {
  const kelv_data::SheetLine* line = sheet.get(key);
  if (!line) return std::nullopt;
  std::vector<float> out;
  for (size_t i = 0; i < line->values.size(); ++i) {
    const auto f = line->f32(i);
    if (!f) return std::nullopt;
    out.push_back(*f);
  }
  return out;
}

std::vector<std::optional<uint32_t>> texture_names(const kelv_data::Sheet& sheet,
                                                   std::string_view key, SceneTextures& textures,
                                                   const std::filesystem::path& root) {
  return layers_of_key(textures, root, sheet, key);
}

std::vector<Halo> render_halos(std::span<const kelv_data::myo::Halo> records,
                               std::span<const std::optional<uint32_t>> looks) {
  std::vector<Halo> out;
  for (const kelv_data::myo::Halo& r : records) {
    // A record needs flag bit 2, an index inside the looks and a look that has a layer. The range
    // test must come before the lookup.
    if (!(r.flags & 2) || r.index >= looks.size() || !looks[r.index]) continue;
    Halo h;
    // Both ends have z negated here and nothing else done to them. finish_generated_body repeats
    // this to find a halo by exact comparison.
    h.p0 = {r.pos[0], r.pos[1], -r.pos[2]};
    h.p1 = {r.aux[0], r.aux[1], -r.aux[2]};
    h.colour = {r.rgb[0] / 255.0f, r.rgb[1] / 255.0f, r.rgb[2] / 255.0f};
    h.texture = float(*looks[r.index]);
    h.flags = r.flags;
    h.index = r.index;
    out.push_back(h);
  }
  return out;
}

unsigned body_worker_count(unsigned parallelism, size_t jobs) {
  // The job count is capped before it is narrowed, so a huge size_t cannot wrap to a small number.
  const unsigned capped = unsigned(std::min<size_t>(jobs, 1u << 16));
  if (parallelism == 0) parallelism = 4;
  if (parallelism == 1) return 1;
  // One thread is left free for the rest of the program: parallelism 8 gives 7 workers for 20 jobs
  // and 3 for 3 jobs. Zero counts as 4 and gives at most 3. The result is at least 1, even without
  // jobs, and callers take 1 to mean running on their own thread.
  return std::max(1u, std::min(parallelism - 1, capped));
}

namespace {

// One job, its result, and whether the worker that held it failed.
struct BodySlot {
  BodyJob job;
  std::optional<GeneratedBody> result;
  // The mutex makes a slot immovable, so a vector of slots has to get its full size at
  // construction.
  std::mutex lock;
  bool failed = false;
  std::string failure;
};

[[noreturn]] void fail_job(const std::string& message) {
  kelv_data::say::err("body job failed: {}", message);
  // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
  // flushed by hand first.
  std::fflush(stderr);
  std::_Exit(101);
}

// Claims jobs until none is left. A job that throws marks its slot failed
// and ends this worker; the others go on.
void body_worker(std::atomic<size_t>& next, std::span<BodySlot> slots, const BodyRunFn& run) {
  const procgen::body::WorkerSlot busy;
  for (;;) {
    // Each call gives a different index, so no two workers hold the same job. The counter runs
    // past the end, as every worker that finishes normally claims one index too many.
    const size_t i = next.fetch_add(1, std::memory_order_seq_cst);
    if (i >= slots.size()) return;
    BodySlot& slot = slots[i];
    std::lock_guard guard(slot.lock);
    // An exception that left a thread's function would end the program through std::terminate, so
    // it is kept in the slot for build_cars to report.
    try {
      slot.result = run(slot.job);
    } catch (const std::exception& e) {
      slot.failed = true;
      slot.failure = e.what();
      return;
    } catch (...) {
      slot.failed = true;
      slot.failure = "unknown exception";
      return;
    }
  }
}

void run_body_jobs(unsigned workers, std::atomic<size_t>& next, std::span<BodySlot> slots,
                   const BodyRunFn& run) {
  // The jthreads join when this vector goes out of scope, so the function returns only after every
  // worker has stopped. The threads hold references to the arguments and rely on that.
  std::vector<std::jthread> threads;
  threads.reserve(workers);
  try {
    for (unsigned w = 0; w < workers; ++w)
      threads.emplace_back([&] { body_worker(next, slots, run); });
  } catch (const std::system_error& e) {
    // The started workers finish every job; then the call fails.
    for (auto& t : threads) t.join();
    fail_job(fmt::format("cannot start a body worker: {}", e.what()));
  }
}

}  // namespace

std::vector<std::pair<BodyJob, GeneratedBody>> build_cars(std::vector<BodyJob> jobs,
                                                          const BodyRunFn& run,
                                                          unsigned parallelism) {
  std::vector<BodySlot> slots(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) slots[i].job = std::move(jobs[i]);
  std::atomic<size_t> next{0};
  const unsigned workers = body_worker_count(parallelism, slots.size());
  if (workers == 1)
    body_worker(next, slots, run);
  else
    run_body_jobs(workers, next, slots, run);
  std::vector<std::pair<BodyJob, GeneratedBody>> out;
  out.reserve(slots.size());
  for (BodySlot& s : slots) {
    // Tested before the result: indices are claimed in rising order, so when every worker has
    // failed, the jobs nobody ran lie after a failed one, and its message is the one reported.
    if (s.failed) fail_job(s.failure);
    if (!s.result) stop("every body job ran");
    out.emplace_back(std::move(s.job), std::move(*s.result));
  }
  return out;
}

// Calls run(i) for each i below count, in no fixed order when there are several workers, and
// returns when all are done. A call that throws ends its worker; the program is stopped only after
// the rest have finished, so `run` must not rely on an earlier index being complete.
void run_each(size_t count, const std::function<void(size_t)>& run, unsigned parallelism) {
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::optional<std::string> failure;
  const auto worker = [&] {
    const procgen::body::WorkerSlot busy;
    for (;;) {
      const size_t i = next.fetch_add(1, std::memory_order_seq_cst);
      if (i >= count) return;
      try {
        run(i);
      } catch (const std::exception& e) {
        const std::lock_guard guard(lock);
        // Several workers can fail, so the write is locked; the last failure written is the one
        // reported.
        failure = e.what();
        return;
      } catch (...) {
        const std::lock_guard guard(lock);
        failure = "unknown exception";
        return;
      }
    }
  };
  const unsigned workers = body_worker_count(parallelism, count);
  if (workers == 1) {
    worker();
  } else {
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    try {
      for (unsigned w = 0; w < workers; ++w) threads.emplace_back(worker);
    } catch (const std::system_error& e) {
      for (auto& t : threads) t.join();
      fail_job(fmt::format("cannot start a body worker: {}", e.what()));
    }
  }
  // Read without the lock: the threads were joined at the end of the block above.
  if (failure) fail_job(*failure);
}

std::vector<std::pair<BodyJob, GeneratedBody>> build_model_bodies(
    std::vector<BodyJob> jobs, const std::vector<uint32_t>& models, unsigned parallelism) {
  const size_t n = jobs.size();
  if (models.size() != n) stop("a body job without its model");
  // leader[i] is the first job with the same model. Models 5, 7, 5, 7, 9 give leaders 0, 1, 0, 1,
  // 4 and the order 0, 1, 4, 2, 3.
  std::vector<size_t> leader(n);
  std::vector<size_t> order;
  for (size_t i = 0; i < n; ++i) {
    leader[i] = size_t(std::find(models.begin(), models.end(), models[i]) - models.begin());
    if (leader[i] == i) order.push_back(i);
  }
  // The shapes first: they run the whole pipeline, the others only its shaping half.
  for (size_t i = 0; i < n; ++i)
    if (leader[i] != i) order.push_back(i);
  // A model's jobs share their fairings: the others wait for the shape's
  // solve rather than repeat it.
  for (size_t i = 0; i < n; ++i)
    if (leader[i] == i && std::count(leader.begin(), leader.end(), i) > 1)
      jobs[i].fair_memo = procgen::smooth::make_fair_memo();
  // Hands the leader's memo to its followers. A model with a single job has none, and its pointer
  // stays null.
  for (size_t i = 0; i < n; ++i) jobs[i].fair_memo = jobs[leader[i]].fair_memo;
  // All three lists have their full size before the workers start, so each worker writes its own
  // elements and nothing is moved under another.
  std::vector<std::optional<BodyShape>> shapes(n);
  std::vector<std::optional<ShapedBody>> shaped(n);
  std::vector<std::optional<GeneratedBody>> bodies(n);
  run_each(
      n,
      [&](size_t k) {
        const size_t i = order[k];
        // A leader yields both the shape the others are painted from and its own finished body. A
        // follower stops after shaping, so its body stays empty and marks it for the next round.
        if (leader[i] == i) {
          GeneratedBody own;
          shapes[i] = generate_shape(jobs[i], own);
          bodies[i] = std::move(own);
        } else {
          shaped[i] = shape_body(jobs[i]);
        }
      },
      parallelism);
  // All shaping is over, so the jobs let go of the shared fairings here rather than carry them
  // back to the caller.
  for (BodyJob& job : jobs) job.fair_memo = nullptr;
  // Paint the shapes, each car on a worker (a painted body is a copy of the
  // shape's); a job whose shaping came out otherwise runs its own second half.
  std::vector<size_t> painted;
  for (size_t i = 0; i < n; ++i)
    if (!bodies[i]) painted.push_back(i);
  run_each(
      painted.size(),
      [&](size_t k) {
        const size_t i = painted[k];
        // The first run_each has returned, so the leader's shape is there. Several workers may
        // read the same shape at once, so painting must leave it unchanged. An empty answer keeps
        // shaped[i] alive, because finish_body below still needs it.
        bodies[i] = paint_shape(*shapes[leader[i]], jobs[i], *shaped[i]);
        // A painted job's shaping is done with: freed here, on the worker.
        if (bodies[i]) shaped[i].reset();
      },
      parallelism);
  std::vector<size_t> own;
  for (const size_t i : painted)
    if (!bodies[i]) own.push_back(i);
  run_each(
      own.size(),
      [&](size_t k) {
        const size_t i = own[k];
        bodies[i] = finish_body(jobs[i], *shaped[i], nullptr);
      },
      parallelism);
  std::vector<std::pair<BodyJob, GeneratedBody>> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // By now each job has a body from one of three places: its own shape, its leader's, or its own
    // second half.
    if (!bodies[i]) stop("every body job ran");
    out.emplace_back(std::move(jobs[i]), std::move(*bodies[i]));
  }
  return out;
}

kelv_data::Result<CarBuild> build_car(const std::filesystem::path& root, uint32_t car,
                                      SceneTextures& textures,
                                      const std::vector<kelv_data::pdi::Pdi>& containers,
                                      const Vec3& brightness, const CarPaint& paint, bool tron,
                                      std::vector<Halo>& halos,
                                      const std::array<std::vector<Vertex>, 4>* model_wheels,
                                      bool print) {
  // 1, 2: the sheet and the model.
  const auto sheet = kelv_data::game::read_sheet(root, fmt::format("Game/car{:02}.car", car));
  // The error returns down to the model's parsing all come before `halos` is assigned, so a failed
  // call leaves the caller's list as it was.
  if (!sheet) return std::unexpected(sheet.error());
  const auto stem = required_value(*sheet, "FileName");
  if (!stem) return std::unexpected(stem.error());
  const auto bytes = kelv_data::game::read_file(root, *stem + "0.MYO");
  if (!bytes) return std::unexpected(bytes.error());
  auto model = kelv_data::myo::load_object(*bytes);
  if (!model) return std::unexpected(fmt::format("{}: {}", *stem, model.error()));

  CarBuild out;
  // 3: the colour tags, before any repaint.
  const std::vector<Rgb> tags = polygon_colours(model->polygons);
  // 4: the player's paint and finishes.
  const auto finishes = apply_paint(*model, *sheet, paint);
  // 5: halos, one look per Halo line of the car sheet.
  const auto looks = texture_names(*sheet, "Halo", textures, root);
  halos = render_halos(model->halos, looks);
  // 6: the body.
  out.meshes[0] = car_part_meshes(brightness, tron, textures, containers, *model,
                                  finishes ? &*finishes : nullptr);
  // 7: the tyres' contact height in the model's frame.
  float ground = 0;
  // When the parameters do not load, ground stays 0 and the wheels stand on the model's own zero
  // height.
  if (const auto params = kelv_sim::car::CarParams::load(*sheet))
    ground = params->rest_height(kelv_tune::tune::load_f32(kelv_sim::world::GRAVITY)) -
             kelv_tune::tune::load_f32(kelv_sim::car::MODEL_OFFSET);
  // 8: the wheels, classic and generated (with the car's rim recipe).
  const auto rim_recipe = procgen::rimfile::load_for_car(root, car);
  bool any_wheel = false;
  for (size_t i = 0; i < 4; ++i) {
    const auto wheel = load_wheel_model(root, *sheet, i);
    const auto at = strict_floats(*sheet, WHEEL_KEYS[i]);
    // A wheel needs its model and three clean numbers for its place. Without them its mesh, width
    // and hub keep their initial values and the other wheels go on.
    if (!wheel || !at || at->size() < 3) continue;
    float radius = 0, half = 0;
    for (const auto& p : wheel->vertices) {
      // The wheel model is measured from its own origin: the radius is its highest y, the half
      // width its largest distance along x. Both start at 0.
      radius = std::max(radius, p[1]);
      half = std::max(half, std::fabs(p[0]));
    }
    out.widths[i] = half;
    // One radius serves the whole car, so the last wheel that loads sets it, while each hub's
    // height below uses that wheel's own radius.
    out.hubs.radius = radius;
    any_wheel = true;
    // The hub sits one radius above the ground height. With ground -0.3 and radius 0.32 its y is
    // 0.02.
    out.hubs.hubs[i] = {(*at)[0] * WHEEL_X_SCALE, ground + radius, -(*at)[2]};
    out.meshes[i + 1] = car_part_meshes(brightness, tron, textures, containers, *wheel, nullptr);
    out.generated_wheels[i] =
        model_wheels ? (*model_wheels)[i]
                     : generated_wheel(*wheel, textures, containers, brightness, i, rim_recipe);
  }
  if (!any_wheel) out.hubs.radius = DEFAULT_TYRE_RADIUS;
  // 9: lower details, painted like the body.
  for (size_t level = 1; level <= 3; ++level) {
    // The body itself came from the file ending in 0; these end in 1 to 3. A level that is absent
    // or does not parse stays empty.
    const auto lod_bytes = kelv_data::game::read_file(root, fmt::format("{}{}.MYO", *stem, level));
    if (!lod_bytes) continue;
    auto lod = kelv_data::myo::load_object(*lod_bytes);
    if (!lod) continue;
    // Computed again for each level, since finishes go by polygon index and every level has its
    // own polygon list.
    const auto lod_finishes = apply_paint(*lod, *sheet, paint);
    out.levels[level - 1] = car_part_meshes(brightness, tron, textures, containers, *lod,
                                            lod_finishes ? &*lod_finishes : nullptr);
  }
  // 10: the body job, when the car has a recipe.
  if (auto recipe = procgen::bodyfile::load(root, car, print)) {
    auto fixes = procgen::bodyfix::load(root, car, print);
    // By now the model wears the requested paint, so the tags carry the original colours
    // separately. The job gets the same hubs and radius as the classic wheels.
    out.job = make_body_job(std::move(*recipe), std::move(fixes), *model, tags,
                            finishes ? &*finishes : nullptr, out.hubs.hubs, out.hubs.radius,
                            brightness, textures, containers);
  }
  // 11: the label.
  out.label = fmt::format("car{:02} '{}'", car, joined_values(*sheet, "CarName"));
  return out;
}

void finish_generated_body(Scene& scene, size_t car, const BodyJob& job, GeneratedBody body) {
  const float d = job.recipe.drop;
  // A copy: the classic list keeps its heights and is read again for the warps below.
  std::vector<Halo> list = scene.car_halos[CAR_MESHES * car];
  for (Halo& h : list) {
    h.p0[1] -= d;
    h.p1[1] -= d;
  }
  // Game frame to scene frame, lowered by the drop: with d = 0.05 the point (0.7, 0.6, 2) becomes
  // (0.7, 0.55, -2).
  const auto lowered = [d](const Vec3& p) { return Vec3{p[0], p[1] - d, -p[2]}; };
  for (const procgen::lamps::LampLight& lamp : body.lights) {
    if (lamp.segment >= job.model_halos.size()) stop("generated lamp names no lamp segment");
    const Vec3 s0 = lowered(job.model_halos[lamp.segment][0]);
    const Vec3 s1 = lowered(job.model_halos[lamp.segment][1]);
    // Exact float comparison works because both sides start from the same model values and go
    // through the same steps, z negated and d taken from y. Doing the sum differently on one side
    // would lose matches.
    const auto match = std::find_if(list.begin(), list.end(),
                                    [&](const Halo& h) { return h.p0 == s0 && h.p1 == s1; });
    // render_halos leaves out segments without the flag or a look, so a lamp may have no halo here
    // and is then skipped.
    if (match == list.end()) continue;
    match->kind = 2;
    // Copied before push_back, which may move the list and leave `match` dangling. The new halo
    // takes over the colour and texture of the classic one and replaces the kind, the ends and the
    // lamp fields.
    Halo added = *match;
    added.kind = 1;
    added.lamp = lamp.number;
    added.lamp_value = lamp.value;
    added.p0 = lowered(lamp.ends[0]);
    added.p1 = lowered(lamp.ends[1]);
    list.push_back(added);
  }
  // The recipe's warps move the copied classic halos with the body (in the
  // cage frame: x about the centre, z forward), from their classic ends.
  if (!job.recipe.warps.empty()) {
    const float c = job.recipe.centre;
    const std::vector<Halo>& classic = scene.car_halos[CAR_MESHES * car];
    const auto warped = [&](const Vec3& p) {
      // Scene frame to cage frame: x is measured from the centre and z turned forward again. The
      // way back undoes both, and the drop comes off only after the warp, so warps see the
      // undropped height.
      const Vec3 q = procgen::cuts::warp_point(job.recipe.warps, {p[0] - c, p[1], -p[2]});
      return Vec3{q[0] + c, q[1] - d, -q[2]};
    };
    // This relies on the copied halos still being the first entries in their old order, as lamps
    // were only appended. It must run after the matching above, which compares unwarped ends. The
    // appended lamps are not touched.
    for (size_t j = 0; j < classic.size(); ++j) {
      list[j].p0 = warped(classic[j].p0);
      list[j].p1 = warped(classic[j].p1);
    }
  }
  scene.car_generated_halos[CAR_MESHES * car] = std::move(list);
  scene.car_generated[CAR_MESHES * car] = std::move(body.vertices);
}

}  // namespace kelvview::scene
