/*
 * Turns a path into display text in two independent steps. The first matches the path against the
 * home folder component by component and swaps the matching front for "~". The second works on
 * plain text and keeps its right end. Lengths are counted in UTF-8 code points, so a cut falls
 * between characters.
 */
#include "kelvrun/paths.hpp"

#include <cstdlib>
#include <vector>

namespace kelvrun::paths {

namespace fs = std::filesystem;

namespace {

// The byte offsets at which the UTF-8 code points of text start.
std::vector<size_t> char_starts(std::string_view text) {
  std::vector<size_t> out;
  // Continuation bytes have the form 10xxxxxx; C3 A9 is therefore one character, starting at the
  // C3.
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80) out.push_back(i);
  return out;
}

size_t char_count(std::string_view text) {
  return char_starts(text).size();
}

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // U+2026

}  // namespace

std::optional<fs::path> home_dir() {
  for (const char* name : {"HOME", "USERPROFILE"})
    if (const char* v = std::getenv(name)) return fs::path(v);
  return std::nullopt;
}

std::string display_path_in(const fs::path& path, const std::optional<fs::path>& home) {
  // An empty home has no components that could mismatch, so without this test every path would
  // count as inside it.
  if (home && !home->empty()) {
    auto pi = path.begin();
    bool inside = true;
    for (auto hi = home->begin(); hi != home->end(); ++hi) {
      if (hi->empty()) continue;  // a trailing separator
      // Comparing whole components keeps /home/abc from counting as inside /home/ab.
      if (pi == path.end() || *pi != *hi) {
        inside = false;
        break;
      }
      ++pi;
    }
    if (inside) {
      std::string out = "~";
      for (; pi != path.end(); ++pi) {
        if (pi->empty()) continue;
        out += '/';
        out += pi->string();
      }
      return out;
    }
  }
  return path.string();
}

std::string display_path(const fs::path& path) {
  return display_path_in(path, home_dir());
}

std::string shorten(std::string_view text, size_t max_chars) {
  if (char_count(text) <= max_chars) return std::string(text);
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  std::optional<std::string> tail;
  // Adds parts from the right. With max_chars 14, "~/replays/cup/lap.qde" keeps "cup/lap.qde" (11
  // + 2) and stops at "replays" (19 + 2).
  for (size_t i = parts.size(); i-- > 0;) {
    std::string candidate = tail ? std::string(parts[i]) + "/" + *tail : std::string(parts[i]);
    if (char_count(candidate) + 2 > max_chars) break;
    tail = std::move(candidate);
  }
  if (tail) return std::string(ELLIPSIS) + "/" + *tail;
  // Returns before max_chars - 1 could wrap round below.
  if (max_chars == 0) return std::string(ELLIPSIS);
  const std::vector<size_t> starts = char_starts(text);
  const size_t keep = std::min(max_chars - 1, starts.size());
  // With max_chars 1, starts[starts.size()] would be read past the end.
  if (keep == 0) return std::string(ELLIPSIS);
  return std::string(ELLIPSIS) + std::string(text.substr(starts[starts.size() - keep]));
}

}  // namespace kelvrun::paths
