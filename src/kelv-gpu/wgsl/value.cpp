/*
 * Evaluates WGSL constant expressions on values held as trees: a scalar carries a number, and a
 * vector, matrix, array or struct carries its parts in elems, a matrix as its column vectors.
 * Operators descend through map1 and map2 to scalar functions, while constructors go through
 * convert_value. Scalar results pass through norm, which brings them to the precision and range of
 * their type. Failures come back as text; from the built-in folder an empty text means only that
 * the name or argument count is not handled here. Operand types and shapes must already fit, since
 * few of them are checked.
 */
#include "kelv-gpu/wgsl/value.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "kelv-data/num.hpp"

namespace gpu::wgsl {
namespace {

using R = std::expected<Value, std::string>;

// Normalizes a raw scalar result to its type: f32 rounding, integer wrapping.
Value norm(const Type* t, double f, int64_t i) {
  // Only the argument that suits the type is read, `f` for floats and `i` for the rest, so callers
  // pass 0 for the other.
  Value v;
  v.type = t;
  switch (t->kind) {
    case Kind::F32:
      // The trip through float drops the digits f32 cannot hold: 0.1 is stored as about
      // 0.100000001490116.
      v.f = static_cast<double>(static_cast<float>(f));
      break;
    case Kind::AbstractFloat:
      v.f = f;
      break;
    case Kind::I32:
      // Going through unsigned types keeps the low 32 bits without signed overflow: 2147483648
      // becomes -2147483648.
      v.i = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
      break;
    case Kind::U32:
      // Stored zero-extended, so a u32 is never negative in the 64-bit field and -1 becomes
      // 4294967295. Comparison and division below rely on this.
      v.i = static_cast<int64_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
      break;
    case Kind::Bool:
      v.i = i != 0;
      break;
    default:
      v.i = i;
      break;
  }
  return v;
}

// Truncates toward zero and clamps at the ends, so -2.7 gives -2 and 1e10 gives 2147483647. The
// checks come before the cast because casting an out-of-range or NaN double is undefined in C++.
int32_t sat_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}
// The same for u32: negative numbers and NaN give 0, and 5e9 gives 4294967295.
uint32_t sat_u32(double x) {
  if (std::isnan(x) || x <= 0) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(x);
}

// Applies `f` to each scalar of `a` and rebuilds the same shape with type `result`. A value counts
// as composite when elems is not empty. `f` receives the scalar and the type its result must have;
// the first error ends the walk.
template <typename F>
R map1(TypeTable& types, const Value& a, const Type* result, F f) {
  if (!a.elems.empty()) {
    Value out;
    out.type = result;
    const Type* re =
        result->kind == Kind::Vector || result->kind == Kind::Matrix || result->kind == Kind::Array
            ? result->elem
            : result;
    // The parts of a matrix value are its columns, while elem names the scalar, so the type for
    // the next level has to be built.
    if (result->kind == Kind::Matrix) re = types.vec(result->rows, result->elem);
    for (auto& e : a.elems) {
      auto r = map1(types, e, re, f);
      if (!r) return r;
      out.elems.push_back(std::move(*r));
    }
    return out;
  }
  return f(a, result);
}

// Pairs the scalars of two values. An operand without elems is reused for every part of the other,
// so vec3(1, 2, 3) + 1 gives (2, 3, 4). When both are composite the length comes from `a`, and `b`
// must have at least as many parts.
template <typename F>
R map2(TypeTable& types, const Value& a, const Value& b, const Type* result, F f) {
  bool av = !a.elems.empty(), bv = !b.elems.empty();
  if (av || bv) {
    size_t n = av ? a.elems.size() : b.elems.size();
    Value out;
    out.type = result;
    const Type* re = result->kind == Kind::Matrix ? types.vec(result->rows, result->elem)
                     : (result->kind == Kind::Vector || result->kind == Kind::Array) ? result->elem
                                                                                     : result;
    for (size_t k = 0; k < n; ++k) {
      auto r = map2(types, av ? a.elems[k] : a, bv ? b.elems[k] : b, re, f);
      if (!r) return r;
      out.elems.push_back(std::move(*r));
    }
    return out;
  }
  return f(a, b, result);
}

// The type of `a` selects float or integer arithmetic, and `t` is only the result type, which
// differs for comparisons: two f32 operands give a bool. Both operands must already share one
// type.
R scalar_binary(Op op, const Value& a, const Value& b, const Type* t) {
  const Type* s = a.type;
  bool fl = s->is_float_scalar();
  bool is_u = s->kind == Kind::U32;
  switch (op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
      int c;
      if (fl) {
        double x = a.f, y = b.f;
        // Compared directly, not through a three-way result as for integers: with a NaN operand
        // every test but Ne must be false, and a three-way result would report it as equal.
        bool r = op == Op::Eq   ? x == y
                 : op == Op::Ne ? x != y
                 : op == Op::Lt ? x < y
                 : op == Op::Le ? x <= y
                 : op == Op::Gt ? x > y
                                : x >= y;
        return norm(t, 0, r);
      }
      // One signed 64-bit comparison serves i32 and u32 alike, since norm stores u32 values as
      // non-negative.
      c = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
      bool r = op == Op::Eq   ? c == 0
               : op == Op::Ne ? c != 0
               : op == Op::Lt ? c < 0
               : op == Op::Le ? c <= 0
               : op == Op::Gt ? c > 0
                              : c >= 0;
      return norm(t, 0, r);
    }
    case Op::LogAnd:
      // Both sides have been evaluated by now, so there is no short circuit at this level.
      return norm(t, 0, a.i && b.i);
    case Op::LogOr:
      return norm(t, 0, a.i || b.i);
    default:
      break;
  }
  if (fl) {
    double x = a.f, y = b.f;
    switch (op) {
      case Op::Add:
        return norm(t, x + y, 0);
      case Op::Sub:
        return norm(t, x - y, 0);
      case Op::Mul:
        return norm(t, x * y, 0);
      case Op::Div:
        return norm(t, x / y, 0);
      case Op::Mod:
        // The remainder takes the sign of the dividend: for -5.5 % 2 the quotient truncates to -2,
        // which leaves -1.5.
        return norm(t, x - y * std::trunc(x / y), 0);
      default:
        return std::unexpected("invalid operator for float operands");
    }
  }
  int64_t x = a.i, y = b.i;
  switch (op) {
    case Op::Add:
      // Two 32-bit operands cannot overflow 64 bits, so norm does the wrapping: 4294967295u + 1u
      // gives 0.
      return norm(t, 0, x + y);
    case Op::Sub:
      return norm(t, 0, x - y);
    case Op::Mul:
      // Multiplied as unsigned because two large u32 values can exceed the signed 64-bit range;
      // the low 32 bits that norm keeps are the same either way.
      return norm(t, 0, static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)));
    case Op::Div:
    case Op::Mod:
      if (y == 0) return std::unexpected("integer division by zero in a constant expression");
      // The lowest i32 divided by -1 has no i32 quotient; the dividend comes back for division and
      // 0 for the remainder.
      if (!is_u && s->kind == Kind::I32 && x == std::numeric_limits<int32_t>::min() && y == -1)
        return norm(t, 0, op == Op::Div ? x : 0);
      // Truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
      return norm(t, 0, op == Op::Div ? x / y : x % y);
    case Op::And:
      return norm(t, 0, x & y);
    case Op::Or:
      return norm(t, 0, x | y);
    case Op::Xor:
      return norm(t, 0, x ^ y);
    case Op::Shl: {
      // 32-bit types use the low five bits of the count, so a shift by 33 moves one place;
      // abstract ints use six bits.
      uint32_t sh = static_cast<uint32_t>(y) & 31u;
      if (s->kind == Kind::AbstractInt)
        return norm(t, 0, static_cast<int64_t>(static_cast<uint64_t>(x) << (y & 63)));
      return norm(t, 0, static_cast<int64_t>(static_cast<uint64_t>(x) << sh));
    }
    case Op::Shr: {
      // u32 shifts in zeros, while the signed cases below copy the sign bit: -8 >> 1 is -4.
      if (s->kind == Kind::U32)
        return norm(t, 0, static_cast<int64_t>(static_cast<uint32_t>(x) >> (y & 31)));
      if (s->kind == Kind::AbstractInt) return norm(t, 0, x >> (y & 63));
      return norm(t, 0, static_cast<int32_t>(x) >> (y & 31));
    }
    default:
      return std::unexpected("invalid operator for integer operands");
  }
}

}  // namespace

double Value::as_double() const {
  return type->is_float_scalar() ? f : static_cast<double>(i);
}
// A float is truncated toward zero and must lie within the 64-bit integer range.
int64_t Value::as_int() const {
  return type->is_float_scalar() ? static_cast<int64_t>(f) : i;
}

// Gives callers outside the same rounding and wrapping as the folds: an i32 made from 4294967295
// holds -1.
Value make_scalar(const Type* t, double f, int64_t i) {
  return norm(t, f, i);
}

// Returns a copy, or a default Value when `k` is out of range, which includes any index into a
// scalar.
Value element(const Value& v, size_t k) {
  return k < v.elems.size() ? v.elems[k] : Value{};
}

// Builds the whole tree, down to one node per scalar. An array whose n is 0, runtime-sized or
// override-sized, gets no parts.
Value zero_value(TypeTable& types, const Type* t) {
  Value v;
  v.type = t;
  switch (t->kind) {
    case Kind::Vector:
      for (uint32_t k = 0; k < t->n; ++k) v.elems.push_back(zero_value(types, t->elem));
      break;
    case Kind::Matrix:
      // One vector per column, the shape the matrix folds and convert_value expect.
      for (uint32_t k = 0; k < t->n; ++k)
        v.elems.push_back(zero_value(types, types.vec(t->rows, t->elem)));
      break;
    case Kind::Array:
      for (uint32_t k = 0; k < t->n; ++k) v.elems.push_back(zero_value(types, t->elem));
      break;
    case Kind::Struct:
      for (auto& m : t->members) v.elems.push_back(zero_value(types, m.type));
      break;
    default:
      break;
  }
  return v;
}

// Converts scalar by scalar. `to` must have the same shape as `v`, because parts are matched by
// position without a length check.
std::expected<Value, std::string> convert_value(TypeTable& types, const Value& v, const Type* to) {
  // Types are interned, so equal pointers mean nothing needs converting.
  if (v.type == to) return v;
  if (!v.elems.empty()) {
    Value out;
    out.type = to;
    for (size_t k = 0; k < v.elems.size(); ++k) {
      // The target type of part k: a column for matrices, the member's own type for structs,
      // otherwise the shared element type.
      const Type* et = to->kind == Kind::Matrix   ? types.vec(to->rows, to->elem)
                       : to->kind == Kind::Struct ? to->members[k].type
                                                  : to->elem;
      auto e = convert_value(types, v.elems[k], et);
      if (!e) return e;
      out.elems.push_back(std::move(*e));
    }
    return out;
  }
  const Type* from = v.type;
  switch (to->kind) {
    case Kind::F32:
    case Kind::AbstractFloat:
      if (from->kind == Kind::Bool) return norm(to, v.i ? 1.0 : 0.0, 0);
      // A finite abstract float that turns infinite in f32, such as 1e39, is an error; one that
      // only loses digits is rounded.
      if (to->kind == Kind::F32 && from->kind == Kind::AbstractFloat && std::isfinite(v.f) &&
          std::isinf(static_cast<float>(v.f)))
        return std::unexpected(
            fmt::format("value {} does not fit in f32", kelv_data::num::fmt_f64(v.f)));
      return norm(to, v.as_double(), 0);
    case Kind::I32:
      if (from->is_float_scalar()) return norm(to, 0, sat_i32(v.f));
      // Only abstract ints are range-checked. A u32 keeps its bits instead, so 4294967295 becomes
      // -1 in norm, and floats have saturated above.
      if (from->kind == Kind::AbstractInt && (v.i < INT32_MIN || v.i > INT32_MAX))
        return std::unexpected(fmt::format("value {} does not fit in i32", v.i));
      return norm(to, 0, v.i);
    case Kind::U32:
      if (from->is_float_scalar()) return norm(to, 0, sat_u32(v.f));
      // An abstract -1 is refused here, whereas an i32 -1 passes on and wraps to 4294967295.
      if (from->kind == Kind::AbstractInt && (v.i < 0 || v.i > UINT32_MAX))
        return std::unexpected(fmt::format("value {} does not fit in u32", v.i));
      return norm(to, 0, v.i);
    case Kind::AbstractInt:
      return norm(to, 0, v.as_int());
    case Kind::Bool:
      return norm(to, 0, from->is_float_scalar() ? v.f != 0 : v.i != 0);
    default:
      return std::unexpected("invalid conversion");
  }
}

// The result has the operand's type, with the operator applied to each scalar.
std::expected<Value, std::string> fold_unary(TypeTable& types, Op op, const Value& a) {
  return map1(types, a, a.type, [op](const Value& x, const Type* t) -> R {
    switch (op) {
      case Op::Neg:
        // Negation happens in 64 bits, so the lowest i32 does not overflow; norm wraps it back to
        // itself.
        return t->is_float_scalar() ? norm(t, -x.f, 0) : norm(t, 0, -x.i);
      case Op::Not:
        return norm(t, 0, !x.i);
      case Op::BitNot:
        // Complementing sets the upper 32 bits as well, and norm cuts them off: ~0u gives
        // 4294967295.
        return norm(t, 0, ~x.i);
      default:
        return std::unexpected("invalid unary operator");
    }
  });
}

// Products that involve a matrix and no scalar follow linear algebra. Everything else, including
// matrix times scalar and matrix sums, works component by component through map2.
std::expected<Value, std::string> fold_binary(TypeTable& types, Op op, const Value& a,
                                              const Value& b, const Type* result) {
  bool am = a.type->kind == Kind::Matrix, bm = b.type->kind == Kind::Matrix;
  if (op == Op::Mul && (am || bm) && !(am && b.type->is_scalar()) && !(bm && a.type->is_scalar())) {
    const Type* s = am ? a.type->elem : b.type->elem;
    auto dot_col = [&](const Value& col, const Value& vec) {
      double acc = 0;
      // Each product and each sum is rounded to the scalar type on its own, so an f32 result
      // carries f32 rounding at each step, not one rounding at the end.
      for (size_t k = 0; k < col.elems.size(); ++k)
        acc = norm(s, acc + norm(s, col.elems[k].f * vec.elems[k].f, 0).f, 0).f;
      return acc;
    };
    // Row r of the result adds m[c][r] * v[c] over the columns c. With columns (1, 2) and (3, 4),
    // the vector (5, 6) gives 1*5 + 3*6 = 23 and 2*5 + 4*6 = 34.
    auto mat_vec = [&](const Value& m, const Value& v, const Type* rt) {
      Value out;
      out.type = rt;
      for (uint32_t r = 0; r < rt->n; ++r) {
        double acc = 0;
        for (size_t c = 0; c < m.elems.size(); ++c)
          acc = norm(s, acc + norm(s, m.elems[c].elems[r].f * v.elems[c].f, 0).f, 0).f;
        out.elems.push_back(norm(s, acc, 0));
      }
      return out;
    };
    if (am && bm) {
      Value out;
      out.type = result;
      // Each column of the right matrix is multiplied by the left one and becomes a column of the
      // result, so its height is result->rows.
      for (auto& col : b.elems) out.elems.push_back(mat_vec(a, col, types.vec(result->rows, s)));
      return out;
    }
    if (am) return mat_vec(a, b, result);
    Value out;  // vector * matrix: one dot product per column
    out.type = result;
    // With columns (1, 2) and (3, 4), (5, 6) on the left gives 1*5 + 2*6 = 17 and 3*5 + 4*6 = 39.
    for (auto& col : b.elems) out.elems.push_back(norm(s, dot_col(col, a), 0));
    return out;
  }
  return map2(types, a, b, result, [op](const Value& x, const Value& y, const Type* t) {
    return scalar_binary(op, x, y, t);
  });
}

// Picks the constructor form from the target kind and the arguments, converting each part to the
// element type. No arguments means the zero value. Argument counts are not checked here, so the
// caller must have matched them to the type.
std::expected<Value, std::string> fold_construct(TypeTable& types, const Type* to,
                                                 const std::vector<Value>& args) {
  Value out;
  out.type = to;
  if (to->is_scalar()) {
    if (args.empty()) return zero_value(types, to);
    return convert_value(types, args[0], to);
  }
  if (args.empty()) return zero_value(types, to);
  if (to->kind == Kind::Vector) {
    // A single scalar fills every component: vec3(2) is (2, 2, 2).
    if (args.size() == 1 && args[0].type->is_scalar()) {
      auto s = convert_value(types, args[0], to->elem);
      if (!s) return s;
      for (uint32_t k = 0; k < to->n; ++k) out.elems.push_back(*s);
      return out;
    }
    // Scalars and vectors may be mixed and are laid end to end: vec4(vec2(1, 2), 3, 4) gives (1,
    // 2, 3, 4).
    for (auto& a : args) {
      if (a.elems.empty()) {
        auto s = convert_value(types, a, to->elem);
        if (!s) return s;
        out.elems.push_back(*s);
      } else {
        for (auto& e : a.elems) {
          auto s = convert_value(types, e, to->elem);
          if (!s) return s;
          out.elems.push_back(*s);
        }
      }
    }
    return out;
  }
  if (to->kind == Kind::Matrix) {
    const Type* col = types.vec(to->rows, to->elem);
    // One vector per column, each converted as a whole.
    if (args.size() == to->n && args[0].type->kind == Kind::Vector) {
      for (auto& a : args) {
        auto c = convert_value(types, a, col);
        if (!c) return c;
        out.elems.push_back(*c);
      }
      return out;
    }
    if (args.size() == 1 && args[0].type->kind == Kind::Matrix)
      return convert_value(types, args[0], to);
    // Scalars fill column by column: for mat2x2, the arguments 1, 2, 3, 4 give columns (1, 2) and
    // (3, 4). A column is stored only once it is full, so the count must be columns times rows.
    Value c;
    c.type = col;
    for (auto& a : args) {
      auto s = convert_value(types, a, to->elem);
      if (!s) return s;
      c.elems.push_back(*s);
      if (c.elems.size() == to->rows) {
        out.elems.push_back(std::move(c));
        // The old value was moved away, so a fresh one with the column type is needed before the
        // next scalar arrives.
        c = Value{};
        c.type = col;
      }
    }
    return out;
  }
  if (to->kind == Kind::Array || to->kind == Kind::Struct) {
    for (size_t k = 0; k < args.size(); ++k) {
      // Arguments map to members in declaration order, so a struct must not get more arguments
      // than it has members.
      const Type* et = to->kind == Kind::Array ? to->elem : to->members[k].type;
      auto e = convert_value(types, args[k], et);
      if (!e) return e;
      out.elems.push_back(std::move(*e));
    }
    return out;
  }
  return std::unexpected("type is not constructible");
}

// Components of a scalar or vector value.
std::vector<Value> comps(const Value& v) {
  // Presents a scalar as a list of one, so that length, dot and the like need no separate scalar
  // case.
  return v.elems.empty() ? std::vector<Value>{v} : v.elems;
}

// A value of type `t` (scalar or vector) from component doubles or ints.
Value from_comps(const Type* t, const std::vector<double>& f, const std::vector<int64_t>& i) {
  const Type* s = t->kind == Kind::Vector ? t->elem : t;
  size_t n = std::max(f.size(), i.size());
  // The shorter list is padded with zeros, so callers fill one list and leave the other empty;
  // norm then reads the one that suits the type.
  auto one = [&](size_t k) { return norm(s, k < f.size() ? f[k] : 0, k < i.size() ? i[k] : 0); };
  if (t->kind != Kind::Vector) return one(0);
  Value v;
  v.type = t;
  for (size_t k = 0; k < n; ++k) v.elems.push_back(one(k));
  return v;
}

// Geometric and selection built-ins over constant scalars and vectors;
// unexpected("") when `name` is not one of them.
std::expected<Value, std::string> fold_geometry(TypeTable& types, const std::string& name,
                                                const std::vector<Value>& args,
                                                const Type* result) {
  (void)types;
  size_t n = args.size();
  // Sums in double without rounding in between; the callers round the final result once.
  auto dot = [](const std::vector<Value>& a, const std::vector<Value>& b) {
    double s = 0;
    for (size_t k = 0; k < a.size(); ++k) s += a[k].f * b[k].f;
    return s;
  };
  auto fvec = [](const Value& v) {
    std::vector<double> out;
    for (const Value& c : comps(v)) out.push_back(c.f);
    return out;
  };
  if (n == 2 && name == "dot") {
    auto a = comps(args[0]), b = comps(args[1]);
    if (result->is_float_scalar()) return norm(result, dot(a, b), 0);
    // Integer components live in the other field, so they need a sum of their own.
    int64_t s = 0;
    for (size_t k = 0; k < a.size(); ++k) s += a[k].i * b[k].i;
    return norm(result, 0, s);
  }
  if (n == 1 && name == "length")
    return norm(result, std::sqrt(dot(comps(args[0]), comps(args[0]))), 0);
  if (n == 2 && name == "distance") {
    auto a = fvec(args[0]), b = fvec(args[1]);
    double s = 0;
    for (size_t k = 0; k < a.size(); ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return norm(result, std::sqrt(s), 0);
  }
  if (n == 1 && name == "normalize") {
    auto a = fvec(args[0]);
    // The length is taken before any component changes; (3, 4) has length 5 and gives (0.6, 0.8).
    double len = std::sqrt(dot(comps(args[0]), comps(args[0])));
    for (double& x : a) x /= len;
    return from_comps(result, a, {});
  }
  if (n == 2 && name == "cross") {
    auto a = fvec(args[0]), b = fvec(args[1]);
    // Reads components 0 to 2 without a check, so both arguments must have three: (1, 0, 0) and
    // (0, 1, 0) give (0, 0, 1).
    return from_comps(
        result, {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]},
        {});
  }
  if (n == 2 && name == "reflect") {
    auto a = fvec(args[0]), b = fvec(args[1]);
    // The second argument is the normal and is used as given, without being normalized: (1, -1) on
    // normal (0, 1) has d = -1 and gives (1, 1).
    double d = dot(comps(args[1]), comps(args[0]));
    for (size_t k = 0; k < a.size(); ++k) a[k] -= 2 * d * b[k];
    return from_comps(result, a, {});
  }
  // Component-wise, scalars broadcast to the result's width.
  size_t width = result->kind == Kind::Vector ? result->n : 1;
  // Component k of an argument; a scalar argument answers with itself for every k.
  auto at = [&](size_t arg, size_t k) {
    const Value& v = args[arg];
    return v.elems.empty() ? v : v.elems[k];
  };
  // Calls `fn` once per component. Each call must push exactly one number, into `f` or `i` to suit
  // the result type, or later components would shift.
  auto each = [&](auto fn) {
    std::vector<double> f;
    std::vector<int64_t> i;
    for (size_t k = 0; k < width; ++k) fn(k, f, i);
    return from_comps(result, f, i);
  };
  if (n == 1 && name == "sign")
    return each([&](size_t k, auto& f, auto& i) {
      Value x = at(0, k);
      if (result->scalar()->is_float_scalar())
        f.push_back(x.f > 0 ? 1.0 : x.f < 0 ? -1.0 : 0.0);
      else
        i.push_back(x.i > 0 ? 1 : x.i < 0 ? -1 : 0);
    });
  // The edge comes first and counts as reached: step(0.5, 0.5) is 1.
  if (n == 2 && name == "step")
    return each([&](size_t k, auto& f, auto&) { f.push_back(at(1, k).f >= at(0, k).f ? 1 : 0); });
  if (n == 2 && name == "atan2")
    return each([&](size_t k, auto& f, auto&) { f.push_back(std::atan2(at(0, k).f, at(1, k).f)); });
  if (n == 3 && name == "fma")
    return each(
        [&](size_t k, auto& f, auto&) { f.push_back(at(0, k).f * at(1, k).f + at(2, k).f); });
  if (n == 3 && name == "mix")
    return each([&](size_t k, auto& f, auto&) {
      double a = at(0, k).f, b = at(1, k).f, t = at(2, k).f;
      // The factor is not clamped, so values outside 0 to 1 extrapolate. mix(2, 10, 0.25) is 1.5 +
      // 2.5 = 4.
      f.push_back(a * (1 - t) + b * t);
    });
  if (n == 3 && name == "smoothstep")
    return each([&](size_t k, auto& f, auto&) {
      double lo = at(0, k).f, hi = at(1, k).f;
      // Clamping the position makes the curve flat outside the edges. With edges 0 and 2, x = 0.5
      // gives t = 0.25 and the result 0.0625 * 2.5 = 0.15625.
      double t = std::fmin(std::fmax((at(2, k).f - lo) / (hi - lo), 0.0), 1.0);
      f.push_back(t * t * (3 - 2 * t));
    });
  if (n == 3 && name == "select") {
    Value out;
    out.type = result;
    // The value for false comes first. With a scalar condition a whole argument is returned as it
    // is, so it must already have the result type.
    if (args[2].elems.empty()) return args[2].as_bool() ? args[1] : args[0];
    for (size_t k = 0; k < width; ++k)
      out.elems.push_back(args[2].elems[k].as_bool() ? at(1, k) : at(0, k));
    return out;
  }
  if (n == 1 && (name == "all" || name == "any")) {
    bool all = true, any = false;
    for (const Value& c : comps(args[0])) {
      all = all && c.as_bool();
      any = any || c.as_bool();
    }
    return norm(result, 0, name == "all" ? all : any);
  }
  // The empty text tells fold_builtin to go on looking.
  return std::unexpected(std::string());
}

std::expected<Value, std::string> fold_builtin(TypeTable& types, const std::string& name,
                                               const std::vector<Value>& args, const Type* result) {
  // Reads the float field of each component, so arguments must have been converted to a float type
  // beforehand.
  auto f1 = [&](double (*fn)(double)) {
    return map1(types, args[0], result,
                [fn](const Value& x, const Type* t) -> R { return norm(t, fn(x.f), 0); });
  };
  auto n = args.size();
  if (n == 1) {
    if (name == "sqrt") return f1([](double x) { return std::sqrt(x); });
    if (name == "sin") return f1([](double x) { return std::sin(x); });
    if (name == "cos") return f1([](double x) { return std::cos(x); });
    if (name == "tan") return f1([](double x) { return std::tan(x); });
    if (name == "asin") return f1([](double x) { return std::asin(x); });
    if (name == "acos") return f1([](double x) { return std::acos(x); });
    if (name == "atan") return f1([](double x) { return std::atan(x); });
    if (name == "sinh") return f1([](double x) { return std::sinh(x); });
    if (name == "cosh") return f1([](double x) { return std::cosh(x); });
    if (name == "tanh") return f1([](double x) { return std::tanh(x); });
    if (name == "asinh") return f1([](double x) { return std::asinh(x); });
    if (name == "acosh") return f1([](double x) { return std::acosh(x); });
    if (name == "atanh") return f1([](double x) { return std::atanh(x); });
    if (name == "exp") return f1([](double x) { return std::exp(x); });
    if (name == "exp2") return f1([](double x) { return std::exp2(x); });
    if (name == "log") return f1([](double x) { return std::log(x); });
    if (name == "log2") return f1([](double x) { return std::log2(x); });
    if (name == "floor") return f1([](double x) { return std::floor(x); });
    if (name == "ceil") return f1([](double x) { return std::ceil(x); });
    if (name == "trunc") return f1([](double x) { return std::trunc(x); });
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    // std::round would move them away from zero.
    if (name == "round") return f1([](double x) { return std::nearbyint(x); });
    // Subtracting the floor keeps negative input non-negative: -0.25 gives 0.75.
    if (name == "fract") return f1([](double x) { return x - std::floor(x); });
    if (name == "radians") return f1([](double x) { return x * 0.017453292519943295; });
    if (name == "degrees") return f1([](double x) { return x * 57.29577951308232; });
    if (name == "inverseSqrt") return f1([](double x) { return 1.0 / std::sqrt(x); });
    if (name == "saturate") return f1([](double x) { return std::fmin(std::fmax(x, 0.0), 1.0); });
    if (name == "abs")
      return map1(types, args[0], result, [](const Value& x, const Type* t) -> R {
        return t->is_float_scalar() ? norm(t, std::fabs(x.f), 0) : norm(t, 0, x.i < 0 ? -x.i : x.i);
      });
  }
  if (n == 2 && (name == "min" || name == "max")) {
    bool mx = name == "max";
    return map2(types, args[0], args[1], result,
                [mx](const Value& x, const Value& y, const Type* t) -> R {
                  // fmax and fmin return the other operand when one is NaN.
                  if (t->is_float_scalar())
                    return norm(t, mx ? std::fmax(x.f, y.f) : std::fmin(x.f, y.f), 0);
                  return norm(t, 0, mx ? std::max(x.i, y.i) : std::min(x.i, y.i));
                });
  }
  if (n == 2 && name == "pow")
    return map2(types, args[0], args[1], result,
                [](const Value& x, const Value& y, const Type* t) -> R {
                  return norm(t, std::pow(x.f, y.f), 0);
                });
  // A value or an error with text is final; an empty error falls through to the names below.
  if (auto v = fold_geometry(types, name, args, result); v || !v.error().empty()) return v;
  if (n == 3 && name == "clamp") {
    // Applied as min(max(x, low), high), so the upper bound wins if the bounds are reversed:
    // clamp(5, 8, 3) gives 3.
    auto lo = fold_builtin(types, "max", {args[0], args[1]}, result);
    if (!lo) return lo;
    return fold_builtin(types, "min", {*lo, args[2]}, result);
  }
  return std::unexpected(std::string());
}

}  // namespace gpu::wgsl
