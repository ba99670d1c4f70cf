// Type checking of literals, names, indexing, member access and operators.

#include "kelv-gpu/wgsl/checker_impl.hpp"

namespace gpu::wgsl::check_detail {

// An expression is checked once. Constructors and calls that infer their
// type look at their arguments before the rules that convert them run, so an
// argument can be visited again; it then keeps what the first visit and any
// later conversion (retype, coerce) made of it. Checking it afresh would undo
// those conversions and append to its swizzle, and nested inferred
// constructors would be checked an exponential number of times.
const Type* Checker::expr(Expr* e) {
  // A set type marks the expression as visited. This return comes before the increment, so a
  // repeat visit leaves depth_ balanced.
  if (e->type) return e->type;
  // Operands are checked through expr again, so depth_ follows the recursion; the cap turns
  // extreme nesting into an error instead of an exhausted stack.
  if (++depth_ > MAX_DEPTH) fail(e->pos, "expression nesting too deep");
  const Type* t = expr_inner(e);
  --depth_;
  return t;
}

// Attaches a folding result to e. An error with text is reported at e; an error with an empty text
// just leaves e without a constant, to be treated as a runtime value. e->type must already be set,
// because it overwrites the type the folder gave the value.
void Checker::set_const(Expr* e, std::expected<Value, std::string> v) {
  if (!v) {
    if (!v.error().empty()) fail(e->pos, v.error());
    return;
  }
  v->type = e->type;
  e->cval = std::make_shared<Value>(std::move(*v));
}

// Each rule called from here must set e->type, since expr takes a null type to mean not yet
// checked.
const Type* Checker::expr_inner(Expr* e) {
  switch (e->kind) {
    case ExprKind::IntLit:
      if (e->suffix == 'i') {
        // The literal is judged without its sign, as a minus is a separate Unary node: 2147483648i
        // is rejected even after a minus, while unsuffixed 2147483648 stays abstract and can still
        // be negated.
        if (e->ival > INT32_MAX) fail(e->pos, "literal out of range for i32");
        e->type = T.i32();
      } else if (e->suffix == 'u') {
        if (e->ival > UINT32_MAX) fail(e->pos, "literal out of range for u32");
        e->type = T.u32();
      } else {
        e->type = T.abstract_int();
      }
      e->cval = std::make_shared<Value>(make_scalar(e->type, 0, e->ival));
      return e->type;
    case ExprKind::FloatLit:
      if (e->suffix == 'h') fail(e->pos, "f16 is not supported");
      e->type = e->suffix == 'f' ? T.f32() : T.abstract_float();
      e->cval = std::make_shared<Value>(make_scalar(e->type, e->fval, 0));
      return e->type;
    case ExprKind::BoolLit:
      e->type = T.bool_t();
      e->cval = std::make_shared<Value>(make_scalar(e->type, 0, e->ival));
      return e->type;
    case ExprKind::Ident:
      return ident(e);
    case ExprKind::Call:
      return call(e);
    case ExprKind::Index:
      return index(e);
    case ExprKind::Member:
      return member(e);
    case ExprKind::Unary:
      return unary(e);
    case ExprKind::Binary:
      return binary(e);
  }
  return nullptr;
}

// Records in the current function the module-scope variables, constants and overrides it names,
// each once and in order of first use. Outside a function fn_ is null and nothing is recorded.
void Checker::use_global(Decl* d) {
  if (fn_ && d->module_scope &&
      (d->kind == DeclKind::Var || d->kind == DeclKind::Const || d->kind == DeclKind::Override)) {
    if (std::find(fn_->globals.begin(), fn_->globals.end(), d) == fn_->globals.end())
      fn_->globals.push_back(d);
  }
}

const Type* Checker::ident(Expr* e) {
  Decl* d = lookup(e->name);
  if (!d) {
    if (type_of_name(e)) fail(e->pos, fmt::format("type '{}' used as a value", e->name));
    fail(e->pos, fmt::format("unresolved identifier '{}'", e->name));
  }
  if (!e->targs.empty()) fail(e->pos, fmt::format("'{}' takes no template arguments", e->name));
  // The declaration may not have been checked yet, so it is resolved before its type and constant
  // are read below.
  if (d->module_scope) resolve(d);
  switch (d->kind) {
    case DeclKind::Struct:
    case DeclKind::Alias:
      fail(e->pos, fmt::format("type '{}' used as a value", e->name));
    case DeclKind::Fn:
      fail(e->pos, fmt::format("function '{}' used as a value", e->name));
    default:
      break;
  }
  e->ref = RefKind::Decl;
  e->decl = d;
  e->type = d->type;
  // Only variables are references, which is what AddrOf requires. Only a Const passes on a value,
  // so an expression that uses an override is not folded from here.
  if (d->kind == DeclKind::Var) e->is_ref = true;
  if (d->kind == DeclKind::Const) e->cval = d->cval;
  use_global(d);
  return e->type;
}

// Finds the address space and access mode behind a reference by walking down to its root. For
// a.b[2] it goes from Index to Member to the Ident a, then reads the variable's declaration, or
// the pointer type if a is a pointer.
std::pair<std::string, std::string> Checker::memory_of(Expr* e) {
  switch (e->kind) {
    case ExprKind::Ident:
      if (e->decl && e->decl->kind == DeclKind::Var) {
        std::string sp = e->decl->module_scope ? e->decl->address_space : "function";
        std::string ac =
            e->decl->access.empty() ? (sp == "uniform" ? "read" : "read_write") : e->decl->access;
        return {sp, ac};
      }
      // A pointer can be indexed or accessed by member without an explicit dereference, so the
      // walk may end at a name of pointer type; the memory is then the pointee's.
      if (e->type && e->type->kind == Kind::Pointer) return {e->type->space, e->type->access};
      return {"function", "read"};
    case ExprKind::Unary:
      if (e->op == Op::Deref) return {e->args[0]->type->space, e->args[0]->type->access};
      return memory_of(e->args[0]);
    case ExprKind::Index:
    case ExprKind::Member:
      return memory_of(e->args[0]);
    default:
      return {"function", "read"};
  }
}

// Checks the base of an index or member access and looks through a pointer, so p[i] and p.x act
// like (*p)[i] and (*p).x. The result is then a reference even if p itself is not. base->type
// keeps the pointer type.
const Type* Checker::composite_base(Expr* base, bool& is_ref) {
  const Type* t = expr(base);
  is_ref = base->is_ref;
  if (t->kind == Kind::Pointer) {
    is_ref = true;
    return t->elem;
  }
  return t;
}

const Type* Checker::index(Expr* e) {
  bool ref = false;
  const Type* bt = composite_base(e->args[0], ref);
  Expr* ix = e->args[1];
  const Type* it = expr(ix);
  if (it->kind == Kind::AbstractInt)
    retype(ix, T.i32());
  else if (it->kind != Kind::I32 && it->kind != Kind::U32)
    fail(ix->pos, "index must be i32 or u32");
  // Zero means no known element count and turns off the constant bounds check below.
  uint32_t bound = 0;
  if (bt->kind == Kind::Vector) {
    e->type = bt->elem;
    bound = bt->n;
  } else if (bt->kind == Kind::Matrix) {
    // Indexing a matrix yields a column: n counts the columns and rows gives the length of the
    // resulting vector.
    e->type = T.vec(bt->rows, bt->elem);
    bound = bt->n;
  } else if (bt->kind == Kind::Array) {
    e->type = bt->elem;
    bound = bt->n;
  } else {
    fail(e->pos, fmt::format("cannot index a value of type {}", type_name(bt)));
  }
  if (ix->cval && bound && (ix->cval->as_int() < 0 || ix->cval->as_int() >= bound))
    fail(ix->pos, fmt::format("index {} out of bounds for {}", ix->cval->as_int(), type_name(bt)));
  e->is_ref = ref;
  if (e->args[0]->cval && ix->cval) {
    // With both parts constant the element is picked now and may stay abstract. With a runtime
    // index an abstract base must become concrete first: vec3(1, 2, 3)[i] turns into an i32
    // element of a vec3<i32>.
    e->cval = std::make_shared<Value>(element(*e->args[0]->cval, ix->cval->as_int()));
  } else if (e->args[0]->type->is_abstract()) {
    concretize(e->args[0]);
    e->type = T.concretize(e->type);
  }
  return e->type;
}

const Type* Checker::member(Expr* e) {
  bool ref = false;
  const Type* bt = composite_base(e->args[0], ref);
  if (bt->kind == Kind::Struct) {
    for (size_t k = 0; k < bt->members.size(); ++k) {
      if (bt->members[k].name == e->name) {
        e->field = static_cast<int>(k);
        e->type = bt->members[k].type;
        e->is_ref = ref;
        if (e->args[0]->cval) e->cval = std::make_shared<Value>(element(*e->args[0]->cval, k));
        return e->type;
      }
    }
    fail(e->pos, fmt::format("struct {} has no member '{}'", bt->name, e->name));
  }
  if (bt->kind == Kind::Vector) {
    const std::string& s = e->name;
    if (s.empty() || s.size() > 4) fail(e->pos, fmt::format("invalid swizzle '{}'", s));
    // One letter from xyzw commits the whole swizzle to that set, so "xg" fails at g, while "rg"
    // is looked up in rgba.
    bool xyzw = s.find_first_of("xyzw") != std::string::npos;
    e->swizzle.clear();
    for (char c : s) {
      const char* set = xyzw ? "xyzw" : "rgba";
      const char* p = std::strchr(set, c);
      // strchr also matches the terminating zero of the set, so a zero character needs its own
      // test.
      if (!p || c == 0) fail(e->pos, fmt::format("invalid swizzle '{}'", s));
      int k = static_cast<int>(p - set);
      // For a vec2, "z" maps to 2 and is refused. Repeated letters are fine: "xx" gives {0, 0}.
      if (k >= static_cast<int>(bt->n))
        fail(e->pos, fmt::format("swizzle '{}' out of range for {}", s, type_name(bt)));
      e->swizzle.push_back(k);
    }
    e->type = s.size() == 1 ? bt->elem : T.vec(static_cast<uint32_t>(s.size()), bt->elem);
    // A single component still names memory; a longer swizzle builds a new vector and is therefore
    // a plain value.
    e->is_ref = ref && s.size() == 1;
    if (e->args[0]->cval) {
      Value v;
      if (s.size() == 1) {
        v = element(*e->args[0]->cval, e->swizzle[0]);
      } else {
        v.type = e->type;
        for (int k : e->swizzle) v.elems.push_back(element(*e->args[0]->cval, k));
      }
      e->cval = std::make_shared<Value>(std::move(v));
    }
    return e->type;
  }
  fail(e->pos, fmt::format("type {} has no members", type_name(bt)));
}

const Type* Checker::unary(Expr* e) {
  Expr* a = e->args[0];
  const Type* t = expr(a);
  switch (e->op) {
    case Op::AddrOf: {
      if (!a->is_ref) fail(e->pos, "cannot take the address of a value");
      // A one-letter component passes the reference test above, so it is refused separately.
      // Struct members leave swizzle empty and get through.
      if (a->kind == ExprKind::Member && !a->swizzle.empty())
        fail(e->pos, "cannot take the address of a vector component");
      auto [sp, ac] = memory_of(a);
      if (sp == "handle") fail(e->pos, "cannot take the address of a texture or sampler");
      e->type = T.ptr(sp, t, ac);
      return e->type;
    }
    case Op::Deref:
      if (t->kind != Kind::Pointer)
        fail(e->pos, fmt::format("cannot dereference a value of type {}", type_name(t)));
      e->type = t->elem;
      e->is_ref = true;
      return e->type;
    case Op::Neg: {
      const Type* s = t->scalar();
      if (!s || t->kind == Kind::Array ||
          !(s->is_float_scalar() || s->kind == Kind::I32 || s->kind == Kind::AbstractInt))
        fail(e->pos, fmt::format("cannot negate a value of type {}", type_name(t)));
      break;
    }
    case Op::Not:
      if (!t->scalar() || t->scalar()->kind != Kind::Bool || t->kind == Kind::Matrix ||
          t->kind == Kind::Array)
        fail(e->pos, fmt::format("'!' needs bool operands, found {}", type_name(t)));
      break;
    case Op::BitNot:
      if (!t->scalar() || !t->scalar()->is_int_scalar() || t->kind == Kind::Matrix ||
          t->kind == Kind::Array)
        fail(e->pos, fmt::format("'~' needs integer operands, found {}", type_name(t)));
      break;
    default:
      break;
  }
  // These operators keep the operand's type, abstract ones included. It is stored before folding
  // because set_const copies it into the value.
  e->type = t;
  if (a->cval) set_const(e, fold_unary(T, e->op, *a->cval));
  return e->type;
}

bool Checker::shape_ok(const Type* t) {
  return t->kind == Kind::Vector || t->is_scalar();
}

const Type* Checker::binary(Expr* e) {
  Expr* a = e->args[0];
  Expr* b = e->args[1];
  const Type* ta = expr(a);
  const Type* tb = expr(b);
  // Captures ta and tb by reference, so once they are reloaded after conversion the message shows
  // the converted types.
  auto mismatch = [&]() {
    fail(e->pos,
         fmt::format("invalid operands {} and {} for this operator", type_name(ta), type_name(tb)));
  };
  if (ta->kind == Kind::Pointer || tb->kind == Kind::Pointer) mismatch();
  const Type* sa = ta->scalar();
  const Type* sb = tb->scalar();
  if (!sa || !sb || ta->kind == Kind::Array || tb->kind == Kind::Array) mismatch();
  Op op = e->op;
  if (op == Op::Shl || op == Op::Shr) {
    if (!shape_ok(ta) || !shape_ok(tb) || !sa->is_int_scalar() || !sb->is_int_scalar()) mismatch();
    if ((ta->kind == Kind::Vector) != (tb->kind == Kind::Vector) ||
        (ta->kind == Kind::Vector && ta->n != tb->n))
      mismatch();
    // A shift count must end up u32. An abstract count takes that type when the left side is
    // concrete, an i32 count is refused, and two abstract operands stay as they are.
    if (sb->kind == Kind::AbstractInt && sa->kind != Kind::AbstractInt)
      retype(b, T.with_scalar(tb, T.u32()));
    else if (sb->kind == Kind::I32)
      mismatch();
    if (sa->kind == Kind::AbstractInt && sb->kind == Kind::U32 && !a->cval)
      retype(a, T.with_scalar(ta, T.i32()));
    // An abstract left side stays abstract only if the shift can be folded: 1 << 3u does, but 1 <<
    // n with a runtime u32 n makes the 1 an i32.
    if (sa->kind == Kind::AbstractInt && b->type->scalar()->kind == Kind::U32 &&
        !(a->cval && b->cval))
      retype(a, T.with_scalar(ta, T.i32()));
    e->type = a->type;
  } else {
    const Type* s = common_scalar(sa, sb);
    if (!s) mismatch();
    // Only the scalar changes, not the shape: in v * 2 with v a vec3<f32>, the 2 becomes an f32
    // scalar. The types are then read again, as the checks below compare type pointers and rely on
    // equal types being the same object.
    if (sa != s) retype(a, T.with_scalar(ta, s));
    if (sb != s) retype(b, T.with_scalar(tb, s));
    ta = a->type;
    tb = b->type;
    bool va = ta->kind == Kind::Vector, vb = tb->kind == Kind::Vector;
    bool ma = ta->kind == Kind::Matrix, mb = tb->kind == Kind::Matrix;
    switch (op) {
      case Op::LogAnd:
      case Op::LogOr:
        // Comparing with the scalar bool type also shuts out bool vectors.
        if (ta != T.bool_t() || tb != T.bool_t()) mismatch();
        e->type = T.bool_t();
        break;
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge:
        // Both sides need the same shape, so a vector cannot be compared with a scalar. Two
        // vec3<f32> compare by component and give a vec3<bool>.
        if (ta != tb || ma) mismatch();
        if (s->kind == Kind::Bool && op != Op::Eq && op != Op::Ne) mismatch();
        e->type = va ? T.vec(ta->n, T.bool_t()) : T.bool_t();
        break;
      case Op::And:
      case Op::Or:
      case Op::Xor:
        if (ta != tb || ma || !(s->is_int_scalar() || (s->kind == Kind::Bool && op != Op::Xor)))
          mismatch();
        e->type = ta;
        break;
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
      case Op::Mod:
        if (s->kind == Kind::Bool) mismatch();
        if (ma || mb) {
          if (!s->is_float_scalar()) mismatch();
          if (op == Op::Add || op == Op::Sub) {
            if (ta != tb) mismatch();
            e->type = ta;
          } else if (op != Op::Mul) {
            mismatch();
          } else if (ma && mb) {
            // The left column count must equal the right row count: mat2x3 * mat4x2 matches 2 with
            // 2 and gives 4 columns of 3 rows, a mat4x3.
            if (ta->n != tb->rows) mismatch();
            e->type = T.mat(tb->n, ta->rows, s);
          } else if (ma && vb) {
            // mat2x3 * vec2 gives a vec3, one component per row; in the reverse order below, vec3
            // * mat2x3 gives a vec2, one per column.
            if (ta->n != tb->n) mismatch();
            e->type = T.vec(ta->rows, s);
          } else if (va && mb) {
            if (ta->n != tb->rows) mismatch();
            e->type = T.vec(tb->n, s);
          } else {
            e->type = ma ? ta : tb;  // matrix times scalar
          }
        } else {
          if (va && vb && ta->n != tb->n) mismatch();
          // A scalar mixed with a vector takes the vector's type, on either side.
          e->type = va ? ta : tb;
        }
        break;
      default:
        mismatch();
    }
  }
  // Folding needs both values, even for && and ||: a constant false on the left does not fold the
  // expression when the right side is a runtime value.
  if (a->cval && b->cval) set_const(e, fold_binary(T, op, *a->cval, *b->cval, e->type));
  return e->type;
}

}  // namespace gpu::wgsl::check_detail
