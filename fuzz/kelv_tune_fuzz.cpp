// Fuzz target for the tune text (tune.cfg): any text must apply without a
// crash, a hang or unbounded memory, over a small registry of every cell kind
// and a catalogue with one shader constant. The overrides are taken back
// after every input so that the store stays as small as one text makes it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kelv-tune/catalogue.hpp"
#include "kelv-tune/overrides.hpp"
#include "kelv-tune/text.hpp"
#include "kelv-tune/tune.hpp"

namespace tune = kelv_tune::tune;
namespace catalogue = kelv_tune::catalogue;

namespace {

tune::F32Cell step{0.5f};
tune::F64Cell scale{2.0};
tune::UsizeCell count{8};

const tune::Tunable TABLE[] = {
    {{"STEP", "fuzz\\tune.cpp", "fuzz::a", " A step.\n range: 0..1\n"}, step},
    {{"SCALE", "fuzz\\tune.cpp", "fuzz::a", " A scale.\n range: -10..10\n"}, scale},
    {{"COUNT", "fuzz\\tune.cpp", "fuzz::b", " A count.\n range: 1..64\n"}, count},
};

const catalogue::ConstInfo CONSTANTS[] = {
    {"SHADOW_WORLD", "f32", "0.5", "", "assets/shader.wgsl", "", 1,
     uint32_t(catalogue::ConstKind::Wgsl)},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tune::apply_cfg_text(text, "/cfg/tune.cfg", TABLE, CONSTANTS);
  for (const tune::Tunable& t : TABLE) t.revert();
  for (const auto& o : tune::wgsl_overrides()) tune::set_wgsl_override(o.file, o.constant, {});
  return 0;
}
