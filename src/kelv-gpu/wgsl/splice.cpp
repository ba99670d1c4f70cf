/*
 * Replaces splice lines in a shader text with the bodies of library texts. The entry point at the
 * end walks the text line by line, copies ordinary lines and hands a directive line to expand,
 * which splits off path and parameters, fetches the library through the caller's callback, has its
 * header and body checked, and substitutes the parameters. Failures travel back as text, and the
 * first one ends the work. Nothing is kept between calls.
 */
#include "kelv-gpu/wgsl/splice.hpp"

#include <fmt/format.h>

#include <map>
#include <set>

namespace gpu::wgsl {
namespace {

constexpr std::string_view DIRECTIVE = "// splice: ";
// No trailing space, so a bare "// takes:" line also matches and simply names nothing.
constexpr std::string_view TAKES = "// takes:";

using Params = std::map<std::string, std::string, std::less<>>;

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A trailing carriage return goes too, so a path or value at the end of a CRLF line comes out
// without it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool is_ident(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!ident_char(c)) return false;
  return true;
}

// Calls f(line, number) for each line of `text` (without its line feed).
template <class F>
void each_line(std::string_view text, F&& f) {
  // Numbers start at 1, and a final line feed opens no extra line: "a\nb\n" gives (a, 1) and (b,
  // 2). Empty text gives no call.
  size_t start = 0, number = 1;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    f(text.substr(start, end - start), number++);
    start = end + 1;
  }
}

// "KEY = VALUE; KEY = VALUE" into a map; nullopt when a pair is malformed.
std::optional<Params> parse_params(std::string_view s) {
  Params out;
  // A trailing ';' is accepted because only blanks remain after it, but an empty pair between two
  // ';' has no '=' and fails.
  while (!trim(s).empty()) {
    size_t semi = s.find(';');
    std::string_view pair = s.substr(0, semi);
    // The first '=' splits the pair, so "K = a == b" gives K the value "a == b".
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(pair.substr(0, eq)), value = trim(pair.substr(eq + 1));
    // emplace reports false for a key that is already there, which makes a repeated key an error.
    if (!is_ident(key) || value.empty() || !out.emplace(key, value).second) return std::nullopt;
    s = semi == std::string_view::npos ? std::string_view{} : s.substr(semi + 1);
  }
  return out;
}

std::string keys_of(const std::set<std::string, std::less<>>& keys) {
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : " ") + k;
  return "{" + out + "}";
}

// Every whole identifier of `body` that is a key of `params` replaced.
std::string substitute(std::string_view body, const Params& params) {
  // One pass, and inserted values are not scanned again: with A = B and B = c, "A + B" becomes "B
  // + c". Whole runs of identifier characters are compared, so key N leaves N_MAX alone.
  std::string out;
  size_t i = 0;
  while (i < body.size()) {
    if (!ident_char(body[i])) {
      out += body[i++];
      continue;
    }
    size_t e = i;
    while (e < body.size() && ident_char(body[e])) ++e;
    std::string_view word = body.substr(i, e - i);
    auto it = params.find(word);
    out += it == params.end() ? word : std::string_view(it->second);
    i = e;
  }
  return out;
}

struct Library {
  std::set<std::string, std::less<>> takes;
  // A view into the text given to parse_library, which must outlive it.
  std::string_view body;
};

std::expected<Library, std::string> parse_library(std::string_view text, std::string_view path) {
  Library lib;
  size_t at = 0, line = 1;
  while (at < text.size() && text.substr(at).starts_with("//")) {
    size_t nl = text.find('\n', at);
    // Without a line feed, nl - at is still past the end, and substr cuts it to what is left.
    std::string_view l = text.substr(at, nl - at);
    if (l.starts_with(TAKES)) {
      std::string_view rest = l.substr(TAKES.size());
      while (!trim(rest).empty()) {
        rest = trim(rest);
        size_t sp = rest.find(' ');
        lib.takes.emplace(rest.substr(0, sp));
        rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
      }
    }
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line;
  }
  // A text that does not open with "//" has no header; its body starts at the first character and
  // needs no empty line.
  if (at > 0) {
    if (!text.substr(at).starts_with('\n'))
      return std::unexpected(fmt::format("{}: no empty line after the header", path));
    ++at;
    ++line;
  }
  lib.body = text.substr(at);
  std::string error;
  // Body lines count from 1 again, hence line + n - 1: after two header lines and the empty one,
  // line is 4 and the first body line is reported as 4.
  each_line(lib.body, [&](std::string_view l, size_t n) {
    if (!error.empty()) return;
    std::string_view t = trim(l);
    if (t.starts_with("const ") || t.starts_with("override "))
      error = fmt::format("{}:{}: a library declares no constants", path, line + n - 1);
    else if (l.starts_with(DIRECTIVE))
      error = fmt::format("{}:{}: a library splices no other library", path, line + n - 1);
  });
  if (!error.empty()) return std::unexpected(error);
  return lib;
}

// The spliced body for one splice line (its text after "// splice: ").
std::expected<std::string, std::string> expand(std::string_view rest, std::string_view at,
                                               const ReadLibrary& read) {
  size_t with = rest.find(" with ");
  std::string_view path = trim(rest.substr(0, with));
  Params params;
  if (with != std::string_view::npos) {
    auto parsed = parse_params(rest.substr(with + 6));
    if (!parsed || parsed->empty())
      return std::unexpected(fmt::format("{}: expected 'KEY = VALUE' after 'with'", at));
    params = std::move(*parsed);
  }
  // Must stay alive until substitute has copied the body, since lib->body points into it.
  std::optional<std::string> text = read(path);
  if (!text) return std::unexpected(fmt::format("{}: no library {}", at, path));
  auto lib = parse_library(*text, path);
  if (!lib) return std::unexpected(lib.error());
  std::set<std::string, std::less<>> given;
  for (const auto& [k, v] : params) given.insert(k);
  // Set equality refuses missing and surplus keys alike; without "with", only a library that takes
  // nothing passes.
  if (given != lib->takes)
    return std::unexpected(
        fmt::format("{}: {} takes {}, given {}", at, path, keys_of(lib->takes), keys_of(given)));
  std::string body = substitute(lib->body, params);
  // Keeps the shader line after the splice from joining the body's last line.
  if (!body.empty() && !body.ends_with('\n')) body += '\n';
  return body;
}

}  // namespace

std::expected<std::string, std::string> splice(std::string_view text, std::string_view file,
                                               const ReadLibrary& read) {
  std::string out;
  out.reserve(text.size());
  std::string error;
  each_line(text, [&](std::string_view l, size_t n) {
    // each_line cannot be stopped, so lines after the first error are skipped here and that error
    // is kept.
    if (!error.empty()) return;
    if (!l.starts_with(DIRECTIVE)) {
      out += l;
      out += '\n';
      return;
    }
    auto body = expand(l.substr(DIRECTIVE.size()), fmt::format("{}:{}", file, n), read);
    if (!body) {
      error = body.error();
      return;
    }
    out += *body;
  });
  if (!error.empty()) return std::unexpected(error);
  // A text whose last line has no line feed keeps it that way.
  if (!text.ends_with('\n') && !out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace gpu::wgsl
