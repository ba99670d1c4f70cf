#pragma once
// Recursive-descent parser from WGSL text to the syntax tree. Nesting is
// bounded (MAX_DEPTH) so hostile text cannot exhaust the stack.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "kelv-gpu/wgsl/ast.hpp"

namespace gpu::wgsl {

inline constexpr int MAX_DEPTH = 200;

// Parses a whole module; errors read "file:line:col: message".
std::expected<std::unique_ptr<Ast>, std::string> parse(std::string_view src, std::string_view file);

}  // namespace gpu::wgsl
