/*
 * Turns the words of a water or grass record into a filled spec, or an error text. Both parsers
 * read in two steps: text keys are handled at once, while number keys are collected with the
 * values that follow them. The style is known only after the last word, so its defaults are
 * written then and the collected numbers are laid over them through a table of fields. Keys
 * outside that table go to a callback of the parser, and unknown ones are ignored.
 */
#include "kelvview/procgen/fill/records.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"

namespace kelvview::procgen::fill {

namespace num = kelv_data::num;

// This test also decides where a run of values ends: the first word that does not parse becomes
// the next key.
std::optional<float> number_word(std::string_view word) {
  return num::parse_f32(word);
}

namespace {

// Clamps that lift a nan to the lower bound, so no nan reaches a shader row.
float at_least(float v, float lo) {
  return std::fmax(v, lo);
}
float within(float v, float lo, float hi) {
  return std::fmin(std::fmax(v, lo), hi);
}

// Reads the run of number words after words[i] (the key); returns the index
// of the first word after the run.
size_t take_numbers(std::span<const std::string_view> words, size_t i,
                    std::vector<NumberKey>& out) {
  // The word at i is taken as a key whatever it is, and the result is at least i + 1, so the
  // parsers' loops always advance. For "Deep 0.1 0.2 0.3 Foam 1" from 0 it returns 4. A key
  // without numbers is still recorded, with no values.
  NumberKey k{words[i], {}};
  size_t j = i + 1;
  for (; j < words.size(); ++j) {
    const auto v = number_word(words[j]);
    if (!v) break;
    k.values.push_back(*v);
  }
  out.push_back(std::move(k));
  return j;
}

std::string needs_values(std::string_view key, size_t n) {
  return fmt::format("{} needs {} values", key, n);
}

// One number field: its key, the values it needs and where they go.
struct Field {
  std::string_view key;
  size_t count;
  float* out;
  // An infinite bound means no clamp on that side.
  float lo = -INFINITY, hi = INFINITY;
};

// Sets fields from the number keys in their order; unknown keys are ignored.
// `extra` handles keys outside the table and returns whether it knew the key.
template <typename Extra>
std::optional<std::string> apply_numbers(const std::vector<NumberKey>& keys,
                                         std::span<const Field> fields, Extra extra) {
  // Keys are applied in reading order, so a repeated key overwrites the earlier value. The first
  // fault ends the loop with earlier fields already set; the parsers then return the error instead
  // of the spec.
  for (const NumberKey& k : keys) {
    const auto f =
        std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == k.key; });
    if (f == fields.end()) {
      // A nullopt from extra covers both a key it handled and one it does not know.
      if (auto fault = extra(k)) return fault;
      continue;
    }
    // Too few values is an error, while surplus ones are ignored: "Deep 1 2 3 4" uses the first
    // three.
    if (k.values.size() < f->count) return needs_values(k.key, f->count);
    for (size_t i = 0; i < f->count; ++i) {
      float v = k.values[i];
      // The lower bound goes first, so where a field has one, a nan becomes that bound rather than
      // the upper one. Fields without bounds keep the value as parsed.
      if (f->lo > -INFINITY) v = at_least(v, f->lo);
      if (f->hi < INFINITY) v = std::fmin(v, f->hi);
      f->out[i] = v;
    }
  }
  return std::nullopt;
}

}  // namespace

// The first word picks the kind of source: Texture for water found by texture, Area for a drawn
// outline. Text keys may stand anywhere after it, and the last of a repeated one wins.
std::expected<WaterSpec, std::string> WaterSpec::parse(std::span<const std::string_view> words) {
  if (words.empty() || (words[0] != "Texture" && words[0] != "Area"))
    return std::unexpected("Water needs Texture or Area");
  const bool area = words[0] == "Area";

  // First pass: text keys, and the number keys set aside.
  std::optional<std::string_view> texture, bed;
  WaterStyle style = WaterStyle::Still;
  std::vector<NumberKey> keys;
  // Area is a bare flag and is stepped over; Texture is a key with a name, so it is read again by
  // the loop.
  for (size_t i = area ? 1 : 0; i < words.size();) {
    const std::string_view w = words[i];
    if (w == "Texture" || w == "Bed" || w == "Style") {
      // The word after a text key is its name even if it spells another key: "Texture Bed" names a
      // texture "Bed".
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("{} needs a name", w));
      const std::string_view v = words[i + 1];
      if (w == "Texture") {
        texture = v;
      } else if (w == "Bed") {
        bed = v;
      } else if (num::eq_ignore_ascii_case(v, "still")) {
        style = WaterStyle::Still;
      } else if (num::eq_ignore_ascii_case(v, "ocean")) {
        style = WaterStyle::Ocean;
      } else {
        return std::unexpected(fmt::format("unknown water style '{}'", v));
      }
      i += 2;
      continue;
    }
    i = take_numbers(words, i, keys);
  }

  WaterSpec s;
  s.style = style;
  if (bed) s.bed = std::string(*bed);
  // Writing the defaults here rather than on meeting Style keeps the order of words free: "Foam
  // 0.5 Style ocean" gets the ocean's 0.7 first and then 0.5.
  if (style == WaterStyle::Still) {
    s.deep = {0.04f, 0.16f, 0.22f}, s.shallow = {0.2f, 0.45f, 0.5f};
    s.clarity = 0.6f, s.wave_height = 0.02f, s.wave_length = 1.5f, s.speed = 0.15f;
    s.direction = 30, s.chop = 0, s.foam = 0, s.reflect = 1;
    s.shore = {0.45f, 0.6f, 0.55f};
    s.visibility = 3, s.extinction = 4, s.refraction = 0.5f, s.bed_depth = 1.5f, s.tiling = 3;
    s.normals = 0.3f, s.shore_foam = 0.3f, s.foam_height = 10, s.caustics = 0.6f;
  } else {
    s.deep = {0.02f, 0.1f, 0.2f}, s.shallow = {0.12f, 0.4f, 0.5f};
    s.clarity = 0.3f, s.wave_height = 1.2f, s.wave_length = 28, s.speed = 2.5f;
    s.direction = 20, s.chop = 0.6f, s.foam = 0.7f, s.reflect = 1;
    s.shore = {0.4f, 0.62f, 0.6f};
    s.visibility = 6, s.extinction = 8, s.refraction = 0.5f, s.bed_depth = 3, s.tiling = 1;
    s.normals = 0.5f, s.shore_foam = 0.8f, s.foam_height = 0.35f, s.caustics = 0.4f;
  }
  s.fill_holes = 0;

  // The entries point into s, so this table must not outlive it or be used after s is moved.
  const Field fields[] = {
      {"Deep", 3, s.deep.data()},
      {"Shallow", 3, s.shallow.data()},
      {"Shore", 3, s.shore.data()},
      {"Clarity", 1, &s.clarity, 0, 1},
      {"WaveHeight", 1, &s.wave_height, 0},
      {"WaveLength", 1, &s.wave_length, 0.05f},
      {"Speed", 1, &s.speed},
      {"Direction", 1, &s.direction},
      {"Chop", 1, &s.chop, 0, 1},
      {"Foam", 1, &s.foam, 0, 1},
      {"Reflect", 1, &s.reflect, 0, 1},
      {"Visibility", 1, &s.visibility, 0.1f},
      {"Extinction", 1, &s.extinction, 0.1f},
      {"Refraction", 1, &s.refraction, 0, 1},
      {"BedDepth", 1, &s.bed_depth, 0},
      {"Tiling", 1, &s.tiling, 0.01f},
      {"Normals", 1, &s.normals, 0, 1},
      {"ShoreFoam", 1, &s.shore_foam, 0},
      {"FoamHeight", 1, &s.foam_height, 0},
      {"Caustics", 1, &s.caustics, 0, 1},
      {"FillHoles", 1, &s.fill_holes, 0},
  };
  // Point, Piece and Level are read for both kinds of water and checked for enough values; the
  // ones that do not suit the source are dropped at the end.
  WaterArea outline;
  std::optional<std::array<float, 3>> piece;
  const auto fault =
      apply_numbers(keys, fields, [&](const NumberKey& k) -> std::optional<std::string> {
        if (k.key == "Point") {
          if (k.values.size() < 2) return needs_values(k.key, 2);
          // Points are appended, so the order of the Point keys is the order of the outline. Piece
          // and Level keep their last value.
          outline.points.push_back({k.values[0], k.values[1]});
        } else if (k.key == "Piece") {
          if (k.values.size() < 3) return needs_values(k.key, 3);
          piece = std::array<float, 3>{k.values[0], k.values[1], k.values[2]};
        } else if (k.key == "Level") {
          if (k.values.empty()) return needs_values(k.key, 1);
          outline.level = k.values[0];
        }
        return std::nullopt;
      });
  if (fault) return std::unexpected(*fault);

  if (area) {
    // Fewer than three points enclose no area.
    if (outline.points.size() < 3) return std::unexpected("Water Area needs 3 Point");
    s.source = std::move(outline);
  } else {
    // The reading started at the Texture key, so a Texture water has one.
    s.source = WaterTexture{std::string(texture.value_or("")), piece};
  }
  return s;
}

// Unlike water, a grass record has no required first word, but it must name at least one texture.
std::expected<GrassSpec, std::string> GrassSpec::parse(std::span<const std::string_view> words) {
  GrassSpec s;
  std::vector<NumberKey> keys;
  for (size_t i = 0; i < words.size();) {
    const std::string_view w = words[i];
    if (w == "Texture" || w == "Style") {
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("{} needs a name", w));
      const std::string_view v = words[i + 1];
      if (w == "Texture") {
        // Splits the name at '+' and skips empty parts: "a++b" gives "a" and "b". A second Texture
        // key adds to the list. The bound a <= v.size() is harmless at the end, where find gives
        // npos and the part is empty.
        for (size_t a = 0; a <= v.size();) {
          const size_t b = std::min(v.find('+', a), v.size());
          if (b > a) s.textures.emplace_back(v.substr(a, b - a));
          a = b + 1;
        }
      } else {
        const auto it =
            std::find_if(GRASS_NAMES.begin(), GRASS_NAMES.end(),
                         [&](std::string_view n) { return num::eq_ignore_ascii_case(v, n); });
        if (it == GRASS_NAMES.end())
          return std::unexpected(fmt::format("unknown grass style '{}'", v));
        // The enum value is the position in GRASS_NAMES, so the two must keep the same order.
        s.style = GrassStyle(it - GRASS_NAMES.begin());
      }
      i += 2;
      continue;
    }
    i = take_numbers(words, i, keys);
  }
  // A name made of '+' alone also ends here. The word "none" gets no special handling in this
  // parser; it is stored like any other name.
  if (s.textures.empty()) return std::unexpected("Grass needs Texture (or none)");

  struct Defaults {
    float height, density, thickness, sway, blade_density, blade_width, blade_reach, blade_bend;
  };
  // Rows are indexed by the style's value, so a new style needs its row at the matching place.
  static constexpr Defaults STYLE[3] = {
      {0.35f, 10, 1.3f, 0.08f, 18, 0.03f, 35, 0.5f},
      {0.22f, 14, 1.2f, 0.05f, 20, 0.025f, 35, 0.4f},
      {0.12f, 16, 1.1f, 0.04f, 24, 0.02f, 30, 0.3f},
  };
  const Defaults& d = STYLE[size_t(s.style)];
  s.height = d.height, s.density = d.density, s.thickness = d.thickness, s.shells = 16;
  s.reach = 80, s.sway = d.sway, s.root_shade = 0.45f, s.edge_fade = 1;
  s.tint = {1, 1, 1}, s.tip = {1.1f, 1.12f, 0.85f}, s.tip_mix = 0.6f;
  s.blade_density = d.blade_density, s.blade_width = d.blade_width;
  s.blade_reach = d.blade_reach, s.blade_bend = d.blade_bend;

  const Field fields[] = {
      {"Height", 1, &s.height, 0},
      {"Density", 1, &s.density, 0.1f},
      {"Thickness", 1, &s.thickness, 0, 2},
      {"Reach", 1, &s.reach, 1},
      {"Sway", 1, &s.sway, 0},
      {"RootShade", 1, &s.root_shade, 0, 1},
      {"EdgeFade", 1, &s.edge_fade, 0.01f},
      {"Tint", 3, s.tint.data()},
      {"Tip", 3, s.tip.data()},
      {"TipMix", 1, &s.tip_mix, 0, 1},
      {"BladeDensity", 1, &s.blade_density, 1},
      {"BladeWidth", 1, &s.blade_width, 0.005f, 0.1f},
      {"BladeReach", 1, &s.blade_reach, 1},
      {"BladeBend", 1, &s.blade_bend, 0, 1},
  };
  const auto fault =
      apply_numbers(keys, fields, [&](const NumberKey& k) -> std::optional<std::string> {
        // Shells is handled outside the table because it is a whole number and the fields are
        // floats.
        if (k.key != "Shells") return std::nullopt;
        if (k.values.empty()) return needs_values(k.key, 1);
        // Halves round away from zero; a negative or nan count is 0, lifted to 1.
        float v = std::round(k.values[0]);
        if (!(v >= 0)) v = 0;
        // Clamping before the cast keeps the conversion defined: 2.5 gives 3, 200 gives 64 and
        // infinity gives 64.
        s.shells = uint32_t(within(v, 1, 64));
        return std::nullopt;
      });
  if (fault) return std::unexpected(*fault);
  return s;
}

}  // namespace kelvview::procgen::fill
