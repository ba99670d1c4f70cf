/*
 * Makes two small files for the race display: a 10 by 14 picture turned from character art into
 * 32-bit pixels, and a line of text written byte for byte.
 */
#include "hud_extras.hpp"

#include <array>
#include <string_view>

#include "file_out.hpp"
#include "support/tga_writer.hpp"

namespace kelv_sample {

namespace {

// A small masked driver: '#' light, 'o' dark, '.' clear.
constexpr std::array<std::string_view, 14> MARKER = {
    "...####...", "..######..", ".########.", ".#oooooo#.", ".#o#oo#o#.",
    ".########.", "..######..", "...####...", ".########.", "##########",
    "#.######.#", "..##..##..", "..##..##..", ".###..###.",
};

std::vector<uint8_t> marker_tga() {
  kelv_test::TgaFile f;
  f.image_type = 2;
  // The width comes from the first row, so all rows must be equally long; 10 by 14 at 4 bytes
  // gives 560 pixel bytes.
  f.width = uint16_t(MARKER[0].size());
  f.height = uint16_t(MARKER.size());
  f.depth = 32;
  f.descriptor = 0x28;  // top-left origin, 8 alpha bits
  // Rows go in from the top down, which is what the descriptor's top-left origin declares.
  for (const auto row : MARKER)
    for (const char c : row) {
      // BGRA
      if (c == '#')
        f.pixels.insert(f.pixels.end(), {255, 255, 255, 255});
      else if (c == 'o')
        f.pixels.insert(f.pixels.end(), {40, 20, 20, 255});
      else
        f.pixels.insert(f.pixels.end(), {0, 0, 0, 0});
    }
  return kelv_test::write_tga(f);
}

// The scroller text: plain Latin-1, one byte above 127.
constexpr std::string_view SCROLLER =
    "   GREETINGS FROM THE SAMPLE TRACK ... THE SCROLLER RUNS ON LATIN-1 BYTES \xe9 "
    "... KEEP YOUR FOOT DOWN AND MIND THE ROOF ...   ";

}  // namespace

kelv_data::Result<void> write_hud_extras(const std::filesystem::path& dir) {
  if (auto r = write_bytes(dir / "Data/d3d/ninja.tga", marker_tga()); !r) return r;
  // The text is not converted, so \xe9 stays one byte in the file, where UTF-8 would take two.
  return write_text(dir / "Data/d3d/tullinge.iff", SCROLLER);
}

}  // namespace kelv_sample
