#pragma once
// The offline audio recording: a race of computer drivers on the chosen car
// and track, run without a window as fast as the processor allows, its sound
// mixed one sixtieth of a second at a time into a 44,100 Hz stereo 16-bit
// WAV file. No settings, statistics or tuning files are read. Main thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kelvrun/main/options.hpp"

namespace kelvrun::main {

// One block: 735 stereo frames, a sixtieth of a second at 44,100 Hz.
inline constexpr uint32_t AUDIO_BLOCK_FRAMES = 735;

// The blocks of `seconds` (the quotient by the 32-bit sixtieth, cut; none
// for a negative value), or nothing when the samples would pass the WAV
// file's 32-bit sizes.
std::optional<uint64_t> audio_blocks(float seconds);

// A mixed sample as a 16-bit one: x 32767, held to the 16-bit range, cut.
int16_t to_pcm16(float sample);

// Nothing on success ("wrote {}" printed), or the message to print.
std::optional<std::string> record_audio(const Options& o, const std::filesystem::path& wav);

}  // namespace kelvrun::main
