/*
 * Turns the text of a rim recipe into a RimRecipe, or into a message for the first line that
 * fails. parse splits each line into a keyword and numbers, uses needed to check that there are
 * enough of them, and hands them to Reader::apply, which stores them. Reader::finish then sorts
 * the point lists and settles which spoke groups the recipe gets. GroupPoint, WindowOutline and
 * WindowPoint extend the latest Group or Window, so their order matters, while Version takes
 * effect only at the end. load_for_car adds the file reading and the fallback recipe.
 */
#include "kelvview/procgen/wheels/rimfile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/white.hpp"
#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"

namespace kelvview::procgen {

namespace {

using kelv_data::num::sat_cast;

// The default bar of the built-in group: inner and outer radius, width,
// inner and outer offset (fractions of the rim radius).
constexpr std::array<float, 5> BAR = {0.24f, 0.93f, 0.09f, 0.05f, 0.11f};
// Shared by the built-in recipe and Reader, so a file without spoke lines ends with the same group
// as the built-in one.
constexpr float SPOKE_DEPTH = 0.12f;

// The group made from the five bar values of a version-1 file.
RimGroup bar_group(const std::array<float, 5>& b, float depth) {
  // The outer offset alone decides on a twin spoke; if it is zero or negative, the inner offset is
  // dropped too. BAR has 0.11 there, so it gives a twin with offset 0.05 at radius 0.24 and 0.11
  // at radius 0.93.
  const bool twin = b[4] > 0;
  RimGroup g;
  g.points = {{b[0], 0, twin ? b[3] : 0, b[2], 0, 0}, {b[1], 0, twin ? b[4] : 0, b[2], 0, 0}};
  g.depth = depth;
  g.mirror = twin ? Mirror::Twin : Mirror::None;
  return g;
}

// The fraction is cut before the clamp: with bounds 2 and 24, 1.9 becomes 1 and is then raised to
// 2, while 24.9 becomes 24.
uint32_t count_of(float v, uint32_t lo, uint32_t hi) {
  return std::clamp(sat_cast<uint32_t>(v), lo, hi);
}

}  // namespace

// Everything but the group comes from the member initialisers of RimRecipe, so a default changed
// there also reaches parsed files that leave its keyword out.
RimRecipe RimRecipe::builtin() {
  RimRecipe r;
  r.groups.push_back(bar_group(BAR, SPOKE_DEPTH));
  return r;
}

namespace rimfile {

RimRecipe builtin_recipe() {
  return RimRecipe::builtin();
}

// Expects the words without the keyword; an empty span gives an empty vector, which is what a bare
// WindowOutline needs.
kelv_data::Result<std::vector<float>> line_numbers(std::span<const std::string_view> words,
                                                   size_t line) {
  std::vector<float> out;
  out.reserve(words.size());
  for (std::string_view w : words) {
    const auto v = kelv_data::num::parse_f32(w);
    if (!v) return std::unexpected(fmt::format("line {}: bad number '{}'", line, w));
    out.push_back(*v);
  }
  return out;
}

// NaN fails both comparisons and ends at 0. The cast sees only values above 0 and below 255, since
// converting a float outside the byte's range is undefined; 127.9 gives 127.
std::array<uint8_t, 3> pack_rgb(float r, float g, float b) {
  const auto one = [](float c) {
    return c >= 255.0f ? uint8_t{255} : c > 0.0f ? uint8_t(c) : uint8_t{0};
  };
  return {one(r), one(g), one(b)};
}

namespace {

// Collects the lines until the whole text is read. The version-1 spoke values and the groups wait
// outside the recipe because the choice between them depends on lines that may still follow.
struct Reader {
  RimRecipe recipe = RimRecipe::builtin();
  uint32_t version = 1;
  std::array<float, 5> bar = BAR;
  float spoke_depth = SPOKE_DEPTH;
  bool spoke_twin = false;
  std::vector<std::array<float, 3>> spoke_points;
  std::vector<RimDishPoint> dish;
  std::vector<RimGroup> groups;
  bool any_group = false;

  kelv_data::Result<void> apply(std::string_view key, const std::vector<float>& v, size_t line);
  RimRecipe finish() &&;
};

// Indexes v without checking, so the caller must first have compared its size with needed(key).
// Values past that count are optional and are tested here. A repeated single-value keyword
// overwrites the earlier one.
kelv_data::Result<void> Reader::apply(std::string_view key, const std::vector<float>& v,
                                      size_t line) {
  // Called before an element is added, so the limit itself is allowed: with MAX_GROUPS at 16, the
  // 17th Group line fails.
  const auto too_many = [&](size_t limit) {
    return std::unexpected(fmt::format("line {}: more than {} {} lines", line, limit, key));
  };
  struct Scalar {
    std::string_view key;
    float RimRecipe::*field;
  };
  // Keywords that store one number unchanged. A new one needs a row here and one in NEEDS, or
  // parse skips it as unknown.
  static constexpr Scalar SCALARS[] = {
      {"Rim", &RimRecipe::rim},
      {"Dish", &RimRecipe::dish},
      {"FaceInset", &RimRecipe::face_inset},
      {"Bead", &RimRecipe::bead},
      {"TyreShape", &RimRecipe::tyre_shape},
      {"InnerInset", &RimRecipe::inner_inset},
      {"LipRing", &RimRecipe::lip_ring},
      {"Chamfer", &RimRecipe::chamfer},
      {"Floor", &RimRecipe::floor},
      {"Flange", &RimRecipe::flange},
      {"CaliperAt", &RimRecipe::caliper_at},
      {"CaliperSpan", &RimRecipe::caliper_span},
      {"StarDepth", &RimRecipe::star_depth},
      {"Cap", &RimRecipe::cap},
  };
  for (const Scalar& s : SCALARS)
    if (key == s.key) {
      recipe.*s.field = v[0];
      return {};
    }
  RimRecipe& r = recipe;
  if (key == "Version") {
    version = sat_cast<uint32_t>(v[0]);
  } else if (key == "Tyre") {
    r.tyre_rgb = pack_rgb(v[0], v[1], v[2]);
  } else if (key == "Caliper") {
    r.caliper_rgb = pack_rgb(v[0], v[1], v[2]);
  } else if (key == "Spokes") {
    r.spokes = count_of(v[0], 2, 24);
  } else if (key == "Star") {
    r.star = {v[0], v[1], v[2]};
  } else if (key == "Depth") {
    // The two values part ways: the first goes straight into the recipe, the second is used by
    // finish only when it builds a version-1 group.
    r.star_depth = v[0];
    spoke_depth = v[1];
  } else if (key == "CapShape") {
    r.cap_sides = count_of(v[0], 0, 12);
    r.cap_amount = v[1];
  } else if (key == "Lugs") {
    // A count of 0 still leaves the optional set, which compares unequal to a recipe with no Lugs
    // line.
    r.lugs = RimLugs{count_of(v[0], 0, 24), v[1], v[2], count_of(v[3], 0, 12), v[4], v[5]};
  } else if (key == "Rivets") {
    r.rivets = RimRivets{count_of(v[0], 0, 64), v[1], v[2]};
  } else if (key == "Wire") {
    r.wire = RimWire{count_of(v[0], 0, 96), v[1], v[2], v[3], v[4]};
  } else if (key == "Group") {
    if (groups.size() >= MAX_GROUPS) return too_many(MAX_GROUPS);
    RimGroup g;
    g.count = count_of(v[0], 1, 8);
    g.offset = v[1];
    // The upper bounds here and for the section are the last enumerators, Cross and Facet, so the
    // casts yield only named values. Both bounds must follow the enums if those grow.
    g.mirror = Mirror(count_of(v[2], 0, 2));
    g.section = Section(count_of(v[3], 0, 3));
    g.depth = v[4];
    g.smooth = v.size() > 5 && v[5] != 0;
    g.floor = v.size() > 6 && v[6] != 0;
    groups.push_back(std::move(g));
    any_group = true;
  } else if (key == "GroupPoint") {
    if (groups.empty())
      return std::unexpected(fmt::format("line {}: GroupPoint before any Group", line));
    auto& pts = groups.back().points;
    if (pts.size() >= MAX_GROUP_POINTS) return too_many(MAX_GROUP_POINTS);
    pts.push_back({v[0], v[1], v[2], v[3], v[4], v.size() > 5 ? v[5] : 0.0f});
  } else if (key == "Window") {
    if (r.windows.size() >= MAX_WINDOWS) return too_many(MAX_WINDOWS);
    r.windows.push_back(
        RimWindow{{}, v[0], v[1], v[2], v[3], count_of(v[4], 0, 64), v[5], v[6], v[7]});
  } else if (key == "WindowOutline") {
    if (r.windows.empty())
      return std::unexpected(fmt::format("line {}: WindowOutline before any Window", line));
    auto& outlines = r.windows.back().outlines;
    if (outlines.size() >= MAX_WINDOW_OUTLINES) return too_many(MAX_WINDOW_OUTLINES);
    outlines.emplace_back();
  } else if (key == "WindowPoint") {
    if (r.windows.empty())
      return std::unexpected(fmt::format("line {}: WindowPoint before any Window", line));
    auto& outlines = r.windows.back().outlines;
    // The first outline may be left implicit. Window, two WindowPoints, WindowOutline, one
    // WindowPoint gives outlines of two points and one point.
    if (outlines.empty()) outlines.emplace_back();
    if (outlines.back().size() >= MAX_WINDOW_POINTS) return too_many(MAX_WINDOW_POINTS);
    outlines.back().push_back({v[0], v[1]});
  } else if (key == "DishPoint") {
    if (dish.size() >= MAX_DISH_POINTS) return too_many(MAX_DISH_POINTS);
    dish.push_back({v[0], v[1], v.size() > 2 && v[2] != 0 ? 1.0f : 0.0f});
  } else if (key == "Bar") {
    bar = {v[0], v[1], v[2], v[3], v[4]};
  } else if (key == "SpokePoint") {
    if (spoke_points.size() >= MAX_GROUP_POINTS) return too_many(MAX_GROUP_POINTS);
    spoke_points.push_back({v[0], v[1], v[2]});
  } else if (key == "SpokeTwin") {
    spoke_twin = v[0] != 0;
  }
  return {};
}

RimRecipe Reader::finish() && {
  // A single DishPoint is dropped and dish_profile stays unset, which keeps its promise of two or
  // more points.
  if (dish.size() >= 2) {
    body::sort_total(dish, [](const RimDishPoint& p) { return p.u; });
    recipe.dish_profile = std::move(dish);
  }
  // Replaces the built-in group in every branch. A version 2 text with no Group line therefore
  // ends with no spoke groups, while a version 1 text falls back to SpokePoints or the bar. One
  // Group line is enough to make those version-1 values ignored.
  if (version > 1 || any_group) {
    for (RimGroup& g : groups)
      body::sort_total(g.points, [](const std::array<float, 6>& p) { return p[0]; });
    recipe.groups = std::move(groups);
  } else if (spoke_points.size() >= 2) {
    body::sort_total(spoke_points, [](const std::array<float, 3>& p) { return p[0]; });
    RimGroup g;
    // The three values become radius, offset and width, with sweep, lift and roll at 0. Unlike
    // bar_group, the offset is kept even when the spoke is not a twin.
    for (const auto& p : spoke_points) g.points.push_back({p[0], 0, p[1], p[2], 0, 0});
    g.depth = spoke_depth;
    g.smooth = true;
    g.mirror = spoke_twin ? Mirror::Twin : Mirror::None;
    recipe.groups = {std::move(g)};
  } else {
    recipe.groups = {bar_group(bar, spoke_depth)};
  }
  // A member is not moved implicitly on return; without std::move the whole recipe would be
  // copied.
  return std::move(recipe);
}

// Numbers each keyword needs.
size_t needed(std::string_view key) {
  struct Need {
    std::string_view key;
    size_t n;
  };
  static constexpr Need NEEDS[] = {
      {"Version", 1},     {"Rim", 1},        {"Dish", 1},        {"FaceInset", 1},
      {"Bead", 1},        {"TyreShape", 1},  {"InnerInset", 1},  {"LipRing", 1},
      {"Chamfer", 1},     {"Floor", 1},      {"Flange", 1},      {"Tyre", 3},
      {"Caliper", 3},     {"CaliperAt", 1},  {"CaliperSpan", 1}, {"Spokes", 1},
      {"Star", 3},        {"StarDepth", 1},  {"Depth", 2},       {"Cap", 1},
      {"CapShape", 2},    {"Lugs", 6},       {"Rivets", 3},      {"Wire", 5},
      {"Group", 5},       {"GroupPoint", 5}, {"Window", 8},      {"WindowOutline", 0},
      {"WindowPoint", 2}, {"DishPoint", 2},  {"Bar", 5},         {"SpokePoint", 3},
      {"SpokeTwin", 1},
  };
  for (const Need& n : NEEDS)
    if (n.key == key) return n.n;
  return SIZE_MAX;
}

}  // namespace

kelv_data::Result<RimRecipe> parse(std::string_view text) {
  Reader reader;
  for (const auto& [line, row] : kelv_data::text::lines(text)) {
    // With no '#' in the row, find gives npos and substr keeps the whole row. A row holding only a
    // comment yields no words and is skipped.
    const auto words = kelv_tune::white::words(row.substr(0, row.find('#')));
    if (words.empty()) continue;
    const auto numbers = line_numbers(std::span(words).subspan(1), line);
    if (!numbers) return std::unexpected(numbers.error());
    const size_t need = needed(words[0]);
    // Comes after the numbers are read, so an unknown keyword is skipped only if its words are all
    // numbers; otherwise the parse has already failed.
    if (need == SIZE_MAX) continue;
    if (numbers->size() < need)
      return std::unexpected(fmt::format("line {}: {} needs {} values", line, words[0], need));
    if (auto r = reader.apply(words[0], *numbers, line); !r) return std::unexpected(r.error());
  }
  return std::move(reader).finish();
}

std::filesystem::path path_for_car(const std::filesystem::path& game, uint32_t car) {
  return game / "remaster" / "rims" / fmt::format("car{:02}.rim", car);
}

std::optional<RimRecipe> load_for_car(const std::filesystem::path& game, uint32_t car) {
  const auto path = path_for_car(game, car);
  // The cars folder's reader: the same size limit, the same silence for a
  // missing or non-UTF-8 file.
  static_assert(MAX_FILE_BYTES == bodyfile::MAX_FILE_BYTES);
  // Three outcomes: an error is printed, an empty optional passes silently, and text is parsed.
  // Whatever does not return a recipe falls through to the car 10 test below.
  const auto text = bodyfile::read_text(path);
  if (!text) {
    kelv_data::say::line(stderr, text.error());
  } else if (*text) {
    auto recipe = parse(**text);
    if (recipe) return std::move(*recipe);
    kelv_data::say::err("{}: {}", path.string(), recipe.error());
  }
  if (car == 10) return RimRecipe::builtin();
  return std::nullopt;
}

}  // namespace rimfile
}  // namespace kelvview::procgen
