#include "remaster_art.hpp"

#include "file_out.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_remaster_art(const std::filesystem::path& dir) {
  // Version 1: the density counts per 100 m of the full distance (0.2 here).
  return write_text(dir / "remaster" / "fog" / "track01.fog",
                    "# fog v1: the oval's morning haze\n"
                    "Start 30\n"
                    "Density 0.36   # per 100 m of the track's full distance\n"
                    "Height 35\n"
                    "Colour sky\n"
                    "Tint 1.0 0.97 0.92\n"
                    "SkyHaze 0.5\n");
}

}  // namespace kelv_sample
