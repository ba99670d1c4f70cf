/*
 * Puts a whole buffer into a file, replacing what was there; write_text views its characters as
 * bytes and goes through write_bytes.
 */
#include "file_out.hpp"

#include <fmt/core.h>

#include <fstream>

namespace kelv_sample {

kelv_data::Result<void> write_bytes(const std::filesystem::path& path,
                                    std::span<const uint8_t> data) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", path.parent_path().string(), ec.message()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  // Closing before the test flushes the buffer, so a late disk error is seen too. A failed open
  // also leaves the stream failed.
  out.close();
  if (!out) return std::unexpected(fmt::format("{}: write failed", path.string()));
  return {};
}

kelv_data::Result<void> write_text(const std::filesystem::path& path, std::string_view text) {
  return write_bytes(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace kelv_sample
