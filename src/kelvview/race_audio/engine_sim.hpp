#pragma once
// Engine packs: the loops of a simulated engine, recorded at several rpm and
// at off and full throttle, and the equal-power pick that blends up to four
// of them for a wanted rpm and load.
//
// A pack lives in "remaster/engines/car{:02}" of the installed game: the text
// file "engine.cfg" and the RIFF/WAVE loops it names. engine.cfg is UTF-8,
// one statement a line, words split at white space, keywords compared with
// case, lines starting with "//" skipped:
//   Engine <name words...>      the pack's name (a later line replaces it)
//   Redline <rpm>               raises the top of the rpm range
//   Loop <file> <rpm> <load>    a loop, load 0 (off throttle) .. 1 (full)
// Lines of another shape are ignored. A number that is not a finite decimal
// fails the pack, as does a missing file, fewer than two loops or an rpm range
// that is empty. A loop that does not decode is dropped with
// "engine pack {dir}/{file}: {message}" on standard error.
//
// Main thread or race loader thread; no shared state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-audio/mixer.hpp"

namespace kelvview::race_audio::engine_sim {

struct EngineLoop {
  kelv_audio::mixer::Sound sound;  // no loop region: the whole sample loops
  float rpm = 0;                   // the engine speed it was recorded at
  float load = 0;                  // 0 off throttle .. 1 full throttle
};

struct EnginePick {
  uint64_t index = 0;  // into EngineSim::loops
  float gain = 0;      // 0..1
  float pitch = 1;     // wanted rpm over the loop's rpm
};

struct EngineSim {
  std::string name;
  std::vector<EngineLoop> loops;  // file order
  float min_rpm = 0;              // least loop rpm
  float max_rpm = 0;              // greater of the highest loop rpm and the redline

  // The pack of car number `car`, or nothing (see the file comment).
  static std::optional<EngineSim> load(const std::filesystem::path& folder, uint32_t car);

  // Two picks when rpm (clamped to the pack's range) lies on a recorded rpm
  // or beyond the last, else four: off- and on-load loops at the rpm points
  // below and above, weighted cos/sin over rpm and over load.
  std::vector<EnginePick> pick(float rpm, float load) const;
};

// "remaster/engines/car{:02}" for a car number.
std::string pack_dir(uint32_t car);

// A finite decimal number: optional '-', digits, optional fraction and
// exponent; anything else (words, "nan", "inf", trailing junk) gives nothing.
std::optional<float> parse_f32(std::string_view word);

}  // namespace kelvview::race_audio::engine_sim
