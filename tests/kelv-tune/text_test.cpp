// The tune text and tune.cfg, over the registry generated from the sample
// library (tests/kelv-tune/sample).
#include "kelv-tune/text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "kelv-data/appdata.hpp"
#include "kelv-tune/overrides.hpp"
#include "kelv-tune/registry.hpp"
#include "kelv-tune/sample/car.hpp"

namespace fs = std::filesystem;
namespace tune = kelv_tune::tune;
namespace car = sample_sim::car;
namespace race = sample_sim::race;

namespace {

// The cells and the shader overrides belong to the whole process, so a value set by one test would
// reach the next. Passing {} as the value drops an override.
void reset_all() {
  for (const tune::Tunable& t : kelv_tune::TUNABLES) t.revert();
  for (const auto& o : tune::wgsl_overrides()) tune::set_wgsl_override(o.file, o.constant, {});
}

class TuneTextTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  // Resetting afterwards as well keeps the defaults in place for tests that do not use this
  // fixture.
  void TearDown() override { reset_all(); }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(TuneTextTest, TunableLines) {
  // The value is the first word after the key, so 12 more words applies while 12#comment is not a
  // number. For this whole-number cell 12.5 rounds to 13, and true in lower case counts as 1. The
  // last text surrounds key and value with Unicode spaces; its digits are written as \x31\x32
  // because a plain 1 after \xa0 would be read as part of that escape.
  struct Case {
    const char* text;
    uint64_t steps;  // MAX_STEPS afterwards (default 10)
    bool applied;
  } cases[] = {
      {"MAX_STEPS 12", 10, false},
      {"sample_sim::car::MAX_STEPS 12", 12, true},
      {"sample_sim::car::MAX_STEPS 12.5", 13, true},
      {"sample_sim::car::MAX_STEPS +12", 12, true},
      {"sample_sim::car::MAX_STEPS 1.2e1", 12, true},
      {"sample_sim::car::MAX_STEPS -3", 10, false},  // below the documented range
      {"sample_sim::car::MAX_STEPS 41", 10, false},  // above it
      {"sample_sim::car::MAX_STEPS 40", 40, true},   // the bounds are inclusive
      {"sample_sim::car::MAX_STEPS nan", 10, false},
      {"sample_sim::car::MAX_STEPS inf", 10, false},
      {"sample_sim::car::MAX_STEPS twelve", 10, false},
      {"sample_sim::car::MAX_STEPS 12 more words", 12, true},
      {"sample_sim::car::MAX_STEPS 12#comment", 10, false},
      {"sample_sim::car::MAX_STEPS true", 1, true},
      {"sample_sim::car::MAX_STEPS TRUE", 10, false},
      {"sample_sim::car::MAX_STEPS", 10, false},
      {"sample_sim::car::max_steps 12", 10, false},
      {"\t\tsample_sim::car::MAX_STEPS 12\r\n", 12, true},
      {"\xe3\x80\x80sample_sim::car::MAX_STEPS\xc2\xa0\x31\x32\xe2\x80\x83", 12, true},
  };
  for (const Case& c : cases) {
    // Needed for each case, since a refused line leaves the cell alone and a 12 from the case
    // before would look like a wrong result.
    reset_all();
    auto r = tune::apply_text(c.text);
    EXPECT_EQ(tune::load_usize(car::MAX_STEPS), c.steps) << c.text;
    EXPECT_EQ(r.applied, c.applied ? 1u : 0u) << c.text;
    // A line that is neither blank nor a comment lands on exactly one side: it is counted as
    // applied or returned as text.
    EXPECT_EQ(r.not_applied.size(), c.applied ? 0u : 1u) << c.text;
  }
}

TEST_F(TuneTextTest, ValueOutsideRangeIsReportedLikeAnUnknownKey) {
  // "true" is 1, below the 2..64 range of ELEVATION_SAMPLES.
  auto r = tune::apply_text("sample_sim::race::ELEVATION_SAMPLES true\n");
  EXPECT_EQ(tune::load_usize(race::ELEVATION_SAMPLES), 16u);
  // The line comes back as written, without its line feed.
  EXPECT_EQ(r.not_applied, Lines{"sample_sim::race::ELEVATION_SAMPLES true"});
}

TEST_F(TuneTextTest, EveryValueTypeAndSameNameInTwoModules) {
  // CUT_DISTANCE exists in both modules, and the full key decides which cell is set.
  auto r = tune::apply_text(
      "sample_sim::car::MAX_STEP 0.01\n"
      "sample_sim::car::GRIP -1.5\n"
      "sample_sim::race::CUT_DISTANCE 100\n"
      "sample_sim::car::CUT_DISTANCE false\n");
  EXPECT_EQ(r.applied, 4u);
  EXPECT_EQ(tune::load_f32(car::MAX_STEP), 0.01f);
  EXPECT_EQ(tune::load_f64(car::GRIP), -1.5);
  EXPECT_EQ(tune::load_f32(race::CUT_DISTANCE), 100.0f);
  EXPECT_EQ(tune::load_f32(car::CUT_DISTANCE), 0.0f);
  // A tick of 0.05 over a longest step of 0.01 takes 5 substeps, below the cap of 10. The default
  // step of 1/120 would take 6, so the result shows that the new value is in use.
  EXPECT_FLOAT_EQ(car::substep(0.05f), 0.05f / 5);  // the sample reads the cell
}

TEST_F(TuneTextTest, LinesCommentsAndOrder) {
  auto r = tune::apply_text(
      "# sample_sim::car::MAX_STEPS 30\n"
      "   # sample_sim::car::MAX_STEPS 31\n"
      "\n"
      "  \t \r\n"
      "sample_sim::car::MAX_STEPS 20\n"
      "bogus line\r\n"
      "sample_sim::car::MAX_STEPS 21");  // the last line has no line feed
  // Both lines for MAX_STEPS count, though they set the same cell. Comments and blank lines count
  // on neither side.
  EXPECT_EQ(r.applied, 2u);
  EXPECT_EQ(tune::load_usize(car::MAX_STEPS), 21u);  // the later line wins
  EXPECT_EQ(r.not_applied, Lines{"bogus line"});
  EXPECT_EQ(tune::apply_text("").applied, 0u);
  EXPECT_TRUE(tune::apply_text("\n").not_applied.empty());
}

TEST_F(TuneTextTest, ShaderConstantLines) {
  // Here a shader line is judged by its form alone, not against the catalogue. Refused are an
  // empty constant name, a line without the double colon, a file that does not end in .wgsl and a
  // file part that itself holds a double colon.
  auto r = tune::apply_text(
      "shader.wgsl::SHADOW_WORLD 0.8\n"
      "src/x\\grass.wgsl::BLADE_MAX   1000u  \n"
      "post.wgsl::TINT vec3(1.0, 0.5, 0.0) # kept\n"
      "shader.wgsl:: 1\n"
      "shader.wgsl 1\n"
      "shader.wgs::X 1\n"
      "a::b.wgsl::X 1\n");
  EXPECT_EQ(r.applied, 3u);
  EXPECT_EQ(r.not_applied,
            (Lines{"shader.wgsl:: 1", "shader.wgsl 1", "shader.wgs::X 1", "a::b.wgsl::X 1"}));
  auto all = tune::wgsl_overrides();
  ASSERT_EQ(all.size(), 3u);
  // The overrides come back ordered by file, not in the order of the lines, and the file is cut to
  // its last component at either kind of slash.
  EXPECT_EQ(all[0].file, "grass.wgsl");
  EXPECT_EQ(all[0].value, "1000u");
  EXPECT_EQ(all[1].file, "post.wgsl");
  // A shader value is the whole rest of the line, trimmed at its ends, so inner spaces and the #
  // stay in it.
  EXPECT_EQ(all[1].value, "vec3(1.0, 0.5, 0.0) # kept");
  EXPECT_EQ(all[2].constant, "SHADOW_WORLD");
}

TEST_F(TuneTextTest, CfgTextValidatesShaderConstantsAgainstTheCatalogue) {
  auto lines = tune::apply_cfg_text(
      "shader.wgsl::SHADOW_WORLD 0.8\n"
      "crates/kelvview/src/shader.wgsl::NEON_HALO 3.0\n"
      "shader.wgsl::NO_SUCH 1\n"
      "post.wgsl::SHADOW_WORLD 0.8\n"
      "post.wgsl::GAMMA 2.2\n"
      "shader.wgsl::PACK_SPEC 1\n"
      "sample_sim::car::MAX_STEPS 12\n"
      "nothing here\n",
      "/cfg/tune.cfg", kelv_tune::TUNABLES, kelv_tune::CONSTANTS);
  // Of the eight lines, three known shader constants and one tunable stay active. The line refused
  // by its form is reported first, then the overrides dropped by the catalogue check, ordered by
  // file and constant and not by their place in the text.
  EXPECT_EQ(
      lines,
      (Lines{
          "tune: 4 tuning override(s) active from /cfg/tune.cfg",
          "tune: not applied (no such tunable here, or a bad value): nothing here",
          "tune: not applied (no such tunable here, or a bad value): post.wgsl::SHADOW_WORLD 0.8",
          "tune: not applied (no such tunable here, or a bad value): shader.wgsl::NO_SUCH 1",
          "tune: not applied (no such tunable here, or a bad value): shader.wgsl::PACK_SPEC 1",
      }));
  auto kept = tune::wgsl_overrides();
  // The dropped overrides are gone from the store too, not merely reported.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].file + "::" + kept[0].constant, "post.wgsl::GAMMA");
  EXPECT_EQ(kept[1].constant, "NEON_HALO");
  EXPECT_EQ(kept[2].constant, "SHADOW_WORLD");
}

TEST_F(TuneTextTest, EveryLineOfADroppedShaderConstantLeavesTheActiveCount) {
  // Lines count as applied one by one (two lines of one known constant count
  // twice, like two lines of one tunable); a dropped override takes back every
  // line that stored it, so the count never claims an override that is gone.
  auto lines = tune::apply_cfg_text(
      "shader.wgsl::NO_SUCH 1\n"
      "shader.wgsl::NO_SUCH 2\n"
      "shader.wgsl::SHADOW_WORLD 0.7\n"
      "crates/shader.wgsl::SHADOW_WORLD 0.8\n"
      "src/a/post.wgsl::SHADOW_WORLD 1\n"
      "post.wgsl::SHADOW_WORLD 2\n"
      "sample_sim::car::MAX_STEPS 12\n",
      "/cfg/tune.cfg", kelv_tune::TUNABLES, kelv_tune::CONSTANTS);
  // All seven lines are accepted at first. NO_SUCH then takes back two and the SHADOW_WORLD of
  // post.wgsl two, which leaves 3: both lines for shader.wgsl and the tunable. A dropped constant
  // is reported once, with its last value and the bare file name.
  EXPECT_EQ(
      lines,
      (Lines{
          "tune: 3 tuning override(s) active from /cfg/tune.cfg",
          "tune: not applied (no such tunable here, or a bad value): post.wgsl::SHADOW_WORLD 2",
          "tune: not applied (no such tunable here, or a bad value): shader.wgsl::NO_SUCH 2",
      }));
  // Clears what the first call stored, so the next count and the final check concern the second
  // text alone.
  reset_all();
  EXPECT_EQ(tune::apply_cfg_text("shader.wgsl::NO_SUCH 1\nshader.wgsl::NO_SUCH 2\n",
                                 "/cfg/tune.cfg", kelv_tune::TUNABLES, kelv_tune::CONSTANTS)
                .front(),
            "tune: 0 tuning override(s) active from /cfg/tune.cfg");
  EXPECT_TRUE(tune::wgsl_overrides().empty());
}

// tune.cfg end to end, in a scratch APPDATA.
class TuneCfgTest : public TuneTextTest {
 protected:
  fs::path dir;
  void SetUp() override {
    TuneTextTest::SetUp();
    // The process id and the test's name keep test processes that run at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("kelv_tune_cfg_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(dir);
    // The stream in write() creates no folders, so the program's folder has to exist beforehand.
    fs::create_directories(dir / "Kelvrun");
    ::setenv("APPDATA", dir.c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(dir);
    TuneTextTest::TearDown();
  }
  void write(const std::string& bytes) {
    // Binary mode passes the bytes through unchanged, which the tests with \r\n and with an
    // invalid byte rely on.
    std::ofstream(dir / "Kelvrun" / "tune.cfg", std::ios::binary) << bytes;
  }
  // Runs the real load and returns what it printed, as its report goes to standard output.
  std::string run() {
    ::testing::internal::CaptureStdout();
    tune::load_overrides();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(TuneCfgTest, PathIsInTheProgramFolderOfAppdata) {
  EXPECT_EQ(tune::cfg_path(), dir / "Kelvrun" / "tune.cfg");
}

TEST_F(TuneCfgTest, AppliesAndReports) {
  write("sample_sim::car::MAX_STEPS 12\r\nshader.wgsl::NO_SUCH 1\r\nMAX_STEPS 3\r\n");
  std::string path = (dir / "Kelvrun" / "tune.cfg").string();
  // The bare MAX_STEPS line is reported before NO_SUCH although it comes later in the file. The
  // carriage returns do not show up in the messages.
  EXPECT_EQ(run(), "tune: 1 tuning override(s) active from " + path +
                       "\ntune: not applied (no such tunable here, or a bad value): MAX_STEPS 3"
                       "\ntune: not applied (no such tunable here, or a bad value): "
                       "shader.wgsl::NO_SUCH 1\n");
  EXPECT_EQ(tune::load_usize(car::MAX_STEPS), 12u);
  EXPECT_TRUE(tune::wgsl_overrides().empty());
}

TEST_F(TuneCfgTest, EmptyFilePrintsTheCountLine) {
  // An existing but empty file still gets its count line, unlike a file that is absent.
  write("");
  EXPECT_EQ(run(), "tune: 0 tuning override(s) active from " +
                       (dir / "Kelvrun" / "tune.cfg").string() + "\n");
}

TEST_F(TuneCfgTest, SilentWithoutAReadableUtf8File) {
  EXPECT_EQ(run(), "");  // no file
  write("sample_sim::car::MAX_STEPS 12\n\xff\n");
  EXPECT_EQ(run(), "");  // not UTF-8
  // The first line was good on its own, yet nothing was applied: one invalid byte rejects the
  // whole file.
  EXPECT_EQ(tune::load_usize(car::MAX_STEPS), 10u);
  fs::remove(dir / "Kelvrun" / "tune.cfg");
  fs::create_directory(dir / "Kelvrun" / "tune.cfg");
  EXPECT_EQ(run(), "");  // a folder
}

// The steps build on each other, since each variable stays set for the checks below it. The order
// tried is APPDATA, then an absolute XDG_CONFIG_HOME, then .config under HOME.
TEST(CfgPath, FallsBackToXdgAndHome) {
  ::unsetenv("APPDATA");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(tune::cfg_path(), fs::path("/xdg/Kelvrun/tune.cfg"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the XDG rules ask
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(tune::cfg_path(), fs::path("/home/u/.config/Kelvrun/tune.cfg"));
  ::setenv("APPDATA", "", 1);  // empty counts as unset
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(tune::cfg_path(), fs::path("/home/u/.config/Kelvrun/tune.cfg"));
  ::unsetenv("HOME");
  // With none of the three variables usable there is no path at all, rather than a relative one.
  EXPECT_EQ(tune::cfg_path(), std::nullopt);
  ::setenv("APPDATA", "/roaming", 1);
  EXPECT_EQ(tune::cfg_path(), fs::path("/roaming/Kelvrun/tune.cfg"));
}

TEST(AppData, LocalFolderFallbacks) {
  namespace appdata = kelv_data::appdata;
  ::setenv("LOCALAPPDATA", "/local", 1);
  // This call adds the program's folder to the base, while local_appdata_dir below returns the
  // base alone.
  EXPECT_EQ(appdata::program_cache_dir(), fs::path("/local/Kelvrun"));
  ::unsetenv("LOCALAPPDATA");
  ::setenv("XDG_CACHE_HOME", "/cache", 1);
  EXPECT_EQ(appdata::local_appdata_dir(), fs::path("/cache"));
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("HOME", "/h", 1);
  // Without the two variables for the cache, the folder falls back to .cache under HOME.
  EXPECT_EQ(appdata::local_appdata_dir(), fs::path("/h/.cache"));
}
