#pragma once
// Constant values of WGSL expressions and the folding of operators, value
// constructors and built-in functions over them. Folding is exact for the
// integer types (u32 and i32 wrap, as at run time) and rounds every f32
// result to f32; abstract floats compute in double.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kelv-gpu/wgsl/ast.hpp"
#include "kelv-gpu/wgsl/types.hpp"

namespace gpu::wgsl {

struct Value {
  const Type* type = nullptr;
  double f = 0;              // F32, AbstractFloat
  int64_t i = 0;             // I32, U32 (0..2^32-1), AbstractInt, Bool (0/1)
  std::vector<Value> elems;  // vector components, matrix columns, array elements, struct members

  double as_double() const;
  int64_t as_int() const;
  bool as_bool() const { return i != 0; }
};

Value make_scalar(const Type* t, double f, int64_t i);
// Zero value of a constructible type.
Value zero_value(TypeTable& types, const Type* t);
// Converts a value to another type of the same shape (scalar kinds may differ).
std::expected<Value, std::string> convert_value(TypeTable& types, const Value& v, const Type* to);

std::expected<Value, std::string> fold_unary(TypeTable& types, Op op, const Value& a);
std::expected<Value, std::string> fold_binary(TypeTable& types, Op op, const Value& a,
                                              const Value& b, const Type* result);
// Value constructor `to(args...)` with arguments already converted to `to`'s scalar.
std::expected<Value, std::string> fold_construct(TypeTable& types, const Type* to,
                                                 const std::vector<Value>& args);
// Built-in function by name; the error is empty when the function is not foldable.
std::expected<Value, std::string> fold_builtin(TypeTable& types, const std::string& name,
                                               const std::vector<Value>& args, const Type* result);
// Component or element `k` of a composite value.
Value element(const Value& v, size_t k);

}  // namespace gpu::wgsl
