// Type checking of calls: user functions, value constructors and built-in functions.

#include "kelv-gpu/wgsl/checker_impl.hpp"

namespace gpu::wgsl::check_detail {

// Resolves a call in a fixed order: a declared function, then a type name, then a constructor
// whose type is inferred, and last a built-in. Because declarations come first, a module's own
// function hides a built-in of the same name, and a variable or constant of that name makes the
// call an error.
const Type* Checker::call(Expr* e) {
  Expr* c = e->callee;
  const std::string& n = c->name;
  Decl* d = lookup(n);
  if (d && (d->kind == DeclKind::Fn)) {
    if (!c->targs.empty()) fail(c->pos, "functions take no template arguments");
    // The callee may stand later in the source. Its stage, parameter types and return type are
    // filled by the checker, so it has to be resolved before the lines below read them.
    resolve(d);
    if (!d->stage.empty()) fail(e->pos, fmt::format("entry point '{}' cannot be called", n));
    if (e->args.size() != d->params.size())
      fail(e->pos,
           fmt::format("'{}' takes {} arguments, found {}", n, d->params.size(), e->args.size()));
    for (size_t k = 0; k < e->args.size(); ++k) {
      expr(e->args[k]);
      coerce(e->args[k], d->params[k]->type);
    }
    c->decl = d;
    c->ref = RefKind::Decl;
    // fn_ is null when the call is not inside a function, and then there is no caller to record.
    // The search keeps callees free of duplicates when one function is called several times.
    if (fn_ && std::find(fn_->callees.begin(), fn_->callees.end(), d) == fn_->callees.end())
      fn_->callees.push_back(d);
    e->type = d->type;
    return e->type;
  }
  if (d && d->kind != DeclKind::Struct && d->kind != DeclKind::Alias)
    fail(c->pos, fmt::format("'{}' is not a function", n));
  if (!d || d->kind == DeclKind::Struct || d->kind == DeclKind::Alias) {
    // A null result means the name alone does not give a full type, as with a bare `vec3`. Those
    // names go on to inference, and the rest fall through to the built-ins.
    if (const Type* t = type_of_name(c)) return construct(e, t);
    // Six characters starting with "mat" covers names such as `mat4x3`, where construct_inferred
    // reads the sizes from the characters at index 3 and 5.
    if (n == "vec2" || n == "vec3" || n == "vec4" || n == "array" ||
        (n.size() == 6 && n.rfind("mat", 0) == 0))
      return construct_inferred(e);
  }
  auto& names = builtin_names();
  auto it = std::find(names.begin(), names.end(), n);
  if (it == names.end()) fail(c->pos, fmt::format("unresolved function '{}'", n));
  // The built-in's id is its position in builtin_names(), so reordering that list changes the ids
  // stored in the tree.
  e->builtin = static_cast<int>(it - names.begin());
  c->ref = RefKind::Builtin;
  return builtin(e, n);
}

// Gathers the constant values of the arguments, or nothing as soon as one argument is not
// constant. A call without arguments also gives an empty list, so callers compare the size with
// args.size() to tell the two apart.
std::vector<Value> Checker::const_args(Expr* e) {
  std::vector<Value> v;
  for (Expr* a : e->args) {
    if (!a->cval) return {};
    v.push_back(*a->cval);
  }
  return v;
}

// Checks a constructor call whose type is known, coerces the arguments to what that type needs and
// folds the result if it can. An empty argument list passes every shape check below. Arguments
// that come through construct_inferred are visited by expr a second time here, so expr has to
// accept a node that already has a type.
const Type* Checker::construct(Expr* e, const Type* t) {
  e->named_type = t;
  e->type = t;
  e->callee->ref = RefKind::Type;
  for (Expr* a : e->args) expr(a);
  if (!t->is_constructible())
    fail(e->pos, fmt::format("type {} cannot be constructed", type_name(t)));
  auto& args = e->args;
  if (t->is_scalar()) {
    if (args.size() > 1) fail(e->pos, "scalar conversion takes one argument");
    if (args.size() == 1) {
      const Type* at = args[0]->type;
      if (!at->is_scalar())
        fail(args[0]->pos, fmt::format("cannot convert {} to {}", type_name(at), type_name(t)));
      // An abstract literal takes the target type directly where the language allows it: in
      // `u32(5)` the 5 becomes a u32. In `i32(2.5)` an abstract float does not convert to i32
      // implicitly, so the literal first becomes an f32 and the constructor does the conversion.
      if (at->is_abstract() && convertible(at, t))
        retype(args[0], t);
      else if (at->is_abstract())
        concretize(args[0]);
    }
  } else if (t->kind == Kind::Vector) {
    // Counts the components supplied. A single vector converts component by component and a single
    // scalar fills every component, so both count as t->n. Otherwise scalars add 1 and vectors add
    // their width: `vec4<f32>(v.xy, 0, 1)` gives 2 + 1 + 1 = 4.
    uint32_t count = 0;
    if (args.size() == 1 && args[0]->type->kind == Kind::Vector) {
      if (args[0]->type->n != t->n) fail(e->pos, "vector conversion needs the same width");
      if (args[0]->type->is_abstract())
        retype(args[0], T.with_scalar(args[0]->type, convertible(args[0]->type->elem, t->elem)
                                                         ? t->elem
                                                         : T.concretize(args[0]->type->elem)));
      count = t->n;
    } else if (args.size() == 1 && args[0]->type->is_scalar()) {
      if (args[0]->type != t->elem) coerce(args[0], t->elem);
      count = t->n;
    } else {
      for (Expr* a : args) {
        const Type* at = a->type;
        if (at->is_scalar()) {
          coerce(a, t->elem);
          ++count;
        } else if (at->kind == Kind::Vector) {
          coerce(a, T.vec(at->n, t->elem));
          count += at->n;
        } else {
          fail(a->pos, fmt::format("invalid vector constructor argument {}", type_name(at)));
        }
      }
    }
    if (!args.empty() && count != t->n)
      fail(e->pos, fmt::format("{} needs {} components, found {}", type_name(t), t->n, count));
  } else if (t->kind == Kind::Matrix) {
    const Type* col = T.vec(t->rows, t->elem);
    if (args.size() == 1 && args[0]->type->kind == Kind::Matrix) {
      coerce(args[0], T.mat(t->n, t->rows,
                            args[0]->type->elem->is_abstract() ? t->elem : args[0]->type->elem));
      if (args[0]->type != t) fail(e->pos, "matrix conversion needs the same shape");
    } else if (!args.empty() && args[0]->type->kind == Kind::Vector) {
      // A matrix is built from whole columns or from single values, and the first argument decides
      // which. With t->n columns of t->rows each, `mat3x2<f32>` takes 3 vec2 columns here or 3 * 2
      // = 6 scalars in the branch below.
      if (args.size() != t->n) fail(e->pos, fmt::format("{} needs {} columns", type_name(t), t->n));
      for (Expr* a : args) coerce(a, col);
    } else if (!args.empty()) {
      if (args.size() != t->n * t->rows)
        fail(e->pos, fmt::format("{} needs {} values", type_name(t), t->n * t->rows));
      for (Expr* a : args) coerce(a, t->elem);
    }
  } else if (t->kind == Kind::Array) {
    if (!args.empty() && args.size() != t->n)
      fail(e->pos, fmt::format("{} needs {} elements, found {}", type_name(t), t->n, args.size()));
    for (Expr* a : args) coerce(a, t->elem);
  } else if (t->kind == Kind::Struct) {
    if (!args.empty() && args.size() != t->members.size())
      fail(e->pos,
           fmt::format("{} needs {} members, found {}", t->name, t->members.size(), args.size()));
    for (size_t k = 0; k < args.size(); ++k) coerce(args[k], t->members[k].type);
  }
  // With no arguments both sizes are 0, so `vec3<f32>()` is folded too. One non-constant argument
  // makes vals empty and the sizes differ. The scalar limit keeps big arrays from being expanded
  // into constants; such an expression still has its type but gets no cval here.
  auto vals = const_args(e);
  if (vals.size() == args.size() && scalar_count(t) <= MAX_FOLDED_SCALARS)
    set_const(e, fold_construct(T, t, vals));
  return t;
}

// Works out the type of `vec3(...)`, `mat2x2(...)` or `array(...)` from the arguments. Vectors and
// matrices look only at scalar types, while arrays compare whole element types. In `vec3(1, 2.5,
// x)` with an f32 x, s goes from abstract int to abstract float to f32.
const Type* Checker::construct_inferred(Expr* e) {
  const std::string& n = e->callee->name;
  if (e->args.empty()) fail(e->pos, fmt::format("'{}' without a template needs arguments", n));
  const Type* s = nullptr;
  for (Expr* a : e->args) {
    const Type* at = expr(a);
    const Type* as = n == "array" ? at : at->scalar();
    if (!as) fail(a->pos, "invalid constructor argument");
    if (n == "array") {
      if (!s)
        s = as;
      else if (s != as) {
        const Type* c = (s->is_scalar() && as->is_scalar()) ? common_scalar(s, as) : nullptr;
        if (!c) {
          // Elements that are not both scalars have no common scalar type, so the type that the
          // other converts to wins. For `array(vec2(1, 2), v)` with v a `vec2<f32>`, s starts as a
          // vector of abstract ints and becomes `vec2<f32>`.
          if (convertible(as, s)) continue;
          if (convertible(s, as)) {
            s = as;
            continue;
          }
          fail(a->pos, "array elements must have one type");
        }
        s = c;
      }
    } else {
      s = s ? common_scalar(s, as) : as;
      if (!s) fail(a->pos, "constructor arguments must have one scalar type");
    }
  }
  const Type* t;
  if (n == "array") {
    t = T.array(s, static_cast<uint32_t>(e->args.size()));
  } else if (n[0] == 'v') {
    // The sizes are digits in the name: `vec3` has its width at index 3, and `mat4x3` has 4
    // columns at index 3 and 3 rows at index 5.
    t = T.vec(n[3] - '0', s);
  } else {
    // Matrices hold floats: abstract ints become abstract floats.
    if (s->kind == Kind::AbstractInt) s = T.abstract_float();
    if (!s->is_float_scalar()) fail(e->pos, fmt::format("'{}' needs float arguments", n));
    t = T.mat(n[3] - '0', n[5] - '0', s);
  }
  // The loop above only picks a type. Converting the arguments to it, checking their count and
  // folding are left to construct.
  return construct(e, t);
}

// Gives the arguments in [first, first + count) one common scalar type while each keeps its own
// shape. It does not reject a scalar next to a vector, so callers that need equal types compare
// them afterwards. count must be at least 1, because s and shape are used after the loop; callers
// run argc first.
const Type* Checker::unify_args(Expr* e, size_t first, size_t count, bool float_only) {
  const Type* s = nullptr;
  const Type* shape = nullptr;
  for (size_t k = first; k < first + count; ++k) {
    const Type* t = e->args[k]->type;
    const Type* ts = t->scalar();
    if (!ts || t->kind == Kind::Array)
      fail(e->args[k]->pos, fmt::format("invalid argument type {}", type_name(t)));
    s = s ? common_scalar(s, ts) : ts;
    if (!s) fail(e->args[k]->pos, "arguments must have one type");
    // The first argument that is not a scalar sets the result's shape; a scalar seen earlier is
    // replaced.
    if (!shape || shape->is_scalar()) shape = t;
  }
  // Lets `sqrt(4)` accept an integer literal. A concrete i32 or a bool is not promoted and fails
  // in the next check.
  if (float_only && s->kind == Kind::AbstractInt) s = T.abstract_float();
  if (float_only && !s->is_float_scalar())
    fail(e->pos, fmt::format("'{}' needs float arguments", e->callee->name));
  const Type* result = T.with_scalar(shape, s);
  // A second pass is needed because a later argument can change s. In `pow(2, x)` with an f32 x,
  // the 2 is seen as abstract first and is retyped to f32 only here.
  for (size_t k = first; k < first + count; ++k) {
    const Type* t = e->args[k]->type;
    const Type* want = T.with_scalar(t, s);
    if (t != want) retype(e->args[k], want);
  }
  return result;
}

// Both bounds are inclusive. Callers index args straight after this check, so they depend on fail
// not returning.
void Checker::argc(Expr* e, size_t lo, size_t hi) {
  if (e->args.size() < lo || e->args.size() > hi) {
    if (lo == hi)
      fail(e->pos,
           fmt::format("'{}' takes {} arguments, found {}", e->callee->name, lo, e->args.size()));
    fail(e->pos, fmt::format("'{}' takes {} to {} arguments, found {}", e->callee->name, lo, hi,
                             e->args.size()));
  }
}

// An abstract int defaults to i32, while a concrete i32 or u32 is left as it is. Nothing else is
// converted, so a float is an error.
void Checker::want_int(Expr* a) {
  if (a->type->kind == Kind::AbstractInt) retype(a, T.i32());
  if (a->type->kind != Kind::I32 && a->type->kind != Kind::U32) fail(a->pos, "expected i32 or u32");
}

// Accepts n integer components, signed or unsigned. For n of 1 the argument is a plain scalar, as
// in the coordinate of a 1D texture.
void Checker::want_ivec(Expr* a, uint32_t n) {
  const Type* t = a->type;
  if (n == 1) return want_int(a);
  if (t->kind != Kind::Vector || t->n != n)
    fail(a->pos, fmt::format("expected vec{}<i32> or vec{}<u32>, found {}", n, n, type_name(t)));
  if (t->elem->kind == Kind::AbstractInt) retype(a, T.vec(n, T.i32()));
  // Reads a->type again instead of t, since the retype above may have replaced it. The message
  // still uses t, the type as it was found.
  if (a->type->elem->kind != Kind::I32 && a->type->elem->kind != Kind::U32)
    fail(a->pos, fmt::format("expected vec{}<i32> or vec{}<u32>, found {}", n, n, type_name(t)));
}

// Unlike want_ivec this coerces to a single type, so abstract literals become f32. For n of 1 the
// target is a scalar f32, not a vector.
void Checker::want_fvec(Expr* a, uint32_t n) {
  coerce(a, n == 1 ? T.f32() : T.vec(n, T.f32()));
}

// The texture has to be named directly by an identifier; any other expression is refused even if
// its type is a texture. sampler_arg applies the same rule to samplers.
const Type* Checker::texture_arg(Expr* a) {
  if (a->type->kind != Kind::Texture || a->kind != ExprKind::Ident)
    fail(a->pos, "expected a texture");
  return a->type;
}

void Checker::sampler_arg(Expr* a, bool comparison) {
  if (a->type->kind != Kind::Sampler || a->kind != ExprKind::Ident)
    fail(a->pos, "expected a sampler");
  if (a->type->comparison != comparison)
    fail(a->pos, comparison ? "expected a sampler_comparison"
                            : "expected a sampler, found a sampler_comparison");
}

// Types the arguments, asks builtin_type for the result type and then tries to fold the call.
// bitcast is handled apart because it is the one built-in here that takes a template argument, and
// that argument is its result type.
const Type* Checker::builtin(Expr* e, const std::string& n) {
  if (n == "bitcast") {
    if (e->callee->targs.size() != 1) fail(e->pos, "bitcast needs one template argument");
    argc(e, 1, 1);
    const Type* to = resolve_type(e->callee->targs[0]);
    expr(e->args[0]);
    // A bitcast needs a definite bit pattern, so an abstract literal takes its concrete type
    // first: the 1.0 in `bitcast<u32>(1.0)` becomes an f32.
    concretize(e->args[0]);
    const Type* from = e->args[0]->type;
    auto width = [](const Type* t) { return t->kind == Kind::Vector ? t->n : 1u; };
    auto ok = [](const Type* t) {
      const Type* s = t->scalar();
      return s && (t->is_scalar() || t->kind == Kind::Vector) && s->kind != Kind::Bool;
    };
    if (!ok(from) || !ok(to) || width(from) != width(to))
      fail(e->pos, fmt::format("cannot bitcast {} to {}", type_name(from), type_name(to)));
    e->named_type = to;
    e->type = to;
    return to;
  }
  if (!e->callee->targs.empty())
    fail(e->callee->pos, fmt::format("'{}' takes no template arguments", n));
  for (Expr* a : e->args) expr(a);
  e->type = builtin_type(e, n);
  if (e->type != T.void_t()) {
    auto vals = const_args(e);
    // An empty list means a non-constant argument or a call without arguments, and neither is
    // folded.
    if (!vals.empty() && vals.size() == e->args.size()) {
      // The fold has three outcomes: a value, an error with text that is reported as a compile
      // error, and an error with empty text that only means no constant was produced. It runs
      // before any concretizing below, so abstract arguments are folded as abstract values.
      auto v = fold_builtin(T, n, vals, e->type);
      if (v)
        set_const(e, std::move(v));
      else if (!v.error().empty())
        fail(e->pos, v.error());
    }
    if (e->type->is_abstract() && !e->cval) {
      // Not foldable: compute it in the concrete types instead.
      for (Expr* a : e->args) concretize(a);
      e->type = T.concretize(e->type);
    }
  }
  return e->type;
}

// Returns the struct type for the result of modf or frexp, for example `__modf_result_vec2_f32`.
// It is cached by name because types are compared by pointer, so two calls of the same shape must
// get the same object.
const Type* Checker::result_struct(const std::string& fn, const Type* t) {
  std::string shape = t->kind == Kind::Vector ? fmt::format("vec{}_f32", t->n) : "f32";
  std::string name = fmt::format("__{}_result_{}", fn, shape);
  auto it = result_structs_.find(name);
  if (it != result_structs_.end()) return it->second;
  Type* st = T.new_struct(name, nullptr);
  // modf returns two parts of the argument's type, while the exponent of frexp is an i32 or an i32
  // vector of the same width.
  const Type* second = fn == "modf" ? t : T.with_scalar(t, T.i32());
  uint32_t offset = 0;
  for (auto [member, mt] : {std::pair{"fract", t}, {fn == "modf" ? "whole" : "exp", second}}) {
    StructMember sm{member, mt, offset, size_of(mt), align_of(mt)};
    offset += sm.size;
    st->members.push_back(sm);
  }
  st->struct_align = align_of(t);
  st->struct_size = offset;
  return result_structs_[name] = st;
}

// Checks the arguments of one built-in and returns its result type; builtin has already typed
// them. The result may stay abstract so that the caller can fold it, and void marks a call without
// a value. A listed name that matches no branch ends in the error at the bottom.
const Type* Checker::builtin_type(Expr* e, const std::string& n) {
  auto& a = e->args;
  static const std::set<std::string> float1 = {
      "acos",        "acosh", "asin",    "asinh",   "atan",  "atanh",        "ceil",
      "cos",         "cosh",  "degrees", "exp",     "exp2",  "floor",        "fract",
      "inverseSqrt", "log",   "log2",    "radians", "round", "saturate",     "sin",
      "sinh",        "sqrt",  "tan",     "tanh",    "trunc", "quantizeToF16"};
  static const std::set<std::string> deriv = {"dpdx",       "dpdy",       "fwidth",
                                              "dpdxCoarse", "dpdyCoarse", "fwidthCoarse",
                                              "dpdxFine",   "dpdyFine",   "fwidthFine"};
  if (float1.count(n)) {
    argc(e, 1, 1);
    return unify_args(e, 0, 1, true);
  }
  if (deriv.count(n)) {
    argc(e, 1, 1);
    // Derivatives are taken at run time, so both the argument and the result are made concrete
    // instead of being left abstract for folding.
    const Type* t = unify_args(e, 0, 1, true);
    concretize(a[0]);
    return T.concretize(t);
  }
  if (n == "modf" || n == "frexp") {
    argc(e, 1, 1);
    unify_args(e, 0, 1, true);
    concretize(a[0]);
    return result_struct(n, a[0]->type);
  }
  if (n == "abs" || n == "sign") {
    argc(e, 1, 1);
    const Type* t = unify_args(e, 0, 1, false);
    if (t->scalar()->kind == Kind::Bool || t->kind == Kind::Matrix)
      fail(e->pos, "invalid argument");
    if (n == "sign" && t->scalar()->kind == Kind::U32) fail(e->pos, "sign needs a signed argument");
    return t;
  }
  if (n == "min" || n == "max" || n == "clamp") {
    argc(e, n == "clamp" ? 3 : 2, n == "clamp" ? 3 : 2);
    const Type* t = unify_args(e, 0, a.size(), false);
    // unify_args evens out only the scalar type, so shapes are compared here. With a `vec3<f32>`
    // v, `clamp(v, 0.0, 1.0)` fails because its limits are f32, not `vec3<f32>`.
    for (Expr* x : a)
      if (x->type != t)
        fail(x->pos, fmt::format("expected {}, found {}", type_name(t), type_name(x->type)));
    if (t->scalar()->kind == Kind::Bool || t->kind == Kind::Matrix)
      fail(e->pos, "invalid argument");
    return t;
  }
  if (n == "atan2" || n == "pow" || n == "step" || n == "fma" || n == "smoothstep" ||
      n == "reflect" || n == "faceForward") {
    size_t k = (n == "fma" || n == "smoothstep" || n == "faceForward") ? 3 : 2;
    argc(e, k, k);
    const Type* t = unify_args(e, 0, k, true);
    for (Expr* x : a)
      if (x->type != t)
        fail(x->pos, fmt::format("expected {}, found {}", type_name(t), type_name(x->type)));
    return t;
  }
  if (n == "mix") {
    argc(e, 3, 3);
    // A scalar weight may blend two vectors. It is kept out of unify_args, which would leave it a
    // scalar and fail the equal-type loop below, and is coerced to the vectors' element type. With
    // abstract vectors it becomes an abstract float, so the call can still be folded.
    if (a[2]->type->is_scalar() && a[0]->type->kind == Kind::Vector) {
      const Type* t = unify_args(e, 0, 2, true);
      if (a[0]->type != a[1]->type) fail(e->pos, "mix needs two values of one type");
      coerce(a[2], t->elem->is_abstract() ? T.abstract_float() : t->elem);
      return t;
    }
    const Type* t = unify_args(e, 0, 3, true);
    for (Expr* x : a)
      if (x->type != t)
        fail(x->pos, fmt::format("expected {}, found {}", type_name(t), type_name(x->type)));
    return t;
  }
  if (n == "refract") {
    argc(e, 3, 3);
    const Type* t = unify_args(e, 0, 2, true);
    concretize(a[0]);
    concretize(a[1]);
    coerce(a[2], T.f32());
    return T.concretize(t);
  }
  if (n == "length" || n == "normalize") {
    argc(e, 1, 1);
    const Type* t = unify_args(e, 0, 1, true);
    return n == "length" ? t->scalar() : t;
  }
  if (n == "distance" || n == "dot") {
    argc(e, 2, 2);
    // Only distance insists on floats; dot also takes integer vectors.
    const Type* t = unify_args(e, 0, 2, n == "distance");
    if (a[0]->type != a[1]->type) fail(e->pos, "arguments must have one type");
    if (n == "dot" && t->kind != Kind::Vector) fail(e->pos, "dot needs vectors");
    return t->scalar();
  }
  if (n == "cross") {
    argc(e, 2, 2);
    const Type* t = unify_args(e, 0, 2, true);
    if (t->kind != Kind::Vector || t->n != 3) fail(e->pos, "cross needs vec3 arguments");
    return t;
  }
  if (n == "determinant" || n == "transpose") {
    argc(e, 1, 1);
    concretize(a[0]);
    const Type* t = a[0]->type;
    if (t->kind != Kind::Matrix) fail(a[0]->pos, "expected a matrix");
    if (n == "determinant") {
      if (t->n != t->rows) fail(a[0]->pos, "determinant needs a square matrix");
      return t->elem;
    }
    // Swaps the two sizes: a matrix of 2 columns and 3 rows becomes one of 3 columns and 2 rows.
    return T.mat(t->rows, t->n, t->elem);
  }
  if (n == "ldexp") {
    argc(e, 2, 2);
    concretize(a[0]);
    if (a[0]->type->scalar()->kind == Kind::I32) retype(a[0], T.with_scalar(a[0]->type, T.f32()));
    concretize(a[1]);
    return a[0]->type;
  }
  if (n == "select") {
    argc(e, 3, 3);
    const Type* t = unify_args(e, 0, 2, false);
    if (a[0]->type != a[1]->type) fail(e->pos, "select needs two values of one type");
    // The condition stays out of unify_args because it is bool while the values usually are not. A
    // single bool goes with values of any accepted shape, but a bool vector needs value vectors of
    // its own width.
    const Type* c = a[2]->type;
    if (c != T.bool_t() && !(c->kind == Kind::Vector && c->elem == T.bool_t() &&
                             t->kind == Kind::Vector && c->n == t->n))
      fail(a[2]->pos, "select condition must be bool or a bool vector of the same width");
    return t;
  }
  if (n == "all" || n == "any") {
    argc(e, 1, 1);
    const Type* t = a[0]->type;
    if (t->scalar() != T.bool_t() || t->kind == Kind::Array)
      fail(a[0]->pos, "expected bool or a bool vector");
    return T.bool_t();
  }
  if (n == "countOneBits" || n == "reverseBits" || n == "firstLeadingBit" ||
      n == "firstTrailingBit" || n == "countLeadingZeros" || n == "countTrailingZeros") {
    argc(e, 1, 1);
    concretize(a[0]);
    if (!a[0]->type->scalar() || !a[0]->type->scalar()->is_int_scalar())
      fail(a[0]->pos, "expected an integer");
    return a[0]->type;
  }
  if (n == "extractBits" || n == "insertBits") {
    // The last two arguments are the u32 offset and count, so k - 2 is both the number of value
    // arguments and the index of the offset. extractBits has 1 value and the offset at a[1];
    // insertBits has 2 values and the offset at a[2].
    size_t k = n == "extractBits" ? 3 : 4;
    argc(e, k, k);
    const Type* t = unify_args(e, 0, k - 2, false);
    concretize(a[0]);
    if (k == 4) concretize(a[1]);
    if (!t->scalar()->is_int_scalar()) fail(a[0]->pos, "expected an integer");
    coerce(a[k - 2], T.u32());
    coerce(a[k - 1], T.u32());
    return a[0]->type;
  }
  if (n == "pack4x8unorm" || n == "pack4x8snorm") {
    argc(e, 1, 1);
    coerce(a[0], T.vec(4, T.f32()));
    return T.u32();
  }
  if (n == "pack2x16snorm" || n == "pack2x16unorm" || n == "pack2x16float") {
    argc(e, 1, 1);
    coerce(a[0], T.vec(2, T.f32()));
    return T.u32();
  }
  if (n == "unpack4x8unorm" || n == "unpack4x8snorm" || n == "unpack2x16snorm" ||
      n == "unpack2x16unorm" || n == "unpack2x16float") {
    argc(e, 1, 1);
    coerce(a[0], T.u32());
    return T.vec(n.find("4x8") != std::string::npos ? 4 : 2, T.f32());
  }
  // textureBarrier must be matched before the "texture" prefix test further down, which would send
  // it to texture_builtin, where an empty argument list is an error.
  if (n == "workgroupBarrier" || n == "storageBarrier" || n == "textureBarrier") {
    argc(e, 0, 0);
    return T.void_t();
  }
  if (n == "arrayLength") {
    argc(e, 1, 1);
    const Type* t = a[0]->type;
    if (t->kind != Kind::Pointer || !t->elem->is_runtime_array() || t->space != "storage")
      fail(a[0]->pos, "arrayLength needs a pointer to a runtime-sized storage array");
    return T.u32();
  }
  if (n.rfind("atomic", 0) == 0) {
    size_t k = n == "atomicLoad" ? 1 : 2;
    argc(e, k, k);
    // The type nests twice: for a pointer to `atomic<u32>`, t->elem is the atomic and
    // t->elem->elem is the u32 that is loaded, stored or returned.
    const Type* t = a[0]->type;
    if (t->kind != Kind::Pointer || t->elem->kind != Kind::Atomic ||
        (t->space != "storage" && t->space != "workgroup"))
      fail(a[0]->pos, "expected a pointer to an atomic in storage or workgroup memory");
    if (t->space == "storage" && t->access != "read_write")
      fail(a[0]->pos, "atomics need read_write access");
    if (k == 2) coerce(a[1], t->elem->elem);
    return n == "atomicStore" ? T.void_t() : t->elem->elem;
  }
  if (n.rfind("texture", 0) == 0) return texture_builtin(e, n);
  fail(e->pos, fmt::format("unsupported built-in '{}'", n));
}

// Reads the texture's properties once and then checks each built-in by walking its arguments from
// left to right. The sampling built-ins share sampled_head for the leading arguments and
// offset_tail for the optional last one, passing the index of the next unread argument between
// them.
const Type* Checker::texture_builtin(Expr* e, const std::string& n) {
  auto& a = e->args;
  if (a.empty()) fail(e->pos, fmt::format("'{}' needs arguments", n));
  size_t first = 0;
  // textureGather may start with a component number, which moves the texture to index 1. That is
  // why the shared helpers count from first and not from 0.
  if (n == "textureGather" && !a.empty() && a[0]->type->kind != Kind::Texture) {
    want_int(a[0]);
    if (!a[0]->cval || a[0]->cval->as_int() < 0 || a[0]->cval->as_int() > 3)
      fail(a[0]->pos, "gather component must be a constant 0 to 3");
    first = 1;
  }
  if (a.size() <= first) fail(e->pos, "expected a texture");
  const Type* t = texture_arg(a[first]);
  TexKind k = t->tex;
  uint32_t dims = coord_dims(k);
  bool arrayed = is_arrayed(k);
  bool depth = t->is_depth();
  bool ms = k == TexKind::Multisampled2d || k == TexKind::DepthMultisampled2d;
  const Type* vec4s = T.vec(4, t->elem);
  auto result_sampled = [&]() { return depth ? T.f32() : vec4s; };
  // Common tail: sampler, coords, [array index]; returns the next argument index.
  auto sampled_head = [&](bool comparison) {
    if (t->is_storage_texture() || ms)
      fail(a[first]->pos, fmt::format("'{}' cannot sample this texture", n));
    if (a.size() < first + 3) fail(e->pos, fmt::format("'{}' needs more arguments", n));
    sampler_arg(a[first + 1], comparison);
    want_fvec(a[first + 2], dims);
    // For a 2D array texture in `textureSample(t, s, uv, layer, offset)`, i is 3 here, the layer
    // moves it to 4, and offset_tail then looks for the offset at a[4].
    size_t i = first + 3;
    if (arrayed) {
      if (a.size() <= i) fail(e->pos, "missing array index");
      want_int(a[i++]);
    }
    if (comparison && !depth) fail(a[first]->pos, "comparison sampling needs a depth texture");
    return i;
  };
  auto offset_tail = [&](size_t i) {
    // i equal to the argument count means the optional offset was left out. Anything beyond one
    // extra argument is an error, and the offset itself must be known at compile time.
    if (a.size() == i) return;
    if (a.size() > i + 1) fail(a[i + 1]->pos, "too many arguments");
    if (is_cube(k)) fail(a[i]->pos, "this texture takes no offset");
    coerce(a[i], T.vec(dims, T.i32()));
    if (!a[i]->cval) fail(a[i]->pos, "texel offset must be a constant expression");
  };
  if (n == "textureSample" || n == "textureSampleBias") {
    size_t i = sampled_head(false);
    if (n == "textureSampleBias") {
      if (a.size() <= i) fail(e->pos, "missing bias");
      coerce(a[i++], T.f32());
    }
    if (t->elem->kind != Kind::F32) fail(a[first]->pos, "only float textures can be sampled");
    offset_tail(i);
    return result_sampled();
  }
  if (n == "textureSampleBaseClampToEdge") {
    argc(e, 3, 3);
    if (k != TexKind::T2d || t->elem->kind != Kind::F32)
      fail(a[0]->pos, "expected a texture_2d<f32>");
    sampled_head(false);
    return vec4s;
  }
  if (n == "textureSampleLevel") {
    size_t i = sampled_head(false);
    if (a.size() <= i) fail(e->pos, "missing level");
    // The level of a depth texture is an integer, while other textures take an f32 level that may
    // lie between two mip levels.
    if (depth)
      want_int(a[i++]);
    else
      coerce(a[i++], T.f32());
    offset_tail(i);
    return result_sampled();
  }
  if (n == "textureSampleGrad") {
    size_t i = sampled_head(false);
    if (a.size() < i + 2) fail(e->pos, "missing gradients");
    want_fvec(a[i++], dims);
    want_fvec(a[i++], dims);
    offset_tail(i);
    return vec4s;
  }
  if (n == "textureSampleCompare" || n == "textureSampleCompareLevel" ||
      n == "textureGatherCompare") {
    // Passing true demands both a sampler_comparison and a depth texture. The result is one f32,
    // or four of them for textureGatherCompare.
    size_t i = sampled_head(true);
    if (a.size() <= i) fail(e->pos, "missing depth reference");
    coerce(a[i++], T.f32());
    offset_tail(i);
    return n == "textureGatherCompare" ? T.vec(4, T.f32()) : T.f32();
  }
  if (n == "textureGather") {
    if (!depth && first == 0) fail(e->pos, "textureGather of a color texture needs a component");
    size_t i = sampled_head(false);
    offset_tail(i);
    return depth ? T.vec(4, T.f32()) : vec4s;
  }
  if (n == "textureLoad") {
    if (a.size() < 2) fail(e->pos, "textureLoad needs coordinates");
    if (is_cube(k)) fail(a[0]->pos, "cube textures cannot be loaded");
    want_ivec(a[1], dims);
    // i counts the arguments this texture needs. A sampled 2D array takes texture, coordinates,
    // layer and level, so i ends at 4; a plain 2D storage texture has neither layer nor level and
    // i stays 2. Multisampled textures use the level's place for a sample index.
    size_t i = 2;
    if (arrayed) {
      if (a.size() <= i) fail(e->pos, "missing array index");
      want_int(a[i++]);
    }
    if (!t->is_storage_texture()) {
      if (a.size() <= i) fail(e->pos, ms ? "missing sample index" : "missing level");
      want_int(a[i++]);
    } else if (t->access == "write") {
      fail(a[0]->pos, "cannot load from a write-only storage texture");
    }
    // Each step above has checked that its argument exists, so the count can only be too high here
    // and a[i] is a valid element to report.
    if (a.size() != i) fail(a[i]->pos, "too many arguments");
    return result_sampled();
  }
  if (n == "textureStore") {
    if (!t->is_storage_texture() || t->access == "read")
      fail(a[0]->pos, "textureStore needs a writable storage texture");
    // The value to store comes last, after the optional layer, so it sits at a[2] or, for array
    // textures, a[3].
    size_t need = arrayed ? 4 : 3;
    argc(e, need, need);
    want_ivec(a[1], dims);
    if (arrayed) want_int(a[2]);
    coerce(a[need - 1], vec4s);
    return T.void_t();
  }
  if (n == "textureDimensions") {
    argc(e, 1, 2);
    if (a.size() == 2) {
      if (ms || t->is_storage_texture()) fail(a[1]->pos, "this texture has no levels");
      want_int(a[1]);
    }
    // Cube textures are sampled with a three-component direction, but their size is the width and
    // height of a face, so dims cannot be used for them. A 1D texture gives a plain u32, not a
    // vector.
    uint32_t d = is_cube(k) ? 2 : dims;
    return d == 1 ? T.u32() : T.vec(d, T.u32());
  }
  if (n == "textureNumLayers") {
    argc(e, 1, 1);
    if (!arrayed) fail(a[0]->pos, "expected an array texture");
    return T.u32();
  }
  if (n == "textureNumLevels") {
    argc(e, 1, 1);
    if (ms || t->is_storage_texture()) fail(a[0]->pos, "this texture has no levels");
    return T.u32();
  }
  if (n == "textureNumSamples") {
    argc(e, 1, 1);
    if (!ms) fail(a[0]->pos, "expected a multisampled texture");
    return T.u32();
  }
  fail(e->pos, fmt::format("unsupported built-in '{}'", n));
}

}  // namespace gpu::wgsl::check_detail
