/*
 * Exercises the Smacker reader on streams built in memory, from single bits up to whole movies.
 * The movie tests describe a stream, turn it into bytes, open those through a temporary file and
 * call decode_frame, which leaves its results in pixels, palette and audio. Pixels and palette
 * carry over from one frame to the next, so what a frame shows can depend on the frames before it,
 * while audio holds the current frame's samples only. Failures are compared by their exact
 * message, which also pins the order in which the reader makes its checks. Random input comes from
 * generators with fixed seeds, so a failing run can be repeated.
 */
#include "kelv-data/smk.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/smk_writer.hpp"

using namespace kelv_data;
using namespace kelv_data::smk;
namespace w = kelv_test::smk;

namespace {

// Opens the bytes as a file positioned at skip, as the movie archive does.
Result<Smk> open_bytes(const std::vector<uint8_t>& b, long skip = 0) {
  // Writing leaves the position at the end of the data, so the seek is needed even when skip is 0.
  // An empty vector skips the write, since its data pointer may be null.
  std::FILE* f = std::tmpfile();
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fseek(f, skip, SEEK_SET);
  return Smk::open(File(f));
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An 8x8 stream with absent trees (every code decodes as 0 from no bits).
w::Stream plain_stream(std::vector<w::Frame> frames) {
  w::Stream s;
  s.trees = w::tree_block({});
  s.frames = std::move(frames);
  return s;
}

// Decodes every frame of the stream; the first failure's message, or "".
std::string decode_all(Smk& s) {
  // The loop ends only because decode_frame moves on to the next frame, fails or reports NoneLeft.
  // A decoder that kept returning Decoded would hang here.
  for (;;) {
    auto r = s.decode_frame();
    if (!r) return r.error();
    if (*r == FrameResult::NoneLeft) return "";
  }
}

std::vector<uint8_t> random_image(std::mt19937& rng, size_t n, int colours) {
  std::vector<uint8_t> img(n);
  // The plain modulo keeps the images the same on each standard library; the standard fixes the
  // output of mt19937 but not that of its distributions. Values run from 0 to colours - 1, so
  // colours must not exceed 256.
  for (auto& p : img) p = static_cast<uint8_t>(rng() % colours);
  return img;
}

}  // namespace

// Bits 0 to 7 of 0xb2 come out as 0, 1, 0, 0, 1, 1, 0, 1. The first bit read is the lowest of a
// result, so the three bits 0, 0, 1 make 0b100. The reads use 1 + 1 + 3 + 4 + 7 = 16 bits, exactly
// the data; one more gives 0, sets overrun and still moves the position to 17.
TEST(SmkBits, LeastSignificantBitFirstAndZerosPastTheEnd) {
  std::vector<uint8_t> data{0xb2, 0x01};  // 1011 0010, 0000 0001
  BitReader r(data);
  EXPECT_EQ(r.bit(), 0u);
  EXPECT_EQ(r.bit(), 1u);
  EXPECT_EQ(r.bits(3), 0b100u);
  EXPECT_EQ(r.bits(4), 0b1101u);  // crosses into the second byte
  EXPECT_EQ(r.bits(7), 0u);
  EXPECT_FALSE(r.overrun());  // exactly at the end
  EXPECT_EQ(r.bit(), 0u);
  EXPECT_TRUE(r.overrun());
  EXPECT_EQ(r.position(), 17u);
}

// Each reader takes one presence bit, here 0, which accounts for position 2. Decoding then leaves
// the position alone, and a default-constructed tree behaves like an absent one.
TEST(SmkTrees, AbsentTreeDecodesZeroFromNoBits) {
  std::vector<uint8_t> data{0x00, 0xff};
  BitReader r(data);
  HuffTree small = read_small_tree(r);
  HuffTree big = read_big_tree(r);
  EXPECT_EQ(r.position(), 2u);
  EXPECT_EQ(decode_small(small, r), 0);
  EXPECT_EQ(decode_big(big, r), 0);
  HuffTree none;
  EXPECT_EQ(decode_big(none, r), 0);
  EXPECT_EQ(r.position(), 2u);
}

// Both trees are written before any code because build_trees reads them back to back and leaves
// the reader at the first code. The final position check proves that trees and codes together use
// exactly the bits written, so nothing is skipped or read twice.
TEST(SmkTrees, SmallTreesDecodeTheirCodes) {
  w::BitWriter bw;
  auto a = w::write_small_tree(bw, {3, 9, 200, 77, 5});
  auto b = w::write_small_tree(bw, {42});
  std::vector<uint8_t> seq{77, 3, 200, 200, 5, 9};
  for (uint8_t v : seq) w::put_code(bw, a.at(v));
  w::put_code(bw, b.at(42));
  BitReader r(bw.bytes());
  auto trees = build_trees(r, 2);
  ASSERT_EQ(trees.size(), 2u);
  EXPECT_EQ(trees[0].nodes.size(), 9u);  // five leaves, four branches
  for (uint8_t v : seq) EXPECT_EQ(decode_small(trees[0], r), v);
  EXPECT_EQ(decode_small(trees[1], r), 42);
  EXPECT_FALSE(r.overrun());
  EXPECT_EQ(r.position(), bw.size_bits());
}

TEST(SmkTrees, BigTreeEscapesReferToRecentValues) {
  w::BitWriter bw;
  // Leaves with these values are not data but stand for recent[0], recent[1] and recent[2]. The
  // third has no leaf in this tree.
  std::array<uint16_t, 3> esc{0x100, 0x200, 0x300};
  auto codes = w::write_big_tree(bw, {0x0005, 0x0007, 0x100, 0x200, 0x1234}, esc);
  // Leaves written as: 5, 7, recent 0, recent 1, 0x1234.
  struct Step {
    uint16_t leaf;
    uint16_t value;
  };
  // A decoded value is pushed to the front of recent unless it already equals recent[0]. After 5
  // and 7 the list starts 7, 5. Leaf 0x100 gives 7 and changes nothing, 0x200 gives 5 and makes it
  // 5, 7, and the next 0x200 gives 7 and turns it back. Then 0x1234 makes it 0x1234, 7, 5, and
  // 0x200 gives 7, leaving 7, 0x1234, 7. Pushing the last repeated 7 as well would fail the check
  // on recent below.
  std::vector<Step> steps{{0x0005, 5}, {0x0007, 7},      {0x100, 7}, {0x200, 5},
                          {0x200, 7},  {0x1234, 0x1234}, {0x200, 7}, {0x100, 7}};
  for (const Step& s : steps) w::put_code(bw, codes.at(s.leaf));
  BitReader r(bw.bytes());
  HuffTree t = read_big_tree(r);
  for (const Step& s : steps) EXPECT_EQ(decode_big(t, r), s.value) << s.leaf;
  EXPECT_EQ(t.recent, (std::array<uint16_t, 3>{7, 0x1234, 7}));
  EXPECT_FALSE(r.overrun());
}

TEST(SmkTrees, HostileTreesStayBounded) {
  // All 1 bits: a chain of branches as deep as the node cap allows, then
  // leaves of 0 for every open child. Built without recursion.
  std::vector<uint8_t> ones(40000, 0xff);
  BitReader r(ones);
  // The callback reads a leaf's value. Once the cap is passed the remaining leaves are made
  // without it, as the position check shows: only the MAX_TREE_NODES + 1 branch bits are consumed.
  HuffTree t = build_tree(r, [](BitReader& br) {
    return HuffNode{.kind = HuffNode::Kind::Leaf, .value = uint16_t(br.bits(8)), .child = {}};
  });
  EXPECT_GT(t.nodes.size(), MAX_TREE_NODES);
  // With N branches a full binary tree has N + 1 leaves. The chain has N = MAX_TREE_NODES + 1,
  // giving 2 * MAX_TREE_NODES + 3 nodes.
  EXPECT_LE(t.nodes.size(), 2 * MAX_TREE_NODES + 3);
  EXPECT_EQ(r.position(), MAX_TREE_NODES + 1);
  EXPECT_FALSE(r.overrun());
  // Walking the chain follows 0 bits to the deepest branch's first leaf.
  std::vector<uint8_t> zeros(MAX_TREE_NODES / 8 + 2, 0);
  BitReader z(zeros);
  EXPECT_EQ(decode_small(t, z), 0);
  EXPECT_EQ(z.position(), MAX_TREE_NODES + 1);

  // Running out of bits: every node after the end is a leaf read from no bits.
  std::vector<uint8_t> few(10, 0xff);
  // These 80 bits are the presence bit and 79 branches. Past the end the reader supplies 0 bits,
  // which mark leaves, so the open children close and building stops by itself.
  BitReader s(few);
  HuffTree u = read_small_tree(s);
  EXPECT_TRUE(s.overrun());
  EXPECT_LE(u.nodes.size(), 2u * 80 + 3);
}

TEST(SmkTrees, FrameSizesClearTheFlagBits) {
  // The low two bits of a size entry are flags, so 7 becomes 4. Asking for a third entry from
  // these 8 bytes must fail, not return the two that fit.
  std::vector<uint8_t> table{0x07, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(*frame_sizes(table, 2), (std::vector<uint32_t>{4, 0xfffffffc}));
  EXPECT_EQ(frame_sizes(table, 3).error(), "read of 4 bytes at 0x8 past end (0x8)");
}

TEST(SmkOpen, ReadsTheHead) {
  // The 3 after the first body sets both flag bits of its size entry, so the cleared size checked
  // below differs from the stored one.
  w::Stream s = plain_stream({{0, {1, 2, 3, 4, 5}, 3}, {1, {}}});
  s.width = 640;
  s.height = 480;
  s.audio_rates[0] = w::audio_rate_word(22050, 1, 8, false);
  s.audio_rates[3] = w::audio_rate_word(44100, 2, 16, true);
  // Bit 30 alone declares a track. One with rate 0 must still appear in tracks, unlike a track
  // whose word is 0.
  s.audio_rates[5] = 1u << 30;  // declared with rate 0
  // The movie starts 100 bytes into the file, so a reader that took its offsets from the start of
  // the file would meet the junk and fail.
  std::vector<uint8_t> junk(100, 0xee);
  auto smk = open_bytes(cat({junk, s.bytes()}), 100);
  ASSERT_TRUE(smk) << smk.error();
  EXPECT_EQ(smk->width, 640u);
  EXPECT_EQ(smk->height, 480u);
  EXPECT_EQ(smk->frame_count, 2u);
  EXPECT_EQ(smk->frame_us, 40000u);
  EXPECT_EQ(smk->current, 0u);
  EXPECT_EQ(smk->frame_sizes, (std::vector<uint32_t>{8, 0}));  // 5 bytes padded to 8, flags cleared
  EXPECT_EQ(smk->frame_types, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(smk->pixels, std::vector<uint8_t>(640 * 480, 0));
  EXPECT_EQ(smk->palette, (std::array<uint8_t, 768>{}));
  ASSERT_TRUE(smk->tracks[0]);
  EXPECT_EQ(smk->tracks[0]->rate, 22050u);
  EXPECT_EQ(smk->tracks[0]->channels, 1u);
  EXPECT_EQ(smk->tracks[0]->bits, 8u);
  EXPECT_FALSE(smk->tracks[0]->compressed);
  ASSERT_TRUE(smk->tracks[3]);
  EXPECT_EQ(smk->tracks[3]->rate, 44100u);
  EXPECT_EQ(smk->tracks[3]->channels, 2u);
  EXPECT_EQ(smk->tracks[3]->bits, 16u);
  EXPECT_TRUE(smk->tracks[3]->compressed);
  ASSERT_TRUE(smk->tracks[5]);
  EXPECT_EQ(smk->tracks[5]->rate, 0u);
  for (int t : {1, 2, 4, 6}) EXPECT_FALSE(smk->tracks[t]) << t;
}

// A positive rate counts milliseconds, a negative one units of 10 microseconds, and 0 means 100000
// microseconds: 40 gives 40000 and -6000 gives 60000. INT32_MIN has no positive counterpart in 32
// bits and its result of 21474836480 does not fit there either, so the sum has to be done in 64
// bits.
TEST(SmkOpen, FrameDurationAndSizes) {
  struct Case {
    int32_t rate;
    uint64_t us;
  };
  for (const Case& c :
       std::vector<Case>{{0, 100000}, {40, 40000}, {-6000, 60000}, {INT32_MIN, 21474836480}}) {
    w::Stream s = plain_stream({});
    s.rate = c.rate;
    auto smk = open_bytes(s.bytes());
    ASSERT_TRUE(smk) << smk.error();
    EXPECT_EQ(smk->frame_us, c.us) << c.rate;
  }
  // 4096 is the largest side accepted, so this is the biggest picture that opens. The refusals
  // below try 4100, the next multiple of 4.
  w::Stream big = plain_stream({});
  big.width = 4096;
  big.height = 4096;
  auto smk = open_bytes(big.bytes());
  ASSERT_TRUE(smk) << smk.error();
  EXPECT_EQ(smk->pixels.size(), 4096u * 4096u);
}

TEST(SmkOpen, RefusesWithItsMessage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Each case starts from a fresh valid stream of one empty frame and applies its own change, so
  // cases can't affect one another.
  auto with = [](auto change) {
    w::Stream s = plain_stream({{0, {}}});
    change(s);
    return s.bytes();
  };
  const std::vector<uint8_t> good = with([](w::Stream&) {});
  // The head takes 104 bytes and the one frame adds a 4-byte size and a 1-byte type. So 103 stops
  // inside the head, 106 inside the size, and 109 just where the tree block should start.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  w::VideoCodes codes;
  auto trees =
      w::tree_block({.mmap = {1, 2, 3}, .mclr = {4}, .full = {5, 6}, .type = {7, 8}}, &codes);
  const std::string size_msg = "(multiples of 4 up to 4096 are supported)";
  // Several cases are wrong in two ways to fix which check comes first: SMK4 also sets a flag, the
  // ring frame also has width 3, and 642x480 also has too many frames. The oversized counts come
  // without matching data, so they must be refused before any attempt to read it. Audio flags are
  // printed as the top byte of the rate word: bits 30 and 26 give 0x44, and bit 27 alone gives
  // 0x8.
  std::vector<Case> cases = {
      {"empty", {}, "smk: failed to fill whole buffer"},
      {"cut in the head", cut(103), "smk: failed to fill whole buffer"},
      {"cut in the frame table", cut(106), "smk: failed to fill whole buffer"},
      {"cut in the tree block", cut(109), "smk: failed to fill whole buffer"},
      {"SMK4", with([](w::Stream& s) {
         s.signature = {'S', 'M', 'K', '4'};
         s.flags = 1;
       }),
       "smk: SMK4 is not supported"},
      {"SMK3", with([](w::Stream& s) {
         s.signature = {'S', 'M', 'K', '3'};
       }),
       "smk: not a Smacker file"},
      {"RIFF", with([](w::Stream& s) {
         s.signature = {'R', 'I', 'F', 'F'};
       }),
       "smk: not a Smacker file"},
      {"ring frame", with([](w::Stream& s) {
         s.flags = 1;
         s.width = 3;
       }),
       "smk: header flags 0x1 (ring frame / Y scaling) are not supported"},
      {"flags 2", with([](w::Stream& s) { s.flags = 2; }),
       "smk: header flags 0x2 (ring frame / Y scaling) are not supported"},
      {"flags 4", with([](w::Stream& s) { s.flags = 4; }),
       "smk: header flags 0x4 (ring frame / Y scaling) are not supported"},
      {"642x480", with([](w::Stream& s) {
         s.width = 642;
         s.height = 480;
         s.frame_count = 2000000;
       }),
       "smk: size 642x480 " + size_msg},
      {"4100x4", with([](w::Stream& s) {
         s.width = 4100;
         s.height = 4;
       }),
       "smk: size 4100x4 " + size_msg},
      {"0 high", with([](w::Stream& s) { s.height = 0; }), "smk: size 8x0 " + size_msg},
      {"too many frames", with([](w::Stream& s) { s.frame_count = MAX_FRAMES + 1; }),
       "smk: 1048577 frames"},
      {"Bink audio", with([](w::Stream& s) { s.audio_rates[3] = (1u << 30) | (1u << 26) | 22050; }),
       "smk: audio track 3 uses Bink audio (flags 0x44)"},
      {"Bink audio without the present bit",
       with([](w::Stream& s) { s.audio_rates[6] = (1u << 27) | 8000; }),
       "smk: audio track 6 uses Bink audio (flags 0x8)"},
      {"tree block too big", with([](w::Stream& s) { s.tree_size = MAX_BLOCK + 1; }),
       "smk: tree block of 67108865 bytes"},
      {"tree block ends early",
       with([&](w::Stream& s) { s.trees.assign(trees.begin(), trees.end() - 1); }),
       "smk: tree block ends early"},
  };
  for (const Case& c : cases) {
    auto r = open_bytes(c.bytes);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
  // The trees themselves were fine.
  EXPECT_TRUE(open_bytes(with([&](w::Stream& s) { s.trees = trees; })));
}

TEST(SmkFrames, FullBlocksReproduceTheImages) {
  std::mt19937 rng(7);
  const uint32_t width = 16, height = 12;
  std::vector<std::vector<uint8_t>> images{random_image(rng, width * height, 5),
                                           random_image(rng, width * height, 5)};
  auto smk = open_bytes(w::full_block_movie(width, height, images).bytes());
  ASSERT_TRUE(smk) << smk.error();
  for (size_t i = 0; i < images.size(); ++i) {
    auto r = smk->decode_frame();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, FrameResult::Decoded);
    EXPECT_EQ(smk->current, i + 1);
    EXPECT_EQ(smk->pixels, images[i]) << i;
  }
  // Asking again after the last frame is not an error, however often it is done, and neither the
  // frame number nor the picture changes.
  for (int k = 0; k < 3; ++k) {
    auto r = smk->decode_frame();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, FrameResult::NoneLeft);
    EXPECT_EQ(smk->current, 2u);
    EXPECT_EQ(smk->pixels, images[1]);
  }
}

TEST(SmkFrames, MonoUnchangedAndSolidRuns) {
  // 16 x 8: a grid of 4 x 2 blocks.
  const uint16_t all_nine = w::block_type(3, 59, 9);  // a run of 128, cut at the grid's end
  const uint16_t mono_two = w::block_type(0, 1);
  const uint16_t keep_three = w::block_type(2, 2);
  const uint16_t four_three = w::block_type(3, 2, 4);
  w::VideoCodes codes;
  w::Stream s;
  s.width = 16;
  s.height = 8;
  s.trees = w::tree_block({.mmap = {0x8421},
                           .mclr = {0x0201},
                           .full = {},
                           .type = {all_nine, mono_two, keep_three, four_three}},
                          &codes);
  s.frames.push_back({0, w::VideoWriter(codes).type(all_nine).bytes()});
  // The runs cover 2 + 3 + 3 = 8 blocks, the whole grid. A type code is written once per run, but
  // each mono block in the run needs its own colours and map, hence the two pairs. In 0x8421 each
  // row of the block takes one hex digit with one bit set, drawing a diagonal in colour 2, the
  // high byte of 0x0201; clear bits take the low byte, 1.
  w::VideoWriter v(codes);
  v.type(mono_two)
      .mclr(0x0201)
      .mmap(0x8421)
      .mclr(0x0201)
      .mmap(0x8421)
      .type(keep_three)
      .type(four_three);
  s.frames.push_back({0, v.bytes()});
  auto smk = open_bytes(s.bytes());
  ASSERT_TRUE(smk) << smk.error();
  ASSERT_TRUE(smk->decode_frame());
  EXPECT_EQ(smk->pixels, std::vector<uint8_t>(16 * 8, 9));
  ASSERT_TRUE(smk->decode_frame());
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      // Blocks are numbered row by row. Pixel (5, 5) lies in block 1 * 4 + 1 = 5, the first of the
      // solid run, and must be 4. Blocks 2 to 4 keep the 9 of the frame before.
      uint32_t block = (y / 4) * 4 + x / 4;
      uint8_t want = block < 2 ? (x % 4 == y % 4 ? 2 : 1) : block < 5 ? 9 : 4;
      EXPECT_EQ(smk->pixels[y * 16 + x], want) << x << "," << y;
    }
  }
}

TEST(SmkFrames, AbsentTreesGiveBlackFramesFromNoData) {
  auto smk = open_bytes(plain_stream({{0, {}}}).bytes());
  ASSERT_TRUE(smk);
  // A new movie already has black pixels, so without this fill a frame that drew nothing would
  // pass too. A type code of 0 is a mono block, and its colours also decode as 0.
  smk->pixels.assign(64, 7);
  ASSERT_TRUE(smk->decode_frame());
  EXPECT_EQ(smk->pixels, std::vector<uint8_t>(64, 0));
}

TEST(SmkFrames, PaletteCommandsSetCopyAndSkip) {
  std::array<std::array<uint8_t, 3>, 256> colours;
  for (int i = 0; i < 256; ++i)
    colours[i] = {uint8_t(i & 63), uint8_t((i >> 2) & 63), uint8_t(63 - (i & 63))};
  // Palette records hold 6-bit components. Adding the top two bits back in maps 63 to 252 + 3 =
  // 255, where a plain multiplication by 4 would stop at 252.
  auto widen = [](uint8_t v) { return uint8_t(v * 4 + v / 16); };
  // The commands cover 1 + 1 + 2 + 128 + 124 = 256 entries. A copy's low six bits hold its count
  // less one, so 0x41 copies two; a skip's low seven bits do the same, so 0xfb skips 124.
  std::vector<uint8_t> second{
      0x01, 0x02, 0x03,  // entry 0: a new colour
      0x40, 0x00,        // entry 1: entry 0 of the palette before this record
      0x41, 10,          // entries 2, 3: entries 10, 11
      0xff, 0xfb,        // skip 128 + 124 entries, to 256
  };
  auto smk = open_bytes(plain_stream({{1, w::palette_record(w::palette_commands(colours))},
                                      {1, w::palette_record(second)},
                                      {0, {}}})
                            .bytes());
  ASSERT_TRUE(smk) << smk.error();
  ASSERT_TRUE(smk->decode_frame());
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(smk->palette[i * 3 + c], widen(colours[i][c])) << i;
  EXPECT_EQ(smk->palette[63 * 3], 255);  // 63 widens to 255
  auto first = smk->palette;
  ASSERT_TRUE(smk->decode_frame());
  auto want = first;
  want[0] = widen(1);
  want[1] = widen(2);
  want[2] = widen(3);
  // Entry 1 must get the earlier entry 0, which is 0, 0, 255. Copying from the palette while it is
  // being changed would give the new 4, 8, 12.
  for (int c = 0; c < 3; ++c) {
    want[3 + c] = first[c];
    want[6 + c] = first[30 + c];
    want[9 + c] = first[33 + c];
  }
  EXPECT_EQ(smk->palette, want);
  ASSERT_TRUE(smk->decode_frame());  // a type byte of 0 leaves the palette alone
  EXPECT_EQ(smk->palette, want);
}

TEST(SmkFrames, PaletteFailuresNameTheFrame) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    std::string message;
  };
  // The first body byte is the record's length in units of 4 bytes, itself included. Skips 0xff
  // and 0xfe reach entry 255, leaving too few bytes to fill it. Skips 0xff and 0xf9 reach 250,
  // where 10 more entries would end at 260. Source and target ranges of a copy are both checked,
  // so each has a case.
  std::vector<Case> cases = {
      {"empty frame", {}, "frame 1: empty frame"},
      {"stops at entry 255", {1, 0xff, 0xfe, 0x00}, "frame 1: palette record ends early"},
      {"no commands", {0}, "frame 1: palette record ends early"},
      {"copy without its source", {1, 0xff, 0xfe, 0x40}, "frame 1: palette record ends early"},
      {"skip from 250 over 10", {1, 0xff, 0xf9, 0x89}, "frame 1: palette skip out of range"},
      {"copy of entries 250 to 259", {1, 0x49, 250, 0}, "frame 1: palette copy out of range"},
      {"copy to entries 250 to 259",
       {2, 0xff, 0xf9, 0x49, 0, 0, 0, 0},
       "frame 1: palette copy out of range"},
      {"record past the frame",
       {2, 0xff, 0xff, 0},
       "frame 1: read of 8 bytes at 0x0 past end (0x4)"},
  };
  for (const Case& c : cases) {
    auto smk = open_bytes(plain_stream({{1, {1, 0xff, 0xff, 0xee}}, {1, c.body}}).bytes());
    ASSERT_TRUE(smk) << c.name;
    ASSERT_TRUE(smk->decode_frame()) << c.name;  // a skip that ends at 256 ends the record
    auto r = smk->decode_frame();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
    // A failed frame is not counted as decoded, so current still gives its number.
    EXPECT_EQ(smk->current, 1u) << c.name;
  }
}

TEST(SmkFrames, AudioRecordsOfEveryKind) {
  // Samples alternate left and right. The right channel goes from 0x7fff straight to 0x8000, the
  // largest and smallest signed values.
  std::vector<uint16_t> stereo{1000, uint16_t(-300), 1010, 0x7fff, 990, 0x8000, uint16_t(-5), 5};
  std::vector<uint16_t> mono8{128, 130, 120, 255, 0};
  w::Stream s = plain_stream({});
  s.audio_rates[0] = w::audio_rate_word(22050, 1, 8, false);
  s.audio_rates[1] = w::audio_rate_word(44100, 2, 16, true);
  s.audio_rates[2] = w::audio_rate_word(11025, 1, 8, true);
  s.audio_rates[4] = w::audio_rate_word(11025, 1, 16, false);
  // Bit n + 1 of the frame type announces a record for track n, and the records follow in track
  // order. So 2, 4, 8 and 32 stand for tracks 0, 1, 2 and 4, and track 3 stays empty.
  auto frame0 =
      cat({w::audio_record({128, 255, 0}), w::audio_record(w::packed_audio(stereo, 2, 16)),
           w::audio_record(w::packed_audio(mono8, 1, 8)),
           w::audio_record({0x34, 0x12, 0xff, 0xff, 0x07})});
  s.frames.push_back({2 | 4 | 8 | 32, frame0});
  s.frames.push_back({0, {}});
  auto smk = open_bytes(s.bytes());
  ASSERT_TRUE(smk) << smk.error();
  auto r = smk->decode_frame();
  ASSERT_TRUE(r) << r.error();
  // Unsigned 8-bit samples are centred on 128 and scaled by 256: 255 becomes 127 * 256 = 32512 and
  // 0 becomes -32768.
  EXPECT_EQ(smk->audio[0], (std::vector<int16_t>{0, 32512, -32768}));
  std::vector<int16_t> want_stereo(stereo.begin(), stereo.end());
  EXPECT_EQ(smk->audio[1], want_stereo);
  EXPECT_EQ(smk->audio[2], (std::vector<int16_t>{0, 512, -2048, 32512, -32768}));
  EXPECT_TRUE(smk->audio[3].empty());
  EXPECT_EQ(smk->audio[4], (std::vector<int16_t>{0x1234, -1}));  // the odd byte is dropped
  ASSERT_TRUE(smk->decode_frame());
  for (const auto& a : smk->audio) EXPECT_TRUE(a.empty());  // a frame without sound
}

TEST(SmkFrames, AudioFailuresNameTheFrame) {
  struct Case {
    const char* name;
    uint8_t type;
    std::vector<uint8_t> body;
    std::string message;
  };
  auto packed8 = w::packed_audio({128, 130, 120, 255, 0}, 1, 8);
  auto packed16 = w::packed_audio({1, 2, 3, 4, 5, 6}, 2, 16);
  auto huge = packed16;
  // The first four bytes of packed data give the unpacked size, lowest byte first, so this makes
  // 0x04000001. The size must be refused before a buffer of that size is made.
  huge[0] = 1, huge[1] = 0, huge[2] = 0, huge[3] = 4;  // 64 MiB + 1
  auto cut16 = std::vector<uint8_t>(packed16.begin(), packed16.end() - 3);
  // A record's length includes its own 4 bytes: 3 is too small to be valid, and 100 asks for 96
  // more when the padded frame has 12 in all. In the undeclared case track 0 has a good record
  // first, so the failure comes from track 5, bit 6.
  std::vector<Case> cases = {
      {"record of 3 bytes", 4, {3, 0, 0, 0}, "frame 0: audio record 1 of 3 bytes"},
      {"record past the frame",
       2,
       {100, 0, 0, 0, 1, 2, 3, 4, 5, 6},
       "frame 0: read of 96 bytes at 0x4 past end (0xc)"},
      {"no length", 2, {}, "frame 0: read of 4 bytes at 0x0 past end (0x0)"},
      {"undeclared track", 2 | 64, cat({w::audio_record({1}), w::audio_record({1})}),
       "frame 0: audio record for track 5, which the header does not declare"},
      {"unpacks too far", 4, w::audio_record(huge),
       "frame 0: audio record unpacks to 67108865 bytes"},
      {"format differs", 4, w::audio_record(packed8),
       "frame 0: audio record format differs from the header of track 1"},
      {"data ends early", 4, w::audio_record(cut16), "frame 0: audio data ends early"},
      {"no unpacked size", 8, w::audio_record({1, 2}),
       "frame 0: read of 4 bytes at 0x0 past end (0x2)"},
  };
  for (const Case& c : cases) {
    w::Stream s = plain_stream({{c.type, c.body}});
    s.audio_rates[0] = w::audio_rate_word(22050, 1, 8, false);
    s.audio_rates[1] = w::audio_rate_word(44100, 2, 16, true);
    s.audio_rates[2] = w::audio_rate_word(11025, 1, 8, true);
    auto smk = open_bytes(s.bytes());
    ASSERT_TRUE(smk) << c.name;
    auto r = smk->decode_frame();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
    EXPECT_EQ(smk->current, 0u) << c.name;
  }
}

TEST(SmkFrames, VideoAndReadFailures) {
  std::mt19937 rng(3);
  auto img = random_image(rng, 64, 4);
  w::Stream cut = w::full_block_movie(8, 8, {img});
  // One 4-byte unit short: the cut takes at least the last byte of the codes.
  cut.frames[0].listed_size =
      static_cast<uint32_t>(((cut.frames[0].body.size() + 3) & ~size_t(3)) - 4);
  auto smk = open_bytes(cut.bytes());
  ASSERT_TRUE(smk);
  auto r = smk->decode_frame();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "frame 0: video data ends early");
  EXPECT_EQ(smk->current, 0u);

  // The low two bits of a size are flags, so MAX_BLOCK + 4 is the smallest size above the limit
  // that can be listed.
  w::Stream huge = plain_stream({{0, {}, 0, uint32_t(MAX_BLOCK + 4)}});
  smk = open_bytes(huge.bytes());
  ASSERT_TRUE(smk);
  EXPECT_EQ(smk->decode_frame().error(), "smk: frame 0 of 67108868 bytes");

  w::Stream missing = plain_stream({{0, {1, 2}, 0, 100}});
  smk = open_bytes(missing.bytes());
  ASSERT_TRUE(smk);
  EXPECT_EQ(smk->decode_frame().error(), "frame 0: smk: failed to fill whole buffer");
}

TEST(SmkFrames, TracksAndVideoShareAFrame) {
  std::mt19937 rng(11);
  const uint32_t width = 8, height = 4;
  auto img = random_image(rng, width * height, 3);
  w::Stream s = w::full_block_movie(width, height, {img});
  s.audio_rates[6] = w::audio_rate_word(8000, 1, 8, false);
  // Bit 0 announces a palette record and 2 << 6 is the bit of track 6, the last track. The body
  // must hold them in the order palette, audio, video, since each part starts where the one before
  // it ends.
  s.frames[0].type = 1 | (2 << 6);
  s.frames[0].body =
      cat({w::palette_record({0xff, 0xff}), w::audio_record({1, 2, 3}), s.frames[0].body});
  auto smk = open_bytes(s.bytes());
  ASSERT_TRUE(smk) << smk.error();
  auto r = smk->decode_frame();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(smk->pixels, img);
  EXPECT_EQ(smk->audio[6].size(), 3u);
}

// Corrupted streams must fail cleanly or decode: never read out of bounds,
// hang or allocate without bound. Run under the sanitizers in CI.
TEST(SmkHostile, MutatedStreamsNeverMisbehave) {
  std::mt19937 rng(2024);
  const uint32_t width = 16, height = 8;
  std::vector<std::vector<uint8_t>> images{random_image(rng, width * height, 6),
                                           random_image(rng, width * height, 6)};
  w::Stream s = w::full_block_movie(width, height, images);
  s.audio_rates[0] = w::audio_rate_word(22050, 2, 16, true);
  s.audio_rates[1] = w::audio_rate_word(22050, 1, 8, false);
  std::vector<uint16_t> samples;
  for (int i = 0; i < 40; ++i) samples.push_back(static_cast<uint16_t>(rng()));
  for (auto& f : s.frames) {
    f.type = 1 | 2 | 4;
    f.body =
        cat({w::palette_record({0x01, 0x02, 0x03, 0x80, 0x41, 0x00, 0xff, 0xfb}),
             w::audio_record(w::packed_audio(samples, 2, 16)), w::audio_record({9, 8, 7}), f.body});
  }
  const std::vector<uint8_t> good = s.bytes();
  {
    // The unchanged stream must decode in full, or the failures after mutation would say nothing
    // about the mutations.
    auto smk = open_bytes(good);
    ASSERT_TRUE(smk) << smk.error();
    EXPECT_EQ(decode_all(*smk), "");
  }
  int opened = 0, decoded = 0;
  for (int iter = 0; iter < 3000; ++iter) {
    std::vector<uint8_t> b = good;
    int mutations = 1 + rng() % 6;
    for (int m = 0; m < mutations; ++m) {
      size_t at = rng() % b.size();
      switch (rng() % 3) {
        case 0:
          b[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        default:
          // Cutting to at + 1 leaves at least one byte, so b is never empty and the modulo by its
          // size above stays valid.
          b.resize(at + 1);
          break;
      }
    }
    auto smk = open_bytes(b);
    if (!smk) continue;
    ++opened;
    if (decode_all(*smk).empty()) ++decoded;
  }
  // These floors keep the test meaningful. If nearly all streams were refused at opening, the
  // frame decoders would hardly run and the loop would still pass.
  EXPECT_GT(opened, 100);
  EXPECT_GT(decoded, 10);
}
