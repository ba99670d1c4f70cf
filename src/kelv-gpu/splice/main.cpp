// kelv_wgsl_splice: writes a shader file with its libraries spliced in.
//
//   kelv_wgsl_splice IN.wgsl OUT.wgsl
//
// Library paths are relative to IN's folder. Exits 1 with "file:line:
// message" when a splice fails.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "kelv-gpu/wgsl/splice.hpp"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (in.bad()) return std::nullopt;
  return out;
}

int fail(const std::string& msg) {
  std::fprintf(stderr, "kelv_wgsl_splice: %s\n", msg.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: kelv_wgsl_splice IN.wgsl OUT.wgsl");
  fs::path in = argv[1], out = argv[2];
  auto text = read(in);
  if (!text) return fail("cannot read " + in.string());
  auto spliced = gpu::wgsl::splice(
      *text, in.string(), [&](std::string_view path) { return read(in.parent_path() / path); });
  if (!spliced) return fail(spliced.error());
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << *spliced;
  o.close();
  if (!o) return fail("cannot write " + out.string());
  return 0;
}
