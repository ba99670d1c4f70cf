// Body recipes: line syntax, value readers and their messages, the records,
// the limits, the built-in texts and the loader's fallbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen::bodyfile;

const std::string BODY =
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0";

std::string error_of(const std::string& text) {
  const auto r = parse(text);
  return r ? std::string("(parsed)") : r.error();
}

TEST(BodyRecipe, BodyLineAlone) {
  const auto r = parse(BODY);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->bevel, 0.015f);
  EXPECT_EQ(r->segments, 3u);
  EXPECT_EQ(r->bevel_tol, 0.001f);
  EXPECT_EQ(r->smooth_deg, 10.0f);
  EXPECT_EQ(r->arch_step_deg, 7.5f);
  EXPECT_EQ(r->arch_clearance, 0.035f);
  EXPECT_EQ(r->arch_lip, 0.02f);
  EXPECT_EQ(r->drop, 0.0f);
  EXPECT_EQ(r->centre, 0.0f);
  EXPECT_EQ(r->refine.step, 0.0f);
  EXPECT_FALSE(r->refine.seams);
  EXPECT_TRUE(r->pushes.empty() && r->lamps.empty() && r->smooth.empty());
  EXPECT_FALSE(r->glass || r->mirror_glass || r->splitter || r->wing || r->fins || r->exhaust);
  EXPECT_FALSE(r->wants_carbon());
}

TEST(BodyRecipe, LinesCommentsAndLineEnds) {
  // CRLF reads like LF; comments may follow a record; line numbers count
  // every line.
  const auto crlf = parse("# Kelvrun body v1: test\r\n\r\n" + BODY + " # lowered later\r\n" +
                          "Push lo=0,0,0 hi=1,1,1 by=0,0.01,0\r\n");
  ASSERT_TRUE(crlf) << crlf.error();
  EXPECT_EQ(crlf->pushes.size(), 1u);
  EXPECT_EQ(error_of("#\n\n" + BODY + "\r\nPush lo=0,0,0 by=0,0,0\r\n"), "line 4: Push: needs hi=");
  // A value may hold '='; the key is cut at the first.
  EXPECT_EQ(error_of(BODY + "\nGlass rgb=1,2,3 frame=0.1 inset=0.1 tint=0.5 x=a=b"),
            "line 2: Glass: unknown key 'x'");
  // The Body line may stand anywhere.
  const auto last = parse("Refine step=0.04\n" + BODY);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->refine.step, 0.04f);
}

TEST(BodyRecipe, LineAndReaderMessages) {
  struct Case {
    std::string line;
    std::string message;  // of line 2, after "line 2: "
  };
  const Case cases[] = {
      {"Lamp lo=1,2,3 lo=1,2,3", "Lamp: lo given twice"},
      {"Lamp lo 1,2,3", "Lamp: 'lo' is not key=value"},
      {"Foo", "Foo: unknown record"},
      {"push lo=0,0,0 hi=0,0,0 by=0,0,0", "push: unknown record"},
      {"Mirror lo=0,0,0 hi=1,1,1 =1", "Mirror: unknown key ''"},
      {"Mirror lo=0,0,0 hi=1,1,1 zeta=1 alpha=2", "Mirror: unknown key 'alpha'"},
      {"Mirror lo=0,0,0 hi=1,1,1 b=1 B=2 ab=3", "Mirror: unknown key 'B'"},
      {"Mirror lo=1,x hi=1,1,1", "Mirror: bad number 'x' for lo"},
      {"Mirror lo=1,2 hi=1,1,1", "Mirror: lo needs 3 numbers"},
      {"Mirror lo=1,2,3, hi=1,1,1", "Mirror: bad number '' for lo"},
      {"Mirror lo=0x10,0,0 hi=1,1,1", "Mirror: bad number '0x10' for lo"},
      {"Fins xs= z0=0 z1=1 depth=0.1 thickness=0.01 carbon=0", "Fins: bad number '' for xs"},
      {"Fins xs=1;2; z0=0 z1=1 depth=0.1 thickness=0.01 carbon=0", "Fins: bad number '' for xs"},
      {"Fins xs=1,2 z0=0 z1=1 depth=0.1 thickness=0.01 carbon=0", "Fins: xs needs 1 numbers"},
      {"Fins xs=0.3 z0=0 z1=1 depth=0.1 thickness=0.01 carbon=Yes",
       "Fins: bad flag 'Yes' for carbon (0 or 1)"},
      {"MirrorGlass rgb=red",
       "MirrorGlass: rgb=red: texture-name tags are not supported yet (#171 G0)"},
      {"MirrorGlass rgb=12,34", "MirrorGlass: rgb needs 3 numbers"},
      {"Splitter edge=0,0,0 reach=0.1 depth=0.1 thickness=0.01 nose=-3 taper=0.1 carbon=0",
       "Splitter: bad number '-3' for nose"},
      {"Splitter edge=0,0,0 reach=0.1 depth=0.1 thickness=0.01 nose=3.0 taper=0.1 carbon=0",
       "Splitter: bad number '3.0' for nose"},
      {"Push", "Push: needs lo="},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(BODY + "\n" + c.line), "line 2: " + c.message) << c.line;
}

TEST(BodyRecipe, ValueReaders) {
  const auto r = parse(BODY +
                       "\nMirrorGlass rgb=12,300,-4"
                       "\nSplitter edge=0,0,1;1,0,1 reach=1e-3 depth=.5 thickness=5. nose=+3 "
                       "taper=-inf carbon=true"
                       "\nWing span=1 chord=0.3 thickness=0.02 y=1 z=-2 angle_deg=nan plate=0 "
                       "pylon_x=0.3 pylon_width=0.02 pylon_thickness=0.01 carbon=yes"
                       "\nFoil from=230,230,230;255,112,0 lo=0,0,0 hi=1,1,1 le=0,1,0 te=0,1,-1 "
                       "thickness=0.12 camber=-0.05 step=0 struts=0.3,0 strut_chord=0.2 "
                       "strut_width=0.01"
                       "\nPaint from=254.9,-3,+nan lo=0,0,0 hi=1,1,1 like=1,1,1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r->mirror_glass, (Tag{12, 255, 0}));
  EXPECT_EQ(r->splitter->reach, 0.001f);
  EXPECT_EQ(r->splitter->depth, 0.5f);
  EXPECT_EQ(r->splitter->thickness, 5.0f);
  EXPECT_EQ(r->splitter->nose, 3u);
  EXPECT_TRUE(std::isinf(r->splitter->taper) && r->splitter->taper < 0);
  EXPECT_TRUE(r->splitter->carbon);
  EXPECT_TRUE(std::isnan(r->wing->angle_deg));
  ASSERT_EQ(r->foils.size(), 1u);
  EXPECT_EQ(r->foils[0].from, (std::vector<Tag>{{230, 230, 230}, {255, 112, 0}}));
  EXPECT_EQ(r->paints[0].from, (Tag{254, 0, 0}));
  EXPECT_TRUE(r->wants_carbon());
  EXPECT_EQ(colour_tags({{300, -5, 10}}), (std::vector<Tag>{{255, 0, 10}}));
}

TEST(BodyRecipe, RecordChecks) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string smooth_tail = " max_deg=50 from=1,1,1 step=0.025 loose=0";
  const Case cases[] = {
      {"# only comments\n\n", "no Body line"},
      {"Push lo=0,0,0 hi=1,1,1 by=0,0,0", "no Body line"},
      {BODY + "\n#\n#\n#\n#\n#\n#\n#\nBody", "line 9: Body: given twice"},
      {BODY + "\nLed pts=0,0 repeat=1 step=0,0 style=bar width=0.01 margin=0 clip=0 halo=0",
       "line 2: Led: needs a Lamp line before it"},
      {BODY + "\nSplit a=0,0,0 b=1,0,0 c=0.5,0,0", "line 2: Split: needs a Thicken line before it"},
      {BODY + "\n\n\nWarp by=0,0,0.05 x=0.7,0;0.7,1", "line 4: Warp: x= needs rising coordinates"},
      {BODY + "\nWarp by=0,0,0.05 x=0.7,0;0.85,1 y=1,0;0,1 z=1,0;0,1",
       "line 2: Warp: y= needs rising coordinates"},
      {BODY + "\nWarp by=0,0,0.05 x=0.7,0;0.85,1 z=nan,1;1,1",
       "line 2: Warp: z= needs rising coordinates"},
      {BODY + "\nSlice lo=0,0,0 hi=1,1,1 axis=X at=0", "line 2: Slice: bad axis 'X' (x, y or z)"},
      {BODY + "\nSlice lo=0,0,0 hi=1,1,1 axis=xy", "line 2: Slice: bad axis 'xy' (x, y or z)"},
      {BODY + "\nSmooth lo=0,0,0;1,1,1 hi=1,1,1" + smooth_tail,
       "line 2: Smooth: Smooth: lo lists 2 boxes, hi 1"},
      {BODY + "\nSmooth lo=0,0,0;0,0,0;0,0,0 hi=1,1,1;1,1,1;1,1,1 round=0.1;0.2" + smooth_tail,
       "line 2: Smooth: Smooth: round lists 2 values for 3 boxes"},
      {BODY + "\nSmooth lo=0,0,0 hi=1,1,1 round=0.1 max_deg=50;60 from=1,1,1 step=0.025 loose=0",
       "line 2: Smooth: Smooth: max_deg lists 2 values for 1 boxes"},
      {BODY + "\nPaint from=1,1,1 lo=0,0,0 hi=1,1,1 like=2,2,2 rgb=1,1,1",
       "line 2: Paint: unknown key 'rgb'"},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=Leds led_inset=0",
       "line 2: Lamp: unknown kind 'Leds' (projectors, reflector, leds)"},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=leds led_inset=0 count=2",
       "line 2: Lamp: unknown key 'count'"},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=projectors count=2 radius=0.02 "
              "rows=1 span=0.6 led_inset=0",
       "line 2: Lamp: needs floor="},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=projectors count=2 radius=0.02 "
              "rows=1 span=0.6 floor=dark led_inset=0",
       "line 2: Lamp: floor=dark: texture-name tags are not supported yet (#171 G0)"},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=leds led_inset=0\nLed pts=0,0 "
              "repeat=1 step=0,0 style=rim width=0.01 gap=0.01 margin=0 clip=0 halo=0",
       "line 3: Led: needs closed="},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=leds led_inset=0\nLed pts=0,0 "
              "repeat=1 step=0 style=bar width=0.01 margin=0 clip=0 halo=0",
       "line 3: Led: step needs 2 numbers"},
      {BODY + "\nLamp from=1,1,1 frame=0 inset=0 tint=1 kind=leds led_inset=0\nLed pts=0,0 "
              "repeat=1 step=0,0 style=Bar width=0.01 margin=0 clip=0 halo=0",
       "line 3: Led: unknown style 'Bar' (dots, bar, rim)"},
      {BODY + "\nVent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 kind=hex "
              "radius=0.01 wall=0.003 blades=0 level=1",
       "line 2: Vent: unknown key 'level'"},
      {BODY + "\nVent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 kind=grid",
       "line 2: Vent: unknown kind 'grid' (plain, slats, hex, louvres)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(BodyRecipe, RecordsKeepOrderAndLastWins) {
  const std::string lamp = "Lamp from=1,1,1 frame=0 inset=0 tint=1 kind=leds led_inset=0";
  const std::string led =
      "Led pts=0,0 repeat=1 step=0,0 style=bar width=0.01 margin=0 clip=0 halo=";
  const auto r = parse(
      "Refine step=0.04 seams=1\nRefine step=0.05\n" + BODY + " centre=0.003\n" +
      "Push lo=0,0,0 hi=1,1,1 by=1,0,0\nPush lo=0,0,0 hi=1,1,1 by=2,0,0\n"
      "Push lo=0,0,0 hi=1,1,1 by=3,0,0\n" +
      lamp + "\n" + led + "1\n" + lamp + "\n" + led + "0\n" + led + "1\n" +
      "Thicken lo=0,0,0 hi=1,1,1 thickness=0.01 legs=1\n"
      "Thicken lo=0,0,0 hi=1,1,1 thickness=0.02 legs=0\nSplit a=0,0,0 b=1,0,0 c=0.5,0,0\n"
      "Glass rgb=1,1,1 frame=0.01 inset=0 tint=0.5\nGlass rgb=2,2,2 frame=0.01 inset=0 tint=0.5\n"
      "FlatGlass lo=0,0,0 hi=1,1,1\nFlatGlass lo=1,1,1 hi=2,2,2\n"
      "Smooth lo=0,0,0;1,1,1;2,2,2 hi=1,1,1;2,2,2;3,3,3 round=0.1 max_deg=50;60;70 level=4,4,4 "
      "from=1,1,1 step=0 loose=1\n"
      "Vent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 kind=slats pitch=0.02 "
      "width=0.01 blades=2 spine=0.01 tilt=10 level=1\n"
      "Vent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 kind=slats pitch=0.02 "
      "width=0.01 blades=2 spine=0.01 tilt=10\n"
      "Exhaust x=0.3 y=0.3 z=-2 width=0.1 height=0.05 chamfer=0 slant=0 round=0.01 lip=0.005 "
      "pipe=0.04 depth=0.05\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->centre, 0.003f);
  EXPECT_EQ(r->refine.step, 0.05f);
  EXPECT_FALSE(r->refine.seams);  // the second Refine wins whole
  ASSERT_EQ(r->pushes.size(), 3u);
  EXPECT_EQ(r->pushes[2].by[0], 3.0f);
  ASSERT_EQ(r->lamps.size(), 2u);
  EXPECT_EQ(r->lamps[0].leds.size(), 1u);
  ASSERT_EQ(r->lamps[1].leds.size(), 2u);
  EXPECT_FALSE(r->lamps[1].leds[0].halo);
  EXPECT_TRUE(std::holds_alternative<Leds>(r->lamps[1].kind));
  EXPECT_TRUE(r->thickens[0].splits.empty());
  EXPECT_EQ(r->thickens[1].splits.size(), 1u);
  EXPECT_EQ(r->glass->tag, (Tag{2, 2, 2}));
  EXPECT_EQ(r->flat_glass.size(), 2u);
  ASSERT_EQ(r->smooth.size(), 1u);
  EXPECT_EQ(r->smooth[0].max_deg, 50.0f);
  EXPECT_EQ(r->smooth[0].max_deg_per_box, (std::vector<float>{50, 60, 70}));
  EXPECT_EQ(r->smooth[0].round, (std::vector<float>{0.1f}));
  EXPECT_EQ(r->smooth[0].level, (std::vector<Tag>{{4, 4, 4}}));
  EXPECT_TRUE(std::get<Slats>(r->vents[0].kind).level);
  EXPECT_FALSE(std::get<Slats>(r->vents[1].kind).level);
  EXPECT_FALSE(r->exhaust->centre);

  const auto one = parse(BODY +
                         "\nSmooth lo=0,0,0 hi=1,1,1 round=0.1 max_deg=50 from=1,1,1 "
                         "step=0.025 loose=0\nRefine step=0.04 seams=0");
  ASSERT_TRUE(one) << one.error();
  EXPECT_TRUE(one->smooth[0].max_deg_per_box.empty());
  EXPECT_FALSE(one->refine.seams);
}

TEST(BodyRecipe, Limits) {
  std::string many = "Fins xs=";
  for (int i = 0; i < 257; ++i) many += i ? ";1" : "1";
  many += " z0=0 z1=1 depth=0.1 thickness=0.01 carbon=0";
  std::string most = "Fins xs=";
  for (int i = 0; i < 256; ++i) most += i ? ";1" : "1";
  most += " z0=0 z1=1 depth=0.1 thickness=0.01 carbon=0";
  const std::string body_with = "Body bevel=0.015 segments=";
  const std::string body_tail =
      " bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 arch_clearance=0.035 arch_lip=0.02 drop=0";
  const std::string lamp = "Lamp from=1,1,1 frame=0 inset=0 tint=1 ";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {body_with + "17" + body_tail, "line 1: Body: segments=17 is more than 16"},
      {body_with + "16" + body_tail, "(parsed)"},
      {BODY + "\n" + lamp + "kind=reflector count=33 rows=1 pitch=0 bulb=0.01 led_inset=0",
       "line 2: Lamp: count=33 is more than 32"},
      {BODY + "\n" + lamp +
           "kind=projectors count=2 radius=0.01 rows=+33 span=1 floor=0,0,0 "
           "led_inset=0",
       "line 2: Lamp: rows=33 is more than 32"},
      {BODY + "\n" + lamp +
           "kind=leds led_inset=0\nLed pts=0,0 repeat=65 step=0,0 style=bar "
           "width=0.01 margin=0 clip=0 halo=0",
       "line 3: Led: repeat=65 is more than 64"},
      {BODY + "\nSplitter edge=0,0,0 reach=0.1 depth=0.1 thickness=0.01 nose=33 taper=0.1 "
              "carbon=0",
       "line 2: Splitter: nose=33 is more than 32"},
      {BODY + "\nVent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 kind=hex "
              "radius=0.01 wall=0.003 blades=65",
       "line 2: Vent: blades=65 is more than 64"},
      {BODY + "\nVent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 "
              "kind=louvres count=65 ribs=1 width=0.01 low=0",
       "line 2: Vent: count=65 is more than 64"},
      {BODY + "\nVent from=1,1,1 lo=0,0,0 hi=1,1,1 rgb=3,3,3 frame=0 inset=0 tint=1 "
              "kind=louvres count=4 ribs=17 width=0.01 low=0",
       "line 2: Vent: ribs=17 is more than 16"},
      {BODY + "\n" + many, "line 2: Fins: xs=257 is more than 256"},
      {BODY + "\n" + most, "(parsed)"},
      {BODY + "\nRefine step=0.005", "line 2: Refine: step=0.005 is below 0.01"},
      {BODY + "\nRefine step=0.01", "(parsed)"},
      {BODY + "\nRefine step=-1", "(parsed)"},
      {BODY + "\nSmooth lo=0,0,0 hi=1,1,1 round=0.1 max_deg=50 from=1,1,1 step=0.001 loose=0",
       "line 2: Smooth: step=0.001 is below 0.01"},
      {BODY + "\nDiffuser lo=0,0,0 hi=1,1,1 width=0.5 wall=0 roof=0,0 keel=0,0 keel_bottom=0 "
              "keel_top=0 keel_round=0 step=0.009",
       "line 2: Diffuser: step=0.009 is below 0.01"},
      {BODY + "\nFoil from=1,1,1 lo=0,0,0 hi=1,1,1 le=0,0,0 te=0,0,1 thickness=0.1 camber=0 "
              "step=1e-5 struts=0,0 strut_chord=0 strut_width=0",
       "line 2: Foil: step=0.00001 is below 0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text.substr(0, 200);
}

TEST(BodyRecipe, BuiltinTexts) {
  for (uint32_t car = 1; car <= 10; ++car) {
    const auto text = builtin_text(car);
    ASSERT_TRUE(text) << car;
    EXPECT_TRUE(text->starts_with(std::string(HEADER) + ": ")) << car;
    const auto r = parse(*text);
    ASSERT_TRUE(r) << car << ": " << r.error();
  }
  EXPECT_FALSE(builtin_text(0));
  EXPECT_FALSE(builtin_text(11));

  const auto six = parse(*builtin_text(6));
  EXPECT_EQ(six->centre, 0.003f);
  EXPECT_EQ(six->drop, -0.025f);
  EXPECT_TRUE(six->refine.seams);
  EXPECT_EQ(parse(*builtin_text(9))->refine.step, 0.0f);
  EXPECT_EQ(parse(*builtin_text(10))->smooth_deg, 9.0f);

  const auto eight = parse(*builtin_text(8));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->mirror_glass, (Tag{255, 255, 255}));
  ASSERT_TRUE(eight->glass);
  EXPECT_EQ(eight->glass->tag, (Tag{25, 26, 38}));
  ASSERT_EQ(eight->lamps.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Reflector>(eight->lamps[0].kind));
  EXPECT_EQ(eight->lamps[0].leds.size(), 1u);
  EXPECT_EQ(eight->lamps[1].leds.size(), 2u);
  EXPECT_TRUE(std::get<Rim>(eight->lamps[1].leds[0].style).closed);
  ASSERT_EQ(eight->vents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Hex>(eight->vents[0].kind));
  EXPECT_EQ(eight->smooth.size(), 2u);
  EXPECT_EQ(eight->refine.step, 0.04f);
  EXPECT_FALSE(eight->refine.seams);
  EXPECT_TRUE(eight->pushes.empty() && eight->paints.empty() && eight->foils.empty());
}

TEST(BodyRecipe, Loader) {
  kelv_test::TempDir dir;
  const auto load_quiet = [&](uint32_t car, std::string* err) {
    testing::internal::CaptureStderr();
    auto r = load(dir.path(), car);
    *err = testing::internal::GetCapturedStderr();
    return r;
  };
  std::string err;
  // No cars folder: the built-ins of cars 1..10, nothing beyond, no message.
  EXPECT_TRUE(load_quiet(3, &err));
  EXPECT_FALSE(load_quiet(11, &err));
  EXPECT_EQ(err, "");

  const auto path = dir.write("remaster/cars/car03.body", BODY + " centre=0.5\n");
  auto r = load_quiet(3, &err);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->centre, 0.5f);
  EXPECT_EQ(err, "car03: body recipe from " + path.string() + "\n");
  EXPECT_EQ(cars_dir(dir.path(), "car03.body"), path);

  // Not UTF-8: passed over silently.
  dir.write("remaster/cars/car03.body", BODY + " centre=0.5 # caf\xe9\n");
  r = load_quiet(3, &err);
  EXPECT_EQ(r->centre, 0.0f);
  EXPECT_EQ(err, "");

  // A problem: reported, then the built-in.
  dir.write("remaster/cars/car03.body", BODY + "\nPush lo=0,0,0\n");
  r = load_quiet(3, &err);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->pushes.empty());
  EXPECT_EQ(err, path.string() + ": line 2: Push: needs hi=\n");

  // Beyond car 10 a broken file gives its message and no recipe.
  const auto eleven = dir.write("remaster/cars/car11.body", "Body\n");
  EXPECT_FALSE(load_quiet(11, &err));
  EXPECT_EQ(err, eleven.string() + ": line 1: Body: needs bevel=\n");

  // Too large: not read.
  std::string big = BODY + "\n";
  big.resize(MAX_FILE_BYTES + 1, '#');
  dir.write("remaster/cars/car03.body", big);
  r = load_quiet(3, &err);
  EXPECT_EQ(r->centre, 0.0f);
  EXPECT_EQ(err, path.string() + ": larger than 1048576 bytes\n");

  // Deleting the file restores the built-in silently.
  std::filesystem::remove(path);
  r = load_quiet(3, &err);
  EXPECT_TRUE(r);
  EXPECT_EQ(err, "");
}

}  // namespace
