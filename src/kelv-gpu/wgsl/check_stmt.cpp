// Type checking of function bodies: statements, scopes, control flow and returns.

#include "kelv-gpu/wgsl/checker_impl.hpp"

namespace gpu::wgsl::check_detail {

// Needs the signature resolved first, since f->type decides whether a missing return is an error.
// Parameters and the top level of the body share one scope, so a local there that reuses a
// parameter name is a redeclaration, while a nested block may shadow it. fn_ stays set during the
// walk because return and discard read it.
void Checker::function_body(Decl* f) {
  fn_ = f;
  scopes_.clear();
  scopes_.emplace_back();
  for (Decl* p : f->params) declare(p);
  block(f->body, false);
  if (f->type != T.void_t() && !returns(f->body))
    fail(f->pos, fmt::format("function '{}' must return a value on every path", f->name));
  fn_ = nullptr;
}

// Answers from structure alone and never weighs a condition. An absent else arrives as null and
// counts as not returning, so 'if (true) { return 1; }' on its own does not satisfy a function.
bool Checker::returns(Stmt* s) {
  if (!s) return false;
  switch (s->kind) {
    case StmtKind::Return:
      return true;
    case StmtKind::Block:
      for (Stmt* x : s->stmts)
        if (returns(x)) return true;
      return false;
    case StmtKind::If:
      return returns(s->body) && returns(s->else_body);
    case StmtKind::Switch:
      for (auto& c : s->cases)
        if (!returns(c.body)) return false;
      return true;
    case StmtKind::Loop:
      return !has_break(s->body);
    default:
      return false;
  }
}

bool Checker::has_break(Stmt* s) {
  if (!s) return false;
  switch (s->kind) {
    case StmtKind::Break:
    case StmtKind::BreakIf:
      return true;
    case StmtKind::Block:
      for (Stmt* x : s->stmts)
        if (has_break(x)) return true;
      return false;
    case StmtKind::If:
      return has_break(s->body) || has_break(s->else_body);
    default:
      return false;  // breaks inside nested loops and switches leave those
  }
}

void Checker::block(Stmt* s, bool new_scope) {
  if (new_scope) scopes_.emplace_back();
  for (Stmt* x : s->stmts) stmt(x);
  if (new_scope) scopes_.pop_back();
}

// A var with no declared type takes the concrete type of its initializer, so 'var x = 1;' is an
// i32 and not an abstract integer. let and const go through value_decl, which module-scope
// constants use too.
void Checker::local_decl(Decl* d) {
  if (d->kind == DeclKind::Var) {
    if (!d->address_space.empty() && d->address_space != "function")
      fail(d->pos, "a function-scope var must be in the function address space");
    d->address_space = "function";
    const Type* declared = d->type_expr ? resolve_type(d->type_expr) : nullptr;
    if (d->init) {
      expr(d->init);
      if (declared)
        coerce(d->init, declared);
      else
        concretize(d->init);
    }
    d->type = declared ? declared : d->init->type;
    if (!d->type->is_constructible())
      fail(d->pos, fmt::format("type {} cannot be stored in a var", type_name(d->type)));
  } else {
    value_decl(d);
    if (d->kind == DeclKind::Let && d->type->kind != Kind::Pointer && !d->type->is_constructible())
      fail(d->pos, fmt::format("type {} cannot be bound by let", type_name(d->type)));
  }
  // The name enters the scope only after its initializer is checked, so in a nested block 'let x =
  // x + 1;' reads the outer x.
  d->state = 2;
  declare(d);
}

void Checker::stmt(Stmt* s) {
  // Bounds the recursion through nested blocks, branches and loops. A throw skips the decrement,
  // which does not matter because a failure ends the whole run.
  if (++depth_ > MAX_DEPTH) fail(s->pos, "statement nesting too deep");
  stmt_inner(s);
  --depth_;
}

void Checker::condition(Expr* e) {
  expr(e);
  if (e->type != T.bool_t())
    fail(e->pos, fmt::format("condition must be bool, found {}", type_name(e->type)));
}

void Checker::assignable(Expr* lhs) {
  expr(lhs);
  if (!lhs->is_ref) fail(lhs->pos, "cannot assign to this expression");
  auto [sp, ac] = memory_of(lhs);
  if (ac == "read" || sp == "uniform") fail(lhs->pos, "cannot assign to read-only memory");
  if (lhs->type->kind == Kind::Atomic) fail(lhs->pos, "atomics are written with atomicStore");
}

void Checker::stmt_inner(Stmt* s) {
  switch (s->kind) {
    case StmtKind::Block:
      block(s);
      break;
    case StmtKind::Decl:
      local_decl(s->decl);
      break;
    case StmtKind::Assign:
      // No left side means the phony assignment '_ = expr': the value is checked and made
      // concrete, but nothing is stored.
      if (!s->lhs) {
        expr(s->expr);
        concretize(s->expr);
        break;
      }
      assignable(s->lhs);
      expr(s->expr);
      if (s->op == Op::None) {
        coerce(s->expr, s->lhs->type);
      } else {
        // Type the compound operation as the binary expression lhs op rhs.
        Expr tmp;
        tmp.kind = ExprKind::Binary;
        tmp.op = s->op;
        tmp.pos = s->pos;
        const Type* lt = s->lhs->type;
        const Type* rt = s->expr->type;
        // Shift counts are u32 whatever the left side is, so in 'i <<= 2' with an i32 i the
        // literal becomes u32.
        if (s->op == Op::Shl || s->op == Op::Shr) {
          if (rt->scalar() && rt->scalar()->kind == Kind::AbstractInt)
            retype(s->expr, T.with_scalar(rt, T.u32()));
        } else if (rt->is_abstract() && lt->scalar() && rt->scalar()) {
          // An abstract right side takes the left side's scalar type: in 'f += 1' with an f32 f,
          // the literal becomes f32. 'i += 1.5' has no common type, so the literal is left as it
          // is for binary_result to judge.
          const Type* c = common_scalar(lt->scalar(), rt->scalar());
          if (c) retype(s->expr, T.with_scalar(rt, c));
        }
        const Type* res = binary_result(s->op, lt, s->expr->type, s->pos);
        // The result must fit back into the left side. 'v *= 2.0' on a vec3f gives vec3f and
        // passes; 'f *= v' on an f32 gives vec3f and is refused.
        if (res != lt)
          fail(s->pos, fmt::format("compound assignment changes the type {} to {}", type_name(lt),
                                   type_name(res)));
      }
      break;
    case StmtKind::IncDec:
      assignable(s->lhs);
      if (s->lhs->type != T.i32() && s->lhs->type != T.u32())
        fail(s->pos, "'++' and '--' need an i32 or u32");
      break;
    case StmtKind::Call:
      expr(s->expr);
      break;
    case StmtKind::If:
      condition(s->expr);
      block(s->body);
      if (s->else_body) stmt(s->else_body);
      break;
    case StmtKind::For:
      // Holds the loop variable for the condition, update and body. The update is checked before
      // the body, so it cannot see names the body declares.
      scopes_.emplace_back();
      if (s->init) stmt(s->init);
      if (s->expr) condition(s->expr);
      if (s->cont) {
        if (s->cont->kind == StmtKind::Decl)
          fail(s->cont->pos, "a declaration cannot update a for loop");
        stmt(s->cont);
      }
      ++loops_;
      block(s->body);
      --loops_;
      scopes_.pop_back();
      break;
    case StmtKind::While:
      condition(s->expr);
      ++loops_;
      block(s->body);
      --loops_;
      break;
    case StmtKind::Loop:
      ++loops_;
      scopes_.emplace_back();
      // Walked directly and not through block, because this scope must stay open for the
      // continuing block, which may use names declared in the body.
      for (Stmt* x : s->body->stmts) stmt(x);
      if (s->continuing) {
        ++continuing_;
        block(s->continuing);
        --continuing_;
      }
      scopes_.pop_back();
      --loops_;
      break;
    case StmtKind::Switch:
      switch_stmt(s);
      break;
    case StmtKind::Break:
      if (loops_ == 0 && switches_ == 0) fail(s->pos, "'break' outside a loop or switch");
      if (continuing_) fail(s->pos, "use 'break if' inside 'continuing'");
      break;
    case StmtKind::BreakIf:
      if (!continuing_) fail(s->pos, "'break if' must be in a 'continuing' block");
      condition(s->expr);
      break;
    case StmtKind::Continue:
      if (loops_ == 0) fail(s->pos, "'continue' outside a loop");
      if (continuing_) fail(s->pos, "'continue' inside 'continuing'");
      break;
    case StmtKind::Return:
      if (continuing_) fail(s->pos, "'return' inside 'continuing'");
      if (s->expr) {
        expr(s->expr);
        if (fn_->type == T.void_t()) fail(s->expr->pos, "function returns no value");
        coerce(s->expr, fn_->type);
      } else if (fn_->type != T.void_t()) {
        fail(s->pos, fmt::format("function must return a {}", type_name(fn_->type)));
      }
      break;
    case StmtKind::Discard:
      fn_->uses_discard = true;
      break;
    case StmtKind::ConstAssert:
      expr(s->expr);
      if (!s->expr->cval || s->expr->type != T.bool_t())
        fail(s->pos, "const_assert needs a constant bool");
      if (!s->expr->cval->as_bool()) fail(s->pos, "const_assert failed");
      break;
  }
}

// Applies the ordinary binary operator rules when only the operand types matter, so a compound
// assignment accepts what 'a op b' accepts. All nodes get position p, so errors point at the
// statement.
const Type* Checker::binary_result(Op op, const Type* a, const Type* b, Pos p) {
  Expr x, y, e;
  x.kind = y.kind = ExprKind::IntLit;
  e.kind = ExprKind::Binary;
  e.op = op;
  e.pos = p;
  x.pos = y.pos = p;
  e.args = {&x, &y};
  // Reuse the operator rules with placeholder operands of the given types.
  x.type = a;
  y.type = b;
  return binary_types(&e);
}

// Turns each operand into an identifier bound to a temporary let of the same type, so the types
// can be found by name lookup. The declarations live in this stack frame, so their scope has to be
// popped before returning.
const Type* Checker::binary_types(Expr* e) {
  // Placeholders already carry their types; checking them again is a no-op.
  Expr* a = e->args[0];
  Expr* b = e->args[1];
  a->kind = ExprKind::Ident;
  b->kind = ExprKind::Ident;
  Decl da, db;
  da.kind = db.kind = DeclKind::Let;
  da.type = a->type;
  db.type = b->type;
  da.state = db.state = 2;
  // '#' cannot appear in a WGSL identifier, so these names never hide one from the program.
  da.name = "#lhs";
  db.name = "#rhs";
  scopes_.emplace_back();
  scopes_.back()[da.name] = &da;
  scopes_.back()[db.name] = &db;
  a->name = da.name;
  b->name = db.name;
  a->type = b->type = nullptr;
  const Type* r = binary(e);
  scopes_.pop_back();
  return r;
}

// The selector is made concrete first, so 'switch 1' works on i32, and each case value is then
// converted to that type. Values are gathered across all clauses, so 'case 1, 2' followed by 'case
// 2' is a duplicate.
void Checker::switch_stmt(Stmt* s) {
  expr(s->expr);
  concretize(s->expr);
  const Type* st = s->expr->type;
  if (st != T.i32() && st != T.u32()) fail(s->expr->pos, "switch selector must be i32 or u32");
  int defaults = 0;
  std::set<int64_t> seen;
  for (auto& c : s->cases) {
    if (c.has_default) ++defaults;
    for (Expr* sel : c.selectors) {
      expr(sel);
      coerce(sel, st);
      if (!sel->cval) fail(sel->pos, "case selector must be a constant expression");
      if (!seen.insert(sel->cval->as_int()).second) fail(sel->pos, "duplicate case selector");
      c.values.push_back(sel->cval->as_int());
    }
    ++switches_;
    block(c.body);
    --switches_;
  }
  if (defaults != 1) fail(s->pos, "a switch needs exactly one default clause");
}

// Depth-first walk of the call graph: 0 is unseen, 1 is on the current path, 2 is finished. If a
// calls b and b calls a, a is still 1 when b's callees are read, which reveals the cycle. run
// calls this last, once the bodies have been checked.
void Checker::check_recursion() {
  std::map<Decl*, int> state;
  std::function<void(Decl*)> visit = [&](Decl* f) {
    state[f] = 1;
    for (Decl* c : f->callees) {
      if (state[c] == 1) fail(c->pos, fmt::format("recursion through '{}'", c->name));
      if (state[c] == 0) visit(c);
    }
    state[f] = 2;
  };
  for (Decl* d : ast_.decls)
    if (d->kind == DeclKind::Fn && state[d] == 0) visit(d);
}

}  // namespace gpu::wgsl::check_detail
