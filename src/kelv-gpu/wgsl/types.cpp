/*
 * Builds WGSL types and answers questions about their shape, spelling and memory layout. The
 * factories fill in a Type and pass it to intern, which returns the stored one when an equal type
 * exists, so callers compare types by pointer. Scalars are made once in the constructor, and
 * structs are distinct on each request; neither goes through the index. The layout functions
 * recurse through the element type and end at a scalar or at the alignment and size stored on a
 * struct, which must be set before anyone asks.
 */
#include "kelv-gpu/wgsl/types.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace gpu::wgsl {

// Looks through vectors, matrices and arrays only; a struct, atomic or pointer counts as concrete.
bool Type::is_abstract() const {
  if (kind == Kind::AbstractInt || kind == Kind::AbstractFloat) return true;
  if (kind == Kind::Vector || kind == Kind::Matrix || kind == Kind::Array)
    return elem->is_abstract();
  return false;
}

// Descends to the innermost scalar, so array<vec3<f32>, 2> gives f32. Returns null for structs,
// pointers, textures, samplers and void, which callers must expect.
const Type* Type::scalar() const {
  if (is_scalar()) return this;
  if (kind == Kind::Vector || kind == Kind::Matrix || kind == Kind::Array || kind == Kind::Atomic)
    return elem->scalar();
  return nullptr;
}

bool Type::is_constructible() const {
  switch (kind) {
    case Kind::Bool:
    case Kind::I32:
    case Kind::U32:
    case Kind::F32:
    case Kind::AbstractInt:
    case Kind::AbstractFloat:
    case Kind::Vector:
    case Kind::Matrix:
      return true;
    case Kind::Array:
      // Needs a length known now: n is 0 for runtime-sized arrays, and count_expr marks
      // override-sized ones.
      return n != 0 && !count_expr && elem->is_constructible();
    case Kind::Struct:
      for (auto& m : members)
        if (!m.type->is_constructible()) return false;
      return true;
    default:
      return false;
  }
}

// Bool and the abstract scalars fall to the default, and composites of them fail through elem.
// Unlike is_constructible, a runtime-sized array passes.
bool Type::is_host_shareable() const {
  switch (kind) {
    case Kind::I32:
    case Kind::U32:
    case Kind::F32:
      return true;
    case Kind::Vector:
    case Kind::Matrix:
    case Kind::Atomic:
      return elem->is_host_shareable();
    case Kind::Array:
      return !count_expr && elem->is_host_shareable();
    case Kind::Struct:
      for (auto& m : members)
        if (!m.type->is_host_shareable()) return false;
      return true;
    default:
      return false;
  }
}

TypeTable::TypeTable() {
  auto scalar = [&](Kind k) {
    Type t;
    t.kind = k;
    // types_ is a deque because appending leaves earlier elements in place; the pointers handed
    // out and held in the index depend on that.
    types_.push_back(t);
    return &types_.back();
  };
  void_ = scalar(Kind::Void);
  bool_ = scalar(Kind::Bool);
  i32_ = scalar(Kind::I32);
  u32_ = scalar(Kind::U32);
  f32_ = scalar(Kind::F32);
  aint_ = scalar(Kind::AbstractInt);
  afloat_ = scalar(Kind::AbstractFloat);
}

// The key holds the fields that tell non-struct types apart, and elem is compared by pointer,
// which works because elements are interned first. A new distinguishing field in Type has to join
// Key, or different types would merge.
const Type* TypeTable::intern(Type t) {
  // Built before `t` is moved into the deque, while its strings are still intact.
  Key key{t.kind,  t.elem,   t.n,   t.rows,         t.count_expr,
          t.space, t.access, t.tex, t.texel_format, t.comparison};
  auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  types_.push_back(std::move(t));
  index_.emplace(std::move(key), &types_.back());
  return &types_.back();
}

// Fields left unset keep their defaults and still take part in the key, so asking twice for
// vec3<f32> yields one pointer.
const Type* TypeTable::vec(uint32_t n, const Type* elem) {
  Type t;
  t.kind = Kind::Vector;
  t.n = n;
  t.elem = elem;
  return intern(t);
}
// n holds the columns and rows the height of each; elem is the scalar, not a column vector.
const Type* TypeTable::mat(uint32_t cols, uint32_t rows, const Type* elem) {
  Type t;
  t.kind = Kind::Matrix;
  t.n = cols;
  t.rows = rows;
  t.elem = elem;
  return intern(t);
}
// count_expr is compared by address, so arrays sized by two separate expression nodes are
// different types even if the expressions read alike.
const Type* TypeTable::array(const Type* elem, uint32_t n, const Expr* count_expr) {
  Type t;
  t.kind = Kind::Array;
  t.elem = elem;
  t.n = n;
  t.count_expr = count_expr;
  return intern(t);
}
const Type* TypeTable::atomic(const Type* elem) {
  Type t;
  t.kind = Kind::Atomic;
  t.elem = elem;
  return intern(t);
}
// The access mode is part of the identity in every space, though type_name prints it only for
// storage, so two distinct pointer types can print the same.
const Type* TypeTable::ptr(const std::string& space, const Type* elem, const std::string& access) {
  Type t;
  t.kind = Kind::Pointer;
  t.space = space;
  t.elem = elem;
  t.access = access;
  return intern(t);
}
const Type* TypeTable::texture(TexKind k, const Type* sampled, const std::string& format,
                               const std::string& access) {
  Type t;
  t.kind = Kind::Texture;
  t.tex = k;
  t.elem = sampled;
  t.texel_format = format;
  t.access = access;
  return intern(t);
}
const Type* TypeTable::sampler(bool comparison) {
  Type t;
  t.kind = Kind::Sampler;
  t.comparison = comparison;
  return intern(t);
}
// Structs are told apart by identity, not by name or content. The pointer is mutable so that the
// caller can fill in members and layout afterwards.
Type* TypeTable::new_struct(const std::string& name, const Decl* decl) {
  Type t;
  t.kind = Kind::Struct;
  t.name = name;
  t.decl = decl;
  types_.push_back(std::move(t));
  return &types_.back();
}

const Type* TypeTable::with_scalar(const Type* t, const Type* s) {
  switch (t->kind) {
    case Kind::Vector:
      return vec(t->n, s);
    case Kind::Matrix:
      return mat(t->n, t->rows, s);
    case Kind::Array:
      // An array's element may itself be composite, so this recurses; vectors and matrices hold
      // their scalar directly.
      return array(with_scalar(t->elem, s), t->n, t->count_expr);
    default:
      return t->is_scalar() ? s : t;
  }
}

// For example, array<vec2<abstract-int>, 3> becomes array<vec2<i32>, 3>. A concrete type returns
// as the same pointer. scalar() cannot be null here, because an abstract type always ends in a
// scalar.
const Type* TypeTable::concretize(const Type* t) {
  if (!t->is_abstract()) return t;
  const Type* s = t->scalar();
  return with_scalar(t, s->kind == Kind::AbstractInt ? i32_ : f32_);
}

std::string type_name(const Type* t) {
  if (!t) return "?";
  switch (t->kind) {
    case Kind::Void:
      return "void";
    case Kind::Bool:
      return "bool";
    case Kind::I32:
      return "i32";
    case Kind::U32:
      return "u32";
    case Kind::F32:
      return "f32";
    case Kind::AbstractInt:
      return "abstract-int";
    case Kind::AbstractFloat:
      return "abstract-float";
    case Kind::Vector:
      return fmt::format("vec{}<{}>", t->n, type_name(t->elem));
    case Kind::Matrix:
      return fmt::format("mat{}x{}<{}>", t->n, t->rows, type_name(t->elem));
    case Kind::Array:
      // n is 0 for override-sized arrays too, so count_expr separates the two forms.
      if (t->n == 0 && !t->count_expr) return fmt::format("array<{}>", type_name(t->elem));
      if (t->count_expr) return fmt::format("array<{}, override-sized>", type_name(t->elem));
      return fmt::format("array<{}, {}>", type_name(t->elem), t->n);
    case Kind::Struct:
      return t->name;
    case Kind::Atomic:
      return fmt::format("atomic<{}>", type_name(t->elem));
    case Kind::Pointer:
      if (t->space == "storage" && t->access != "read")  // the one space with a choice
        return fmt::format("ptr<{}, {}, {}>", t->space, type_name(t->elem), t->access);
      return fmt::format("ptr<{}, {}>", t->space, type_name(t->elem));
    case Kind::Sampler:
      return t->comparison ? "sampler_comparison" : "sampler";
    case Kind::Texture: {
      // Indexed by the numeric value of TexKind; the order here must follow that enum exactly.
      static const char* names[] = {"texture_1d",
                                    "texture_2d",
                                    "texture_2d_array",
                                    "texture_3d",
                                    "texture_cube",
                                    "texture_cube_array",
                                    "texture_multisampled_2d",
                                    "texture_depth_2d",
                                    "texture_depth_2d_array",
                                    "texture_depth_cube",
                                    "texture_depth_cube_array",
                                    "texture_depth_multisampled_2d",
                                    "texture_storage_1d",
                                    "texture_storage_2d",
                                    "texture_storage_2d_array",
                                    "texture_storage_3d"};
      std::string n = names[static_cast<int>(t->tex)];
      if (t->is_storage_texture()) return fmt::format("{}<{}, {}>", n, t->texel_format, t->access);
      if (t->is_depth()) return n;
      return fmt::format("{}<{}>", n, type_name(t->elem));
    }
  }
  return "?";
}

uint32_t align_of(const Type* t) {
  switch (t->kind) {
    case Kind::Bool:
    case Kind::I32:
    case Kind::U32:
    case Kind::F32:
    case Kind::Atomic:
    case Kind::AbstractInt:
    case Kind::AbstractFloat:
      return 4;
    case Kind::Vector:
      // A three-component vector aligns like a four-component one.
      return t->n == 2 ? 8 : 16;
    case Kind::Matrix:
      // A matrix aligns like one of its columns, so only the row count matters.
      return t->rows == 2 ? 8 : 16;
    case Kind::Array:
      return align_of(t->elem);
    case Kind::Struct:
      return t->struct_align;
    default:
      return 0;
  }
}

// Rounds n up to a multiple of k. The zero case avoids dividing by the alignment of a type that
// has no layout.
static uint32_t round_up(uint32_t k, uint32_t n) {
  return k == 0 ? n : (n + k - 1) / k * k;
}

// Distance between neighbouring elements: vec3<f32> has size 12 and alignment 16, so its stride is
// 16.
uint32_t array_stride(const Type* t) {
  return round_up(align_of(t->elem), size_of(t->elem));
}

// Computed in 64 bits so that large lengths do not wrap at 32: array<mat4x4<f32>, 10> counts 160.
uint64_t scalar_count(const Type* t) {
  switch (t->kind) {
    case Kind::Vector:
      return t->n;
    case Kind::Matrix:
      return uint64_t{t->n} * t->rows;
    case Kind::Array:
      return std::max<uint64_t>(1, t->n) * scalar_count(t->elem);
    case Kind::Struct: {
      uint64_t n = 0;
      for (auto& m : t->members) n += scalar_count(m.type);
      return n;
    }
    default:
      return 1;
  }
}

uint32_t size_of(const Type* t) {
  switch (t->kind) {
    case Kind::Bool:
    case Kind::I32:
    case Kind::U32:
    case Kind::F32:
    case Kind::Atomic:
    case Kind::AbstractInt:
    case Kind::AbstractFloat:
      return 4;
    case Kind::Vector:
      return 4 * t->n;
    case Kind::Matrix:
      // Each column takes its padded size, so mat3x3<f32> is 3 * 16 = 48 bytes, not 36.
      return t->n * (t->rows == 2 ? 8 : 16);
    case Kind::Array:
      // Padding after the last element is included: array<vec3<f32>, 4> takes 64 bytes.
      return t->n == 0 ? array_stride(t) : t->n * array_stride(t);
    case Kind::Struct:
      return t->struct_size;
    default:
      return 0;
  }
}

}  // namespace gpu::wgsl
