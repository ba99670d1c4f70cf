/*
 * Breaks text greedily in one pass over its spaces, with the caller's measure deciding whether
 * each grown line still fits.
 */
#include "kelvview/ui/wrap.hpp"

namespace kelvview::ui {

std::vector<std::string> wrap_words(std::string_view text, float width, TextMeasure measure,
                                    size_t max_lines) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(' ', start);
    const std::string_view word =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    if (line.empty()) {
      line = word;
    } else {
      std::string grown = line + ' ' + std::string(word);
      // The count is tested first, so the last permitted line is never measured. Adding 1 to the
      // size also lets max_lines 0 act as 1.
      if (lines.size() + 1 < max_lines && measure(grown) > width) {
        lines.push_back(std::move(line));
        line = word;
      } else {
        line = std::move(grown);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  lines.push_back(std::move(line));
  return lines;
}

}  // namespace kelvview::ui
