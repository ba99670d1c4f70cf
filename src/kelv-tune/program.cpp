// The tune text over the program's own registry. Kept apart from text.cpp so
// that only executables that use these overloads need a generated registry.
#include "kelv-tune/registry.hpp"
#include "kelv-tune/text.hpp"

namespace kelv_tune::tune {

TuneReport apply_text(std::string_view text) {
  return apply_text(text, TUNABLES);
}

void load_overrides() {
  load_overrides(TUNABLES, CONSTANTS);
}

}  // namespace kelv_tune::tune
