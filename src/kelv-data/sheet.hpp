#pragma once
// Sheets: the installed game's key/value text files, parsed into lines.
//
// Text is Latin-1 (every byte one character). A line is cut at its first "//",
// trimmed of blanks, and split into tokens at runs of blanks; the first token is
// the key. Keys compare ignoring ASCII case. Values become numbers only when
// asked for, by strict conversions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data {

// The blank set that separates tokens of sheets and LightWave files: the code
// points 0x09-0x0D, 0x1C-0x1F, 0x20, 0x85 and 0xA0.
constexpr bool is_blank(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0;
}

// Splits Latin-1 bytes into tokens at runs of blanks; each token is decoded to UTF-8.
std::vector<std::string> split_blank_tokens(Bytes line);

struct SheetLine {
  std::string key;                  // as written
  std::vector<std::string> values;  // possibly empty

  // The value at index i as the float nearest to it, or nothing when i is past
  // the last value or the value is not wholly a decimal number.
  std::optional<float> f32(size_t i) const;
  // The value at index i as a signed 64-bit integer: an optional '+' or '-',
  // then digits, within range. (`int` itself is a C++ keyword.)
  std::optional<int64_t> i64(size_t i) const;
};

struct Sheet {
  std::vector<SheetLine> lines;  // file order; lines without content dropped

  // Never fails: any bytes give a sheet.
  static Sheet parse(Bytes data);
  // The first line whose key equals key ignoring ASCII case.
  const SheetLine* get(std::string_view key) const;
};

}  // namespace kelv_data
