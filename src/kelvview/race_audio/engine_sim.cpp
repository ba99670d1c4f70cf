/*
 * Reads an engine pack into memory and chooses which of its loops to sound for a given engine
 * speed and load. EngineSim::load checks the configuration's encoding, parses it line by line,
 * decodes the loops it names and derives the rpm range from them. EngineSim::pick then only reads
 * that data: it finds the recorded speeds around the wanted one and turns the position between
 * them, and the load, into gains. Picks refer to loops by index, so they hold only while the loops
 * vector keeps its order.
 */
#include "kelvview/race_audio/engine_sim.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "kelv-audio/wav.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"

namespace kelvview::race_audio::engine_sim {

namespace game = kelv_data::game;

namespace {

// The lead byte gives the number of continuation bytes, and each of those adds six bits to the
// code point. C3 A9 gives 3 << 6 | 0x29 = 0xE9; C0 80 decodes to 0 and is refused as overlong.
bool valid_utf8(const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t c = b[i];
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // i + n is the index of the sequence's last byte, so a sequence cut off by the end of the file
    // is refused before it is read.
    if (i + n >= b.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += n + 1;
  }
  return true;
}

using kelv_data::text::words;

using kelv_data::text::trim;

// The loop of `points` at rpm p whose load is nearest `want`; the first of
// equals wins.
uint64_t nearest_load(const std::vector<EngineLoop>& loops, float p, float want) {
  uint64_t best = 0;
  float best_d = INFINITY;
  for (uint64_t i = 0; i < loops.size(); ++i) {
    // Exact float comparison works because pick takes p from these same rpm values, so at least
    // one loop matches. If a speed has a single loop, both load requests return it.
    if (loops[i].rpm != p) continue;
    const float d = std::fabs(loops[i].load - want);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

}  // namespace

std::string pack_dir(uint32_t car) {
  return fmt::format("remaster/engines/car{:02}", car);
}

std::optional<float> parse_f32(std::string_view w) {
  if (w.empty()) return std::nullopt;
  // Keeps out "inf" and "nan", which std::from_chars would accept. A plus sign passes here for
  // exponents such as 1e+3; a leading one is refused below.
  for (char c : w)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
      return std::nullopt;
  if (w.front() == '+') return std::nullopt;
  float v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // The end check refuses words parsed only in part: "1.5e" yields 1.5 but leaves the "e" behind.
  if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<EngineSim> EngineSim::load(const std::filesystem::path& folder, uint32_t car) {
  const std::string dir = pack_dir(car);
  const auto cfg = game::read_file(folder, dir + "/engine.cfg");
  if (!cfg || !valid_utf8(*cfg)) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(cfg->data()), cfg->size());

  EngineSim sim;
  float redline = 0;
  for (const kelv_data::text::Line& raw : kelv_data::text::lines(text)) {
    const std::string_view line = trim(raw.text);
    if (line.empty() || line.starts_with("//")) continue;
    const std::vector<std::string_view> w = words(line);
    if (w[0] == "Engine") {
      sim.name.clear();
      for (size_t i = 1; i < w.size(); ++i) {
        if (i > 1) sim.name += ' ';
        sim.name += w[i];
      }
    } else if (w[0] == "Redline" && w.size() == 2) {
      const auto r = parse_f32(w[1]);
      if (!r) return std::nullopt;
      redline = *r;
    } else if (w[0] == "Loop" && w.size() == 4) {
      const std::string file = fmt::format("{}/{}", dir, w[1]);
      const auto bytes = game::read_file(folder, file);
      if (!bytes) return std::nullopt;
      auto sound = kelv_audio::wav::read(*bytes);
      if (!sound) {
        kelv_data::say::err("engine pack {}: {}", file, sound.error());
        // Skips the loop before its rpm and load are parsed, so bad numbers on this line don't
        // fail the pack.
        continue;
      }
      const auto rpm = parse_f32(w[2]);
      if (!rpm) return std::nullopt;
      const auto load = parse_f32(w[3]);
      if (!load) return std::nullopt;
      sim.loops.push_back({.sound = std::move(*sound), .rpm = *rpm, .load = *load});
    }
  }
  if (sim.loops.size() < 2) return std::nullopt;
  float lo = sim.loops[0].rpm, hi = sim.loops[0].rpm;
  for (const EngineLoop& l : sim.loops) lo = std::min(lo, l.rpm), hi = std::max(hi, l.rpm);
  sim.min_rpm = lo;
  // A redline below the highest loop, or none at all, changes nothing. Two loops at 3000 with a
  // redline of 7000 still give a usable range.
  sim.max_rpm = std::max(hi, redline);
  if (!(sim.max_rpm > sim.min_rpm)) return std::nullopt;
  return sim;
}

std::vector<EnginePick> EngineSim::pick(float rpm, float load) const {
  const float r = std::max(min_rpm, std::min(rpm, max_rpm));
  std::vector<float> points;
  points.reserve(loops.size());
  for (const EngineLoop& l : loops) points.push_back(l.rpm);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // An EngineSim not filled by load may have no loops; returning here keeps points.size() - 1 from
  // wrapping round.
  if (points.empty()) return {};

  // Starts at the last point, which stands when r lies beyond every recorded speed because the
  // redline is higher.
  size_t g = points.size() - 1;
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i] >= r) {
      g = i;
      break;
    }
  const float t = points[g];
  // Equals g when r is on a recorded speed or past the last one, so a single speed is used.
  const size_t lower = (points[g] > r && g > 0) ? g - 1 : g;
  const float o = points[lower];
  const float half_pi = std::numbers::pi_v<float> / 2;
  // With points 1000 and 3000, r = 2000 gives a quarter of pi, so both speeds weigh about 0.707.
  // At load 0.5 each of the four gains is 0.5, and their squares sum to 1.
  const float a = o < t ? (r - o) / (t - o) * half_pi : 0.0f;
  const float cl = std::cos(a), cu = std::sin(a);
  const float b = std::max(0.0f, std::min(load, 1.0f)) * half_pi;
  const float off = std::cos(b), on = std::sin(b);

  auto make = [&](float p, float want, float gain) {
    const uint64_t i = nearest_load(loops, p, want);
    // The pitch follows the clamped speed, so it stops rising at max_rpm: a top loop at 5000 with
    // a redline of 6000 reaches at most 1.2.
    return EnginePick{.index = i, .gain = gain, .pitch = r / loops[i].rpm};
  };
  std::vector<EnginePick> picks;
  picks.reserve(4);
  picks.push_back(make(o, 0.0f, off * cl));
  picks.push_back(make(o, 1.0f, cl * on));
  // With one speed the angle is 0 and cu is 0, so the upper pair would be silent and is left out.
  if (lower != g) {
    picks.push_back(make(t, 0.0f, off * cu));
    picks.push_back(make(t, 1.0f, on * cu));
  }
  return picks;
}

}  // namespace kelvview::race_audio::engine_sim
