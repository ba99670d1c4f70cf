/*
 * Turns a car's model file into body, wheel and lamp data plus a report. The steps of
 * load_imported_car_models feed each other: the model is read and fitted to the hubs, paints and
 * texture layers are worked out, and only then are vertices built. Reading and fitting are the
 * steps that can fail, so an error result holds no meshes. Notes gathered on the way are printed,
 * joined into report_text and kept in the report.
 */
#include "kelvview/scene/imported_cars.hpp"

#include <fmt/format.h>

#include <cmath>
#include <compare>
#include <cstdio>

#include "kelv-data/say.hpp"
#include "kelvview/procgen/body/carmodel.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

namespace {

namespace cm = procgen::carmodel;

// With in.print off nothing is written, but errors and notes still reach the report.
void print(const ImportInput& in, const std::string& line) {
  if (in.print) kelv_data::say::line(stderr, line);
}

// Front lamps sit at z <= 0 of the scene frame (the car faces -z), rear at z > 0.
bool is_front(const Halo& h) {
  return (h.p0[2] + h.p1[2]) / 2 <= 0;
}

float distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The car's halos of one role, moved onto the model's lamps of that role:
// each model lamp copies the nearest car halo of the role (the first of
// equally near ones), laid along x through the lamp's centre at its length.
std::vector<Halo> role_halos(const std::vector<cm::LampHalo>& lamps, cm::LampRole role,
                             const std::vector<Halo>& car, bool front,
                             std::vector<std::string>& messages, bool& took) {
  std::vector<Halo> own;
  for (const Halo& h : car)
    if (is_front(h) == front) own.push_back(h);
  std::vector<Halo> out;
  bool any = false;
  for (const cm::LampHalo& lamp : lamps) {
    if (lamp.role != role) continue;
    any = true;
    const auto copy = recentre_nearest_segment(own, lamp.centre);
    // No copy comes back only when own is empty, so the first lamp ends the loop and out stays
    // empty.
    if (!copy) break;
    out.push_back(*copy);
  }
  const char* name = front ? "front" : "rear";
  if (any && own.empty())
    messages.push_back(fmt::format(
        "{} lamps without a {} halo of the car's to copy: the car's own stay", name, name));
  // took is left alone here, not cleared, since the other role's call may already have set it.
  if (out.empty()) return own;
  took = true;
  return out;
}

}  // namespace

std::optional<Halo> recentre_nearest_segment(std::span<const Halo> candidates, const Vec3& at) {
  const Halo* best = nullptr;
  float best_d = 0;
  for (const Halo& h : candidates) {
    const Vec3 mid{(h.p0[0] + h.p1[0]) / 2, (h.p0[1] + h.p1[1]) / 2, (h.p0[2] + h.p1[2]) / 2};
    // fabs gives every not-a-number the positive sign, which orders it last.
    const float d = std::fabs(distance(mid, at));
    // The first candidate is taken whatever its distance, so a list with only not-a-number
    // distances still yields its first halo.
    if (!best || std::strong_order(d, best_d) < 0) best = &h, best_d = d;
  }
  if (!best) return std::nullopt;
  Halo out = *best;
  // Measured before the ends are overwritten. A halo along x from 0.5 to 0.7 has half 0.1; at a
  // lamp with x = 0.8 it runs from 0.7 to 0.9.
  const float half = distance(out.p0, out.p1) / 2;
  out.p0 = {at[0] - half, at[1], at[2]};
  out.p1 = {at[0] + half, at[1], at[2]};
  return out;
}

std::optional<ImportedCar> load_imported_car_models(const ImportInput& in) {
  const auto path = cm::find_model_file(in.root, in.car);
  if (!path) return std::nullopt;
  ImportedCar car;
  car.report.path = path->string();
  car.report.kind = path->extension() == ".glb" ? "glb" : "gltf";
  // Returns the car rather than nullopt, so the caller can tell a model that failed from a car
  // that has none.
  const auto fail = [&](const std::string& error) {
    print(in, fmt::format("{}: {}", car.report.path, error));
    car.report.error = error;
    return car;
  };
  const auto model = cm::import(*path);
  if (!model) return fail(model.error());

  cm::BodyBox box;
  if (in.classic_body && !in.classic_body->empty()) {
    box.present = true;
    // Starting from zeros instead of the first vertex would stretch the box to the origin.
    box.min = box.max = in.classic_body->front().pos;
    for (const Vertex& v : *in.classic_body)
      for (size_t k = 0; k < 3; ++k) {
        box.min[k] = std::min(box.min[k], v.pos[k]);
        box.max[k] = std::max(box.max[k], v.pos[k]);
      }
  }
  const auto fit = cm::check_wheel_fit(*model, in.hubs.hubs, box);
  if (!fit) return fail(fit.error());

  cm::CarPaints paints;
  static constexpr float FINISH_ENV[3] = {mesh::GLOSS_ENV, mesh::METALLIC_ENV, mesh::PEARL_ENV};
  for (size_t k = 0; k < 3; ++k) {
    for (size_t c = 0; c < 3; ++c)
      paints.colours[k][c] = float(in.paint.colour[k][c]) / 255.0f * in.brightness[c];
    paints.colours[k][3] = 1;
    // Finish numbers above 2 take the pearl value, which keeps the index inside the table.
    paints.env[k] = FINISH_ENV[std::min<size_t>(in.paint.finish[k], 2)];
  }
  std::vector<std::optional<uint32_t>> layers;
  for (size_t i = 0; i < model->textures.size(); ++i) {
    const cm::ImportedTexture& t = model->textures[i];
    std::optional<uint32_t> layer;
    if (in.textures)
      if (const auto l = image_layer(*in.textures, fmt::format("glb:car{:02}:{}", in.car, i),
                                     {t.pixels, t.width, t.height}))
        layer = uint32_t(*l);
    // Pushed even when empty, so that entry i stays the layer of model texture i.
    layers.push_back(layer);
  }
  const cm::TextureLookup lookup = [&](uint32_t i) {
    return i < layers.size() ? layers[i] : std::nullopt;
  };

  car.body = cm::to_vertices(model->body, *fit, {0, 0, 0}, paints, in.brightness, lookup);
  std::vector<std::string> notes = fit->messages;
  for (size_t w = 0; w < 4; ++w) {
    // A hub at exactly the origin counts as absent: no vertices, and no flag in the report.
    if (in.hubs.hubs[w] == Vec3{0, 0, 0}) continue;
    auto wheel = cm::fit_wheels(*model, *fit, w, in.hubs.radius, in.widths[w], paints,
                                in.brightness, lookup);
    if (!wheel) continue;
    notes.insert(notes.end(), wheel->messages.begin(), wheel->messages.end());
    // The size has to be read before the vertices are moved out below.
    car.report.wheel_tris += wheel->vertices.size() / 3;
    car.report.wheels[w] = true;
    car.wheels[w] = std::move(wheel->vertices);
  }
  notes.insert(notes.end(), model->messages.begin(), model->messages.end());

  const auto lamps = cm::lamp_halos(*model, *fit);
  const std::vector<Halo> classic = in.classic_halos ? *in.classic_halos : std::vector<Halo>{};
  bool took = false;
  // Both roles share took: if only the front lamps moved, the car's own rear halos still go into
  // car.lamps. If neither moved, car.lamps is not assigned.
  std::vector<Halo> halos = role_halos(lamps, cm::LampRole::Front, classic, true, notes, took);
  for (Halo& h : role_halos(lamps, cm::LampRole::Rear, classic, false, notes, took))
    halos.push_back(h);
  if (took) car.lamps = std::move(halos);

  car.report_text = fit->kind == cm::FitKind::Box
                        ? std::string(", fitted to the original body's box")
                        : fmt::format(", hub error {:.1f} mm", fit->hub_error * 1000);
  for (const std::string& note : notes) {
    print(in, fmt::format("{}: {}", car.report.path, note));
    car.report_text += ", " + note;
  }
  car.report.messages = notes;
  car.report.body_tris = car.body.size() / 3;
  car.report.hubs_measured = fit->kind == cm::FitKind::Hubs;
  car.report.hub_error_mm = fit->hub_error * 1000;
  car.report.lamp_nodes = lamps.size();
  // Body and wheels count together, and going over only adds a message: the model is still used.
  if (car.report.body_tris + car.report.wheel_tris > cm::CAR_TRI_BUDGET)
    car.report.messages.push_back(fmt::format("over the {} triangle budget", cm::CAR_TRI_BUDGET));
  print(in, fmt::format("car{:02}: model from {}", in.car, car.report.path));
  return car;
}

}  // namespace kelvview::scene
