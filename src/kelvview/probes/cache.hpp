#pragma once
// Baked probe volumes packed in the layout of their GPU textures, and the disk
// cache that keeps them: one file per track and sun direction in
// <local app data>/Kelvrun/cache/probes, named "{key:016x}.probes", the 24
// most recently written kept.
//
// File: one raw DEFLATE stream (no zlib header or trailer, level 1) of this
// payload, all numbers little-endian:
//   0   8 bytes  "KRPROBES"
//   8   u64      key (the input hash continued with the sun's three f32 bits)
//   16  3 x u32  dx, dy, dz: the brick box size
//   28  3 x i32  x0, y0, z0: the box's low corner (brick coordinates)
//   40  3 x u32  W (160), H (5 x rows), D (20 x slabs): the atlas size
//   52  u32 x dx dy dz          index: slot + 1 per box cell, 0 without a brick
//   then u16 x 4 W H D          atlas: half floats, 4 channels, four quarters in z
//   then u8 x W H D / 4         sun: one quarter's texels
//
// Reading inflates the 52-byte header first and checks it (magic, key,
// W = 160, H a multiple of 5 up to 160, D a multiple of 20 up to 2048, every
// box size 1 to 2048, at most 2^24 index cells) before it allocates the rest,
// then inflates exactly the payload's length and accepts only a stream that
// ends there. Nothing a reader rejects is reported except a box with too many
// index cells ("local light: {}x{}x{} bricks, more than 16777216 index cells"
// on standard error); the caller then bakes.
//
// Writing ("bake_and_store") runs on the baking thread: it prints the bake
// report, writes the file through kelv_data::files::write_replace (a new
// temporary file ".<name>.<random>.tmp" renamed over "<name>"; two bakers of
// one key each replace the file whole), then deletes the oldest regular
// .probes files beyond 24. A failing folder step prints "local light cache
// {folder}: {error}" on standard error and keeps the volume. A temporary file
// left by a failed rename stays where it is (pruning never counts it); one
// that failed earlier is removed.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/probes/bake.hpp"

namespace kelvview::probes {

inline constexpr char CACHE_MAGIC[8] = {'K', 'R', 'P', 'R', 'O', 'B', 'E', 'S'};
inline constexpr size_t CACHE_FILES = 24;
inline constexpr uint32_t ATLAS_SLOTS = 32;
inline constexpr uint32_t ATLAS_W = ATLAS_SLOTS * SIDE;  // 160
inline constexpr size_t HEADER_BYTES = 52;
/// Largest 3D texture edge the volume may use.
inline constexpr uint32_t MAX_TEXTURE_3D = 2048;

struct Packed {
  std::vector<uint32_t> index;  // dx dy dz cells, x fastest
  std::vector<uint16_t> atlas;  // 4 half floats per texel, W H D texels
  std::vector<uint8_t> sun;     // W H (D / 4)
  std::array<uint32_t, 3> dims{};
  std::array<int32_t, 3> origin{};
  std::array<uint32_t, 3> atlas_dims{};

  bool operator==(const Packed&) const = default;
};

// The cache folder: <local app data>/Kelvrun/cache/probes, or none.
std::optional<std::filesystem::path> cache_dir();
// The cache key of an input hash and a sun direction (as given).
uint64_t cache_key(uint64_t hash, const V3& sun);
// "{:016x}.probes"
std::string cache_file_name(uint64_t key);

// The volume in texture layout; none without bricks or for a box the GPU
// cannot hold (more than 2048 on an axis, more than 2^24 index cells).
std::optional<Packed> pack_volume(const Baked& baked);

// The file's payload, uncompressed, and the reverse (with every check above).
std::vector<uint8_t> payload(const Packed& p, uint64_t key);
std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data);
std::optional<Packed> read_cache_file(std::span<const uint8_t> file, uint64_t key);

// Bake, report, pack, store and prune; none when cancelled or without bricks.
std::optional<Packed> bake_and_store(const ProbeInput& input, const V3& sun, uint32_t threads,
                                     const std::atomic<bool>& cancel);
// The stored volume of the input and sun, or none.
std::optional<Packed> load_cached(const ProbeInput& input, const V3& sun);

}  // namespace kelvview::probes
