#pragma once
// A car's body-generation job: the cage made from its classic model, its
// recipe, wheels, lamp segments and hand fixes, and what a body worker gives
// back. The car build makes the job on the scene loader's thread; one worker
// thread edits it while it runs; the scene takes it apart afterwards.
//
// Frames (procgen/body/cage.hpp): the cage, the wheels and the halo segments are in
// the cage frame (the game frame moved by minus the recipe's Body centre along
// x); `model_halos` keep the game frame; generated vertices are in the scene
// frame (z negated).

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kelv-data/myo.hpp"
#include "kelv-data/pdi.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"
#include "kelvview/procgen/body/smooth.hpp"
#include "kelvview/procgen/parts/lamps.hpp"
#include "kelvview/scene/car_model.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

using procgen::CagePoly;

struct BodyJob {
  std::vector<CagePoly> cage;
  procgen::bodyfile::BodyRecipe recipe;
  std::vector<Vec3> wheels;  // hubs FL FR BR BL, missing wheels left out
  std::vector<procgen::HaloSegment> halos;
  std::vector<std::array<Vec3, 2>> model_halos;  // the same segments, game frame
  std::vector<procgen::BodyFix> fixes;
  std::optional<procgen::FixReport> fix_report;  // set by the run
  std::optional<float> carbon_layer;             // the carbon weave's layer, when loaded
  float tyre_radius = 0;                         // m
  procgen::smooth::Report shaping;  // plans the shaping passes refused, zones left unfaired
  // Fairing results shared with the other jobs of the same model, when set.
  std::shared_ptr<procgen::smooth::FairMemo> fair_memo;
};

struct GeneratedBody {
  std::vector<mesh::Vertex> vertices;  // triangles, scene frame: body, then parts
  std::vector<procgen::lamps::LampLight> lights;
  std::vector<uint16_t> parts;          // per triangle, an index into part_names
  std::vector<std::string> part_names;  // materials of the body, then part names
  std::vector<std::string> notes;       // for the car's load line
};

// The cage of a classic model: one face per polygon in model order, in the
// game frame, with the given tag per polygon. Colours are the corner's colour
// bytes (entry 0 when the polygon has fewer) / 255 times the colour factors,
// alpha 1; texture coordinates ((u + 0.5) / w, (v + 0.5) / h) of the texture
// layer's source size on textured polygons; the normal is the polygon's plane
// normal, (0, 1, 0) when its index is outside the planes; env GLOSS_ENV on
// kinds 8 and 9, else 0, turned to METALLIC_ENV (finish byte 1) or PEARL_ENV
// (other non-zero bytes) by the finish mask when one is given. A polygon the
// classic mesh does not draw either (no colour, a corner outside the points,
// fewer than three corners) has no face.
std::vector<CagePoly> car_mesh_list(const kelv_data::myo::Myo& model, const std::vector<Rgb>& tags,
                                    const Vec3& colour_factors, SceneTextures& textures,
                                    const std::vector<kelv_data::pdi::Pdi>& containers,
                                    const std::vector<uint8_t>* finishes);

// A face's identity for duplicates: its corners' GridKeys rotated to start at
// the smallest (x, then y, then z; the first of equal smallest).
using FaceKey = std::vector<procgen::body::GridKey>;
FaceKey face_key(const CagePoly& face);
// Keeps, in order, the faces whose key is not in `seen` yet, adding each.
void keep_new_faces(std::vector<CagePoly>& cage, std::set<FaceKey>& seen);
// Drops the faces that repeat an earlier face; a face and its back face both stay.
void dedup_faces(std::vector<CagePoly>& cage);

// The job's part of the car build: the cage (tags taken before any repaint,
// the finish mask applied), duplicates dropped, everything moved by minus the
// recipe's centre along x, the wheels that are not exactly (0, 0, 0), the
// model's halo segments, the fixes, the carbon weave when a record wants it,
// and the tyre radius.
BodyJob make_body_job(procgen::bodyfile::BodyRecipe recipe, std::vector<procgen::BodyFix> fixes,
                      const kelv_data::myo::Myo& model, const std::vector<Rgb>& tags,
                      const std::vector<uint8_t>* finishes, const std::array<Vec3, 4>& hubs,
                      float tyre_radius, const Vec3& colour_factors, SceneTextures& textures,
                      const std::vector<kelv_data::pdi::Pdi>& containers);

}  // namespace kelvview::scene
