#include "kelv-audio/wav.hpp"

#include "kelv-data/files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelv_audio::wav {

// File layout (all values little-endian):
//   0  "RIFF"   4  u32 RIFF size (not read)   8  "WAVE"
//   12 chunks back to back: 4-byte id, u32 body size, the body, and one pad
//      byte after an odd-sized body.
// "fmt " body (the first 16 bytes; anything after is ignored):
//   0 u16 format tag (1 = integer PCM)   2 u16 channels (0 read as 1)
//   4 u32 sample rate                    8 u32 byte rate (ignored)
//   12 u16 block align (ignored)         14 u16 bits per sample (8 or 16)
// "data" body: the samples, interleaved by channel; 8-bit samples unsigned
// with 128 as silence, 16-bit signed.

namespace {

struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
};

uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Little-endian stores into a buffer sized beforehand.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, static_cast<uint16_t>(v));
  put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Folds consecutive groups of `channels` converted samples into one sample
// each: the group's sum, added in order, divided by the channel count (also
// for a shorter last group).
template <typename Convert>
std::vector<float> mix_down(size_t count, uint16_t channels, Convert&& sample) {
  std::vector<float> out;
  out.reserve((count + channels - 1) / channels);
  const float ch = static_cast<float>(channels);
  for (size_t g = 0; g < count; g += channels) {
    float sum = sample(g);
    for (size_t k = g + 1; k < std::min(count, g + channels); ++k) sum += sample(k);
    out.push_back(sum / ch);
  }
  return out;
}

}  // namespace

kelv_data::Result<mixer::Sound> read(kelv_data::Bytes file) {
  const uint64_t len = file.size();
  const uint8_t* d = file.data();
  if (len < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
    return std::unexpected(std::string("not a RIFF WAVE file"));
  }
  if (len < 20) return std::unexpected(std::string("no fmt chunk"));

  std::optional<Format> fmt;
  std::optional<kelv_data::Bytes> data;
  // pos stays below len + 2^32 + 9, far from overflowing.
  for (uint64_t pos = 12; pos + 8 <= len;) {
    const uint8_t* id = d + pos;
    const uint64_t size = le32(d + pos + 4);
    const uint64_t body = pos + 8;
    const uint64_t body_end = std::min(body + size, len);
    // A "fmt " chunk whose first 16 bytes are cut off by the end of the file
    // is passed over like a short one.
    if (std::memcmp(id, "fmt ", 4) == 0 && size >= 16 && body + 16 <= len) {
      const uint8_t* b = d + body;
      fmt = Format{le16(b), le16(b + 2), le32(b + 4), le16(b + 14)};
    } else if (std::memcmp(id, "data", 4) == 0) {
      data = file.subspan(body, body_end - body);
    }
    pos = body + size + (size & 1);
  }

  if (!fmt) return std::unexpected(std::string("no fmt chunk"));
  if (!data) return std::unexpected(std::string("no data chunk"));
  if (fmt->tag != 1) return std::unexpected(fmt::format("unsupported WAVE format {}", fmt->tag));
  const uint16_t channels = std::max<uint16_t>(fmt->channels, 1);
  const uint8_t* p = data->data();

  std::vector<float> samples;
  if (fmt->bits == 8) {
    samples = mix_down(data->size(), channels, [p](size_t k) {
      return static_cast<float>(static_cast<int>(p[k]) - 128) / 128.0f;
    });
  } else if (fmt->bits == 16) {
    samples = mix_down(data->size() / 2, channels, [p](size_t k) {
      return static_cast<float>(static_cast<int16_t>(le16(p + 2 * k))) / 32768.0f;
    });
  } else {
    return std::unexpected(fmt::format("unsupported {}-bit samples", fmt->bits));
  }
  return mixer::Sound{std::make_shared<const std::vector<float>>(std::move(samples)), fmt->rate,
                      std::nullopt};
}

std::vector<uint8_t> write_header(uint32_t rate, uint16_t channels,
                                  std::span<const int16_t> samples) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out(44 + samples.size() * 2);
  uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  put32(p + 4, 36 + data_bytes);
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  put32(p + 16, 16);
  put16(p + 20, 1);  // integer PCM
  put16(p + 22, channels);
  put32(p + 24, rate);
  put32(p + 28, rate * channels * 2u);  // byte rate, a 32-bit product
  put16(p + 32, static_cast<uint16_t>(channels * 2));
  put16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  put32(p + 40, data_bytes);
  for (size_t k = 0; k < samples.size(); ++k)
    put16(p + 44 + 2 * k, static_cast<uint16_t>(samples[k]));
  return out;
}

kelv_data::Result<void> save(const std::filesystem::path& path, kelv_data::Bytes image) {
  auto r = kelv_data::files::write_replace(path, image);
  if (!r) return std::unexpected(fmt::format("{}: {}", path.string(), r.error()));
  return {};
}

}  // namespace kelv_audio::wav
