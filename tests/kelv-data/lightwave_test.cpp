/*
 * Checks the text readers for LightWave motions (LWMO) and scenes (LWSC). Motion::parse reads four
 * header lines and then two lines per key, the channel values and the spline numbers.
 * LwScene::parse goes through the lines by their first word, attaches settings to the object
 * loaded last, and accepts a motion written inside the scene. The cases pin which bad input is
 * refused, which falls back to a default and which is ignored. Round trips depend on the test
 * writers giving text that reads back to equal values.
 */
#include "kelv-data/lightwave.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "support/lw_writer.hpp"

using namespace kelv_data::lightwave;

namespace {

kelv_data::Bytes as_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

kelv_data::Result<Motion> motion(std::string_view text) {
  return Motion::parse(as_bytes(text));
}
kelv_data::Result<LwScene> scene(std::string_view text) {
  return LwScene::parse(as_bytes(text));
}

// Expects text with bare LF line ends; a CR already there would be doubled.
std::string crlf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Motion sample_motion() {
  Motion m;
  // Has to be 1 for the scene round trip: a motion inside a scene has no version line, and reading
  // it gives version 1.
  m.version = 1;
  m.channels = 9;
  // The second key has three values although the motion has nine channels: the number of values
  // follows the line, not the header. 0.1f and 1e20f come back equal only if the text keeps full
  // float precision.
  m.keys = {{{0, 1.5f, -2, 0, 0, 0, 1, 1, 1}, 0, 0, 0.5f, 0, -0.25f},
            {{10, 0.1f, 1e20f}, 30, 1, 0, 0, 0}};
  return m;
}

}  // namespace

TEST(LwMo, ReadsHeaderAndKeys) {
  // Blank bytes 0x0b, 0x1f and 0xa0 separate tokens; the sixth spline number is ignored.
  auto r = motion(
      "LWMO\n3\n2\n2\n"
      "1 2\n0 0 0.5 -1 1e2\n"
      "\x0b-3\x1f+4 5\xa0\n10 1 0 0 0 99\n"
      "trailing lines ignored\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->version, 3u);
  EXPECT_EQ(r->channels, 2u);
  ASSERT_EQ(r->keys.size(), 2u);
  EXPECT_EQ(r->keys[0], (MotionKey{{1, 2}, 0, 0, 0.5f, -1, 100}));
  EXPECT_EQ(r->keys[1], (MotionKey{{-3, 4, 5}, 10, 1, 0, 0, 0}));
}

TEST(LwMo, RoundTripsThroughItsText) {
  Motion m = sample_motion();
  std::string text = kelv_test::motion_text(m);
  auto r = motion(text);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, m);
  auto r2 = motion(crlf(text));
  ASSERT_TRUE(r2) << r2.error();
  EXPECT_EQ(*r2, m);
}

TEST(LwMo, HeaderLinesAreTrimmedAndCrLfIsLf) {
  // The empty fifth line counts as a line of values with nothing in it, so the key exists but has
  // no values. The spline line after it needs no newline at its end.
  auto a = motion("  LWMO \t\n 1 \n+2\t\n1\n\n0 1 2 3 4");
  auto b = motion(crlf("  LWMO \t\n 1 \n+2\t\n1\n\n0 1 2 3 4"));
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->channels, 2u);
  ASSERT_EQ(a->keys.size(), 1u);
  EXPECT_TRUE(a->keys[0].values.empty());
  EXPECT_EQ(a->keys[0].bias, 4);
}

TEST(LwMo, KeyCountAgainstLines) {
  auto none = motion("LWMO\n1\n3\n0");
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->keys.empty());
  EXPECT_EQ(motion("LWMO\n1\n3\n1").error(), "LWMO truncated");
  // The key has its line of values but no spline line.
  EXPECT_EQ(motion("LWMO\n1\n3\n1\n1 2 3").error(), "LWMO truncated");
  // The largest count ends when the lines run out, without reserving anything.
  EXPECT_EQ(motion("LWMO\n1\n3\n4294967295\n1\n0 0 0 0 0\n").error(), "LWMO truncated");
}

TEST(LwMo, Failures) {
  struct Case {
    std::string_view text;
    std::string message;
  };
  // All four header lines must be there before any number is looked at. A bad header line is
  // quoted untrimmed, and 4294967296 is one more than 32 bits hold. Extra words on a spline line
  // are ignored only if they are numbers: 99 passes in the first test, junk fails here. The byte
  // 0xe9 is read as Latin-1 and appears in the message as UTF-8.
  const Case cases[] = {
      {"", "not an LWMO motion"},
      {"lwmo\n1\n1\n0", "not an LWMO motion"},
      {"LWMO\n1\n1", "not an LWMO motion"},
      {"LWSC\n1\n1\n0", "not an LWMO motion"},
      {"LWMO\n-1\n1\n0", "bad LWMO header -1"},
      {"LWMO\n1\n 1.0 \n0", "bad LWMO header  1.0 "},
      {"LWMO\n1\n1\n4294967296", "bad LWMO header 4294967296"},
      {"LWMO\n1\n1\n\n", "bad LWMO header "},
      {"LWMO\n1\n1\n1\n\n0 1 2 3", "LWMO key spline line too short"},
      {"LWMO\n1\n1\n1\n1,5\n0 1 2 3 4", "bad number 1,5 in LWMO"},
      {"LWMO\n1\n1\n1\n1\n0 1 2 0x1p3 4", "bad number 0x1p3 in LWMO"},
      {"LWMO\n1\n1\n1\n1\n0 1 2 3 4 junk", "bad number junk in LWMO"},
      {"LWMO\n1\n1\n1\ncaf\xe9\n0 1 2 3 4", "bad number caf\xc3\xa9 in LWMO"},
  };
  for (const Case& c : cases) {
    auto r = motion(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}

TEST(LwMo, ParseKeysGivesTheLineAfterTheLastKey) {
  std::vector<std::string_view> lines = {"x", "1 2", "0 0 0 0 0", "3", "1 0 0 0 0", "next"};
  auto r = Motion::parse_keys(lines, 1, 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->keys.size(), 2u);
  EXPECT_EQ(r->next, 5u);
  auto none = Motion::parse_keys(lines, 3, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->next, 3u);
}

TEST(LwSc, ReadsObjectsAndTheirSettings) {
  // Settings go to the object loaded last until ShadowOptions closes its section; the next
  // LoadObject opens a new one.
  auto r = scene(
      "LWSC\n1\n\n"
      "FirstFrame 1\n"
      "EndBehavior 3\n"  // no object yet: ignored
      "LoadObject Objects\\Props\\Barrel.old.lwo\n"
      "ObjectMotion Motions\\barrel one.mot\n"
      "EndBehavior 2\n"
      "PolygonSize 0.75\n"
      "ObjEdgeColor 5 70000\n"
      "UnseenByRays 0\n"
      "ShadowOptions 7\n"
      "EndBehavior 0\n"  // section closed: ignored
      "PolygonSize 2\n"
      "LoadObject Objects/Crate.lwo\n"
      "EndBehavior x\n"
      "PolygonSize x\n"
      "ObjEdgeColor 9\n"
      "endbehavior 0\n"  // keys compare with letter case
      "LoadObject\n"
      "ObjectMotion\n"
      "FramesPerSecond 25\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->fps, 25);
  ASSERT_EQ(r->objects.size(), 3u);

  const LwObject& barrel = r->objects[0];
  // The name is what follows the last backslash, up to the first dot. A forward slash does not
  // separate, so the second object keeps "Objects/".
  EXPECT_EQ(barrel.name, "Barrel");
  ASSERT_NE(barrel.motion.file(), nullptr);
  // The path ends at the first blank, so "one.mot" is lost.
  EXPECT_EQ(barrel.motion.file()->path, "Motions\\barrel");
  EXPECT_EQ(barrel.end_behavior, 2u);
  EXPECT_EQ(barrel.polygon_size, 0.75f);
  // 70000 does not fit in 16 bits and reads as 0, like a number that is missing.
  EXPECT_EQ(barrel.edge_color, (std::array<uint16_t, 2>{5, 0}));
  // The key alone sets this; its value 0 does not turn it off.
  EXPECT_TRUE(barrel.unseen_by_rays);

  const LwObject& crate = r->objects[1];
  EXPECT_EQ(crate.name, "Objects/Crate");
  // An unreadable value leaves the default 1.
  EXPECT_EQ(crate.end_behavior, 1u);
  EXPECT_FALSE(crate.polygon_size);
  EXPECT_EQ(crate.edge_color, (std::array<uint16_t, 2>{9, 0}));
  EXPECT_FALSE(crate.unseen_by_rays);
  EXPECT_EQ(crate.motion, LwMotion{});

  EXPECT_EQ(r->objects[2], LwObject{});
}

TEST(LwSc, NamesFromLoadObject) {
  struct Case {
    std::string_view line;
    std::string name;
  };
  // The first blank ends the path before the name is taken from it: "Objects\My Props\Barrel.lwo"
  // is cut to "Objects\My" and gives "My". The bytes 0xa0 and 0x1c count as blanks here too.
  const Case cases[] = {
      {"LoadObject Objects\\My Props\\Barrel.lwo", "My"},
      {"LoadObject \\Barrel", "Barrel"},
      {"LoadObject Objects\\", ""},
      {"LoadObject .lwo", ""},
      {"LoadObject Objects\\Caf\xe9.lwo", "Caf\xc3\xa9"},
      {"LoadObject\xa0Tree.lwo\x1c"
       "extra",
       "Tree"},
  };
  for (const Case& c : cases) {
    auto r = scene("LWSC\n" + std::string(c.line));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->objects.size(), 1u) << c.line;
    EXPECT_EQ(r->objects[0].name, c.name) << c.line;
  }
}

TEST(LwSc, InlineMotionIsReadAndSkipped) {
  auto r =
      scene(crlf("  LWSC  \n"
                 "LoadObject Objects\\Gate.lwo\n"
                 "ObjectMotion (unnamed)\n"
                 "  4294967305 \n"  // 2^32 + 9: the low 32 bits are kept
                 "2\n"
                 "LoadObject 1 2\n"  // key lines are never scene keys, whatever they hold
                 "0 0 0 0 0\n"
                 "\n"
                 "30 1 0 0 0\n"
                 "LoadObject Objects\\Flag.lwo\n"
                 "FramesPerSecond x\n"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "bad number LoadObject in LWMO");

  // The same scene with a proper line of values. The inline header has just two lines, channels
  // and key count, and scene reading goes on after the last key.
  r =
      scene(crlf("  LWSC  \n"
                 "LoadObject Objects\\Gate.lwo\n"
                 "ObjectMotion (unnamed)\n"
                 "  4294967305 \n"
                 "2\n"
                 "1 2\n"
                 "0 0 0 0 0\n"
                 "\n"
                 "30 1 0 0 0\n"
                 "LoadObject Objects\\Flag.lwo\n"
                 "FramesPerSecond x\n"));
  ASSERT_TRUE(r) << r.error();
  // A rate that cannot be read leaves 30.
  EXPECT_EQ(r->fps, 30);
  ASSERT_EQ(r->objects.size(), 2u);
  const Motion* m = r->objects[0].motion.inline_motion();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->version, 1u);
  EXPECT_EQ(m->channels, 9u);
  ASSERT_EQ(m->keys.size(), 2u);
  // The empty line before this key is its line of values, not a gap.
  EXPECT_EQ(m->keys[1].frame, 30);
  EXPECT_EQ(r->objects[1].name, "Flag");
}

TEST(LwSc, RoundTripsThroughItsText) {
  LwScene s;
  s.fps = 24.5f;
  LwObject a;
  a.name = "Barrel";
  a.motion.value = LwMotion::Inline{sample_motion()};
  a.end_behavior = 2;
  a.polygon_size = 0.5f;
  a.edge_color = {1, 65535};
  a.unseen_by_rays = true;
  LwObject b;
  b.name = "Sign";
  b.motion.value = LwMotion::File{"Motions\\sign.mot"};
  // The empty object checks that one without a name or settings keeps its place in the list.
  s.objects = {a, b, LwObject{}};
  auto r = scene(kelv_test::scene_text(s));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, s);
}

TEST(LwSc, Failures) {
  struct Case {
    std::string_view text;
    std::string message;
  };
  // Inline header numbers are read as unsigned 64-bit: 18446744073709551616 is one too large and
  // fails as a header, while 18446744073709551615 passes as a key count and fails only when the
  // lines run out.
  const Case cases[] = {
      {"", "not an LWSC scene"},
      {"lwsc\n", "not an LWSC scene"},
      {"LWMO\n", "not an LWSC scene"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)", "bad ObjectMotion header"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n9", "bad ObjectMotion header"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n9\nabc\n", "bad ObjectMotion header"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n-9\n0\n", "bad ObjectMotion header"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n18446744073709551616\n0\n",
       "bad ObjectMotion header"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n9\n1\n1 2", "LWMO truncated"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n9\n18446744073709551615\n\n0 0 0 0 0\n",
       "LWMO truncated"},
      {"LWSC\nLoadObject a\nObjectMotion (unnamed)\n9\n1\n1 2\n0 0",
       "LWMO key spline line too short"},
  };
  for (const Case& c : cases) {
    auto r = scene(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
  // Without a current object the inline header is not read at all.
  auto r = scene("LWSC\nObjectMotion (unnamed)\nnot a number\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->objects.empty());
}
