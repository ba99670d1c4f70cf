#pragma once
// RIFF/WAVE files: 8- and 16-bit integer PCM read into a mono Sound, and the
// 16-bit PCM file image the offline recorder writes. Pure functions: no files,
// no mixer, no state.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "kelv-audio/mixer.hpp"
#include "kelv-data/bytes.hpp"

namespace kelv_audio::wav {

// The whole file image to a Sound: every channel mixed to one, at the file's
// sample rate, without a loop region. Messages: "not a RIFF WAVE file",
// "no fmt chunk", "no data chunk", "unsupported WAVE format {tag}",
// "unsupported {bits}-bit samples".
kelv_data::Result<mixer::Sound> read(kelv_data::Bytes file);

// A complete 44 + 2n byte file image: the PCM16 header, then the n samples
// (interleaved by channel) as little-endian i16. The 32-bit size fields limit
// the samples to below 2^32 - 36 bytes; the caller keeps within that.
std::vector<uint8_t> write_header(uint32_t rate, uint16_t channels,
                                  std::span<const int16_t> samples);

// Writes a file image to path through a temporary file in the same folder
// that is then renamed over the target, so a crash never leaves half a file.
// Messages: "{path}: {system error}".
kelv_data::Result<void> save(const std::filesystem::path& path, kelv_data::Bytes image);

}  // namespace kelv_audio::wav
