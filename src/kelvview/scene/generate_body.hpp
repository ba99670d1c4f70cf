#pragma once
// The body generation pipeline: one body job's cage edited by the shaping
// passes in their fixed order, glass and lenses framed, the body mesh built,
// the parts added, then warped, centred, hand-fixed and dropped. Runs on a
// body worker thread; touches only its own job.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/cage.hpp"
#include "kelvview/scene/body_job.hpp"

namespace kelvview::scene {

// Most triangles one job may plan: a refinement that would make more keeps
// the faces unrefined and the job notes it.
inline constexpr uint64_t BODY_TRI_CEILING = 2'000'000;

// The shaping half of the pipeline: every cage pass, the vent flags and the
// refined or warped copy of the cage that the body mesh is built from.
struct ShapedBody {
  std::vector<uint8_t> vent_flags;                      // one per Vent line
  std::optional<std::vector<procgen::CagePoly>> build;  // none: the job's own cage
  uint32_t left_out = 0;                                // shaping records left out so far
  std::vector<std::string> notes;                       // the refinement's note
};
ShapedBody shape_body(BodyJob& job);

// A car model's body generated once to be painted for several cars. The body
// vertices' colours name the face and corner of the build cage whose colour
// (and whose face's shading code) each takes.
struct BodyShape {
  GeneratedBody body;                                 // before the non-finite drop
  std::vector<uint32_t> faces;                        // per body triangle, its build cage face
  size_t body_vertices = 0;                           // the body mesh's vertices, before the parts
  std::vector<std::pair<std::string, size_t>> parts;  // each part's name and triangles
  std::optional<procgen::FixReport> fix_report;
  std::vector<procgen::CagePoly> cage;  // the job's cage after the shaping half
  ShapedBody shaped;
  uint64_t shaping_refused = 0, shaping_unfaired = 0;
  bool paintable = false;  // false: too many faces to name; paint_shape gives none
};

// The second half of the pipeline on a shaped job; with `shape`, the body
// mesh's colours name their source (see BodyShape), `shape` records what
// painting needs and triangles with a non-finite value are kept; without it,
// they are dropped.
GeneratedBody finish_body(BodyJob& job, const ShapedBody& shaped, BodyShape* shape);

// The whole pipeline for the first car of a model: its body in `own`, and the
// shape kept for painting the model's other cars.
BodyShape generate_shape(BodyJob& job, GeneratedBody& own);

// The body that `job`'s own run would give, painted from a shape of its
// model: `job` and `shaped` are the job after its own shaping half. None when
// the shaping half came out different from the shape's in anything but the
// corner colours and shading codes; then the job's own second half must run.
// Sets the job's fix report.
std::optional<GeneratedBody> paint_shape(const BodyShape& shape, BodyJob& job,
                                         const ShapedBody& shaped);

// The whole pipeline. Edits the job's cage in place (it ends as the unwarped,
// unrefined cage of the shaping steps) and replaces its fix report. Triangles
// with a non-finite position or normal are dropped before returning.
GeneratedBody generate_body(BodyJob& job);

// What the body workers call: generate_body.
GeneratedBody run_body_job(BodyJob& job);

// The name of a cage face's material for the part index: "rubber" (the
// rubber tag), "mirror" (polished metal), "carbon", "glass" (the Glass tag),
// "lamp" (a Lamp's tag), "vent" (a Vent's own tag), "paint" (paint shading),
// else "trim".
std::string face_material_name(const procgen::CagePoly& face,
                               const procgen::bodyfile::BodyRecipe& recipe);
// The index of a name in the list, appended when new.
uint16_t intern_part_name(std::vector<std::string>& names, const std::string& name);
// One part index per body triangle from the cage face it was made on; a face
// seen before reuses its index. A face number outside the cage stops the
// program.
void index_parts(GeneratedBody& body, const std::vector<procgen::CagePoly>& cage,
                 const procgen::bodyfile::BodyRecipe& recipe, const std::vector<uint32_t>& faces);
// Appends a part's vertices with its name's index once per triangle; an empty
// part changes nothing.
void add_part_mesh(GeneratedBody& body, const std::string& name,
                   const std::vector<mesh::Vertex>& part);

}  // namespace kelvview::scene
