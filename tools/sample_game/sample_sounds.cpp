/*
 * Synthesises a set of sounds as 16-bit samples and writes them, with the text files that name
 * them, under one game folder. Sample vectors come from the tone and noise generators, then go out
 * as WAV or through libsndfile as Ogg Vorbis and FLAC. Each step returns a Result, and
 * write_sample_sounds stops at the first error, leaving the files already written in place.
 * Data/Material.mat and Game/Track1.trk have to be readable beforehand, because they are extended
 * rather than created.
 */
#include "sample_sounds.hpp"
#include "file_out.hpp"

#include <fmt/core.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "kelv-audio/wav.hpp"

namespace kelv_sample {

namespace fs = std::filesystem;
using kelv_data::Result;

namespace {

constexpr uint32_t RATE = 22050;

// A tone of `seconds` at `hz` with a few harmonics (an engine-ish buzz when
// `buzz`), scaled to `level` of full range.
std::vector<int16_t> tone(float hz, float seconds, float level, bool buzz = false,
                          uint16_t channels = 1) {
  // Counts frames, not samples, and drops the fraction: 0.25 s is 5512.5 frames, so n is 5512.
  const size_t n = size_t(seconds * RATE);
  std::vector<int16_t> out(n * channels);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / RATE;
    double v = std::sin(2 * std::numbers::pi * hz * t);
    // The weights 0.6, 0.3 and 0.1 add up to 1, so the sum of the sine with its second and third
    // harmonics stays within -1..1 like the plain sine. At 110 Hz the added partials are 220 and
    // 330 Hz.
    if (buzz)
      v = 0.6 * v + 0.3 * std::sin(4 * std::numbers::pi * hz * t) +
          0.1 * std::sin(6 * std::numbers::pi * hz * t);
    // `level` has to stay within 0..1 for the result to fit 16 bits; 0.5 gives a peak of at most
    // 16384.
    const auto s = int16_t(std::lround(v * level * 32767));
    // Samples are interleaved by frame, and each channel gets the same value.
    for (uint16_t c = 0; c < channels; ++c) out[i * channels + c] = s;
  }
  return out;
}

// Deterministic noise (an LCG) for crashes, slides and crowds.
std::vector<int16_t> noise(float seconds, float level, uint32_t seed) {
  std::vector<int16_t> out(size_t(seconds * RATE));
  uint32_t x = seed;
  for (size_t i = 0; i < out.size(); ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low bits of such a
    // generator repeat after short periods, so the sample is taken from bits 16 to 30.
    x = x * 1103515245u + 12345u;
    const float fade = 1.0f - float(i) / float(out.size());
    // The 15 random bits are centred to -16384..16383, and the factor 2 brings them to full range
    // at level 1. With seed 1 and level 0.5 the first x is 1103527590, its bits give 16838, and
    // the sample is 454 * 0.5 * 1 * 2 = 454.
    out[i] = int16_t((int32_t((x >> 16) & 0x7fff) - 16384) * level * fade * 2);
  }
  return out;
}

Result<void> write_file(const fs::path& p, const std::vector<uint8_t>& data) {
  return write_bytes(p, data);
}

// `channels` goes to the header call only; `s` must already be interleaved for that count, so a
// stereo caller passes 2 to tone as well.
Result<void> wav(const fs::path& p, const std::vector<int16_t>& s, uint16_t channels = 1) {
  return write_file(p, kelv_audio::wav::write_header(RATE, channels, s));
}

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, not reflected,
// initial value 0, over the page with its checksum field zeroed.
uint32_t ogg_crc(const uint8_t* p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    // Each byte enters at the top because the CRC works from the highest bit down. A single byte
    // 0x01 shifts seven times to 0x80000000, and the eighth step leaves 0x04c11db7.
    crc ^= uint32_t(p[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// The encoder picks a random stream serial number; give every page a fixed
// one (and its checksum again) so the file is the same every run. Page
// layout: "OggS", version, flags, granule (8), serial (4) at 14, sequence
// (4), checksum (4) at 22, segment count at 26, the segment sizes, the body.
Result<void> fix_ogg_serial(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  // The whole file is now in memory; the input is closed because the same path is written again at
  // the end.
  in.close();
  size_t at = 0;
  // The 27 fixed header bytes must be present before the segment count is read. The walk ends at
  // the first position without a complete page, and the bytes from there on are written back
  // unchanged.
  while (at + 27 <= b.size() && std::equal(b.begin() + at, b.begin() + at + 4, "OggS")) {
    const size_t segs = b[at + 26];
    if (at + 27 + segs > b.size()) break;
    size_t body = 0;
    // The body length is the sum of the segment sizes: two segments of 255 and 10 bytes make a
    // body of 265 and a page of 27 + 2 + 265 = 294 bytes.
    for (size_t i = 0; i < segs; ++i) body += b[at + 27 + i];
    const size_t len = 27 + segs + body;
    if (at + len > b.size()) break;
    const uint32_t serial = 0x4b52554e;
    // Both fields are little-endian. The new serial and the zeroed checksum must be in place
    // before the CRC is taken, since it covers the whole page.
    for (int i = 0; i < 4; ++i) b[at + 14 + i] = uint8_t(serial >> (8 * i)), b[at + 22 + i] = 0;
    const uint32_t crc = ogg_crc(b.data() + at, len);
    for (int i = 0; i < 4; ++i) b[at + 22 + i] = uint8_t(crc >> (8 * i));
    at += len;
  }
  return write_file(p, b);
}

// A stereo rip through libsndfile in the given major/minor format.
Result<void> encoded(const fs::path& p, int format, const std::vector<int16_t>& stereo) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 2;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  // With no handle to ask, a null argument makes libsndfile report the error of the failed open.
  if (!f) return std::unexpected(fmt::format("{}: {}", p.string(), sf_strerror(nullptr)));
  // A frame is one left and right pair, so 88200 samples are 44100 frames.
  const sf_count_t frames = sf_count_t(stereo.size() / 2);
  const sf_count_t done = sf_writef_short(f, stereo.data(), frames);
  // Closing comes before the count is checked, so the handle is released on both paths. It also
  // finishes the file, which fix_ogg_serial depends on when it reads it back.
  sf_close(f);
  if (done != frames) return std::unexpected(fmt::format("{}: write failed", p.string()));
  return {};
}

Result<std::string> read_text(const fs::path& p) {
  // Binary mode keeps line endings as they are, so text that is read, extended and written back is
  // otherwise unchanged.
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("{}: cannot read", p.string()));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Inserts `lines` after the line "MaterialName {name}".
void add_to_material(std::string& lib, std::string_view name, std::string_view lines) {
  // The newline is part of the search, so "wall" cannot match a longer name that starts with it.
  // Only the first match is used, and a missing material leaves `lib` unchanged without an error.
  const std::string head = fmt::format("MaterialName {}\n", name);
  const size_t at = lib.find(head);
  if (at != std::string::npos) lib.insert(at + head.size(), lines);
}

}  // namespace

Result<void> write_sample_sounds(const fs::path& dir) {
  const fs::path snd = dir / "Sounds";
  struct Loop {
    const char* name;
    float hz;
  };
  // The classic engine and the other race loops.
  for (const Loop& l : {Loop{"gason.wav", 110}, Loop{"gasrele.wav", 90}, Loop{"gasotl.wav", 112},
                        Loop{"gasotr.wav", 108}, Loop{"gasrtl.wav", 92}, Loop{"gasrtr.wav", 88},
                        Loop{"turbo.wav", 1800}, Loop{"inneen.wav", 70}, Loop{"enemyeng.wav", 100}})
    if (auto r = wav(snd / l.name, tone(l.hz, 0.5f, 0.5f, true)); !r) return r;
  // The seed runs on through both noise lists, so each file sounds different: eburst1.wav gets 1,
  // cone.wav 13, slide1.wav 14 and crowd.wav 17. Inserting a name changes the bytes of every noise
  // file after it.
  uint32_t seed = 1;
  for (const char* n :
       {"eburst1.wav", "eburst2.wav", "barrel.wav", "crash2.wav", "majcrash.wav", "slidee1.wav",
        "slidee2.wav", "hit.wav", "crash.wav", "scrape.wav", "knock.wav", "bang.wav", "cone.wav"})
    if (auto r = wav(snd / n, noise(0.25f, 0.5f, seed++)); !r) return r;
  // Slides loop from sample 9952 (slide1) and 36102 (spin): long enough for both.
  for (const char* n : {"slide1.wav", "spin.wav", "tyres.wav", "crowd.wav"})
    if (auto r = wav(snd / n, noise(2.0f, 0.3f, seed++)); !r) return r;
  if (auto r = wav(snd / "gear3.wav", tone(600, 0.08f, 0.4f)); !r) return r;
  if (auto r = wav(snd / "finish2.wav", tone(880, 0.6f, 0.5f)); !r) return r;
  if (auto r = wav(snd / "flag.wav", tone(200, 1.0f, 0.2f, true)); !r) return r;
  if (auto r = wav(snd / "starten/!32.wav", tone(440, 0.3f, 0.5f)); !r) return r;
  if (auto r = wav(snd / "starten/go!.wav", tone(880, 0.5f, 0.5f)); !r) return r;
  if (auto r = wav(snd / "starten/checkpoint.wav", tone(660, 0.2f, 0.5f)); !r) return r;

  // Menu sounds and the menu loop.
  if (auto r = wav(snd / "Menu/click.wav", tone(1000, 0.05f, 0.4f)); !r) return r;
  if (auto r = wav(snd / "Menu/back.wav", tone(500, 0.08f, 0.4f)); !r) return r;
  if (auto r = wav(snd / "Menu/error.wav", tone(150, 0.15f, 0.4f, true)); !r) return r;
  // The sample names must match the three files just written to the same folder.
  if (auto r = write_text(snd / "Menu/menusound.cfg",
                          "SampleName click.wav\nSampleEvent 11 29 30\n"
                          "SampleName back.wav\nSampleEvent 1 2\n"
                          "SampleName error.wav\nSampleEvent 15 31\n");
      !r)
    return r;
  if (auto r = wav(snd / "menyloop.wav", tone(220, 1.0f, 0.3f, true)); !r) return r;

  // Surface sounds for all six events.
  auto lib = read_text(dir / "Data/Material.mat");
  if (!lib) return std::unexpected(lib.error());
  // The edits gather in memory and reach the disk in one write below. The sounds they name are
  // among the noise files written above.
  add_to_material(*lib, "asphalt", "sndslide tyres.wav 1 1 0.8 1\n");
  add_to_material(*lib, "wall",
                  "sndscratch scrape.wav 1 1 1 1\nsndweakimpulse knock.wav 1 1 1 1\n"
                  "sndhardimpulse bang.wav 0 1 1 1\n");
  if (auto r = write_text(dir / "Data/Material.mat", *lib); !r) return r;

  // The oval's environment sounds.
  if (auto r = write_text(dir / "Tracks/Oval/oval.snd",
                          fmt::format("EnvSound crowd.wav 0 0.8 1 15 60 30 2 140\n"
                                      "ObjectEnvSound {} flag.wav 0 0.6 1 5 40\n"
                                      "ObjectColSound {} cone.wav 0 0 1.1\n",
                                      BANNER_TYPE, CONE_TYPE));
      !r)
    return r;
  auto track = read_text(dir / "Game/Track1.trk");
  if (!track) return std::unexpected(track.error());
  // The check keeps a second run on the same folder from appending the line again.
  if (track->find("EnvSoundName") == std::string::npos)
    if (auto r =
            write_text(dir / "Game/Track1.trk", *track + "EnvSoundName Tracks\\Oval\\oval.snd\n");
        !r)
      return r;

  // Car 1's engine pack.
  const fs::path pack = dir / "remaster/engines/car01";
  for (const Loop& l : {Loop{"low_off.wav", 60}, Loop{"low_on.wav", 62}, Loop{"high_off.wav", 180},
                        Loop{"high_on.wav", 185}})
    if (auto r = wav(pack / l.name, tone(l.hz, 0.5f, 0.5f, true)); !r) return r;
  // Each Loop line names one of the four files just written; a renamed loop has to change in both
  // places.
  if (auto r = write_text(pack / "engine.cfg",
                          "// Sample pack: two rpm points, off and on throttle.\n"
                          "Engine Sample Four\nRedline 7500\n"
                          "Loop low_off.wav 1000 0\nLoop low_on.wav 1000 1\n"
                          "Loop high_off.wav 6000 0\nLoop high_on.wav 6000 1\n");
      !r)
    return r;

  // CD track rips.
  if (auto r = wav(dir / "Music/02 Results.wav", tone(330, 2.0f, 0.3f, false, 2), 2); !r) return r;
  if (auto r = encoded(dir / "Music/03 Menu.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                       tone(262, 2.0f, 0.3f, false, 2));
      !r)
    return r;
  // Has to follow the encoding step, as it rewrites the finished file in place.
  if (auto r = fix_ogg_serial(dir / "Music/03 Menu.ogg"); !r) return r;
  if (auto r = encoded(dir / "Music/04 Oval.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                       tone(392, 2.0f, 0.3f, false, 2));
      !r)
    return r;
  return {};
}

}  // namespace kelv_sample
