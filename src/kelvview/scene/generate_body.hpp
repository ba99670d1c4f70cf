#pragma once
// The body generation pipeline: one body job's cage edited by the shaping
// passes in their fixed order, glass and lenses framed, the body mesh built,
// the parts added, then warped, centred, hand-fixed and dropped. Runs on a
// body worker thread; touches only its own job.

#include <cstdint>
#include <string>
#include <vector>

#include "kelvview/procgen/cage.hpp"
#include "kelvview/render/vertex.hpp"
#include "kelvview/scene/body_job.hpp"

namespace kelvview::scene {

// Most triangles one job may plan: a refinement that would make more keeps
// the faces unrefined and the job notes it.
inline constexpr uint64_t BODY_TRI_CEILING = 2'000'000;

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
                   const std::vector<render::Vertex>& part);

}  // namespace kelvview::scene
