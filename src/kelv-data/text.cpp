#include "kelv-data/text.hpp"

#include "kelv-data/num.hpp"

namespace kelv_data::text {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = num::ascii_lower(c);
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = num::ascii_upper(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

size_t ascii_space_at(std::string_view s, size_t i) {
  return is_ascii_space(s[i]) ? 1 : 0;
}

}  // namespace

std::vector<std::string_view> words(std::string_view s) {
  return words(s, ascii_space_at);
}

std::vector<std::string_view> words(std::string_view s, SpaceAt space_at) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    if (const size_t n = space_at(s, i)) {
      i += n;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && space_at(s, j) == 0) ++j;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

void Lines::iterator::next() {
  if (rest_.empty()) {
    done_ = true;
    return;
  }
  const size_t lf = rest_.find('\n');
  std::string_view line = rest_.substr(0, lf);
  rest_ = lf == std::string_view::npos ? std::string_view() : rest_.substr(lf + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  line_ = {line_.number + 1, line};
}

}  // namespace kelv_data::text
