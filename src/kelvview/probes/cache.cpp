/*
 * Turns a finished light bake into texture-shaped arrays and keeps them on disk between runs.
 * load_cached derives the key from the input hash and the sun, reads the file of that name and
 * hands its bytes to read_cache_file, which gives nothing at the first mismatch. bake_and_store
 * takes the other path: bake, pack_volume, payload, deflate_raw, write, prune. Its disk steps are
 * optional: a failure there costs only the file, and the packed volume is still returned. payload
 * and read_cache_file must agree on the layout byte for byte.
 */
#include "kelvview/probes/cache.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fmt/core.h>
#include <fmt/std.h>
#include <zlib.h>

#include "kelv-data/appdata.hpp"
#include "kelv-data/files.hpp"
#include "kelv-data/say.hpp"
#include "kelvview/half.hpp"

namespace kelvview::probes {

namespace fs = std::filesystem;

// None when there is no base folder: load_cached then finds nothing and bake_and_store skips the
// write.
std::optional<fs::path> cache_dir() {
  auto base = kelv_data::appdata::program_cache_dir();
  if (!base) return std::nullopt;
  return *base / "cache" / "probes";
}

// Continues the hash with the raw bits of the sun's components, not normalised: (0, 1, 0) and (0,
// 2, 0) feed different words although they point the same way.
uint64_t cache_key(uint64_t hash, const V3& sun) {
  for (float f : sun) hash = fnv_word(hash, std::bit_cast<uint32_t>(f));
  return hash;
}

std::string cache_file_name(uint64_t key) {
  return fmt::format("{:016x}.probes", key);
}

namespace {

// Whether a box may be packed; says why not on standard error.
bool box_fits(uint64_t dx, uint64_t dy, uint64_t dz) {
  // Callers have already limited each side to 2048, so the product is at most 2^33 and cannot
  // wrap. A box of exactly INDEX_CELLS cells passes.
  if (dx * dy * dz > INDEX_CELLS) {
    kelv_data::say::err("local light: {}x{}x{} bricks, more than {} index cells", dx, dy, dz,
                        INDEX_CELLS);
    return false;
  }
  return true;
}

// Shifts make the byte order independent of the host: 0x01020304 is written as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The payload's length for a header's sizes, in 64 bits.
uint64_t payload_len(uint64_t cells, uint64_t texels) {
  // An atlas of 160 x 5 x 20 has 16000 texels; with one index cell that gives 52 + 4 + 128000 +
  // 4000 = 132056 bytes.
  return HEADER_BYTES + 4 * cells + 8 * texels + texels / 4;
}

// Inflates into `out` exactly; true when it filled it and the stream ended
// right there (`want_end`), or filled it with more to come (not `want_end`).
bool inflate_into(z_stream& z, uint8_t* out, size_t len, bool want_end) {
  z.next_out = out;
  z.avail_out = 0;
  size_t left = len;
  int rc = Z_OK;
  while (left > 0) {
    // avail_out is a 32-bit count, so a long section is filled in steps of at most 1 GiB; zlib
    // moves next_out along by itself.
    const uInt step = uInt(std::min<size_t>(left, 1u << 30));
    z.avail_out = step;
    rc = inflate(&z, Z_NO_FLUSH);
    left -= step - z.avail_out;
    if (rc == Z_STREAM_END) break;
    // Input that runs dry comes back as Z_BUF_ERROR and leaves here, so a truncated file cannot
    // keep the loop going.
    if (rc != Z_OK) return false;
  }
  if (left > 0) return false;  // the stream ended early
  // A stream that ends together with this section is a failure too, because another section has to
  // follow.
  if (!want_end) return rc == Z_OK;
  if (rc == Z_STREAM_END) return true;
  // Full: the stream must end without another byte.
  uint8_t extra = 0;
  // zlib can fill the output before it has read the end marker, so it is offered one spare byte,
  // which must stay unused while the end is reported.
  z.next_out = &extra;
  z.avail_out = 1;
  rc = inflate(&z, Z_NO_FLUSH);
  return rc == Z_STREAM_END && z.avail_out == 1;
}

}  // namespace

// The brick at position s of the grid gets slot s: 32 slots along x, up to 32 rows along y, then
// further slabs along z, each slot 5 texels a side. A probe has the same place in the sun texture
// and in each quarter of the atlas.
std::optional<Packed> pack_volume(const Baked& baked) {
  const auto& bricks = baked.grid.bricks;
  const uint64_t n = bricks.size();
  // An empty grid must leave before the box is measured: with lo and hi still at their starting
  // extremes the subtraction would overflow.
  if (n == 0) return std::nullopt;
  std::array<int64_t, 3> lo{INT64_MAX, INT64_MAX, INT64_MAX}, hi{INT64_MIN, INT64_MIN, INT64_MIN};
  for (const Brick& b : bricks)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min<int64_t>(lo[a], b[a]);
      hi[a] = std::max<int64_t>(hi[a], b[a]);
    }
  const uint64_t dx = uint64_t(hi[0] - lo[0] + 1), dy = uint64_t(hi[1] - lo[1] + 1),
                 dz = uint64_t(hi[2] - lo[2] + 1);
  // 40 bricks need 1 slab and 2 rows: H = 10, Q = 5, D = 20. 1100 bricks need 2 slabs of 32 rows:
  // H = 160, Q = 10, D = 40. The limit of 2048 on D allows 102 slabs, or 104448 bricks.
  const uint64_t slabs = (n + 1023) / 1024;
  const uint64_t rows = n < 1024 ? (n + 31) / 32 : 32;
  const uint64_t W = ATLAS_W, H = 5 * rows, Q = 5 * slabs, D = 4 * Q;
  if (dx > MAX_TEXTURE_3D || dy > MAX_TEXTURE_3D || dz > MAX_TEXTURE_3D || D > MAX_TEXTURE_3D) {
    kelv_data::say::err("local light: {}x{}x{} bricks in {}x{}x{} texels, more than {} on an axis",
                        dx, dy, dz, W, H, D, MAX_TEXTURE_3D);
    return std::nullopt;
  }
  if (!box_fits(dx, dy, dz)) return std::nullopt;
  // The loop below finds probes by position, 125 to a brick; a shorter list would be read past its
  // end.
  if (baked.probes.size() != n * 125) return std::nullopt;

  Packed p;
  p.dims = {uint32_t(dx), uint32_t(dy), uint32_t(dz)};
  p.origin = {int32_t(lo[0]), int32_t(lo[1]), int32_t(lo[2])};
  p.atlas_dims = {uint32_t(W), uint32_t(H), uint32_t(D)};
  p.index.assign(dx * dy * dz, 0);
  p.atlas.assign(4 * W * H * D, 0);
  // Slots that no brick takes stay fully sunlit here, while their atlas terms stay zero.
  p.sun.assign(W * H * Q, 255);
  for (uint64_t s = 0; s < n; ++s) {
    const Brick& b = bricks[s];
    p.index[uint64_t(b[0] - lo[0]) + dx * (uint64_t(b[1] - lo[1]) + dy * uint64_t(b[2] - lo[2]))] =
        uint32_t(s + 1);
    // Slot 39 starts at texel (35, 5, 0); its probe 37 sits at (2, 2, 1) inside the brick and
    // lands on (37, 7, 1).
    const uint64_t cx = 5 * (s % 32), cy = 5 * ((s / 32) % 32), cz = 5 * (s / 1024);
    for (uint64_t l = 0; l < 125; ++l) {
      const Probe& pr = baked.probes[s * 125 + l];
      const uint64_t X = cx + l % 5, Y = cy + (l / 5) % 5, Z = cz + l / 25;
      const float sun = pr.sun;
      // NaN would pass through clamp and has no defined conversion to a byte, so it is stored as
      // 0. A share of 0.5 becomes 128.
      p.sun[(Z * H + Y) * W + X] =
          std::isnan(sun) ? 0 : uint8_t(std::round(std::clamp(sun, 0.0f, 1.0f) * 255.0f));
      const std::array<const std::array<float, 4>*, 4> terms{&pr.vis, &pr.bounce[0], &pr.bounce[1],
                                                             &pr.bounce[2]};
      // Term k goes k * Q slices deeper: with Q = 5, the blue bounce (k = 3) of a texel at Z = 1
      // lies in slice 16.
      for (uint64_t k = 0; k < 4; ++k)
        for (uint64_t c = 0; c < 4; ++c)
          p.atlas[4 * (((Z + k * Q) * H + Y) * W + X) + c] = half::to_half((*terms[k])[c]);
    }
  }
  return p;
}

// The fields before the index add up to HEADER_BYTES; a change to them must also change that
// constant and the offsets in read_cache_file.
std::vector<uint8_t> payload(const Packed& p, uint64_t key) {
  std::vector<uint8_t> out;
  const uint64_t texels = uint64_t(p.atlas_dims[0]) * p.atlas_dims[1] * p.atlas_dims[2];
  out.reserve(payload_len(p.index.size(), texels));
  out.resize(sizeof CACHE_MAGIC);
  std::memcpy(out.data(), CACHE_MAGIC, sizeof CACHE_MAGIC);
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(key >> (8 * i)));
  for (uint32_t v : p.dims) put_u32(out, v);
  for (int32_t v : p.origin) put_u32(out, uint32_t(v));
  for (uint32_t v : p.atlas_dims) put_u32(out, v);
  for (uint32_t v : p.index) put_u32(out, v);
  for (uint16_t v : p.atlas) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  out.insert(out.end(), p.sun.begin(), p.sun.end());
  return out;
}

// An empty result means failure. Even empty input deflates to a few bytes, so the two cannot be
// confused.
std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data) {
  z_stream z{};
  // Negative window bits select the raw format; the reader has to pass the same -15.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // With room for deflateBound, the single Z_FINISH call can complete the stream.
  std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  return out;
}

std::optional<Packed> read_cache_file(std::span<const uint8_t> file, uint64_t key) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  // Releases the inflate state on every return below.
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  z.next_in = const_cast<Bytef*>(file.data());
  z.avail_in = uInt(std::min<size_t>(file.size(), UINT32_MAX));
  if (file.size() > UINT32_MAX) return std::nullopt;

  std::array<uint8_t, HEADER_BYTES> h{};
  if (!inflate_into(z, h.data(), h.size(), false)) return std::nullopt;
  if (std::memcmp(h.data(), CACHE_MAGIC, 8) != 0) return std::nullopt;
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k |= uint64_t(h[8 + i]) << (8 * i);
  // The stored key is compared although the name carries it, so a file under another key's name is
  // refused.
  if (k != key) return std::nullopt;
  Packed p;
  for (int i = 0; i < 3; ++i) {
    p.dims[i] = get_u32(&h[16 + 4 * i]);
    p.origin[i] = int32_t(get_u32(&h[28 + 4 * i]));
    p.atlas_dims[i] = get_u32(&h[40 + 4 * i]);
  }
  const auto [W, H, D] = p.atlas_dims;
  // Whole rows of 5-texel bricks make H a multiple of 5, and four equal quarters of whole slabs
  // make D a multiple of 20, which also keeps texels / 4 exact.
  if (W != ATLAS_W || H == 0 || H % 5 != 0 || H > 160 || D == 0 || D % 20 != 0 ||
      D > MAX_TEXTURE_3D)
    return std::nullopt;
  for (uint32_t d : p.dims)
    if (d == 0 || d > MAX_TEXTURE_3D) return std::nullopt;
  if (!box_fits(p.dims[0], p.dims[1], p.dims[2])) return std::nullopt;
  const uint64_t cells = uint64_t(p.dims[0]) * p.dims[1] * p.dims[2];
  const uint64_t texels = uint64_t(W) * H * D;

  // The sections inflate straight into the volume's lists: their bytes are
  // little-endian numbers, the machine's own order but on big-endian hosts.
  p.index.resize(cells);
  p.atlas.resize(4 * texels);
  p.sun.resize(texels / 4);
  // One stream runs through the three sections, so these calls must keep the file's order.
  if (!inflate_into(z, reinterpret_cast<uint8_t*>(p.index.data()), 4 * cells, false) ||
      !inflate_into(z, reinterpret_cast<uint8_t*>(p.atlas.data()), 8 * texels, false) ||
      !inflate_into(z, p.sun.data(), p.sun.size(), true))
    return std::nullopt;
  if constexpr (std::endian::native == std::endian::big) {
    for (uint32_t& v : p.index) v = std::byteswap(v);
    for (uint16_t& v : p.atlas) v = std::byteswap(v);
  }
  return p;
}

namespace {

// An entry whose type or write time cannot be read is not counted and stays on disk.
void prune(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    kelv_data::say::err("local light cache {}: {}", dir.string(), ec.message());
    return;
  }
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    if (e.path().extension() != ".probes") continue;
    std::error_code e2;
    // Only regular files (not followed through links) are cache files.
    if (!e.is_regular_file(e2) || e.is_symlink(e2)) continue;
    const auto t = e.last_write_time(e2);
    if (e2) continue;
    files.emplace_back(t, e.path());
  }
  if (files.size() <= CACHE_FILES) return;
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = CACHE_FILES; i < files.size(); ++i) {
    std::error_code e3;
    fs::remove(files[i].second, e3);
  }
}

}  // namespace

std::optional<Packed> bake_and_store(const ProbeInput& input, const V3& sun, uint32_t threads,
                                     const std::atomic<bool>& cancel) {
  auto baked = bake(input, input.grid, sun, threads, cancel);
  if (!baked) return std::nullopt;
  // bake leaves these two fields to its caller, and they must be set before text() builds the
  // report.
  baked->stats.tris = input.tri_count;
  baked->stats.bvh_ms = input.bvh_ms;
  kelv_data::say::out("local light: {} bricks, {}", baked->grid.bricks.size(), baked->stats.text());
  std::fflush(stdout);
  auto packed = pack_volume(*baked);
  if (!packed) return std::nullopt;
  const auto dir = cache_dir();
  if (!dir) return packed;
  const uint64_t key = cache_key(input.hash, sun);
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) {
    kelv_data::say::err("local light cache {}: {}", dir->string(), ec.message());
    return packed;
  }
  const auto data = deflate_raw(payload(*packed, key));
  if (data.empty()) {
    kelv_data::say::err("local light cache {}: compression failed", dir->string());
    return packed;
  }
  namespace files = kelv_data::files;
  if (auto r = files::write_replace(*dir / cache_file_name(key), data,
                                    files::FailedRename::KeepTemporary);
      !r) {
    kelv_data::say::err("local light cache {}: {}", dir->string(), r.error());
    return packed;
  }
  // Pruning after the write lets the new file take part in the ranking by age.
  prune(*dir);
  return packed;
}

std::optional<Packed> load_cached(const ProbeInput& input, const V3& sun) {
  const auto dir = cache_dir();
  if (!dir) return std::nullopt;
  const uint64_t key = cache_key(input.hash, sun);
  const fs::path p = *dir / cache_file_name(key);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  // No valid file comes near this size (the largest payload deflates smaller).
  const auto size = fs::file_size(p, ec);
  if (ec || size > (uint64_t{1} << 30)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> file(size);
  in.read(reinterpret_cast<char*>(file.data()), std::streamsize(size));
  // A file cut short after its size was taken gives fewer bytes and counts as not cached.
  if (uint64_t(in.gcount()) != size) return std::nullopt;
  return read_cache_file(file, key);
}

}  // namespace kelvview::probes
