// The program binary cache (Device::set_program_cache).
//
// One file per program, "{key:016x}.glbin" in the cache folder:
//   offset  size  field
//   0       4     magic "KPB1"
//   4       4     u32 the driver's binary format (glGetProgramBinary's)
//   8       8     u64 the key (below), again
//   16      n     the driver's binary
// Integers little-endian. The key is the 64-bit FNV-1a hash of the driver's
// strings, then of every stage's GL stage number and GLSL source. A file that
// is short, carries another magic or key, or that the driver does not link
// from is a miss: the program is compiled and the file written anew (through
// a temporary file renamed over it). Read and write failures only cost the
// cache; they are never reported.

#include <algorithm>
#include <cstring>

#include "kelv-data/files.hpp"
#include "kelv-gpu/internal.hpp"

namespace gpu {

namespace detail {

namespace {

constexpr std::array<uint8_t, 4> MAGIC = {'K', 'P', 'B', '1'};
constexpr size_t HEAD = 16;
// The largest binary read back (a scene program's is well under a megabyte).
constexpr uint64_t MAX_FILE = uint64_t(64) << 20;

void hash_bytes(uint64_t& h, std::string_view s) {
  for (const char c : s) {
    h ^= uint8_t(c);
    h *= 0x100000001b3ull;
  }
  // The length ends each part, so that no two lists of parts hash alike by
  // their joins.
  for (size_t i = 0; i < 8; ++i) {
    h ^= uint8_t(s.size() >> (8 * i));
    h *= 0x100000001b3ull;
  }
}

std::filesystem::path file_of(const std::filesystem::path& dir, uint64_t key) {
  return dir / fmt::format("{:016x}.glbin", key);
}

uint64_t read_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

}  // namespace

uint64_t program_key(const DeviceImpl& dev, std::span<const ProgramSource> stages) {
  uint64_t h = 0xcbf29ce484222325ull;
  hash_bytes(h, dev.driver_id);
  for (const ProgramSource& s : stages) {
    hash_bytes(h, fmt::format("{}", s.stage));
    hash_bytes(h, s.source);
  }
  return h;
}

bool load_program_binary(const DeviceImpl& dev, GLuint program, uint64_t key) {
  if (!dev.program_cache) return false;
  auto bytes = kelv_data::files::read_limited(file_of(*dev.program_cache, key), MAX_FILE);
  if (!bytes || bytes->size() <= HEAD) return false;
  const uint8_t* p = bytes->data();
  if (!std::equal(MAGIC.begin(), MAGIC.end(), p) || read_u64(p + 8) != key) return false;
  const GLenum format = GLenum(p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24);
  glProgramBinary(program, format, p + HEAD, GLsizei(bytes->size() - HEAD));
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok != 0;
}

void store_program_binary(const DeviceImpl& dev, GLuint program, uint64_t key) {
  if (!dev.program_cache) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || uint64_t(length) > MAX_FILE - HEAD) return;
  std::vector<uint8_t> out(HEAD + size_t(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, out.data() + HEAD);
  if (written <= 0) return;
  out.resize(HEAD + size_t(written));
  std::copy(MAGIC.begin(), MAGIC.end(), out.begin());
  for (size_t i = 0; i < 4; ++i) out[4 + i] = uint8_t(uint32_t(format) >> (8 * i));
  for (size_t i = 0; i < 8; ++i) out[8 + i] = uint8_t(key >> (8 * i));
  std::error_code ec;
  std::filesystem::create_directories(*dev.program_cache, ec);
  if (ec) return;
  (void)kelv_data::files::write_replace(file_of(*dev.program_cache, key), out);
}

}  // namespace detail

void Device::set_program_cache(std::filesystem::path folder) const {
  if (folder.empty()) {
    impl_->program_cache.reset();
    return;
  }
  impl_->ctx->make_current();
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats <= 0) {
    impl_->program_cache.reset();
    return;
  }
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  impl_->driver_id = fmt::format("{}\n{}\n{}\n{}", text(GL_VENDOR), text(GL_RENDERER),
                                 text(GL_VERSION), text(GL_SHADING_LANGUAGE_VERSION));
  impl_->program_cache = std::move(folder);
}

}  // namespace gpu
