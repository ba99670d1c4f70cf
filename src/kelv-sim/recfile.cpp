/*
 * Moves whole files between disk and memory, with a size limit on reading, and prepares text for
 * records and file names. put_text walks its input through next_code_point and appends a length
 * byte followed by one byte per character. The functions share no state.
 */
#include "kelv-sim/recfile.hpp"

#include <system_error>

#include "kelv-data/files.hpp"

namespace kelv_sim::recfile {

namespace fs = std::filesystem;
using kelv_data::Result;

namespace {

// The next code point of UTF-8 text at i (advanced past it); an invalid or
// truncated sequence gives U+FFFD and advances one byte.
uint32_t next_code_point(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  // The length is checked before any continuation byte is read, so the loop below stays inside the
  // text.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload: C3 A9 gives 3, then 3 << 6 | 0x29 = E9.
  uint32_t cp = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

Result<std::vector<uint8_t>> read_all(const fs::path& path) {
  return kelv_data::files::read_limited(path, MAX_BYTES);
}

Result<void> write_replace(const fs::path& path, const std::vector<uint8_t>& data) {
  const fs::path dir = path.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message());
  }
  return kelv_data::files::write_replace(path, data);
}

void put_text(std::vector<uint8_t>& out, std::string_view text) {
  // An index stays valid when push_back reallocates the buffer.
  size_t len_at = out.size();
  out.push_back(0);
  uint8_t n = 0;
  // Stopping at 255 characters keeps the count within its byte; the rest of the text is dropped.
  for (size_t i = 0; i < text.size() && n < 255; ++n) {
    uint32_t cp = next_code_point(text, i);
    out.push_back(cp <= 0xFF ? static_cast<uint8_t>(cp) : uint8_t{'?'});
  }
  out[len_at] = n;
}

std::optional<std::string> safe_file_name(std::string_view stem, std::string_view ext) {
  std::string name;
  name.reserve(stem.size() + ext.size());
  for (char c : stem) {
    auto b = static_cast<unsigned char>(c);
    bool bad = c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F;
    name.push_back(bad ? '_' : c);
  }
  // Tested after replacement and before ext is added, so "/" passes as "_" while an empty stem is
  // refused whatever the extension.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  name += ext;
  return name;
}

}  // namespace kelv_sim::recfile
