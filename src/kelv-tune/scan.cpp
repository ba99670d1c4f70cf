#include "kelv-tune/scan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "kelv-tune/catalogue.hpp"
#include "kelv-tune/tune.hpp"
#include "kelv-tune/white.hpp"

namespace kelv_tune::scan {
namespace {

using catalogue::ConstKind;
using kelv_data::Result;

constexpr size_t NPOS = std::string_view::npos;

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool digit(char c) {
  return c >= '0' && c <= '9';
}
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool upper_snake(std::string_view s) {
  if (s.empty() || !(s[0] >= 'A' && s[0] <= 'Z')) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || digit(c) || c == '_'; });
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (blank(s.front()) || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (blank(s.back()) || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::string_view extension(std::string_view path) {
  std::string_view name = white::last_component(path);
  size_t dot = name.rfind('.');
  return dot == NPOS ? std::string_view{} : name.substr(dot);
}

// ---- C++ lexing: which bytes are code, comment or literal ------------------

enum Class : uint8_t { Code, Comment, Literal };

// Whether the R at r starts a raw string: the identifier it ends is one of the
// raw-string prefixes R, u8R, uR, UR, LR.
bool raw_prefix(std::string_view t, size_t r) {
  size_t start = r;
  while (start > 0 && ident_char(t[start - 1])) --start;
  std::string_view p = t.substr(start, r - start);
  return p.empty() || p == "u8" || p == "u" || p == "U" || p == "L";
}

// Whether the quote at i is a digit separator (1'000'000) rather than a
// character literal.
bool digit_separator(std::string_view t, size_t i) {
  size_t j = i;
  while (j > 0 && (ident_char(t[j - 1]) || t[j - 1] == '\'' || t[j - 1] == '.')) --j;
  return j < i && (digit(t[j]) || (t[j] == '.' && j + 1 < i && digit(t[j + 1])));
}

std::vector<uint8_t> classify(std::string_view t) {
  std::vector<uint8_t> m(t.size(), Code);
  size_t i = 0, n = t.size();
  auto fill = [&](size_t from, size_t to, Class c) {
    std::fill(m.begin() + from, m.begin() + to, c);
    i = to;
  };
  while (i < n) {
    char c = t[i];
    if (c == '/' && i + 1 < n && t[i + 1] == '/') {
      size_t e = t.find('\n', i);
      fill(i, e == NPOS ? n : e, Comment);
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      size_t e = t.find("*/", i + 2);
      fill(i, e == NPOS ? n : e + 2, Comment);
    } else if (c == '"' && i > 0 && t[i - 1] == 'R' && raw_prefix(t, i - 1)) {
      size_t open = t.find('(', i + 1);
      if (open == NPOS || open - i - 1 > 16) {
        fill(i, n, Literal);
        continue;
      }
      std::string close = fmt::format("){}\"", t.substr(i + 1, open - i - 1));
      size_t e = t.find(close, open + 1);
      fill(i, e == NPOS ? n : e + close.size(), Literal);
    } else if ((c == '"' || c == '\'') && !(c == '\'' && digit_separator(t, i))) {
      // Ordinary literals end at their closing quote or, unterminated, at the
      // end of the line.
      size_t j = i + 1;
      while (j < n && t[j] != '\n' && t[j] != c) j += (t[j] == '\\' && j + 1 < n) ? 2 : 1;
      fill(i, std::min(n, j < n && t[j] == c ? j + 1 : j), Literal);
    } else {
      ++i;
    }
  }
  return m;
}

// ---- lines ------------------------------------------------------------------

struct Lines {
  std::string_view text;
  std::vector<size_t> starts;

  explicit Lines(std::string_view t) : text(t) {
    starts.push_back(0);
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] == '\n' && i + 1 < t.size()) starts.push_back(i + 1);
  }
  size_t count() const { return text.empty() ? 0 : starts.size(); }
  // Line k without its line feed and carriage return.
  std::string_view line(size_t k) const {
    size_t end = k + 1 < starts.size() ? starts[k + 1] - 1 : text.size();
    std::string_view l = text.substr(starts[k], end - starts[k]);
    if (l.ends_with('\n')) l.remove_suffix(1);
    if (l.ends_with('\r')) l.remove_suffix(1);
    return l;
  }
  size_t line_of(size_t offset) const {
    return size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  }
  // Offset of the first non-blank byte of line k (NPOS for a blank line).
  size_t first_char(size_t k) const {
    std::string_view l = line(k);
    for (size_t i = 0; i < l.size(); ++i)
      if (!blank(l[i])) return starts[k] + i;
    return NPOS;
  }
};

// The comment lines directly above line k, markers and one leading space
// removed. `is_comment_line` decides which lines are comments.
template <typename IsComment>
std::vector<std::string> doc_above(const Lines& lines, size_t k, IsComment is_comment_line) {
  std::vector<std::string> out;
  while (k > 0 && is_comment_line(k - 1)) {
    --k;
    std::string_view l = trim_ascii(lines.line(k));
    l.remove_prefix(2);
    if (l.starts_with('/')) l.remove_prefix(1);
    if (l.starts_with(' ')) l.remove_prefix(1);
    while (!l.empty() && blank(l.back())) l.remove_suffix(1);
    out.emplace_back(l);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Text that ran over several lines, each line break with the indentation
// around it turned into one space.
std::string one_line(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\n') {
      out += s[i];
      continue;
    }
    while (!out.empty() && blank(out.back())) out.pop_back();
    while (i + 1 < s.size() && (blank(s[i + 1]) || s[i + 1] == '\n')) ++i;
    out += ' ';
  }
  return out;
}

std::string join_doc(const std::vector<std::string>& doc) {
  std::string out;
  for (size_t i = 0; i < doc.size(); ++i) {
    if (i) out += '\n';
    out += doc[i];
  }
  return out;
}

std::string registry_doc(const std::vector<std::string>& doc) {
  std::string out;
  for (const std::string& l : doc) out += fmt::format(" {}\n", l);
  return out;
}

std::string fail_at(std::string_view path, size_t k, std::string_view what) {
  return fmt::format("{}:{}: {}", path, k + 1, what);
}

// ---- C++ declarations ---------------------------------------------------------

bool scalar_type(std::string_view ty) {
  if (ty.starts_with("const ")) ty.remove_prefix(6);
  if (ty.starts_with("std::")) ty.remove_prefix(5);
  static constexpr std::string_view SCALARS[] = {"bool",
                                                 "float",
                                                 "double",
                                                 "long double",
                                                 "int",
                                                 "unsigned",
                                                 "unsigned int",
                                                 "signed",
                                                 "signed int",
                                                 "short",
                                                 "short int",
                                                 "unsigned short",
                                                 "long",
                                                 "long int",
                                                 "unsigned long",
                                                 "long long",
                                                 "unsigned long long",
                                                 "signed char",
                                                 "unsigned char",
                                                 "size_t",
                                                 "ptrdiff_t",
                                                 "int8_t",
                                                 "int16_t",
                                                 "int32_t",
                                                 "int64_t",
                                                 "uint8_t",
                                                 "uint16_t",
                                                 "uint32_t",
                                                 "uint64_t",
                                                 "intptr_t",
                                                 "uintptr_t"};
  return std::find(std::begin(SCALARS), std::end(SCALARS), ty) != std::end(SCALARS);
}

struct CppScanner {
  const SourceFile& file;
  Lines lines;
  std::vector<uint8_t> mask;
  bool is_cpp_unit;

  explicit CppScanner(const SourceFile& f)
      : file(f), lines(f.text), mask(classify(f.text)), is_cpp_unit(extension(f.path) == ".cpp") {}

  bool comment_line(size_t k) const {
    size_t p = lines.first_char(k);
    return p != NPOS && mask[p] == Comment && file.text.compare(p, 2, "//") == 0;
  }

  // The offset of the first code byte at depth 0 from `from` that is one of
  // `stops`, or NPOS.
  size_t find_code(size_t from, std::string_view stops) const {
    int depth = 0;
    std::string_view t = file.text;
    for (size_t i = from; i < t.size(); ++i) {
      if (mask[i] != Code) continue;
      char c = t[i];
      if (depth == 0 && stops.find(c) != NPOS) return i;
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) return NPOS;
        --depth;
      }
    }
    return NPOS;
  }

  // The tunable declared at offset p (line k); the declaration may run over
  // several lines, `semi` is set to the offset of its ';'.
  Result<TunableDecl> tunable(size_t p, size_t k, std::string_view ns, size_t& semi) const {
    std::string_view t = file.text;
    std::string ty;
    size_t open = NPOS;
    for (auto [macro, name] :
         {std::pair{"KELV_TUNABLE_F32(", "f32"}, std::pair{"KELV_TUNABLE_F64(", "f64"},
          std::pair{"KELV_TUNABLE_USIZE(", "usize"}})
      if (t.substr(p).starts_with(macro)) ty = name, open = p + std::string_view(macro).size() - 1;
    auto fail = [&](std::string_view what) { return std::unexpected(fail_at(file.path, k, what)); };
    size_t comma = open == NPOS ? NPOS : find_code(open + 1, ",");
    size_t close = comma == NPOS ? NPOS : find_code(comma + 1, ")");
    semi = close == NPOS ? NPOS : find_code(close + 1, ";");
    if (semi == NPOS || !trim_ascii(t.substr(close + 1, semi - close - 1)).empty())
      return fail("a tunable is declared as KELV_TUNABLE_F32(NAME, default);");
    std::string_view name = trim_ascii(t.substr(open + 1, comma - open - 1));
    std::string value = one_line(trim_ascii(t.substr(comma + 1, close - comma - 1)));
    if (!upper_snake(name))
      return fail(fmt::format("tunable name {} is not upper snake case", name));
    if (value.empty()) return fail(fmt::format("tunable {} has no default", name));
    if (!is_cpp_unit) return fail(fmt::format("tunable {} must be declared in a .cpp file", name));
    if (ns.empty())
      return fail(fmt::format("tunable {} is not inside a `namespace a::b {{` block", name));
    std::string doc = registry_doc(doc_above(lines, k, [&](size_t j) { return comment_line(j); }));
    if (!tune::doc_range(doc))
      return fail(fmt::format(
          "tunable {} needs a documentation line \"range: LO..HI\" (decimal numbers, LO <= HI)",
          name));
    return TunableDecl{std::string(name), ty, value, std::string(ns), doc, file.path,
                       uint32_t(k + 1)};
  }

  // A constant declared at offset p, with the offset of its closing ';'.
  std::optional<std::pair<ConstRow, size_t>> constant(size_t p) const {
    std::string_view t = file.text;
    size_t q = p;
    bool is_constexpr = false, is_const = false;
    for (;;) {
      std::string_view rest = t.substr(q);
      size_t len = 0;
      for (std::string_view w : {"static", "inline", "constexpr", "const"}) {
        if (rest.starts_with(w) && rest.size() > w.size() && blank(rest[w.size()])) {
          if (w == "const" && is_constexpr) break;  // part of the type: constexpr const char*
          len = w.size();
          is_constexpr |= w == "constexpr";
          is_const |= w == "const";
          break;
        }
      }
      if (len == 0) break;
      q += len;
      while (q < t.size() && blank(t[q])) ++q;
    }
    if (!is_constexpr && !is_const) return std::nullopt;
    size_t stop = find_code(q, "={;(");
    if (stop == NPOS || t[stop] == ';' || t[stop] == '(') return std::nullopt;
    std::string_view head = trim_ascii(t.substr(q, stop - q));
    std::string_view bracket;
    if (size_t b = head.find('['); b != NPOS) {
      bracket = trim_ascii(head.substr(b));
      head = trim_ascii(head.substr(0, b));
    }
    size_t name_at = head.size();
    while (name_at > 0 && ident_char(head[name_at - 1])) --name_at;
    std::string_view name = head.substr(name_at);
    std::string ty = std::string(trim_ascii(head.substr(0, name_at))) + std::string(bracket);
    if (!upper_snake(name) || ty.empty()) return std::nullopt;
    size_t semi = find_code(stop + (t[stop] == '{' ? 0 : 1), ";");
    if (semi == NPOS) return std::nullopt;
    std::string_view value = trim_ascii(
        t.substr(stop + (t[stop] == '=' ? 1 : 0), semi - stop - (t[stop] == '=' ? 1 : 0)));
    ConstRow row;
    row.name = name;
    row.ty = ty;
    row.value = value;
    row.kind = uint32_t(scalar_type(ty) ? ConstKind::Scalar : ConstKind::Compound);
    return std::pair{row, semi};
  }

  Result<FileScan> run() const {
    FileScan out;
    std::string ns;
    size_t n = lines.count();
    for (size_t k = 0; k < n; ++k) {
      size_t p = lines.first_char(k);
      if (p == NPOS || mask[p] != Code) continue;
      std::string_view code =
          std::string_view(file.text).substr(p, lines.line(k).size() - (p - lines.starts[k]));
      if (code.starts_with("namespace ")) {
        std::string_view rest = trim_ascii(code.substr(10));
        size_t e = 0;
        while (e < rest.size() && (ident_char(rest[e]) || rest[e] == ':')) ++e;
        if (e > 0 && trim_ascii(rest.substr(e)).starts_with('{')) ns = rest.substr(0, e);
        continue;
      }
      if (code.starts_with("KELV_TUNABLE_")) {
        size_t semi = NPOS;
        auto decl = tunable(p, k, ns, semi);
        if (!decl) return std::unexpected(decl.error());
        ConstRow row{decl->name, decl->ty, decl->value, {},
                     file.path,  {},       decl->line,  uint32_t(ConstKind::Tunable)};
        row.last_line = uint32_t(lines.line_of(semi) + 1);
        row.doc = join_doc(doc_above(lines, k, [&](size_t j) { return comment_line(j); }));
        out.rows.push_back(std::move(row));
        out.tunables.push_back(std::move(*decl));
        k = lines.line_of(semi);
        continue;
      }
      if (auto c = constant(p)) {
        auto& [row, semi] = *c;
        row.file = file.path;
        row.line = uint32_t(k + 1);
        row.last_line = uint32_t(lines.line_of(semi) + 1);
        row.doc = join_doc(doc_above(lines, k, [&](size_t j) { return comment_line(j); }));
        out.rows.push_back(std::move(row));
        k = lines.line_of(semi);  // nothing else is declared inside an initializer
      }
    }
    return out;
  }
};

// ---- shader sources -----------------------------------------------------------

Result<FileScan> scan_wgsl(const SourceFile& file) {
  Lines lines(file.text);
  FileScan out;
  auto comment_line = [&](size_t j) { return trim_ascii(lines.line(j)).starts_with("//"); };
  for (size_t k = 0; k < lines.count(); ++k) {
    std::string_view l = lines.line(k);
    size_t kw = l.starts_with("const ") ? 6 : l.starts_with("override ") ? 9 : 0;
    if (kw == 0) continue;
    std::string_view rest = trim_ascii(l.substr(kw));
    size_t e = 0;
    while (e < rest.size() && ident_char(rest[e])) ++e;
    std::string_view name = rest.substr(0, e);
    rest = trim_ascii(rest.substr(e));
    size_t eq = rest.find('=');
    size_t semi = eq == NPOS ? NPOS : rest.find(';', eq);
    if (name.empty() || semi == NPOS || !(rest.starts_with(':') || rest.starts_with('=')))
      return std::unexpected(
          fail_at(file.path, k, "a shader constant stands on one line: const NAME: TYPE = VALUE;"));
    ConstRow row;
    row.name = name;
    row.ty = rest.starts_with(':') ? trim_ascii(rest.substr(1, eq - 1)) : std::string_view{};
    row.value = trim_ascii(rest.substr(eq + 1, semi - eq - 1));
    row.doc = join_doc(doc_above(lines, k, comment_line));
    row.file = file.path;
    row.line = uint32_t(k + 1);
    row.kind = uint32_t(ConstKind::Wgsl);
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Shared documentation and groups, once a file's rows are known. A row
// without documentation of its own directly below a documented row takes
// that row's documentation (a block of constants under one comment).
void finish_rows(std::vector<ConstRow>& rows) {
  std::string prev_doc;
  uint32_t prev_end = 0;
  for (ConstRow& row : rows) {
    if (row.doc.empty() && row.kind != uint32_t(ConstKind::Tunable) && row.line == prev_end + 1 &&
        !prev_doc.empty()) {
      row.doc = prev_doc;
      row.kind |= catalogue::SHARED_DOC;
    }
    row.group = group_of(row.name, row.doc);
    prev_doc = row.doc;
    prev_end = std::max(row.line, row.last_line);
  }
}

bool word_in(std::string_view text, std::string_view word) {
  for (size_t at = text.find(word); at != NPOS; at = text.find(word, at + 1)) {
    bool left = at == 0 || !ident_char(text[at - 1]);
    size_t after = at + word.size();
    bool right = after >= text.size() || !ident_char(text[after]);
    if (left && right) return true;
  }
  return false;
}

}  // namespace

bool path_less(std::string_view a, std::string_view b) {
  for (;;) {
    size_t ea = a.find('/'), eb = b.find('/');
    std::string_view ca = a.substr(0, ea), cb = b.substr(0, eb);
    if (ca != cb) return ca < cb;
    if (ea == NPOS || eb == NPOS) return ea == NPOS && eb != NPOS;
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
}

std::string group_of(std::string_view name, std::string_view doc) {
  if (name.find("REMASTER") != NPOS) return "REMASTER";
  if (name.find("CLASSIC") != NPOS) return "CLASSIC";
  if (word_in(doc, "REMASTER")) return "REMASTER";
  if (word_in(doc, "CLASSIC")) return "CLASSIC";
  return "";
}

Result<FileScan> scan_file(const SourceFile& file) {
  std::string_view ext = extension(file.path);
  Result<FileScan> out = FileScan{};
  if (ext == ".wgsl") {
    out = scan_wgsl(file);
  } else if (ext == ".cpp" || ext == ".hpp" || ext == ".h") {
    out = CppScanner(file).run();
  }
  if (out) finish_rows(out->rows);
  return out;
}

Result<std::vector<ExpectedWgsl>> parse_expected(std::string_view text) {
  std::vector<ExpectedWgsl> out;
  Lines lines(text);
  for (size_t k = 0; k < lines.count(); ++k) {
    std::string_view l = trim_ascii(lines.line(k));
    if (l.empty() || l.starts_with('#')) continue;
    size_t sp = l.find(' ');
    std::string_view name = sp == NPOS ? std::string_view{} : trim_ascii(l.substr(sp + 1));
    if (name.empty() || name.find(' ') != NPOS)
      return std::unexpected(fmt::format("line {}: expected \"FILE NAME\"", k + 1));
    out.push_back({std::string(l.substr(0, sp)), std::string(name)});
  }
  return out;
}

Result<Program> scan_program(std::vector<std::vector<SourceFile>> libraries,
                             const std::vector<ExpectedWgsl>& expected) {
  Program out;
  std::set<std::string, std::less<>> shader_files;
  std::map<std::string, const TunableDecl*> keys;
  for (auto& files : libraries) {
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return path_less(a.path, b.path); });
    for (const SourceFile& f : files) {
      if (extension(f.path) == ".wgsl") shader_files.emplace(white::last_component(f.path));
      auto scanned = scan_file(f);
      if (!scanned) return std::unexpected(scanned.error());
      for (ConstRow& r : scanned->rows) out.rows.push_back(std::move(r));
      for (TunableDecl& t : scanned->tunables) out.tunables.push_back(std::move(t));
    }
  }
  for (const TunableDecl& t : out.tunables) {
    auto [it, fresh] = keys.emplace(t.module_path + "::" + t.name, &t);
    if (!fresh)
      return std::unexpected(fmt::format("tunable {} is declared twice: {}:{} and {}:{}", it->first,
                                         it->second->file, it->second->line, t.file, t.line));
  }
  for (const ExpectedWgsl& e : expected) {
    if (shader_files.contains(e.file)) continue;
    ConstRow row;
    row.name = e.name;
    row.file = e.file;
    row.group = group_of(e.name, "");
    row.kind = uint32_t(ConstKind::Wgsl);
    out.rows.push_back(std::move(row));
  }
  return out;
}

std::string cpp_literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Octal escapes take at most three digits, so a following digit is safe.
        if (c < 0x20 || c >= 0x7f || c == '?') {
          out += fmt::format("\\{:03o}", c);
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

std::string emit_cpp(const Program& program) {
  std::string out =
      "// Generated by kelv_tunegen from the program's sources when it is built; do not edit.\n"
      "#include \"kelv-tune/registry.hpp\"\n\n";
  auto cell_type = [](std::string_view ty) {
    return ty == "f32" ? "F32Cell" : ty == "f64" ? "F64Cell" : "UsizeCell";
  };
  for (const TunableDecl& t : program.tunables)
    out += fmt::format("namespace {} {{ extern ::kelv_tune::tune::{} {}; }}\n", t.module_path,
                       cell_type(t.ty), t.name);
  out += "\nnamespace {\n";
  if (!program.tunables.empty()) {
    out += "constinit const ::kelv_tune::tune::Tunable tunable_rows[] = {\n";
    for (const TunableDecl& t : program.tunables) {
      std::string file = t.file;
      std::replace(file.begin(), file.end(), '/', '\\');
      out += fmt::format("    {{{{{}, {}, {}, {}}}, ::{}::{}}},\n", cpp_literal(t.name),
                         cpp_literal(file), cpp_literal(t.module_path), cpp_literal(t.doc),
                         t.module_path, t.name);
    }
    out += "};\n";
  }
  if (!program.rows.empty()) {
    out += "constinit const ::kelv_tune::catalogue::ConstInfo const_rows[] = {\n";
    for (const ConstRow& r : program.rows)
      out += fmt::format("    {{{}, {}, {}, {}, {}, {}, {}, {:#x}}},\n", cpp_literal(r.name),
                         cpp_literal(r.ty), cpp_literal(r.value), cpp_literal(r.doc),
                         cpp_literal(r.file), cpp_literal(r.group), r.line, r.kind);
    out += "};\n";
  }
  out += "}  // namespace\n\nnamespace kelv_tune {\n";
  out += program.tunables.empty() ? "constinit const tune::Registry TUNABLES{};\n"
                                  : "constinit const tune::Registry TUNABLES{tunable_rows};\n";
  out += program.rows.empty() ? "constinit const catalogue::Catalogue CONSTANTS{};\n"
                              : "constinit const catalogue::Catalogue CONSTANTS{const_rows};\n";
  out += "}  // namespace kelv_tune\n";
  return out;
}

}  // namespace kelv_tune::scan
