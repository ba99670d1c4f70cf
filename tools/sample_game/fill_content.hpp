#pragma once
// The sample oval's world fill file (remaster/fill/track01.fill): ground,
// buildings, walls, a hill, patches, the skirt, plants of every species and
// fog clouds round the arena, naming the world's textures and one it lacks.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_fill_content(const std::filesystem::path& dir);

}  // namespace kelv_sample
