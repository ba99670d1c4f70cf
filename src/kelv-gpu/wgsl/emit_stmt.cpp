// GLSL emission of statements, functions and the entry point's main().

#include "kelv-gpu/wgsl/emit_glsl_impl.hpp"

namespace gpu::wgsl::emit_detail {

// Returns a GLSL name that clashes with neither the module's names nor a local already named in
// this function, and records it for later uses of the declaration. A second `x` becomes `x_1`, a
// third `x_2`. Names are not released at the end of a scope, so a shadowing WGSL variable gets its
// own GLSL name. Calling it again for the same declaration replaces the recorded name.
std::string StageEmitter::local_name(Decl* d) {
  std::string base = glsl_name(d->name);
  std::string n = base;
  for (int k = 1; used_names_.count(n) || module_names_.count(n); ++k)
    n = fmt::format("{}_{}", base, k);
  used_names_.insert(n);
  local_names_[d] = n;
  return n;
}

// Writes through out_, so the caller must first point out_ at a live string; indent_ counts levels
// of two spaces.
void StageEmitter::line(const std::string& s) {
  out_->append(indent_ * 2, ' ');
  *out_ += s;
  *out_ += '\n';
}

void StageEmitter::block(Stmt* s) {
  ++indent_;
  for (Stmt* x : s->stmts) stmt(x);
  --indent_;
}

// The text carries no semicolon, because a `for` header uses it as its step expression while
// stmt() adds the semicolon itself.
std::string StageEmitter::simple(Stmt* s) {
  switch (s->kind) {
    case StmtKind::Assign: {
      // An assignment without a left side is WGSL's `_ = e`, which has no GLSL form; the bare
      // expression stands as the statement.
      if (!s->lhs) return expr(s->expr);
      std::string l = expr(s->lhs);
      if (s->op == Op::None) return fmt::format("{} = {}", l, expr(s->expr));
      const Type* lt = s->lhs->type;
      const Type* sc = lt->scalar();
      // These operators cannot use GLSL's compound forms: integer division or remainder by zero
      // and oversized shifts are undefined in GLSL but defined in WGSL, and GLSL has no `&=` or
      // `|=` on bool. They expand to `l = binop(l, r)` instead, so the target's text is evaluated
      // twice.
      bool needs_helper = s->op == Op::Mod || (s->op == Op::Div && sc->is_int_scalar()) ||
                          s->op == Op::Shl || s->op == Op::Shr || (sc->kind == Kind::Bool);
      if (needs_helper) return fmt::format("{} = {}", l, binop(s->op, s->lhs, s->expr, lt));
      static const std::map<Op, const char*> ops = {
          {Op::Add, "+="}, {Op::Sub, "-="}, {Op::Mul, "*="}, {Op::Div, "/="},
          {Op::And, "&="}, {Op::Or, "|="},  {Op::Xor, "^="}};
      // Operand order matters here: the vector stays on the left and is treated as a row vector,
      // so `v *= m` gives `v = v * m`, not `m * v`.
      if (s->op == Op::Mul && (lt->kind == Kind::Vector) && s->expr->type->kind == Kind::Matrix)
        return fmt::format("{0} = {0} * {1}", l, expr(s->expr));
      // ops.at throws for an operator that is neither in the table nor caught above, so a new
      // compound operator needs an entry in one of the two places.
      return fmt::format("{} {} {}", l, ops.at(s->op), expr(s->expr));
    }
    case StmtKind::IncDec:
      return fmt::format("{}{}", expr(s->lhs), s->op == Op::Add ? "++" : "--");
    case StmtKind::Call:
      return call_stmt(s->expr);
    case StmtKind::Decl: {
      Decl* d = s->decl;
      std::string init = d->init ? expr(d->init) : zero(d->type);
      std::string n = local_name(d);
      if (init.empty()) return decl(d->type, n);
      return fmt::format("{} = {}", decl(d->type, n), init);
    }
    default:
      return "";
  }
}

// Barriers become two GLSL calls, as barrier() by itself does not order the memory accesses in the
// way WGSL's barriers do. The second call lacks its semicolon because stmt() appends it:
// `workgroupBarrier()` ends up as `memoryBarrierShared(); barrier();`.
std::string StageEmitter::call_stmt(Expr* e) {
  const std::string& n = e->callee->name;
  if (e->builtin >= 0 &&
      (n == "workgroupBarrier" || n == "storageBarrier" || n == "textureBarrier")) {
    const char* mem = n == "workgroupBarrier" ? "memoryBarrierShared"
                      : n == "storageBarrier" ? "memoryBarrierBuffer"
                                              : "memoryBarrierImage";
    return fmt::format("{}(); barrier()", mem);
  }
  return expr(e);
}

// Tells whether a switch case already leaves by its last statement. It looks into nested blocks
// but not into an `if` whose branches both return; that yields false, which merely costs an
// unreachable `break`.
bool StageEmitter::ends_flow(Stmt* s) {
  if (!s) return false;
  if (s->kind == StmtKind::Block) return !s->stmts.empty() && ends_flow(s->stmts.back());
  return s->kind == StmtKind::Return || s->kind == StmtKind::Break ||
         s->kind == StmtKind::Continue || s->kind == StmtKind::Discard;
}

void StageEmitter::stmt(Stmt* s) {
  switch (s->kind) {
    case StmtKind::Block:
      line("{");
      block(s);
      line("}");
      break;
    case StmtKind::Decl: {
      Decl* d = s->decl;
      // Array constants are the ones that get a GLSL declaration; other constants emit nothing
      // here.
      if (d->kind == DeclKind::Const) {
        if (d->type->kind == Kind::Array) {
          // The constant may still have an abstract element type, which GLSL cannot spell, so type
          // and value are both made concrete before printing.
          const Type* ct = T.concretize(d->type);
          auto v = convert_value(T, *d->cval, ct);
          std::string n = local_name(d);
          line(fmt::format("const {} = {};", decl(ct, n), lit(*v, ct)));
        }
        break;
      }
      // A pointer let produces no GLSL variable, as GLSL has no pointers. Its target text is
      // stored under the declaration, and index temporaries are written out at this point, so
      // changing an index variable afterwards does not move the pointer.
      if (d->kind == DeclKind::Let && d->type->kind == Kind::Pointer) {
        // A pointer into memory is its path from the variable (a whole
        // buffer struct's is the block itself, whose members are the
        // struct's); others are the l-value they point at.
        hoist_indices_ = true;
        if (is_mem_pointer(d->type)) {
          mem_lets_[d] = mem_path(d->init, true);
          pointer_lets_[d] = mem_lvalue(mem_lets_[d]);
        } else {
          pointer_lets_[d] = expr(d->init);
        }
        hoist_indices_ = false;
        break;
      }
      std::string init = d->init ? expr(d->init) : zero(d->type);
      std::string n = local_name(d);
      // An empty text means zero() declined to write the value as one expression. The variable is
      // then declared bare and cleared by statements, which must follow the declaration.
      if (init.empty()) {
        line(fmt::format("{};", decl(d->type, n)));
        zero_fill(n, d->type);
      } else {
        line(fmt::format("{} = {};", decl(d->type, n), init));
      }
      break;
    }
    case StmtKind::Assign:
      // Compound assignments and `_ = e` skip this case and fall through to simple().
      if (Decl* blk = s->lhs && s->op == Op::None ? whole_block(s->lhs) : nullptr) {
        // A whole buffer struct: its members are the block's, one by one.
        const Type* t = blk->type;
        // The right side is stored in full before the first member is written, since it may read
        // the same buffer. The number comes from the counter that loop() also uses, which keeps
        // generated names distinct, and the braces limit the temporary's scope.
        std::string tmp = fmt::format("wgsl_v{}", loop_counter_++);
        std::string n = glsl_name(blk->name);
        line("{");
        line(fmt::format("  {} = {};", decl(t, tmp), expr(s->expr)));
        for (auto& m : t->members)
          line(fmt::format("  {0}.{1} = {2}.{1};", n, glsl_name(m.name), tmp));
        line("}");
        break;
      }
      [[fallthrough]];
    case StmtKind::IncDec:
    case StmtKind::Call:
      line(simple(s) + ";");
      break;
    case StmtKind::If: {
      line(fmt::format("if ({}) {{", expr(s->expr)));
      block(s->body);
      Stmt* e = s->else_body;
      if (!e) {
        line("}");
      } else if (e->kind == StmtKind::If) {
        // `else if` becomes an `if` nested inside the else braces, hence the extra indentation
        // level and closing brace.
        line("} else {");
        ++indent_;
        stmt(e);
        --indent_;
        line("}");
      } else {
        line("} else {");
        block(e);
        line("}");
      }
      break;
    }
    case StmtKind::For: {
      // The outer braces confine the loop variable, which is declared on its own line ahead of the
      // `for`. The initializer must be emitted before condition and step, because that is when its
      // variable receives its GLSL name.
      line("{");
      ++indent_;
      if (s->init) line(simple(s->init) + ";");
      std::string cond = s->expr ? expr(s->expr) : "";
      std::string cont = s->cont ? simple(s->cont) : "";
      line(fmt::format("for (; {}; {}) {{", cond, cont));
      // Null marks a loop whose `continue` needs no extra code: GLSL runs the step expression
      // itself. Pushing it also hides the continuing block of an enclosing `loop`, which must not
      // run for this one's `continue`.
      loops_.push_back(nullptr);
      block(s->body);
      loops_.pop_back();
      line("}");
      --indent_;
      line("}");
      break;
    }
    case StmtKind::While:
      line(fmt::format("while ({}) {{", expr(s->expr)));
      loops_.push_back(nullptr);
      block(s->body);
      loops_.pop_back();
      line("}");
      break;
    case StmtKind::Loop:
      loop(s);
      break;
    case StmtKind::Switch: {
      // A switch pushes nothing on loops_, so a `continue` inside a case still finds the
      // continuing block of the loop around the switch.
      line(fmt::format("switch ({}) {{", expr(s->expr)));
      for (auto& c : s->cases) {
        for (size_t k = 0; k < c.selectors.size(); ++k)
          line(fmt::format("case {}:", expr(c.selectors[k])));
        if (c.has_default) line("default:");
        line("{");
        block(c.body);
        // WGSL cases do not fall through but GLSL's do, so a case that can reach its end gets an
        // explicit `break`.
        if (!ends_flow(c.body)) line("  break;");
        line("}");
      }
      line("}");
      break;
    }
    case StmtKind::Break:
      line("break;");
      break;
    case StmtKind::BreakIf:
      line(fmt::format("if ({}) break;", expr(s->expr)));
      break;
    case StmtKind::Continue:
      // The continuing block is copied in front of the jump. Declarations in it are named afresh
      // for each copy, for example `t` here and `t_1` in the copy at the end of the body.
      if (!loops_.empty() && loops_.back()) {
        line("{");
        block(loops_.back());
        line("  continue;");
        line("}");
      } else {
        line("continue;");
      }
      break;
    case StmtKind::Return:
      if (s->expr)
        line(fmt::format("return {};", expr(s->expr)));
      else
        line("return;");
      break;
    case StmtKind::Discard:
      line("discard;");
      break;
    // A const_assert has no effect at run time, so no GLSL is written for it.
    case StmtKind::ConstAssert:
      break;
  }
}

void StageEmitter::loop(Stmt* s) {
  // Traced for a body `switch (x) { case 1: { continue; } }` with `break if` in the continuing
  // block: the GLSL `continue` runs `first = false`, the next pass enters `if (!first)`, and the
  // `break` there stands outside the switch, so it leaves the loop.
  bool top = s->continuing && continue_in_switch(s->body, 0) && has_break_if(s->continuing);
  if (top) {
    std::string first = fmt::format("wgsl_first_{}", loop_counter_++);
    line(fmt::format("for (bool {0} = true; ; {0} = false) {{", first));
    ++indent_;
    line(fmt::format("if (!{}) {{", first));
    block(s->continuing);
    line("}");
    // Null again: in this form a plain `continue` is enough, since the continuing block is reached
    // at the top of the next pass.
    loops_.push_back(nullptr);
    for (Stmt* x : s->body->stmts) stmt(x);
    loops_.pop_back();
    --indent_;
    line("}");
    return;
  }
  line("while (true) {");
  ++indent_;
  loops_.push_back(s->continuing);
  for (Stmt* x : s->body->stmts) stmt(x);
  loops_.pop_back();
  if (s->continuing) {
    // The block is nested inside the loop's braces, after the body's statements, so it can still
    // read variables declared in the body.
    line("{");
    block(s->continuing);
    line("}");
  }
  --indent_;
  line("}");
}

// Searches nested statements, bodies and else branches, but not the continuing block of a nested
// loop, whose `break if` belongs to that loop.
bool StageEmitter::has_break_if(Stmt* s) {
  if (!s) return false;
  if (s->kind == StmtKind::BreakIf) return true;
  for (Stmt* x : s->stmts)
    if (has_break_if(x)) return true;
  return has_break_if(s->body) || has_break_if(s->else_body);
}

// `switches` counts the switches entered since the loop body began, so the caller starts at 0 and
// a `continue` counts from 1 up. Nested loops end the search because a `continue` in them targets
// the nested loop.
bool StageEmitter::continue_in_switch(Stmt* s, int switches) {
  if (!s) return false;
  switch (s->kind) {
    case StmtKind::Continue:
      return switches > 0;
    case StmtKind::For:
    case StmtKind::While:
    case StmtKind::Loop:
      return false;
    case StmtKind::Switch:
      for (auto& c : s->cases)
        if (continue_in_switch(c.body, switches + 1)) return true;
      return false;
    case StmtKind::Block:
      for (Stmt* x : s->stmts)
        if (continue_in_switch(x, switches)) return true;
      return false;
    case StmtKind::If:
      return continue_in_switch(s->body, switches) || continue_in_switch(s->else_body, switches);
    default:
      return false;
  }
}

// Emits one instance and appends it to fns_text_. While it runs, cur_handles_ and cur_mem_ point
// into `inst`, so the instance must stay in place until they are reset at the end; the name and
// pointer tables are cleared first because they hold for one function.
void StageEmitter::function(const Instance& inst) {
  Decl* f = inst.fn;
  cur_handles_ = &inst.handles;
  cur_mem_ = &inst.mem;
  local_names_.clear();
  used_names_.clear();
  pointer_lets_.clear();
  mem_params_.clear();
  mem_lets_.clear();
  // Filled once and kept across functions, since the module's declarations are the same for each.
  if (module_names_.empty())
    for (Decl* d : mod_.ast().decls) module_names_.insert(glsl_name(d->name));
  std::string params;
  for (Decl* p : f->params) {
    // Textures and samplers vanish from the signature; cur_handles_ maps them to module-scope
    // resources instead.
    if (p->type->kind == Kind::Texture || p->type->kind == Kind::Sampler) continue;
    std::string n = local_name(p);
    if (is_mem_pointer(p->type)) {
      // Works on a copy, as the instance's own path must keep empty index texts. With pointer `p`
      // and two runtime indices the signature gets `uint wgsl_p_0, uint wgsl_p_1`; a path without
      // runtime indices adds no parameter. Calls have to pass the indices in this same order.
      MemPath m = inst.mem.at(p);
      int k = 0;
      for (MemStep& st : m.steps) {
        if (!st.runtime) continue;
        st.text = fmt::format("wgsl_{}_{}", n, k++);
        params += (params.empty() ? "uint " : ", uint ") + st.text;
      }
      mem_params_[p] = std::move(m);
      continue;
    }
    if (!params.empty()) params += ", ";
    if (p->type->kind == Kind::Pointer) {
      // Other pointers are passed by GLSL's copy-in, copy-out, which brings the callee's writes
      // back to the caller on return.
      params += "inout " + decl(p->type->elem, n);
    } else {
      params += decl(p->type, n);
    }
  }
  std::string text;
  out_ = &text;
  indent_ = 0;
  // Uses the instance's name rather than the function's, since one WGSL function may be emitted
  // several times with different resources.
  line(fmt::format("{} {}({}) {{", f->type == T.void_t() ? "void" : type(f->type), inst.name,
                   params));
  block(f->body);
  line("}");
  fns_text_ += text;
  cur_handles_ = nullptr;
  cur_mem_ = nullptr;
}

std::string StageEmitter::builtin_in(const std::string& b, const Type* t) {
  if (b == "vertex_index") return "uint(gl_VertexID)";
  if (b == "instance_index") {
    need_draw_params_ = true;
    // gl_InstanceID starts at 0 for each draw while WGSL's index includes the first instance: with
    // first instance 10, the third instance must read 12. The flag records that the draw
    // parameters built-in is used.
    return "uint(gl_InstanceID + gl_BaseInstanceARB)";
  }
  if (b == "position") return "gl_FragCoord";
  if (b == "front_facing") return "gl_FrontFacing";
  if (b == "sample_index") return "uint(gl_SampleID)";
  if (b == "sample_mask") return "uint(gl_SampleMaskIn[0])";
  if (b == "local_invocation_id") return "gl_LocalInvocationID";
  if (b == "local_invocation_index") return "gl_LocalInvocationIndex";
  if (b == "global_invocation_id") return "gl_GlobalInvocationID";
  if (b == "workgroup_id") return "gl_WorkGroupID";
  if (b == "num_workgroups") return "gl_NumWorkGroups";
  (void)t;
  throw Failure{fmt::format("{}: built-in '{}' is not an input of this stage", mod_.file(), b)};
}

std::string StageEmitter::interp(const std::vector<Attribute>& attrs, const Type* t) {
  const Attribute* ip = find_attr(attrs, "interpolate");
  std::string q;
  if (ip) {
    const std::string& ty = ip->args[0]->name;
    if (ty == "flat")
      q = "flat ";
    else if (ty == "linear")
      q = "noperspective ";
    if (ip->args.size() > 1) {
      if (ip->args[1]->name == "centroid")
        q += "centroid ";
      else if (ip->args[1]->name == "sample")
        q += "sample ";
    }
  } else if (t->scalar() && t->scalar()->is_int_scalar()) {
    // GLSL requires integer inputs of the fragment stage to be flat, so the qualifier is added
    // when the source gives none. Perspective interpolation needs no text, being GLSL's default.
    q = "flat ";
  }
  return q;
}

std::string StageEmitter::input(const std::vector<Attribute>& attrs, const Type* t,
                                std::string& decls) {
  if (const Attribute* b = find_attr(attrs, "builtin")) return builtin_in(b->args[0]->name, t);
  // Without a built-in the attributes must include a location; the result is dereferenced
  // unchecked.
  int64_t loc = *attr_int(attrs, "location");
  std::string n;
  if (stage_ == Stage::Vertex) {
    n = fmt::format("wgsl_in{}", loc);
    decls += fmt::format("layout(location = {}) in {} {};\n", loc, type(t), n);
  } else {
    // The same prefix as the vertex outputs in output(), so location 3 is `wgsl_io3` on both
    // sides.
    n = fmt::format("wgsl_io{}", loc);
    decls += fmt::format("layout(location = {}) {}in {} {};\n", loc, interp(attrs, t), type(t), n);
  }
  return n;
}

void StageEmitter::output(const std::vector<Attribute>& attrs, const Type* t,
                          const std::string& value, std::string& decls, std::string& body) {
  if (const Attribute* b = find_attr(attrs, "builtin")) {
    const std::string& n = b->args[0]->name;
    if (n == "position") {
      if (find_attr(attrs, "invariant")) decls += "invariant gl_Position;\n";
      body += fmt::format("  gl_Position = {};\n", value);
    } else if (n == "frag_depth")
      body += fmt::format("  gl_FragDepth = {};\n", value);
    else if (n == "sample_mask")
      body += fmt::format("  gl_SampleMask[0] = int({});\n", value);
    else
      throw Failure{
          fmt::format("{}: built-in '{}' is not an output of this stage", mod_.file(), n)};
    return;
  }
  int64_t loc = *attr_int(attrs, "location");
  std::string n;
  if (stage_ == Stage::Vertex) {
    n = fmt::format("wgsl_io{}", loc);
    decls += fmt::format("layout(location = {}) {}out {} {};\n", loc, interp(attrs, t), type(t), n);
  } else {
    n = fmt::format("wgsl_out{}", loc);
    decls += fmt::format("layout(location = {}) out {} {};\n", loc, type(t), n);
  }
  body += fmt::format("  {} = {};\n", n, value);
}

// Builds main() in two strings, because input() and output() add global declarations while the
// body is still being written. The body's order matters: memory is cleared, the entry function is
// called, then its result is stored in the outputs.
std::string StageEmitter::main_fn(StageGlsl& out) {
  std::string decls, body;
  if (!private_zero_.empty()) {
    // Private variables too large for a constant initializer start at zero.
    std::string text;
    out_ = &text;
    indent_ = 1;
    for (Decl* g : private_zero_) zero_fill(glsl_name(g->name), g->type);
    body += text;
  }
  if (stage_ == Stage::Compute) {
    const Attribute* wg = find_attr(entry_->attrs, "workgroup_size");
    for (size_t k = 0; k < wg->args.size(); ++k) {
      // Sizes may depend on overrides, so they are evaluated now; 1 to 1024 is accepted per
      // dimension. Dimensions not given keep the value already in `out`.
      int64_t v = eval(wg->args[k]).as_int();
      if (v < 1 || v > 1024)
        fail(wg->args[k]->pos, fmt::format("workgroup size {} is out of range", v));
      out.workgroup_size[k] = static_cast<uint32_t>(v);
    }
    // WGSL zero-initialises workgroup memory.
    if (!workgroup_vars_.empty()) {
      std::string text;
      out_ = &text;
      indent_ = 1;
      // One invocation clears the shared variables, and the barriers hold the others back until
      // those writes are visible. Without them an invocation could read memory not yet cleared, or
      // have its own writes wiped.
      line("if (gl_LocalInvocationIndex == 0u) {");
      ++indent_;
      for (Decl* g : workgroup_vars_) zero_fill(glsl_name(g->name), g->type);
      --indent_;
      line("}");
      line("memoryBarrierShared();");
      line("barrier();");
      body += text;
    }
  }
  std::string args;
  for (Decl* p : entry_->params) {
    std::string v;
    if (p->type->kind == Kind::Struct && !find_attr(p->attrs, "location") &&
        !find_attr(p->attrs, "builtin")) {
      // A struct parameter is built with its constructor, so the inputs must follow member order,
      // for example `VIn(wgsl_in0, uint(gl_VertexID))`.
      v = type(p->type) + "(";
      for (size_t k = 0; k < p->type->decl->members.size(); ++k) {
        auto& m = p->type->decl->members[k];
        v += (k ? ", " : "") + input(m.attrs, m.type, decls);
      }
      v += ")";
    } else {
      v = input(p->attrs, p->type, decls);
    }
    args += (args.empty() ? "" : ", ") + v;
  }
  std::string call = fmt::format("{}({})", glsl_name(entry_->name), args);
  if (entry_->type == T.void_t()) {
    body += fmt::format("  {};\n", call);
  } else {
    // The result is held in a variable so that the entry function runs once, however many members
    // are copied out.
    body += fmt::format("  {} wgsl_r = {};\n", type(entry_->type), call);
    const Type* rt = entry_->type;
    if (rt->kind == Kind::Struct && !find_attr(entry_->ret_attrs, "location") &&
        !find_attr(entry_->ret_attrs, "builtin")) {
      for (auto& m : rt->decl->members)
        output(m.attrs, m.type, "wgsl_r." + glsl_name(m.name), decls, body);
    } else {
      output(entry_->ret_attrs, rt, "wgsl_r", decls, body);
    }
  }
  return decls + "void main() {\n" + body + "}\n";
}

}  // namespace gpu::wgsl::emit_detail
