#include "kelvrun/main/options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kelvrun::main;
using kelvrun::controls::KeyCode;
using kelvview::procgen::PaintFinish;
namespace render = kelvview::render;

namespace {

// Makes the search come back empty, which is the only way to reach the "no game found" message.
std::optional<std::filesystem::path> no_game() {
  return std::nullopt;
}
// A fixed path lets a test tell a folder that was found from one that was given, such as C:/game.
std::optional<std::filesystem::path> found_game() {
  return std::filesystem::path("/games/kelv");
}

Result<Options> parse(std::vector<std::string> args, GameFinder finder = found_game) {
  return parse_args(std::move(args), finder);
}

// A rejection is recorded as a non-fatal failure that shows the arguments and the message. The
// test then goes on with default options, so its later checks may fail too.
Options ok(std::vector<std::string> args) {
  auto r = parse(args);
  EXPECT_TRUE(r) << ::testing::PrintToString(args) << ": " << (r ? "" : r.error());
  return r ? *r : Options{};
}

// If the arguments are accepted after all, the empty string returned also fails the caller's
// comparison with a message.
std::string err(std::vector<std::string> args) {
  auto r = parse(args);
  EXPECT_FALSE(r) << ::testing::PrintToString(args);
  return r ? "" : r.error();
}

}  // namespace

TEST(Options, TableHoldsEveryOptionOnce) {
  const auto names = option_names();
  // The count is exact, so adding or removing an option means changing this number as well.
  EXPECT_EQ(names.size(), 125u);  // 124 long options and -h
  // The set drops repeats, so equal sizes prove that no name is listed twice.
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (std::string_view n : names) {
    EXPECT_GE(n.size(), 2u) << n;
    // The limit counts the dashes: --car-lod-distance is exactly 18 characters long.
    EXPECT_LE(n.size(), 18u) << n;
    if (n != "-h") {
      EXPECT_EQ(n.substr(0, 2), "--") << n;
    }
  }
  // Every option of the usage text is known; 85 options appear in it.
  std::set<std::string> in_usage;
  // Collects the option names by scanning the text itself. The set counts an option once, however
  // often the text mentions it.
  std::string_view u = USAGE;
  for (size_t i = u.find("--"); i != std::string_view::npos; i = u.find("--", i + 2)) {
    // A name runs on over letters, digits and single dashes, so --aa-render stays whole. The cast
    // to uint8_t matters because isalnum is undefined for negative char values.
    size_t j = i + 2;
    while (j < u.size() && (std::isalnum(uint8_t(u[j])) || u[j] == '-')) ++j;
    in_usage.emplace(u.substr(i, j - i));
  }
  // With 124 long options in the table, this leaves 39 that are accepted but not mentioned in the
  // usage text.
  EXPECT_EQ(in_usage.size(), 85u);
  for (const std::string& n : in_usage) EXPECT_TRUE(unique.count(n)) << n;
  // Messages that put the usage text after a first line add the line break themselves.
  EXPECT_EQ(USAGE.find('\n'), std::string_view::npos);
}

TEST(Options, DefaultsAndFolder) {
  Options o = ok({});
  EXPECT_EQ(o.game_dir, "/games/kelv");
  EXPECT_EQ(o.width, 1280u);
  EXPECT_EQ(o.height, 800u);
  EXPECT_EQ(o.car, 1u);
  EXPECT_EQ(o.track, 1u);
  // Tells the default track 1 apart from a track asked for; the Values test sees it turn true
  // after --track.
  EXPECT_FALSE(o.track_given);
  EXPECT_EQ(o.sim_seconds, 20.0f);
  EXPECT_FALSE(o.engine_sound_simulated);
  EXPECT_EQ(o.frame_hz, 60.0f);
  EXPECT_EQ(o.menu_time, 0.5f);
  EXPECT_EQ(o.hud_opts.scale, 100u);
  EXPECT_EQ(o.hud_opts.delta, 4u);
  // A folder given stands, in any order with the options, unchecked.
  Options a = ok({"C:/game", "--size", "640x400"});
  Options b = ok({"--size", "640x400", "C:/game"});
  EXPECT_EQ(a.game_dir, "C:/game");
  EXPECT_EQ(b.game_dir, "C:/game");
  EXPECT_EQ(a.width, 640u);
  EXPECT_EQ(b.height, 400u);
  EXPECT_EQ(ok({"--"}).game_dir.string(), "--");  // a lone double dash is positional
  // The double dash has already taken the folder's place, so x is one argument too many. The 22
  // characters compared are the first line with its line break; the usage text follows it.
  EXPECT_EQ(err({"--", "x"}).substr(0, 22), "unexpected argument x\n");
}

// Compares whole messages, so a change of wording, letter case or spacing in any of them fails
// here.
TEST(Options, Rejections) {
  const std::string usage(USAGE);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Arguments are handled from left to right and the first problem ends the parse: --help before a
  // bad --laps gives the usage text, after it the --laps message. An unknown option such as --foo
  // takes the folder's place, so the word after it is the one reported. Empty items count:
  // "1,2,3,4,5,6,7," has the eight fields --rev-meter wants and fails only on reading the last
  // one. Some values are put in lower case first, as "Turbo" shows, while screen, key and overlay
  // names must match exactly.
  const Case cases[] = {
      {{"-h"}, usage},
      {{"--help", "--laps", "0"}, usage},
      {{"--laps", "0", "--help"}, "--laps needs 1-99"},
      {{"--foo", "game"}, "unexpected argument game\n" + usage},
      {{"game", "--laps"}, "--laps needs a value"},
      {{"--shot", "races", "out.png"}, "unknown screen races"},
      {{"--shot", "race"}, "--shot needs a value"},
      {{"--shot", "Race", "x.png"}, "unknown screen Race"},
      {{"--size", "640X400"}, "--size WxH"},
      {{"--size", "x400"}, "bad width"},
      {{"--size", "640x"}, "bad height"},
      {{"--size", "640x400x2"}, "bad height"},
      {{"--car", "-7"}, "bad --car"},
      {{"--car", "7.0"}, "bad --car"},
      {{"--car", ""}, "bad --car"},
      {{"--track", "a"}, "bad --track"},
      {{"--sim-seconds", "ten"}, "bad --sim-seconds"},
      {{"--engine-sound", "Turbo"}, "--engine-sound: classic or simulated, not turbo"},
      {{"--rev-meter", "1,2,3"},
       "--rev-meter wants 8 values: glow,inner,alpha,spec,bloom,thickness,depth,roundness"},
      {{"--rev-meter", "1,2,3,4,5,6,7,x"}, "invalid digit found in string"},
      {{"--rev-meter", "1,2,3,4,5,6,7,"}, "cannot parse integer from empty string"},
      {{"--rev-meter", "1,2,3,4,5,6,7,99999999999"}, "number too large to fit in target type"},
      {{"--laps", "100"}, "--laps needs 1-99"},
      {{"--laps", "x"}, "--laps needs 1-99"},
      {{"--league-div", "4"}, "--league-div needs 0-3"},
      {{"--season-end", "0"}, "--season-end needs 1-7"},
      {{"--season-end", "8"}, "--season-end needs 1-7"},
      {{"--stats-page", "x"}, "--stats-page needs 0-3"},
      {{"--frame-hz", "0.5"}, "bad --frame-hz"},
      {{"--frame-hz", "1000.5"}, "bad --frame-hz"},
      {{"--frame-hz", "nan"}, "bad --frame-hz"},
      {{"--place", "1"}, "bad --place X,Z[,HEADING[,FROM_Y]]"},
      {{"--place", "1,2,3,4,5"}, "bad --place X,Z[,HEADING[,FROM_Y]]"},
      {{"--free-look", "1.5"}, "--free-look X,Y"},
      {{"--free-look", "1,2,3"}, "bad --free-look"},
      {{"--bench", "+"}, "invalid digit found in string"},
      {{"--difficulty", "Easy"}, "--difficulty easy|medium|hard|beginner"},
      {{"--sky", "stars"}, "unknown sky stars (classic or hdri)"},
      {{"--aa-render", "msaa:"}, "bad anti-aliasing strength  (2x, 4x, 8x, 16x or a percent)"},
      {{"--aa-render", "bad:bad"}, "bad anti-aliasing strength bad (2x, 4x, 8x, 16x or a percent)"},
      {{"--aa-render", "fxaa"}, "unknown anti-aliasing method fxaa"},
      {{"--aa-post", "taa:"}, "bad anti-aliasing strength  (2x, 4x, 8x, 16x or a percent)"},
      {{"--msaa", "-2"}, "invalid digit found in string"},
      {{"--msaa", ""}, "cannot parse integer from empty string"},
      {{"--view-distance", ""}, "cannot parse float from empty string"},
      {{"--sky-yaw", "1,5"}, "invalid float literal"},
      {{"--fog-tune", "start:20"},
       "--fog-tune takes key=value pairs (start=20,full=120,density=0.5,colour=sky; the keys of "
       "remaster/fog/trackNN.fog), got start:20"},
      {{"--car-colours", "1,2,3/4,5,6"}, "--car-colours needs 3 colours"},
      {{"--car-colours", "1,2/4,5,6/7,8,9"}, "--car-colours R,G,B/R,G,B/R,G,B"},
      {{"--car-colours", "300,0,0/4,5,6/7,8,9"}, "--car-colours R,G,B/R,G,B/R,G,B"},
      {{"--car-finish", "pearl,gloss"}, "--car-finish needs 1 or 3 finishes"},
      {{"--car-finish", "chrome"}, "--car-finish gloss|metallic|pearl[,F,F]"},
      {{"--hud-hide", "map,"}, "unknown --hud-hide element "},
      {{"--hud-map", "far"}, "unknown --hud-map value far"},
      {{"--hud-show", "Lives"}, "unknown --hud-show element Lives"},
      {{"--keys", "up,Enter"}, "--keys: unknown key Enter"},
      {{"--keys", "up, down"}, "--keys: unknown key  down"},
      {{"--compare", "a.krr"}, "--compare takes A,B"},
      {{"--analysis-overlay", "Drop"},
       "--analysis-overlay: unknown overlay Drop (working, drop, keep)"},
      {{"--grass", "tall"}, "unknown grass level tall (off|short|full|ultra)"},
      {{"--shadow-quality", "max"}, "unknown shadow quality max (low|medium|high|ultra)"},
      {{"--water-reflect", "all"}, "unknown water reflections all (sky|scene)"},
      {{"--trees", "yes"}, "unknown trees yes (on|off)"},
      {{"--texture-pack", " on"}, "unknown texture pack  on (on|off)"},
      {{"--light-shadows", "headlight"}, "unknown light shadows headlight"},
      {{"--glyphs", "switch"}, "unknown glyph set switch"},
      {{"--name-plates", "3d"}, "unknown name plates 3d"},
      {{"--menu-time", "soon"}, "bad --menu-time"},
      {{"--pause-hold", ""}, "bad --pause-hold"},
      {{"--lap-a", "-1"}, "bad --lap-a"},
  };
  // A mismatch does not stop the loop, so one run shows each case that differs.
  for (const Case& c : cases) EXPECT_EQ(err(c.args), c.message) << ::testing::PrintToString(c.args);
  // Calls parse directly because err uses the finder that succeeds. With no folder given and none
  // found, even an empty command line is rejected.
  EXPECT_EQ(
      parse({}, no_game).error(),
      "no game found here: put the program next to kelv.exe, or pass the install folder as an "
      "argument\n" +
          usage);
}

TEST(Options, Values) {
  Options o = ok({"--car", "+7", "--car", "3", "--car", "5", "--track", "2", "--sim-seconds", "1e1",
                  "--engine-sound", "SIMULATED", "--rev-meter", "500, 500, 500, 500, 500, 0, 0, 0",
                  "--size", "0x0", "--shot", "pausecam", "--x.png"});
  // A repeated option replaces the earlier value, so the last --car counts. The first one shows
  // that a leading plus sign is accepted.
  EXPECT_EQ(o.car, 5u);
  EXPECT_EQ(o.track, 2u);
  EXPECT_TRUE(o.track_given);
  EXPECT_EQ(o.sim_seconds, 10.0f);
  EXPECT_TRUE(o.engine_sound_simulated);
  // Numbers out of range are moved to the nearest limit instead of being rejected: 500 drops to
  // 400 or 200 depending on the position, and the zeros rise to 25, 1 and 110. The spaces after
  // the commas do no harm.
  EXPECT_EQ(*o.rev_meter, (std::array<uint32_t, 8>{400, 400, 200, 400, 400, 25, 1, 110}));
  // The parser lets a size of zero through; only text that is not a number is a bad width or
  // height.
  EXPECT_EQ(o.width, 0u);
  // Stops the test here on failure, since the next lines dereference the value.
  ASSERT_TRUE(o.shot);
  EXPECT_EQ(o.shot->screen, kelvrun::Screen::PauseCam);
  EXPECT_EQ(o.shot->png, "--x.png");  // a value is taken whatever it looks like

  Options r =
      ok({"--laps",     "+5",      "--league-div",  "3",           "--stats-page", "9",
          "--frame-hz", "1000",    "--place",       "10,20",       "--free-look",  " 1.5 , -2 ",
          "--skids",    "classic", "--name-plates", "transparent", "--sky",        "dome",
          "--halos",    "SMOOTH",  "--difficulty",  "beginner"});
  EXPECT_EQ(r.laps, 5u);
  EXPECT_EQ(r.league_div, 3u);
  EXPECT_EQ(r.stats_page, 9u);
  EXPECT_EQ(r.frame_hz, 1000.0f);
  // With only X and Z given, the heading becomes 0 and the fourth number 100.
  EXPECT_EQ(*r.place, (std::array<float, 4>{10, 20, 0, 100}));
  // Spaces around each number are dropped before it is read.
  EXPECT_EQ(*r.free_look, (std::array<float, 2>{1.5f, -2.0f}));
  EXPECT_EQ(*r.skids, (SkidMarks{true, false}));
  EXPECT_EQ(r.name_plates, 2);
  EXPECT_EQ(r.sky, 1);
  EXPECT_EQ(r.halos, 1);
  // The value is the place in the list easy, medium, hard, beginner, counted from 0.
  EXPECT_EQ(r.difficulty, 3);

  // clang-format off
  Options p = ok({"--aa-render", "ssaa:4X", "--aa-post", "fxaa:150", "--msaa", "4", "--no-msaa",
                  "--grass-range", "10", "--car-lod-distance", "0", "--fog-strength", "500",
                  "--hud-margin", "150", "--view-distance", "150", "--pause-hold", "2",
                  "--load-progress", "-1", "--light-shadows", "HEAD", "--car-finish", "pearl",
                  "--car-colours", "255,x,0,0/1,2,3/ 4 ,5,6", "--tonemap", "AgX"});
  // clang-format on
  EXPECT_EQ(*p.aa_render, (AaChoice<render::RenderAaKind>{render::RenderAaKind::Ssaa, 37}));
  // Multipliers and percents end up on one scale: 4X gave 37 above and 16x gives 87 below, while a
  // percent over 100 is cut to 100.
  EXPECT_EQ(*p.aa_post, (AaChoice<render::PostAaKind>{render::PostAaKind::Fxaa, 100}));
  // The later --no-msaa overrides the 4 and leaves one sample.
  EXPECT_EQ(p.msaa, 1u);
  // From here to the margin, each number lies outside its range and comes back as the nearest
  // limit: 10 rises to 50, 0 to 25, while 500 falls to 200 and 150 to 100.
  EXPECT_EQ(p.grass_range, 50u);
  EXPECT_EQ(p.car_lod_distance, 25u);
  EXPECT_EQ(p.fog_strength, 200u);
  EXPECT_EQ(p.hud_opts.margin, 100u);
  // The option is given in percent and stored as a factor, so 150 becomes 1.5.
  EXPECT_EQ(p.view_distance, 1.5f);
  // Held to at most 1, just as the -1 for the load progress is raised to 0.
  EXPECT_EQ(p.pause_hold, 1.0f);
  EXPECT_EQ(p.load_progress, 0.0f);
  EXPECT_EQ(p.light_shadows, render::LightShadows::Headlights);
  // A single finish is used for all three parts; two are rejected.
  EXPECT_EQ(*p.car_finish, (std::array<PaintFinish, 3>{PaintFinish::Pearl, PaintFinish::Pearl,
                                                       PaintFinish::Pearl}));
  // Items that are not byte values are dropped before the three are counted, so 255,x,0,0 still
  // makes a colour. By the same rule 300,0,0 is rejected, as only two numbers remain.
  EXPECT_EQ(*p.car_colours, (std::array<Rgb, 3>{Rgb{255, 0, 0}, Rgb{1, 2, 3}, Rgb{4, 5, 6}}));
  EXPECT_EQ(p.tonemap, render::Tonemap::Agx);
  EXPECT_EQ(ok({"--aa-post", "smaa:16x"}).aa_post->strength, 87u);
  // Switched off, the choice is present but has no strength, which is not the same as a strength
  // of 0.
  EXPECT_EQ(ok({"--aa-render", "off"}).aa_render->strength, std::nullopt);

  Options h = ok({"--hud-hide", "clocks,delta", "--hud-map", "Close,rotate", "--hud-show",
                  "live,sector-slow", "--keys", "up,enter", "--keys", "pady", "--sound-devices",
                  "A;;B;", "--compare", "a.krr,b.ghl,c", "--glyphs", "PS"});
  // The one word clocks clears all three flags, and hiding the delta sets it to 0 from its default
  // of 4. Elements not named, such as the cluster, stay on.
  EXPECT_EQ(h.hud_opts.clocks, (std::array<bool, 3>{false, false, false}));
  EXPECT_EQ(h.hud_opts.delta, 0u);
  EXPECT_TRUE(h.hud_opts.cluster);
  // One list sets two separate fields: Close picks the mode, in any letter case, and rotate sets
  // the flag.
  EXPECT_EQ(h.hud_opts.map_mode, 1);
  EXPECT_TRUE(h.hud_opts.map_rotate);
  EXPECT_TRUE(h.hud_opts.live);
  EXPECT_EQ(h.hud_sector, 1);
  // Unlike --car, a second --keys adds to the first, so the keys of both lists stand in the order
  // given.
  EXPECT_EQ(h.keys, (std::vector<KeyCode>{KeyCode::ArrowUp, KeyCode::Enter, KeyCode::F5}));
  // Empty names between or after the semicolons are left out.
  EXPECT_EQ(*h.sound_devices, (std::vector<std::string>{"A", "B"}));
  // Split at the first comma only, so the second name keeps any further commas.
  EXPECT_EQ(*h.compare, (std::pair<std::string, std::string>{"a.krr", "b.ghl,c"}));
  EXPECT_EQ(h.glyphs, kelvrun::controls::PadFamily::PlayStation);
}

TEST(Options, ListParsers) {
  // The lenient parser: an item that is not a byte is skipped and the rest keep their order.
  EXPECT_EQ(parse_u8_list("255, 128 ,x,0"), (std::vector<uint8_t>{255, 128, 0}));
  EXPECT_TRUE(parse_u8_list("").empty());
  EXPECT_TRUE(parse_u8_list(",,").empty());
  EXPECT_EQ(kelvview::procgen::parse_paint_finish("METALLIC"), PaintFinish::Metallic);
  EXPECT_EQ(kelvview::procgen::parse_paint_finish(" metallic"), std::nullopt);
  // The list parser trims each item before matching it, which the single-name parser above does
  // not do.
  EXPECT_EQ(
      *parse_finishes(" metallic,gloss ,Pearl"),
      (std::vector<PaintFinish>{PaintFinish::Metallic, PaintFinish::Gloss, PaintFinish::Pearl}));
  // A blank item makes the whole float list fail, where the byte list would skip it.
  EXPECT_FALSE(parse_f32_list("1,,2"));
  EXPECT_EQ(parse_u32_list("+1, 2").value(), (std::vector<uint32_t>{1, 2}));
  // Spaces are kept, since they may be part of a name.
  EXPECT_EQ(parse_name_list(" a ;b"), (std::vector<std::string>{" a ", "b"}));
}
