/*
 * Rewrites constant initializers in shader source from the stored overrides, matching text line by
 * line rather than parsing the language. Overrides are looked up by the file's last path
 * component, then patched one after another into a caller-owned copy.
 */
#include "kelv-tune/wgsl.hpp"

#include <optional>

#include "kelv-tune/overrides.hpp"
#include "kelv-tune/white.hpp"

namespace kelv_tune::wgsl {
namespace {

// Skips white space from i, without leaving the line that ends at end.
size_t skip_space(std::string_view s, size_t i, size_t end) {
  while (i < end) {
    size_t k = white::space_at(s.substr(0, end), i);
    if (k == 0) break;
    i += k;
  }
  return i;
}

// The offset just past the constant's name when [start, end) declares it.
std::optional<size_t> declares(std::string_view text, size_t start, size_t end,
                               std::string_view constant) {
  std::string_view line = text.substr(0, end);
  size_t i = skip_space(line, start, end);
  std::string_view rest = line.substr(i);
  if (rest.starts_with("const ")) {
    i += 6;
  } else if (rest.starts_with("override ")) {
    i += 9;
  } else {
    return std::nullopt;
  }
  i = skip_space(line, i, end);
  if (!line.substr(i).starts_with(constant)) return std::nullopt;
  i += constant.size();
  // The name must be followed by a separator, so that looking for MAP does not match MAP_R.
  if (i >= end) return std::nullopt;
  char next = line[i];
  if (next != '\t' && next != ' ' && next != ':' && next != '=') return std::nullopt;
  return i;
}

}  // namespace

bool patch_constant(std::string& text, std::string_view constant, std::string_view value) {
  std::string_view t = text;
  size_t start = 0;
  while (start < t.size()) {
    size_t nl = t.find('\n', start);
    size_t end = nl == std::string_view::npos ? t.size() : nl + 1;
    if (auto after = declares(t, start, end, constant)) {
      // The search runs on past the line's end, so the initializer may sit on a later line.
      size_t eq = t.find('=', *after);
      if (eq == std::string_view::npos) return false;
      // An '=' past the declaration's own ';' belongs to a later declaration.
      size_t own_semi = t.find(';', *after);
      if (own_semi != std::string_view::npos && own_semi < eq) return false;
      size_t semi = t.find(';', eq + 1);
      if (semi == std::string_view::npos) return false;
      std::string repl = " ";
      repl += value;
      // Replaces what lies between '=' and ';': with value 2.5, "const A: f32 = 1.0;" becomes
      // "const A: f32 = 2.5;". This may invalidate the view t, so nothing reads it afterwards.
      text.replace(eq + 1, semi - eq - 1, repl);
      return true;
    }
    start = end;
  }
  return false;
}

std::string_view apply_overrides(std::string_view file, std::string_view source,
                                 std::string& scratch) {
  auto pairs = tune::wgsl_overrides_of(white::last_component(file));
  // The result then views source and scratch is left untouched; otherwise it views scratch, which
  // must outlive it unchanged.
  if (pairs.empty()) return source;
  scratch.assign(source);
  for (const auto& [constant, value] : pairs) patch_constant(scratch, constant, value);
  return scratch;
}

}  // namespace kelv_tune::wgsl
