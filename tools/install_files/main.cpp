// install_files manual OUT.6 | icon SIDE OUT.png
//
// Writes the files the build installs beside the program that come from the
// program itself: the manual page kelvrun(6), made from the usage text the
// program prints, and the desktop icon at SIDE x SIDE pixels, made from the
// embedded window icon (its own PNG bytes at its full side, reduced below
// it). Exit code 0 when the file was written, 1 when it could not be, 2 for a
// usage error.

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/num.hpp"
#include "kelvrun/main/manual.hpp"
#include "kelvview/png.hpp"
#include "kelvview/ui/app_icon.hpp"

namespace {

constexpr std::string_view USAGE = "usage: install_files manual OUT.6 | icon SIDE OUT.png";

bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (out) return true;
  fmt::print(stderr, "cannot write {}\n", path.string());
  return false;
}

int manual(const std::filesystem::path& out) {
  const std::string page = kelvrun::main::manual_page();
  return write_file(out, std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size())) ? 0
                                                                                                : 1;
}

int icon(std::string_view side_text, const std::filesystem::path& out) {
  const auto side = kelv_data::num::parse_u64(side_text, false);
  const auto full = kelvview::ui::app_icon::decode();
  if (!full) {
    fmt::print(stderr, "the embedded window icon does not decode\n");
    return 1;
  }
  if (!side || *side == 0 || *side > full->w || *side > full->h) {
    fmt::print(stderr, "icon side {} is not 1 to {}\n", side_text, std::min(full->w, full->h));
    return 2;
  }
  if (*side == full->w && *side == full->h)
    return write_file(out, kelvview::ui::app_icon::png_256()) ? 0 : 1;
  const auto small = kelvview::ui::app_icon::at_side(uint32_t(*side));
  if (!small) return 1;
  const auto png = kelvview::png::encode_rgba(small->rgba, small->w, small->h);
  return write_file(out, png) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "manual") return manual(args[1]);
  if (args.size() == 3 && args[0] == "icon") return icon(args[1], args[2]);
  fmt::print(stderr, "{}\n", USAGE);
  return 2;
}
