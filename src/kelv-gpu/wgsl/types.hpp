#pragma once
// WGSL types, interned so that equal types are the same pointer, and the
// host-shareable memory layout (alignment, size, member offsets) that the
// uniform and storage address spaces give them.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace gpu::wgsl {

struct Decl;
struct Expr;

enum class Kind : uint8_t {
  Void,
  Bool,
  I32,
  U32,
  F32,
  AbstractInt,
  AbstractFloat,
  Vector,
  Matrix,
  Array,
  Struct,
  Atomic,
  Pointer,
  Texture,
  Sampler,
};

enum class TexKind : uint8_t {
  T1d,
  T2d,
  T2dArray,
  T3d,
  Cube,
  CubeArray,
  Multisampled2d,
  Depth2d,
  Depth2dArray,
  DepthCube,
  DepthCubeArray,
  DepthMultisampled2d,
  Storage1d,
  Storage2d,
  Storage2dArray,
  Storage3d,
};

// Texture kinds with an array layer coordinate.
inline bool is_arrayed(TexKind k) {
  return k == TexKind::T2dArray || k == TexKind::CubeArray || k == TexKind::Depth2dArray ||
         k == TexKind::DepthCubeArray || k == TexKind::Storage2dArray;
}
inline bool is_cube(TexKind k) {
  return k == TexKind::Cube || k == TexKind::CubeArray || k == TexKind::DepthCube ||
         k == TexKind::DepthCubeArray;
}
inline bool is_ms(TexKind k) {
  return k == TexKind::Multisampled2d || k == TexKind::DepthMultisampled2d;
}
// Components of the texture coordinate (without the array layer).
inline uint32_t coord_dims(TexKind k) {
  switch (k) {
    case TexKind::T1d:
    case TexKind::Storage1d:
      return 1;
    case TexKind::T3d:
    case TexKind::Cube:
    case TexKind::CubeArray:
    case TexKind::DepthCube:
    case TexKind::DepthCubeArray:
    case TexKind::Storage3d:
      return 3;
    default:
      return 2;
  }
}

struct StructMember {
  std::string name;
  const struct Type* type = nullptr;
  uint32_t offset = 0;  // byte offset in the host-shareable layout
  uint32_t size = 0;    // bytes the member occupies (its @size or its type's size)
  uint32_t align = 0;
};

struct Type {
  Kind kind = Kind::Void;
  const Type* elem = nullptr;  // Vector/Matrix/Array/Atomic/Pointer element, Texture sampled type
  uint32_t n = 0;              // Vector width, Matrix columns, Array length (0 = runtime-sized)
  uint32_t rows = 0;           // Matrix rows
  const Expr* count_expr = nullptr;  // Array sized by an override expression (n is 0 then)
  // Struct
  std::string name;
  std::vector<StructMember> members;
  const Decl* decl = nullptr;
  uint32_t struct_align = 0;
  uint32_t struct_size = 0;
  // Pointer
  std::string space;
  std::string access;
  // Texture / Sampler
  TexKind tex = TexKind::T2d;
  std::string texel_format;  // storage textures
  bool comparison = false;   // sampler_comparison

  bool is_scalar() const {
    return kind == Kind::Bool || kind == Kind::I32 || kind == Kind::U32 || kind == Kind::F32 ||
           kind == Kind::AbstractInt || kind == Kind::AbstractFloat;
  }
  bool is_abstract() const;    // abstract scalar, or composite of one
  const Type* scalar() const;  // element scalar of a scalar/vector/matrix/array
  bool is_float_scalar() const { return kind == Kind::F32 || kind == Kind::AbstractFloat; }
  bool is_int_scalar() const {
    return kind == Kind::I32 || kind == Kind::U32 || kind == Kind::AbstractInt;
  }
  bool is_depth() const {
    return tex == TexKind::Depth2d || tex == TexKind::Depth2dArray || tex == TexKind::DepthCube ||
           tex == TexKind::DepthCubeArray || tex == TexKind::DepthMultisampled2d;
  }
  bool is_storage_texture() const { return tex >= TexKind::Storage1d; }
  bool is_runtime_array() const { return kind == Kind::Array && n == 0 && !count_expr; }
  bool is_constructible() const;
  bool is_host_shareable() const;
};

// Owns every type of one module and hands out one pointer per distinct type.
class TypeTable {
 public:
  TypeTable();
  const Type* void_t() const { return void_; }
  const Type* bool_t() const { return bool_; }
  const Type* i32() const { return i32_; }
  const Type* u32() const { return u32_; }
  const Type* f32() const { return f32_; }
  const Type* abstract_int() const { return aint_; }
  const Type* abstract_float() const { return afloat_; }
  const Type* vec(uint32_t n, const Type* elem);
  const Type* mat(uint32_t cols, uint32_t rows, const Type* elem);
  const Type* array(const Type* elem, uint32_t n, const Expr* count_expr = nullptr);
  const Type* atomic(const Type* elem);
  const Type* ptr(const std::string& space, const Type* elem, const std::string& access);
  const Type* texture(TexKind k, const Type* sampled, const std::string& format = {},
                      const std::string& access = {});
  const Type* sampler(bool comparison);
  Type* new_struct(const std::string& name, const Decl* decl);
  // The same shape with every abstract scalar replaced by its concrete
  // default (abstract int -> i32, abstract float -> f32).
  const Type* concretize(const Type* t);
  // `t` with its scalar replaced by `s` (vectors, matrices, arrays keep their shape).
  const Type* with_scalar(const Type* t, const Type* s);

 private:
  const Type* intern(Type t);
  using Key = std::tuple<Kind, const Type*, uint32_t, uint32_t, const Expr*, std::string,
                         std::string, TexKind, std::string, bool>;
  std::deque<Type> types_;
  std::map<Key, const Type*> index_;
  const Type* void_;
  const Type* bool_;
  const Type* i32_;
  const Type* u32_;
  const Type* f32_;
  const Type* aint_;
  const Type* afloat_;
};

// WGSL spelling of a type, for messages.
std::string type_name(const Type* t);

// Host-shareable layout of a type. Runtime-sized arrays report the stride as
// their size. Returns nothing for types that have no layout.
uint32_t align_of(const Type* t);
uint32_t size_of(const Type* t);
uint32_t array_stride(const Type* array_type);

// Number of scalars in a value of the type (runtime-sized and
// override-sized arrays count one element). Bounds constant folding.
uint64_t scalar_count(const Type* t);
inline constexpr uint64_t MAX_FOLDED_SCALARS = 4096;

}  // namespace gpu::wgsl
