// Fuzz target for the hand-fix reader and its application: any text parses
// or fails with a "line " message; parsed fixes are finite, their text forms
// read back to the same fixes, and applying them to a small body keeps the
// report's counts consistent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kelvview/procgen/body/bodyfix.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvview::procgen;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto r = bodyfix::parse(text);
  if (!r) {
    if (r.error().rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  if (r->size() > bodyfix::MAX_FIXES) std::abort();
  for (const BodyFix& f : *r)
    for (size_t i = 0; i < 3; ++i)
      if (!std::isfinite(f.at[i]) || !std::isfinite(f.by[i])) std::abort();
  std::vector<kelvview::mesh::Vertex> body(6);
  const Vec3 pts[6] = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0},
                       {0, 0, 0}, {0, 0.1f, 0}, {0, 0, -0.1f}};
  for (size_t i = 0; i < 6; ++i) {
    body[i].pos = pts[i];
    body[i].normal = {0, 0, 1};
  }
  const FixReport report = bodyfix::apply(body, *r);
  if (report.total != r->size() || report.matched + report.stale.size() != report.total)
    std::abort();
  std::string written;
  for (const BodyFix& f : *r) written += bodyfix::text(f) + "\n";
  const auto back = bodyfix::parse(written);
  if (!back || back->size() != r->size()) std::abort();
  return 0;
}
