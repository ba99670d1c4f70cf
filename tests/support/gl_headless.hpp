#pragma once
// A headless OpenGL 4.5 core context for tests and developer tools: EGL on
// Mesa's surfaceless platform (llvmpipe when no GPU is present), made current
// on the calling thread. Also compiles and links GLSL and runs compute
// shaders, so GLSL emitted by the WGSL compiler can be tried on a real driver.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace kelv_test {

class GlHeadless {
 public:
  // Creates the context, or says why not.
  static std::expected<std::unique_ptr<GlHeadless>, std::string> create();
  // One context for the whole process, created on first use and never torn
  // down (tearing down unloads the driver, whose few lasting allocations
  // then show up as leaks under the sanitizers); nullptr when none can be
  // made, with the reason in `shared_error()`.
  static GlHeadless* shared();
  static const std::string& shared_error();
  ~GlHeadless();
  GlHeadless(const GlHeadless&) = delete;
  GlHeadless& operator=(const GlHeadless&) = delete;

  std::string renderer() const;  // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
  bool has_extension(const std::string& name) const;

  // Compiles each (GL shader type, source) and links them into a program; on
  // failure the message holds the driver's log. The caller deletes the program.
  struct Source {
    uint32_t type;  // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER
    std::string text;
  };
  std::expected<uint32_t, std::string> link(const std::vector<Source>& sources) const;

 private:
  GlHeadless() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace kelv_test
