/*
 * Creates a uniquely named folder on construction, lets tests write files below it, and deletes
 * the whole tree on destruction.
 */
#pragma once
// A scratch folder removed with its contents when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelv_test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelv-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and tmpl holds the real
    // name only afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    // The error_code overload reports failure without a filesystem_error, which would end the
    // program if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the same folder a second time, while the other object still used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file at a relative path, creating its folders.
  std::filesystem::path write(std::string_view rel, std::string_view text) const {
    return write_bytes(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::filesystem::path write_bytes(std::string_view rel, const std::vector<uint8_t>& data) const {
    std::filesystem::path p = path_ / std::filesystem::path(std::string(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return p;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kelv_test
