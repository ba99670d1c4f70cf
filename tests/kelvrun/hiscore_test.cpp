/*
 * Checks the high-score tables and the track record files down to their bytes, along with the
 * ranking and split-time rules built on them. A table starts from defaults, read from the game's
 * executable or built in, and load() lays the score file over them. insert() then marks the table
 * as changed, which save() needs before it writes anything. Places count from 1, and 0 means no
 * place, in the functions that find a place as well as in insert(). Track records take a separate
 * path: offer_race() builds the lap rows, and save() and load_track_records() carry them through
 * two fixed-size files.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "kelvrun/hiscore.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::hiscore;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line-end translation away from the bytes being compared.
std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An output stream does not create folders, so the parent is made first. The temporary stream
// closes at the end of its statement, so the file is complete when this returns.
void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The argument order differs from the fields, which run name, car, extra, points, best lap and
// race time.
HiscoreEntry entry(std::string name, uint32_t lap, uint32_t time, uint32_t points = 0) {
  return {std::move(name), "Car", 0, points, lap, time};
}

// A sparse kelv.exe of exactly DEFAULTS_AT + TABLE bytes whose default table
// has entries "D0".."D9" with times 100, 200, ...
std::vector<HiscoreEntry> write_exe(const fs::path& game, uint64_t size = DEFAULTS_AT + TABLE) {
  std::vector<HiscoreEntry> table;
  for (uint32_t i = 0; i < ENTRIES; ++i)
    table.push_back({"D" + std::to_string(i), "Cab", 7, i, 1000 * (i + 1), 100 * (i + 1)});
  fs::create_directories(game);
  std::ofstream out(game / "KELV.EXE", std::ios::binary);
  const auto bytes = encode(table);
  // Seeking past the start leaves a gap that reads as zeros, so only the table at DEFAULTS_AT has
  // content.
  out.seekp(std::streamoff(DEFAULTS_AT));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffered bytes before the resize. A later flush could write past the cut
  // and undo a size chosen to be too short.
  out.close();
  fs::resize_file(game / "KELV.EXE", size);
  return table;
}

}  // namespace

// Race names carry a two-digit lap count and the track, and difficulty 3 gives SRBN where 1 gives
// SRMN. Best-lap names use 00 whatever the laps, and league names hold only the difficulty letter
// and division.
TEST(Hiscore, FileNames) {
  struct Case {
    Kind kind;
    uint32_t laps;
    uint8_t difficulty;
    const char* name;
  } cases[] = {
      {Kind::BestRace, 3, 2, "BRMN03Oval.KRI"},   {Kind::BestRace, 3, 0, "BRMN03Oval.KRI"},
      {Kind::SingleRace, 3, 3, "SRBN03Oval.KRI"}, {Kind::SingleRace, 12, 1, "SRMN12Oval.KRI"},
      {Kind::BestLap, 7, 2, "BLMN00Oval.KRI"},    {Kind::LeagueDiv3, 3, 1, "LM3.KRI"},
      {Kind::LeagueDiv23, 3, 2, "LH2.KRI"},       {Kind::LeagueTotal, 3, 0, "LE1.KRI"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name(c.kind, "Oval", c.laps, c.difficulty), c.name);
}

TEST(Hiscore, EncodeCutsNamesAndReplacesWideCharacters) {
  // Names are cut to 23 characters and cars to 15. Text is stored with one byte per character, so
  // the euro sign has no place in it.
  const std::vector<HiscoreEntry> in = {
      {std::string(30, 'n'), std::string(20, 'c'), 5, 6, 7, 8},
      {"J\xc3\xb6rg \xe2\x82\xac", "Z", 0, 0, 1, 2},  // ö stays, € becomes '?'
  };
  // Two entries still encode to a full table of ten.
  const auto bytes = encode(in);
  ASSERT_EQ(bytes.size(), TABLE);
  const auto out = decode(bytes);
  ASSERT_EQ(out.size(), ENTRIES);
  EXPECT_EQ(out[0], (HiscoreEntry{std::string(23, 'n'), std::string(15, 'c'), 5, 6, 7, 8}));
  EXPECT_EQ(out[1].name, "J\xc3\xb6rg ?");
  // An entry takes 56 bytes and its name starts 4 bytes in, so this is the second character of the
  // second name, ö as a single Latin-1 byte.
  EXPECT_EQ(bytes[56 + 4 + 1], 0xF6);
  EXPECT_EQ(out[2], HiscoreEntry{});  // missing entries are zero bytes
}

TEST(Hiscore, DefaultTableFromTheExecutableOrBuiltIn) {
  kelv_test::TempDir dir;
  // No executable, or one a byte too short: ten empty entries of 4:00.000, times scaled.
  for (uint64_t size : {uint64_t(0), DEFAULTS_AT + TABLE - 1}) {
    // Size 0 writes no executable at all, which makes the first pass the missing-file case.
    if (size) write_exe(dir.path(), size);
    // The last argument multiplies the race time but not the best lap: 240000 * 5 = 1200000.
    const HiscoreTable t = default_table(dir.path(), 5);
    ASSERT_EQ(t.entries.size(), ENTRIES);
    EXPECT_EQ(t.entries[9], (HiscoreEntry{"", "", 0, 0, 240000, 1200000}));
    EXPECT_EQ(default_table(dir.path(), 100).entries[0].time_ms, 24000000u);
  }
  const auto table = write_exe(dir.path());
  HiscoreTable t = default_table(dir.path(), 3);
  EXPECT_EQ(t.entries[1].name, "D1");
  // D1 has a stored time of 200, and 200 * 3 = 600.
  EXPECT_EQ(t.entries[1].time_ms, 600u);
  EXPECT_EQ(t.entries[1].best_lap_ms, 2000u);  // never scaled
  EXPECT_EQ(t.entries[1].extra, 7u);
  EXPECT_FALSE(t.changed);
  // Saturates instead of wrapping.
  EXPECT_EQ(default_table(dir.path(), 0x7fffffff).entries[9].time_ms, 0xffffffffu);
}

TEST(Hiscore, LoadLaysTheFileOverTheDefaults) {
  kelv_test::TempDir game, scores;
  const auto defaults = write_exe(game.path());
  const std::vector<HiscoreEntry> saved = {entry("A", 1, 2), entry("B", 3, 4), entry("C", 5, 6)};
  const auto full = encode(saved);
  struct Case {
    size_t size;
    std::vector<HiscoreEntry> expect;  // first three entries
  };
  // A 100-byte file covers entry 1 and 100 - 56 = 44 bytes of entry 2. That reaches through extra,
  // name and car, while points, best lap and time keep their defaults.
  auto second = defaults[1];
  second.name = "B";  // the first 44 bytes of entry 2 come from the file
  second.extra = 0;
  second.car = "Car";
  const Case cases[] = {
      {0, {defaults[0], defaults[1], defaults[2]}},
      {100, {saved[0], second, defaults[2]}},
      {560, {saved[0], saved[1], saved[2]}},
      {600, {saved[0], saved[1], saved[2]}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b(full.begin(), full.begin() + std::min(c.size, full.size()));
    // For the 600-byte case this appends 40 bytes of filler after the table, which load() must
    // ignore.
    b.resize(c.size, 0xAB);
    write_bytes(scores.path() / "BLMN00Oval.KRI", b);
    const HiscoreTable t = load(game.path(), scores.path(), "BLMN00Oval.KRI", 1);
    ASSERT_EQ(t.entries.size(), ENTRIES) << c.size;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(t.entries[i], c.expect[i]) << c.size << " " << i;
    // A full-length file replaces the defaults even where its entries are empty, so the fourth
    // entry is blank and not D3.
    if (c.size == 560) {
      EXPECT_EQ(t.entries[3], HiscoreEntry{});
    }
  }
  // No folder, a missing file or a name that would leave the folder: the defaults.
  EXPECT_EQ(load(game.path(), std::nullopt, "x.KRI", 1).entries, defaults);
  EXPECT_EQ(load(game.path(), scores.path(), "none.KRI", 1).entries, defaults);
  write_bytes(scores.path() / "sub" / "x.KRI", full);
  // The path leads to a score file that exists and differs from the defaults, so getting the
  // defaults shows that the name itself was refused.
  EXPECT_EQ(load(game.path(), scores.path(),
                 "../" + scores.path().filename().string() + "/BLMN00Oval.KRI", 1)
                .entries,
            defaults);
}

// A damaged table is shown in rank order, every entry kept.
TEST(Hiscore, LoadPutsADamagedTableInRankOrder) {
  kelv_test::TempDir game, scores;
  write_exe(game.path());
  // The three keys order these entries differently. B has zero times, which rank behind real ones,
  // and C has the largest 32-bit points value, which must rank first and not be taken as negative.
  const std::vector<HiscoreEntry> saved = {entry("A", 900, 50, 3), entry("B", 0, 0, 9),
                                           entry("C", 100, 70, 4294967295u),
                                           entry("D", 300, 20, 1)};
  const auto names = [](const HiscoreTable& t) {
    std::string s;
    for (size_t i = 0; i < 4; ++i) s += t.entries[i].name;
    return s;
  };
  // The file name selects the key: BL ranks by best lap (100, 300, 900), BR and SR by race time
  // (20, 50, 70), and LM by points, highest first. B's zero times put it behind even the Z
  // entries, so it is missing from the first three results.
  for (const auto& [file, order] : {std::pair{"BLMN00Oval.KRI", "CDAZ"},
                                    {"BRMN03Oval.KRI", "DACZ"},
                                    {"SRMN03Oval.KRI", "DACZ"},
                                    {"LM3.KRI", "CBAD"}}) {
    std::vector<HiscoreEntry> ten = saved;
    ten.resize(ENTRIES, entry("Z", 5000, 5000));
    write_bytes(scores.path() / file, encode(ten));
    const HiscoreTable t = load(game.path(), scores.path(), file, 1);
    ASSERT_EQ(t.entries.size(), ENTRIES);
    EXPECT_EQ(names(t), order) << file;
  }
}

TEST(Hiscore, PlaceRulesAndInsertion) {
  std::vector<HiscoreEntry> e;
  // Best laps run from 100 to 1000, times from 1000 to 10000 and points from 50 down to 5.
  for (uint32_t i = 0; i < 10; ++i)
    e.push_back(entry("E" + std::to_string(i), 100 * (i + 1), 1000 * (i + 1), 50 - 5 * i));
  EXPECT_EQ(time_place(e, 3000, false), 4u);  // equal to the third: after it
  EXPECT_EQ(time_place(e, 2999, false), 3u);
  // Slower than the tenth time of 10000, so there is no place.
  EXPECT_EQ(time_place(e, 20000, false), 0u);
  // The flag switches the comparison to best laps, where 50 beats the leading 100.
  EXPECT_EQ(time_place(e, 50, true), 1u);
  EXPECT_EQ(points_place(e, 45), 3u);  // equal points go after
  EXPECT_EQ(points_place(e, 0), 0u);

  HiscoreTable t{e, false};
  // Places outside 1 to 10 leave the table alone and unmarked, so a result of 0 can be passed on
  // without a check.
  t.insert(0, entry("X", 1, 1));
  t.insert(11, entry("X", 1, 1));
  EXPECT_FALSE(t.changed);
  EXPECT_EQ(t.entries, e);
  t.insert(1, entry("X", 1, 1));
  EXPECT_TRUE(t.changed);
  ASSERT_EQ(t.entries.size(), 10u);
  EXPECT_EQ(t.entries[0].name, "X");
  EXPECT_EQ(t.entries[1].name, "E0");
  EXPECT_EQ(t.entries[9].name, "E8");  // the tenth fell out
}

TEST(Hiscore, SaveOnlyWhenChangedAndResult) {
  kelv_test::TempDir game, root;
  const auto defaults = write_exe(game.path());
  const fs::path dir = root.path() / "a" / "HiScores";
  HiscoreTable t = load(game.path(), dir, "BLMN00Oval.KRI", 1);
  // Saving an unchanged table succeeds without touching the disk; not even the folder appears.
  ASSERT_TRUE(t.save(dir, "BLMN00Oval.KRI"));
  EXPECT_FALSE(fs::exists(dir));
  // result() compares the table before and after the insertion, so the copy must be taken first.
  const HiscoreTable before = t;
  // A lap of 500 beats the best default of 1000 and takes place 1.
  const uint32_t place = time_place(t.entries, 500, true);
  t.insert(place, entry("Me", 500, 0));
  ASSERT_TRUE(t.save(dir, "BLMN00Oval.KRI"));
  EXPECT_EQ(file_bytes(dir / "BLMN00Oval.KRI"), encode(t.entries));
  // No temporary file may remain beside the finished one.
  EXPECT_FALSE(fs::exists(dir / "BLMN00Oval.KRI.tmp"));
  EXPECT_FALSE(t.save(dir, "../escape.KRI"));

  const HiscoreTable defs = default_table(game.path(), 1);
  HiscoreResult r = result(Kind::BestLap, true, place, before, t, defs);
  EXPECT_EQ(r.place, 1u);
  EXPECT_FALSE(r.beat_record);  // the displaced top entry was a default one
  // Nine defaults have moved down a row and are still recognised, so the check cannot go by row
  // number alone.
  EXPECT_EQ(r.is_default,
            (std::vector<bool>{false, true, true, true, true, true, true, true, true, true}));
  // Beating a real entry at the top.
  HiscoreTable after = t;
  after.insert(1, entry("Me2", 400, 0));
  // This time the displaced top entry is "Me", which is not a default, so it counts as a beaten
  // record.
  EXPECT_TRUE(result(Kind::BestLap, true, 1, t, after, defs).beat_record);
  EXPECT_FALSE(result(Kind::BestRace, false, 1, t, after, defs).beat_record);
}

TEST(Hiscore, TrackRecordFiles) {
  kelv_test::TempDir dir;
  TrackRecords rec;
  rec.lap = LapRecord{60000, {0, 15000, 30000, 45000}};
  // Race times at the checkpoints, four to a lap, plus the finish: 2 * 4 + 1 = 9 values. The
  // seventh was never recorded.
  const std::vector<std::optional<uint32_t>> t = {1000, 2000,         3000, 4000, 5000,
                                                  6000, std::nullopt, 8000, 9000};
  EXPECT_TRUE(rec.offer_race(t, 2, 9500));
  // A row holds the lap's end and then its four checkpoint times. The last lap ends at the given
  // race time, 9500, not at the listed 9000, and the missing time becomes 0.
  EXPECT_EQ(rec.race->laps,
            (std::vector<LapRow>{{5000, 1000, 2000, 3000, 4000}, {9500, 5000, 6000, 0, 8000}}));
  EXPECT_FALSE(rec.offer_race(t, 2, 9500));  // an equal time keeps the record
  ASSERT_TRUE(rec.save(dir.path() / "HiScores", "Oval", 2));
  EXPECT_EQ(fs::file_size(dir.path() / "HiScores" / "Oval.CL"), CL_SIZE);
  EXPECT_EQ(fs::file_size(dir.path() / "HiScores" / "Oval02.CR"), CR_SIZE);
  const TrackRecords back = load_track_records(dir.path() / "HiScores", "Oval", 2);
  EXPECT_EQ(back.lap, rec.lap);
  EXPECT_EQ(back.race, rec.race);

  // Wrong sizes count as absent; a 30-lap race reads 27 rows.
  auto cr = file_bytes(dir.path() / "HiScores" / "Oval02.CR");
  // The file has the same size whatever the lap count, so a copy under another count is still
  // accepted.
  write_bytes(dir.path() / "HiScores" / "Oval30.CR", cr);
  EXPECT_EQ(load_track_records(dir.path() / "HiScores", "Oval", 30).race->laps.size(), 27u);
  cr.pop_back();
  write_bytes(dir.path() / "HiScores" / "Oval02.CR", cr);
  EXPECT_FALSE(load_track_records(dir.path() / "HiScores", "Oval", 2).race);
  EXPECT_FALSE(load_track_records(std::nullopt, "Oval", 2).lap);
  EXPECT_FALSE(load_track_records(dir.path(), "../HiScores/Oval", 2).lap);
  EXPECT_FALSE(rec.save(dir.path(), "a/b", 2));
  // A 30-lap race keeps the 27 rows its file can hold.
  const std::vector<std::optional<uint32_t>> many(121, 7u);
  // Thirty laps of four checkpoints and the finish make 30 * 4 + 1 = 121 times.
  EXPECT_EQ(TrackRecords::lap_rows(many, 30, 9).size(), CR_LAPS);
}

TEST(Hiscore, RecordDecodersTakeExactSizesOnly) {
  std::vector<uint8_t> cl(CL_SIZE, 0), cr(CR_SIZE, 0);
  // Differing byte values make a swapped field or a wrong byte order visible.
  for (size_t i = 0; i < cl.size(); ++i) cl[i] = uint8_t(i + 1);
  for (size_t i = 0; i < cr.size(); ++i) cr[i] = uint8_t(i * 7);
  // Reads a little-endian number by hand, so the expected values do not depend on the decoder
  // under test.
  const auto u32 = [](const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  };
  EXPECT_EQ(decode_lap_record(cl),
            (LapRecord{u32(cl, 0), {u32(cl, 4), u32(cl, 8), u32(cl, 12), u32(cl, 16)}}));
  // The counts lie on both sides of the 27-row limit and include zero, where there is no last row
  // to look at.
  for (uint32_t laps : {0u, 1u, 27u, 28u, 99u}) {
    const auto race = decode_race_record(cr, laps);
    ASSERT_TRUE(race) << laps;
    EXPECT_EQ(race->race_ms, u32(cr, 4));
    ASSERT_EQ(race->laps.size(), std::min<size_t>(laps, CR_LAPS));
    if (laps > 0) {
      // Rows start at byte 8 and take 20 bytes each, with the fifth value 16 bytes in. For 27 rows
      // that is 8 + 20 * 26 + 16 = 544.
      EXPECT_EQ(race->laps.back()[4], u32(cr, 8 + 20 * (race->laps.size() - 1) + 16)) << laps;
    }
  }
  // One byte too few or too many is refused, and so is the size of the other record type.
  for (size_t size : {size_t(0), CL_SIZE - 1, CL_SIZE + 1, CR_SIZE}) {
    std::vector<uint8_t> b(size, 1);
    EXPECT_FALSE(decode_lap_record(b)) << size;
  }
  for (size_t size : {size_t(0), CL_SIZE, CR_SIZE - 1, CR_SIZE + 1}) {
    std::vector<uint8_t> b(size, 1);
    EXPECT_FALSE(decode_race_record(b, 3)) << size;
  }
}

TEST(Hiscore, SplitDeltas) {
  TrackRecords rec;
  // Lap record splits count from the start of the lap, while the race record's rows below count
  // from the start of the race.
  rec.lap = LapRecord{40000, {0, 9000, 19000, 29000}};
  rec.race = RaceRecord{0, {{40000, 0, 10000, 20000, 30000}, {80000, 40000, 50000, 60000, 70000}}};
  // Lap 0: 0..40000 (slow), lap 1: 40000..76000 (fast), lap 2: 76000..114000.
  const std::vector<std::optional<uint32_t>> t = {0,     11000, 21000, 31000, 40000,  49000, 58000,
                                                  67000, 76000, 86000, 95000, 104000, 114000};
  // Index k is checkpoint k % 4 of lap k / 4. The three deltas compare with the fastest earlier
  // lap, the lap record and the race record; a negative value means faster.
  struct Case {
    size_t k;
    SplitDeltas want;
  } cases[] = {
      {1, {std::nullopt, 11000 - 9000, 11000 - 10000}},
      {4, {std::nullopt, 0, 0}},
      {5, {9000 - 11000, 9000 - 9000, 49000 - 50000}},  // lap 1, checkpoint 1
      {6, {18000 - 21000, 18000 - 19000, 58000 - 60000}},
      {12, {38000 - 36000, 38000 - 40000, std::nullopt}},  // against lap 1, the faster
      {13, {}},                                            // beyond the list
  };
  for (const Case& c : cases) EXPECT_EQ(split_deltas(rec, t, c.k), c.want) << c.k;
  EXPECT_EQ(split_deltas(TrackRecords{}, t, 6).lap_record, std::nullopt);
}
