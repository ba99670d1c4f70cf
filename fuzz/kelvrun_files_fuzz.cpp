// One fuzz target for the readers of the files the player keeps and of the
// command line. The first byte picks the reader; the rest is the file (or the
// arguments, separated by NUL bytes). Readers must never crash, hang or
// allocate without bound; what they read must also write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/settings_file.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/main/options.hpp"
#include "kelvrun/stats.hpp"

namespace fs = std::filesystem;

namespace {

// A file of this process's own scratch folder holding the bytes.
fs::path scratch_file(std::string_view name, std::string_view bytes) {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kelv-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  const fs::path p = dir / std::string(name);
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
  switch (data[0] % 6) {
    case 0: settings(rest); break;
    case 1: stats(rest); break;
    case 2: hiscores(rest); break;
    case 3: league(rest); break;
    case 4: league_cfg(rest); break;
    default: command_line(rest); break;
  }
  return 0;
}
