#pragma once
// Number conventions shared by every module: the one float-to-text form used in
// messages and text files, saturating float-to-integer conversion, and strict
// text-to-number parsers.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kelv_data::num {

// Shortest decimal digits that read back to the same value, never an exponent:
// 1e20 -> "100000000000000000000", 5 -> "5", 0.1f -> "0.1", NaN -> "NaN",
// infinities -> "inf" / "-inf".
std::string fmt_f32(float v);
std::string fmt_f64(double v);

// Float to integer: truncates toward zero and saturates at the integer type's
// range; NaN gives 0.
template <std::integral I, std::floating_point F>
constexpr I sat_cast(F v) {
  if (std::isnan(v)) return 0;
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  // max() may not be representable in F; 2^digits is, and is one above it.
  constexpr F hi_excl = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi_excl) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// Strict integer parsers: optional sign ('+' only where allow_plus is set;
// '-' only for signed kinds), then one or more decimal digits, nothing else,
// within the type's range.
std::optional<int64_t> parse_i64(std::string_view s, bool allow_plus = true);
std::optional<uint64_t> parse_u64(std::string_view s, bool allow_plus = true);
std::optional<int32_t> parse_i32(std::string_view s, bool allow_plus = true);
std::optional<uint32_t> parse_u32(std::string_view s, bool allow_plus = true);

// Strict float parser: optional sign, decimal digits with an optional point
// (digits on at least one side), optional exponent; or inf / infinity / nan in
// any letter case with an optional sign. The whole text must be the number.
// The result is the float nearest to the decimal value (overflow gives an
// infinity, underflow zero). Hexadecimal floats are refused.
std::optional<float> parse_f32(std::string_view s);
std::optional<double> parse_f64(std::string_view s);

// ASCII-only case folding and comparison (every byte above 0x7f compares exactly).
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace kelv_data::num
