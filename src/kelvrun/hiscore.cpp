/*
 * Keeps ranked score tables and track records as fixed-size binary files. A table starts as the
 * defaults, has its file's bytes laid over them and is then sorted; callers ask time_place or
 * points_place for a rank, pass it to insert and then save, which writes only after an insert.
 * Track records go the same way through load_track_records, offer_race and save. The table and
 * record codecs share put_u32 and get_u32, and file writes go through write_file. split_deltas
 * compares a running race with those records without changing them.
 */
#include "kelvrun/hiscore.hpp"

#include <algorithm>
#include <fstream>
#include <limits>

#include <fmt/format.h>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelvrun/files.hpp"

namespace kelvrun::hiscore {

namespace {

using kelv_data::Result;

// Writes byte by byte, lowest first, so the files do not depend on the machine's byte order. The
// caller must have sized b to at least at + 4.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t get_u32(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  // The cast comes before the shift: a byte promoted to int and shifted by 24 could run into the
  // sign bit.
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

// Latin-1 bytes up to the first zero, as UTF-8.
std::string latin1_field(std::span<const uint8_t> b) {
  std::string s;
  for (uint8_t c : b) {
    if (c == 0) break;
    if (c < 0x80) {
      s.push_back(char(c));
    } else {
      // Latin-1 values equal code points, so two bytes are enough: 0xE9 becomes 0xC3 0xA9.
      s.push_back(char(0xC0 | (c >> 6)));
      s.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return s;
}

// The code points of UTF-8 text; a broken sequence gives U+FFFD for its
// first byte.
std::vector<uint32_t> code_points(std::string_view s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = uint8_t(s[i]);
    // n counts the continuation bytes still to come, and cp starts with the payload bits of the
    // lead byte.
    size_t n = 0;
    uint32_t cp = c;
    if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0)
        n = 1, cp = c & 0x1F;
      else if ((c & 0xF0) == 0xE0)
        n = 2, cp = c & 0x0F;
      else if ((c & 0xF8) == 0xF0)
        n = 3, cp = c & 0x07;
      else
        n = 4;  // not a lead byte
    }
    // The last continuation byte sits at i + n, so a sequence cut off by the end of the text fails
    // here before it is read.
    bool ok = n < 4 && i + n < s.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      const auto d = uint8_t(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // A broken sequence advances by one byte only, so what follows is decoded afresh: 0xC3 0x41
    // gives U+FFFD and then "A".
    i += ok ? n + 1 : 1;
  }
  return out;
}

// The first max characters of text as Latin-1 bytes at b[at..]; '?' for a
// character above U+00FF.
void put_latin1(std::vector<uint8_t>& b, size_t at, std::string_view text, size_t max) {
  // The limit counts characters, not UTF-8 bytes, so a cut never splits one. Nothing is written
  // after the text: the zero that ends the field comes from the caller's zeroed buffer.
  const auto cps = code_points(text);
  for (size_t i = 0; i < cps.size() && i < max; ++i)
    b[at + i] = cps[i] > 0xFF ? uint8_t('?') : uint8_t(cps[i]);
}

// At most max bytes of a file from offset; none when it cannot be opened.
std::optional<std::vector<uint8_t>> read_some(const fs::path& path, uint64_t offset, size_t max) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> buf(max);
  if (offset > 0) {
    in.seekg(std::streamoff(offset));
    if (!in) return std::vector<uint8_t>{};
  }
  in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(max));
  // A short file sets eofbit and failbit but not badbit, so it is kept and cut to the bytes that
  // arrived; only a real read error gives none.
  if (in.bad()) return std::nullopt;
  buf.resize(size_t(in.gcount()));
  return buf;
}

std::optional<fs::path> beside_settings(bool keep_data, std::string_view folder) {
  if (!keep_data) return std::nullopt;
  const auto settings = front::settings_path();
  if (!settings || !settings->has_parent_path()) return std::nullopt;
  return settings->parent_path() / folder;
}

Result<void> write_file(const fs::path& dir, std::string_view name,
                        const std::vector<uint8_t>& bytes) {
  const auto path = files::file_in(dir, name);
  if (!path) return std::unexpected(fmt::format("not a file name: {}", name));
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", dir.string(), ec.message()));
  if (auto r = kelv_data::files::write_replace(*path, bytes); !r)
    return std::unexpected(fmt::format("{}: {}", path->string(), r.error()));
  return {};
}

// The 64-bit product of two 32-bit values cannot overflow. 240,000 x 100 stays 24,000,000, while
// 240,000 x 20,000 is held at 4,294,967,295 instead of wrapping to a short time.
uint32_t saturating_mul(uint32_t a, uint32_t b) {
  const uint64_t p = uint64_t(a) * b;
  return p > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : uint32_t(p);
}

}  // namespace

std::string file_name(Kind kind, std::string_view track, uint32_t laps, uint8_t difficulty) {
  // The mask keeps the index inside the four letters for every difficulty; 4 gives "E" again.
  const char d = "EMHB"[difficulty & 3];
  // rank_in_order reads the leading "L" and "BL" of these names to choose its sort key, so a
  // changed prefix also changes how the table is ordered.
  switch (kind) {
    case Kind::BestLap:
      return fmt::format("BLMN00{}.KRI", track);
    case Kind::BestRace:
      return fmt::format("BRMN{:02}{}.KRI", laps, track);
    case Kind::SingleRace:
      return fmt::format("SR{}N{:02}{}.KRI", d, laps, track);
    case Kind::LeagueDiv3:
      return fmt::format("L{}3.KRI", d);
    case Kind::LeagueDiv23:
      return fmt::format("L{}2.KRI", d);
    case Kind::LeagueTotal:
      return fmt::format("L{}1.KRI", d);
  }
  return {};
}

std::optional<fs::path> hiscores_dir(bool keep_data) {
  return beside_settings(keep_data, "HiScores");
}
std::optional<fs::path> ghosts_dir(bool keep_data) {
  return beside_settings(keep_data, "Ghosts");
}
std::optional<fs::path> replays_dir(bool keep_data) {
  return beside_settings(keep_data, "Replays");
}
std::optional<fs::path> demos_dir(bool keep_data) {
  return beside_settings(keep_data, "Demos");
}

std::optional<fs::path> ghost_file(bool keep_data, std::string_view track, uint32_t car) {
  const auto dir = ghosts_dir(keep_data);
  if (!dir) return std::nullopt;
  // Only ASCII letters and digits pass, so the stem can hold no separator or dot and the file
  // stays in the folder: "Track 1!" with car 3 gives "Track1-car03.ghl".
  std::string stem;
  for (char c : track)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      stem.push_back(c);
  return *dir / fmt::format("{}-car{:02}.ghl", stem, car);
}

std::vector<uint8_t> encode(std::span<const HiscoreEntry> entries) {
  // Zeroing the whole table first pads the text fields and leaves missing entries empty; entries
  // past the tenth are ignored.
  std::vector<uint8_t> b(TABLE, 0);
  for (size_t i = 0; i < entries.size() && i < ENTRIES; ++i) {
    const HiscoreEntry& e = entries[i];
    const size_t at = ENTRY * i;
    put_u32(b, at, e.extra);
    put_latin1(b, at + 4, e.name, 23);
    put_latin1(b, at + 28, e.car, 15);
    put_u32(b, at + 44, e.points);
    put_u32(b, at + 48, e.best_lap_ms);
    put_u32(b, at + 52, e.time_ms);
  }
  return b;
}

std::vector<HiscoreEntry> decode(std::span<const uint8_t> bytes) {
  // Copying into a full-size buffer lets the loop read every field without bounds checks, and the
  // result has ENTRIES entries whatever the input length.
  std::vector<uint8_t> b(TABLE, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), TABLE), b.begin());
  const std::span<const uint8_t> s(b);
  std::vector<HiscoreEntry> out;
  for (size_t i = 0; i < ENTRIES; ++i) {
    const size_t at = ENTRY * i;
    // The values follow the member order of HiscoreEntry, not the file's: extra is stored first
    // but comes third here.
    out.push_back({latin1_field(s.subspan(at + 4, 24)), latin1_field(s.subspan(at + 28, 16)),
                   get_u32(s, at), get_u32(s, at + 44), get_u32(s, at + 48), get_u32(s, at + 52)});
  }
  return out;
}

HiscoreTable default_table(const fs::path& game_dir, uint32_t factor) {
  HiscoreTable t;
  std::optional<std::vector<uint8_t>> bytes;
  if (const auto exe = kelv_data::game::find_ci(game_dir, "kelv.exe"))
    bytes = read_some(*exe, DEFAULTS_AT, TABLE);
  // A partial read is refused as a whole, so default entries are never a mix of both sources.
  if (bytes && bytes->size() == TABLE)
    t.entries = decode(*bytes);
  else
    t.entries.assign(ENTRIES, HiscoreEntry{"", "", 0, 0, DEFAULT_TIME_MS, DEFAULT_TIME_MS});
  // Only time_ms is scaled; best_lap_ms remains the time of one lap. With factor 3 a built-in
  // entry has a time of 720,000 ms and a best lap of 240,000 ms.
  for (HiscoreEntry& e : t.entries) e.time_ms = saturating_mul(e.time_ms, factor);
  return t;
}

HiscoreTable load(const fs::path& game_dir, const std::optional<fs::path>& dir,
                  std::string_view name, uint32_t factor) {
  HiscoreTable t = default_table(game_dir, factor);
  if (!dir) return t;
  const auto path = files::file_in(*dir, name);
  if (!path) return t;
  const auto file = read_some(*path, 0, TABLE);
  if (!file) return t;
  // The defaults are turned back into bytes so that a short file can replace just its own part. A
  // 100-byte file supplies entry 1 and the extra, name and car of entry 2, whose points and times
  // stay the defaults. Times from the file are not multiplied by the factor. The copy fits because
  // read_some returns at most TABLE bytes.
  std::vector<uint8_t> b = encode(t.entries);
  std::copy(file->begin(), file->end(), b.begin());
  t.entries = decode(b);
  // The place functions stop at the first worse entry, so they need a sorted table. Sorting here
  // leaves changed false and so causes no write by itself.
  rank_in_order(t.entries, name);
  return t;
}

void rank_in_order(std::vector<HiscoreEntry>& entries, std::string_view name) {
  if (name.starts_with("L")) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const HiscoreEntry& a, const HiscoreEntry& b) { return a.points > b.points; });
    return;
  }
  // A time of 0 is an empty entry: it stays behind every real time.
  const bool lap = name.starts_with("BL");
  // The key is 64 bits wide so that an empty entry sorts even behind a saturated time of
  // 4,294,967,295 ms.
  const auto key = [&](const HiscoreEntry& e) {
    const uint32_t ms = lap ? e.best_lap_ms : e.time_ms;
    return ms == 0 ? UINT64_MAX : uint64_t(ms);
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const HiscoreEntry& a, const HiscoreEntry& b) { return key(a) < key(b); });
}

void HiscoreTable::insert(uint32_t place, HiscoreEntry entry) {
  // Place 0, the answer of the place functions for a result that did not qualify, ends here and
  // leaves the table unchanged.
  if (place < 1 || place > ENTRIES) return;
  // In a table shorter than the place asked for, the entry is appended instead of inserted past
  // the end.
  const size_t at = std::min<size_t>(place - 1, entries.size());
  entries.insert(entries.begin() + std::ptrdiff_t(at), std::move(entry));
  if (entries.size() > ENTRIES) entries.resize(ENTRIES);
  changed = true;
}

kelv_data::Result<void> HiscoreTable::save(const fs::path& dir, std::string_view name) const {
  // changed is not cleared by a save, so a second call writes the same table again.
  if (!changed) return {};
  return write_file(dir, name, encode(entries));
}

// The comparison is strict, so an equal time ranks behind the entry already there: 60,000 against
// 59,000, 60,000 and 61,000 gives place 3. The entries must be sorted by the field that lap
// selects.
uint32_t time_place(std::span<const HiscoreEntry> entries, uint32_t ms, bool lap) {
  for (size_t i = 0; i < entries.size(); ++i)
    if ((lap ? entries[i].best_lap_ms : entries[i].time_ms) > ms) return uint32_t(i + 1);
  return 0;
}

// Equal points also rank behind the older entry, and 0 points never earn a place.
uint32_t points_place(std::span<const HiscoreEntry> entries, uint32_t points) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].points < points) return uint32_t(i + 1);
  return 0;
}

std::vector<bool> default_flags(std::span<const HiscoreEntry> entries,
                                std::span<const HiscoreEntry> defaults) {
  std::vector<bool> out;
  // An entry counts as a default only if all its fields match, so defaults must have been made
  // with the same factor as the table.
  for (const HiscoreEntry& e : entries)
    out.push_back(std::find(defaults.begin(), defaults.end(), e) != defaults.end());
  return out;
}

HiscoreResult result(Kind kind, bool lap, uint32_t place, const HiscoreTable& before,
                     const HiscoreTable& after, const HiscoreTable& defaults) {
  HiscoreResult r;
  r.table = after.entries;
  r.is_default = default_flags(after.entries, defaults.entries);
  r.place = place;
  r.lap = lap;
  r.kind = kind;
  // The old table is consulted because in the new one the top entry may be the one just inserted.
  // Displacing a default entry is not beating a record; with no defaults given, any previous top
  // entry counts as real.
  const bool top_was_real =
      !before.entries.empty() &&
      (defaults.entries.empty() || std::find(defaults.entries.begin(), defaults.entries.end(),
                                             before.entries[0]) == defaults.entries.end());
  r.beat_record = top_was_real && place == 1 && lap;
  return r;
}

std::optional<LapRecord> decode_lap_record(std::span<const uint8_t> b) {
  if (b.size() != CL_SIZE) return std::nullopt;
  LapRecord lap{get_u32(b, 0), {}};
  for (size_t i = 0; i < 4; ++i) lap.splits[i] = get_u32(b, 4 + 4 * i);
  return lap;
}

std::optional<RaceRecord> decode_race_record(std::span<const uint8_t> b, uint32_t laps) {
  if (b.size() != CR_SIZE) return std::nullopt;
  RaceRecord race{get_u32(b, 4), {}};
  // Row j starts at byte 8 + 20 j, so the third row is at 48. The limit of CR_LAPS keeps the last
  // read at byte 547 of 564.
  for (size_t j = 0; j < std::min<size_t>(laps, CR_LAPS); ++j) {
    LapRow row;
    for (size_t v = 0; v < 5; ++v) row[v] = get_u32(b, 8 + 20 * j + 4 * v);
    race.laps.push_back(row);
  }
  return race;
}

TrackRecords load_track_records(const std::optional<fs::path>& dir, std::string_view track,
                                uint32_t laps) {
  TrackRecords r;
  if (!dir) return r;
  // One byte past the size tells a long file from an exact one.
  if (const auto path = files::file_in(*dir, fmt::format("{}.CL", track)))
    if (const auto b = read_some(*path, 0, CL_SIZE + 1)) r.lap = decode_lap_record(*b);
  if (const auto path = files::file_in(*dir, fmt::format("{}{:02}.CR", track, laps)))
    if (const auto b = read_some(*path, 0, CR_SIZE + 1)) r.race = decode_race_record(*b, laps);
  return r;
}

std::vector<LapRow> TrackRecords::lap_rows(std::span<const std::optional<uint32_t>> t,
                                           uint32_t laps, uint32_t race_ms) {
  const auto at = [&](size_t i) -> uint32_t { return i < t.size() && t[i] ? *t[i] : 0; };
  std::vector<LapRow> rows;
  // The file holds CR_LAPS rows; keeping no more makes a record read back
  // the same as it was offered.
  for (size_t j = 1; j <= laps && j <= CR_LAPS; ++j) {
    // s is the index of the lap's start. For lap 2 it is 4, so the row holds t[8], t[4], t[5],
    // t[6], t[7]; if that is the last lap, race_ms replaces t[8].
    const size_t s = 4 * (j - 1);
    rows.push_back({j == laps ? race_ms : at(4 * j), at(s), at(s + 1), at(s + 2), at(s + 3)});
  }
  return rows;
}

bool TrackRecords::offer_race(std::span<const std::optional<uint32_t>> times, uint32_t laps,
                              uint32_t race_ms) {
  // An equal time keeps the old record. A faster race replaces total and rows together, so the
  // rows belong to the race that set the time.
  if (race && race->race_ms <= race_ms) return false;
  race = RaceRecord{race_ms, lap_rows(times, laps, race_ms)};
  return true;
}

kelv_data::Result<void> TrackRecords::save(const fs::path& dir, std::string_view track,
                                           uint32_t laps) const {
  // The lap file is written first, and an error there returns before the race file is touched.
  if (lap) {
    std::vector<uint8_t> b(CL_SIZE, 0);
    put_u32(b, 0, lap->lap_ms);
    for (size_t i = 0; i < 4; ++i) put_u32(b, 4 + 4 * i, lap->splits[i]);
    if (auto r = write_file(dir, fmt::format("{}.CL", track), b); !r) return r;
  }
  if (race) {
    std::vector<uint8_t> b(CR_SIZE, 0);
    put_u32(b, 4, race->race_ms);
    for (size_t j = 0; j < race->laps.size() && j < CR_LAPS; ++j)
      for (size_t v = 0; v < 5; ++v) put_u32(b, 8 + 20 * j + 4 * v, race->laps[j][v]);
    if (auto r = write_file(dir, fmt::format("{}{:02}.CR", track, laps), b); !r) return r;
  }
  return {};
}

SplitDeltas split_deltas(const TrackRecords& records, std::span<const std::optional<uint32_t>> t,
                         size_t k) {
  SplitDeltas d;
  if (k < 1) return d;
  // lap counts from 0 and p runs from 1 to 4, where 4 is the lap's end: k = 6 gives lap 1, p = 2,
  // and k = 8 gives lap 1, p = 4.
  const size_t lap = (k - 1) / 4, p = k - 4 * lap;
  // Times are widened to signed 64 bits because a delta is negative when the current race is
  // ahead.
  const auto at = [&](size_t i) -> std::optional<int64_t> {
    if (i < t.size() && t[i]) return int64_t(*t[i]);
    return std::nullopt;
  };
  const auto tk = at(k), start = at(4 * lap);
  if (!tk || !start) return d;
  const int64_t s = *tk - *start;

  // Finds the fastest earlier lap of this race with both ends timed; the first one wins a tie. On
  // the first lap there is none, so own_best stays empty.
  std::optional<size_t> best;
  int64_t best_ms = 0;
  for (size_t j = 0; j < lap; ++j) {
    const auto a = at(4 * j), b = at(4 * j + 4);
    if (!a || !b) continue;
    if (!best || *b - *a < best_ms) best = j, best_ms = *b - *a;
  }
  if (best) {
    // Compares the same checkpoint in both laps, each measured from its own start. The start read
    // again here was found present in the loop above.
    if (const auto cp = at(4 * *best + p)) d.own_best = s - (*cp - *at(4 * *best));
  }
  // splits[0] belongs to the lap's start, so p = 1 to 3 index the array directly and the lap's end
  // takes lap_ms.
  if (records.lap)
    d.lap_record = s - int64_t(p == 4 ? records.lap->lap_ms : records.lap->splits[p]);
  if (records.race && lap < records.race->laps.size()) {
    const LapRow& row = records.race->laps[lap];
    // This delta compares time since the race began, hence tk and not s. A row holds the end first
    // and then the start, so checkpoint p is at p + 1.
    d.race_record = *tk - int64_t(p == 4 ? row[0] : row[p + 1]);
  }
  return d;
}

}  // namespace kelvrun::hiscore
