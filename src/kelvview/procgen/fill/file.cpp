/*
 * Turns the text of a fill file into lists of pieces, stamps, water and grass, collecting faults
 * as messages rather than stopping at the first. load_for_track reads the file and hands its text
 * to FillFile::parse, which splits it into words line by line and picks a branch by the first
 * word. Piece and Stamp lines go through PieceAttrs::parse, which gathers keys without knowing
 * what they are for; make_kind or the stamp branch then checks that the needed ones are there. A
 * faulty line is dropped whole, and the lines after it are still read.
 */
#include "kelvview/procgen/fill/file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/white.hpp"

namespace kelvview::procgen::fill {

namespace num = kelv_data::num;
namespace white = kelv_tune::white;

namespace {

// The values a known number key needs (Point needs 2 and keeps them all).
std::optional<size_t> needed_values(std::string_view key) {
  // A key listed here also needs a branch in set_number, otherwise its values are checked and then
  // lost.
  static constexpr std::pair<std::string_view, size_t> KEYS[] = {
      {"UvScale", 1}, {"Centre", 3}, {"Size", 3},    {"From", 3},    {"To", 3},
      {"Point", 2},   {"Vertex", 3}, {"Scale", 1},   {"Density", 1}, {"Yaw", 1},
      {"Pitch", 1},   {"Roll", 1},   {"Height", 1},  {"Width", 1},   {"Base", 1},
      {"Radius", 1},  {"Drop", 1},   {"Variant", 1}, {"Floor", 1},
  };
  for (const auto& [k, n] : KEYS)
    if (k == key) return n;
  return std::nullopt;
}

std::optional<Species> species_of(std::string_view word) {
  // The index is cast straight to Species, so the order of these words has to follow the enum.
  static constexpr std::string_view NAMES[] = {"tree", "pine", "bush", "rock"};
  for (size_t i = 0; i < std::size(NAMES); ++i)
    if (num::eq_ignore_ascii_case(word, NAMES[i])) return Species(i);
  return std::nullopt;
}

// A whole number of 0..4294967295 from a float: the fraction dropped, a
// negative value or nan 0, a larger one the maximum.
uint32_t whole_u32(float v) {
  // Written as a negated comparison so that nan, which fails every ordering test, also gives 0.
  if (!(v >= 1.0f)) return 0;
  // The limit is 2^32 because a float holds it exactly, unlike UINT32_MAX; converting a float at
  // or above it to uint32_t would be undefined.
  if (v >= 4294967296.0f) return UINT32_MAX;
  return uint32_t(v);
}

// Relies on the caller having checked the count with needed_values, as v is indexed without a
// test. A repeated key overwrites the earlier value, except Point and Vertex, which add to their
// lists.
void set_number(PieceAttrs& a, std::string_view key, const std::vector<float>& v) {
  const auto p3 = [&] { return P3{v[0], v[1], v[2]}; };
  if (key == "UvScale")
    a.uv_scale = v[0];
  else if (key == "Centre")
    a.centre = p3();
  else if (key == "Size")
    a.size = p3();
  else if (key == "From")
    a.from = p3();
  else if (key == "To")
    a.to = p3();
  else if (key == "Point")
    a.points.push_back(v);
  else if (key == "Vertex")
    a.vertices.push_back(p3());
  else if (key == "Scale")
    a.scale = v[0];
  else if (key == "Density")
    a.density = v[0];
  else if (key == "Yaw")
    a.yaw = v[0];
  else if (key == "Pitch")
    a.pitch = v[0];
  else if (key == "Roll")
    a.roll = v[0];
  else if (key == "Height")
    a.height = v[0];
  else if (key == "Width")
    a.width = v[0];
  else if (key == "Base")
    a.base = v[0];
  else if (key == "Radius")
    a.radius = v[0];
  else if (key == "Drop")
    a.drop = v[0];
  else if (key == "Variant")
    a.variant = whole_u32(v[0]);
  else if (key == "Floor")
    a.floor = v[0];
}

std::vector<GroundPoint> ground_points(const std::vector<std::vector<float>>& points) {
  std::vector<GroundPoint> out;
  out.reserve(points.size());
  // The optional third number is the point's height: "Point 5 8" leaves it unset, while "Point 5 8
  // 2" sets it to 2. Further numbers are ignored.
  for (const auto& p : points)
    out.push_back({p[0], p[1], p.size() >= 3 ? std::optional<float>(p[2]) : std::nullopt});
  return out;
}

// The piece of a kind word from its keys, or the missing key's fault.
std::expected<PieceKind, std::string> make_kind(std::string_view word, const PieceAttrs& a) {
  using E = std::unexpected<std::string>;
  const auto kind = std::find(KIND_WORDS.begin(), KIND_WORDS.end(), word);
  if (kind == KIND_WORDS.end()) return E(fmt::format("unknown piece '{}'", word));
  // The cases are positions in KIND_WORDS, so reordering or inserting words there means
  // renumbering here. Keys that the chosen piece does not use are ignored without a message.
  switch (kind - KIND_WORDS.begin()) {
    case 0:
      if (a.points.size() < 3) return E("ground needs 3 Point");
      return Ground{ground_points(a.points)};
    case 1:
      if (!a.centre) return E("block needs Centre");
      if (!a.size) return E("block needs Size");
      return Block{a.roof, *a.centre, *a.size, a.yaw, a.pitch, a.roll};
    case 2:
      if (!a.from) return E("wall needs From");
      if (!a.to) return E("wall needs To");
      return Wall{*a.from, *a.to, a.height};
    case 3:
      if (a.points.size() < 2) return E("hill needs 2 Point");
      return Hill{ground_points(a.points), a.height, a.width, a.base};
    case 4:
      if (a.vertices.size() < 3 || a.vertices.size() > 4) return E("patch needs 3 or 4 Vertex");
      return Patch{a.vertices};
    case 5:
      return Skirt{a.radius, a.drop};
    case 6:
      if (!a.species) return E("plant needs Species");
      if (!a.centre) return E("plant needs Centre");
      return Plant{a.trunk, *a.centre, a.scale.value_or(1.0f), a.variant, a.yaw, *a.species};
    case 7:
      if (!a.name) return E("model needs Name");
      if (!a.centre) return E("model needs Centre");
      return Model{*a.name, *a.centre, a.scale.value_or(1.0f), a.yaw};
    case 8:
      if (!a.centre) return E("cloud needs Centre");
      if (!a.size) return E("cloud needs Size");
      if (!a.density) return E("cloud needs Density");
      return Cloud{*a.centre, *a.size, a.yaw, *a.density};
    case 9:
      if (!a.name) return E("object needs Name");
      if (!a.centre) return E("object needs Centre");
      return Object{*a.name, *a.centre, a.scale.value_or(1.0f), a.yaw};
    default:
      if (!a.name) return E("stamp needs Name");
      if (!a.centre) return E("stamp needs Centre");
      return StampCopy{*a.name, *a.centre, a.scale.value_or(1.0f), a.yaw};
  }
}

}  // namespace

// Key words are matched with exact case. The first fault ends the parse, so the caller gets either
// the complete set of keys or one message.
std::expected<PieceAttrs, std::string> PieceAttrs::parse(std::span<const std::string_view> words) {
  PieceAttrs a;
  std::vector<float> values;
  for (size_t i = 0; i < words.size();) {
    const std::string_view w = words[i];
    if (w == "Texture" || w == "Roof" || w == "Name" || w == "Trunk" || w == "Species") {
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("{} needs a name", w));
      // The next word is taken as it stands, even if it is itself a key: "Name Yaw 90" names the
      // piece Yaw and leaves 90 to be skipped as a stray number.
      const std::string_view v = words[i + 1];
      if (w == "Texture")
        a.texture = std::string(v);
      else if (w == "Roof")
        a.roof = std::string(v);
      else if (w == "Name")
        a.name = std::string(v);
      else if (w == "Trunk")
        a.trunk = std::string(v);
      else if (const auto s = species_of(v))
        a.species = s;
      else
        return std::unexpected(fmt::format("unknown species '{}'", v));
      i += 2;
      continue;
    }
    // Collects the numbers up to the next word that is not one. In "Centre 1 2 3 Scale 2" the run
    // for Centre ends at Scale, which becomes the next key; numbers beyond those needed are
    // dropped, except for Point.
    values.clear();
    size_t j = i + 1;
    for (; j < words.size(); ++j) {
      const auto v = number_word(words[j]);
      if (!v) break;
      values.push_back(*v);
    }
    // Moves on before the key is checked, so an unknown key is stepped over together with its
    // numbers.
    i = j;
    const auto need = needed_values(w);
    if (!need) continue;  // an unknown word or a stray number, with its numbers
    if (values.size() < *need) return std::unexpected(fmt::format("{} needs {} values", w, *need));
    // Tested before the value is added, so a piece may hold exactly MAX_POINTS of each.
    if ((w == "Point" && a.points.size() >= MAX_POINTS) ||
        (w == "Vertex" && a.vertices.size() >= MAX_POINTS))
      return std::unexpected(fmt::format("more than {} {}", MAX_POINTS, w));
    set_number(a, w, values);
  }
  return a;
}

std::pair<FillFile, std::vector<std::string>> FillFile::parse(std::string_view text) {
  FillFile f;
  std::vector<std::string> problems;
  if (text.size() > MAX_FILE_BYTES) {
    problems.push_back(fmt::format("larger than {} bytes", MAX_FILE_BYTES));
    return {std::move(f), std::move(problems)};
  }
  for (const kelv_data::text::Line& raw : kelv_data::text::lines(text)) {
    const size_t line_no = raw.number;
    // A '#' starts a comment even inside a word, so "Name a#b" reads as the name a. Without one,
    // find gives npos and substr keeps the whole line.
    const std::vector<std::string_view> words =
        white::words(raw.text.substr(0, raw.text.find('#')));
    if (words.empty()) continue;
    const std::string_view first = words[0];
    const auto rest = std::span(words).subspan(1);
    auto fail = [&](std::string_view fault) {
      problems.push_back(fmt::format("line {}: {}", line_no, fault));
    };

    // Water and Grass come before the one-word test below, so a bare "Water" still reaches its own
    // parser and can be reported.
    if (first == "Water") {
      if (auto w = WaterSpec::parse(rest))
        f.water.push_back(std::move(*w));
      else
        fail(w.error());
    } else if (first == "Grass") {
      if (rest.size() == 1 && num::eq_ignore_ascii_case(rest[0], "none")) {
        // Only sets a flag; Grass entries elsewhere in the file are still collected, whether they
        // stand before or after this line.
        f.no_grass = true;
      } else if (auto g = GrassSpec::parse(rest)) {
        f.grass.push_back(std::move(*g));
      } else {
        fail(g.error());
      }
    } else if (words.size() == 1) {
      // Guarantees that words[1] and subspan(2) exist in the branches below.
      continue;
    } else if (first == "Seed") {
      // A seed that does not parse becomes 0 without a message, and a later Seed line replaces an
      // earlier one.
      f.seed = num::parse_u32(words[1]).value_or(0);
    } else if (first == "Piece") {
      auto attrs = PieceAttrs::parse(std::span(words).subspan(2));
      if (!attrs) {
        fail(attrs.error());
        continue;
      }
      // make_kind reads the keys through a const reference and copies what it keeps, so the
      // texture can still be moved out of attrs afterwards.
      auto kind = make_kind(words[1], *attrs);
      if (!kind) {
        fail(kind.error());
        continue;
      }
      f.pieces.push_back({std::move(attrs->texture), std::move(*kind),
                          attrs->uv_scale.value_or(DEFAULT_UV_SCALE)});
    } else if (first == "Stamp") {
      auto attrs = PieceAttrs::parse(std::span(words).subspan(2));
      if (!attrs) {
        fail(attrs.error());
        continue;
      }
      if (!attrs->centre) {
        fail("Stamp needs Centre");
        continue;
      }
      if (!attrs->size) {
        fail("Stamp needs Size");
        continue;
      }
      const std::string_view name = words[1];
      // The first stamp of a name wins. Case is ignored, as in the builder's lookup by lower-case
      // name, so "Shed" and "shed" count as the same stamp.
      if (std::any_of(f.stamps.begin(), f.stamps.end(), [&](const FillStamp& s) {
            return num::eq_ignore_ascii_case(s.name, name);
          })) {
        problems.push_back(fmt::format("line {}: a second Stamp '{}' is skipped", line_no, name));
        continue;
      }
      f.stamps.push_back(
          {std::string(name), *attrs->centre, *attrs->size, attrs->yaw, attrs->floor});
    }
  }
  return {std::move(f), std::move(problems)};
}

FillFile load_for_track(const std::filesystem::path& base, uint32_t track) {
  // The number is padded to at least two digits: track 3 reads track03.fill and track 12 reads
  // track12.fill.
  const std::filesystem::path path = base / fmt::format("remaster/fill/track{:02}.fill", track);
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  // A track without a fill file is normal, so this gives an empty fill and prints nothing.
  if (ec) return {};
  // Checked before the buffer is allocated, so an oversized file is never read into memory.
  if (size > MAX_FILE_BYTES) {
    kelv_data::say::err("{}: larger than {} bytes", path.string(), MAX_FILE_BYTES);
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(size, '\0');
  // A short read or text that is not valid UTF-8 also gives an empty fill, without a message.
  if (!in.read(text.data(), std::streamsize(size))) return {};
  if (!white::valid_utf8(text)) return {};
  auto [fill, problems] = FillFile::parse(text);
  for (const std::string& p : problems) kelv_data::say::err("{}: {}", path.string(), p);
  // The explicit move is needed because a structured binding is not moved automatically on return;
  // without it the whole fill would be copied.
  return std::move(fill);
}

}  // namespace kelvview::procgen::fill
