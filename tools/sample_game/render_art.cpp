/*
 * Supplies fog lines for a track sheet and adds point lights to a world file that must already
 * exist. The world is read whole, parsed, changed in memory and written back over the same path.
 */
#include "render_art.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "kelv-data/myw.hpp"
#include "support/myw_writer.hpp"

namespace kelv_sample {

std::string render_track_lines() {
  return "CueColour 170 185 210\n"
         "CueStart 0.3\n"
         "ViewDistance 240\n";
}

kelv_data::Result<void> add_world_lights(const std::filesystem::path& dir) {
  const auto path = dir / "Tracks/Oval/Hardware/oval.myw";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // A failed open sets the fail bit without end-of-file, so a missing file stops here instead of
  // reaching the parser as empty bytes.
  if (!in && !in.eof()) return std::unexpected(fmt::format("{}: read failed", path.string()));
  auto world = kelv_data::myw::Myw::parse(bytes);
  if (!world) return std::unexpected(fmt::format("{}: {}", path.string(), world.error()));
  // File coordinates: the oval spans 200 x 280 m from the origin.
  world->lights = {{{60, 6, 90}, {1.0f, 0.75f, 0.45f}, 1.0f, 35},
                   {{140, 6, 190}, {0.55f, 0.7f, 1.0f}, 1.0f, 35}};
  // 0 and 1 index the two lights above, so both lists must change together.
  world->cell_lights.assign(world->cells.size(), {0, 1});
  auto out_bytes = kelv_test::myw_file(std::move(*world)).bytes;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(out_bytes.data()), std::streamsize(out_bytes.size()));
  // Closing flushes the buffer, so the check below also sees late write errors.
  out.close();
  if (!out) return std::unexpected(fmt::format("{}: write failed", path.string()));
  return {};
}

}  // namespace kelv_sample
