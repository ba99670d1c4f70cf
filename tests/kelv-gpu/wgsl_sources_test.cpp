// Every WGSL file of the program (any .wgsl under src/ but the shared
// functions of a lib/ folder), with those functions spliced in as the build
// does, must compile through the WGSL compiler and then compile and link on
// the driver, entry point by entry point, with each override at its default.
// A shader that stops compiling fails here, naming the file, the entry point
// and the driver's log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kelv-gpu/wgsl/splice.hpp"
#include "support/gl_headless.hpp"
#include "support/wgsl_gl_check.hpp"

namespace {

namespace fs = std::filesystem;

// ui.wgsl never stands alone: the program compiles it behind a generated
// prefix (the rev meter's spine), holofrost.wgsl, water.wgsl and grass.wgsl
// behind the scene source,
// so tests/kelvview/render_shaders_test.cpp checks them, with the other
// renderer modules, as the program assembles them.
bool behind_prefix(const fs::path& file) {
  auto name = file.filename();
  return (name == "ui.wgsl" || name == "holofrost.wgsl" || name == "water.wgsl" ||
          name == "grass.wgsl") &&
         file.parent_path().filename() == "shaders";
}

std::optional<std::string> read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's text with its shared functions spliced in.
std::string spliced(const fs::path& file) {
  auto text = read(file);
  EXPECT_TRUE(text) << file;
  if (!text) return {};
  auto out = gpu::wgsl::splice(
      *text, file.string(), [&](std::string_view path) { return read(file.parent_path() / path); });
  EXPECT_TRUE(out) << out.error();
  return out.value_or(std::string{});
}

std::vector<fs::path> program_shaders() {
  fs::path src = fs::path(KELV_SOURCE_DIR) / "src";
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && e.path().extension() == ".wgsl" && !behind_prefix(e.path()) &&
        e.path().parent_path().filename() != "lib")
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(WgslSources, EveryShaderOfTheProgramCompilesOnTheDriver) {
  auto* gl = kelv_test::GlHeadless::shared();
  if (!gl) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  for (const fs::path& file : program_shaders()) {
    std::stringstream text;
    text << spliced(file);
    // The renderer's scene shaders call the paint functions: the program
    // compiles shader.wgsl with paint.wgsl appended.
    if (file.filename() == "shader.wgsl" && file.parent_path().filename() == "shaders" &&
        fs::exists(file.parent_path() / "paint.wgsl")) {
      text << '\n' << spliced(file.parent_path() / "paint.wgsl");
    }
    // A pass reading a depth buffer names its type DEPTH_TEX; the program
    // compiles it once per depth kind.
    // The velocity pass sizes its per-draw array with MAX_CARS.
    std::string whole = text.str();
    if (file.filename() == "vblur.wgsl")
      for (size_t at = whole.find("MAX_CARS"); at != std::string::npos;
           at = whole.find("MAX_CARS", at))
        whole.replace(at, 8, "128");
    std::vector<std::string> variants = {whole};
    if (variants[0].find("DEPTH_TEX") != std::string::npos) {
      variants.clear();
      for (const char* type : {"texture_depth_2d", "texture_depth_multisampled_2d"}) {
        std::string t = whole;
        for (size_t at = t.find("DEPTH_TEX"); at != std::string::npos; at = t.find("DEPTH_TEX", at))
          t.replace(at, 9, type);
        variants.push_back(t);
      }
    }
    for (const std::string& t : variants)
      for (auto& e :
           kelv_test::check_wgsl_on_gl(*gl, t, fs::relative(file, KELV_SOURCE_DIR).string()))
        ADD_FAILURE() << e;
  }
}

}  // namespace
