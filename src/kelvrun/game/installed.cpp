/*
 * Turns the installed game's sheets, models and executable bytes into the in-memory tables, with
 * no state kept between calls. Each table reader loops over file numbers or paths, calls a reader
 * for one entry and keeps what succeeds. Within an entry, a missing sheet drops it, while most
 * missing values only take a default. make_outlines works on a track table already read, since it
 * needs the line objects stored there.
 */
#include "kelvrun/game/installed.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/lob.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-data/text.hpp"
#include "kelv-sim/track.hpp"
#include "kelvview/scene/car_model.hpp"
#include "kelvview/scene/track_map.hpp"

namespace kelvrun::front {

namespace fs = std::filesystem;
using kelv_data::Sheet;

namespace {

// Value 0 of the key's line as f32; none when absent or not a number.
std::optional<float> value0(const Sheet& s, std::string_view key) {
  const auto* line = s.get(key);
  return line ? line->f32(0) : std::nullopt;
}

float f32_or_0(const Sheet& s, std::string_view key) {
  return value0(s, key).value_or(0.0f);
}

// Value 0 converted with saturation: fraction dropped, negative or NaN 0.
uint32_t u32_or(const Sheet& s, std::string_view key, uint32_t fallback) {
  // The fallback also replaces a value that is not a number, but a written 0 is kept.
  const auto v = value0(s, key);
  return v ? kelv_data::num::sat_cast<uint32_t>(*v) : fallback;
}

// All values of the key's line joined by single spaces; none without the line.
std::optional<std::string> joined(const Sheet& s, std::string_view key) {
  // A line without values gives an empty string, so callers' fallbacks apply only when the key
  // itself is missing.
  const auto* line = s.get(key);
  if (!line) return std::nullopt;
  return fmt::format("{}", fmt::join(line->values, " "));
}

std::string first_value(const Sheet& s, std::string_view key) {
  const auto* line = s.get(key);
  return line && !line->values.empty() ? line->values[0] : std::string();
}

// Each step depends on the one before: name, file bytes, unpacked data, parsed shape. A failure at
// any of them means no line object, and the track itself is still listed.
std::optional<LineObject> read_line_object(const fs::path& dir, const Sheet& s) {
  const std::string name = first_value(s, "LineObjectName");
  if (name.empty()) return std::nullopt;
  const auto bytes = kelv_data::game::read_file(dir, name);
  if (!bytes) return std::nullopt;
  const auto unpacked = kelv_data::tbl::unpack(*bytes);
  if (!unpacked) return std::nullopt;
  auto lob = kelv_data::lob::Lob::parse(unpacked->data);
  if (!lob) return std::nullopt;
  return LineObject{std::move(lob->points), std::move(lob->pairs)};
}

// The centre of the points per axis, (min + max) / 2 over the values that are
// numbers (0 on an axis without one).
kelv_data::Vec3 centre_of(std::span<const kelv_data::Vec3> pts) {
  kelv_data::Vec3 c{};
  for (size_t a = 0; a < 3; ++a) {
    // The inverted start values stay inverted when no number is found, which the test below uses
    // to give 0. Values -2, 4 and NaN give a centre of 1.
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const auto& p : pts)
      if (!std::isnan(p[a])) lo = std::min(lo, p[a]), hi = std::max(hi, p[a]);
    c[a] = lo <= hi ? (lo + hi) / 2 : 0.0f;
  }
  return c;
}

std::optional<std::vector<uint8_t>> read_plain_file(const fs::path& file) {
  auto out = kelv_data::files::read_limited(file, kelv_data::files::GAME_FILE_CAP);
  if (!out) return std::nullopt;
  return std::move(*out);
}

}  // namespace

std::optional<CarInfo> read_car_info(const fs::path& game_dir, uint32_t n) {
  // Car numbers are padded to two digits (car03.car), track numbers are not (Track3.trk).
  const auto sheet = kelv_data::game::read_sheet(game_dir, fmt::format("Game/car{:02}.car", n));
  if (!sheet) return std::nullopt;
  const Sheet& s = *sheet;
  CarInfo c;
  c.number = n;
  c.name = joined(s, "CarName").value_or(fmt::format("car {}", n));
  c.division = u32_or(s, "Division", 0);
  c.top_speed = f32_or_0(s, "TopSpeed");
  c.acceleration = f32_or_0(s, "Acceleration");
  c.handling = f32_or_0(s, "Handling");
  c.gears = u32_or(s, "Gears", 0);
  c.weight = f32_or_0(s, "Weight");
  c.length = f32_or_0(s, "Length");
  c.width = f32_or_0(s, "Width");
  c.height = f32_or_0(s, "Height");
  // The model is read once for its three facts.
  if (const auto model = kelvview::scene::load_car_model(game_dir, n)) {
    c.paint_zones = kelvview::scene::colour_mask_of(*model);
    c.model_extent = kelvview::scene::extent_of(model->model);
    c.model_box = kelvview::scene::box_of(model->model);
  } else {
    c.paint_zones = {1, 1, 1};
    c.model_extent = kelvview::scene::DEFAULT_EXTENT;
    c.model_box = kelvview::scene::DEFAULT_BOX;
  }
  return c;
}

std::optional<TrackInfo> read_track_info(const fs::path& game_dir, uint32_t n) {
  const auto sheet = kelv_data::game::read_sheet(game_dir, fmt::format("Game/Track{}.trk", n));
  if (!sheet) return std::nullopt;
  const Sheet& s = *sheet;
  TrackInfo t;
  t.number = n;
  t.map_info = kelvview::scene::track_map_info(s);
  t.name = joined(s, "TrackName").value_or(fmt::format("track {}", n));
  t.division = u32_or(s, "Division", 0);
  t.laps = u32_or(s, "Laps", 3);
  t.cd_track = u32_or(s, "CDTrack", 0);
  t.map_fix = kelvview::scene::track_map_fix(first_value(s, "TrackMapName"));
  t.line_object = read_line_object(game_dir, s);
  // The shape keeps its initial value when the track's geometry does not load.
  if (auto track = kelv_sim::race::Track::load(game_dir, s)) t.shape = track->analyse();
  t.length = f32_or_0(s, "Length");
  t.location = joined(s, "Location").value_or("");
  // The same key is read twice: above as a number, here as the text as written, with any further
  // values.
  t.length_text = joined(s, "Length").value_or("");
  return t;
}

std::optional<SoundInfo> read_sound_info(const fs::path& file) {
  const auto bytes = read_plain_file(file);
  if (!bytes) return std::nullopt;
  const Sheet s = Sheet::parse(*bytes);
  SoundInfo h;
  h.name = first_value(s, "Name");
  h.sample_name = first_value(s, "SampleName");
  if (h.name.empty() || h.sample_name.empty()) return std::nullopt;
  // Sheets may write the sample path with backslashes, which are not separators on every platform.
  std::replace(h.sample_name.begin(), h.sample_name.end(), '\\', '/');
  h.volume_change = f32_or_0(s, "VolumeChange");
  h.pitch_change = f32_or_0(s, "PitchChange");
  return h;
}

std::vector<CarInfo> read_car_table(const fs::path& game_dir) {
  std::vector<CarInfo> out;
  // A number that does not read leaves no gap, so an index is not the number less one: without car
  // 4, car 5 sits at index 3. CarInfo::number keeps the file's number.
  for (uint32_t n = 1; n <= 10; ++n)
    if (auto c = read_car_info(game_dir, n)) out.push_back(std::move(*c));
  return out;
}

std::vector<TrackInfo> read_track_table(const fs::path& game_dir) {
  std::vector<TrackInfo> out;
  for (uint32_t n = 1; n <= 8; ++n)
    if (auto t = read_track_info(game_dir, n)) out.push_back(std::move(*t));
  return out;
}

std::optional<fs::path> next_horn_file(fs::directory_iterator& it) {
  while (it != fs::directory_iterator()) {
    // The path is copied before the step because advancing the iterator invalidates its entry. The
    // caller's iterator moves on, so the next call continues after this file.
    fs::path p = it->path();
    std::error_code ec;
    it.increment(ec);
    if (ec) it = fs::directory_iterator();  // a broken listing ends here
    if (kelv_data::num::eq_ignore_ascii_case(p.extension().string(), ".chf")) return p;
  }
  return std::nullopt;
}

std::vector<fs::path> horn_files(fs::directory_iterator& it) {
  std::vector<fs::path> out;
  while (auto p = next_horn_file(it)) out.push_back(std::move(*p));
  return out;
}

uint32_t horn_number(const fs::path& file) {
  // Lower case comes first so that the prefix test also matches "HORN".
  const std::string stem = kelv_data::text::lower(file.stem().string());
  std::string_view rest = stem;
  while (rest.starts_with("horn")) rest.remove_prefix(4);
  return kelv_data::num::parse_u32(rest, true).value_or(0);
}

std::vector<SoundInfo> read_horn_table(std::span<const fs::path> files) {
  std::vector<SoundInfo> out;
  for (const fs::path& f : files)
    if (auto h = read_sound_info(f)) out.push_back(std::move(*h));
  return out;
}

std::vector<SoundInfo> load_horn_table(const fs::path& game_dir) {
  const auto dir = kelv_data::game::find_ci(game_dir, "Sounds/CarHorns");
  if (!dir) return {};
  std::error_code ec;
  fs::directory_iterator it(*dir, ec);
  if (ec) return {};
  std::vector<fs::path> files = horn_files(it);
  // Directory order is unspecified, so the files are sorted by number, which puts horn10 after
  // horn2 where a text sort would not. Files with equal keys, such as those without a number, keep
  // their listing order.
  std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return horn_number(a) < horn_number(b);
  });
  return read_horn_table(files);
}

std::vector<std::string> nul_strings(kelv_data::Bytes bytes, size_t count) {
  std::vector<std::string> out;
  size_t start = 0;
  // Text after the last NUL is a piece too: "a", NUL, NUL, "b" gives "a", "" and "b". Fewer than
  // count pieces come back when the bytes run out.
  while (out.size() < count) {
    const auto nul = std::find(bytes.begin() + start, bytes.end(), uint8_t(0));
    const size_t end = size_t(nul - bytes.begin());
    out.push_back(kelv_data::bytes::latin1_string(bytes.subspan(start, end - start)));
    if (nul == bytes.end()) break;
    start = end + 1;
  }
  return out;
}

std::vector<std::string> car_names(std::span<const CarInfo> cars) {
  std::vector<std::string> out;
  for (const CarInfo& c : cars) out.push_back(c.name);
  return out;
}

void make_outlines(std::vector<TrackInfo>& tracks) {
  if (tracks.empty()) return;
  // One factor serves all tracks so that their relative sizes survive. If the first track reaches
  // 85 from its centre, the factor is 2, and a track reaching 40 comes out at 80.
  float f = 1.0f;
  if (const auto& first = tracks.front().line_object) {
    const auto c = centre_of(first->points);
    float m = 0.0f;
    for (const auto& p : first->points)
      for (size_t a = 0; a < 3; ++a) {
        const float v = std::fabs(p[a] - c[a]);
        if (v > m) m = v;  // NaN never compares greater
      }
    f = m > 0.0f ? TRACK_OUTLINE_SIZE / m : 0.0f;
  }
  for (TrackInfo& t : tracks) {
    if (!t.line_object) continue;
    const auto c = centre_of(t.line_object->points);
    // The outline is a copy and the line object stays unscaled, so a second call gives the same
    // result.
    t.outline = t.line_object->points;
    for (auto& p : t.outline)
      for (size_t a = 0; a < 3; ++a) p[a] = (p[a] - c[a]) * f;
  }
}

std::vector<std::string> credits(kelv_data::Bytes exe) {
  static constexpr std::string_view MARK = "Programming:";
  const auto at = std::search(exe.begin(), exe.end(), MARK.begin(), MARK.end());
  std::vector<std::string> out;
  if (at == exe.end()) return out;
  auto run = at;
  for (auto p = at; p != exe.end(); ++p) {
    // A run ends at a NUL; the empty runs between padding NULs are skipped.
    if (*p != 0) continue;
    if (p != run) {
      // Tested before the push, while back() is still the previous entry; the entry after
      // "Produced by:" is then the last one taken.
      const bool last = !out.empty() && out.back() == "Produced by:";
      out.push_back(kelv_data::bytes::latin1_string(kelv_data::Bytes(&*run, size_t(p - run))));
      if (last) return out;
    }
    run = p + 1;
  }
  return out;  // a last run without its NUL is dropped
}

std::vector<std::string> alt_credits(kelv_data::Bytes exe) {
  static constexpr std::string_view CODE = "Code:";
  constexpr size_t NAME = 9, MARKER = 5 + 1 + NAME + 1;
  for (auto at = exe.begin();; ++at) {
    at = std::search(at, exe.end(), CODE.begin(), CODE.end());
    // Covers both no match (0 bytes left) and a match too near the end for the 16-byte marker. It
    // also keeps the reads below, up to at[15], inside the bytes, and the loop's step from passing
    // the end.
    if (size_t(exe.end() - at) < MARKER) return {};
    const auto name = at + 6;
    // The search goes on after a "Code:" that lacks this exact layout. The pieces are split from
    // the marker itself, so the first is "Code:" and the second the nine-byte name.
    if (at[5] == 0 && std::find(name, name + NAME, uint8_t(0)) == name + NAME && name[NAME] == 0)
      return nul_strings(exe.subspan(size_t(at - exe.begin())), 12);
  }
}

std::array<StripRgb, STRIP_CELLS> colour_strip(std::optional<kelv_data::Bytes> palette) {
  std::array<StripRgb, STRIP_CELLS> out{};
  if (palette && palette->size() >= 768) {
    for (size_t k = 0; k < STRIP_CELLS; ++k) {
      // The strip runs backwards through the palette: cell 0 reads entry 255 at byte 765, cell 31
      // entry 224 at byte 672.
      const size_t at = (255 - k) * 3;
      out[k] = {(*palette)[at], (*palette)[at + 1], (*palette)[at + 2]};
    }
    return out;
  }
  // Only the first fifteen cells are written; the other seventeen stay black from the zero
  // initialisation.
  std::copy(STRIP_EXE.begin(), STRIP_EXE.end(), out.begin());
  return out;
}

}  // namespace kelvrun::front
