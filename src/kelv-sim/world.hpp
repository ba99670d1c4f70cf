#pragma once
// A track's static collision world: its COL grid, the surface materials the
// grid's faces carry, and the race's gravity. Loaded once when a race is built
// and read-only afterwards.
//
// Materials come from two sheets of the installed game: the library
// "Data/Material.mat", which defines every material by name, and the track's
// material list (named by the track sheet's MaterialsName), whose n-th
// "material" line says which library material the grid's material number n
// stands for.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/col.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/cast_index.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::world {

using vec::Plane;
using vec::Vec3;

// Downward acceleration of a race, m/s²; read when a world loads.
extern kelv_tune::tune::F32Cell GRAVITY;

// One surface sound of a material (a library line whose key starts with "snd").
struct MaterialSound {
  std::string name;  // the key less its "snd", in lower case: "contact", "spin", "slide"
  // Sample positions (start, end); end is UINT64_MAX when the sound loops to its end.
  std::optional<std::pair<uint64_t, uint64_t>> loop_range;
  std::string sample;  // the sound file's name
  float priority = 0;  // of two contact materials the larger one's contact sound plays
  float gain = 0;
  float pitch = 0;
  bool looped = false;

  bool operator==(const MaterialSound&) const = default;
};

// One surface kind. The f32 fields are tyre values for a wheel that spins or
// slides ("spin") and one that grips ("nospin"): friction across the wheel
// (x), along it (z) and against yaw (rot), the steering reduction and the
// wheel limits; bumpy scales the bumps a car feels. The u32 fields identify the
// contact animation (0: none), spark animation, skid-mark kind and slide kind.
struct Material {
  std::string name;
  std::vector<MaterialSound> sounds;
  float spinspeedlimit = 7;
  float spinrotlimit = 26000;
  float xspinfriction = 0.2f;
  float xnospinfriction = 0.000555f;
  float zspinfriction = 0.796714f;
  float znospinfriction = 0.858086f;
  float rotspinfriction = 0.010429f;
  float rotnospinfriction = 0.000007f;
  float spinturnreduce = 0.9f;
  float nospinturnreduce = 1;
  float bumpy = 0;
  float spinwheellimit = 2000;
  float nospinwheellimit = 3000;
  uint32_t contactanimid = 0;
  uint32_t sparkanimid = 0;
  uint32_t skidmark = 0;
  uint32_t slidetype = 0;

  // A material named "default" with the default values. (`default` itself is
  // a C++ keyword.)
  static Material default_material();

  // The first sound whose name equals `name` byte for byte (sound names are
  // stored in lower case), or null.
  const MaterialSound* sound(std::string_view name) const;

  bool operator==(const Material&) const = default;
};

struct World {
  kelv_data::col::Col col;
  // The library's materials in file order; then each material the track's
  // list names that the library lacks, in list order; then, only when still
  // empty, one material "default".
  std::vector<Material> materials;
  // One entry per "material" line of the track's list, in file order: the
  // grid's material number n stands for materials[slots[n]].
  std::vector<uint64_t> slots;
  float gravity = 0;  // m/s², downward
  // The index of `col` that raycast casts through. World::load builds it; a
  // world whose grid is set or replaced afterwards builds it again with
  // index_casts(), else its casts go through Col::cast (same answers, slower).
  CastIndex cast_index;

  // Reads "Game/Track{track}.trk", its collision grid (CollisionName), the
  // material library and the track's material list (MaterialsName). Fails with
  // the first failing step's message: the file access's, the grid parser's, or
  // "Track{}.trk: no {}" for a missing sheet key.
  static kelv_data::Result<World> load(const std::filesystem::path& game_dir, uint32_t track);

  // The first crossing of the segment a -> b through the grid, its material
  // mapped through `slots` (a grid material number past the end of `slots`
  // gives material 0).
  std::optional<WorldHit> raycast(const Vec3& a, const Vec3& b) const;

  // Builds cast_index for the grid as it is now.
  void index_casts() { cast_index = CastIndex::of(col); }

  // raycast with its look at cast_index made once, for a run of casts over
  // which the world does not change.
  struct Caster {
    const World& world;
    bool indexed = false;
    std::optional<WorldHit> operator()(const Vec3& a, const Vec3& b) const {
      return indexed ? world.cast_index.cast(world.col, world.slots, a, b) : world.raycast(a, b);
    }
    // What a wheel's suspension reads of the casts of the segments in
    // `wanted` (bit i for segment i); the others meet nothing.
    FourGround ground_four(const FourSegments& s, unsigned wanted) const {
      return indexed ? world.cast_index.ground_four(world.col, world.slots, s, wanted)
                     : ground_four_raycast(s, wanted);
    }
    // ground_four through world.raycast, segment by segment (a world without
    // its index); out of line, so that the indexed call inlines alone.
    FourGround ground_four_raycast(const FourSegments& s, unsigned wanted) const;
  };
  Caster caster() const { return {*this, cast_index.covers(col)}; }
};

// The library sheet's materials, line by line; never fails on content (unknown
// keys, values that are not numbers and lines before the first material are
// ignored).
std::vector<Material> parse_materials(const kelv_data::Sheet& library);

// The first value of the track sheet's line `key` (keys compare ignoring ASCII
// case), or "Track{track}.trk: no {key}" when the line or its value is missing.
kelv_data::Result<std::string> track_value(const kelv_data::Sheet& track_sheet, uint32_t track,
                                           std::string_view key);

}  // namespace kelv_sim::world
