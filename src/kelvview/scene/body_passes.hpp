#pragma once
// The cage passes and part builders that the body generation pipeline
// (scene::generate_body) calls but that live in the body shaping and car
// parts modules. Each entry is the pipeline's one call into its module; a
// module that has not landed yet leaves its entry doing nothing (the cage
// unchanged, no part vertices), so the pipeline always runs every step in
// its fixed order.
//
// Frames: the cage, the wheels and the halo segments are in the cage frame;
// part vertices come back in the scene frame (z negated), their x still in
// the cage frame (the pipeline adds the Body centre afterwards).

#include <cstdint>
#include <optional>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"
#include "kelvview/procgen/parts/lamps.hpp"
#include "kelvview/scene/body_job.hpp"

namespace kelvview::scene::body_passes {

using mesh::Vertex;
using procgen::Vec3;

// ---- cage passes (edit job.cage in place) -------------------------------------

void mirrors(BodyJob& job);  // 1: procgen::cuts::apply_mirrors, the Mirror boxes
void slices(BodyJob& job);   // 2: procgen::cuts::apply_slices, the Slice lines
void pushes(BodyJob& job);   // 3: procgen::cuts::apply_pushes, the Push lines
void arches(BodyJob& job);   // 5: procgen::body::round_arches, hubs and tyre radius
// Foils and thicken answer how many records they left out for passing their
// count limit (procgen::cuts::MAX_COUNT); so do the splitter and fins (none).
uint32_t foils(BodyJob& job);    // 6: procgen::aero::apply_foils, the Foil lines
void diffuser(BodyJob& job);     // 7: procgen::diffuser::build, the Diffuser lines
void smooth(BodyJob& job);       // 8: procgen::smooth::apply_zones, hubs, radius, Smooth lines
uint32_t thicken(BodyJob& job);  // 9: procgen::cuts::apply_thicken, Thicken lines with Splits
void chamfers(BodyJob& job);     // 10: procgen::cuts::apply_chamfers, the Chamfer lines
void panels(BodyJob& job);       // 11: procgen::cuts::apply_panels, the Panel lines
void paints(BodyJob& job);       // 12: procgen::cuts::apply_paints, the Paint lines
void carbon(BodyJob& job, float layer);  // 13: procgen::cuts::apply_carbon, Carbon lines

// ---- the build cage (step 17) ---------------------------------------------------

// procgen::smooth::refine: a new cage with no edge longer than `step` (T-junctions
// cut first when `seams`); the input is not changed.
std::vector<procgen::CagePoly> refine(const std::vector<procgen::CagePoly>& cage, float step,
                                      bool seams, procgen::smooth::Report* report = nullptr);
// procgen::cuts::apply_warps on cage faces.
void warp_faces(std::vector<procgen::CagePoly>& cage,
                const std::vector<procgen::bodyfile::Warp>& warps);
// One game-frame point (x in the cage frame) moved by the warps in order, with
// the rule of procgen::cuts::apply_warps (the x part negated where x < 0).
Vec3 warp_point(const std::vector<procgen::bodyfile::Warp>& warps, const Vec3& p);

// ---- parts (step 18; built against the job's unwarped, unrefined cage) ----------

// The lamps part; its lights are the lamp strips (ends, width as the value,
// the joined flags as the number). `left_out` counts the halos and LED
// records left out for passing their limits; so does the vents part's.
struct LampsPart {
  std::vector<Vertex> vertices;
  std::vector<procgen::lamps::LampLight> lights;
  uint32_t left_out = 0;
};
LampsPart lamps(const BodyJob& job);  // 18.1: procgen::lamps::build
struct VentsPart {
  std::vector<Vertex> vertices;
  uint32_t left_out = 0;
};
VentsPart vents(const BodyJob& job, const std::vector<uint8_t>& flags);  // 18.2: vents::build
std::optional<std::vector<Vertex>> splitter(const BodyJob& job);         // 18.3: build_splitter
std::vector<Vertex> wing(const BodyJob& job);                 // 18.4: procgen::aero::build_wing
std::optional<std::vector<Vertex>> fins(const BodyJob& job);  // 18.5: build_fins
std::vector<Vertex> exhaust(const BodyJob& job);              // 18.6: procgen::exhaust::build

}  // namespace kelvview::scene::body_passes
