// Movie playback on real Smacker streams from the fixture writer: opening and
// its messages, the clock by frame time and by a sound stream, the end test,
// the RGBA conversion, and the Game's movie screens around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "kelv-audio/audio.hpp"
#include "kelv-audio/music.hpp"
#include "kelvrun/audio/menu_audio.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "sample_movies.hpp"
#include "scoped_env.hpp"
#include "support/pak_fixture.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/smk_writer.hpp"
#include "support/temp_dir.hpp"

namespace kelvrun_test {
long allocation_count();  // alloc_count.cpp
}

namespace fs = std::filesystem;
using kelv_sample::SampleMovie;
using kelvrun::Screen;
using kelvrun::front::Game;
using kelvrun::front::Movie;
namespace movie = kelvrun::front::movie;
namespace music = kelv_audio::music;

namespace {

struct Entry {
  std::vector<uint8_t> bytes;
  uint32_t flags = 0;
};

Entry flat(SampleMovie m, uint32_t entry = 0) {
  return {kelv_sample::movie_stream(m, entry), m.double_rows ? 1u << 20 : 0};
}

std::vector<uint8_t> archive(const std::vector<Entry>& entries) {
  std::vector<kelv_test::PakFixtureEntry> dir;
  uint32_t at = uint32_t(12 + 12 * entries.size());
  for (const Entry& e : entries) {
    dir.push_back({.word0 = 0, .start = at, .flags = e.flags});
    at += uint32_t(e.bytes.size());
  }
  std::vector<uint8_t> out = kelv_test::pak_head(dir);
  for (const Entry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

// A game folder whose archive holds the entries; its name in mixed case, as
// an installed copy may have it.
struct MovieDir {
  explicit MovieDir(const std::vector<Entry>& entries) {
    dir.write_bytes("Movies/MOVIES.pak", archive(entries));
  }
  Movie open(uint32_t entry = 0) const {
    auto m = Movie::open(dir.path(), entry);
    EXPECT_TRUE(m) << m.error();
    return m ? std::move(*m) : Movie{};
  }
  kelv_test::TempDir dir;
};

SampleMovie silent(uint32_t frames, uint32_t w = 32, uint32_t h = 16) {
  return {.width = w, .height = h, .frames = frames, .double_rows = false, .channels = 0};
}

// The colour frame k of a flat movie shows, widened from 6 bits.
std::array<uint8_t, 3> widened(uint32_t entry, uint32_t k) {
  const auto c = kelv_sample::movie_colour(entry, k);
  auto w = [](uint8_t v) { return uint8_t(v * 4 + v / 16); };
  return {w(c[0]), w(c[1]), w(c[2])};
}

std::array<uint8_t, 3> front_colour(const Movie& m) {
  const auto& f = m.ring.front();
  return {f.palette[3 * f.pixels[0]], f.palette[3 * f.pixels[0] + 1],
          f.palette[3 * f.pixels[0] + 2]};
}

// Every float the stream's queue holds.
std::vector<float> drain(music::MusicStream& s) {
  std::vector<float> out;
  music::MusicChunk c;
  while (s.rx.try_recv(c) == music::RecvStatus::Chunk)
    out.insert(out.end(), c.samples.begin(), c.samples.end());
  return out;
}

}  // namespace

TEST(MovieOpen, EachFailureHasItsMessage) {
  const Entry good = flat(silent(4));
  kelv_test::TempDir none;
  auto missing = Movie::open(none.path(), 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "no movies/movies.pak");

  // A name the folder lists but that does not open.
  kelv_test::TempDir dangling;
  fs::create_directories(dangling.path() / "movies");
  fs::create_symlink(dangling.path() / "gone", dangling.path() / "movies" / "Movies.PAK");
  auto unopened = Movie::open(dangling.path(), 0);
  ASSERT_FALSE(unopened);
  EXPECT_EQ(unopened.error(),
            (dangling.path() / "movies" / "Movies.PAK").string() + ": No such file or directory");

  // A folder (or a FIFO) in the archive's place is refused before a read.
  kelv_test::TempDir folder;
  fs::create_directories(folder.path() / "movies" / "movies.pak");
  auto unread = Movie::open(folder.path(), 0);
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error(),
            (folder.path() / "movies" / "movies.pak").string() + ": not a regular file");

  struct Case {
    std::vector<uint8_t> pak;
    uint32_t entry;
    std::string message;
  };
  Entry not_smk{std::vector<uint8_t>(200, 7), 0};
  std::vector<uint8_t> bad_magic = archive({good});
  bad_magic[0] = 'X';
  const Case cases[] = {
      {bad_magic, 0, "not a QOBA pak"},
      {archive({good, good}), 2, "movies.pak has no entry 2"},
      {archive({good, not_smk}), 1, "smk: not a Smacker file"},
      {archive({flat(silent(2, 644, 16))}), 0,
       "movie is 644x16, larger than the 640x480 movie screen"},
      {archive({flat({.width = 320, .height = 244, .frames = 2, .double_rows = true})}), 0,
       "movie is 320x488, larger than the 640x480 movie screen"},
  };
  for (const Case& c : cases) {
    kelv_test::TempDir d;
    d.write_bytes("movies/movies.pak", c.pak);
    auto m = Movie::open(d.path(), c.entry);
    ASSERT_FALSE(m) << c.message;
    EXPECT_EQ(m.error(), c.message);
  }
  // 640 x 240 doubled fills the screen exactly and opens.
  MovieDir fits({flat({.width = 640, .height = 240, .frames = 2, .double_rows = true})});
  EXPECT_TRUE(Movie::open(fits.dir.path(), 0));
}

TEST(MovieOpen, StartsSilentAndEmpty) {
  MovieDir d(
      {flat(silent(4)), flat({.width = 32, .height = 16, .frames = 3, .double_rows = true})});
  Movie m = d.open(1);
  EXPECT_TRUE(m.sound.silent());
  EXPECT_EQ(m.entry, 1u);
  EXPECT_TRUE(m.double_rows);
  EXPECT_FALSE(d.open(0).double_rows);
  EXPECT_TRUE(m.ring.empty());
  EXPECT_EQ(m.smk.current, 0u);
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_EQ(m.frame_rgba(true, out), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_TRUE(out.empty());
}

TEST(MovieUpdate, FirstUpdateDecodesTheLeadAndAShortMovieWhole) {
  struct Case {
    uint32_t frames, decoded;
    bool done;
  };
  for (const Case c : {Case{40, 27, false}, Case{27, 27, true}, Case{10, 10, true}}) {
    MovieDir d({flat(silent(c.frames))});
    Movie m = d.open();
    m.update(0.0f);
    EXPECT_EQ(m.smk.current, c.decoded) << c.frames;
    EXPECT_EQ(m.ring.size(), c.decoded) << c.frames;
    EXPECT_EQ(m.done, c.done) << c.frames;
    EXPECT_EQ(m.shown, 0u);
    EXPECT_EQ(front_colour(m), widened(0, 0));
  }
}

// The sample's frames carry their number in white (palette entry 1) in the
// top half and a band of the gradient entries (16 to 31) in the bottom
// quarter; the rest, the middle included, is the frame's flat colour. A frame
// too small for the number and the band is flat throughout.
TEST(MovieUpdate, SampleFramesShowTheirNumberInTheTopHalf) {
  for (const uint32_t frames : {1u, 12u}) {
    MovieDir d({flat({.width = 320, .height = 120, .frames = frames})});
    Movie m = d.open();
    m.update(0.0f);  // decodes every frame
    ASSERT_EQ(m.ring.size(), frames);
    const auto& f = m.ring.at(frames - 1);
    EXPECT_EQ((std::array<uint8_t, 3>{f.palette[3], f.palette[4], f.palette[5]}),
              (std::array<uint8_t, 3>{255, 255, 255}));
    size_t lit = 0, band = 0, x0 = 320, x1 = 0;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      if (f.pixels[i] == 0) continue;
      if (i / 320 >= 90) {
        ASSERT_GE(f.pixels[i], 16) << i;
        ASSERT_LT(f.pixels[i], 32) << i;
        ++band;
        continue;
      }
      ASSERT_EQ(f.pixels[i], 1) << i;
      ASSERT_LT(i / 320, 60u) << "top half";
      ++lit;
      x0 = std::min(x0, i % 320);
      x1 = std::max(x1, i % 320);
    }
    EXPECT_GT(lit, 0u) << frames;
    EXPECT_EQ(band, 320u * 8) << "eight rows of the band";
    EXPECT_EQ(x0 + x1 + 1, 320u) << "centred";
    // Two digits are wider than one.
    EXPECT_EQ(x1 - x0 + 1, frames > 10 ? 56u : 24u) << frames;
  }
  MovieDir d({flat(silent(1))});  // 32 x 16
  Movie m = d.open();
  m.update(0.0f);
  ASSERT_FALSE(m.ring.empty());
  EXPECT_TRUE(std::all_of(m.ring.front().pixels.begin(), m.ring.front().pixels.end(),
                          [](uint8_t p) { return p == 0; }));
}

TEST(MovieUpdate, FrameTimeClockShowsAndEnds) {
  MovieDir d({flat(silent(10))});  // 10 frames of 100 ms
  Movie m = d.open();
  const struct {
    float dt;
    uint32_t shown;
    bool finished;
  } steps[] = {{0.25f, 2, false}, {0.25f, 5, false}, {0.25f, 7, false},
               {0.20f, 9, false}, {0.05f, 9, true},  {0.5f, 9, true}};
  for (const auto& s : steps) {
    m.update(s.dt);
    EXPECT_EQ(m.shown, s.shown) << m.clock;
    EXPECT_EQ(m.finished(), s.finished) << m.clock;
    EXPECT_EQ(front_colour(m), widened(0, m.shown)) << m.clock;
  }
  EXPECT_EQ(m.ring.size(), 1u);  // the last frame stays
}

TEST(MovieUpdate, AWaitingMovieNeitherMovesNorEnds) {
  MovieDir d({flat(silent(2))});
  Movie m = d.open();
  m.wait_for_sound();
  for (int i = 0; i < 5; ++i) m.update(1.0f);
  EXPECT_EQ(m.clock, 0.0);
  EXPECT_TRUE(m.ring.empty());
  EXPECT_FALSE(m.finished());
  m.play_silent();
  m.update(1.0f);
  EXPECT_TRUE(m.finished());
}

TEST(MovieUpdate, TheSoundStreamIsTheClockAndAStalledMixerStopsThePicture) {
  // 20 frames of 100 ms, stereo 16-bit at 8000 Hz: 800 sample frames a frame.
  MovieDir d({flat({.width = 32, .height = 16, .frames = 20, .channels = 2, .bits = 16})});
  Movie m = d.open();
  auto [stream, feed] = music::feed(kelv_sample::MOVIE_RATE, 1.0f);
  m.attach(std::move(feed));
  m.update(0.0f);
  EXPECT_TRUE(m.done);
  EXPECT_EQ(m.queued, 20u * 800);
  const std::vector<float> sent = drain(stream);
  ASSERT_EQ(sent.size(), 20u * 800 * 2);
  EXPECT_FLOAT_EQ(sent[0], -6000.0f / 32768);
  EXPECT_FLOAT_EQ(sent[1], 6000.0f / 32768);

  struct Step {
    uint64_t played;
    float dt;
    uint32_t shown;
    bool finished;
  };
  const Step steps[] = {
      {0, 0.5f, 0, false},       // frame time does not move a streamed movie
      {4000, 0.0f, 5, false},    // half a second of sound played
      {4000, 1.0f, 5, false},    // the mixer stalls: the picture stands
      {15997, 0.0f, 19, false},  // three sample frames short of the end
      {15998, 0.0f, 19, true},   // within two
  };
  for (const Step& s : steps) {
    stream.played->store(s.played);
    m.update(s.dt);
    EXPECT_EQ(m.shown, s.shown) << s.played;
    EXPECT_EQ(m.finished(), s.finished) << s.played;
  }
}

TEST(MovieUpdate, MonoSoundIsDoubledAndPlaysAtItsOwnSpeed) {
  // 10 frames, 8-bit mono at 8000 Hz.
  MovieDir d({flat({.width = 32, .height = 16, .frames = 10, .channels = 1, .bits = 8})});
  Movie m = d.open();
  auto [stream, feed] = music::feed(kelv_sample::MOVIE_RATE, 1.0f);
  m.attach(std::move(feed));
  m.update(0.0f);
  // One second of sound: 8000 sample frames, each sent to both channels.
  EXPECT_EQ(m.queued, 8000u);
  const std::vector<float> sent = drain(stream);
  ASSERT_EQ(sent.size(), 16000u);
  for (size_t i = 0; i < sent.size(); i += 2) ASSERT_EQ(sent[i], sent[i + 1]) << i;
  EXPECT_FLOAT_EQ(sent[0], -40.0f * 256 / 32768);
  // Half the sound played is half the movie.
  stream.played->store(4000);
  m.update(0.0f);
  EXPECT_EQ(m.shown, 5u);
  EXPECT_FALSE(m.finished());
  stream.played->store(7998);
  m.update(0.0f);
  EXPECT_TRUE(m.finished());
}

TEST(MovieUpdate, NothingIsAllocatedAfterTheFirstFrames) {
  MovieDir d({flat(silent(80))});
  Movie m = d.open();
  std::vector<uint8_t> rgba;
  m.update(0.0f);
  m.frame_rgba(true, rgba);
  std::set<const uint8_t*> buffers;
  for (size_t i = 0; i < m.ring.size(); ++i) buffers.insert(m.ring.at(i).pixels.data());
  const long before = kelvrun_test::allocation_count();
  for (int i = 0; i < 40; ++i) {
    m.update(0.1f);
    m.frame_rgba(true, rgba);
  }
  EXPECT_EQ(kelvrun_test::allocation_count() - before, 0);
  EXPECT_GE(m.shown, 39u);
  for (size_t i = 0; i < m.ring.size(); ++i)
    EXPECT_TRUE(buffers.contains(m.ring.at(i).pixels.data())) << i;
}

TEST(MovieUpdate, AFirstUpdateFarIntoTheMovieKeepsItsOrder) {
  MovieDir d({flat(silent(60))});
  Movie m = d.open();
  m.update(1.0f);  // frame 10: frames 0 to 36 decoded, 0 to 9 passed
  EXPECT_EQ(m.smk.current, 37u);
  EXPECT_EQ(m.shown, 10u);
  EXPECT_EQ(m.ring.size(), 27u);
  for (size_t i = 0; i < m.ring.size(); ++i) {
    const auto& f = m.ring.at(i);
    EXPECT_EQ((std::array<uint8_t, 3>{f.palette[0], f.palette[1], f.palette[2]}),
              widened(0, uint32_t(10 + i)))
        << i;
  }
}

TEST(MovieFrames, PaletteFollowsTheLook) {
  struct Case {
    uint8_t in;
    bool classic;
    std::array<uint8_t, 3> out;
  };
  const Case cases[] = {
      {0x80, true, {0x84, 0x82, 0x84}}, {0x80, false, {0x80, 0x80, 0x80}},
      {0xFF, true, {0xFF, 0xFF, 0xFF}}, {0x00, true, {0x00, 0x00, 0x00}},
      {0x07, true, {0x00, 0x04, 0x00}}, {0x3F, true, {0x39, 0x3C, 0x39}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 768> pal{};
    pal[3 * 5] = pal[3 * 5 + 1] = pal[3 * 5 + 2] = c.in;
    const auto words = movie::palette_rgba(pal, c.classic);
    std::array<uint8_t, 4> got;
    std::memcpy(got.data(), &words[5], 4);
    EXPECT_EQ(got, (std::array<uint8_t, 4>{c.out[0], c.out[1], c.out[2], 255}))
        << int(c.in) << " " << c.classic;
  }
}

TEST(MovieFrames, RowsAreDoubledOnlyInTheClassicLook) {
  struct Case {
    bool double_rows, classic;
    uint32_t height;
  };
  const Case cases[] = {{true, true, 480}, {true, false, 240}, {false, true, 240}};
  for (const Case& c : cases) {
    MovieDir d({flat({.width = 640, .height = 240, .frames = 1, .double_rows = c.double_rows})});
    Movie m = d.open();
    m.update(0.0f);
    std::vector<uint8_t> out;
    EXPECT_EQ(m.frame_rgba(c.classic, out), (std::pair<uint32_t, uint32_t>{640, c.height}));
    ASSERT_EQ(out.size(), size_t(640) * c.height * 4);
    const auto w = widened(0, 0);
    // The last pixel: the frame's colour through the look's palette rule.
    const uint8_t* px = &out[out.size() - 4];
    if (c.classic) {
      EXPECT_EQ(px[0], (w[0] & 0xF8) | (w[0] >> 5));
      EXPECT_EQ(px[1], (w[1] & 0xFC) | (w[1] >> 6));
    } else {
      EXPECT_EQ(px[0], w[0]);
      EXPECT_EQ(px[1], w[1]);
    }
    EXPECT_EQ(px[3], 255);
  }
}

// ---- the Game's movie screens ----

namespace {

Game movie_game(const fs::path& dir) {
  Game g;
  for (uint32_t i = 0; i < 3; ++i)
    g.installed->tracks.push_back({i + 1, "Track", 100 * (i + 1), 3, 0});
  for (uint32_t i = 0; i < 3; ++i) g.installed->cars.push_back({i + 1, "Car", 100});
  g.installed->game_dir = dir;
  g.installed->has_movies = true;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  return g;
}

}  // namespace

TEST(MovieScreens, AFailedEntryIsNamedAndTheNextPlays) {
  // Entry 0 too tall for the screen, entry 1 plays, entry 2 is missing.
  MovieDir d({flat(silent(2, 32, 484)), flat(silent(3), 1)});
  Game g = movie_game(d.dir.path());
  testing::internal::CaptureStderr();
  g.set_screen(Screen::Intro);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "movie 0: movie is 32x484, larger than the 640x480 movie screen\n");
  ASSERT_TRUE(g.movies->movie);
  EXPECT_EQ(g.movies->movie->entry, 1u);
  EXPECT_EQ(g.movies->movie_queue, std::vector<uint32_t>{2});
  // It plays to its end on frame time, then the missing entry ends the intro.
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10 && g.screen == Screen::Intro && !g.pending_screen; ++i) g.update(0.1f, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "movie 2: movies.pak has no entry 2\n");
  EXPECT_FALSE(g.movies->movie);
  EXPECT_TRUE(g.screen == Screen::Main ||
              (g.pending_screen && g.pending_screen->target == Screen::Main));
}

TEST(MovieScreens, AKeySkipsTheMovies) {
  MovieDir d({flat(silent(30)), flat(silent(30)), flat(silent(30))});
  Game g = movie_game(d.dir.path());
  g.set_screen(Screen::Intro);
  ASSERT_TRUE(g.movies->movie);
  g.update(0.1f, {});
  g.on_key(kelvrun::controls::KeyCode::Escape);
  EXPECT_FALSE(g.movies->movie);
  EXPECT_TRUE(g.movies->movie_queue.empty());
  EXPECT_TRUE(g.screen == Screen::Main ||
              (g.pending_screen && g.pending_screen->target == Screen::Main));
}

TEST(MovieScreens, WithAnOutputTheMovieWaitsForTheMenuAudio) {
  MovieDir d(
      {flat({.width = 32, .height = 16, .frames = 4, .channels = 2, .bits = 16}), flat(silent(4))});
  Game g = movie_game(d.dir.path());
  g.has_audio = true;
  g.movies->movie_queue = {1, 0};
  g.set_screen(Screen::LeagueMovie);
  ASSERT_TRUE(g.movies->movie);
  EXPECT_TRUE(g.movies->movie->sound.waiting());
  g.update(1.0f, {});
  EXPECT_TRUE(g.movies->movie->ring.empty());
  // The menu audio without an output lets it play silent.
  auto sounds = kelvrun::audio::load_menu_sounds(d.dir.path(), kelv_audio::audio::Audio::silent(),
                                                 std::nullopt);
  sounds.update(g, 0.1f);
  EXPECT_TRUE(g.movies->movie->sound.silent());
}

// On an output the intro plays with its sound: the menu audio hands the
// waiting movie a feed of its own, the output pulls the movie's samples, and
// the picture follows what the mixer has played.
TEST(MovieScreens, TheIntroPlaysWithItsSoundOnAnOutput) {
  kelv_test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto audio = kelv_audio::audio::Audio::open(std::nullopt);
  if (!audio.has_stream()) GTEST_SKIP() << "no output on the dummy driver";
  MovieDir d({flat({.width = 32, .height = 16, .frames = 20, .channels = 2, .bits = 16}),
              flat(silent(2)), flat(silent(2))});
  Game g = movie_game(d.dir.path());
  g.has_audio = true;
  auto sounds = kelvrun::audio::load_menu_sounds(d.dir.path(), std::move(audio), std::nullopt);
  g.set_screen(Screen::Intro);
  ASSERT_TRUE(g.movies->movie);
  EXPECT_EQ(g.movies->movie->entry, 0u);
  EXPECT_TRUE(g.movies->movie->sound.waiting());
  sounds.update(g, 0.0f);
  ASSERT_TRUE(g.movies->movie->sound.stream());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (g.movies->movie && g.movies->movie->entry == 0 && g.movies->movie->shown < 3 &&
         std::chrono::steady_clock::now() < deadline) {
    g.update(0.02f, {});
    sounds.update(g, 0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(g.movies->movie);
  EXPECT_EQ(g.movies->movie->entry, 0u);
  EXPECT_GE(g.movies->movie->shown, 3u) << "the picture moves on with the sound";
  ASSERT_TRUE(g.movies->movie->sound.feed);
  EXPECT_GT(g.movies->movie->sound.feed->played(), 0u);
  EXPECT_GT(g.movies->movie->queued, g.movies->movie->sound.feed->played())
      << "sound is sent ahead";
  EXPECT_GE(g.movies->movie->clock, 0.3) << "three frames of 100 ms";
}

TEST(MovieScreens, TheFrameIsUploadedOncePerShownFrameAndDrawnCentred) {
  MovieDir d({flat(silent(10, 320, 200), 3)});
  Game g = movie_game(d.dir.path());
  g.ui = std::make_shared<kelvview::ui::Ui>();
  g.ui->movie_slot = g.ui->atlas.insert(kelvview::ui::atlas_key::MOVIE, 640, 480);
  g.movies->movie_queue = {0};
  g.set_screen(Screen::LeagueMovie);
  ASSERT_TRUE(g.movies->movie);
  // Before the first upload the canvas stays empty.
  EXPECT_TRUE(kelvrun::front::draw_movie_screen(g).vertices.empty());
  g.update(0.0f, {});
  g.prepare_render(nullptr);
  ASSERT_TRUE(g.movies->movie_frame_uploaded);
  const auto rect = g.ui->atlas.find(kelvview::ui::atlas_key::MOVIE);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->w, 320u);
  EXPECT_EQ(rect->h, 200u);
  const auto w = widened(3, 0);
  const uint8_t* px = &g.ui->atlas.pixels()[(size_t(rect->y) * 4096 + rect->x) * 4];
  EXPECT_EQ(px[0], (w[0] & 0xF8) | (w[0] >> 5));
  // The same frame is not converted again; the next one is.
  g.movies->movie_rgba.clear();
  g.prepare_render(nullptr);
  EXPECT_TRUE(g.movies->movie_rgba.empty());
  g.update(0.1f, {});
  g.prepare_render(nullptr);
  EXPECT_FALSE(g.movies->movie_rgba.empty());
  EXPECT_EQ(g.movies->movie_upload.shown, 1u);

  const kelvview::ui::UiLayer layer = kelvrun::front::draw_movie_screen(g);
  ASSERT_FALSE(layer.vertices.empty());
  EXPECT_EQ(layer.canvas.w, 640.0f);
  EXPECT_EQ(layer.canvas.h, 480.0f);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const auto& v : layer.vertices) {
    x0 = std::min(x0, v.pos[0]), y0 = std::min(y0, v.pos[1]);
    x1 = std::max(x1, v.pos[0]), y1 = std::max(y1, v.pos[1]);
  }
  EXPECT_EQ(x0, 160.0f);
  EXPECT_EQ(y0, 140.0f);
  EXPECT_EQ(x1, 480.0f);
  EXPECT_EQ(y1, 340.0f);
}

TEST(MovieShot, TheIntroShowsTheFrameOfItsTime) {
  // The sample's first movie: 320 x 120 rows doubled, 100 ms a frame, each
  // frame one colour. Half a second in, frame 4 is ending and frame 5 about
  // to start; the 640 x 480 movie canvas stands letterboxed in the window.
  kelv_test::TempDir out;
  kelv_test::ScopedEnv env("APPDATA", out.path().c_str());
  const fs::path png = out.path() / "intro.png";
  const kelv_test::Picture pic =
      kelv_test::shot_picture(KELVRUN_EXE,
                              {kelv_test::sample_game_dir().string(), "--shot", "intro",
                               png.string(), "--size", "160x100", "--menu-time", "0.5"},
                              png);
  ASSERT_EQ(pic.w, 160u);
  auto classic = [](std::array<uint8_t, 3> c) {
    return std::array<int, 3>{(c[0] & 0xF8) | (c[0] >> 5), (c[1] & 0xFC) | (c[1] >> 6),
                              (c[2] & 0xF8) | (c[2] >> 5)};
  };
  const std::array<int, 3> centre = pic.at(80, 50);
  EXPECT_TRUE(centre == classic(widened(0, 4)) || centre == classic(widened(0, 5)))
      << centre[0] << " " << centre[1] << " " << centre[2];
  // 320 x 240 of 640 x 480 in a 160 x 100 window: x 47 to 113, y 25 to 75.
  for (const auto& [x, y] : {std::pair{49, 27}, {111, 27}, {49, 73}, {111, 73}})
    EXPECT_EQ(pic.at(x, y), centre) << x << "," << y;
  for (const auto& [x, y] : {std::pair{44, 50}, {116, 50}, {80, 22}, {80, 78}})
    EXPECT_EQ(pic.at(x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
}
