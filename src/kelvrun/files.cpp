/*
 * Finds the program's data folder from environment variables and reads, checks and replaces text
 * files. The path functions build on one another, from app_data_dir through program_dir to
 * settings_path, and pass on an empty result when no folder can be formed. write_atomic creates
 * the parent folder, on request moves an unreadable old file aside, and only then replaces the
 * target. The UTF-8 check is shared by that step and by valid_lines, so both agree on what counts
 * as readable.
 */
#include "kelvrun/files.hpp"

#include "kelv-data/files.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace kelvrun::files {

namespace {

std::optional<fs::path> env_path(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
}

std::string error_text(const std::error_code& ec) {
  return ec.message();
}

// The first free "{path}.bad", "{path}.bad2", ... (at most 100 tries).
std::optional<fs::path> aside_name(const fs::path& path) {
  for (int i = 1; i <= 100; ++i) {
    // The suffix is added to the full file name without a separator, so "settings.cfg" gives
    // "settings.cfg.bad", then "settings.cfg.bad2".
    fs::path p = path;
    p += i == 1 ? std::string(".bad") : fmt::format(".bad{}", i);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as taken. A status that
    // cannot be determined is not not_found either, and that name is skipped.
    if (fs::symlink_status(p, ec).type() == fs::file_type::not_found) return p;
  }
  return std::nullopt;
}

// Why the program could not read the present file whole, or nothing when it
// can (or there is no file worth keeping).
std::optional<std::string_view> unreadable(const fs::path& path) {
  auto text = kelv_data::files::read_text_limited(path, kelv_data::files::TEXT_CAP);
  if (!text) {
    if (text.error() == kelv_data::files::TOO_LARGE) return "too large to read";
    return std::nullopt;  // missing or unreadable: nothing worth keeping
  }
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size());
  if (is_valid_utf8(bytes)) return std::nullopt;
  return "not valid UTF-8 text";
}

kelv_data::Result<void> set_aside_unreadable(const fs::path& path) {
  const auto why = unreadable(path);
  if (!why) return {};
  auto aside = aside_name(path);
  // This error makes write_atomic return before it writes, so the unreadable file stays in place.
  if (!aside) return std::unexpected(std::string("no free name to keep the unreadable file"));
  std::error_code ec;
  fs::rename(path, *aside, ec);
  if (ec) return std::unexpected(error_text(ec));
  kelv_data::say::err("{}; kept as {}", kelv_data::files::named(path, *why),
                      kelv_data::text::printable(aside->native()));
  std::fflush(stderr);
  return {};
}

}  // namespace

std::optional<fs::path> app_data_dir() {
  if (auto p = env_path("APPDATA")) return p;
  if (auto p = env_path("XDG_CONFIG_HOME")) return p;
  if (auto home = env_path("HOME")) return *home / ".config";
  return std::nullopt;
}

std::optional<fs::path> program_dir() {
  auto base = app_data_dir();
  if (!base) return std::nullopt;
  return *base / "Kelvrun";
}

std::optional<fs::path> file_in(const fs::path& dir, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (char c : name) {
    // With a signed char, bytes from 0x80 up would be negative and fall below 0x20; the cast lets
    // non-ASCII names through.
    const auto u = uint8_t(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return std::nullopt;
  }
  return dir / fs::path(std::string(name));
}

bool is_valid_utf8(std::span<const uint8_t> b) {
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // n is the number of continuation bytes, cp collects the code point, and min is the lowest
    // value that needs this length.
    size_t n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0)
      n = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
      n = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
      n = 3, cp = c & 0x07, min = 0x10000;
    else
      return false;
    // The lead byte and n more must remain. This keeps the reads below in bounds and refuses a
    // sequence cut off at the end.
    if (b.size() - i <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. E2 82 AC gives 0x20AC,
    // at least 0x800, and passes; C0 80 gives 0, below 0x80, and fails.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::optional<std::string> read_text(const fs::path& path) {
  auto text = kelv_data::files::read_text_limited(path, kelv_data::files::TEXT_CAP);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string valid_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // A refused line still gets its line feed below, so line numbers hold: "a", a bad line and "b"
    // become "a", an empty line and "b".
    if (is_valid_utf8(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size())))
      out += line;
    if (!last) out += '\n';
    pos = end + 1;
  }
  return out;
}

kelv_data::Result<void> write_atomic(const fs::path& path, std::string_view text,
                                     bool set_aside_non_utf8) {
  std::error_code ec;
  // A bare file name has an empty parent, and create_directories would report an error for an
  // empty path.
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(error_text(ec));
  }
  // This must precede the replacement, which would otherwise destroy the content to be kept.
  if (set_aside_non_utf8) {
    if (auto r = set_aside_unreadable(path); !r) return r;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return kelv_data::files::write_replace(path, kelv_data::Bytes(bytes, text.size()));
}

}  // namespace kelvrun::files

namespace kelvrun::front {

std::optional<std::filesystem::path> settings_path() {
  auto dir = files::program_dir();
  if (!dir) return std::nullopt;
  return *dir / "settings.cfg";
}

}  // namespace kelvrun::front
