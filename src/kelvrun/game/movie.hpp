#pragma once
// Movie playback: the installed game's Smacker movies out of its movie archive
// movies/movies.pak, the three intro movies at start and the league movies.
//
// One `Movie` lives in the Game while a movie screen is up. The Game opens it,
// advances it once a frame (`Movie::update`), makes the end test
// (`Movie::finished`) and asks it for the frame on screen as RGBA pixels
// (`Movie::frame_rgba`) when that frame changes. The sound goes to the mixer
// through a music feed; while one is attached, the sound is the clock and the
// picture follows the frames the mixer has consumed.
//
// Decoding runs at most LEAD frames ahead of the clock. A frame leaving the
// ring lends its buffers to the next decoded frame, so once the first LEAD + 1
// frames are decoded a silent movie plays without allocating.
//
// Main thread only; the feed's consumed count is the one value shared with
// the mixer's thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kelv-audio/music.hpp"
#include "kelv-data/bytes.hpp"
#include "kelv-data/pak.hpp"
#include "kelv-data/smk.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

namespace movie {

// Frames decoded ahead of the frame the clock points at: frame 0 of a
// Smacker movie carries the sound of 26 frames, every later frame the sound
// of the frame 25 ahead.
inline constexpr uint32_t LEAD = 26;
// The movie's screen in canvas units.
inline constexpr std::array<uint32_t, 2> SCREEN{640, 480};
// The intro's archive entries, in playing order.
inline constexpr std::array<uint32_t, 3> INTRO{0, 1, 2};
// The archive's first bytes that hold the longest directory.
inline constexpr uint64_t DIR_BYTES = kelv_data::pak::HEAD_LEN;

// The archive directory of an open file: its length by seeking to the end,
// then its first min(length, 780) bytes parsed. "pak: {}" with the system's
// message for an I/O failure; the parser's message for a bad directory.
kelv_data::Result<kelv_data::pak::Pak> read_pak_dir(std::FILE* file);

// 256 palette entries (R, G, B) as RGBA words (bytes R, G, B, 255 in memory
// order). The classic look keeps each channel at the precision of a 5-6-5
// screen and refills the low bits from the top ones (0x80 -> 0x84, 0x82, 0x84).
std::array<uint32_t, 256> palette_rgba(std::span<const uint8_t, 768> palette, bool classic);

// Appends one row of palette indexes as RGBA bytes.
void expand_rows(std::vector<uint8_t>& out, std::span<const uint8_t> row,
                 const std::array<uint32_t, 256>& words);

}  // namespace movie

// One decoded frame: palette indexes row by row and the palette in force.
struct MovieFrame {
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};
};

// The movie's sound: silent (the clock runs on frame time), waiting for the
// menu audio to attach a stream (nothing advances), or a stream to the mixer.
struct MovieSound {
  enum class State : uint8_t { Silent, Waiting, Stream };
  State state = State::Silent;
  std::optional<kelv_audio::music::MusicFeed> feed;  // set in Stream

  bool silent() const { return state == State::Silent; }
  bool waiting() const { return state == State::Waiting; }
  bool stream() const { return state == State::Stream; }
};

// Decoded frames in display order, the front one on screen: a circle of
// LEAD + 1 slots, so pushing and dropping do not allocate. (It grows only
// when a first update starts far into a movie and decodes more frames than
// that before it drops the passed ones.)
class FrameRing {
 public:
  FrameRing() : slots_(movie::LEAD + 1) {}
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const MovieFrame& front() const { return slots_[head_]; }
  const MovieFrame& at(size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
  void push_back(MovieFrame&& f);
  MovieFrame pop_front();

 private:
  std::vector<MovieFrame> slots_;
  size_t head_ = 0;
  size_t size_ = 0;
};

struct Movie {
  MovieSound sound;
  kelv_data::smk::Smk smk;
  FrameRing ring;
  std::vector<MovieFrame> pool;  // buffers of frames that left the ring
  uint32_t entry = 0;            // archive entry
  double clock = 0.0;            // s of play time
  uint64_t queued = 0;           // stereo sample frames sent to the stream
  uint32_t shown = 0;            // index of the frame at the front of the ring
  bool double_rows = false;      // every stored row stands for two screen rows
  bool done = false;             // the decoder gives no further frames

  // Opens entry n of movies/movies.pak below the game folder (found ignoring
  // case). Silent, nothing decoded. The message on failure, for
  // "movie {}: {}": "no movies/movies.pak", "{path}: {system message}",
  // "pak: {system message}", the directory parser's message,
  // "movies.pak has no entry {n}", the decoder's own message, or
  // "movie is {w}x{h}, larger than the 640x480 movie screen".
  static kelv_data::Result<Movie> open(const std::filesystem::path& game_dir, uint32_t entry);

  // Advances the clock by dt (s) or to the stream's consumed frames, decodes
  // up to LEAD frames ahead of it, sends their sound and drops the frames the
  // clock has passed (the last one stays). A waiting movie does nothing.
  void update(float dt);

  // The end test: decoding is over, at most one frame is left and the sound
  // has played out to within two sample frames (stream) or the clock has
  // passed the movie's length (otherwise).
  bool finished() const;

  // The front frame as RGBA rows, top first, into out (cleared first); rows
  // doubled when the entry says so and the look is classic. (0, 0) and an
  // empty out while nothing is decoded.
  std::pair<uint32_t, uint32_t> frame_rgba(bool classic, std::vector<uint8_t>& out) const;

  // The movie has a sound track the mixer can play.
  bool has_audio() const;
  uint32_t audio_rate() const;
  // The height shown on screen: doubled with double_rows.
  uint32_t shown_height() const { return smk.height << (double_rows ? 1 : 0); }

  // Sound states set by the Game and the menu audio.
  void wait_for_sound() { sound = {MovieSound::State::Waiting, std::nullopt}; }
  void play_silent() { sound = {MovieSound::State::Silent, std::nullopt}; }
  void attach(kelv_audio::music::MusicFeed feed) {
    sound = {MovieSound::State::Stream, std::move(feed)};
  }

 private:
  void decode_one();
  void drop_passed(uint64_t now);
  void send_sound();

  std::vector<int16_t> stereo_;  // a mono track's samples doubled, reused
};

// The Game's playing movie. Its decoder owns an open file, so a copy of the
// Game (a snapshot a test draws from) holds no movie.
struct MovieSlot : std::optional<Movie> {
  using std::optional<Movie>::optional;
  using std::optional<Movie>::operator=;
  MovieSlot() = default;
  MovieSlot(const MovieSlot&) : std::optional<Movie>() {}
  MovieSlot& operator=(const MovieSlot&) {
    reset();
    return *this;
  }
  MovieSlot(MovieSlot&&) = default;
  MovieSlot& operator=(MovieSlot&&) = default;
};

struct Game;

// The intro and league movie screens, in both looks: the uploaded frame (atlas
// image "movie") on the 640 x 480 movie canvas, w wide and shown height tall,
// centred; an empty canvas before the first upload.
kelvview::ui::UiLayer draw_movie_screen(const Game& game);

}  // namespace kelvrun::front
