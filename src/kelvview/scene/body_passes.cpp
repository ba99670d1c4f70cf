/*
 * Hands each step of body generation to the module that does it, together with the recipe lines
 * that step reads. The cage passes edit job.cage in place, so each works on what the passes before
 * it left, and their order decides the result. The part builders take the job as const and give
 * back vertices of their own. No state is kept here between calls; what steps share lives in the
 * job, such as the shaping report that both the diffuser and the smoothing are given.
 */
#include "kelvview/scene/body_passes.hpp"

#include "kelvview/procgen/body/arches.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/body/smooth.hpp"
#include "kelvview/procgen/parts/aero.hpp"
#include "kelvview/procgen/parts/diffuser_rear.hpp"
#include "kelvview/procgen/parts/exhaust.hpp"
#include "kelvview/procgen/parts/vents.hpp"

// Each module wires its pass in here when it lands; until then an entry
// leaves the cage as it is or makes no part.

namespace kelvview::scene::body_passes {

void mirrors(BodyJob& job) {
  procgen::cuts::apply_mirrors(job.cage, job.recipe.mirrors);
}
void slices(BodyJob& job) {
  procgen::cuts::apply_slices(job.cage, job.recipe.slices);
}
void pushes(BodyJob& job) {
  procgen::cuts::apply_pushes(job.cage, job.recipe.pushes);
}
void arches(BodyJob& job) {
  procgen::body::round_arches(job.cage, job.wheels, job.tyre_radius, job.recipe);
}
uint32_t foils(BodyJob& job) {
  return procgen::aero::apply_foils(job.cage, job.recipe.foils);
}
void diffuser(BodyJob& job) {
  procgen::diffuser::build(job.cage, job.recipe.diffusers, &job.shaping);
}
void smooth(BodyJob& job) {
  // The memo is lent as a bare pointer while the job keeps its share of the ownership. It is null
  // when the job shares no fairings.
  procgen::smooth::apply_zones(job.cage, job.wheels, job.tyre_radius, job.recipe, &job.shaping,
                               job.fair_memo.get());
}
uint32_t thicken(BodyJob& job) {
  return procgen::cuts::apply_thicken(job.cage, job.recipe.thickens);
}
void chamfers(BodyJob& job) {
  procgen::cuts::apply_chamfers(job.cage, job.recipe.chamfers);
}
void panels(BodyJob& job) {
  procgen::cuts::apply_panels(job.cage, job.recipe.panels);
}
void paints(BodyJob& job) {
  procgen::cuts::apply_paints(job.cage, job.recipe.paints);
}
void carbon(BodyJob& job, float layer) {
  procgen::cuts::apply_carbon(job.cage, job.recipe.carbon, layer);
}

std::vector<procgen::CagePoly> refine(const std::vector<procgen::CagePoly>& cage, float step,
                                      bool seams, procgen::smooth::Report* report) {
  return procgen::smooth::refine(cage, step, seams, report);
}
void warp_faces(std::vector<procgen::CagePoly>& cage,
                const std::vector<procgen::bodyfile::Warp>& warps) {
  procgen::cuts::apply_warps(cage, warps);
}
Vec3 warp_point(const std::vector<procgen::bodyfile::Warp>& warps, const Vec3& p) {
  return procgen::cuts::warp_point(warps, p);
}

LampsPart lamps(const BodyJob& job) {
  procgen::lamps::Built built = procgen::lamps::build(job.cage, job.halos, job.recipe.lamps);
  LampsPart part;
  part.vertices = std::move(built.vertices);
  part.left_out = built.left_out;
  part.lights.reserve(built.strips.size());
  for (const procgen::lamps::LampStrip& s : built.strips) {
    procgen::lamps::LampLight light;
    // The index counts into job.halos. model_halos holds the same segments in the game frame, and
    // finish_generated_body looks there with a light's segment, so the two lists must stay in
    // step.
    light.segment = s.halo_index;
    light.ends = {s.start, s.end};
    light.value = s.width;
    // A strip joined at both ends carries both flags, a free-standing one carries 0.
    light.number = uint16_t((s.joined_before ? procgen::lamps::JOINED_BEFORE : 0) |
                            (s.joined_after ? procgen::lamps::JOINED_AFTER : 0));
    part.lights.push_back(light);
  }
  return part;
}
VentsPart vents(const BodyJob& job, const std::vector<uint8_t>& flags) {
  procgen::vents::Built built = procgen::vents::build(job.cage, job.recipe.vents, flags);
  return {std::move(built.vertices), built.left_out};
}
// recipe.splitter is dereferenced without a check, so call this only for a recipe that has one.
// The wing, the fins and the exhaust below have the same precondition.
std::optional<std::vector<Vertex>> splitter(const BodyJob& job) {
  return procgen::aero::build_splitter(*job.recipe.splitter, job.carbon_layer);
}
std::vector<Vertex> wing(const BodyJob& job) {
  return procgen::aero::build_wing(*job.recipe.wing, job.cage, job.carbon_layer);
}
std::optional<std::vector<Vertex>> fins(const BodyJob& job) {
  return procgen::aero::build_fins(*job.recipe.fins, job.cage, job.carbon_layer);
}
std::vector<Vertex> exhaust(const BodyJob& job) {
  return procgen::exhaust::build(*job.recipe.exhaust);
}

}  // namespace kelvview::scene::body_passes
