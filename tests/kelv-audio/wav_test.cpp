/*
 * Tests the WAV reader and writer against byte images built in memory. Small helpers append
 * little-endian fields and chunks to a vector, and chunk can declare a size that differs from its
 * body, which is how files with wrong sizes are made. wav::read must give either mono float
 * samples with a rate or one exact error message. The writer's output is compared byte by byte and
 * read back, and wav::save is checked on a real file.
 */
#include "kelv-audio/wav.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kelv_audio;

namespace {

using ByteVec = std::vector<uint8_t>;

// Low byte first, as RIFF stores numbers: 0x1234 becomes 34 12.
void put16(ByteVec& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(ByteVec& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
void put_str(ByteVec& b, std::string_view s) {
  b.insert(b.end(), s.begin(), s.end());
}

// A chunk with its declared size (by default the body's length) and the pad
// byte after an odd body.
void chunk(ByteVec& b, std::string_view id, const ByteVec& body,
           std::optional<uint32_t> size = {}) {
  put_str(b, id);
  put32(b, size.value_or(static_cast<uint32_t>(body.size())));
  b.insert(b.end(), body.begin(), body.end());
  // The pad byte isn't part of the declared size: an 11-byte body declares 11 and takes up 12.
  if (body.size() % 2) b.push_back(0);
}

ByteVec fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  ByteVec b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  // Byte rate, then bytes per frame: 44100 * 2 * 16 / 8 = 176400 and 2 * 16 / 8 = 4. With these
  // the body is 16 bytes long.
  put32(b, rate * channels * bits / 8);
  put16(b, static_cast<uint16_t>(channels * bits / 8));
  put16(b, bits);
  return b;
}

ByteVec pcm16(std::initializer_list<int16_t> s) {
  ByteVec b;
  for (int16_t v : s) put16(b, static_cast<uint16_t>(v));
  return b;
}

ByteVec riff() {
  ByteVec b;
  put_str(b, "RIFF");
  put32(b, 0);  // not read
  put_str(b, "WAVE");
  return b;
}

ByteVec make_wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                 const ByteVec& data) {
  ByteVec b = riff();
  chunk(b, "fmt ", fmt_body(tag, channels, rate, bits));
  chunk(b, "data", data);
  return b;
}

std::vector<float> samples_of(const ByteVec& file) {
  auto s = wav::read(file);
  // GoogleTest evaluates the streamed operands only when the check fails, so error() isn't called
  // on a good result.
  EXPECT_TRUE(s.has_value()) << s.error();
  if (!s) return {};
  return *s->samples;
}

}  // namespace

TEST(WavRead, Failures) {
  struct Case {
    const char* what;
    ByteVec file;
    std::string message;
  };
  ByteVec short_fmt = riff();
  chunk(short_fmt, "fmt ", ByteVec(14, 0));
  ByteVec no_data = riff();
  chunk(no_data, "fmt ", fmt_body(1, 1, 8000, 16));
  ByteVec no_fmt_no_data = riff();
  chunk(no_fmt_no_data, "LIST", ByteVec(4, 0));
  ByteVec lower_riff = make_wav(1, 1, 8000, 16, pcm16({1}));
  lower_riff[0] = 'r';
  ByteVec bad_wave = make_wav(1, 1, 8000, 16, pcm16({1}));
  bad_wave[11] = 'e';
  ByteVec lower_id = riff();
  chunk(lower_id, "FMT ", fmt_body(1, 1, 8000, 16));
  chunk(lower_id, "data", pcm16({1}));
  // Tag 3 is refused as well, but the missing data chunk must be reported first.
  ByteVec float_no_data = riff();
  chunk(float_no_data, "fmt ", fmt_body(3, 1, 8000, 32));
  ByteVec cut_fmt = riff();  // declares 16 bytes but only 10 are in the file
  put_str(cut_fmt, "fmt ");
  put32(cut_fmt, 16);
  ByteVec ten = fmt_body(1, 1, 8000, 16);
  cut_fmt.insert(cut_fmt.end(), ten.begin(), ten.begin() + 10);

  const Case cases[] = {
      {"11 bytes", ByteVec{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "not a RIFF WAVE file"},
      {"empty", ByteVec{}, "not a RIFF WAVE file"},
      {"lower-case riff", lower_riff, "not a RIFF WAVE file"},
      {"no WAVE", bad_wave, "not a RIFF WAVE file"},
      {"header only", riff(), "no fmt chunk"},
      {"19 bytes",
       [] {
         // 12 header bytes and 7 more, one short of the 8 that a chunk header takes.
         ByteVec b = riff();
         b.resize(19, 0);
         return b;
       }(),
       "no fmt chunk"},
      {"fmt of 14 bytes", short_fmt, "no fmt chunk"},
      {"fmt id is case-sensitive", lower_id, "no fmt chunk"},
      {"no fmt before no data", no_fmt_no_data, "no fmt chunk"},
      {"no data", no_data, "no data chunk"},
      {"no data before the tag", float_no_data, "no data chunk"},
      {"cut-off fmt", cut_fmt, "no fmt chunk"},
      {"float", make_wav(3, 1, 8000, 32, ByteVec(8, 0)), "unsupported WAVE format 3"},
      {"extensible", make_wav(65534, 2, 8000, 16, ByteVec(8, 0)), "unsupported WAVE format 65534"},
      {"tag before width", make_wav(3, 1, 8000, 24, ByteVec(6, 0)), "unsupported WAVE format 3"},
      {"24-bit", make_wav(1, 1, 8000, 24, ByteVec(6, 0)), "unsupported 24-bit samples"},
      {"32-bit", make_wav(1, 1, 8000, 32, ByteVec(8, 0)), "unsupported 32-bit samples"},
  };
  for (const Case& c : cases) {
    auto r = wav::read(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}

TEST(WavRead, SampleConversions) {
  // 8-bit samples are unsigned around 128: (0xFF - 128) / 128 = 0.9921875 and (0x40 - 128) / 128 =
  // -0.5. 16-bit ones are signed and divided by 32768, so 32767 stays just under 1.
  EXPECT_EQ(samples_of(make_wav(1, 1, 8000, 8, ByteVec{0x80, 0x00, 0xFF, 0x40})),
            (std::vector<float>{0.0f, -1.0f, 0.9921875f, -0.5f}));
  EXPECT_EQ(samples_of(make_wav(1, 1, 8000, 16, pcm16({-32768, 32767, 0, 16384}))),
            (std::vector<float>{-1.0f, 0.999969482421875f, 0.0f, 0.5f}));
}

// The stereo samples are 0.5, 0.25 and -0.5: (0.5 + 0.25) / 2 = 0.375, and the lone last one is
// still divided by two channels, -0.5 / 2 = -0.25.
TEST(WavRead, ChannelsMixToMono) {
  // Three 16-bit stereo samples: (a + b) / 2, then c / 2 for the short group.
  EXPECT_EQ(samples_of(make_wav(1, 2, 8000, 16, pcm16({16384, 8192, -16384}))),
            (std::vector<float>{0.375f, -0.25f}));
  // Three channels divide by three (a quotient, not a product with 1/3).
  auto three = samples_of(make_wav(1, 3, 8000, 8, ByteVec{0xC0, 0xC0, 0xC0 + 32}));
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0], (0.5f + 0.5f + 0.75f) / 3.0f);
  // Channels 0 read as mono.
  EXPECT_EQ(samples_of(make_wav(1, 0, 8000, 8, ByteVec{0xC0, 0x40})),
            (std::vector<float>{0.5f, -0.5f}));
}

TEST(WavRead, ChunkScan) {
  // data before fmt, an odd-sized unknown chunk with its pad byte between.
  ByteVec b = riff();
  chunk(b, "data", pcm16({8192}));
  // If the pad byte were not skipped, the next id would be read one byte early and the fmt chunk
  // missed.
  chunk(b, "junk", ByteVec(11, 0xAA));
  chunk(b, "fmt ", fmt_body(1, 1, 22050, 16));
  auto s = wav::read(b);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s->samples, std::vector<float>{0.25f});
  EXPECT_EQ(s->rate, 22050u);
  EXPECT_FALSE(s->loop_region.has_value());

  // The last chunk of each kind counts; a fmt body's extension is ignored.
  ByteVec twice = riff();
  ByteVec ext = fmt_body(1, 1, 8000, 8);
  put16(ext, 0);
  chunk(twice, "fmt ", ext);
  chunk(twice, "data", ByteVec{0x00});
  // The second pair differs from the first in rate, width and content: the first would give -1.0
  // at 8000 Hz, the second gives -16384 / 32768 = -0.5 at 11025 Hz.
  chunk(twice, "fmt ", fmt_body(1, 1, 11025, 16));
  chunk(twice, "data", pcm16({-16384}));
  s = wav::read(twice);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s->samples, std::vector<float>{-0.5f});
  EXPECT_EQ(s->rate, 11025u);
}

TEST(WavRead, DataRunningPastTheEndGivesWhatIsThere) {
  ByteVec b = riff();
  chunk(b, "fmt ", fmt_body(1, 1, 8000, 16));
  chunk(b, "data", pcm16({8192, 16384}), 1000);
  b.push_back(0x12);  // an odd trailing byte is dropped
  EXPECT_EQ(samples_of(b), (std::vector<float>{0.25f, 0.5f}));

  ByteVec huge = riff();
  chunk(huge, "fmt ", fmt_body(1, 1, 8000, 8));
  // Adding this size to an offset would wrap in 32 bits; it must be cut to the three bytes
  // present.
  chunk(huge, "data", ByteVec{0xC0, 0x40, 0xFF}, 0xFFFFFFFFu);
  huge.pop_back();  // no pad byte: the file ends inside the body
  EXPECT_EQ(samples_of(huge), (std::vector<float>{0.5f, -0.5f, 0.9921875f}));
}

TEST(WavRead, EmptyData) {
  // An empty data chunk counts as present: the result is a sound with no samples, not "no data
  // chunk".
  auto s = wav::read(make_wav(1, 2, 44100, 16, {}));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->samples->empty());
}

TEST(WavWrite, EmptyHeaderBytes) {
  ByteVec expected = riff();
  // The RIFF size is the file without its first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8
  // for the data header.
  expected[4] = 36;
  chunk(expected, "fmt ", fmt_body(1, 2, 44100, 16));
  chunk(expected, "data", {});
  EXPECT_EQ(wav::write_header(44100, 2, {}), expected);
  // byte rate 176400 at offset 28
  EXPECT_EQ(expected[28] | expected[29] << 8 | expected[30] << 16, 176400);
}

TEST(WavWrite, SamplesFollowTheHeader) {
  const std::vector<int16_t> s = {1, -2, 0x1234};
  ByteVec out = wav::write_header(8000, 1, s);
  ASSERT_EQ(out.size(), 44u + 6u);
  // 36 + 6 bytes of samples = 42 here, and the data size 6 stands at offset 40. The sample -2 is
  // 0xFFFE, stored as FE FF.
  EXPECT_EQ(out[4], 36 + 6);
  EXPECT_EQ(out[40], 6);
  EXPECT_EQ(ByteVec(out.begin() + 44, out.end()), (ByteVec{0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12}));
  // And it reads back.
  auto r = wav::read(out);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rate, 8000u);
  EXPECT_EQ(*r->samples, (std::vector<float>{1 / 32768.0f, -2 / 32768.0f, 0x1234 / 32768.0f}));
}

TEST(WavWrite, SaveReplacesTheTargetWhole) {
  const char* tmp_env = std::getenv("TMPDIR");
  std::filesystem::path dir = std::filesystem::path(tmp_env ? tmp_env : "/tmp") /
                              ("kelv-wav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path target = dir / "out.wav";
  { std::ofstream(target) << "old contents that are longer than the new ones......"; }
  // 44 + 4 = 48 bytes, shorter than the 52 of the old text, so leftovers of the old file would
  // show in the comparison.
  ByteVec image = wav::write_header(44100, 2, std::vector<int16_t>{7, -7});
  ASSERT_TRUE(wav::save(target, image));
  std::ifstream in(target, std::ios::binary);
  ByteVec back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, image);
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

  // save doesn't create the parent folder; the failure comes back as an error text with the
  // system's reason.
  auto r = wav::save(dir / "missing" / "x.wav", image);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("No such file or directory"), std::string::npos) << r.error();
  std::filesystem::remove_all(dir);
}
