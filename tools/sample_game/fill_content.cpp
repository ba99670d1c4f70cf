/*
 * Writes one fixed script of world pieces, water, grass and copies to remaster/fill/track01.fill
 * under the given folder, and passes on the result of write_text. Nothing is computed: the layout
 * is the text itself, placed by hand against the arena's bounds, so moving the arena means editing
 * the numbers here.
 */
#include "fill_content.hpp"

#include "file_out.hpp"

namespace kelv_sample {

// File coordinates are the classic world's (the scene's with z reversed): the
// arena is x 0..200, z 0..280, its near wall at z 0.
kelv_data::Result<void> write_fill_content(const std::filesystem::path& dir) {
  // The literals join into one string, so a script line split over two of them needs the space at
  // the end of the first: without it "300 2" and "Point" would run together as "2Point". Each
  // script line, comments included, must end in a newline or the next one becomes part of it. The
  // far ground starts at z 300, 20 past the wall at 280, and climbs from 2 to 6 over the 40 to z
  // 340. Names vary in case on purpose of coverage: the stamp "bridge" is used as "Bridge" and
  // "BRIDGE".
  return write_text(
      dir / "remaster/fill/track01.fill",
      "# Kelvrun world fill v1\n"
      "Seed 1\n"
      "# Ground beyond the near wall, flat on the world.\n"
      "Piece ground Texture grass.iff Point -40 -20 Point 240 -20 Point 240 -60 Point -40 -60\n"
      "# Ground beyond the far wall, rising away from it.\n"
      "Piece ground Texture GRASS UvScale 8 Point -40 300 2 Point 240 300 2 "
      "Point 240 340 6 Point -40 340 6\n"
      "# Buildings behind the left wall.\n"
      "Piece block Texture wall.iff Roof bridge.iff Centre -20 0 120 Size 16 9 30 "
      "Yaw 8\n"
      "Piece block Texture wall.iff Centre -22 0 190 Size 12 14 12\n"
      "Piece wall Texture wall.iff From 220 0 20 To 220 0 260 Height 3\n"
      "Piece hill Texture grass.iff Point 260 60 Point 280 140 Point 260 220 "
      "Height 18 Width 40 Base 2\n"
      "Piece patch Texture road.iff Vertex -10 0.02 10 Vertex -2 0.02 10 "
      "Vertex -2 0.02 2 Vertex -10 0.02 2\n"
      "Piece patch Texture bridge.iff Vertex 205 0 270 Vertex 215 0 270 "
      "Vertex 210 4 275\n"
      "Piece skirt Texture grass.iff Radius 450 Drop 25\n"
      "# Plants in the infield and round the arena.\n"
      "Piece plant Species tree Texture grass.iff Trunk bridge.iff Centre 90 0 120 "
      "Scale 1.2 Variant 1\n"
      "Piece plant Species pine Centre 110 0 160 Variant 2 Yaw 30\n"
      "Piece plant Species bush Centre 100 0 100 Scale 0.8\n"
      "Piece plant Species rock Centre -30 0 60 Scale 2 Variant 7\n"
      "Piece cloud Centre 100 3 140 Size 60 6 80 Yaw 20 Density 0.3\n"
      "Piece cloud Centre -60 8 140 Size 40 10 40 Density 0.5\n"
      "# Water: the infield pond with its untextured rim, its island filled over\n"
      "# (the piece keeps the lamp posts' untextured feet out of it);\n"
      "# the sea east of the arena.\n"
      "Water Texture lake.iff+untextured Piece 72 0.03 162 FillHoles 30 BedDepth 1 "
      "Clarity 0.7\n"
      "Water Area Point 300 20 Point 640 20 Point 640 300 Point 300 300 Level -2 "
      "Style ocean Bed grass.iff\n"
      "# Grass: the arena's ground as meadow, the infield patch as verge.\n"
      "Grass Texture grass.iff Style meadow\n"
      "Grass Texture gras1 Style verge Height 0.18\n"
      "# Copies: a cone twice the size beyond the near wall, the\n"
      "# bridge stamped beyond the near wall, library models in the infield.\n"
      "Piece object Name cone Centre 70 0 -60 Scale 2 Yaw 30\n"
      "Stamp bridge Centre 150 0 153 Size 50 8 12 Floor 0.2\n"
      "Piece stamp Name Bridge Centre 100 0 -40\n"
      "Piece stamp Name BRIDGE Centre 100 0 -70 Yaw 10 Scale 0.5\n"
      "Piece model Name Tree-01-2 Centre 85 0 92 Scale 1.1 Yaw 40\n"
      "Piece model Name Hedge-01 Centre 112 0 146\n"
      "Piece model Name Clover-01 Centre 95 0 130\n");
}

}  // namespace kelv_sample
