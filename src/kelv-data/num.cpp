/*
 * Converts numbers to text and back by fixed rules that the public functions share through three
 * templates, one for formatting, one for integers and one for floats. Both parsers split off the
 * sign, check the syntax themselves and only then call from_chars, which accepts more forms than
 * are wanted here. Text that breaks the rules gives an empty optional, never a partial value.
 */
#include "kelv-data/num.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace kelv_data::num {
namespace {

template <std::floating_point F>
std::string fmt_float(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Fixed notation without a precision is the shortest form that round-trips.
  char buf[400];
  // The longest outputs are tiny values: 5e-324 is written as "0.", 323 zeros and a 5, which makes
  // 326 characters. Negative zero comes out as "-0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc{}) return "NaN";  // cannot happen: the buffer fits any double
  return std::string(buf, end);
}

// Splits an optional sign off; reports whether it was '-'.
bool take_sign(std::string_view& s, bool allow_plus, bool allow_minus, bool& ok) {
  // Callers must test ok before they use the result, because a refused sign is still removed. Only
  // one sign is taken, so "--5" leaves "-5", which the digit checks then reject.
  ok = true;
  if (s.empty()) return false;
  if (s[0] == '+') {
    ok = allow_plus;
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    ok = allow_minus;
    s.remove_prefix(1);
    return true;
  }
  return false;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

template <std::integral I>
std::optional<I> parse_int(std::string_view s, bool allow_plus) {
  bool ok = false;
  std::string_view body = s;
  bool neg = take_sign(body, allow_plus, std::is_signed_v<I>, ok);
  // from_chars stops quietly at the first character it cannot use, so the whole text is checked
  // first. This also rejects an empty text and a lone sign.
  if (!ok || !all_digits(body)) return std::nullopt;
  // from_chars takes the '-' itself; parse from the minus sign for negatives.
  std::string_view text = neg ? std::string_view(body.data() - 1, body.size() + 1) : body;
  I v{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Out-of-range values end here: 4294967296 is all digits but too large for a uint32_t.
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

bool is_word_ci(std::string_view s, std::string_view word) {
  return eq_ignore_ascii_case(s, word);
}

// Checks the decimal syntax of the Part's number form (after the sign).
bool decimal_syntax(std::string_view s) {
  size_t i = 0, n = s.size();
  size_t int_digits = 0, frac_digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass while "." does not.
  if (int_digits + frac_digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

template <std::floating_point F>
std::optional<F> parse_float(std::string_view s) {
  bool ok = false;
  std::string_view body = s;
  // The sign is taken off here because from_chars does not accept a leading plus.
  bool neg = take_sign(body, true, true, ok);
  if (!ok) return std::nullopt;
  if (is_word_ci(body, "inf") || is_word_ci(body, "infinity")) {
    F inf = std::numeric_limits<F>::infinity();
    return neg ? -inf : inf;
  }
  if (is_word_ci(body, "nan")) {
    F nan = std::numeric_limits<F>::quiet_NaN();
    return neg ? -nan : nan;
  }
  // Needed before from_chars, which would also read forms such as "nan(1)".
  if (!decimal_syntax(body)) return std::nullopt;
  F v{};
  auto [ptr, ec] =
      std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // from_chars leaves v untouched in this case, so the limit has to come from elsewhere: 1e999
  // becomes infinity and 1e-999 zero. The copy supplies the terminating NUL that a string_view
  // lacks.
  if (ec == std::errc::result_out_of_range) {
    // Overflow to infinity or underflow to zero: strtod/strtof in the C locale
    // give the correctly rounded limit value.
    std::string copy(body);
    errno = 0;
    if constexpr (std::is_same_v<F, float>)
      v = std::strtof(copy.c_str(), nullptr);
    else
      v = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc{} || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // Negating last keeps the sign of zero and of infinity, so "-0" gives negative zero.
  return neg ? -v : v;
}

}  // namespace

// Formats as a float without widening: 0.1f gives "0.1", where the same value as a double would
// need many more digits.
std::string fmt_f32(float v) {
  return fmt_float(v);
}
std::string fmt_f64(double v) {
  return fmt_float(v);
}

std::optional<int64_t> parse_i64(std::string_view s, bool allow_plus) {
  return parse_int<int64_t>(s, allow_plus);
}
// The unsigned parsers refuse any minus sign, even in "-0".
std::optional<uint64_t> parse_u64(std::string_view s, bool allow_plus) {
  return parse_int<uint64_t>(s, allow_plus);
}
std::optional<int32_t> parse_i32(std::string_view s, bool allow_plus) {
  return parse_int<int32_t>(s, allow_plus);
}
std::optional<uint32_t> parse_u32(std::string_view s, bool allow_plus) {
  return parse_int<uint32_t>(s, allow_plus);
}

// Rounds straight to float, not by way of double. The range differs too: "1e39" is infinity here
// but finite in parse_f64.
std::optional<float> parse_f32(std::string_view s) {
  return parse_float<float>(s);
}
std::optional<double> parse_f64(std::string_view s) {
  return parse_float<double>(s);
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
  // Equal lengths are also what keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace kelv_data::num
