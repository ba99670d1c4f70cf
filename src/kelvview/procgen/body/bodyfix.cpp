#include "kelvview/procgen/body/bodyfix.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "kelv-data/num.hpp"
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

// The words of a line cut at runs of white space.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  s = trim_start(s);
  while (!s.empty()) {
    const size_t at = kelv_tune::white::find_space(s);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) break;
    s = trim_start(s.substr(at));
  }
  return out;
}

// The fix of one line, none for a line to skip, or false for a bad line.
std::optional<std::optional<BodyFix>> read_line(std::string_view raw) {
  std::string_view line = trim(raw);
  if (line.empty()) return std::optional<BodyFix>{};
  if (line.front() == '#') {
    line = trim_start(line.substr(1));
    if (!line.starts_with("stale")) return std::optional<BodyFix>{};
    line = trim_start(line.substr(5));
    if (!line.starts_with("at=")) return std::optional<BodyFix>{};
  }
  const auto w = words(line);
  if (w.size() > 2) return std::nullopt;
  std::optional<std::string_view> at, by;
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

struct Unique {
  std::unordered_map<Bits, uint32_t, BitsHash> index;
  std::vector<Vec3> points;
  std::unordered_map<Cell, std::vector<uint32_t>, CellHash> grid;
};

Unique unique_points(const std::vector<Vertex>& vertices) {
  Unique u;
  for (const Vertex& v : vertices) {
    const auto [it, fresh] = u.index.try_emplace(bits_of(v.pos), uint32_t(u.points.size()));
    if (!fresh) continue;
    u.grid[cell_of(v.pos)].push_back(it->second);
    u.points.push_back(v.pos);
  }
  return u;
}

// The unique point nearest the target within MATCH_RADIUS; the first met wins ties.
std::optional<uint32_t> nearest(const Unique& u, const Vec3& target) {
  const Cell c = cell_of(target);
  std::optional<uint32_t> best;
  float best_d = 0;
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        const int64_t x = c[0] + dx, y = c[1] + dy, z = c[2] + dz;
        constexpr int64_t LO = INT32_MIN, HI = INT32_MAX;
        if (x < LO || x > HI || y < LO || y > HI || z < LO || z > HI) continue;
        const auto it = u.grid.find(Cell{int32_t(x), int32_t(y), int32_t(z)});
        if (it == u.grid.end()) continue;
        for (const uint32_t i : it->second) {
          const float d = distance(u.points[i], target);
          if (!(d <= MATCH_RADIUS)) continue;
          if (!best || d < best_d) {
            best = i;
            best_d = d;
          }
        }
      }
  return best;
}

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
  uint64_t number = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == text.npos ? text.npos : end - start);
    if (end != text.npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const auto fix = read_line(line);
    if (!fix) return std::unexpected(cannot_read(number, line));
    if (*fix) {
      if (out.size() == MAX_FIXES)
        return std::unexpected(fmt::format("line {}: more than {} fixes", number, MAX_FIXES));
      out.push_back(**fix);
    }
    if (end == text.npos) break;
    start = end + 1;
  }
  return out;
}

std::optional<std::string_view> builtin_text(uint32_t car) {
  if (car < 1 || car > 10) return std::nullopt;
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

std::vector<BodyFix> load(const std::filesystem::path& game, uint32_t car) {
  const auto path = bodyfile::cars_dir(game, fmt::format("car{:02}.fix", car));
  const auto text = bodyfile::read_text(path);
  if (!text) {
    std::fputs(fmt::format("{}\n", text.error()).c_str(), stderr);
  } else if (*text) {
    auto fixes = parse(**text);
    if (fixes) {
      if (!fixes->empty())
        std::fputs(
            fmt::format("car{:02}: {} body fixes from {}\n", car, fixes->size(), path.string())
                .c_str(),
            stderr);
      return std::move(*fixes);
    }
    std::fputs(fmt::format("{}: {}\n", path.string(), fixes.error()).c_str(), stderr);
  }
  const auto builtin = builtin_text(car);
  if (!builtin) return {};
  auto fixes = parse(*builtin);
  if (!fixes) {
    std::fputs(fmt::format("embedded car{:02}.fix: {}\n", car, fixes.error()).c_str(), stderr);
    std::_Exit(101);
  }
  return std::move(*fixes);
}

FixReport apply(std::vector<Vertex>& vertices, const std::vector<BodyFix>& fixes) {
  FixReport report;
  report.total = fixes.size();
  if (fixes.empty()) return report;
  const Unique u = unique_points(vertices);
  std::vector<Vec3> moves(u.points.size(), Vec3{0, 0, 0});
  for (const BodyFix& f : fixes) {
    const auto hit = nearest(u, Vec3{f.at[0], f.at[1], -f.at[2]});
    if (!hit) {
      report.stale.push_back(f);
      continue;
    }
    Vec3& m = moves[*hit];
    m = {m[0] + f.by[0], m[1] + f.by[1], m[2] + -f.by[2]};
    ++report.matched;
  }
  if (report.matched == 0) return report;

  const auto move_of = [&](const Vec3& p) { return moves[u.index.at(bits_of(p))]; };
  std::unordered_map<NormalKey, NormalSum, NormalKeyHash> sums;
  for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
    const Vertex* v = &vertices[t];
    Vec3 moved[3];
    for (size_t k = 0; k < 3; ++k) moved[k] = body::add(v[k].pos, move_of(v[k].pos));
    const Vec3 old_n = face_normal(v[0].pos, v[1].pos, v[2].pos);
    const Vec3 new_n = face_normal(moved[0], moved[1], moved[2]);
    const Vec3 d = body::sub(new_n, old_n);
    for (size_t k = 0; k < 3; ++k) {
      NormalSum& s = sums[NormalKey{bits_of(v[k].pos), bits_of(v[k].normal)}];
      s.diff = body::add(s.diff, d);
      ++s.count;
    }
  }
  std::vector<Vec3> normals(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    normals[i] = v.normal;
    const auto it = sums.find(NormalKey{bits_of(v.pos), bits_of(v.normal)});
    if (it == sums.end()) continue;
    const NormalSum& s = it->second;
    if (s.diff[0] == 0 && s.diff[1] == 0 && s.diff[2] == 0) continue;
    const float n = float(s.count);
    const Vec3 turned = {v.normal[0] + s.diff[0] / n, v.normal[1] + s.diff[1] / n,
                         v.normal[2] + s.diff[2] / n};
    if (const auto unit = body::unit(turned)) normals[i] = *unit;
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].pos = body::add(vertices[i].pos, move_of(vertices[i].pos));
    vertices[i].normal = normals[i];
  }
  return report;
}

std::string text(const BodyFix& f) {
  return fmt::format("at={:.6f},{:.6f},{:.6f} by={:.6f},{:.6f},{:.6f}", f.at[0], f.at[1], f.at[2],
                     f.by[0], f.by[1], f.by[2]);
}

std::string text(const FixReport& r) {
  if (r.stale.empty()) return fmt::format("fixes {} of {}", r.matched, r.total);
  return fmt::format("fixes {} of {}, {} stale", r.matched, r.total, r.stale.size());
}

}  // namespace kelvview::procgen::bodyfix
