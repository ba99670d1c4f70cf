/*
 * Pins the binary form of a QDE demo from both sides: bytes laid out by QdeFixture go through
 * Qde::parse, and demos built with Qde::create go through to_bytes or save and come back. The
 * layout the cases rely on is a 4012-byte header (eight 65-byte slots from offset 36, then the
 * block at 556) followed by records of 8 bytes plus 30 per car. Encoding a car is lossy, so the
 * tests compare stored bytes or values that were quantised beforehand. A demo can be written
 * without records but not parsed without one, so several tests push a record before reading back.
 */
#include "kelv-data/qde.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>

#include "support/qde_fixture.hpp"
#include "support/temp_dir.hpp"

using namespace kelv_data;
using namespace kelv_data::qde;
using kelv_test::QdeFixture;

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> encoded(const QdeCar& c) {
  std::vector<uint8_t> out;
  c.encode(out);
  return out;
}

// Passes a car through its 30 stored bytes, giving the values a reader would see. The result is
// dereferenced unchecked, which relies on encode appending the full 30 bytes that decode_record
// needs.
QdeCar decoded(const QdeCar& c) {
  return *decode_record(encoded(c));
}

// Stream buffer iterators take the bytes raw, so whitespace is not skipped. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// The order of checks is part of the contract: the four version bytes, the version value, the
// header length, then room for one record. The 100-byte file with version 3 fails two of them and
// must report the version.
TEST(QdeParse, RefusesWithTheFirstFailingCheck) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string message;
  };
  // With two cars a record takes 8 + 2 * 30 = 68 bytes, so 4012 + 68 = 4080 is the shortest valid
  // length and 4079 is refused. The huge car count asks for about 129 billion bytes per record
  // where 988 follow the header; the size must be judged before anything is allocated for it.
  std::vector<Case> cases = {
      {"three bytes", {0, 0, 0}, "read of 4 bytes at 0x0 past end (0x3)"},
      {"version 3 in a short file", QdeFixture().f32(0, 3.0f).resize(100).bytes(),
       "QDE version 3, expected 2.5"},
      {"version 2.4", QdeFixture().f32(0, 2.4f).bytes(), "QDE version 2.4, expected 2.5"},
      {"version NaN", QdeFixture().f32(0, std::numeric_limits<float>::quiet_NaN()).bytes(),
       "QDE version NaN, expected 2.5"},
      {"short header", QdeFixture().resize(4011).bytes(), "QDE header cut short"},
      {"no record", QdeFixture().car_count(2).bytes(), "No started race recorded."},
      {"one byte short of a record", QdeFixture().car_count(2).resize(4079).bytes(),
       "No started race recorded."},
      {"huge car count", QdeFixture().car_count(0xffffffff).resize(5000).bytes(),
       "No started race recorded."},
  };
  for (const Case& c : cases) {
    auto r = Qde::parse(c.file);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}

// Bytes after the last whole record are ignored, not reported. With two cars, 4147 bytes hold one
// record and 67 spare bytes, and one byte more completes the second. Without cars a record is just
// its 8 leading bytes, so 31 bytes after the header give three records and 7 spare.
TEST(QdeParse, CountsWholeRecordsOnly) {
  struct Case {
    uint32_t car_count;
    size_t length;
    size_t records;
  };
  for (const Case& c :
       std::vector<Case>{{2, 4080, 1}, {2, 4147, 1}, {2, 4148, 2}, {0, 4012 + 8 * 3 + 7, 3}}) {
    auto r = Qde::parse(QdeFixture().car_count(c.car_count).resize(c.length).bytes());
    ASSERT_TRUE(r) << c.length << ": " << r.error();
    EXPECT_EQ(r->records.size(), c.records) << c.length;
    for (const QdeRecord& rec : r->records) EXPECT_EQ(rec.cars.size(), c.car_count);
  }
}

// Gives neighbouring fields different values, so a wrong offset or width shows up as a wrong value
// instead of passing on zeros.
TEST(QdeParse, ReadsHeaderSlotsAndRecords) {
  QdeFixture f;
  f.u32(4, 1).text(8, "ABCDEFGHIJKLMNOP").u32(24, 3).car_count(2).u32(32, 5);
  f.u32(QdeFixture::slot(5, 0), 7)
      .text(QdeFixture::slot(5, 4), "Caf\xe9")
      .text(QdeFixture::slot(5, 20), "NICK");
  f.text(QdeFixture::slot(5, 25), "car one").u32(QdeFixture::slot(5, 41), 0xff0000);
  f.u32(QdeFixture::slot(5, 45), 0x00ff00).u32(QdeFixture::slot(5, 49), 0x0000ff);
  f.u32(QdeFixture::slot(5, 53), 0x123456)
      .u32(QdeFixture::slot(5, 57), 9)
      .u32(QdeFixture::slot(5, 61), 3);
  // Marks the first and last byte of the block. 556 + 3455 = 4011 is also the last byte of the
  // header, so the records start right behind it.
  f.u8(556, 0xaa).u8(556 + 3455, 0xbb);
  std::vector<uint8_t> car_a(30, 0), car_b(30, 0);
  car_a[2] = 254;  // steer 1
  car_b[5] = 128;  // 8000 rpm
  // The second record holds the same two cars swapped, so reading a car at the wrong stride or
  // from the wrong record cannot pass.
  f.record(0x21, 6000, {car_a, car_b}).record(0x21, 6062, {car_b, car_a});

  auto q = Qde::parse(f.bytes());
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(q->catch_up, 1u);
  EXPECT_EQ(q->track, "ABCDEFGHIJKLMNOP");  // full width, no terminator
  EXPECT_EQ(q->laps, 3u);
  EXPECT_EQ(q->car_count, 2u);
  EXPECT_EQ(q->player_slot, 5u);
  const QdeSlot& s = q->slots[5];
  EXPECT_TRUE(s.used);
  // Texts are stored as Latin-1, one byte per character, and held as UTF-8: the byte 0xE9 becomes
  // the two bytes of U+00E9.
  EXPECT_EQ(s.driver, "Caf\u00e9");
  EXPECT_EQ(s.nick, "NICK");
  EXPECT_EQ(s.car, "car one");
  EXPECT_EQ(s.colours, (std::array<uint32_t, 3>{0xff0000, 0x00ff00, 0x0000ff}));
  EXPECT_EQ(s.player_colour, 0x123456u);
  EXPECT_EQ(s.reserved, 9u);
  EXPECT_EQ(s.kind, 3u);
  EXPECT_FALSE(q->slots[0].used);
  ASSERT_EQ(q->block.size(), BLOCK_LEN);
  EXPECT_EQ(q->block.front(), 0xaa);
  EXPECT_EQ(q->block.back(), 0xbb);
  ASSERT_EQ(q->records.size(), 2u);
  EXPECT_EQ(q->records[1].slot_mask, 0x21u);
  EXPECT_EQ(q->records[1].time_ms, 6062u);
  EXPECT_FLOAT_EQ(q->records[0].cars[0].steer, 1.0f);
  EXPECT_FLOAT_EQ(q->records[0].cars[1].rpm, 8000.0f);
  EXPECT_FLOAT_EQ(q->records[1].cars[0].rpm, 8000.0f);
  // The duration is the time of the last record, 6062 ms, not the 62 ms between the first record
  // and the last.
  EXPECT_FLOAT_EQ(q->duration_s(), 6.062f);
}

// Checks both directions of each conversion: the byte written for a value and the value read from
// that byte. Out-of-range input is clamped to the field's width and halves round up. For steer,
// 0.5 * 127 + 127 = 190.5 is stored as 191 and reads back as (191 - 127) / 127 = 64/127.
TEST(QdeCar, QuantisesEachFieldAsStored) {
  // The setter changes one field, byte is the index within the 30 encoded bytes, and the getter
  // reads that field back after decoding. Steps differ by field: 62.5 for rpm, 1/3 from -40 for
  // wheel_spin, 1/15 from 0.5 for wheel_ext, 0.5 for slide.
  struct Case {
    const char* name;
    void (*set)(QdeCar&);
    size_t byte;
    uint8_t stored;
    float (*get)(const QdeCar&);
    float read_back;
  };
  // clang-format off
  std::vector<Case> cases = {
    {"steer -1", [](QdeCar& c) { c.steer = -1; }, 2, 0, [](const QdeCar& c) { return c.steer; }, -1},
    {"steer 0", [](QdeCar& c) { c.steer = 0; }, 2, 127, [](const QdeCar& c) { return c.steer; }, 0},
    {"steer 0.5", [](QdeCar& c) { c.steer = 0.5f; }, 2, 191, [](const QdeCar& c) { return c.steer; }, 64.0f / 127},
    {"steer 1", [](QdeCar& c) { c.steer = 1; }, 2, 254, [](const QdeCar& c) { return c.steer; }, 1},
    {"steer 5", [](QdeCar& c) { c.steer = 5; }, 2, 255, [](const QdeCar& c) { return c.steer; }, 128.0f / 127},
    {"rpm 8000", [](QdeCar& c) { c.rpm = 8000; }, 5, 128, [](const QdeCar& c) { return c.rpm; }, 8000},
    {"rpm 20000", [](QdeCar& c) { c.rpm = 20000; }, 5, 255, [](const QdeCar& c) { return c.rpm; }, 15937.5f},
    {"rpm -5", [](QdeCar& c) { c.rpm = -5; }, 5, 0, [](const QdeCar& c) { return c.rpm; }, 0},
    {"rpm NaN", [](QdeCar& c) { c.rpm = NAN; }, 5, 0, [](const QdeCar& c) { return c.rpm; }, 0},
    {"wheel_ext 1.0", [](QdeCar& c) { c.wheel_ext[0] = 1.0f; }, 0, 8, [](const QdeCar& c) { return c.wheel_ext[0]; }, 8.0f / 15 + 0.5f},
    {"wheel_ext 0.2", [](QdeCar& c) { c.wheel_ext[0] = 0.2f; }, 0, 0, [](const QdeCar& c) { return c.wheel_ext[0]; }, 0.5f},
    {"wheel_ext[1] 1.5", [](QdeCar& c) { c.wheel_ext[1] = 1.5f; }, 0, 0xf0, [](const QdeCar& c) { return c.wheel_ext[1]; }, 1.5f},
    {"wheel_ext[3] 9", [](QdeCar& c) { c.wheel_ext[3] = 9; }, 1, 0xf0, [](const QdeCar& c) { return c.wheel_ext[3]; }, 1.5f},
    {"wheel_spin 0", [](QdeCar& c) { c.wheel_spin[0] = 0; }, 3, 120, [](const QdeCar& c) { return c.wheel_spin[0]; }, 0},
    {"wheel_spin back 100", [](QdeCar& c) { c.wheel_spin[1] = 100; }, 4, 255, [](const QdeCar& c) { return c.wheel_spin[1]; }, 45},
    {"wheel_spin -50", [](QdeCar& c) { c.wheel_spin[0] = -50; }, 3, 0, [](const QdeCar& c) { return c.wheel_spin[0]; }, -40},
    {"slide 20", [](QdeCar& c) { c.slide = 20; }, 6, 31, [](const QdeCar& c) { return c.slide; }, 15.5f},
    {"slide 1.25", [](QdeCar& c) { c.slide = 1.25f; }, 6, 3, [](const QdeCar& c) { return c.slide; }, 1.5f},
    {"gear 9", [](QdeCar& c) { c.gear = 9; }, 6, 7 << 5, [](const QdeCar& c) { return float(c.gear); }, 7},
    {"gear 3", [](QdeCar& c) { c.gear = 3; }, 6, 3 << 5, [](const QdeCar& c) { return float(c.gear); }, 3},
    {"effect 0.5", [](QdeCar& c) { c.effect_strength[1] = 0.5f; }, 7, 0x80, [](const QdeCar& c) { return c.effect_strength[1]; }, 8.0f / 15},
    {"spark strength 2", [](QdeCar& c) { c.spark_strength[0] = 2; }, 8, 0x0f, [](const QdeCar& c) { return c.spark_strength[0]; }, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    QdeCar car;
    // These are the values that encode to zero. Several fields share a byte and the test compares
    // whole bytes, so a neighbour with bits set would spoil the expected value.
    car.wheel_ext = {0.5f, 0.5f, 0.5f, 0.5f};
    car.wheel_spin = {-40, -40};
    car.steer = -1;
    c.set(car);
    auto bytes = encoded(car);
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(bytes[c.byte], c.stored) << c.name;
    EXPECT_FLOAT_EQ(c.get(*decode_record(bytes)), c.read_back) << c.name;
  }
}

// An angle is stored as a 16-bit count of 1/8192 radian after wrapping into one turn. A turn is
// about 51472 steps, which fits in 16 bits. For -0.1 that gives (6.283185 - 0.1) * 8192 =
// 50652.65, stored as 50653. NaN is stored as 0.
TEST(QdeCar, StoresAnglesWrappedInSteps) {
  struct Case {
    float angle;
    uint16_t stored;
  };
  for (const Case& c : std::vector<Case>{
           {-0.1f, 50653}, {std::numbers::pi_v<float>, 25736}, {0, 0}, {1.0f, 8192}, {NAN, 0}}) {
    QdeCar car;
    car.angles[1] = c.angle;
    auto b = encoded(car);
    // angles[1] occupies bytes 14 and 15, low byte first.
    EXPECT_EQ(b[14] | (b[15] << 8), c.stored) << c.angle;
    EXPECT_FLOAT_EQ(decoded(car).angles[1], c.stored / 8192.0f) << c.angle;
  }
}

// These small fields are masked to their bits, unlike gear, which clamps: 14 in three bits becomes
// 6, while gear 9 becomes 7. Position is kept as full floats and so comes back exactly, even at
// 1e20.
TEST(QdeCar, PacksSmallFieldsAndPosition) {
  QdeCar car;
  car.effect_anim = {5, 14};  // 14 keeps its low three bits: 6
  car.spark = {false, true};
  car.flags = 0xabc;
  car.corner = {2, 7};  // 7 keeps 3
  car.position = {1.5f, -2.25f, 1e20f};
  auto b = encoded(car);
  // The first effect_anim takes bits 0 to 2, the second bits 3 to 5, and the two spark flags bits
  // 6 and 7. Here 5 + 48 + 128 = 0xb5.
  EXPECT_EQ(b[9], 5 | (6 << 3) | 0x80);
  EXPECT_EQ(b[10], 0xbc);
  // The twelve bits of flags are split: the low eight fill byte 10 and the high four sit above the
  // corners here. The corner pair is in the opposite order to effect_anim, with the second element
  // in the lowest bits.
  EXPECT_EQ(b[11], 3 | (2 << 2) | (0xa << 4));
  QdeCar back = *decode_record(b);
  EXPECT_EQ(back.effect_anim, (std::array<uint8_t, 2>{5, 6}));
  EXPECT_EQ(back.spark, (std::array<bool, 2>{false, true}));
  EXPECT_EQ(back.flags, 0xabc);
  EXPECT_EQ(back.corner, (std::array<uint8_t, 2>{2, 3}));
  EXPECT_EQ(back.position, car.position);
}

TEST(QdeCar, DecodeNeedsThirtyBytes) {
  std::vector<uint8_t> b(29, 0);
  EXPECT_EQ(decode_record(b).error(), "read of 30 bytes at 0x0 past end (0x1d)");
}

// Fields that have no meaningful halfway value, such as gear, flags and spark, come from the first
// car, even at 0.5; the others are blended.
TEST(QdeCar, LerpBlendsContinuousFieldsAndKeepsDiscreteOnes) {
  QdeCar a, b;
  a.rpm = 1000;
  b.rpm = 3000;
  a.position = {0, 0, 0};
  b.position = {2, 4, -8};
  // The first pair straddles the end of the turn. The short way from 6.2 to 0.1 is 0.1 + 6.2832 -
  // 6.2 = 0.1832, so half of it leads to 6.2916, which wraps to 0.0084. A plain average would
  // point the car the opposite way.
  a.angles = {6.2f, 1.0f, 3.0f};
  b.angles = {0.1f, 2.0f, 3.0f};
  a.gear = 2;
  b.gear = 3;
  a.flags = 1;
  b.flags = 2;
  b.spark = {true, true};
  QdeCar m = QdeCar::lerp(a, b, 0.5f);
  EXPECT_FLOAT_EQ(m.rpm, 2000);
  EXPECT_EQ(m.position, (std::array<float, 3>{1, 2, -4}));
  EXPECT_NEAR(m.angles[0], 0.0084f, 1e-4);  // through 0, not 3.15
  EXPECT_FLOAT_EQ(m.angles[1], 1.5f);
  EXPECT_FLOAT_EQ(m.angles[2], 3.0f);
  EXPECT_EQ(m.gear, 2);
  EXPECT_EQ(m.flags, 1);
  EXPECT_EQ(m.spark, (std::array<bool, 2>{false, false}));
  // The other way round wraps the other way.
  EXPECT_NEAR(QdeCar::lerp(b, a, 0.25f).angles[0],
              wrap_angle(0.1f - 0.25f * (0.1f + 6.2831855f - 6.2f)), 1e-6);
}

// The three vectors are the right, up and forward axes, in that order, and the angles come back
// wrapped into 0 to one turn.
TEST(QdeAngles, MatrixRoundTrip) {
  auto ident = matrix_to_angles({Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}});
  EXPECT_EQ(ident, (std::array<float, 3>{0, 0, 0}));

  // Nose straight up: forward (0, 1, 0), up pointing back.
  auto up = matrix_to_angles({Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0}});
  // Forward y is -sin x, so a nose straight up means x = -pi/2, which wraps to 3 * pi / 2.
  EXPECT_FLOAT_EQ(up[0], wrap_angle(-std::numbers::pi_v<float> / 2));
  EXPECT_NEAR(up[0], 3 * std::numbers::pi / 2, 1e-6);
  // Here forward has neither an x nor a z part, so it says nothing about the heading. The
  // conversion must still settle on a definite value, and that value is 0.
  EXPECT_EQ(up[1], 0.0f);

  QdeCar car;
  // The same rotation also has a second set of angles, with x at pi - 0.3; the conversion back
  // must choose the one with x near zero. The 6.0 shows that a result is not given as a negative
  // angle, which would be -0.283.
  car.angles = {0.3f, 2.5f, 6.0f};
  auto m = angles_to_matrix(car);
  // Columns are unit axes; forward = (sin y cos x, -sin x, cos y cos x).
  EXPECT_NEAR(m[2][0], std::sin(2.5) * std::cos(0.3), 1e-6);
  EXPECT_NEAR(m[2][1], -std::sin(0.3), 1e-6);
  // right x up = forward for a rotation.
  EXPECT_NEAR(m[0][1] * m[1][2] - m[0][2] * m[1][1], m[2][0], 1e-6);
  auto back = matrix_to_angles(m);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], car.angles[i], 1e-5) << i;
}

// Builds a demo from slots, writes it, parses it and writes it again. The car count follows from
// the used slots, and car_slots gives their indices in ascending order, here 1 and 4.
TEST(QdeWrite, RoundTripsThroughTheFile) {
  std::array<QdeSlot, 8> slots{};
  slots[1] = {.used = true, .driver = "Ann", .nick = "CPU", .car = "Rapide", .colours = {1, 2, 3}};
  slots[4] = {.used = true,
              .driver = "Jos\u00e9",
              .nick = "JO",
              .car = "Bolt",
              .colours = {0xff, 0xff00, 0xff0000},
              .player_colour = 0x102030,
              .reserved = 0,
              .kind = 3};
  Qde q = Qde::create("Forest", 3, 1, 4, slots);
  EXPECT_EQ(q.version, 2.5f);
  EXPECT_EQ(q.car_count, 2u);
  EXPECT_EQ(q.block, std::vector<uint8_t>(BLOCK_LEN, 0));
  EXPECT_EQ(q.car_slots(), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(q.duration_s(), 0.0f);
  for (uint32_t k = 0; k < 3; ++k) {
    // The mask 0x12 has bits 1 and 4 set, matching the two used slots.
    QdeRecord r{.cars = {}, .slot_mask = 0x12, .time_ms = 1 + 62 * k};
    for (int c = 0; c < 2; ++c) {
      QdeCar car;
      car.rpm = 62.5f * (k + c);
      car.angles = {0.5f, 1.0f * k, 0};
      car.position = {float(k), float(c), -1};
      car.gear = static_cast<uint8_t>(c + 1);
      r.cars.push_back(decoded(car));  // already quantised, so it reads back equal
    }
    q.records.push_back(r);
  }
  auto bytes = q.to_bytes();
  // Three records of 8 + 2 * 30 = 68 bytes follow the header, 4216 bytes in total.
  ASSERT_EQ(bytes.size(), 4012u + 3 * 68);
  auto back = Qde::parse(bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->track, "Forest");
  EXPECT_EQ(back->catch_up, 1u);
  EXPECT_EQ(back->player_slot, 4u);
  EXPECT_EQ(back->slots[4].driver, "Jos\u00e9");
  EXPECT_EQ(back->slots[4].player_colour, 0x102030u);
  EXPECT_EQ(back->slots[1].nick, "CPU");
  ASSERT_EQ(back->records.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back->records[k].time_ms, q.records[k].time_ms);
    EXPECT_EQ(back->records[k].slot_mask, 0x12u);
    for (size_t c = 0; c < 2; ++c)
      EXPECT_EQ(encoded(back->records[k].cars[c]), encoded(q.records[k].cars[c]));
  }
  // Writing the parsed demo again must give the same file. This covers the header and slot fields
  // that are not compared one by one above.
  EXPECT_EQ(back->to_bytes(), bytes);
}

// The writer keeps a terminating zero in each text field, so 16 bytes hold 15 characters and the
// 5-byte nick holds 4. The reader is more lenient and accepts a field filled to its last byte.
// Characters that Latin-1 lacks, and bytes that are not UTF-8, become a question mark.
TEST(QdeWrite, TextsAreCutAndLatin1) {
  Qde q = Qde::create("ABCDEFGHIJKLMNOP", 1, 0, 0, {});
  q.slots[0].driver = "\u0141\u00f3d\u017a";  // two characters above U+00FF
  q.slots[0].nick = "ABCDEF";
  q.slots[0].car = std::string("x\xff", 2);  // not UTF-8: one unknown character
  auto b = q.to_bytes();
  // The explicit length 16 makes the comparison include the terminating zero. The later offsets
  // belong to slot 0, which starts at 36: driver at 36 + 4, nick at 36 + 20, car at 36 + 25.
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 24), std::string("ABCDEFGHIJKLMNO\0", 16));
  EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 45), std::string("?\xf3"
                                                                     "d?\0",
                                                                     5));
  EXPECT_EQ(std::string(b.begin() + 56, b.begin() + 61), std::string("ABCD\0", 5));
  EXPECT_EQ(std::string(b.begin() + 61, b.begin() + 64), std::string("x?\0", 3));
  auto back = Qde::parse(b);
  ASSERT_FALSE(back);  // no records
  // One record without cars is enough for parse. Its empty car list must agree with car_count, or
  // to_bytes stops.
  q.records.push_back({});
  q.car_count = 0;
  back = Qde::parse(q.to_bytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->track, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(back->slots[0].driver, "?\u00f3d?");
}

// The block field has a fixed width, whatever the vector holds: 3556 bytes are cut to 3456, and 10
// bytes are followed by 3446 zeros. Otherwise the records would not start at offset 4012.
TEST(QdeWrite, BlockIsCutOrPadded) {
  for (size_t len : {size_t(0), size_t(10), size_t(BLOCK_LEN), size_t(BLOCK_LEN + 100)}) {
    Qde q = Qde::create("t", 1, 0, 0, {});
    q.block.assign(len, 0x5a);
    auto b = q.to_bytes();
    ASSERT_EQ(b.size(), HEADER_LEN) << len;
    size_t kept = std::min<size_t>(len, BLOCK_LEN);
    EXPECT_EQ(std::count(b.begin() + BLOCK_OFF, b.end(), 0x5a), static_cast<long>(kept)) << len;
    EXPECT_EQ(std::count(b.begin() + BLOCK_OFF + kept, b.end(), 0),
              static_cast<long>(BLOCK_LEN - kept))
        << len;
  }
}

// A reader derives the record length from the header's car_count, so one record with a different
// number of cars would shift everything after it. to_bytes therefore ends the process instead of
// returning a file. GoogleTest runs suites named DeathTest ahead of the others.
TEST(QdeWriteDeathTest, CarCountDifferingFromARecordStops) {
  Qde q = Qde::create("t", 1, 0, 0, {});
  q.records.push_back({.cars = {QdeCar{}}, .slot_mask = 1, .time_ms = 1});
  EXPECT_DEATH(q.to_bytes(), "record 0 holds 1 cars, the demo has 0");
}

TEST(QdeSave, CreatesFoldersReplacesAndLoads) {
  // A folder of this run alone: runs of the tests side by side share the
  // machine's temporary folder.
  const kelv_test::TempDir tmp;
  const fs::path dir = tmp.path() / "save";
  fs::path path = dir / "a" / "b" / "race.QDE";
  Qde q = Qde::create("Town", 2, 0, 0, {});
  // A record without cars is the smallest content that load accepts, and its time gives the
  // duration, 90500 ms = 90.5 s.
  q.records.push_back({.cars = {}, .slot_mask = 0, .time_ms = 90500});
  ASSERT_TRUE(q.save(path));
  EXPECT_EQ(read_all(path), q.to_bytes());

  q.track = "Harbour";
  // The target now exists, so this save has to replace it; a longer or older remainder would show
  // in the track or the load.
  ASSERT_TRUE(q.save(path));
  auto back = Qde::load(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->track, "Harbour");
  EXPECT_FLOAT_EQ(back->duration_s(), 90.5f);
  // Only the demo is left in its folder: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

// Covers two ways a save can fail, a target that cannot be replaced and a parent that cannot be
// created. Both must leave the disk as it was.
TEST(QdeSave, FailureKeepsTheFolderClean) {
  const kelv_test::TempDir tmp;
  const fs::path dir = tmp.path() / "fail";
  fs::create_directories(dir / "taken.QDE");  // a folder where the demo should go
  Qde q = Qde::create("Town", 2, 0, 0, {});
  auto r = q.save(dir / "taken.QDE");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Is a directory");
  // The one remaining entry is the taken.QDE folder, so the failed save has removed its temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A parent that is a file: the folders cannot be made and nothing is written.
  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(q.save(dir / "file" / "x.QDE"));
  EXPECT_EQ(read_all(dir / "file"), std::vector<uint8_t>{'x'});
}

// The reader's and the system's messages; the caller names the file.
TEST(QdeLoad, ReadsOnlyRegularFilesUnderTheCap) {
  const kelv_test::TempDir tmp;
  const fs::path dir = tmp.path() / "load";
  fs::create_directories(dir);
  EXPECT_EQ(Qde::load(dir / "missing.QDE").error(), "No such file or directory");
  EXPECT_EQ(Qde::load(dir).error(), "not a regular file");
  // The device would deliver zeros without end, so the type has to be checked before reading.
  EXPECT_EQ(Qde::load("/dev/zero").error(), "not a regular file");
  std::ofstream(dir / "short.QDE") << "ab";
  EXPECT_EQ(Qde::load(dir / "short.QDE").error(), "read of 4 bytes at 0x0 past end (0x2)");
  // A sparse file one byte past the cap is refused before it is read.
  { std::ofstream(dir / "huge.QDE"); }
  // Growing the file by its size alone writes no data, so the test stays quick even at the cap.
  fs::resize_file(dir / "huge.QDE", kelv_data::qde::MAX_BYTES + 1);
  EXPECT_EQ(Qde::load(dir / "huge.QDE").error(), "the file is too large");
}
