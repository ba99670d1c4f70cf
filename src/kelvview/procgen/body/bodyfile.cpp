/*
 * Turns the text of a body recipe into a BodyRecipe and finds the recipe for a car. load reads the
 * car's file with read_text and gives it to parse, falling back to the built-in text. parse sends
 * each line through read_line, which splits it into a key=value map, wraps that in a RecipeLine
 * and calls the handler for its keyword. Handlers take their keys out of the map and store a
 * record in the shared State, so keys still there afterwards are unknown. The first error stops
 * the parse and is passed up as a Result.
 */
#include "kelvview/procgen/body/bodyfile.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unordered_map>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/white.hpp"

namespace kelvview::procgen::bodyfile {

namespace {

using kelv_data::num::fmt_f32;
using kelv_data::num::parse_f32;
using kelv_data::num::parse_u64;

template <class T>
using R = kelv_data::Result<T>;

// Evaluates expr once, returns its error from the enclosing function if it failed, and otherwise
// declares var with the moved-out value. It expands to several statements and also declares a
// helper named var_r, so it needs a braced scope of its own under an if or a loop, and a name can
// be used once per scope.
#define TRY(var, expr)                                   \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  auto var = std::move(*var##_r)

// The ranges are spelled out so the answer does not depend on the locale, and a negative char is
// simply not a letter.
bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Cuts text at every separator; an empty text is one empty piece.
std::vector<std::string_view> cut(std::string_view text, char sep) {
  // Pieces are views into text, so the caller's string must outlive them. Neighbouring and
  // trailing separators give empty pieces: "a;;b;" cut at ';' gives "a", "", "b" and "".
  std::vector<std::string_view> out;
  for (;;) {
    const size_t at = text.find(sep);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

// ---- values -----------------------------------------------------------------

Tag colour_tag(const Vec3& v) {
  // For example, 12.9, -4, 300 becomes 12, 0, 255. The range tests come before the cast because
  // converting an out-of-range float to uint8_t is undefined.
  Tag out{};
  for (size_t i = 0; i < 3; ++i) {
    const float c = v[i];
    // NaN and everything below 0 give 0; 255 and above (inf too) give 255.
    out[i] = c >= 255.0f ? uint8_t{255} : c > 0.0f ? uint8_t(c) : uint8_t{0};
  }
  return out;
}

std::vector<Tag> colour_tags(const std::vector<Vec3>& triples) {
  std::vector<Tag> out;
  out.reserve(triples.size());
  for (const Vec3& t : triples) out.push_back(colour_tag(t));
  return out;
}

std::string RecipeLine::error(std::string_view message) const {
  return fmt::format("line {}: {}: {}", line_, keyword_, message);
}

bool RecipeLine::has(std::string_view key) const {
  return values_.find(std::string(key)) != values_.end();
}

// Reading a key removes it, and read_line depends on that to find keys no handler asked for. It
// also means a key can be read once per line, so a second take of the same key finds nothing.
std::optional<std::string> RecipeLine::take(std::string_view key) {
  const auto it = values_.find(std::string(key));
  if (it == values_.end()) return std::nullopt;
  // The value is moved out before the erase, which destroys the map entry.
  std::string v = std::move(it->second);
  values_.erase(it);
  return v;
}

// Meant to be called after a handler has succeeded. The map is sorted, so with several keys left
// the same one is reported whatever their order on the line.
std::optional<std::string> RecipeLine::leftover() const {
  if (values_.empty()) return std::nullopt;
  return values_.begin()->first;  // std::string orders by unsigned bytes
}

// Only a missing key fails here. A key written with nothing after its '=' gives an empty string,
// which the caller has to judge.
R<std::string> RecipeLine::need(std::string_view key) {
  auto v = take(key);
  if (!v) return std::unexpected(error(fmt::format("needs {}=", key)));
  return std::move(*v);
}

// Takes no key out of the map; key is there for the message. This lets list readers call it for
// each piece of a value they have already taken.
R<float> RecipeLine::number_from(std::string_view key, std::string_view piece) const {
  const auto v = parse_f32(piece);
  if (!v) return std::unexpected(error(fmt::format("bad number '{}' for {}", piece, key)));
  return *v;
}

namespace {

// Cuts value at commas and parses exactly N numbers. A piece that does not parse is reported
// before a wrong count, because the count is checked after the loop.
template <size_t N>
R<std::array<float, N>> numbers_from(const RecipeLine& line, std::string_view key,
                                     std::string_view value) {
  std::array<float, N> out{};
  size_t n = 0;
  size_t start = 0;
  for (;;) {
    const size_t at = value.find(',', start);
    const std::string_view piece = value.substr(start, at == value.npos ? value.npos : at - start);
    TRY(v, line.number_from(key, piece));
    // Extra pieces are parsed and counted but not stored, which keeps the write inside the array.
    // "1,2,3,4" with N = 3 ends with n = 4 and gives "needs 3 numbers".
    if (n < N) out[n] = v;
    ++n;
    if (at == value.npos) break;
    start = at + 1;
  }
  if (n != N) return std::unexpected(line.error(fmt::format("{} needs {} numbers", key, N)));
  return out;
}

}  // namespace

// Unlike num, this goes through the comma cut, so a list piece holding a pair where one number
// belongs is reported as "needs 1 numbers".
R<float> RecipeLine::one_from(std::string_view key, std::string_view value) const {
  TRY(v, numbers_from<1>(*this, key, value));
  return v[0];
}
R<Vec2> RecipeLine::pair_from(std::string_view key, std::string_view value) const {
  return numbers_from<2>(*this, key, value);
}
R<Vec3> RecipeLine::triple_from(std::string_view key, std::string_view value) const {
  return numbers_from<3>(*this, key, value);
}

R<float> RecipeLine::num(std::string_view key) {
  TRY(v, need(key));
  return number_from(key, v);
}

// Makes a key optional without hiding mistakes: a missing key gives 0, while a key that is present
// but malformed is still an error.
R<float> RecipeLine::num_or_zero(std::string_view key) {
  if (!has(key)) return 0.0f;
  return num(key);
}

R<uint64_t> RecipeLine::count(std::string_view key) {
  TRY(v, need(key));
  const auto n = parse_u64(v, true);
  if (!n) return std::unexpected(error(fmt::format("bad number '{}' for {}", v, key)));
  return *n;
}

// The limit itself is allowed: with MAX_SEGMENTS, segments=16 passes and segments=17 fails.
R<uint64_t> RecipeLine::count_max(std::string_view key, uint64_t limit) {
  TRY(n, count(key));
  if (n > limit) return std::unexpected(error(fmt::format("{}={} is more than {}", key, n, limit)));
  return n;
}

// Zero passes, so a record can still write step=0; what is refused is a small positive step. For
// example 0.005 is an error and 0.02 is returned unchanged.
R<float> RecipeLine::step(std::string_view key) {
  TRY(v, num(key));
  if (v > 0 && v < MIN_STEP)
    return std::unexpected(error(fmt::format("{}={} is below 0.01", key, fmt_f32(v))));
  return v;
}

// The match is exact, so "True" or "on" is an error. Keys read with num_or_zero and compared with
// 0, such as seams, take numbers instead of these words.
R<bool> RecipeLine::flag(std::string_view key) {
  TRY(v, need(key));
  if (v == "1" || v == "yes" || v == "true") return true;
  if (v == "0" || v == "no" || v == "false") return false;
  return std::unexpected(error(fmt::format("bad flag '{}' for {} (0 or 1)", v, key)));
}

R<Vec3> RecipeLine::triple(std::string_view key) {
  TRY(v, need(key));
  return triple_from(key, v);
}

R<Tag> RecipeLine::colour(std::string_view key) {
  TRY(v, need(key));
  // Tested before the numbers are parsed so that a name gets its own message instead of "bad
  // number". A first number spelled "inf" or "nan" starts with a letter too and ends up here.
  if (!v.empty() && is_ascii_letter(v[0]))
    return std::unexpected(
        error(fmt::format("{}={}: texture-name tags are not supported yet (#171 G0)", key, v)));
  TRY(t, triple_from(key, v));
  return colour_tag(t);
}

R<std::string> RecipeLine::word(std::string_view key) {
  return need(key);
}

namespace {

// Takes the key, cuts its value at ';' and runs one on each piece, stopping at the first piece
// that fails. A successful result has at least one element, since even an empty value counts as
// one piece.
template <class T, class F>
R<std::vector<T>> read_list(RecipeLine& line, std::string_view key, F&& one) {
  auto value = line.take(key);
  if (!value) return std::unexpected(line.error(fmt::format("needs {}=", key)));
  std::vector<T> out;
  // Separators plus one is the number of pieces cut will return. Counting them first applies
  // MAX_LIST before any piece is stored or parsed: 255 semicolons pass and 256 fail.
  size_t pieces = 1;
  for (char c : *value) pieces += c == ';';
  if (pieces > MAX_LIST)
    return std::unexpected(line.error(fmt::format("{}={} is more than {}", key, pieces, MAX_LIST)));
  out.reserve(pieces);
  for (std::string_view piece : cut(*value, ';')) {
    TRY(v, one(piece));
    out.push_back(v);
  }
  return out;
}

}  // namespace

R<std::vector<float>> RecipeLine::num_list(std::string_view key) {
  return read_list<float>(*this, key, [&](std::string_view p) { return one_from(key, p); });
}
R<std::vector<Vec2>> RecipeLine::pair_list(std::string_view key) {
  return read_list<Vec2>(*this, key, [&](std::string_view p) { return pair_from(key, p); });
}
R<std::vector<Vec3>> RecipeLine::triple_list(std::string_view key) {
  return read_list<Vec3>(*this, key, [&](std::string_view p) { return triple_from(key, p); });
}

// Reads the four keys that Glass, Lamp and Vent share. The caller names the colour key because a
// Lamp keeps it under "from" while the other two use "rgb".
R<Pane> RecipeLine::pane(std::string_view tag_key) {
  Pane p;
  TRY(tag, colour(tag_key));
  p.tag = tag;
  TRY(frame, num("frame"));
  p.frame = frame;
  TRY(inset, num("inset"));
  p.inset = inset;
  TRY(tint, num("tint"));
  p.tint = tint;
  return p;
}

bool BodyRecipe::wants_carbon() const {
  return !carbon.empty() || (splitter && splitter->carbon) || (wing && wing->carbon) ||
         (fins && fins->carbon);
}

// ---- records ----------------------------------------------------------------

namespace {

using Line = RecipeLine;
using Done = R<void>;

// The parse's state while it runs.
struct State {
  BodyRecipe recipe;
  // Set once a Body line has been read in full. The recipe's own numbers cannot show this, since
  // zeros are accepted values.
  bool body = false;
};

// Body is the one record that refuses to be repeated. Other single records, such as Refine, Glass
// or Wing, are replaced by a later line, and list records are appended.
Done read_body(Line& l, State& s) {
  if (s.body) return std::unexpected(l.error("given twice"));
  BodyRecipe& r = s.recipe;
  TRY(bevel, l.num("bevel"));
  TRY(segments, l.count_max("segments", MAX_SEGMENTS));
  TRY(bevel_tol, l.num("bevel_tol"));
  TRY(smooth_deg, l.num("smooth_deg"));
  TRY(arch_step_deg, l.num("arch_step_deg"));
  TRY(arch_clearance, l.num("arch_clearance"));
  TRY(arch_lip, l.num("arch_lip"));
  TRY(drop, l.num("drop"));
  // The one optional key of a Body line; without it the centre is 0.
  TRY(centre, l.num_or_zero("centre"));
  r.bevel = bevel;
  r.segments = segments;
  r.bevel_tol = bevel_tol;
  r.smooth_deg = smooth_deg;
  r.arch_step_deg = arch_step_deg;
  r.arch_clearance = arch_clearance;
  r.arch_lip = arch_lip;
  r.drop = drop;
  r.centre = centre;
  s.body = true;
  return {};
}

Done read_refine(Line& l, State& s) {
  TRY(step, l.step("step"));
  TRY(seams, l.num_or_zero("seams"));
  // seams is read as a number and any value other than 0 turns it on.
  s.recipe.refine = Refine{step, seams != 0};
  return {};
}

Done read_push(Line& l, State& s) {
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(by, l.triple("by"));
  // The braces fill the struct by position. The three values have the same type, so swapping them
  // here or reordering the fields of Push would still compile. The same holds for the other
  // records built this way.
  s.recipe.pushes.push_back({lo, hi, by});
  return {};
}

// A missing key gives an empty profile, while a key that is present has to parse as a full pair
// list.
R<std::vector<Vec2>> optional_pairs(Line& l, std::string_view key) {
  if (!l.has(key)) return std::vector<Vec2>{};
  return l.pair_list(key);
}

// Each coordinate must be greater than the one before: 0, 0.5, 1 passes and 0, 0.5, 0.5 does not.
// The negated test also refuses a NaN next to another point. Profiles with no point or one point
// pass.
bool rising(const std::vector<Vec2>& profile) {
  for (size_t i = 1; i < profile.size(); ++i)
    if (!(profile[i][0] > profile[i - 1][0])) return false;
  return true;
}

Done read_warp(Line& l, State& s) {
  Warp w;
  TRY(by, l.triple("by"));
  TRY(x, l.pair_list("x"));
  TRY(y, optional_pairs(l, "y"));
  TRY(z, optional_pairs(l, "z"));
  w.by = by;
  w.x = std::move(x);
  w.y = std::move(y);
  w.z = std::move(z);
  // Holds pointers into w, so the check has to run before w is moved into the recipe. Profiles
  // left out of the line are empty and pass.
  const std::pair<const char*, const std::vector<Vec2>*> profiles[] = {
      {"x", &w.x}, {"y", &w.y}, {"z", &w.z}};
  for (const auto& [name, p] : profiles)
    if (!rising(*p))
      return std::unexpected(l.error(fmt::format("{}= needs rising coordinates", name)));
  s.recipe.warps.push_back(std::move(w));
  return {};
}

Done read_slice(Line& l, State& s) {
  Slice c;
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(axis, l.word("axis"));
  if (axis == "x")
    c.axis = SliceAxis::X;
  else if (axis == "y")
    c.axis = SliceAxis::Y;
  else if (axis == "z")
    c.axis = SliceAxis::Z;
  else
    return std::unexpected(l.error(fmt::format("bad axis '{}' (x, y or z)", axis)));
  TRY(at, l.num("at"));
  c.lo = lo;
  c.hi = hi;
  c.at = at;
  s.recipe.slices.push_back(c);
  return {};
}

Done read_mirror(Line& l, State& s) {
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  s.recipe.mirrors.push_back({lo, hi});
  return {};
}

Done read_thicken(Line& l, State& s) {
  Thicken t;
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(thickness, l.num("thickness"));
  TRY(legs, l.flag("legs"));
  t.lo = lo;
  t.hi = hi;
  t.thickness = thickness;
  t.legs = legs;
  s.recipe.thickens.push_back(std::move(t));
  return {};
}

// Adds to the nearest Thicken above it in the text, so line order matters; other records may stand
// in between.
Done read_split(Line& l, State& s) {
  if (s.recipe.thickens.empty()) return std::unexpected(l.error("needs a Thicken line before it"));
  TRY(a, l.triple("a"));
  TRY(b, l.triple("b"));
  TRY(c, l.triple("c"));
  s.recipe.thickens.back().splits.push_back({a, b, c});
  return {};
}

R<std::vector<Tag>> colour_list(Line& l, std::string_view key) {
  TRY(t, l.triple_list(key));
  return colour_tags(t);
}

// Accepts one value shared by all boxes or one value per box. With three boxes, lists of 1 and 3
// pass and a list of 2 fails.
Done per_box(Line& l, std::string_view key, size_t values, size_t boxes) {
  if (values == 1 || values == boxes) return {};
  return std::unexpected(
      l.error(fmt::format("Smooth: {} lists {} values for {} boxes", key, values, boxes)));
}

Done read_smooth(Line& l, State& s) {
  Smooth z;
  TRY(lo, l.triple_list("lo"));
  TRY(hi, l.triple_list("hi"));
  // lo and hi are matched by index, one pair per box. This check comes first because lo.size()
  // then serves as the box count for round and max_deg.
  if (lo.size() != hi.size())
    return std::unexpected(
        l.error(fmt::format("Smooth: lo lists {} boxes, hi {}", lo.size(), hi.size())));
  TRY(round, l.num_list("round"));
  if (auto ok = per_box(l, "round", round.size(), lo.size()); !ok) return ok;
  TRY(max_deg, l.num_list("max_deg"));
  if (auto ok = per_box(l, "max_deg", max_deg.size(), lo.size()); !ok) return ok;
  std::vector<Tag> level;
  // level is optional and stays an empty list when the key is absent.
  if (l.has("level")) {
    TRY(lv, colour_list(l, "level"));
    level = std::move(lv);
  }
  TRY(from, colour_list(l, "from"));
  TRY(step, l.step("step"));
  TRY(loose, l.flag("loose"));
  z.lo = std::move(lo);
  z.hi = std::move(hi);
  z.round = std::move(round);
  // Must be read before the list is moved on the next line. The index is valid because read_list
  // returns at least one element. For two boxes, max_deg=30;45 gives max_deg 30 and the per-box
  // list 30, 45; max_deg=30 gives 30 and an empty list.
  z.max_deg = max_deg[0];
  if (max_deg.size() > 1) z.max_deg_per_box = std::move(max_deg);
  z.level = std::move(level);
  z.from = std::move(from);
  z.step = step;
  z.loose = loose;
  s.recipe.smooth.push_back(std::move(z));
  return {};
}

Done read_paint(Line& l, State& s) {
  TRY(from, l.colour("from"));
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(like, l.colour("like"));
  s.recipe.paints.push_back({from, lo, hi, like});
  return {};
}

Done read_carbon(Line& l, State& s) {
  TRY(from, l.colour("from"));
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  s.recipe.carbon.push_back({from, lo, hi});
  return {};
}

Done read_panel(Line& l, State& s) {
  TRY(from, l.colour("from"));
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(frame, l.num("frame"));
  TRY(rgb, l.colour("rgb"));
  s.recipe.panels.push_back({from, lo, hi, frame, rgb});
  return {};
}

Done read_chamfer(Line& l, State& s) {
  TRY(from, l.colour("from"));
  TRY(corner, l.triple("corner"));
  TRY(across, l.num("across"));
  TRY(along, l.num("along"));
  // across and along are both floats filled by position, so they must stay in the order Chamfer
  // declares them.
  s.recipe.chamfers.push_back({from, corner, across, along});
  return {};
}

Done read_diffuser(Line& l, State& s) {
  Diffuser d;
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(width, l.num("width"));
  TRY(wall, l.num("wall"));
  TRY(roof, l.pair_list("roof"));
  TRY(keel, l.pair_list("keel"));
  TRY(keel_bottom, l.num("keel_bottom"));
  TRY(keel_top, l.num("keel_top"));
  TRY(keel_round, l.num("keel_round"));
  // step goes through l.step rather than l.num, which is what applies the MIN_STEP bound here, as
  // in Refine, Smooth and Foil.
  TRY(step, l.step("step"));
  d.lo = lo;
  d.hi = hi;
  d.width = width;
  d.wall = wall;
  d.roof = std::move(roof);
  d.keel = std::move(keel);
  d.keel_bottom = keel_bottom;
  d.keel_top = keel_top;
  d.keel_round = keel_round;
  d.step = step;
  s.recipe.diffusers.push_back(std::move(d));
  return {};
}

Done read_foil(Line& l, State& s) {
  Foil f;
  // A Foil takes a list of colours, where Paint or Panel takes a single one.
  TRY(from, colour_list(l, "from"));
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(le, l.triple_list("le"));
  TRY(te, l.triple_list("te"));
  TRY(thickness, l.num("thickness"));
  TRY(camber, l.num("camber"));
  TRY(step, l.step("step"));
  TRY(struts, l.pair_list("struts"));
  TRY(strut_chord, l.num("strut_chord"));
  TRY(strut_width, l.num("strut_width"));
  f.from = std::move(from);
  f.lo = lo;
  f.hi = hi;
  f.le = std::move(le);
  f.te = std::move(te);
  f.thickness = thickness;
  f.camber = camber;
  f.step = step;
  f.struts = std::move(struts);
  f.strut_chord = strut_chord;
  f.strut_width = strut_width;
  s.recipe.foils.push_back(std::move(f));
  return {};
}

Done read_glass(Line& l, State& s) {
  TRY(pane, l.pane("rgb"));
  // A later Glass line replaces this one as a whole.
  s.recipe.glass = pane;
  return {};
}

// Gives the same value and messages as l.triple.
R<Vec3> taken_triple(Line& l, std::string_view key) {
  auto v = l.take(key);
  if (!v) return std::unexpected(l.error(fmt::format("needs {}=", key)));
  return l.triple_from(key, *v);
}

Done read_flat_glass(Line& l, State& s) {
  TRY(lo, taken_triple(l, "lo"));
  TRY(hi, taken_triple(l, "hi"));
  s.recipe.flat_glass.push_back({lo, hi});
  return {};
}

Done read_mirror_glass(Line& l, State& s) {
  TRY(rgb, l.colour("rgb"));
  s.recipe.mirror_glass = rgb;
  return {};
}

// The kind is read first because it decides which keys are read next. Keys belonging to another
// kind stay in the map and are refused by read_line: kind=leds count=4 ends in "unknown key
// 'count'".
R<LampKind> lamp_kind(Line& l) {
  TRY(kind, l.word("kind"));
  if (kind == "projectors") {
    Projectors p;
    TRY(count, l.count_max("count", MAX_LAMP_COUNT));
    TRY(radius, l.num("radius"));
    TRY(rows, l.count_max("rows", MAX_LAMP_COUNT));
    TRY(span, l.num("span"));
    TRY(floor, l.colour("floor"));
    p.count = count;
    p.radius = radius;
    p.rows = rows;
    p.span = span;
    p.floor = floor;
    return p;
  }
  if (kind == "reflector") {
    Reflector r;
    TRY(count, l.count_max("count", MAX_LAMP_COUNT));
    TRY(rows, l.count_max("rows", MAX_LAMP_COUNT));
    TRY(pitch, l.num("pitch"));
    TRY(bulb, l.num("bulb"));
    r.count = count;
    r.rows = rows;
    r.pitch = pitch;
    r.bulb = bulb;
    return r;
  }
  if (kind == "leds") return Leds{};
  return std::unexpected(
      l.error(fmt::format("unknown kind '{}' (projectors, reflector, leds)", kind)));
}

Done read_lamp(Line& l, State& s) {
  Lamp lamp;
  TRY(pane, l.pane("from"));
  TRY(kind, lamp_kind(l));
  TRY(led_inset, l.num("led_inset"));
  lamp.pane = pane;
  lamp.kind = kind;
  lamp.led_inset = led_inset;
  // The lamp is stored with no leds. The Led lines that follow add theirs to the last lamp in this
  // list.
  s.recipe.lamps.push_back(std::move(lamp));
  return {};
}

// Works like lamp_kind: the style picks the keys to read, and a key of another style is left over
// and reported.
R<LedStyle> led_style(Line& l) {
  auto style = l.take("style");
  if (!style) return std::unexpected(l.error("needs style="));
  if (*style == "dots") {
    TRY(dot, l.num("dot"));
    TRY(pitch, l.num("pitch"));
    return Dots{dot, pitch};
  }
  if (*style == "bar") {
    TRY(width, l.num("width"));
    return Bar{width};
  }
  if (*style == "rim") {
    TRY(width, l.num("width"));
    TRY(gap, l.num("gap"));
    TRY(closed, l.flag("closed"));
    return Rim{width, gap, closed};
  }
  return std::unexpected(l.error(fmt::format("unknown style '{}' (dots, bar, rim)", *style)));
}

Done read_led(Line& l, State& s) {
  // Guards the lamps.back() call below, which needs a lamp to exist. A Led belongs to the nearest
  // Lamp line above it.
  if (s.recipe.lamps.empty()) return std::unexpected(l.error("needs a Lamp line before it"));
  Led led;
  TRY(pts, l.pair_list("pts"));
  TRY(repeat, l.count_max("repeat", MAX_LED_REPEAT));
  // Here step is a pair, so it is taken as text and parsed with pair_from. RecipeLine::step reads
  // a single number, and its MIN_STEP bound does not apply to a Led; repeat is what is bounded.
  auto step = l.take("step");
  if (!step) return std::unexpected(l.error("needs step="));
  TRY(st, l.pair_from("step", *step));
  TRY(style, led_style(l));
  TRY(margin, l.num("margin"));
  TRY(clip, l.num("clip"));
  TRY(halo, l.flag("halo"));
  led.pts = std::move(pts);
  led.repeat = repeat;
  led.step = st;
  led.style = style;
  led.margin = margin;
  led.clip = clip;
  led.halo = halo;
  s.recipe.lamps.back().leds.push_back(std::move(led));
  return {};
}

// Same scheme as lamp_kind. These keys must not share a name with those read_vent and pane take
// from the same line, because a key can be taken once.
R<VentKind> vent_kind(Line& l) {
  TRY(kind, l.word("kind"));
  if (kind == "plain") return Plain{};
  if (kind == "slats") {
    Slats v;
    TRY(pitch, l.num("pitch"));
    TRY(width, l.num("width"));
    TRY(blades, l.count_max("blades", MAX_BLADES));
    TRY(spine, l.num("spine"));
    TRY(tilt, l.num("tilt"));
    TRY(level, l.num_or_zero("level"));
    v.pitch = pitch;
    v.width = width;
    v.blades = blades;
    v.spine = spine;
    v.tilt = tilt;
    // Optional and numeric: absent or 0 means false, any other number means true.
    v.level = level != 0;
    return v;
  }
  if (kind == "hex") {
    Hex h;
    TRY(radius, l.num("radius"));
    TRY(wall, l.num("wall"));
    TRY(blades, l.count_max("blades", MAX_BLADES));
    h.radius = radius;
    h.wall = wall;
    h.blades = blades;
    return h;
  }
  if (kind == "louvres") {
    Louvres v;
    TRY(count, l.count_max("count", MAX_LOUVRES));
    TRY(ribs, l.count_max("ribs", MAX_RIBS));
    TRY(width, l.num("width"));
    TRY(low, l.num("low"));
    v.count = count;
    v.ribs = ribs;
    v.width = width;
    v.low = low;
    return v;
  }
  return std::unexpected(
      l.error(fmt::format("unknown kind '{}' (plain, slats, hex, louvres)", kind)));
}

Done read_vent(Line& l, State& s) {
  Vent v;
  TRY(from, l.colour("from"));
  TRY(lo, l.triple("lo"));
  TRY(hi, l.triple("hi"));
  TRY(pane, l.pane("rgb"));
  TRY(kind, vent_kind(l));
  v.from = from;
  v.lo = lo;
  v.hi = hi;
  v.pane = pane;
  v.kind = kind;
  s.recipe.vents.push_back(v);
  return {};
}

Done read_splitter(Line& l, State& s) {
  Splitter p;
  TRY(edge, l.triple_list("edge"));
  TRY(reach, l.num("reach"));
  TRY(depth, l.num("depth"));
  TRY(thickness, l.num("thickness"));
  TRY(nose, l.count_max("nose", MAX_NOSE));
  TRY(taper, l.num("taper"));
  TRY(carbon, l.flag("carbon"));
  p.edge = std::move(edge);
  p.reach = reach;
  p.depth = depth;
  p.thickness = thickness;
  p.nose = nose;
  p.taper = taper;
  p.carbon = carbon;
  s.recipe.splitter = std::move(p);
  return {};
}

// Reads numbers into fields in the given order.
Done read_numbers(Line& l, std::initializer_list<std::pair<const char*, float*>> fields) {
  // The order of the list decides which missing or bad key is reported. Fields before a failing
  // key are already written, but the callers then return the error and drop their local record.
  // The pointers are used during the call and not kept.
  for (const auto& [key, field] : fields) {
    TRY(v, l.num(key));
    *field = v;
  }
  return {};
}

Done read_wing(Line& l, State& s) {
  Wing w;
  if (auto ok = read_numbers(l, {{"span", &w.span},
                                 {"chord", &w.chord},
                                 {"thickness", &w.thickness},
                                 {"y", &w.y},
                                 {"z", &w.z},
                                 {"angle_deg", &w.angle_deg},
                                 {"plate", &w.plate},
                                 {"pylon_x", &w.pylon_x},
                                 {"pylon_width", &w.pylon_width},
                                 {"pylon_thickness", &w.pylon_thickness}});
      !ok)
    return ok;
  TRY(carbon, l.flag("carbon"));
  w.carbon = carbon;
  // A wing is stored once every key has been read; a later Wing line replaces it.
  s.recipe.wing = w;
  return {};
}

Done read_fins(Line& l, State& s) {
  Fins f;
  TRY(xs, l.num_list("xs"));
  f.xs = std::move(xs);
  if (auto ok = read_numbers(
          l, {{"z0", &f.z0}, {"z1", &f.z1}, {"depth", &f.depth}, {"thickness", &f.thickness}});
      !ok)
    return ok;
  TRY(carbon, l.flag("carbon"));
  f.carbon = carbon;
  s.recipe.fins = std::move(f);
  return {};
}

Done read_exhaust(Line& l, State& s) {
  Exhaust e;
  if (auto ok = read_numbers(l, {{"x", &e.x},
                                 {"y", &e.y},
                                 {"z", &e.z},
                                 {"width", &e.width},
                                 {"height", &e.height},
                                 {"chamfer", &e.chamfer},
                                 {"slant", &e.slant},
                                 {"round", &e.round},
                                 {"lip", &e.lip},
                                 {"pipe", &e.pipe},
                                 {"depth", &e.depth}});
      !ok)
    return ok;
  // An optional on/off value here, whereas the Body line's centre is kept as a number.
  TRY(centre, l.num_or_zero("centre"));
  e.centre = centre != 0;
  s.recipe.exhaust = e;
  return {};
}

using Handler = Done (*)(Line&, State&);

// Exact, case-sensitive lookup that gives null for an unknown keyword. A new record type needs its
// reader function and a row in this table.
Handler handler(std::string_view keyword) {
  // Built on the first call and kept. The keys are views of string literals, which last as long as
  // the program.
  static const std::unordered_map<std::string_view, Handler> table = {
      {"Body", read_body},
      {"Refine", read_refine},
      {"Push", read_push},
      {"Warp", read_warp},
      {"Slice", read_slice},
      {"Mirror", read_mirror},
      {"Thicken", read_thicken},
      {"Split", read_split},
      {"Smooth", read_smooth},
      {"Paint", read_paint},
      {"Carbon", read_carbon},
      {"Panel", read_panel},
      {"Chamfer", read_chamfer},
      {"Diffuser", read_diffuser},
      {"Foil", read_foil},
      {"Glass", read_glass},
      {"FlatGlass", read_flat_glass},
      {"MirrorGlass", read_mirror_glass},
      {"Lamp", read_lamp},
      {"Led", read_led},
      {"Vent", read_vent},
      {"Splitter", read_splitter},
      {"Wing", read_wing},
      {"Fins", read_fins},
      {"Exhaust", read_exhaust},
  };
  const auto it = table.find(keyword);
  return it == table.end() ? nullptr : it->second;
}

using kelv_tune::white::words;

// One line's record: its words split into the keyword and the key=value map.
Done read_line(std::string_view text, uint64_t number, State& s) {
  // The comment is cut off before trimming, so a line holding just spaces and a comment becomes
  // empty and is skipped. A '#' inside a value starts a comment too.
  const size_t hash = text.find('#');
  if (hash != text.npos) text = text.substr(0, hash);
  text = kelv_tune::white::trim(text);
  if (text.empty()) return {};
  const auto w = words(text);
  std::map<std::string, std::string> values;
  // Errors found before the RecipeLine exists need the same "line, keyword, message" form that
  // RecipeLine::error gives. w[0] exists because the trimmed text is not empty.
  const auto wrap = [&](const std::string& m) {
    return fmt::format("line {}: {}: {}", number, w[0], m);
  };
  // All words are checked before the keyword is looked up, so a malformed word on a line with an
  // unknown keyword is the error that gets reported.
  for (size_t i = 1; i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    if (eq == std::string_view::npos)
      return std::unexpected(wrap(fmt::format("'{}' is not key=value", w[i])));
    std::string key(w[i].substr(0, eq));
    // Checked by hand because emplace would keep the first value and silently drop the second.
    if (values.contains(key)) return std::unexpected(wrap(fmt::format("{} given twice", key)));
    // Everything after the first '=' is the value, so a=b=c stores "b=c" under "a".
    values.emplace(std::move(key), std::string(w[i].substr(eq + 1)));
  }
  const Handler h = handler(w[0]);
  if (!h) return std::unexpected(wrap("unknown record"));
  RecipeLine line(std::string(w[0]), number, std::move(values));
  if (auto ok = h(line, s); !ok) return ok;
  // Runs after the handler, so a missing key is reported before an unknown one. This is what
  // catches a misspelt optional key: seam=1 on a Refine line parses, then fails here as unknown.
  if (const auto left = line.leftover())
    return std::unexpected(line.error(fmt::format("unknown key '{}'", *left)));
  return {};
}

}  // namespace

R<BodyRecipe> parse(std::string_view text) {
  State s;
  for (const kelv_data::text::Line& line : kelv_data::text::lines(text))
    if (auto ok = read_line(line.text, line.number, s); !ok) return std::unexpected(ok.error());
  // Checked after the last line, so Body may stand anywhere in the text. An empty text ends here
  // as well.
  if (!s.body) return std::unexpected(std::string("no Body line"));
  // The move is written out because a member of a local variable is not moved implicitly on
  // return.
  return std::move(s.recipe);
}

// ---- files ------------------------------------------------------------------

std::filesystem::path cars_dir(const std::filesystem::path& game, std::string_view file) {
  return game / "remaster" / "cars" / std::filesystem::path(std::string(file));
}

R<std::optional<std::string>> read_text(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing, so a missing path or a
  // folder ends here as "no file".
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buf[65536];
  // The last read normally comes up short and sets the fail state, yet gcount still tells how many
  // bytes arrived. A file of 100000 bytes is read as 65536 and then 34464, and the loop ends.
  while (in) {
    in.read(buf, sizeof buf);
    text.append(buf, size_t(in.gcount()));
    // Tested after each chunk, so reading stops within one buffer of the limit whatever the file's
    // size. A file of exactly MAX_FILE_BYTES is accepted.
    if (text.size() > MAX_FILE_BYTES)
      return std::unexpected(
          fmt::format("{}: larger than {} bytes", path.string(), MAX_FILE_BYTES));
  }
  // Reaching the end of the file sets eof and fail but not bad, so this picks out real read
  // errors.
  if (in.bad()) return std::nullopt;
  if (!kelv_tune::white::valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<BodyRecipe> load(const std::filesystem::path& game, uint32_t car, bool print) {
  const auto say = [print](const std::string& line) {
    if (print) kelv_data::say::line(stderr, line);
  };
  // The number is padded to two digits: car 3 looks for car03.body and car 12 for car12.body.
  const auto path = cars_dir(game, fmt::format("car{:02}.body", car));
  const auto text = read_text(path);
  // read_text has three outcomes: an error, which is printed, an empty optional, which is passed
  // over in silence, and the text. The first two, and a text that does not parse, go on to the
  // built-in recipe below.
  if (!text) {
    say(text.error());
  } else if (*text) {
    auto recipe = parse(**text);
    if (recipe) {
      say(fmt::format("car{:02}: body recipe from {}", car, path.string()));
      return std::move(*recipe);
    }
    say(fmt::format("{}: {}", path.string(), recipe.error()));
  }
  const auto builtin = builtin_text(car);
  if (!builtin) return std::nullopt;
  auto recipe = parse(*builtin);
  if (!recipe) {
    // Goes straight to say::err, not through the lambda that tests print.
    kelv_data::say::err("embedded car{:02}.body: {}", car, recipe.error());
    // _Exit ends the process at once with status 101, without running destructors or atexit
    // handlers.
    std::_Exit(101);
  }
  return std::move(*recipe);
}

#undef TRY

}  // namespace kelvview::procgen::bodyfile
