/*
 * Builds a track's collision world from the game's sheets and answers segment casts against it.
 * World::load reads the track sheet, parses the grid, fills materials from the library through
 * parse_materials, then resolves the track's own list into slots, which hold indices into
 * materials. From then on materials may grow at the end but must not be reordered. The cast index
 * is built last, from the finished grid, and raycast uses it while it covers that grid.
 */
#include "kelv-sim/world.hpp"

#include <fmt/format.h>

#include <limits>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"

namespace kelv_sim::world {

namespace game = kelv_data::game;
namespace num = kelv_data::num;
namespace tune = kelv_tune::tune;
using kelv_data::Result;
using kelv_data::Sheet;
using kelv_data::SheetLine;

// The race's gravity: the downward acceleration of the cars and, scaled, of
// the prop bodies. Larger than Earth's so the small, light cars feel planted.
// range: 1..40
// unit: m/s²
// applies: restart
KELV_TUNABLE_F32(GRAVITY, 15.81f);

namespace {

using kelv_data::text::lower;

// Value i of a sound or value line as f32; 0 when missing or not a number.
float f32_or_zero(const SheetLine& line, size_t i) {
  return line.f32(i).value_or(0.0f);
}

// The key must begin with "snd", as parse_materials checks: substr(3) throws on one shorter than
// three characters. Values are read by position: sample, looped, priority, gain, pitch, loop
// start, loop end.
MaterialSound parse_sound(const SheetLine& line, std::string_view lower_key) {
  MaterialSound s;
  s.name = std::string(lower_key.substr(3));
  s.sample = line.values.empty() ? std::string() : line.values[0];
  const std::optional<float> looped = line.f32(1);
  s.looped = looped && *looped != 0.0f;
  s.priority = f32_or_zero(line, 2);
  s.gain = f32_or_zero(line, 3);
  s.pitch = f32_or_zero(line, 4);
  const uint64_t start = num::sat_cast<uint64_t>(f32_or_zero(line, 5));
  const uint64_t end = num::sat_cast<uint64_t>(f32_or_zero(line, 6));
  // Start and end of 0 mean no range. An end not past the start means loop to the end of the
  // sample: (100, 500) stays as it is, while (100, 0) becomes (100, UINT64_MAX).
  if (start != 0 || end != 0)
    s.loop_range = {start, end > start ? end : std::numeric_limits<uint64_t>::max()};
  return s;
}

// Sets the field named by a lower-case value key; false when the key is not
// one of the seventeen value keys.
bool set_value(Material& m, std::string_view key, float v) {
  struct F32Key {
    std::string_view key;
    float Material::*field;
  };
  // Maps sheet keys to members, so a new tyre value needs a row here as well as a field in
  // Material; without the row its lines are ignored. Matching is exact, which is why the caller
  // lowers the key first.
  static constexpr F32Key F32_KEYS[] = {
      {"spinspeedlimit", &Material::spinspeedlimit},
      {"spinrotlimit", &Material::spinrotlimit},
      {"xspinfriction", &Material::xspinfriction},
      {"xnospinfriction", &Material::xnospinfriction},
      {"zspinfriction", &Material::zspinfriction},
      {"znospinfriction", &Material::znospinfriction},
      {"rotspinfriction", &Material::rotspinfriction},
      {"rotnospinfriction", &Material::rotnospinfriction},
      {"spinturnreduce", &Material::spinturnreduce},
      {"nospinturnreduce", &Material::nospinturnreduce},
      {"bumpy", &Material::bumpy},
      {"spinwheellimit", &Material::spinwheellimit},
      {"nospinwheellimit", &Material::nospinwheellimit},
  };
  struct U32Key {
    std::string_view key;
    uint32_t Material::*field;
  };
  static constexpr U32Key U32_KEYS[] = {
      {"contactanimid", &Material::contactanimid},
      {"sparkanimid", &Material::sparkanimid},
      {"skidmark", &Material::skidmark},
      {"slidetype", &Material::slidetype},
  };
  // The comma expression assigns first, then yields true.
  for (const F32Key& k : F32_KEYS)
    if (k.key == key) return m.*k.field = v, true;
  for (const U32Key& k : U32_KEYS)
    if (k.key == key) return m.*k.field = num::sat_cast<uint32_t>(v), true;
  return false;
}

}  // namespace

Material Material::default_material() {
  Material m;
  m.name = "default";
  return m;
}

// The pointer leads into this material's own sounds, so it must not be kept past a change to that
// vector or the end of the material.
const MaterialSound* Material::sound(std::string_view n) const {
  for (const MaterialSound& s : sounds)
    if (s.name == n) return &s;
  return nullptr;
}

// Lines belong to the latest "materialname" line, held as out.back(). A repeated name makes a
// second entry, but the search in World::load finds the first; a repeated value key overwrites the
// earlier value.
std::vector<Material> parse_materials(const Sheet& library) {
  std::vector<Material> out;
  for (const SheetLine& line : library.lines) {
    if (line.key.empty()) continue;
    const std::string key = lower(line.key);
    if (key == "materialname") {
      Material m;
      m.name = line.values.empty() ? std::string() : line.values[0];
      out.push_back(std::move(m));
      continue;
    }
    if (out.empty()) continue;
    if (key.starts_with("snd")) {
      out.back().sounds.push_back(parse_sound(line, key));
      continue;
    }
    // A value that is missing or not a number leaves the field's default, unlike a sound's
    // numbers, which fall to 0. The result of set_value is dropped, so unknown keys pass silently.
    if (const std::optional<float> v = line.f32(0)) set_value(out.back(), key, *v);
  }
  return out;
}

Result<std::string> track_value(const Sheet& track_sheet, uint32_t track, std::string_view key) {
  const SheetLine* line = track_sheet.get(key);
  if (!line || line->values.empty())
    return std::unexpected(fmt::format("Track{}.trk: no {}", track, key));
  return line->values[0];
}

Result<World> World::load(const std::filesystem::path& game_dir, uint32_t track) {
  auto track_sheet = game::read_sheet(game_dir, fmt::format("Game/Track{}.trk", track));
  if (!track_sheet) return std::unexpected(std::move(track_sheet.error()));

  World w;
  auto col_name = track_value(*track_sheet, track, "CollisionName");
  if (!col_name) return std::unexpected(std::move(col_name.error()));
  auto col_bytes = game::read_file(game_dir, *col_name);
  if (!col_bytes) return std::unexpected(std::move(col_bytes.error()));
  auto col = kelv_data::col::Col::parse(*col_bytes);
  // The parser gets bytes without a name, so the file name is put in front of its message here.
  if (!col)
    return std::unexpected(
        fmt::format("{}: {}", kelv_data::text::printable(*col_name), col.error()));
  w.col = std::move(*col);

  auto library = game::read_sheet(game_dir, "Data/Material.mat");
  if (!library) return std::unexpected(std::move(library.error()));
  w.materials = parse_materials(*library);

  auto list_name = track_value(*track_sheet, track, "MaterialsName");
  if (!list_name) return std::unexpected(std::move(list_name.error()));
  auto list = game::read_sheet(game_dir, *list_name);
  if (!list) return std::unexpected(std::move(list.error()));

  for (const SheetLine& line : list->lines) {
    if (!num::eq_ignore_ascii_case(line.key, "material")) continue;
    const std::string name = line.values.empty() ? std::string() : line.values[0];
    uint64_t index = 0;
    // Takes the first match, and also searches materials appended by earlier lines. With a library
    // of Asphalt, Grass and a list of grass, Ice, ICE, slots becomes 1, 2, 2 and Ice is added
    // once.
    while (index < w.materials.size() && !num::eq_ignore_ascii_case(w.materials[index].name, name))
      ++index;
    if (index == w.materials.size()) {
      Material m;
      m.name = name;
      w.materials.push_back(std::move(m));
    }
    // Each "material" line must add one slot, even with no name or an unknown one, because the
    // grid refers to lines by position and a skipped line would shift the later numbers.
    w.slots.push_back(index);
  }
  // Here slots is empty too, since any list line would have added a material. The entry gives
  // material 0, the fallback for numbers past the end of slots, something to refer to.
  if (w.materials.empty()) w.materials.push_back(Material::default_material());

  w.gravity = tune::load_f32(GRAVITY);
  // Must follow the move of the grid into w.col, since the index is made from that member.
  w.index_casts();
  return w;
}

std::optional<WorldHit> World::raycast(const Vec3& a, const Vec3& b) const {
  // Checked on each call because col is a public member that may be replaced after loading. Caster
  // makes the check once for a run of casts.
  if (cast_index.covers(col)) return cast_index.cast(col, slots, a, b);
  const std::optional<kelv_data::col::ColHit> hit = col.cast(vec::to_array(a), vec::to_array(b));
  if (!hit) return std::nullopt;
  return world_hit(*hit, slots);
}

FourGround World::Caster::ground_four_raycast(const FourSegments& s, unsigned wanted) const {
  FourGround out;
  // Bit i selects segment i, so wanted = 5 casts segments 0 and 2. The others keep what a new
  // FourGround holds, and bits above the low four are ignored.
  for (size_t i = 0; i < 4; ++i)
    if (wanted >> i & 1) out.set(i, world.raycast(s.a(i), s.b(i)));
  return out;
}

}  // namespace kelv_sim::world
