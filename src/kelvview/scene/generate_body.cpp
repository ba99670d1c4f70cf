/*
 * Turns a body job, a cage of polygons with a recipe, into a triangle mesh with part names, lights
 * and notes. shape_body reshapes the job's cage in place and may add a refined or warped copy;
 * finish_body then builds the mesh from that result, adds the separate parts and moves everything
 * to its final place. generate_body runs both halves for one job. Where several jobs share a
 * shape, generate_shape keeps a mesh whose body colours are face and corner numbers, and
 * paint_shape swaps in the real colours of another job whose shaped cage matches.
 */
#include "kelvview/scene/generate_body.hpp"

#include <fmt/format.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "kelv-data/say.hpp"
#include "kelvview/procgen/body/body_mesh.hpp"
#include "kelvview/procgen/body/bodyfix.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/body/glass.hpp"
#include "kelvview/procgen/body/parallel.hpp"
#include "kelvview/scene/body_passes.hpp"

namespace kelvview::scene {

namespace {

using mesh::Vertex;
using procgen::CagePoly;
using procgen::Vec3;

// For states the code can't carry on from, such as an index that names nothing. abort ends the
// process without unwinding, so callers get no chance to catch it.
[[noreturn]] void stop(const std::string& what) {
  kelv_data::say::line(stderr, what);
  std::abort();
}

// Triangles a cage would give at most: corners - 2 per face.
uint64_t planned_tris(const std::vector<CagePoly>& cage) {
  uint64_t n = 0;
  // A quad counts 2 and a pentagon 3. The size test also keeps the unsigned subtraction from
  // wrapping on faces with fewer than two corners.
  for (const CagePoly& f : cage)
    if (f.points.size() >= 3) n += f.points.size() - 2;
  return n;
}

bool finite3(const std::array<float, 3>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Drops the triangles with a non-finite position or normal (recipes may
// carry inf or NaN), keeping the part indexes in step.
void drop_non_finite(GeneratedBody& body) {
  // Compacts in place: kept never passes t, so a triangle is read before its slot is overwritten.
  // If triangle 1 of 0, 1, 2 is bad, triangle 2 moves to slot 1 and the list shrinks to 6
  // vertices.
  size_t kept = 0;
  const size_t tris = body.vertices.size() / 3;
  for (size_t t = 0; t < tris; ++t) {
    bool ok = true;
    for (size_t k = 0; k < 3; ++k) {
      const Vertex& v = body.vertices[3 * t + k];
      ok = ok && finite3(v.pos) && finite3(v.normal);
    }
    if (!ok) continue;
    if (kept != t) {
      for (size_t k = 0; k < 3; ++k) body.vertices[3 * kept + k] = body.vertices[3 * t + k];
      if (t < body.parts.size()) body.parts[kept] = body.parts[t];
    }
    ++kept;
  }
  body.vertices.resize(3 * kept);
  if (body.parts.size() > kept) body.parts.resize(kept);
}

bool tag_is(const procgen::Rgb& a, const procgen::bodyfile::Tag& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

// The first match wins, so the order is part of the result. Lamp faces with projectors get
// GLOSS_ENV in shape_body and would be named "paint" if the lamp test came after the paint test;
// glass that carries METAL_ENV is named "mirror".
std::string face_material_name(const CagePoly& face, const procgen::bodyfile::BodyRecipe& recipe) {
  if (face.tag == procgen::body::RUBBER_RGB) return "rubber";
  if (face.env == mesh::METAL_ENV) return "mirror";
  if (face.env == mesh::CARBON_ENV) return "carbon";
  if (recipe.glass && tag_is(face.tag, recipe.glass->tag)) return "glass";
  for (const auto& l : recipe.lamps)
    if (tag_is(face.tag, l.pane.tag)) return "lamp";
  for (const auto& v : recipe.vents)
    if (tag_is(face.tag, v.pane.tag)) return "vent";
  if (face.env == mesh::GLOSS_ENV || face.env == mesh::PEARL_ENV || face.env == mesh::METALLIC_ENV)
    return "paint";
  return "trim";
}

uint16_t intern_part_name(std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return uint16_t(i);
  // Tested before the push: with 65535 names there is room for one more, which gets index 65535,
  // the largest a uint16_t holds.
  if (names.size() > UINT16_MAX) stop("more part names than a part index holds");
  names.push_back(name);
  return uint16_t(names.size() - 1);
}

void index_parts(GeneratedBody& body, const std::vector<CagePoly>& cage,
                 const procgen::bodyfile::BodyRecipe& recipe, const std::vector<uint32_t>& faces) {
  // Per cage face its part index once named, else UNSEEN.
  constexpr uint32_t UNSEEN = UINT32_MAX;
  // Many triangles can come from one face, so a face is named once and its index reused.
  std::vector<uint32_t> seen(cage.size(), UNSEEN);
  body.parts.reserve(body.parts.size() + faces.size());
  for (const uint32_t f : faces) {
    if (f >= cage.size())
      stop(fmt::format("body triangle names cage face {} of {}", f, cage.size()));
    if (seen[f] == UNSEEN)
      seen[f] = intern_part_name(body.part_names, face_material_name(cage[f], recipe));
    body.parts.push_back(uint16_t(seen[f]));
  }
}

void add_part_mesh(GeneratedBody& body, const std::string& name, const std::vector<Vertex>& part) {
  // Returning before the name is interned keeps names without triangles out of part_names.
  if (part.empty()) return;
  const uint16_t index = intern_part_name(body.part_names, name);
  // One index per three vertices. The parts list must already match the vertices on entry, or all
  // later triangles would carry the wrong name.
  body.parts.insert(body.parts.end(), part.size() / 3, index);
  body.vertices.insert(body.vertices.end(), part.begin(), part.end());
}

// The passes edit job.cage directly, so a job is to be shaped once: a second call would start from
// the cage the first one left.
ShapedBody shape_body(BodyJob& job) {
  const auto& recipe = job.recipe;
  // 1-3: mirrors, slices, pushes.
  body_passes::mirrors(job);
  body_passes::slices(job);
  body_passes::pushes(job);
  // 4: mirror glass becomes polished metal.
  if (recipe.mirror_glass)
    for (CagePoly& f : job.cage)
      if (tag_is(f.tag, *recipe.mirror_glass)) f.env = mesh::METAL_ENV;
  // 5-12: arches, foils, diffuser, smooth zones, thicken, chamfers, panels, paints.
  body_passes::arches(job);
  ShapedBody out;
  out.left_out = body_passes::foils(job);
  body_passes::diffuser(job);
  body_passes::smooth(job);
  out.left_out += body_passes::thicken(job);
  body_passes::chamfers(job);
  body_passes::panels(job);
  body_passes::paints(job);
  // 13: carbon, only with the weave loaded.
  if (job.carbon_layer) body_passes::carbon(job, *job.carbon_layer);
  // 14: windows.
  if (recipe.glass) procgen::body::frame_pane(job.cage, *recipe.glass, recipe.flat_glass);
  // 15: lamp lenses.
  for (const procgen::bodyfile::Lamp& lamp : recipe.lamps) {
    procgen::body::frame_pane(job.cage, lamp.pane, {});
    if (const auto* p = std::get_if<procgen::bodyfile::Projectors>(&lamp.kind)) {
      // The recipe's floor colour runs 0 to 255 and cage colours 0 to 1, so 51 becomes 0.2.
      const procgen::Vec4 c{p->floor[0] / 255.0f, p->floor[1] / 255.0f, p->floor[2] / 255.0f, 1};
      for (CagePoly& f : job.cage) {
        if (!tag_is(f.tag, lamp.pane.tag)) continue;
        f.layer = -1;
        f.env = mesh::GLOSS_ENV;
        for (auto& col : f.colours) col = c;
      }
    }
  }
  // 16: vents re-tagged and framed.
  out.vent_flags = procgen::body::vent_tags(job.cage, recipe.vents);

  // 17, first half: the refined or warped copy of the cage, when there is one.
  const float step = recipe.refine.step;
  // Without refinement or warps, build stays empty and finish_body meshes job.cage itself. The
  // copy exists because the parts are made from job.cage, which must stay unrefined and unwarped.
  if (step > 0 || !recipe.warps.empty()) {
    out.build = step > 0 ? body_passes::refine(job.cage, step, recipe.refine.seams, &job.shaping)
                         : job.cage;
    // Judged on the refined result, since its size isn't known beforehand. Over the ceiling, the
    // copy goes back to the plain cage and a note records it.
    if (step > 0 && planned_tris(*out.build) > BODY_TRI_CEILING) {
      out.notes.push_back(
          fmt::format("refine step {} kept unrefined: over {} triangles", step, BODY_TRI_CEILING));
      out.build = job.cage;
    }
    // Also runs on the fallback copy, so giving up the refinement does not lose the warps.
    body_passes::warp_faces(*out.build, recipe.warps);
  }
  return out;
}

namespace {

// Step 18's parts, made from the job alone (they do not read the body mesh).
struct MadeParts {
  body_passes::LampsPart lamps;
  body_passes::VentsPart vents;
  // The outer optional is empty when the recipe has no such part; the inner one is empty when the
  // pass gave none, which finish_body counts as left out.
  std::optional<std::optional<std::vector<Vertex>>> splitter, fins;
  std::optional<std::vector<Vertex>> wing, exhaust;
};

// Takes the job as const because it may run on the helper thread while finish_body reads the same
// cage; a pass that wrote to the job here would race with the mesh build.
MadeParts make_parts(const BodyJob& job, const ShapedBody& shaped) {
  const auto& recipe = job.recipe;
  MadeParts p;
  p.lamps = body_passes::lamps(job);
  p.vents = body_passes::vents(job, shaped.vent_flags);
  if (recipe.splitter) p.splitter = body_passes::splitter(job);
  if (recipe.wing) p.wing = body_passes::wing(job);
  if (recipe.fins) p.fins = body_passes::fins(job);
  if (recipe.exhaust) p.exhaust = body_passes::exhaust(job);
  return p;
}

}  // namespace

// The job must have been through shape_body, with `shaped` as its result. Given a `shape`, the
// returned body still has face and corner numbers for colours and its non-finite triangles;
// paint_shape deals with both.
GeneratedBody finish_body(BodyJob& job, const ShapedBody& shaped, BodyShape* shape) {
  const auto& recipe = job.recipe;
  GeneratedBody body;
  body.notes = shaped.notes;
  // The parts are made on a helper thread, when a slot is free, while the
  // body mesh is built here; they are added in the same order either way.
  std::optional<MadeParts> parts;
  // An exception leaving the helper's function would terminate the program, so it is carried
  // across here and thrown again on the calling thread.
  std::exception_ptr parts_failure;
  const std::vector<CagePoly>& build = shaped.build ? *shaped.build : job.cage;
  procgen::body::BodyMesh mesh;
  {
    // The helper is declared after the slot, so at the end of this block it is joined first and
    // the slot let go after. Until that join, neither parts nor parts_failure may be read.
    const procgen::body::HelperSlots slot(1);
    std::optional<std::jthread> helper;
    if (slot.count == 1) {
      try {
        helper.emplace([&] {
          try {
            parts = make_parts(job, shaped);
          } catch (...) {
            parts_failure = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        // No helper: the parts are made after the mesh.
      }
    }
    // 17, second half: the body mesh. With `shape` the mesh is built from a
    // copy whose corner colours name their own face and corner, so the mesh
    // can be painted afterwards for any cage of the same shape.
    if (shape) {
      std::vector<CagePoly> named = build;
      for (size_t f = 0; f < named.size(); ++f)
        for (size_t c = 0; c < named[f].colours.size(); ++c)
          named[f].colours[c] = {float(f), float(c), 0, 0};
      mesh = procgen::body::build(named, recipe);
      shape->faces = mesh.faces;
      // Taken before any part is appended: vertices below this count hold numbers for colours,
      // those above it hold real colours.
      shape->body_vertices = mesh.vertices.size();
    } else {
      mesh = procgen::body::build(build, recipe);
    }
  }
  // Must come before the next test: after a failure parts is empty as well, and the work would be
  // run a second time.
  if (parts_failure) std::rethrow_exception(parts_failure);
  if (!parts) parts = make_parts(job, shaped);
  // The part index names the faces of the cage the mesh was built on.
  index_parts(body, build, recipe, mesh.faces);
  body.vertices = std::move(mesh.vertices);
  if (job.shaping.refused_plans > 0)
    body.notes.push_back(fmt::format("{} shaping plans kept their faces: over {} triangles",
                                     job.shaping.refused_plans, BODY_TRI_CEILING));
  if (job.shaping.unfaired_zones > 0)
    body.notes.push_back(fmt::format("{} smooth zones left unfaired: over {} vertices",
                                     job.shaping.unfaired_zones,
                                     procgen::smooth::MAX_FAIR_VERTICES));

  // 18: the parts, against the job's unwarped, unrefined cage.
  const size_t first_part = body.vertices.size();
  body_passes::LampsPart& lamps = parts->lamps;
  add_part_mesh(body, "lamps", lamps.vertices);
  body.lights = std::move(lamps.lights);
  body_passes::VentsPart& vents = parts->vents;
  add_part_mesh(body, "vents", vents.vertices);
  if (const uint32_t parts_out = lamps.left_out + vents.left_out; parts_out > 0)
    body.notes.push_back(
        fmt::format("{} lamp or vent records left out: over their size limits", parts_out));
  uint32_t left_out = shaped.left_out;
  const auto limited = [&](std::optional<std::vector<Vertex>> part) {
    // Adds 1 for a part that was asked for but not given, on top of the foils and thicken records
    // counted in shape_body.
    left_out += !part;
    return part.value_or(std::vector<Vertex>{});
  };
  if (parts->splitter) add_part_mesh(body, "splitter", limited(std::move(*parts->splitter)));
  if (parts->wing) add_part_mesh(body, "wing", *parts->wing);
  if (parts->fins) add_part_mesh(body, "fins", limited(std::move(*parts->fins)));
  if (left_out > 0)
    body.notes.push_back(fmt::format("{} shaping records left out: over {} sections or samples",
                                     left_out, uint32_t(procgen::cuts::MAX_COUNT)));
  if (parts->exhaust) add_part_mesh(body, "exhaust", *parts->exhaust);

  // 19: the parts and the lights warped in the game frame.
  if (!recipe.warps.empty()) {
    // Starts at first_part because the body's own vertices come from a cage that shape_body has
    // already warped; starting at 0 would warp them twice.
    for (size_t i = first_part; i < body.vertices.size(); ++i) {
      Vec3& p = body.vertices[i].pos;
      // Mesh z has the opposite sign to the warp frame: (1, 0.5, -2) goes in as (1, 0.5, 2), and
      // the result's z is negated again. The light ends below are passed as they are, without the
      // flip.
      const Vec3 moved = body_passes::warp_point(recipe.warps, {p[0], p[1], -p[2]});
      p = {moved[0], moved[1], -moved[2]};
    }
    for (auto& light : body.lights)
      for (Vec3& e : light.ends) e = body_passes::warp_point(recipe.warps, e);
  }
  // 20: the centre shift undone.
  for (Vertex& v : body.vertices) v.pos[0] += recipe.centre;
  for (auto& light : body.lights)
    for (Vec3& e : light.ends) e[0] += recipe.centre;
  // 21: hand fixes.
  job.fix_report = procgen::bodyfix::apply(body.vertices, job.fixes);
  // 22: the drop (the lights keep their height; the scene lowers them).
  for (Vertex& v : body.vertices) v.pos[1] -= recipe.drop;
  if (shape) {
    const size_t body_tris = shape->body_vertices / 3;
    // Records the parts as runs of equal names: 12 lamp triangles followed by 30 of the wing give
    // ("lamps", 12) and ("wing", 30). Names are stored, not indexes, because another paint can
    // give the body other materials and so shift the indexes. The body's own triangles are
    // skipped, as paint_shape names them afresh.
    for (size_t t = body_tris; t < body.parts.size();) {
      const uint16_t name = body.parts[t];
      size_t n = 0;
      while (t + n < body.parts.size() && body.parts[t + n] == name) ++n;
      shape->parts.emplace_back(body.part_names[name], n);
      t += n;
    }
  } else {
    // 23.
    drop_non_finite(body);
  }
  return body;
}

GeneratedBody generate_body(BodyJob& job) {
  const ShapedBody shaped = shape_body(job);
  return finish_body(job, shaped, nullptr);
}

namespace {

// Compares bits, not values: a NaN equals itself, so a cage holding one can still match its copy,
// while 0.0 and -0.0 count as different.
template <typename T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
bool same_list(const std::vector<T>& a, const std::vector<T>& b) {
  // The empty test keeps memcmp from being handed the null pointer an empty vector may return.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Two cage faces alike bit for bit in all but their colours and shading code.
bool same_shape(const CagePoly& a, const CagePoly& b) {
  // A field may be left out only if paint_shape rewrites it, as it does with the colours and env.
  // The number of colours still has to agree, because corners are looked up by number.
  return same_list(a.points, b.points) && same_list(a.uvs, b.uvs) &&
         a.colours.size() == b.colours.size() && same_bits(a.normal, b.normal) &&
         same_bits(a.layer, b.layer) && same_bits(a.smooth_deg, b.smooth_deg) &&
         same_bits(a.step, b.step) && a.tag == b.tag;
}

bool same_shape(const std::vector<CagePoly>& a, const std::vector<CagePoly>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_shape(a[i], b[i])) return false;
  return true;
}

// Colours name a face and a corner exactly up to this many faces.
constexpr size_t NAMED_FACES = size_t(1) << 24;

}  // namespace

BodyShape generate_shape(BodyJob& job, GeneratedBody& own) {
  BodyShape shape;
  shape.shaped = shape_body(job);
  const auto& build = shape.shaped.build ? *shape.shaped.build : job.cage;
  // Face numbers travel as floats: 16777216 is exact, but 16777217 rounds back to it and two faces
  // would share a name. A cage that large is finished with its real colours and its shape is not
  // reused.
  shape.paintable = build.size() < NAMED_FACES;
  shape.body = finish_body(job, shape.shaped, shape.paintable ? &shape : nullptr);
  shape.fix_report = job.fix_report;
  shape.cage = job.cage;
  // Kept because the body's notes quote these counts; a job with other counts needs other notes
  // and can't take this body.
  shape.shaping_refused = job.shaping.refused_plans;
  shape.shaping_unfaired = job.shaping.unfaired_zones;
  if (!shape.paintable) {
    own = std::move(shape.body);
    shape.body = {};
    return shape;
  }
  // The first job's body is painted from the shape too, so it takes the same route as later ones.
  // Compared with itself the shape has to match, hence the stop.
  auto painted = paint_shape(shape, job, shape.shaped);
  if (!painted) stop("a body shape does not paint its own job");
  own = std::move(*painted);
  return shape;
}

std::optional<GeneratedBody> paint_shape(const BodyShape& shape, BodyJob& job,
                                         const ShapedBody& shaped) {
  const std::vector<CagePoly>& build = shaped.build ? *shaped.build : job.cage;
  const std::vector<CagePoly>& shape_build = shape.shaped.build ? *shape.shaped.build : shape.cage;
  // Everything the copied body depends on in the shaped cage has to agree. The recipe and the
  // fixes are not compared, so the caller must pair jobs of the same car model. On a mismatch the
  // job is left untouched and can go on to finish_body.
  if (shaped.vent_flags != shape.shaped.vent_flags || shaped.left_out != shape.shaped.left_out ||
      shaped.notes != shape.shaped.notes ||
      shaped.build.has_value() != shape.shaped.build.has_value() ||
      job.shaping.refused_plans != shape.shaping_refused ||
      job.shaping.unfaired_zones != shape.shaping_unfaired || !same_shape(job.cage, shape.cage) ||
      (shaped.build && !same_shape(build, shape_build)) || !shape.paintable)
    return std::nullopt;
  // A copy, since one shape can serve several jobs.
  GeneratedBody body = shape.body;
  for (size_t i = 0; i < shape.body_vertices; ++i) {
    Vertex& v = body.vertices[i];
    // Reads the face and corner numbers back before the real colour overwrites them. Positions and
    // normals stay as the shape has them.
    const size_t f = size_t(v.color[0]), c = size_t(v.color[1]);
    if (f >= build.size() || c >= build[f].colours.size()) stop("a shape vertex names no corner");
    v.color = build[f].colours[c];
    v.env = build[f].env;
  }
  // Names are interned again in finish_body's order, body faces first and then the parts, so the
  // indexes come out as in the job's own run.
  body.parts.clear();
  body.part_names.clear();
  index_parts(body, build, job.recipe, shape.faces);
  for (const auto& [name, tris] : shape.parts)
    body.parts.insert(body.parts.end(), tris, intern_part_name(body.part_names, name));
  job.fix_report = shape.fix_report;
  // Has to be last: body_vertices, faces and the part runs all count triangles in the untrimmed
  // order.
  drop_non_finite(body);
  return body;
}

GeneratedBody run_body_job(BodyJob& job) {
  return generate_body(job);
}

}  // namespace kelvview::scene
