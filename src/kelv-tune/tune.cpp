/*
 * Gives tunables of three value types one double-based interface, parses their documented range
 * and bounds values by tunable limits. The type tag set by each Tunable constructor selects the
 * union member to use, so every operation switches on it before touching the cell. Set and revert
 * change the current value, make_default changes the reference, and changed compares the two.
 * Range checking is left to callers, which get the bounds from doc_range.
 */
#include "kelv-tune/tune.hpp"

#include <cmath>
#include <limits>

#include "kelv-data/num.hpp"

namespace kelv_tune::tune {
namespace {

// Each load or store is atomic by itself and orders nothing else. Copying between current and
// reference is therefore two separate steps, not one exchange.
constexpr auto RELAXED = std::memory_order_relaxed;

// Round half away from zero, then saturate into 0..UINT64_MAX; NaN gives 0.
uint64_t to_usize(double x) {
  double r = std::round(x);
  // The negated test catches NaN along with zero and negatives: -0.4 rounds to -0 and gives 0,
  // while 2.5 rounds to 3 and goes on.
  if (!(r > 0)) return 0;
  // UINT64_MAX has no exact double and would round up to 2^64, so the limit is 2^64 itself.
  // Converting a double that large to uint64_t is undefined, hence the test before the cast.
  constexpr double two_pow_64 = 18446744073709551616.0;
  if (r >= two_pow_64) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(r);
}

// A decimal bound of a range line: optional '-', digits, optional fraction.
std::optional<double> decimal(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && body[0] == '-') body.remove_prefix(1);
  size_t digits = 0;
  bool point = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // Rejects "", "-" and ".". The character check above also keeps out "inf", "nan" and exponents,
  // which a bound may not use.
  if (digits == 0) return std::nullopt;
  return kelv_data::num::parse_f64(s);
}

}  // namespace

double Tunable::get() const {
  switch (type_) {
    case ValueType::F32:
      return cell_.f32->current.load(RELAXED);
    case ValueType::F64:
      return cell_.f64->current.load(RELAXED);
    case ValueType::Usize:
      return static_cast<double>(cell_.usize->current.load(RELAXED));
  }
  // Reached only if type_ holds none of the enumerators.
  return 0;
}

void Tunable::set(double x) const {
  switch (type_) {
    case ValueType::F32:
      // Narrowing means get() may not return x exactly: 0.1 reads back as about 0.1000000015.
      cell_.f32->current.store(static_cast<float>(x), RELAXED);
      break;
    case ValueType::F64:
      cell_.f64->current.store(x, RELAXED);
      break;
    case ValueType::Usize:
      cell_.usize->current.store(to_usize(x), RELAXED);
      break;
  }
}

double Tunable::default_value() const {
  switch (type_) {
    case ValueType::F32:
      return cell_.f32->reference.load(RELAXED);
    case ValueType::F64:
      return cell_.f64->reference.load(RELAXED);
    case ValueType::Usize:
      return static_cast<double>(cell_.usize->reference.load(RELAXED));
  }
  return 0;
}

void Tunable::make_default() const {
  switch (type_) {
    case ValueType::F32:
      cell_.f32->reference.store(cell_.f32->current.load(RELAXED), RELAXED);
      break;
    case ValueType::F64:
      cell_.f64->reference.store(cell_.f64->current.load(RELAXED), RELAXED);
      break;
    case ValueType::Usize:
      cell_.usize->reference.store(cell_.usize->current.load(RELAXED), RELAXED);
      break;
  }
}

bool Tunable::changed() const {
  switch (type_) {
    case ValueType::F32:
      return cell_.f32->current.load(RELAXED) != cell_.f32->reference.load(RELAXED);
    case ValueType::F64:
      return cell_.f64->current.load(RELAXED) != cell_.f64->reference.load(RELAXED);
    case ValueType::Usize:
      // Compares what get() and default_value() would show, so integers that share a double count
      // as equal: 9007199254740993 against 9007199254740992 is not a change.
      return static_cast<double>(cell_.usize->current.load(RELAXED)) !=
             static_cast<double>(cell_.usize->reference.load(RELAXED));
  }
  return false;
}

void Tunable::revert() const {
  switch (type_) {
    case ValueType::F32:
      cell_.f32->current.store(cell_.f32->reference.load(RELAXED), RELAXED);
      break;
    case ValueType::F64:
      cell_.f64->current.store(cell_.f64->reference.load(RELAXED), RELAXED);
      break;
    case ValueType::Usize:
      cell_.usize->current.store(cell_.usize->reference.load(RELAXED), RELAXED);
      break;
  }
}

std::optional<std::pair<double, double>> doc_range(std::string_view doc) {
  constexpr std::string_view key = "range:";
  while (!doc.empty()) {
    size_t nl = doc.find('\n');
    std::string_view line = doc.substr(0, nl);
    // Steps to the next line before this one is examined, so the continue below cannot loop
    // forever; the last line may lack a line feed.
    doc = nl == std::string_view::npos ? std::string_view{} : doc.substr(nl + 1);
    if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    // The lower bound may be negative, so split at the first ".." after its
    // first character.
    size_t dots = line.find("..", 1);
    // The first "range:" line decides: a malformed one ends the search, even if a valid one
    // follows.
    if (dots == std::string_view::npos) return std::nullopt;
    // For "-5..-1" dots is 2, which gives -5 and -1.
    auto lo = decimal(line.substr(0, dots));
    auto hi = decimal(line.substr(dots + 2));
    if (!lo || !hi || *lo > *hi) return std::nullopt;
    return std::pair{*lo, *hi};
  }
  return std::nullopt;
}

// fmax/fmin ignore a NaN operand, so a NaN x takes lo and a NaN bound is no bound.
float clamp_f32(float x, float lo, float hi) {
  // The upper bound is applied last and wins when the bounds cross: x = 5 with lo = 8 and hi = 3
  // goes to 8, then to 3.
  return std::fmin(std::fmax(x, lo), hi);
}
double clamp_f64(double x, double lo, double hi) {
  return std::fmin(std::fmax(x, lo), hi);
}

}  // namespace kelv_tune::tune
