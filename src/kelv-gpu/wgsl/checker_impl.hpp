#pragma once
// Internals of the checker shared by its source files.

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "kelv-gpu/wgsl/checker.hpp"
#include "kelv-gpu/wgsl/parser.hpp"
#include "kelv-gpu/wgsl/value.hpp"

namespace gpu::wgsl::check_detail {

struct Failure {
  std::string msg;
};

class Checker {
 public:
  Checker(Ast& ast, TypeTable& types) : ast_(ast), T(types) {}

  void run();

 private:
  [[noreturn]] void fail(Pos p, const std::string& msg);

  // ------------------------------------------------------------ declarations
  void resolve(Decl* d);

  void resolve_struct(Decl* d);

  std::optional<int64_t> attr_value(const std::vector<Attribute>& attrs, std::string_view name);

  void value_decl(Decl* d);

  void override_decl(Decl* d);

  void global_var(Decl* d);

  static bool has_atomic(const Type* t);

  // The uniform address space's extra constraints: 16-byte aligned arrays and
  // structs, array strides that are multiples of 16, and room after a struct.
  void uniform_layout(const Type* t, Pos p);

  void signature(Decl* d);

  static bool has_builtin(const std::vector<Attribute>& attrs, const Type* t,
                          std::string_view name);

  // `interpolated`: a vertex output or fragment input, which WGSL interpolates.
  void io_attrs(const std::vector<Attribute>& attrs, const Type* t, Pos p, bool interpolated);

  // ------------------------------------------------------------ types
  const Type* resolve_type(Expr* e);

  const Type* scalar_by_name(const std::string& n);

  // The type named by an identifier with its template list, or nullptr when
  // the identifier does not name a type.
  const Type* type_of_name(Expr* e);

  const Type* targ_type(Expr* e, size_t k);

  bool is_override_expr(Expr* e);

  // ------------------------------------------------------------ scopes
  Decl* lookup_module(const std::string& n);
  Decl* lookup(const std::string& n);
  void declare(Decl* d);

  // ------------------------------------------------------------ conversions
  // Common scalar of two scalar types under the abstract conversion rules.
  const Type* common_scalar(const Type* a, const Type* b);

  bool convertible(const Type* from, const Type* to);

  // Converts an abstract expression to `to` or fails with a type mismatch.
  void coerce(Expr* e, const Type* to);

  void retype(Expr* e, const Type* to);

  const Type* concretize(Expr* e);

  // ------------------------------------------------------------ expressions
  const Type* expr(Expr* e);

  void set_const(Expr* e, std::expected<Value, std::string> v);

  const Type* expr_inner(Expr* e);

  void use_global(Decl* d);

  const Type* ident(Expr* e);

  // Address space and access of the memory an expression refers to.
  std::pair<std::string, std::string> memory_of(Expr* e);

  // Operand of an index or member access: pointers are dereferenced implicitly.
  const Type* composite_base(Expr* base, bool& is_ref);

  const Type* index(Expr* e);

  const Type* member(Expr* e);

  const Type* unary(Expr* e);

  static bool shape_ok(const Type* t);

  const Type* binary(Expr* e);

  // ------------------------------------------------------------ calls
  const Type* call(Expr* e);

  std::vector<Value> const_args(Expr* e);

  const Type* construct(Expr* e, const Type* t);

  // vec3(...), array(...), mat2x2(...) without template arguments.
  const Type* construct_inferred(Expr* e);

  // Unifies the arguments of a built-in to one type (abstract arguments
  // converted); `float_only` turns abstract ints into abstract floats.
  const Type* unify_args(Expr* e, size_t first, size_t count, bool float_only);

  void argc(Expr* e, size_t lo, size_t hi);

  void want_int(Expr* a);
  void want_ivec(Expr* a, uint32_t n);
  void want_fvec(Expr* a, uint32_t n);

  const Type* texture_arg(Expr* a);
  void sampler_arg(Expr* a, bool comparison);

  const Type* builtin(Expr* e, const std::string& n);

  const Type* builtin_type(Expr* e, const std::string& n);

  const Type* texture_builtin(Expr* e, const std::string& n);

  // ------------------------------------------------------------ statements
  void function_body(Decl* f);

  // Whether control cannot fall off the end of a statement.
  bool returns(Stmt* s);
  bool has_break(Stmt* s);

  void block(Stmt* s, bool new_scope = true);

  void local_decl(Decl* d);

  void stmt(Stmt* s);

  void condition(Expr* e);

  void assignable(Expr* lhs);

  void stmt_inner(Stmt* s);

  const Type* binary_result(Op op, const Type* a, const Type* b, Pos p);
  const Type* binary_types(Expr* e);

  void switch_stmt(Stmt* s);

  void check_recursion();

  Ast& ast_;
  TypeTable& T;
  std::unordered_map<std::string, Decl*> module_;
  std::vector<std::unordered_map<std::string, Decl*>> scopes_;
  Decl* fn_ = nullptr;
  int loops_ = 0;
  int switches_ = 0;
  int continuing_ = 0;
  int depth_ = 0;
  int resolve_depth_ = 0;
  std::set<std::string> io_seen_;  // locations and built-ins of one entry point's inputs or outputs
  // The result structs of modf and frexp (__modf_result_vec3_f32 ...), made on first use.
  std::map<std::string, const Type*> result_structs_;
  const Type* result_struct(const std::string& fn, const Type* t);
};

}  // namespace gpu::wgsl::check_detail
