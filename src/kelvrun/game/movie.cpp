#include "kelvrun/game/movie.hpp"

#include <fmt/core.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kelv-audio/audio.hpp"
#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/say.hpp"

namespace kelvrun::front {

namespace {

std::string system_message(int e) {
  return std::strerror(e ? e : EIO);
}

}  // namespace

namespace movie {

kelv_data::Result<kelv_data::pak::Pak> read_pak_dir(std::FILE* file) {
  auto io = [] { return std::unexpected(fmt::format("pak: {}", system_message(errno))); };
  if (::fseeko(file, 0, SEEK_END) != 0) return io();
  const off_t len = ::ftello(file);
  if (len < 0) return io();
  if (::fseeko(file, 0, SEEK_SET) != 0) return io();
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(uint64_t(len), DIR_BYTES)));
  if (!head.empty() && std::fread(head.data(), 1, head.size(), file) != head.size()) {
    if (std::ferror(file)) return io();
    return std::unexpected(std::string("pak: failed to fill whole buffer"));
  }
  return kelv_data::pak::Pak::parse(head, uint64_t(len));
}

std::array<uint32_t, 256> palette_rgba(std::span<const uint8_t, 768> palette, bool classic) {
  std::array<uint32_t, 256> words{};
  for (size_t i = 0; i < 256; ++i) {
    uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    if (classic) {
      r = (r & 0xF8) | (r >> 5);
      g = (g & 0xFC) | (g >> 6);
      b = (b & 0xF8) | (b >> 5);
    }
    const uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
    std::memcpy(&words[i], bytes, 4);
  }
  return words;
}

void expand_rows(std::vector<uint8_t>& out, std::span<const uint8_t> row,
                 const std::array<uint32_t, 256>& words) {
  const size_t at = out.size();
  out.resize(at + row.size() * 4);
  uint8_t* dst = out.data() + at;
  for (size_t x = 0; x < row.size(); ++x) std::memcpy(dst + 4 * x, &words[row[x]], 4);
}

}  // namespace movie

void FrameRing::push_back(MovieFrame&& f) {
  if (size_ == slots_.size()) {
    // Only a first update far into the movie gets here: make room, in order.
    std::rotate(slots_.begin(), slots_.begin() + ptrdiff_t(head_), slots_.end());
    head_ = 0;
    slots_.emplace_back();
  }
  slots_[(head_ + size_) % slots_.size()] = std::move(f);
  ++size_;
}

MovieFrame FrameRing::pop_front() {
  MovieFrame f = std::move(slots_[head_]);
  head_ = (head_ + 1) % slots_.size();
  --size_;
  return f;
}

kelv_data::Result<Movie> Movie::open(const std::filesystem::path& game_dir, uint32_t entry) {
  const auto path = kelv_data::game::find_ci(game_dir, "movies/movies.pak");
  if (!path) return std::unexpected(std::string("no movies/movies.pak"));
  auto opened = kelv_data::files::open_regular(*path);
  if (!opened) return std::unexpected(kelv_data::files::named(*path, opened.error()));
  kelv_data::smk::File file(*opened);
  auto dir = movie::read_pak_dir(file.get());
  if (!dir) return std::unexpected(std::move(dir.error()));
  if (entry >= dir->entries.size())
    return std::unexpected(fmt::format("movies.pak has no entry {}", entry));
  const kelv_data::pak::PakEntry& e = dir->entries[entry];
  if (e.start > uint64_t(std::numeric_limits<off_t>::max()) ||
      ::fseeko(file.get(), off_t(e.start), SEEK_SET) != 0)
    return std::unexpected(system_message(errno ? errno : EINVAL));
  auto smk = kelv_data::smk::Smk::open(std::move(file));
  if (!smk) return std::unexpected(std::move(smk.error()));

  Movie m;
  m.entry = entry;
  m.double_rows = (e.flags & kelv_data::pak::FLAG_DOUBLE_ROWS) != 0;
  m.smk = std::move(*smk);
  // The atlas keeps one 640 x 480 slot for the frame on screen; a larger
  // frame would never be shown.
  if (m.smk.width > movie::SCREEN[0] || m.shown_height() > movie::SCREEN[1])
    return std::unexpected(fmt::format("movie is {}x{}, larger than the {}x{} movie screen",
                                       m.smk.width, m.shown_height(), movie::SCREEN[0],
                                       movie::SCREEN[1]));
  m.pool.reserve(movie::LEAD + 1);
  return m;
}

bool Movie::has_audio() const {
  return smk.tracks[0] && smk.tracks[0]->rate > 0;
}

uint32_t Movie::audio_rate() const {
  return has_audio() ? smk.tracks[0]->rate : 0;
}

void Movie::update(float dt) {
  // 1. The clock.
  switch (sound.state) {
    case MovieSound::State::Waiting:
      return;
    case MovieSound::State::Stream:
      clock = double(sound.feed->played()) / double(sound.feed->rate);
      break;
    case MovieSound::State::Silent:
      clock += double(dt);
      break;
  }
  // 2. The frame the clock points at.
  const double period = double(smk.frame_us) / 1e6;
  const double at = std::clamp(clock / period, 0.0, 4294967295.0);
  const uint64_t now = uint64_t(at);
  // 3-4. Decode up to LEAD frames ahead of it. The frames the clock has
  // passed go to the pool first, so the decoded ones reuse their buffers.
  drop_passed(now);
  const uint64_t last = smk.frame_count == 0 ? 0 : smk.frame_count - 1;
  const uint64_t target = std::min<uint64_t>(last, now + movie::LEAD);
  while (!done && smk.current <= target) decode_one();
  // 5.
  if (smk.current >= smk.frame_count) done = true;
  // 6. Drop the frames the clock has passed; the last one stays.
  drop_passed(now);
}

void Movie::drop_passed(uint64_t now) {
  while (shown < now && ring.size() >= 2) {
    pool.push_back(ring.pop_front());
    ++shown;
  }
}

void Movie::decode_one() {
  auto r = smk.decode_frame();
  if (!r) {
    kelv_data::say::err("movie {}: {}", entry, r.error());
    done = true;
    return;
  }
  if (*r == kelv_data::smk::FrameResult::NoneLeft) {
    done = true;
    return;
  }
  if (sound.stream()) send_sound();
  MovieFrame f;
  if (!pool.empty()) {
    f = std::move(pool.back());
    pool.pop_back();
  }
  f.pixels.assign(smk.pixels.begin(), smk.pixels.end());
  f.palette = smk.palette;
  ring.push_back(std::move(f));
}

void Movie::send_sound() {
  if (!has_audio()) return;
  const std::vector<int16_t>& samples = smk.audio[0];
  if (samples.empty()) return;
  // The mixer plays interleaved stereo: a mono track goes to both channels,
  // and queued counts sample frames by the track's own channel count.
  if (smk.tracks[0]->channels == 1) {
    stereo_.resize(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) stereo_[2 * i] = stereo_[2 * i + 1] = samples[i];
    kelv_audio::audio::samples_from_i16(*sound.feed, stereo_);
    queued += samples.size();
  } else {
    kelv_audio::audio::samples_from_i16(*sound.feed, samples);
    queued += samples.size() / 2;
  }
}

bool Movie::finished() const {
  if (!done || ring.size() > 1) return false;
  if (sound.stream()) return sound.feed->played() + 2 >= queued;
  return clock >= double(smk.frame_count) * (double(smk.frame_us) / 1e6);
}

std::pair<uint32_t, uint32_t> Movie::frame_rgba(bool classic, std::vector<uint8_t>& out) const {
  out.clear();
  if (ring.empty()) return {0, 0};
  const MovieFrame& f = ring.front();
  const auto words = movie::palette_rgba(f.palette, classic);
  const bool doubled = double_rows && classic;
  const uint32_t w = smk.width;
  const uint32_t rows = w == 0 ? 0 : uint32_t(f.pixels.size() / w);
  out.reserve(size_t(w) * rows * 4 * (doubled ? 2 : 1));
  for (uint32_t y = 0; y < rows; ++y) {
    const std::span<const uint8_t> row(f.pixels.data() + size_t(y) * w, w);
    movie::expand_rows(out, row, words);
    if (doubled) movie::expand_rows(out, row, words);
  }
  return {w, doubled ? rows * 2 : rows};
}

}  // namespace kelvrun::front
