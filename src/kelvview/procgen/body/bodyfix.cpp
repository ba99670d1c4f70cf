/*
 * Reads small point moves for a car from text and applies them to a finished triangle list. load
 * takes the car's fix file if it can be read and parsed whole, and otherwise the built-in text;
 * both go through parse, which hands each line to read_line. apply first finds the nearest vertex
 * for each fix, then turns normals, and moves positions last, because its lookups go by the old
 * position bits. Fixes are in the game frame and vertices in the scene frame, so z changes sign
 * between them.
 */
#include "kelvview/procgen/body/bodyfix.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/white.hpp"
#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"

namespace kelvview::procgen::bodyfix {

namespace {

using kelv_tune::white::trim;
using kelv_tune::white::trim_start;
using mesh::Vertex;

// The line as Debug text: quoted, '"' and '\' escaped, control characters as
// escapes.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    // A plain char may be signed. Without the cast, UTF-8 bytes from 0x80 up could be negative,
    // pass the c < 0x20 test and be escaped instead of copied.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::string cannot_read(uint64_t number, std::string_view line) {
  return fmt::format("line {}: cannot read {} (want at=x,y,z by=dx,dy,dz)", number, quoted(line));
}

using kelv_tune::white::words;

// The fix of one line, none for a line to skip, or false for a bad line.
std::optional<std::optional<BodyFix>> read_line(std::string_view raw) {
  std::string_view line = trim(raw);
  if (line.empty()) return std::optional<BodyFix>{};
  // A comment counts as a fix only when "stale" and then "at=" follow the #. "# stale at=1,2,3
  // by=0,0,0.001" goes on as "at=1,2,3 by=0,0,0.001", and from there a mistake in it is an error
  // as in an ordinary fix line.
  if (line.front() == '#') {
    line = trim_start(line.substr(1));
    if (!line.starts_with("stale")) return std::optional<BodyFix>{};
    line = trim_start(line.substr(5));
    if (!line.starts_with("at=")) return std::optional<BodyFix>{};
  }
  const auto w = words(line);
  if (w.size() > 2) return std::nullopt;
  std::optional<std::string_view> at, by;
  // Position decides: at= must be the first word and by= the second. A missing or swapped word
  // leaves its optional empty, and parse_triple then gives none.
  if (!w.empty() && w[0].starts_with("at=")) at = w[0].substr(3);
  if (w.size() > 1 && w[1].starts_with("by=")) by = w[1].substr(3);
  const auto a = parse_triple(at);
  const auto b = parse_triple(by);
  if (!a || !b) return std::nullopt;
  return std::optional<BodyFix>(BodyFix{*a, *b});
}

// A position's bit patterns, and a search-grid cell.
using Bits = std::array<uint32_t, 3>;
using Cell = std::array<int32_t, 3>;
using body::BitsHash;

struct CellHash {
  size_t operator()(const Cell& c) const {
    return BitsHash{}({uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2])});
  }
};

Bits bits_of(const Vec3& p) {
  return body::position_bits(p);
}

Cell cell_of(const Vec3& p) {
  return {body::floor_cell(p[0], MATCH_RADIUS), body::floor_cell(p[1], MATCH_RADIUS),
          body::floor_cell(p[2], MATCH_RADIUS)};
}

float distance(const Vec3& a, const Vec3& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The unit normal of a triangle, or zero when it has no finite length.
Vec3 face_normal(const Vec3& a, const Vec3& b, const Vec3& c) {
  return body::unit_or_zero(body::cross(body::sub(b, a), body::sub(c, a)));
}

// Tells corners apart where one point carries several normals, as on a crease. Exact bits decide
// equality, with no tolerance.
struct NormalKey {
  Bits pos, normal;
  bool operator==(const NormalKey&) const = default;
};
struct NormalKeyHash {
  size_t operator()(const NormalKey& k) const {
    return BitsHash{}(k.pos) * 31 + BitsHash{}(k.normal);
  }
};
struct NormalSum {
  Vec3 diff{};
  uint32_t count = 0;
};

}  // namespace

std::optional<std::vector<float>> split_f32(std::string_view text, char sep) {
  std::vector<float> out;
  for (;;) {
    const size_t at = text.find(sep);
    const auto v = kelv_data::num::parse_f32(text.substr(0, at));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    out.push_back(*v);
    // Must return before remove_prefix: with at equal to npos, at + 1 wraps to 0 and the same last
    // piece would be read again without end.
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

std::optional<Vec3> parse_triple(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto v = split_f32(*text, ',');
  if (!v || v->size() != 3) return std::nullopt;
  return Vec3{(*v)[0], (*v)[1], (*v)[2]};
}

kelv_data::Result<std::vector<BodyFix>> parse(std::string_view text) {
  std::vector<BodyFix> out;
  for (const auto& [number, line] : kelv_data::text::lines(text)) {
    const auto fix = read_line(line);
    if (!fix) return std::unexpected(cannot_read(number, line));
    if (*fix) {
      // Tested before the push, so 65536 fixes pass and one more fails the whole text; no partial
      // list is returned.
      if (out.size() == MAX_FIXES)
        return std::unexpected(fmt::format("line {}: more than {} fixes", number, MAX_FIXES));
      out.push_back(**fix);
    }
  }
  return out;
}

std::optional<std::string_view> builtin_text(uint32_t car) {
  if (car < 1 || car > 10) return std::nullopt;
  // Built once, on the first call with a valid car, and kept to the program's end, so the returned
  // views stay valid. Its lines all start with # and none goes on with "stale", so parse makes an
  // empty list of them.
  static const auto texts = [] {
    std::array<std::string, 10> t;
    for (uint32_t n = 1; n <= 10; ++n)
      t[n - 1] = fmt::format(
          "# Kelvrun body fixes of car {:02}: none built in; fix files are written by an "
          "outside editing tool\r\n"
          "# frame: game car-local metres before the ride-height drop; at = where the point "
          "is, by = how far it moved\r\n"
          "# a fix moves the nearest generated point within 2 mm; '# stale' lines matched no "
          "point at the last import\r\n",
          n);
    return t;
  }();
  return texts[car - 1];
}

std::vector<BodyFix> load(const std::filesystem::path& game, uint32_t car, bool print) {
  const auto say = [print](const std::string& line) {
    if (print) kelv_data::say::line(stderr, line);
  };
  const auto path = bodyfile::cars_dir(game, fmt::format("car{:02}.fix", car));
  const auto text = bodyfile::read_text(path);
  // A file that parses wins even when it holds no fixes. A read error or a bad line is reported,
  // an empty result is passed over silently, and each of these goes on to the built-in text.
  if (!text) {
    say(text.error());
  } else if (*text) {
    auto fixes = parse(**text);
    if (fixes) {
      if (!fixes->empty())
        say(fmt::format("car{:02}: {} body fixes from {}", car, fixes->size(), path.string()));
      return std::move(*fixes);
    }
    say(fmt::format("{}: {}", path.string(), fixes.error()));
  }
  const auto builtin = builtin_text(car);
  if (!builtin) return {};
  auto fixes = parse(*builtin);
  if (!fixes) {
    kelv_data::say::err("embedded car{:02}.fix: {}", car, fixes.error());
    std::_Exit(101);
  }
  return std::move(*fixes);
}

FixReport apply(std::vector<Vertex>& vertices, const std::vector<BodyFix>& fixes) {
  FixReport report;
  report.total = fixes.size();
  if (fixes.empty()) return report;
  // Each fix's point, in one walk over the vertices: a vertex is looked at
  // only when its cell lies in the 3 x 3 x 3 block around a fix's target. The
  // nearest point wins; among equally near ones the block's first cell (x, then
  // y, then z, lowest first) and then the point met first.
  struct Best {
    float d = 0;
    uint32_t vertex = 0;
    uint8_t rank = 0;
    bool found = false;
  };
  std::vector<Vec3> targets;
  std::vector<Best> best(fixes.size());
  std::unordered_map<Cell, std::vector<std::pair<uint32_t, uint8_t>>, CellHash> near;
  Cell lo{INT32_MAX, INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN, INT32_MIN};
  targets.reserve(fixes.size());
  for (uint32_t f = 0; f < fixes.size(); ++f) {
    const BodyFix& fix = fixes[f];
    targets.push_back(Vec3{fix.at[0], fix.at[1], -fix.at[2]});
    // Cells are as wide as the match radius, so a point within reach lies at most one cell away on
    // each axis: a target x of 0.005 is in cell 2, a point at 0.0035 in cell 1.
    const Cell c = cell_of(targets.back());
    uint8_t rank = 0;
    // rank numbers the block's cells 0 to 26, the target's own being 13. It counts in the loop
    // header, so cells skipped by continue still use up their number.
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz, ++rank) {
          // 64-bit sums keep a neighbour of a cell at the int32 limits from overflowing.
          const int64_t x = c[0] + dx, y = c[1] + dy, z = c[2] + dz;
          constexpr int64_t LO = INT32_MIN, HI = INT32_MAX;
          if (x < LO || x > HI || y < LO || y > HI || z < LO || z > HI) continue;
          const Cell n{int32_t(x), int32_t(y), int32_t(z)};
          near[n].emplace_back(f, rank);
          for (size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], n[k]);
            hi[k] = std::max(hi[k], n[k]);
          }
        }
  }
  for (uint32_t i = 0; i < vertices.size(); ++i) {
    const Vec3& p = vertices[i].pos;
    const Cell c = cell_of(p);
    if (c[0] < lo[0] || c[0] > hi[0] || c[1] < lo[1] || c[1] > hi[1] || c[2] < lo[2] ||
        c[2] > hi[2])
      continue;
    const auto it = near.find(c);
    if (it == near.end()) continue;
    for (const auto& [f, rank] : it->second) {
      const float d = distance(p, targets[f]);
      // Written as a negation so that a NaN distance is dropped too.
      if (!(d <= MATCH_RADIUS)) continue;
      Best& b = best[f];
      if (!b.found || d < b.d || (d == b.d && rank < b.rank)) b = {d, i, rank, true};
    }
  }
  // The moves of the points hit, by their bit patterns.
  std::vector<std::pair<Bits, Vec3>> moves;
  for (size_t f = 0; f < fixes.size(); ++f) {
    if (!best[f].found) {
      report.stale.push_back(fixes[f]);
      continue;
    }
    // Keyed by position, not by vertex index, so triangles that meet at this point all move their
    // corner and the surface does not tear.
    const Bits key = bits_of(vertices[best[f].vertex].pos);
    auto at =
        std::find_if(moves.begin(), moves.end(), [&](const auto& m) { return m.first == key; });
    if (at == moves.end()) at = moves.insert(moves.end(), {key, Vec3{0, 0, 0}});
    Vec3& m = at->second;
    const BodyFix& fix = fixes[f];
    // Fixes that hit the same point add up: two with a by.x of 0.001 move it by 0.002.
    m = {m[0] + fix.by[0], m[1] + fix.by[1], m[2] + -fix.by[2]};
    ++report.matched;
  }
  if (report.matched == 0) return report;
  // moved_by searches with lower_bound, which needs this order, and returns pointers into moves,
  // so the list must not change from here on.
  std::sort(moves.begin(), moves.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Unmoved points move by zero, which leaves them as they are but for -0,
  // which becomes +0.
  const auto moved_by = [&](const Vec3& p) -> const Vec3* {
    const Bits key = bits_of(p);
    const auto it = std::lower_bound(moves.begin(), moves.end(), key,
                                     [](const auto& m, const Bits& k) { return m.first < k; });
    return it != moves.end() && it->first == key ? &it->second : nullptr;
  };
  constexpr Vec3 STILL{0, 0, 0};

  // A corner's normal turns by the mean change of the normals of the
  // triangles that share its position and normal. A triangle none of whose
  // corners moves changes its normal by zero at most (in the sign of a zero
  // part), which adds nothing to a sum, so only the triangles with a moved
  // corner are summed; every triangle still counts towards the mean.
  std::unordered_map<NormalKey, NormalSum, NormalKeyHash> sums;
  // Rounds down to full triangles: 8 vertices give 6. The other two add nothing to the sums but
  // can still move.
  const size_t whole = vertices.size() / 3 * 3;
  for (size_t t = 0; t < whole; t += 3) {
    const Vertex* v = &vertices[t];
    const Vec3* by[3] = {moved_by(v[0].pos), moved_by(v[1].pos), moved_by(v[2].pos)};
    if (!by[0] && !by[1] && !by[2]) continue;
    Vec3 moved[3];
    for (size_t k = 0; k < 3; ++k) moved[k] = body::add(v[k].pos, by[k] ? *by[k] : STILL);
    const Vec3 old_n = face_normal(v[0].pos, v[1].pos, v[2].pos);
    const Vec3 new_n = face_normal(moved[0], moved[1], moved[2]);
    const Vec3 d = body::sub(new_n, old_n);
    for (size_t k = 0; k < 3; ++k) {
      // Corners that stay put get the change as well, since the face beside them has tilted.
      NormalSum& s = sums[NormalKey{bits_of(v[k].pos), bits_of(v[k].normal)}];
      s.diff = body::add(s.diff, d);
    }
  }
  // The summed keys' positions, to pass over the other vertices quickly.
  std::unordered_set<Bits, BitsHash> summed_at;
  for (const auto& [key, sum] : sums) summed_at.insert(key.pos);
  const auto sum_of = [&](const Vertex& v) -> NormalSum* {
    if (!summed_at.contains(bits_of(v.pos))) return nullptr;
    const auto it = sums.find(NormalKey{bits_of(v.pos), bits_of(v.normal)});
    return it == sums.end() ? nullptr : &it->second;
  };
  // Each key in sums came from one of these corners, so count is at least 1 before the division
  // below. Corners of untouched triangles count too: a single change of 0.2 among four corners
  // turns the normal by 0.05. Counting must finish before normals are written, because the keys
  // hold the old ones.
  for (size_t i = 0; i < whole; ++i)
    if (NormalSum* s = sum_of(vertices[i])) ++s->count;
  for (Vertex& v : vertices) {
    if (const NormalSum* s = sum_of(v);
        s && !(s->diff[0] == 0 && s->diff[1] == 0 && s->diff[2] == 0)) {
      const float n = float(s->count);
      const Vec3 turned = {v.normal[0] + s->diff[0] / n, v.normal[1] + s->diff[1] / n,
                           v.normal[2] + s->diff[2] / n};
      if (const auto unit = body::unit(turned)) v.normal = *unit;
    }
  }
  for (Vertex& v : vertices) {
    const Vec3* by = moved_by(v.pos);
    v.pos = body::add(v.pos, by ? *by : STILL);
  }
  return report;
}

// Gives a line that read_line accepts, with the values rounded to a millionth of a metre.
std::string text(const BodyFix& f) {
  return fmt::format("at={:.6f},{:.6f},{:.6f} by={:.6f},{:.6f},{:.6f}", f.at[0], f.at[1], f.at[2],
                     f.by[0], f.by[1], f.by[2]);
}

// In a report from apply, matched and the stale count add up to total. matched counts fixes, not
// points, so two fixes on one point count as two.
std::string text(const FixReport& r) {
  if (r.stale.empty()) return fmt::format("fixes {} of {}", r.matched, r.total);
  return fmt::format("fixes {} of {}, {} stale", r.matched, r.total, r.stale.size());
}

}  // namespace kelvview::procgen::bodyfix
