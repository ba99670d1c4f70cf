#pragma once
// Tokens of WGSL source text. Comments (line and nested block) and blank
// space are skipped; every token keeps the 1-based line and column where it
// starts so that later stages can point at it.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-gpu/wgsl/ast.hpp"

namespace gpu::wgsl {

enum class Tok : uint8_t { Ident, Int, Float, Punct, End };

struct Token {
  Tok kind = Tok::End;
  Pos pos;
  std::string text;  // identifier, punctuation, or the literal's spelling
  int64_t ival = 0;  // Int value (u32 and i32 ranges are checked later)
  double fval = 0;   // Float value
  char suffix = 0;   // 'i', 'u', 'f', 'h' or 0
};

// Splits `src` into tokens ending with one Tok::End; the error names
// "file:line:col: message".
std::expected<std::vector<Token>, std::string> lex(std::string_view src, std::string_view file);

}  // namespace gpu::wgsl
