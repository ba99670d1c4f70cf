/*
 * Writes text to a stream after making it printable, building the complete output first so that it
 * goes out in one fwrite.
 */
#include "kelv-data/say.hpp"

#include <algorithm>
#include <string>

#include "kelv-data/text.hpp"

namespace kelv_data::say {

void line(std::FILE* to, std::string_view text) {
  std::string out = text::printable(text);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), to);
}

void lines(std::FILE* to, std::string_view text) {
  std::string out;
  for (size_t at = 0;;) {
    // The last line has no line feed, and min turns npos into the text's end. Empty text still
    // yields one empty line.
    const size_t end = std::min(text.find('\n', at), text.size());
    out += text::printable(text.substr(at, end - at));
    out.push_back('\n');
    if (end == text.size()) break;
    at = end + 1;
  }
  std::fwrite(out.data(), 1, out.size(), to);
}

}  // namespace kelv_data::say
