// wgslc [--gl] [--pipeline] [--entry NAME]... [--override NAME=VALUE]... FILE.wgsl
//
// Compiles a WGSL file and prints the GLSL 4.50 of each entry point (or of
// the named ones) with its binding map. With --gl every entry point's GLSL is
// also compiled and linked on the local driver (EGL surfaceless) and the
// driver's verdict is printed. With --pipeline the named entry points (e.g. a
// vertex and a fragment one) form one program: their bindings are allocated
// together and they are linked together. The file's splice lines are
// replaced by their libraries first (paths relative to the file's folder), as
// the build does for the embedded shaders. Exit code 0 when everything
// compiled, 1 when something did not, 2 for a usage error.

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kelv-data/num.hpp"
#include "kelv-gpu/wgsl/splice.hpp"
#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"

namespace {

const char* stage_name(gpu::wgsl::Stage s) {
  return s == gpu::wgsl::Stage::Vertex     ? "vertex"
         : s == gpu::wgsl::Stage::Fragment ? "fragment"
                                           : "compute";
}

const char* kind_name(gpu::wgsl::ResourceKind k) {
  using K = gpu::wgsl::ResourceKind;
  switch (k) {
    case K::UniformBuffer:
      return "uniform buffer";
    case K::StorageBuffer:
      return "storage buffer";
    case K::ReadOnlyStorageBuffer:
      return "read-only storage buffer";
    case K::Texture:
      return "texture units";
    case K::StorageTexture:
      return "image unit";
    case K::Sampler:
      return "sampler on units";
    case K::ComparisonSampler:
      return "comparison sampler on units";
  }
  return "?";
}

int usage() {
  std::fprintf(stderr,
               "usage: wgslc [--gl] [--pipeline] [--entry NAME]... [--override NAME=VALUE]... "
               "FILE.wgsl\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool gl = false;
  bool pipeline = false;
  std::vector<std::string> entries;
  gpu::wgsl::OverrideValues overrides;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--gl") {
      gl = true;
    } else if (a == "--pipeline") {
      pipeline = true;
    } else if (a == "--entry" && i + 1 < argc) {
      entries.push_back(argv[++i]);
    } else if (a == "--override" && i + 1 < argc) {
      std::string kv = argv[++i];
      auto eq = kv.find('=');
      if (eq == std::string::npos) return usage();
      auto v = kelv_data::num::parse_f64(kv.substr(eq + 1));
      if (!v) return usage();
      overrides[kv.substr(0, eq)] = *v;
    } else if (!a.empty() && a[0] != '-' && path.empty()) {
      path = a;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", path.c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  auto read_lib = [&](std::string_view lib) -> std::optional<std::string> {
    std::ifstream f(std::filesystem::path(path).parent_path() / lib, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
  };
  auto text = gpu::wgsl::splice(ss.str(), path, read_lib);
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().c_str());
    return 1;
  }
  auto mod = gpu::wgsl::Module::compile(*text, path);
  if (!mod) {
    std::fprintf(stderr, "%s\n", mod.error().c_str());
    return 1;
  }
  if (entries.empty())
    for (auto& e : mod->entry_points()) entries.push_back(e.name);

  std::unique_ptr<kelv_test::GlHeadless> ctx;
  if (gl) {
    auto c = kelv_test::GlHeadless::create();
    if (!c) {
      std::fprintf(stderr, "GL: %s\n", c.error().c_str());
      return 1;
    }
    ctx = std::move(*c);
    std::printf("// driver: %s\n", ctx->renderer().c_str());
  }
  int status = 0;
  std::vector<std::vector<std::string>> programs;
  if (pipeline)
    programs.push_back(entries);
  else
    for (auto& e : entries) programs.push_back({e});
  for (auto& names : programs) {
    auto prog = gpu::wgsl::emit_program(*mod, names, overrides);
    if (!prog) {
      std::fprintf(stderr, "%s\n", prog.error().c_str());
      status = 1;
      continue;
    }
    for (auto& b : prog->bindings) {
      std::string units;
      for (auto u : b.units) units += fmt::format(" {}", u);
      std::printf("// @group(%u) @binding(%u): %s%s\n", b.group, b.binding, kind_name(b.kind),
                  units.c_str());
    }
    std::vector<kelv_test::GlHeadless::Source> sources;
    for (auto& st : prog->stages) {
      std::printf("// ---- %s (%s)\n", st.entry.c_str(), stage_name(st.stage));
      std::printf("%s", st.glsl.c_str());
      GLenum type = st.stage == gpu::wgsl::Stage::Vertex     ? GL_VERTEX_SHADER
                    : st.stage == gpu::wgsl::Stage::Fragment ? GL_FRAGMENT_SHADER
                                                             : GL_COMPUTE_SHADER;
      sources.push_back({type, st.glsl});
    }
    if (ctx) {
      auto linked = ctx->link(sources);
      if (linked) {
        std::printf("// GL: ok\n");
        glDeleteProgram(*linked);
      } else {
        std::printf("// GL: %s\n", linked.error().c_str());
        status = 1;
      }
    }
  }
  return status;
}
