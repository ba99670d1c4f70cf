/*
 * Feeds hand-built bytes to the TBL reader and compares the bytes or the exact error text that
 * come back. unpack is the outer step: it looks at the flags and hands a packed body to
 * decompress, whose methods are tried directly through one table. Scrambled containers are
 * refused, so the descrambling passes are run on their own through descramble_with, against a
 * hand-worked answer and against a scrambler written out in the test.
 */
#include "kelv-data/tbl.hpp"

#include <gtest/gtest.h>

#include "support/tbl_writer.hpp"

using namespace kelv_data;
using kelv_test::huffman_payload;
using kelv_test::packed_body;
using kelv_test::tbl_container;
using V = std::vector<uint8_t>;

TEST(Tbl, PlainFilesComeBackUnchanged) {
  for (const V& plain :
       {V{'T', 'B', 'L', 2}, V{'t', 'b', 'l', 2, 1, 2}, V{}, V{'T', 'B'}, V{'x', 'y', 'z', 0, 9}}) {
    auto u = tbl::unpack(plain);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->data, plain);
    // An empty flags value is what tells a plain file from a container whose flags are 0.
    EXPECT_FALSE(u->flags.has_value());
  }
}

TEST(Tbl, ContainerWithoutPackingGivesItsBody) {
  auto u = tbl::unpack(tbl_container(0, {1, 2, 3}));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->data, (V{1, 2, 3}));
  EXPECT_EQ(u->flags, 0);
  // Other flag bits are ignored.
  EXPECT_EQ(tbl::unpack(tbl_container(0xF0, {7}))->data, V{7});
}

TEST(Tbl, ScrambledContainersAreRefused) {
  // Flags 3 adds bit 0 to the 2 that unpacks fine further down, and the body itself is well
  // formed, so bit 0 alone causes the refusal.
  auto u = tbl::unpack(tbl_container(3, packed_body(0, 1, false, {1})));
  EXPECT_EQ(u.error(), "TBL container is scrambled (descrambling keys unknown)");
}

// A case expects either bytes or an error. message is tested by its first character, so it must be
// "" for success and not null.
struct DecodeCase {
  const char* what;
  V body;
  V expected;  // when message is empty
  const char* message;
};

TEST(Tbl, DecompressMethods) {
  // packed_body takes the method, the unpacked size, the delta switch and the payload; delta makes
  // the output a running sum, so 1 1 1 gives 1 2 3. In RLE the first payload byte is the escape:
  // escape escape is one literal escape byte, and escape, value, n is a run of n + 4, so n = 0xFF
  // gives 259. In the Huffman trees an odd entry e is the leaf base + e / 2, so 3 over base 0x40
  // is 0x41; an even entry leads to another pair of entries.
  const DecodeCase cases[] = {
      {"short body", {1, 2, 3}, {}, "read of 4 bytes at 0x0 past end (0x3)"},
      {"stored", packed_body(0, 10, false, V(12, 7)), V(10, 7), ""},
      {"stored truncated", packed_body(0, 10, false, V(9, 7)), {}, "stored data truncated"},
      {"stored delta", packed_body(0, 3, true, {1, 1, 1}), {1, 2, 3}, ""},
      {"stored delta one byte", packed_body(0, 1, true, {9}), {9}, ""},
      {"rle items",
       packed_body(1, 6, false, {0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00, 0x42}),
       {0xFF, 0x41, 0x41, 0x41, 0x41, 0x42},
       ""},
      {"rle longest run", packed_body(1, 259, false, {0xFF, 0xFF, 0x41, 0xFF}), V(259, 0x41), ""},
      {"rle run cut", packed_body(1, 5, false, {0xFF, 0xFF, 0x41, 0xFF}), V(5, 0x41), ""},
      {"rle empty payload", packed_body(1, 0, false, {}), {}, "RLE truncated"},
      {"rle size 0", packed_body(1, 0, false, {0xFF}), {}, ""},
      {"rle short", packed_body(1, 3, false, {0xFF, 1, 2}), {}, "RLE truncated"},
      {"rle escape at end", packed_body(1, 3, false, {0xFF, 1, 0xFF}), {}, "RLE truncated"},
      {"rle run without count", packed_body(1, 3, false, {0xFF, 0xFF, 1}), {}, "RLE truncated"},
      {"method 9", packed_body(9, 1, false, {}), {}, "TBL compression method 9 does not exist"},
      {"method 15", packed_body(15, 1, true, {}), {}, "TBL compression method 15 does not exist"},
      // The worked example: leaves 0x41 and 0x42, bits 0110.
      {"huffman",
       packed_body(2, 4, false, {0x06, 0, 0, 0x10, 0x03, 0x05, 0x60}),
       {0x41, 0x42, 0x42, 0x41},
       ""},
      {"huffman truncated",
       packed_body(2, 9, false, {0x06, 0, 0, 0x10, 0x03, 0x05, 0x60}),
       {},
       "compressed bitstream truncated"},
      // Bits 0001: A, repeated twice, then the end bit.
      {"repeat",
       packed_body(3, 3, false, huffman_payload(0x40, 1, {3, 5}, {0x10})),
       {0x41, 0x41, 0x41},
       ""},
      // Bits 0 11 0 10: A then A+1, A then A-1.
      {"delta 2",
       packed_body(4, 4, false, huffman_payload(0x40, 1, {3, 5}, {0x68})),
       {0x41, 0x42, 0x41, 0x40},
       ""},
      // Bits 0 111 0 000: A then A+3 (c=7), A then nothing (c=0), then B.
      {"delta 3",
       packed_body(5, 4, false, huffman_payload(0x40, 1, {3, 5}, {0x70, 0x80})),
       {0x41, 0x44, 0x41, 0x42},
       ""},
      // Bits 0 1 10: A and three more.
      {"run 2", packed_body(6, 4, false, huffman_payload(0x40, 1, {3, 5}, {0x60})), V(4, 0x41), ""},
      {"run 4 cut", packed_body(8, 5, false, huffman_payload(0x40, 1, {3, 5}, {0x7F, 0x80})),
       V(5, 0x41), ""},
      // Two-level tree of 2-byte entries: 1 -> 3, 00 -> 1, 01 -> 2; bits 00 1 01.
      {"deep tree",
       packed_body(2, 3, false, huffman_payload(0, 2, {2, 7, 3, 5}, {0x28})),
       {1, 3, 2},
       ""},
      {"empty tree",
       packed_body(2, 1, false, huffman_payload(0, 1, {}, {0xFF})),
       {},
       "huffman index out of tree"},
      {"huffman size 0", packed_body(2, 0, false, huffman_payload(0, 1, {}, {})), {}, ""},
      {"tree entry past end",
       packed_body(2, 1, false, {12, 0, 0, 0xC0, 1, 0, 0, 0, 1, 0}),
       {},
       "read of 4 bytes at 0x8 past end (0xa)"},
      {"short payload",
       packed_body(2, 1, false, {1, 2}),
       {},
       "read of 4 bytes at 0x0 past end (0x2)"},
  };
  for (const DecodeCase& c : cases) {
    auto out = tbl::decompress(c.body);
    if (*c.message) {
      ASSERT_FALSE(out) << c.what;
      EXPECT_EQ(out.error(), c.message) << c.what;
    } else {
      ASSERT_TRUE(out) << c.what << ": " << out.error();
      EXPECT_EQ(*out, c.expected) << c.what;
    }
  }
}

TEST(Tbl, UnpackDecompressesAndPassesMessagesOn) {
  auto u = tbl::unpack(tbl_container(2, packed_body(0, 2, false, {5, 6, 7})));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->data, (V{5, 6}));
  EXPECT_EQ(u->flags, 2);
  EXPECT_EQ(tbl::unpack(tbl_container(2, {1, 2, 3})).error(),
            "read of 4 bytes at 0x0 past end (0x3)");
}

TEST(Tbl, DescrambleKnownAnswer) {
  // Keystream bytes 1 and 2 everywhere: each byte first loses 3.
  auto ks = [](Bytes seed, size_t len) { return V(len, seed.empty() ? 0 : seed[0]); };
  // Seeds 1 and 2 make both keystreams constant, so their lengths cannot affect this answer.
  const V one = {1}, two = {2};
  V body = {8, 6};
  tbl::descramble_with(body, one, two, ks);
  // Forward: y = 5, 3 -> 5, 254. Backward: 254, 5 - 254 = 7.
  EXPECT_EQ(body, (V{7, 254}));
}

TEST(Tbl, DescrambleInvertsItsScrambling) {
  // The keystream under test cycles its seed; scrambling is the two passes undone.
  const V s1 = {3, 1, 4, 1, 5, 9, 2, 6, 5}, s2 = {7, 11};
  V plain(600);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 37 + 11);
  // 600 bytes run through both periods more than twice, and as 233 and 227 share no factor the two
  // streams wrap at different places.
  const V k1 = tbl::keystream(s1, 233), k2 = tbl::keystream(s2, 227);
  ASSERT_EQ(k1.size(), 233u);
  // Undo the backward pass (a suffix sum), then the forward pass (a prefix sum
  // plus the keystreams).
  V mid(plain.size());
  // Runs from the end because mid[i] needs mid[i + 1]. The test i-- > 0 compares before it
  // decrements, so the unsigned index stops after 0.
  for (size_t i = plain.size(); i-- > 0;)
    mid[i] = uint8_t(plain[i] + (i + 1 < plain.size() ? mid[i + 1] : 0));
  V scrambled(plain.size());
  uint8_t y = 0;
  for (size_t i = 0; i < mid.size(); ++i) {
    // y sums the bytes without the keystreams, since descrambling takes those off before it forms
    // differences.
    y = uint8_t(y + mid[i]);
    scrambled[i] = uint8_t(y + k1[i % 233] + k2[i % 227]);
  }
  V body = scrambled;
  tbl::descramble_with(body, s1, s2, tbl::keystream);
  EXPECT_EQ(body, plain);
}
