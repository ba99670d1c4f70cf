// The lap analysis's folder listings, file dates and the notice of a file
// that could not be opened as a lap source.

#include <algorithm>

#include <sys/stat.h>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"

namespace kelvrun::menu_modern::analysis_data {

// Gives an empty string when no car has the number; if several share it, the first in the span
// wins.
std::string car_name_of(std::span<const front::CarInfo> cars, uint32_t id) {
  for (const auto& c : cars)
    if (c.number == id) return c.name;
  return {};
}

// Lists one folder without descending into subfolders. An absent folder or one that cannot be
// opened gives an empty list, so callers see no error. The extension is passed without its dot.
std::vector<fs::path> list_files(const std::optional<fs::path>& folder, std::string_view ext) {
  std::vector<fs::path> out;
  if (!folder) return out;
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (ec) return out;
  // The error-code form of increment does not throw: a failure midway ends the loop and the paths
  // found so far are still returned.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    const size_t dot = name.rfind('.');
    // The extension follows the last dot of a name longer than ".ext".
    if (dot == std::string::npos || dot == 0) continue;
    const std::string_view e = std::string_view(name).substr(dot + 1);
    if (e.size() != ext.size() || !kelv_data::num::eq_ignore_ascii_case(e, ext)) continue;
    out.push_back(p);
  }
  // Directory iteration has no defined order, so sorting makes the listing repeatable.
  std::stable_sort(out.begin(), out.end(),
                   [](const fs::path& a, const fs::path& b) { return a.compare(b) < 0; });
  return out;
}

// Turns seconds since 1970 into a UTC date by integer arithmetic, with no time zone applied. For
// 951782400, days is 11016, z 730484, era 4, doe 146096, yoe 399, doy 365 and mp 11, which gives
// 2000-02-29.
std::string civil_date(uint64_t seconds) {
  const int64_t days = int64_t(seconds / 86400);
  // Shifts day zero to 1 March of year 0, so a leap day falls at the end of its counted year.
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing: doe 1460 gives 1459 / 365 = 3, where a
  // plain division would already say 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February end a year counted from March, so they belong to the next calendar year.
  const int64_t year = era * 400 + yoe + (month <= 2 ? 1 : 0);
  return fmt::format("{}-{:02}-{:02}", year, month, day);
}

// A failed stat, or a time at or before 1970, gives an empty text and 0 instead of a date.
std::pair<std::string, uint64_t> file_date(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtime <= 0) return {"", 0};
  const uint64_t seconds = uint64_t(st.st_mtime);
  return {civil_date(seconds), seconds};
}

AnalysisNotice lap_source(const fs::path& path, const SourceError& error) {
  AnalysisNotice n;
  n.file = replays::file_name(path);
  switch (error.kind) {
    case SourceError::Kind::UnknownKind:
      n.kind = AnalysisNotice::Kind::NotUsable;
      n.damaged = false;
      break;
    case SourceError::Kind::Damaged:
      n.kind = AnalysisNotice::Kind::NotUsable;
      n.damaged = true;
      break;
    case SourceError::Kind::OlderPhysics:
      n.kind = AnalysisNotice::Kind::OlderPhysics;
      n.which = error.which;
      n.recorded = error.recorded;
      n.replayed = error.replayed;
      break;
    default:
      n.kind = AnalysisNotice::Kind::Failed;
      n.text = kelv_sim::lap_compare::describe_source_error(error);
      break;
  }
  return n;
}

}  // namespace kelvrun::menu_modern::analysis_data
