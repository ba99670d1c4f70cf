// The sample game's movies as another player reads them: ffmpeg decodes
// every movie of the sample's archive to exactly the frames (as RGB) and the
// sound (16-bit samples) of our own decoder. Skipped when ffmpeg is not
// installed (scripts/packages.txt installs it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/smk.hpp"
#include "sample_movies.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace smk = kelv_data::smk;

namespace {

// Walks PATH entry by entry and returns the first one that holds a regular file named ffmpeg. An
// unset PATH counts as an empty one and gives nullopt, which the test turns into a skip.
std::optional<fs::path> find_ffmpeg() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / "ffmpeg";
    // With the error_code overload, an entry that can't be read counts as not found instead of
    // throwing.
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
    // The last entry has no colon: substr(0, npos) above took all that was left, so the loop may
    // stop only after that entry has been tried.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

struct Decoded {
  std::string rgb;             // every frame, row after row, R G B a pixel
  std::vector<int16_t> sound;  // track 0, channels interleaved
  uint32_t frames = 0;
};

// A failed open or frame is recorded as a test failure and what was decoded so far is returned;
// the caller's frame count check then stops the test.
Decoded ours(const fs::path& file) {
  Decoded d;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  auto s = smk::Smk::open(smk::File(f));
  EXPECT_TRUE(s) << s.error();
  if (!s) return d;
  while (true) {
    auto r = s->decode_frame();
    EXPECT_TRUE(r) << r.error();
    if (!r || *r == smk::FrameResult::NoneLeft) break;
    ++d.frames;
    // Pixels are palette indexes, three bytes an entry, so pixel 2 copies bytes 6 to 8. The lookup
    // happens per frame because a later frame may bring another palette.
    for (uint8_t p : s->pixels)
      d.rgb.append(reinterpret_cast<const char*>(&s->palette[3 * size_t(p)]), 3);
    d.sound.insert(d.sound.end(), s->audio[0].begin(), s->audio[0].end());
  }
  return d;
}

// The first frame where the two decodings differ, for the message.
size_t first_difference(const std::string& a, const std::string& b, size_t frame_bytes) {
  // With 6 bytes a frame, a first difference at byte 7 gives frame 1. If one string is the start
  // of the other, the result is the frame where the shorter one ends.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return i / frame_bytes;
  return std::min(a.size(), b.size()) / frame_bytes;
}

}  // namespace

TEST(SampleMovies, FfmpegDecodesOurFramesAndSound) {
  const auto ffmpeg = find_ffmpeg();
  if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not installed";
  kelv_test::TempDir dir;
  const auto movies = kelv_sample::sample_movies();
  for (uint32_t i = 0; i < movies.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& m = movies[i];
    const fs::path in =
        dir.write_bytes("movie" + std::to_string(i) + ".smk", kelv_sample::movie_stream(m, i));
    const Decoded want = ours(in);
    ASSERT_EQ(want.frames, m.frames);

    const fs::path rgb = dir.path() / "frames.rgb";
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, and -y lets
    // each movie overwrite the same output file.
    const auto video = kelv_test::run_process(
        ffmpeg->string(), {"-v", "error", "-y", "-i", in.string(), "-map", "0:v:0", "-fps_mode",
                           "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", rgb.string()});
    ASSERT_EQ(video.code, 0) << video.err;
    // At this log level any text is an error, even one ffmpeg got past with exit code 0.
    EXPECT_EQ(video.err, "");
    const std::string got = kelv_test::slurp(rgb);
    const size_t frame_bytes = size_t(m.width) * m.height * 3;
    EXPECT_EQ(got.size(), want.rgb.size());
    EXPECT_TRUE(got == want.rgb) << "frame " << first_difference(got, want.rgb, frame_bytes)
                                 << " differs";

    // A silent movie has no audio stream, so the 0:a:0 mapping below would fail.
    if (m.channels == 0) continue;
    const fs::path pcm = dir.path() / "sound.pcm";
    const auto sound = kelv_test::run_process(
        ffmpeg->string(), {"-v", "error", "-y", "-i", in.string(), "-map", "0:a:0", "-f", "s16le",
                           "-acodec", "pcm_s16le", pcm.string()});
    ASSERT_EQ(sound.code, 0) << sound.err;
    EXPECT_EQ(sound.err, "");
    const std::string samples = kelv_test::slurp(pcm);
    // Two bytes a sample. This must be fatal, as memcmp below reads that many bytes from both
    // buffers.
    ASSERT_EQ(samples.size(), want.sound.size() * 2);
    EXPECT_EQ(0, std::memcmp(samples.data(), want.sound.data(), samples.size()));
  }
}
