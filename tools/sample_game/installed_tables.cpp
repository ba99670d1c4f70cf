#include "installed_tables.hpp"
#include "file_out.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kelv-audio/wav.hpp"
#include "kelv-data/lob.hpp"
#include "sample_game.hpp"
#include "support/lob_writer.hpp"

namespace kelv_sample {

namespace {

using kelv_data::Result;

Result<void> put(const std::filesystem::path& dir, std::string_view rel,
                 const std::vector<uint8_t>& data) {
  return write_bytes(dir / std::filesystem::path(std::string(rel)), data);
}

std::vector<uint8_t> text_bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// The oval's outline at road level: its two edges (the road's half width
// either side of the middle line), 40 points each from the start line in lap
// order, each closed into a loop, and the start line across the road.
std::vector<uint8_t> line_object() {
  kelv_data::lob::Lob lob;
  constexpr uint32_t N = 40;
  for (float side : {-ROAD_HALF_WIDTH, ROAD_HALF_WIDTH})
    for (uint32_t i = 0; i < N; ++i) {
      const OvalPoint p = oval_at(lap_length() * float(i) / N);
      // (-dir_z, dir_x) is the road's normal in the ground plane.
      lob.points.push_back({p.x - p.dir_z * side, 0.0f, p.z + p.dir_x * side});
      lob.rest.push_back({});
    }
  for (uint32_t ring = 0; ring < 2; ++ring)
    for (uint32_t i = 0; i < N; ++i)
      lob.pairs.push_back({float(ring * N + i), float(ring * N + (i + 1) % N)});
  lob.pairs.push_back({0.0f, float(N)});
  return kelv_test::lob_bytes(lob);
}

// A second of a sine tone (mono, 16-bit, 11025 Hz), fading at both ends.
std::vector<uint8_t> tone(float hz) {
  constexpr uint32_t RATE = 11025;
  std::vector<int16_t> samples(RATE);
  for (uint32_t i = 0; i < RATE; ++i) {
    const float t = float(i) / RATE;
    const float fade = std::min({1.0f, t * 20.0f, (1.0f - t) * 20.0f});
    samples[i] =
        int16_t(std::lround(12000.0f * fade * std::sin(2 * std::numbers::pi_v<float> * hz * t)));
  }
  return kelv_audio::wav::write_header(RATE, 1, samples);
}

// An executable stub: a few unrelated strings, the credits block and the
// alternative block, all NUL-separated as the program's data would hold them.
std::vector<uint8_t> executable() {
  std::string s("MZ\x90\0\x03\0\0\0", 8);
  s.append(64, '\0');
  auto add = [&s](std::string_view text) {
    s.append(text);
    s.push_back('\0');
  };
  add("Kelvrun sample stub");
  add("Code:");  // a near miss before the real block: no NUL-ended nine-byte name
  add("Programming:");
  s.push_back('\0');  // a padding NUL between runs
  add("Ada Quill");
  add("Bo Varden");
  add("Art:");
  add("Cyd Ostrel");
  add("Produced by:");
  add("Nel Ardwin");
  add("Sound:");  // past the end of the list
  s.append(16, '\0');
  add("Code:");
  add("Ixo Tamer");  // the nine name bytes
  for (std::string_view t : {"Art:", "Lu Pell", "Music:", "Oona Vey", "Track design:", "Rask Imel",
                             "Testing:", "Tove Ahn", "Thanks:", "Everyone"})
    add(t);
  return text_bytes(s);
}

// The driver colours of the personal screen's strip: round the colour wheel
// from red in bright and then deep shades, then white to near black. The
// settings' default driver colour (60, 100, 255) is one of them.
constexpr std::array<std::array<uint8_t, 3>, 32> DRIVER_COLOURS = {{
    {255, 40, 40},  {255, 90, 30},  {255, 140, 20},  {255, 190, 30},  {250, 230, 40},
    {200, 235, 40}, {140, 220, 50}, {70, 200, 60},   {30, 190, 110},  {20, 190, 170},
    {20, 180, 220}, {30, 150, 255}, {60, 100, 255},  {90, 80, 240},   {130, 70, 230},
    {170, 60, 220}, {210, 50, 200}, {240, 50, 160},  {255, 60, 110},  {200, 30, 30},
    {150, 60, 20},  {120, 120, 30}, {30, 110, 50},   {20, 90, 120},   {30, 50, 160},
    {80, 30, 130},  {130, 30, 90},  {255, 255, 255}, {190, 190, 200}, {130, 130, 140},
    {80, 80, 90},   {30, 30, 36},
}};

// A ramp of test colours; entries 255 down to 224 hold the driver colours
// (the strip's cell k is entry 255 - k).
std::vector<uint8_t> palette() {
  std::vector<uint8_t> p(768);
  for (size_t i = 0; i < 256; ++i) {
    p[i * 3] = uint8_t(i);
    p[i * 3 + 1] = uint8_t(255 - i);
    p[i * 3 + 2] = uint8_t((i * 7) & 0xFF);
  }
  for (size_t k = 0; k < DRIVER_COLOURS.size(); ++k)
    std::copy(DRIVER_COLOURS[k].begin(), DRIVER_COLOURS[k].end(), p.begin() + (255 - k) * 3);
  return p;
}

struct CarTable {
  int division;
  float top_speed, acceleration, handling, weight;
};
constexpr CarTable CARS[] = {
    {100, 282, 2.9f, 6.5f, 1000},
    {100, 271, 2.7f, 7.5f, 950},
    {200, 301, 2.5f, 5.5f, 1050},
};

}  // namespace

std::string car_table_lines(unsigned n) {
  const CarTable& c = CARS[(n - 1) % std::size(CARS)];
  return fmt::format(
      "Division {}\nTopSpeed {}\nAcceleration {}\nHandling {}\nWeight {}\n"
      "Length 4.2\nWidth 1.8\nHeight 1.2\n",
      c.division, c.top_speed, c.acceleration, c.handling, c.weight);
}

std::string track_table_lines() {
  // The map picture shows the oval at half a pixel per metre: origin x 64,
  // camera height 256 (k = 1/256), origin z 200, angle 0.
  return "Division 100\n"
         "Length 550\n"
         "Location Sample County Speedway\n"
         "CDTrack 4\n"
         "TrackMapInfo 64 256 200 0\n"
         "LineObjectName Tracks/Oval/line.lob\n";
}

Result<void> write_installed_tables(const std::filesystem::path& dir) {
  struct Horn {
    const char *file, *name, *wav;
    float hz, volume, pitch;
  };
  static constexpr Horn HORNS[] = {
      {"horn2.chf", "Twin", "horn2.wav", 440, 0, 0.1f},
      {"Siren.CHF", "Siren", "siren.wav", 880, -2, 0},
      {"horn1.chf", "Bugle", "horn1.wav", 330, 1, 0},
      // The cheat horn picks among the entries whose names start with "Honker".
      {"horn3.chf", "HonkerLow", "horn3.wav", 220, 0, 0},
      {"horn4.chf", "HonkerHigh", "horn4.wav", 660, -1, 0},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back("Tracks/Oval/line.lob", line_object());
  for (const Horn& h : HORNS) {
    files.emplace_back(fmt::format("Sounds/CarHorns/{}", h.file),
                       text_bytes(fmt::format("Name {}\nSampleName Sounds\\CarHorns\\{}\n"
                                              "VolumeChange {}\nPitchChange {}\n",
                                              h.name, h.wav, h.volume, h.pitch)));
    files.emplace_back(fmt::format("Sounds/CarHorns/{}", h.wav), tone(h.hz));
  }
  files.emplace_back("kelv.exe", executable());
  files.emplace_back("Data/Default.ACT", palette());
  for (const auto& [rel, data] : files)
    if (auto r = put(dir, rel, data); !r) return r;
  return {};
}

}  // namespace kelv_sample
