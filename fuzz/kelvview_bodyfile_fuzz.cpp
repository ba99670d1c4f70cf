// Fuzz target for the body recipe reader: any text must parse or fail with
// one message without a crash or a hang; a message names its line ("line "),
// or is the recipe-level "no Body line"; every list stays within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelvview/procgen/body/bodyfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvview::procgen::bodyfile;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto r = parse(text);
  if (!r) {
    if (r.error().rfind("line ", 0) != 0 && r.error() != "no Body line") std::abort();
    return 0;
  }
  if (r->segments > MAX_SEGMENTS) std::abort();
  for (const auto& s : r->smooth)
    if (s.lo.size() != s.hi.size() || s.lo.size() > MAX_LIST || s.round.empty()) std::abort();
  for (const auto& l : r->lamps)
    for (const auto& led : l.leds)
      if (led.repeat > MAX_LED_REPEAT || led.pts.size() > MAX_LIST) std::abort();
  if (r->splitter && (r->splitter->nose > MAX_NOSE || r->splitter->edge.size() > MAX_LIST))
    std::abort();
  if (r->refine.step > 0 && r->refine.step < MIN_STEP) std::abort();
  return 0;
}
