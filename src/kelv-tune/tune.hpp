#pragma once
// Tunables: named, documented constants whose values live in process-wide
// cells that can be changed while the program runs.
//
// Declaring one (one line, in a .cpp file, beside the code that reads it):
//
//   namespace kelv_sim::car {
//
//   // Longest physics substep; a longer tick is split into equal substeps.
//   // range: 0.001..0.05
//   // unit: s
//   // applies: restart
//   // area: Camera & drive/Views
//   KELV_TUNABLE_F32(MAX_STEP, 1.0f / 120.0f);
//
//   // Most substeps one tick may take.
//   // range: 1..40
//   KELV_TUNABLE_USIZE(MAX_STEPS, 12);
//
// and reading it where it is used:   float step = tune::load_f32(MAX_STEP);
// (with `namespace tune = kelv_tune::tune;`). Rules the build checks:
//
// - The declaration starts its line (it may run over several), in a .cpp file
//   of a library that the program's registry scans (see kelv_registry() in
//   cmake/kelv_registry.cmake). The macro is the only way to declare a cell.
// - The module path is the namespace opened by the nearest `namespace a::b {`
//   line above the declaration; write the module's namespace in that one-line
//   form. The key is that path, "::" and the name ("kelv_sim::car::MAX_STEPS").
//   The generated registry refers to the cell by that qualified name, so a
//   cell in another namespace (or an anonymous one) fails to link.
// - The line comments directly above are the documentation: description
//   lines, then "range: LO..HI" (required: two decimal numbers, LO <= HI), then
//   optionally "unit: ...", "applies: restart" or "applies: reload" (the value
//   is read when its consumer is built or rebuilt and kept there) and
//   "area: Group/Page". A missing or malformed range, or a key declared twice,
//   stops the build.
// - Another file of the same module that reads the cell declares it with
//   `extern kelv_tune::tune::F32Cell MAX_STEP;` (in the module's header).
//
// Cells are constant-initialised (constinit): they hold their defaults before
// the first instruction of the program runs. A read is one relaxed atomic load
// from a fixed address: no lookup, no lock. A reader may see the old or the
// new value of a cell being changed, never a mix; no order between different
// cells is promised.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace kelv_tune::tune {

// One cell per value type. `current` is the value in use; `reference` is the
// value it is compared with and reverted to (the declared default until
// Tunable::make_default re-bases it).
template <typename T>
struct Cell {
  static_assert(std::atomic<T>::is_always_lock_free);
  std::atomic<T> current;
  std::atomic<T> reference;
  constexpr explicit Cell(T v) noexcept : current(v), reference(v) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
};
using F32Cell = Cell<float>;
using F64Cell = Cell<double>;
using UsizeCell = Cell<uint64_t>;

inline float load_f32(const F32Cell& c) {
  return c.current.load(std::memory_order_relaxed);
}
inline void store_f32(F32Cell& c, float v) {
  c.current.store(v, std::memory_order_relaxed);
}
inline double load_f64(const F64Cell& c) {
  return c.current.load(std::memory_order_relaxed);
}
inline void store_f64(F64Cell& c, double v) {
  c.current.store(v, std::memory_order_relaxed);
}
inline uint64_t load_usize(const UsizeCell& c) {
  return c.current.load(std::memory_order_relaxed);
}
inline void store_usize(UsizeCell& c, uint64_t v) {
  c.current.store(v, std::memory_order_relaxed);
}

// The descriptive head of a tunable.
struct TunableInfo {
  std::string_view name;  // upper snake case: "MAX_STEPS"
  std::string_view file;  // from the repository root, '\\'-separated: "src\\kelv-sim\\car.cpp"
  std::string_view module_path;  // "kelv_sim::car"
  std::string_view doc;          // " line\n" per documentation line (each starts with a space)
};

enum class ValueType : uint8_t { F32, F64, Usize };

// How the registry sees a tunable, whatever its value type: the head and the
// cell it describes. Records are immutable; the operations change the cell.
class Tunable {
 public:
  constexpr Tunable(TunableInfo info, F32Cell& c)
      : info_(info), type_(ValueType::F32), cell_{.f32 = &c} {}
  constexpr Tunable(TunableInfo info, F64Cell& c)
      : info_(info), type_(ValueType::F64), cell_{.f64 = &c} {}
  constexpr Tunable(TunableInfo info, UsizeCell& c)
      : info_(info), type_(ValueType::Usize), cell_{.usize = &c} {}

  const TunableInfo& info() const { return info_; }
  ValueType value_type() const { return type_; }
  // 0 for the floating-point kinds (f32, f64), 1 for the integer kind (usize).
  uint8_t kind() const { return type_ == ValueType::Usize ? 1 : 0; }
  // current as f64: an f32 widens exactly, a usize goes to the nearest f64.
  double get() const;
  // Stores x: f32 rounds to nearest; usize rounds half away from zero, then
  // saturates (NaN and negatives give 0, too large gives the largest usize).
  void set(double x) const;
  // reference as f64, converted like get(). (`default` is a C++ keyword.)
  double default_value() const;
  // reference = current.
  void make_default() const;
  // current != reference: f32/f64 in their own type (NaN on either side counts
  // as changed); usize after conversion to f64.
  bool changed() const;
  // current = reference.
  void revert() const;

 private:
  TunableInfo info_;
  ValueType type_;
  union {
    F32Cell* f32;
    F64Cell* f64;
    UsizeCell* usize;
  } cell_;
};

// A registry: every tunable of a program, in no meaningful order.
using Registry = std::span<const Tunable>;

// The documented range "range: LO..HI" of a doc text (the first line that
// starts with "range:" after its leading space); nothing when it is missing or
// its bounds are not two decimal numbers with LO <= HI.
std::optional<std::pair<double, double>> doc_range(std::string_view doc);

// x kept within lo..hi, safe for any input: max(x, lo) then min(.., hi), where
// max and min ignore a NaN operand. So a NaN x gives lo (or hi when lo is NaN
// too), a NaN bound bounds nothing, and when lo > hi the result is hi. Use this
// (never std::clamp) to bound a value by tunable bounds, which users can set
// in any order.
float clamp_f32(float x, float lo, float hi);
double clamp_f64(double x, double lo, double hi);

}  // namespace kelv_tune::tune

// Declares a tunable cell with its default (see the top of this file). The
// default is a constant expression of the cell's type.
// clang-format off
#define KELV_TUNABLE_F32(NAME, ...) constinit ::kelv_tune::tune::F32Cell NAME{__VA_ARGS__}
#define KELV_TUNABLE_F64(NAME, ...) constinit ::kelv_tune::tune::F64Cell NAME{__VA_ARGS__}
#define KELV_TUNABLE_USIZE(NAME, ...) constinit ::kelv_tune::tune::UsizeCell NAME{__VA_ARGS__}
// clang-format on
