// One fuzz target for the readers of the files the player keeps and of the
// command line. The first byte picks the reader; the rest is the file (or the
// arguments, separated by NUL bytes; or the track record files; or the track
// names of the unlock marks). Readers must never crash, hang or allocate
// without bound; what they read must also write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kelvrun/files.hpp"
#include "kelvrun/game/settings_file.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/main/options.hpp"
#include "kelvrun/stats.hpp"

namespace fs = std::filesystem;

namespace {

// This process's own scratch folder.
const fs::path& scratch_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kelv-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A file of the scratch folder holding the bytes.
fs::path scratch_file(std::string_view name, std::string_view bytes) {
  const fs::path p = scratch_dir() / std::string(name);
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
  return p;
}

void settings(std::string_view text) {
  static const uint32_t cars[] = {1, 2, 5, 10}, tracks[] = {1, 3};
  kelvrun::front::Settings s;
  kelvrun::front::read_settings_text(s, text, {cars, tracks, 3});
  const std::string written = kelvrun::front::settings_text(s, cars, tracks);
  kelvrun::front::Settings again;
  kelvrun::front::read_settings_text(again, written, {cars, tracks, 3});
}

void stats(std::string_view text) {
  namespace st = kelvrun::stats;
  const st::DrivingStats s = st::from_text(text);
  // What the reader keeps, the writer writes and the reader reads back.
  if (st::from_text(st::to_text(s)) != s) std::abort();
}

void hiscores(std::string_view bytes) {
  namespace hs = kelvrun::hiscore;
  const auto b = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (const char* name : {"BLMN00Oval.KRI", "SRMN03Oval.KRI", "LM3.KRI"}) {
    std::vector<hs::HiscoreEntry> entries = hs::decode(b);
    hs::rank_in_order(entries, name);
    if (entries.size() != hs::ENTRIES) std::abort();
    if (hs::encode(entries).size() != hs::TABLE) std::abort();
  }
}

void league(std::string_view bytes) {
  namespace lg = kelvrun::league;
  std::vector<lg::Profile> profiles(2);
  profiles[0].nick = "Ace";
  profiles[1].nick = "Bo";
  const auto l = lg::parse_league(profiles, lg::Profile::defaults(), scratch_file("x.LGF", bytes));
  if (l && l->places.size() != lg::PLACES) std::abort();
}

void league_cfg(std::string_view bytes) {
  (void)kelvrun::league::read_last_league(scratch_file("league.cfg", bytes));
}

// The lap count (first byte), the lap record file's length (second byte),
// that file, then the race record file, both of track "Oval": what loads is
// what the decoders give, the race keeps a row per lap up to the file's, the
// split deltas stay in their lists, and what loads saves and loads back.
void track_records(std::string_view bytes) {
  namespace hs = kelvrun::hiscore;
  if (bytes.size() < 2) return;
  const uint32_t laps = uint8_t(bytes[0]) % 40;
  const std::string_view cl = bytes.substr(2, std::min<size_t>(uint8_t(bytes[1]), bytes.size()));
  const std::string_view cr = bytes.substr(2 + cl.size());
  const fs::path& dir = scratch_dir();
  scratch_file("Oval.CL", cl);
  scratch_file(fmt::format("Oval{:02}.CR", laps), cr);
  const auto span = [](std::string_view v) {
    return std::span(reinterpret_cast<const uint8_t*>(v.data()), v.size());
  };
  const hs::TrackRecords r = hs::load_track_records(dir, "Oval", laps);
  if (r.lap != hs::decode_lap_record(span(cl))) std::abort();
  if (r.race != hs::decode_race_record(span(cr), laps)) std::abort();
  if (r.race && r.race->laps.size() != std::min<size_t>(laps, hs::CR_LAPS)) std::abort();
  std::vector<std::optional<uint32_t>> times(4 * size_t(laps) + 1);
  for (size_t i = 0; i < times.size(); ++i) times[i] = uint32_t(1000 * i);
  for (size_t k = 0; k <= times.size(); ++k) (void)hs::split_deltas(r, times, k);

  const fs::path again = dir / "again";
  fs::remove_all(again);
  if (!r.save(again, "Oval", laps)) std::abort();
  const hs::TrackRecords back = hs::load_track_records(again, "Oval", laps);
  if (back.lap != r.lap || back.race != r.race) std::abort();
}

// Track names separated by NUL bytes, each one's first byte saying whether a
// season end marks it: the marks read back are exactly the ones written, and
// no file lands anywhere but directly in the League folder.
void unlock_marks(std::string_view bytes) {
  namespace lg = kelvrun::league;
  const fs::path root = scratch_dir() / "marks";
  fs::remove_all(root);
  const fs::path dir = root / "League";
  fs::create_directories(dir);
  std::vector<std::string> names;
  std::set<fs::path> written;
  size_t at = 0;
  while (at < bytes.size() && names.size() < 64) {
    const size_t end = std::min(bytes.find('\0', at), bytes.size());
    const std::string_view part = bytes.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const std::string name(part.substr(1));
    names.push_back(name);
    if ((part[0] & 1) && lg::write_unlock_flag(dir, name)) {
      const auto file = kelvrun::files::file_in(dir, name + ".FLG");
      if (!file) std::abort();  // a mark written where no mark is looked for
      written.insert(*file);
    }
  }
  const std::vector<uint8_t> marks = lg::read_unlock_marks(dir, names);
  if (marks.size() != names.size()) std::abort();
  for (size_t i = 0; i < names.size(); ++i) {
    const auto file = kelvrun::files::file_in(dir, names[i] + ".FLG");
    if (marks[i] != (file && written.contains(*file) ? 1 : 0)) std::abort();
  }
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    if (e.path().parent_path() != dir && e.path() != dir) std::abort();
}

void command_line(std::string_view bytes) {
  std::vector<std::string> args;
  size_t at = 0;
  while (at <= bytes.size()) {
    const size_t end = std::min(bytes.find('\0', at), bytes.size());
    args.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  auto none = []() -> std::optional<fs::path> { return std::nullopt; };
  (void)kelvrun::main::parse_args(std::move(args), none);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 8) {
    case 0: settings(rest); break;
    case 1: stats(rest); break;
    case 2: hiscores(rest); break;
    case 3: league(rest); break;
    case 4: league_cfg(rest); break;
    case 6: track_records(rest); break;
    case 7: unlock_marks(rest); break;
    default: command_line(rest); break;
  }
  return 0;
}
