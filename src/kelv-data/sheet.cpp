/*
 * Turns the bytes of a key/value text file into keyed lines of text tokens. Sheet::parse cuts the
 * bytes at line feeds, drops comments and passes the rest to split_blank_tokens. Lookups scan the
 * lines in order, and numbers are converted only on request, so a malformed number gives an empty
 * optional there and not a parse failure.
 */
#include "kelv-data/sheet.hpp"

#include <cstring>

#include "kelv-data/num.hpp"

namespace kelv_data {

std::vector<std::string> split_blank_tokens(Bytes line) {
  std::vector<std::string> tokens;
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < n && !is_blank(line[i])) ++i;
    if (i > start) tokens.push_back(bytes::latin1_string(line.subspan(start, i - start)));
  }
  return tokens;
}

std::optional<float> SheetLine::f32(size_t i) const {
  if (i >= values.size()) return std::nullopt;
  return num::parse_f32(values[i]);
}

std::optional<int64_t> SheetLine::i64(size_t i) const {
  if (i >= values.size()) return std::nullopt;
  return num::parse_i64(values[i], true);
}

Sheet Sheet::parse(Bytes data) {
  Sheet sheet;
  size_t pos = 0;
  // With <=, the empty tail after a final line feed gets one last pass; it adds no line, and the
  // null lf ends the loop.
  while (pos <= data.size()) {
    const uint8_t* lf =
        pos < data.size()
            ? static_cast<const uint8_t*>(std::memchr(data.data() + pos, '\n', data.size() - pos))
            : nullptr;
    size_t end = lf ? size_t(lf - data.data()) : data.size();
    // A carriage return before the line feed stays in the line, but is_blank covers 0x0D, so it
    // never ends up in a token.
    Bytes line = data.subspan(pos, end - pos);
    // Everything from the first "//" on is a comment.
    for (size_t k = 0; k + 1 < line.size(); ++k) {
      if (line[k] == '/' && line[k + 1] == '/') {
        line = line.first(k);
        break;
      }
    }
    std::vector<std::string> tokens = split_blank_tokens(line);
    if (!tokens.empty()) {
      SheetLine sl;
      sl.key = std::move(tokens.front());
      sl.values.assign(std::make_move_iterator(tokens.begin() + 1),
                       std::make_move_iterator(tokens.end()));
      sheet.lines.push_back(std::move(sl));
    }
    if (!lf) break;
    pos = end + 1;
  }
  return sheet;
}

const SheetLine* Sheet::get(std::string_view key) const {
  for (const SheetLine& line : lines)
    if (num::eq_ignore_ascii_case(line.key, key)) return &line;
  return nullptr;
}

}  // namespace kelv_data
