// Fuzz target for the rim recipe reader: any text must parse or fail with one
// message that names its line, without a crash or a hang; every count and
// list stays within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelvview/procgen/wheels/rimfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvview::procgen;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto r = rimfile::parse(text);
  if (!r) {
    if (r.error().rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  if (r->spokes < 2 || r->spokes > 24 || r->cap_sides > 12) std::abort();
  if (r->groups.size() > rimfile::MAX_GROUPS || r->windows.size() > rimfile::MAX_WINDOWS)
    std::abort();
  for (const RimGroup& g : r->groups)
    if (g.count < 1 || g.count > 8 || g.points.size() > rimfile::MAX_GROUP_POINTS) std::abort();
  for (const RimWindow& w : r->windows) {
    if (w.count > 64 || w.outlines.size() > rimfile::MAX_WINDOW_OUTLINES) std::abort();
    for (const auto& o : w.outlines)
      if (o.size() > rimfile::MAX_WINDOW_POINTS) std::abort();
  }
  if (r->dish_profile &&
      (r->dish_profile->size() < 2 || r->dish_profile->size() > rimfile::MAX_DISH_POINTS))
    std::abort();
  if ((r->lugs && (r->lugs->count > 24 || r->lugs->sides > 12)) ||
      (r->rivets && r->rivets->count > 64) || (r->wire && r->wire->count > 96))
    std::abort();
  return 0;
}
