#include "kelv-audio/music.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "kelv-data/files.hpp"
#include "kelv-data/say.hpp"

namespace kelv_audio::music {

namespace {

// Bytes of the buffered source a song is read through.
constexpr size_t SOURCE_BUFFER = 65536;

// --- Decoding: libsndfile over a buffered stdio source ----------------------

sf_count_t vio_length(void* user) {
  struct stat st;
  if (fstat(fileno(static_cast<FILE*>(user)), &st) != 0) return -1;
  return st.st_size;
}
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<FILE*>(user);
  if (fseeko(f, offset, whence) != 0) return -1;
  return ftello(f);
}
sf_count_t vio_read(void* ptr, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  return static_cast<sf_count_t>(
      fread(ptr, 1, static_cast<size_t>(count), static_cast<FILE*>(user)));
}
sf_count_t vio_write(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t vio_tell(void* user) {
  return ftello(static_cast<FILE*>(user));
}

// An open song: the file, its buffer and the decoder over them.
class SongFile {
 public:
  SongFile() = default;
  SongFile(const SongFile&) = delete;
  SongFile& operator=(const SongFile&) = delete;
  ~SongFile() {
    if (snd_) sf_close(snd_);
    if (file_) std::fclose(file_);
  }

  // Opens and probes path: the system's text when the file does not open,
  // the decoder's text when its format is not recognised.
  std::optional<std::string> open(const std::filesystem::path& path) {
    // Only a regular file: a FIFO or device would hold the music thread.
    auto opened = kelv_data::files::open_regular(path);
    if (!opened) return std::move(opened.error());
    file_ = *opened;
    buffer_.resize(SOURCE_BUFFER);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    // The decoder recognises every format it reads by its content, so the
    // file's extension is not needed as a hint.
    SF_VIRTUAL_IO vio{vio_length, vio_seek, vio_read, vio_write, vio_tell};
    snd_ = sf_open_virtual(&vio, SFM_READ, &info_, file_);
    if (!snd_) return std::string(sf_strerror(nullptr));
    return std::nullopt;
  }

  SNDFILE* snd() const { return snd_; }
  const SF_INFO& info() const { return info_; }

 private:
  FILE* file_ = nullptr;
  std::vector<char> buffer_;
  SNDFILE* snd_ = nullptr;
  SF_INFO info_{};
};

// How one pass over the song ended.
struct Ended {
  bool sent_any;
};
struct ReceiverGone {};
using PassResult = std::variant<Ended, ReceiverGone, std::string>;

// Decodes the song once from its start, sending BLOCK_FRAMES frames per chunk.
PassResult decode_pass(const std::filesystem::path& path, ChunkSender& tx) {
  SongFile song;
  if (auto err = song.open(path)) return *err;
  const SF_INFO& info = song.info();
  if (info.channels < 1) return std::string("no audio track");
  const size_t ch = static_cast<size_t>(info.channels);
  const uint32_t rate = info.samplerate > 0 ? static_cast<uint32_t>(info.samplerate) : 0;
  std::vector<float> block;
  bool sent_any = false;
  for (;;) {
    block.assign(BLOCK_FRAMES * ch, 0.0f);
    sf_count_t got = sf_readf_float(song.snd(), block.data(), BLOCK_FRAMES);
    if (got <= 0) {
      if (sf_error(song.snd()) != SF_ERR_NO_ERROR) return std::string(sf_strerror(song.snd()));
      return Ended{sent_any};
    }
    MusicChunk chunk;
    chunk.rate = rate;
    chunk.samples.resize(static_cast<size_t>(got) * 2);
    for (size_t f = 0; f < static_cast<size_t>(got); ++f) {
      const float* frame = block.data() + f * ch;
      // Mono plays on both sides; channels after the second are dropped.
      chunk.samples[f * 2] = frame[0];
      chunk.samples[f * 2 + 1] = ch >= 2 ? frame[1] : frame[0];
    }
    if (!tx.send(std::move(chunk))) return ReceiverGone{};
    sent_any = true;
  }
}

// --- Resampling into the output ---------------------------------------------

// Takes chunks while fewer than two frames are queued; waits for a song's
// thread only when asked.
void refill(MusicStream& s, bool wait) {
  while (s.queued_frames() < 2 && !s.ended) {
    MusicChunk chunk;
    switch (s.rx.try_recv(chunk)) {
      case RecvStatus::Empty:
        if (!wait) return;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      case RecvStatus::Disconnected:
        s.ended = true;
        return;
      case RecvStatus::Chunk:
        break;
    }
    s.rate = chunk.rate;
    // At most one frame is left before the head: move it to the front so the
    // buffer's memory is reused.
    s.frames.erase(s.frames.begin(), s.frames.begin() + static_cast<ptrdiff_t>(s.head));
    s.head = 0;
    size_t whole = chunk.samples.size() / 2 * 2;  // an odd last sample is dropped
    s.frames.insert(s.frames.end(), chunk.samples.begin(),
                    chunk.samples.begin() + static_cast<ptrdiff_t>(whole));
  }
}

void name_this_thread() {
  pthread_setname_np(pthread_self(), "music");
}

}  // namespace

void pull(MusicStream& s, std::span<float> out, uint32_t c, uint32_t out_rate, float master,
          bool wait_for_song) {
  const bool wait = wait_for_song && s.song;
  if (c == 0) c = 1;
  if (out_rate == 0) out_rate = 44100;
  const float a = master * s.gain;
  uint64_t dropped = 0;
  for (size_t f = 0; f + c <= out.size(); f += c) {
    refill(s, wait);
    if (s.queued_frames() < 2) continue;  // the music pauses until data comes
    const float* f0 = s.frames.data() + s.head;
    const float* f1 = f0 + 2;
    const float t = static_cast<float>(s.pos);
    const float left = (f1[0] - f0[0]) * t + f0[0];
    const float right = (f1[1] - f0[1]) * t + f0[1];
    if (c == 1) {
      out[f] += (left + right) * 0.5f * a;
    } else {
      out[f] += a * left;
      out[f + 1] += a * right;
    }
    s.pos += static_cast<double>(s.rate) / static_cast<double>(out_rate);
    while (s.pos >= 1.0 && s.queued_frames() > 0) {
      s.pos -= 1.0;
      s.head += 2;
      ++dropped;
    }
  }
  if (dropped) s.played->fetch_add(dropped, std::memory_order_release);
}

void thread_main(const std::filesystem::path& path, bool looping, ChunkSender tx) {
  for (;;) {
    PassResult r = decode_pass(path, tx);
    if (auto* err = std::get_if<std::string>(&r)) {
      kelv_data::say::err("music {}: {}", path.string(), *err);
      return;
    }
    if (std::holds_alternative<ReceiverGone>(r)) return;
    // A song without a single frame would restart at once for ever, and
    // without a send the thread would never notice its stream being released.
    if (!looping || !std::get<Ended>(r).sent_any || !tx.connected()) return;
  }
}

MusicStream start(const std::filesystem::path& path, bool looping, float gain) {
  auto [tx, rx] = make_chunk_queue(QUEUE);
  MusicStream stream;
  stream.rx = std::move(rx);
  stream.gain = gain;
  stream.song = true;
  try {
    std::thread([path, looping, tx = std::move(tx)]() mutable {
      name_this_thread();
      thread_main(path, looping, std::move(tx));
    }).detach();
  } catch (const std::system_error&) {
    kelv_data::say::err("spawn music thread");
    std::abort();
  }
  return stream;
}

std::pair<MusicStream, MusicFeed> feed(uint32_t rate, float gain) {
  auto [tx, rx] = make_chunk_queue(std::nullopt);
  MusicStream stream;
  stream.rx = std::move(rx);
  stream.rate = rate;
  stream.gain = gain;
  MusicFeed f;
  f.tx = std::move(tx);
  f.played_counter = stream.played;
  f.rate = rate;
  return {std::move(stream), std::move(f)};
}

std::optional<uint32_t> probe_song(const std::filesystem::path& path) {
  SongFile song;
  if (song.open(path)) return std::nullopt;
  const SF_INFO& info = song.info();
  // An unknown length is reported as the largest count.
  if (info.channels < 1 || info.frames < 0 || info.frames == SF_COUNT_MAX) return std::nullopt;
  if (info.samplerate <= 0) return std::nullopt;
  double secs = std::round(static_cast<double>(info.frames) / static_cast<double>(info.samplerate));
  return static_cast<uint32_t>(std::min(secs, 4294967295.0));
}

}  // namespace kelv_audio::music
