/*
 * Builds a track's fog settings in layers, a later one overriding the values it names:
 * FogTune::BASE, the track's row of the table, the track's fog file, then the command-line text.
 * for_track does the first three, and command_line feeds its result to the same parser, so both
 * texts share one grammar of a key and its values per line. A line the parser can't use leaves the
 * settings as they were and yields a message. for_track prints those messages itself, while
 * command_line hands its own back to the caller.
 */
#include "kelvview/scene/fog.hpp"

#include <fmt/format.h>
#include <fmt/std.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "kelv-data/files.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/white.hpp"

namespace kelvview::scene {
namespace {

// Glow and lamps are set here although BASE holds the same numbers, so changing those two in BASE
// does not reach the tracks in the table. Fields not set here, such as opacity or shafts, still
// follow BASE.
FogTune track_entry(float start, float full, float density, float height, float brightness) {
  FogTune t = FogTune::BASE;
  t.start = start;
  t.full = full;
  t.density = density;
  t.height = height;
  t.brightness = brightness;
  t.glow = 0.8f;
  t.lamps = 5.0f;
  return t;
}

using kelv_data::text::lower;

using kelv_data::text::trim;

// A finite decimal number (optional sign, digits, point, exponent), or none.
std::optional<float> number(std::string_view w) {
  // The grammar is checked by hand because strtof alone would also take "inf", "nan", hex numbers
  // and a word with trailing junk.
  size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" do not.
  size_t digits = 0;
  while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i, ++digits;
  if (i < w.size() && w[i] == '.') {
    ++i;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
    size_t j = i + 1;
    if (j < w.size() && (w[j] == '+' || w[j] == '-')) ++j;
    size_t exp_digits = 0;
    while (j < w.size() && w[j] >= '0' && w[j] <= '9') ++j, ++exp_digits;
    // "1e" is refused as a whole, not read as 1.
    if (exp_digits == 0) return std::nullopt;
    i = j;
  }
  if (i != w.size()) return std::nullopt;
  float v = std::strtof(std::string(w).c_str(), nullptr);
  // A well-formed word can still overflow: "1e99" becomes infinity and is refused.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

namespace fog {

const std::array<FogTune, 8> TABLE = {
    track_entry(36, 180, 0.33f, 40, 1.0f), track_entry(56, 180, 0.17f, 40, 1.0f),
    track_entry(40, 180, 0.44f, 60, 1.5f), track_entry(50, 180, 0.28f, 50, 1.0f),
    track_entry(40, 180, 0.44f, 60, 1.0f), track_entry(40, 180, 0.22f, 40, 1.0f),
    track_entry(24, 120, 0.83f, 60, 1.0f), track_entry(32, 160, 0.63f, 60, 1.3f),
};

std::pair<FogTune, std::vector<std::string>> command_line(const std::filesystem::path& game,
                                                          uint32_t track, std::string_view value) {
  std::string text(value);
  // "start=40,glow=0.5" becomes the lines "start 40" and "glow 0.5". Because a comma ends a line,
  // the three numbers of a tint must be parted by spaces, as in "tint=1 0.9 0.8".
  for (char& c : text) {
    if (c == ',')
      c = '\n';
    else if (c == '=')
      c = ' ';
  }
  return FogTune::parse(text, FogTune::for_track(game, track));
}

}  // namespace fog

std::pair<FogTune, std::vector<std::string>> FogTune::parse(std::string_view text,
                                                            const FogTune& base) {
  FogTune t = base;
  std::vector<std::string> messages;
  std::string_view first = text.substr(0, text.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  // Searched in the raw first line, before '#' is cut, so the mark may stand in a comment.
  const bool v1 = first.find("fog v1") != std::string_view::npos;
  // The v1 density divides by the base's full distance, not by one set in this text, so the order
  // of lines doesn't matter; the floor of 1 keeps the divisor above zero. With a base full of 160,
  // a v1 density of 0.4 becomes 0.4 x 100 / 160 = 0.25.
  const float fallback_full = std::max(base.full, 1.0f);

  for (const kelv_data::text::Line& raw : kelv_data::text::lines(text)) {
    const size_t line_no = raw.number;
    const std::string_view line = trim(raw.text.substr(0, raw.text.find('#')));
    if (line.empty()) continue;
    const std::vector<std::string_view> words = kelv_data::text::words(line);
    const std::string key = lower(words[0]);
    // Words that are not numbers are passed over, so "start about 40" still gives 40.
    std::vector<float> nums;
    for (size_t i = 1; i < words.size(); ++i)
      if (auto v = number(words[i])) nums.push_back(*v);
    auto needs = [&](std::string_view ending) {
      messages.push_back(fmt::format("line {}: '{}' needs {}", line_no, line, ending));
    };
    if (key == "tint") {
      if (nums.size() >= 3)
        t.tint = {nums[0], nums[1], nums[2]};
      else
        needs("R G B");
      continue;
    }
    if (key == "colour" || key == "color") {
      std::string second = words.size() > 1 ? lower(words[1]) : std::string();
      if (second == "sky")
        t.colour = {FogColour::Kind::Sky, {}};
      else if (second == "track")
        t.colour = {FogColour::Kind::Track, {}};
      else if (nums.size() >= 3)
        t.colour = {FogColour::Kind::Rgb, {nums[0], nums[1], nums[2]}};
      else
        needs("sky, track or R G B");
      continue;
    }
    if (key == "glowpower") {
      messages.push_back(fmt::format(
          "line {}: GlowPower (fog v1) is dropped: the glow lobe is Anisotropy now", line_no));
      continue;
    }
    // Comes before the key is looked up, so an unknown key without a number is reported as needing
    // one.
    if (nums.empty()) {
      needs("a number");
      continue;
    }
    const float v = nums[0];
    if (key == "start")
      t.start = v;
    else if (key == "full" || key == "end")
      t.full = v;
    else if (key == "opacity")
      t.opacity = v;
    else if (key == "curve")
      t.curve = v;
    else if (key == "density")
      t.density = v1 ? v * 100.0f / fallback_full : v;
    else if (key == "height")
      t.height = v;
    else if (key == "brightness")
      t.brightness = v;
    else if (key == "glow")
      t.glow = v;
    else if (key == "anisotropy")
      t.anisotropy = v;
    else if (key == "skyhaze")
      t.sky_haze = v;
    else if (key == "lamps")
      t.lamps = v;
    else if (key == "shafts")
      t.shafts = v;
    else
      messages.push_back(fmt::format("line {}: unknown key {}", line_no, key));
  }
  return {t, messages};
}

FogTune FogTune::for_track(const std::filesystem::path& game, uint32_t track) {
  FogTune t = track >= 1 && track <= 8 ? fog::TABLE[track - 1] : FogTune::BASE;
  const std::filesystem::path path =
      game / "remaster" / "fog" / fmt::format("track{:02}.fog", track);
  auto read = kelv_data::files::read_text_limited(path, kelv_data::files::TEXT_CAP);
  if (!read) return t;
  const std::string& text = *read;
  // Text that is not UTF-8 (overlong forms and surrogates included) is left
  // out like a missing file.
  if (!kelv_tune::white::valid_utf8(text)) return t;
  auto [parsed, messages] = parse(text, t);
  // Problems don't reject the file: its good lines are in the returned settings.
  for (const std::string& m : messages) kelv_data::say::err("{}: {}", path.string(), m);
  return parsed;
}

}  // namespace kelvview::scene
