#pragma once
// Lamps of the track: the lamp records of the world and of objects turned
// into halos, the point lights that the world's lamps cast, the headlamps a
// few props get because the game data lacks them, and the podium emblems.
//
// Units: metres; positions in scene coordinates (z negated from the files);
// colours linear 0..1. Runs on the scene's loading thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelv-data/sections.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/scene/ground_grid.hpp"
#include "kelvview/scene/scene.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

extern kelv_tune::tune::F32Cell PROP_LAMP_HALF;
extern kelv_tune::tune::F32Cell LAMP_RANGE_PER_HEIGHT;
extern kelv_tune::tune::F32Cell LAMP_RANGE_MIN;
extern kelv_tune::tune::F32Cell LAMP_RANGE_MAX;

// A prop that gets headlamps: its object file stem, its forward axis and its
// lamp centres, in the object's game coordinates.
struct HeadlampDef {
  std::string_view name;
  Vec3 forward;
  std::array<Vec3, 2> lamps;
};
inline constexpr std::array<HeadlampDef, 1> PROP_HEADLAMPS = {HeadlampDef{
    "Je_spinn", {0.0f, 0.0f, -1.0f}, {{{1.30f, 0.05f, -3.70f}, {-1.30f, 0.05f, -3.70f}}}}};
// Colour of a headlamp halo.
inline constexpr Vec3 PROP_LAMP_RGB = {0.85f, 1.0f, 0.98f};
// Halo picture of the headlamps.
inline constexpr std::string_view PROP_LAMP_TEXTURE = "Cars/Textures/halowhit.iff";
// The podium emblems of places 1..3.
inline constexpr std::array<std::string_view, 3> FINISH_EMBLEMS = {
    "Data/Finish/first.myo", "Data/Finish/second.myo", "Data/Finish/third.myo"};
// Radius around a lamp in which the ground below it is looked for, m.
inline constexpr float LAMP_GROUND_RADIUS = 4.0f;
// Lamps closer than this to an emitted light share it, m.
inline constexpr float LAMP_MERGE_DISTANCE = 1.5f;
// Range of a lamp that stands no higher than LAMP_LOW above the ground, m.
inline constexpr float LAMP_LOW_RANGE = 10.0f;
inline constexpr float LAMP_LOW = 0.5f;

// The halos of lamp records: a record with flag bit 2 whose index names a
// present entry of the halo texture table; z negated, colour / 255, tint
// from the picture, the given size.
std::vector<Halo> halos_from_records(std::span<const kelv_data::myo::Halo> records,
                                     std::span<const std::optional<uint32_t>> table,
                                     const std::vector<Layer>& layers, float size);

// The brightness-weighted mean colour of the layer a halo names, or (1, 1, 1).
Vec3 halo_tint(const std::vector<Layer>& layers, float texture);

// The point lights of the world halos, in order.
std::vector<LampLight> lamp_lights(std::span<const Halo> halos, const GroundGrid& ground);

// The headlamps of a prop by its object file stem (ASCII case ignored).
PropHeadlamps prop_headlamps(std::string_view stem, SceneTextures& textures,
                             const std::filesystem::path& root);

}  // namespace kelvview::scene
