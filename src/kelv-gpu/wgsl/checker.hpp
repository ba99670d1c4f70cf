#pragma once
// Name resolution and type checking of a parsed module. Fills the checker
// fields of the syntax tree: every expression's type and constant value,
// what each identifier names, struct layouts, each function's callees and the
// module-scope declarations it uses.

#include <expected>
#include <string>

#include "kelv-gpu/wgsl/ast.hpp"
#include "kelv-gpu/wgsl/types.hpp"

namespace gpu::wgsl {

// Built-in functions recognised by the checker; Call::builtin holds the index
// into this list and the emitter switches on the name.
const std::vector<std::string>& builtin_names();

std::expected<void, std::string> check(Ast& ast, TypeTable& types);

// Value of an attribute's integer argument (e.g. @location(2)) or nothing.
std::optional<int64_t> attr_int(const std::vector<Attribute>& attrs, std::string_view name,
                                size_t arg = 0);
const Attribute* find_attr(const std::vector<Attribute>& attrs, std::string_view name);

}  // namespace gpu::wgsl
