/*
 * Cuts WGSL source into a flat token list in a single forward pass. run() skips blanks and
 * comments, then looks at the next characters to choose between identifier, number and
 * punctuation, and repeats until it has stored an End token. The helpers share one cursor of byte
 * index, line and column, which goes forward through advance() so that the three stay in step.
 * Helpers that can fail return a message string, where empty means success, and run() stops at the
 * first message.
 */
#include "kelv-gpu/wgsl/lexer.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace gpu::wgsl {
namespace {

bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Longest punctuation first so that ">>=" wins over ">>" and ">".
constexpr std::array<std::string_view, 45> PUNCTS = {
    ">>=", "<<=", "->", "&&", "||", "==", "!=", "<=", ">=", "<<", ">>", "++", "--", "+=", "-=",
    "*=",  "/=",  "%=", "&=", "|=", "^=", "@",  "(",  ")",  "{",  "}",  "[",  "]",  "<",  ">",
    ".",   ",",   ";",  ":",  "=",  "+",  "-",  "*",  "/",  "%",  "&",  "|",  "^",  "!",  "~",
};

class Lexer {
 public:
  Lexer(std::string_view src, std::string_view file) : src_(src), file_(file) {}

  std::expected<std::vector<Token>, std::string> run() {
    std::vector<Token> out;
    for (;;) {
      if (auto e = skip_blank(); !e.empty()) return std::unexpected(e);
      Token t;
      t.pos = pos();
      // Reached for empty source too, so a successful result holds at least the End token, which
      // the parser needs as its stop mark.
      if (i_ >= src_.size()) {
        t.kind = Tok::End;
        out.push_back(std::move(t));
        return out;
      }
      char c = src_[i_];
      if (is_ident_start(c)) {
        size_t s = i_;
        while (i_ < src_.size() && (is_ident_start(src_[i_]) || is_digit(src_[i_]))) advance();
        t.kind = Tok::Ident;
        t.text = std::string(src_.substr(s, i_ - s));
      } else if (is_digit(c) || (c == '.' && i_ + 1 < src_.size() && is_digit(src_[i_ + 1]))) {
        // A '.' begins a number only with a digit behind it: ".5" is a literal, the dot in "a.x"
        // is punctuation.
        if (auto e = number(t); !e.empty()) return std::unexpected(e);
      } else {
        bool found = false;
        for (auto p : PUNCTS) {
          if (p[0] == c && src_.substr(i_, p.size()) == p) {
            t.kind = Tok::Punct;
            t.text = std::string(p);
            for (size_t k = 0; k < p.size(); ++k) advance();
            found = true;
            break;
          }
        }
        if (!found)
          return std::unexpected(error(t.pos, fmt::format("unexpected character '{}'", c)));
      }
      out.push_back(std::move(t));
    }
  }

 private:
  Pos pos() const { return Pos{line_, col_}; }
  // Must not be called at the end of the source. Only '\n' starts a new line, so "\r\n" counts
  // once, and columns count bytes.
  void advance() {
    if (src_[i_] == '\n') {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
    ++i_;
  }
  std::string error(Pos p, std::string_view msg) const {
    return fmt::format("{}:{}:{}: {}", file_, p.line, p.col, msg);
  }

  std::string skip_blank() {
    while (i_ < src_.size()) {
      char c = src_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        advance();
      } else if (src_.substr(i_, 2) == "//") {
        while (i_ < src_.size() && src_[i_] != '\n') advance();
      } else if (src_.substr(i_, 2) == "/*") {
        Pos start = pos();
        int depth = 0;
        do {
          if (i_ >= src_.size()) return error(start, "unterminated block comment");
          if (src_.substr(i_, 2) == "/*") {
            ++depth;
            advance();
            advance();
          } else if (src_.substr(i_, 2) == "*/") {
            --depth;
            advance();
            advance();
          } else {
            advance();
          }
        } while (depth > 0);
      } else {
        break;
      }
    }
    return {};
  }

  void skip(bool (*pred)(char)) {
    while (i_ < src_.size() && pred(src_[i_])) advance();
  }
  bool at(char a, char b = 0) const {
    // Without the test of b, a NUL byte in the source would match the default second argument.
    return i_ < src_.size() && (src_[i_] == a || (b && src_[i_] == b));
  }

  // 0x literals: an integer, or a float when a '.' or a 'p' exponent is
  // present (0x1.8p1, 0x.8, 0x1p-3f). C's strtod reads the same forms.
  std::string hex_number(Token& t, size_t s) {
    advance();
    advance();
    size_t ds = i_;
    skip(is_hex);
    size_t digits = i_ - ds;
    bool is_float = false;
    if (at('.')) {
      is_float = true;
      advance();
      size_t fs = i_;
      skip(is_hex);
      digits += i_ - fs;
    }
    // Digits on both sides of the point are summed, so "0x.8" and "0x1." pass while "0x" and "0x."
    // are refused.
    if (digits == 0) return error(t.pos, "malformed hexadecimal literal");
    bool exponent = at('p', 'P');
    if (exponent) {
      is_float = true;
      advance();
      if (at('+', '-')) advance();
      // The exponent is written in decimal digits, which leaves a following 'f' over as suffix:
      // "0x1p-3f" is 0.125 with suffix 'f'.
      size_t es = i_;
      skip(is_digit);
      if (i_ == es) return error(t.pos, "malformed hexadecimal literal");
    }
    std::string body(src_.substr(s, i_ - s));
    if (is_float) {
      t.kind = Tok::Float;
      t.fval = std::strtod(body.c_str(), nullptr);
      if (std::isinf(t.fval)) return error(t.pos, "float literal out of range");
      // 'f' and 'h' are hex digits: a suffix can only follow an exponent.
      if (exponent && at('f', 'h')) {
        t.suffix = src_[i_];
        advance();
      }
    } else {
      // strtoull sets errno on overflow but does not clear it, so an old ERANGE would refuse a
      // good literal. The cap lies below the largest int64_t, so the cast keeps the value.
      errno = 0;
      unsigned long long v = std::strtoull(body.c_str() + 2, nullptr, 16);
      if (errno == ERANGE || v > 0xffffffffffffull)
        return error(t.pos, "integer literal out of range");
      t.kind = Tok::Int;
      t.ival = static_cast<int64_t>(v);
      if (at('i', 'u')) {
        t.suffix = src_[i_];
        advance();
      }
    }
    return {};
  }

  std::string decimal_number(Token& t, size_t s) {
    bool is_float = false;
    skip(is_digit);
    if (at('.')) {
      is_float = true;
      advance();
      skip(is_digit);
    }
    if (at('e', 'E')) {
      size_t save = i_;
      Pos save_pos = pos();
      advance();
      if (at('+', '-')) advance();
      if (i_ < src_.size() && is_digit(src_[i_])) {
        is_float = true;
        skip(is_digit);
      } else {
        // No digit follows, so the 'e' is not an exponent. Index, line and column go back to it
        // together, and number() then refuses "1e+" as malformed.
        i_ = save;
        line_ = save_pos.line;
        col_ = save_pos.col;
      }
    }
    std::string body(src_.substr(s, i_ - s));
    if (is_float) {
      t.kind = Tok::Float;
      t.fval = std::strtod(body.c_str(), nullptr);
      if (std::isinf(t.fval)) return error(t.pos, "float literal out of range");
    } else {
      // "0" alone is fine and "007" is not; "00.5" took the float branch and is not tested.
      if (body.size() > 1 && body[0] == '0') return error(t.pos, "leading zero in integer literal");
      errno = 0;
      unsigned long long v = std::strtoull(body.c_str(), nullptr, 10);
      if (errno == ERANGE || v > 0xffffffffffffull)
        return error(t.pos, "integer literal out of range");
      t.kind = Tok::Int;
      t.ival = static_cast<int64_t>(v);
    }
    if (at('i', 'u')) {
      if (t.kind == Tok::Float) return error(t.pos, "integer suffix on a float literal");
      t.suffix = src_[i_];
      advance();
    } else if (at('f', 'h')) {
      if (t.kind == Tok::Int) {
        t.kind = Tok::Float;
        t.fval = static_cast<double>(t.ival);
      }
      t.suffix = src_[i_];
      advance();
    }
    return {};
  }

  std::string number(Token& t) {
    size_t s = i_;
    bool hex =
        src_[i_] == '0' && i_ + 1 < src_.size() && (src_[i_ + 1] == 'x' || src_[i_ + 1] == 'X');
    std::string err = hex ? hex_number(t, s) : decimal_number(t, s);
    if (!err.empty()) return err;
    // A literal must not run into a letter, digit or underscore, which would otherwise start a new
    // token: "12abc" and "0x1g" fail here.
    if (i_ < src_.size() && (is_ident_start(src_[i_]) || is_digit(src_[i_])))
      return error(t.pos, "malformed numeric literal");
    t.text = std::string(src_.substr(s, i_ - s));
    return {};
  }

  std::string_view src_;
  std::string_view file_;
  size_t i_ = 0;
  uint32_t line_ = 1;
  uint32_t col_ = 1;
};

}  // namespace

std::expected<std::vector<Token>, std::string> lex(std::string_view src, std::string_view file) {
  return Lexer(src, file).run();
}

}  // namespace gpu::wgsl
