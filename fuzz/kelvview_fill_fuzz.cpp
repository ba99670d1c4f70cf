// Fuzz target for the world fill file reader: any text must parse without a
// crash, a hang or unbounded memory; every problem names its line, and a
// record count never exceeds the number of lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelvview/procgen/fill/file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto [fill, problems] = kelvview::procgen::fill::FillFile::parse(text);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  ++lines;
  const size_t records =
      fill.pieces.size() + fill.water.size() + fill.grass.size() + fill.stamps.size();
  if (records + problems.size() > lines) std::abort();
  for (const auto& p : problems)
    if (p.rfind("line ", 0) != 0) std::abort();
  return 0;
}
