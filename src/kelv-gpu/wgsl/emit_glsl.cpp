// GLSL 4.50 emission of checked WGSL entry points.
//
// Each stage's text is assembled from parts generated in one walk over the
// entry point's call tree: struct declarations (dependency order), resource
// blocks and combined samplers, module-scope variables, semantic helpers,
// the reached functions (callees first) and a main() that moves the entry
// point's inputs and outputs through GL's interface variables.

#include "kelv-gpu/wgsl/emit_glsl_impl.hpp"

namespace gpu::wgsl::emit_detail {

// The steps depend on each other. Override values come first because array sizes and expressions
// may need them; collect() then fills instances_ and globals_, and the later passes loop over
// those. The text is joined only after main_fn(), because generating the pieces also sets
// need_draw_params_ and registers structs, both of which have to appear above the code that uses
// them.
StageGlsl StageEmitter::run() {
  StageGlsl out;
  out.entry = entry_->name;
  out.stage = entry_->stage == "vertex"     ? Stage::Vertex
              : entry_->stage == "fragment" ? Stage::Fragment
                                            : Stage::Compute;
  stage_ = out.stage;
  compute_overrides();
  // The entry point starts with empty maps: no texture, sampler or memory pointer has been bound
  // to a parameter at this level.
  collect(entry_, {}, {});
  scan_textures();
  for (Decl* g : globals_) global(g);
  for (auto& inst : instances_) function(inst);
  std::string main_text = main_fn(out);
  std::string s = "#version 450\n";
  if (need_draw_params_) s += "#extension GL_ARB_shader_draw_parameters : require\n";
  if (stage_ == Stage::Compute)
    s += fmt::format("layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;\n",
                     out.workgroup_size[0], out.workgroup_size[1], out.workgroup_size[2]);
  // Must run after the globals, functions and main are generated, since structs_ grows as a side
  // effect of naming a type in base_type().
  s += structs_text();
  s += resources_;
  s += globals_text_;
  s += helpers_;
  s += fns_text_;
  s += main_text;
  out.glsl = std::move(s);
  return out;
}

// Does not return: it throws a Failure, which emit_program() catches and turns into its error
// result. State left half updated, such as a depth counter, therefore does not matter, because the
// emitter is dropped.
void StageEmitter::fail(Pos p, const std::string& msg) {
  throw Failure{fmt::format("{}:{}:{}: {}", mod_.file(), p.line, p.col, msg)};
}

// Works in two passes. The first stores the values the caller supplied; the second evaluates the
// initializers of the overrides that remain. With this order an initializer that refers to another
// override sees the supplied value and not that override's default. An override with neither a
// value nor an initializer is left out here and fails only when something uses it.
void StageEmitter::compute_overrides() {
  for (Decl* d : mod_.ast().decls) {
    if (d->kind != DeclKind::Override) continue;
    std::optional<double> v;
    auto it = ov_.find(d->name);
    if (it != ov_.end()) v = it->second;
    // A value keyed by the numeric id, written as decimal text, wins over one keyed by name. With
    // @id(7), the key "7" is looked up after the name and replaces what that found.
    if (auto id = attr_int(d->attrs, "id")) {
      auto it2 = ov_.find(std::to_string(*id));
      if (it2 != ov_.end()) v = it2->second;
    }
    if (!v) continue;
    if (d->type->kind == Kind::Bool) {
      overrides_[d] = make_scalar(d->type, 0, *v != 0);
    } else if (d->type->kind == Kind::F32) {
      overrides_[d] = make_scalar(d->type, *v, 0);
    } else {
      // Integers must be whole and in range, so 1.5 fails for either type and -1 fails for u32.
      // NaN fails too, as it is unequal to its own truncation, and infinities fail the range
      // tests.
      if (*v != std::trunc(*v) || (d->type->kind == Kind::U32 && (*v < 0 || *v > 4294967295.0)) ||
          (d->type->kind == Kind::I32 && (*v < -2147483648.0 || *v > 2147483647.0)))
        fail(d->pos, fmt::format("override '{}' cannot hold {}", d->name, *v));
      overrides_[d] = make_scalar(d->type, 0, static_cast<int64_t>(*v));
    }
  }
  for (Decl* d : mod_.ast().decls)
    if (d->kind == DeclKind::Override && d->init) override_value(d, d->pos);
}

// Folds an expression to a value at emission time. It accepts constants, overrides, and unary,
// binary and call expressions built from them; other kinds are reported at their position.
// Operands are folded first by recursion, and a folding error becomes a Failure carrying this
// expression's position.
Value StageEmitter::eval(Expr* e) {
  if (e->cval) return *e->cval;
  auto check = [&](std::expected<Value, std::string> v) {
    if (!v) fail(e->pos, v.error().empty() ? "expression cannot be evaluated here" : v.error());
    // The result takes the checked type of the expression, so callers can rely on it whatever type
    // the folding routine left behind.
    v->type = e->type;
    return *v;
  };
  switch (e->kind) {
    case ExprKind::Ident:
      if (!e->decl || e->decl->kind != DeclKind::Override)
        fail(e->pos, "not an override expression");
      return override_value(e->decl, e->pos);
    case ExprKind::Unary:
      return check(fold_unary(T, e->op, eval(e->args[0])));
    case ExprKind::Binary: {
      Value a = eval(e->args[0]);
      Value b = eval(e->args[1]);
      // An operand's value can carry a different type from the one its expression was given, for
      // example a constant stored before conversion. Both sides are brought to their expression
      // types before folding.
      if (e->args[0]->type != a.type) a = *convert_value(T, a, e->args[0]->type);
      if (e->args[1]->type != b.type) b = *convert_value(T, b, e->args[1]->type);
      return check(fold_binary(T, e->op, a, b, e->type));
    }
    case ExprKind::Call: {
      std::vector<Value> args;
      for (Expr* a : e->args) args.push_back(eval(a));
      if (e->named_type) return check(fold_construct(T, e->named_type, args));
      return check(fold_builtin(T, e->callee->name, args, e->type));
    }
    default:
      fail(e->pos, "not an override expression");
  }
}

// Returns the stored value, or evaluates the initializer and stores the result. The value is
// stored only once its initializer is finished, so overrides that refer to each other in a circle
// would find no stored entry and keep recursing; the depth limit ends that with an error.
const Value& StageEmitter::override_value(Decl* d, Pos use) {
  auto it = overrides_.find(d);
  if (it != overrides_.end()) return it->second;
  if (!d->init) fail(use, fmt::format("override '{}' has no value", d->name));
  if (++override_depth_ > MAX_DEPTH) fail(use, "overrides depend on each other too deeply");
  // Declared after the override that uses it: evaluate on demand.
  auto c = convert_value(T, eval(d->init), d->type);
  if (!c) fail(d->pos, c.error());
  --override_depth_;
  return overrides_[d] = *c;
}

// A size without a count expression is already known and is returned as it is. Otherwise the
// expression is evaluated with the current override values and must lie between 1 and 16777216 (1
// << 24), which also guarantees that the "length - 1" used for index clamping does not wrap below
// zero.
uint32_t StageEmitter::array_len(const Type* t) {
  if (!t->count_expr) return t->n;
  Value v = eval(const_cast<Expr*>(t->count_expr));
  int64_t n = v.as_int();
  if (n < 1 || n > (1 << 24))
    fail(t->count_expr->pos, fmt::format("array size {} is out of range", n));
  return static_cast<uint32_t>(n);
}

// Maps a texture or sampler parameter to the module-scope variable bound to it in the current
// instance. Other declarations come back unchanged, so it can be applied to a variable that is
// already resolved.
Decl* StageEmitter::handle_of(const Decl* d) const {
  if (d && d->kind == DeclKind::Param && cur_handles_) {
    auto it = cur_handles_->find(d);
    if (it != cur_handles_->end()) return it->second;
  }
  return const_cast<Decl*>(d);
}

// Arguments are resolved through the caller's own bindings, so a handle passed down several levels
// still ends at the variable. If f's parameter t is bound to the variable tex and f calls g(t),
// g's map holds tex.
std::map<const Decl*, Decl*> StageEmitter::call_handles(Expr* call) const {
  std::map<const Decl*, Decl*> h;
  Decl* f = call->callee->decl;
  for (size_t k = 0; k < f->params.size(); ++k) {
    Kind pk = f->params[k]->type->kind;
    if (pk == Kind::Texture || pk == Kind::Sampler)
      h[f->params[k]] = handle_of(call->args[k]->decl);
  }
  return h;
}

// Finds or creates the instance of f for these bindings. GLSL has no pointers, and combined
// samplers depend on the texture and sampler pair, so a function is emitted once per distinct set
// of handles and pointer shapes. Callees are collected before f is appended, which puts them
// earlier in instances_ and so earlier in the output, as GLSL needs a function declared before its
// use.
size_t StageEmitter::collect(Decl* f, std::map<const Decl*, Decl*> handles, MemParams mem) {
  for (size_t k = 0; k < instances_.size(); ++k)
    if (instances_[k].fn == f && instances_[k].handles == handles &&
        same_mem(instances_[k].mem, mem))
      return k;
  if (++collect_depth_ > MAX_DEPTH) fail(f->pos, "calls nest too deeply");
  auto* saved = cur_handles_;
  auto* saved_mem = cur_mem_;
  // These point at this call's own parameters and are needed only while the callees' bindings are
  // worked out. They are put back before the recursion and before the parameters are moved into
  // the new instance, or they would refer to emptied maps.
  cur_handles_ = &handles;
  cur_mem_ = &mem;
  struct Call {
    Expr* e;
    std::map<const Decl*, Decl*> handles;
    MemParams mem;
  };
  std::vector<Call> calls;
  walk_exprs(f->body, [&](Expr* e) {
    if (e->kind == ExprKind::Call && e->callee && e->callee->ref == RefKind::Decl &&
        e->callee->decl && e->callee->decl->kind == DeclKind::Fn)
      calls.push_back({e, call_handles(e), call_mem(e)});
  });
  cur_handles_ = saved;
  cur_mem_ = saved_mem;
  for (auto& c : calls) collect(c.e->callee->decl, c.handles, c.mem);
  for (Decl* g : f->globals) {
    if (g->kind == DeclKind::Var && g->address_space == "workgroup" && stage_ != Stage::Compute)
      fail(g->pos, fmt::format("workgroup variable '{}' used outside a compute shader", g->name));
    // Globals are recorded after the callees' globals, and collect_global() drops repeats, so each
    // variable is declared once however many functions use it.
    collect_global(g);
  }
  if (f->uses_discard && stage_ != Stage::Fragment)
    fail(f->pos, fmt::format("'{}' discards, which only fragment shaders can", f->name));
  --collect_depth_;
  std::string name = glsl_name(f->name);
  // The first instance keeps the plain name and later ones are numbered: f, then wgsl_1_f, then
  // wgsl_2_f.
  size_t same = 0;
  for (auto& inst : instances_) same += inst.fn == f;
  if (same) name = fmt::format("wgsl_{}_{}", same, name);  // user names never start "wgsl_"
  instances_.push_back({f, std::move(handles), std::move(mem), name});
  return instances_.size() - 1;
}

// Rebuilds the key that collect() used and looks it up. This works only while cur_handles_ and
// cur_mem_ describe the instance that contains the call; with other bindings the search would miss
// or pick the wrong copy.
const StageEmitter::Instance& StageEmitter::instance_for_call(Expr* call) {
  auto h = call_handles(call);
  auto m = call_mem(call);
  for (auto& inst : instances_)
    if (inst.fn == call->callee->decl && inst.handles == h && same_mem(inst.mem, m)) return inst;
  fail(call->pos, "internal error: call to a function that was not collected");
}

bool StageEmitter::is_mem_pointer(const Type* t) {
  return t->kind == Kind::Pointer &&
         (t->space == "storage" || t->space == "workgroup" || t->space == "uniform");
}

// Gives the part of a path that decides which instance a call needs. Constant indices stay in the
// text and runtime ones become "[]", so &buf.items[i] and &buf.items[j] share the shape
// buf.items[], while &buf.items[0] and &buf.items[1] differ and lead to separate instances.
std::string StageEmitter::MemPath::shape() const {
  std::string s = root->name;
  for (const MemStep& st : steps) s += st.runtime ? "[]" : st.text;
  return s;
}

// Compares shapes and not index texts; the runtime index values are free to differ between calls
// to the same instance.
bool StageEmitter::same_mem(const MemParams& a, const MemParams& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
    if (ia->first != ib->first || ia->second.shape() != ib->second.shape()) return false;
  return true;
}

// Asks for shapes only, so it emits no code and can be used during collection, before any function
// text exists.
StageEmitter::MemParams StageEmitter::call_mem(Expr* call) {
  MemParams m;
  Decl* f = call->callee->decl;
  for (size_t k = 0; k < f->params.size(); ++k)
    if (is_mem_pointer(f->params[k]->type)) m[f->params[k]] = mem_path(call->args[k], false);
  return m;
}

// Follows a reference or pointer expression down to its module-scope variable and records the
// member and index steps on the way back up. With texts set, runtime indices are turned into GLSL,
// which may emit statements. Without it, only the shape is built and runtime steps have empty
// text, so such a path must not be given to mem_lvalue().
StageEmitter::MemPath StageEmitter::mem_path(Expr* e, bool texts) {
  switch (e->kind) {
    case ExprKind::Ident: {
      Decl* d = e->decl;
      if (d->kind == DeclKind::Var && d->module_scope) return MemPath{d, {}};
      // A parameter's path comes from the instance's bindings, with texts while emitting and by
      // shape while collecting. A pointer let is looked up in mem_lets_ when texts are wanted;
      // otherwise its initializer is followed.
      const MemParams* from = d->kind == DeclKind::Param ? (texts ? &mem_params_ : cur_mem_)
                              : texts                    ? &mem_lets_
                                                         : nullptr;
      if (!from) return mem_path(d->init, false);  // a pointer let, by its shape
      auto it = from->find(d);
      if (it == from->end()) fail(e->pos, "internal error: unknown memory pointer");
      return it->second;
    }
    case ExprKind::Unary:
      if (e->op == Op::AddrOf || e->op == Op::Deref) return mem_path(e->args[0], texts);
      break;
    case ExprKind::Member: {
      if (!e->swizzle.empty()) break;
      MemPath m = mem_path(e->args[0], texts);
      const Type* st = e->args[0]->type;
      if (st->kind == Kind::Pointer) st = st->elem;
      m.steps.push_back({"." + glsl_name(st->members[e->field].name), false});
      return m;
    }
    case ExprKind::Index: {
      MemPath m = mem_path(e->args[0], texts);
      Expr* ix = e->args[1];
      if (ix->cval) {
        m.steps.push_back({fmt::format("[{}]", ix->cval->as_int()), false});
        return m;
      }
      // A runtime index is clamped to the last element. The conversion to uint lets one min()
      // cover both ends: for an array of 8, index -1 becomes 4294967295 and then 7. Runtime-sized
      // arrays take the bound from length(), arrays with a known count from array_len(), and
      // vectors or matrices from their component or column count.
      MemStep st{"", true};
      if (texts) {
        const Type* bt = e->args[0]->type;
        if (bt->kind == Kind::Pointer) bt = bt->elem;
        std::string last = bt->is_runtime_array()
                               ? fmt::format("uint({}.length()) - 1u", mem_lvalue(m))
                           : bt->kind == Kind::Array ? fmt::format("{}u", array_len(bt) - 1)
                                                     : fmt::format("{}u", bt->n - 1);
        st.text = fmt::format("min(uint({}), {})", expr(ix), last);
        // The path can be used again after this point. Holding the index in a temporary means that
        // its expression runs once, and that later changes to the variables in it do not move the
        // path to another element.
        if (hoist_indices_) {
          std::string tmp = fmt::format("wgsl_v{}", loop_counter_++);
          line(fmt::format("uint {} = {};", tmp, st.text));
          st.text = tmp;
        }
      }
      m.steps.push_back(st);
      return m;
    }
    default:
      break;
  }
  fail(e->pos, "unsupported pointer expression");
}

// A block whose type is not a struct holds its data in a single member named v, as buffer_block()
// declares it, so element 3 of a storage array a is a.v[3]. Struct blocks list their members
// directly and need no extra step.
std::string StageEmitter::mem_lvalue(const MemPath& m) {
  std::string s = glsl_name(m.root->name);
  if (is_block_var(m.root) && m.root->type->kind != Kind::Struct) s += ".v";
  for (const MemStep& st : m.steps) s += st.runtime ? "[" + st.text + "]" : st.text;
  return s;
}

// Recognizes a reference to an entire struct-typed buffer, either by name or through a
// dereferenced pointer whose path has no steps, and returns null for anything else. GLSL cannot
// use a block instance as a value, so this case has to be told apart from ordinary loads.
Decl* StageEmitter::whole_block(Expr* ref) {
  if (ref->kind == ExprKind::Ident && is_block_var(ref->decl) &&
      ref->decl->type->kind == Kind::Struct)
    return ref->decl;
  if (ref->kind != ExprKind::Unary || ref->op != Op::Deref || !is_mem_pointer(ref->args[0]->type))
    return nullptr;
  MemPath m = mem_path(ref->args[0], false);
  return m.steps.empty() && is_block_var(m.root) && m.root->type->kind == Kind::Struct ? m.root
                                                                                       : nullptr;
}

// Rebuilds the struct value member by member through its constructor. For a block u of type P with
// members a and b this gives P(u.a, u.b).
std::string StageEmitter::block_value(const Decl* d) {
  std::string n = glsl_name(d->name);
  std::string s = type(d->type) + "(";
  for (size_t k = 0; k < d->type->members.size(); ++k)
    s += (k ? ", " : "") + n + "." + glsl_name(d->type->members[k].name);
  return s + ")";
}

void StageEmitter::collect_global(Decl* g) {
  if (std::find(globals_.begin(), globals_.end(), g) != globals_.end()) return;
  globals_.push_back(g);
}

// Visits parents before their arguments and covers nested statements, loop parts and switch cases.
// Null statements and expressions are skipped, so callers need not test for absent parts.
void StageEmitter::walk_exprs(Stmt* s, const std::function<void(Expr*)>& fn) {
  if (!s) return;
  std::function<void(Expr*)> we = [&](Expr* e) {
    if (!e) return;
    fn(e);
    for (Expr* a : e->args) we(a);
  };
  we(s->lhs);
  we(s->expr);
  if (s->decl) we(s->decl->init);
  for (Stmt* x : s->stmts) walk_exprs(x, fn);
  walk_exprs(s->init, fn);
  walk_exprs(s->cont, fn);
  walk_exprs(s->body, fn);
  walk_exprs(s->else_body, fn);
  walk_exprs(s->continuing, fn);
  for (auto& c : s->cases) walk_exprs(c.body, fn);
}

// Runs once per instance, because the same texture parameter can stand for different variables in
// different instances. Naming each texture and sampler pair here allocates its unit and writes its
// declaration. Calls without a sampler use a null one as part of the key.
void StageEmitter::scan_textures() {
  for (auto& inst : instances_) {
    cur_handles_ = &inst.handles;
    walk_exprs(inst.fn->body, [&](Expr* e) {
      if (e->kind != ExprKind::Call || e->builtin < 0) return;
      const std::string& n = e->callee->name;
      stage_rules(e, n);
      if (n.rfind("texture", 0) != 0 || n == "textureBarrier") return;
      // textureGather may take a component number before the texture: in textureGather(1, t, s,
      // uv) the texture is argument 1, while the depth form textureGather(t, s, uv) has it at 0.
      size_t first = (n == "textureGather" && e->args[0]->type->kind != Kind::Texture) ? 1 : 0;
      Decl* tex = handle_of(e->args[first]->decl);
      Decl* samp = nullptr;
      if (e->args.size() > first + 1 && e->args[first + 1]->type->kind == Kind::Sampler)
        samp = handle_of(e->args[first + 1]->decl);
      unit_name(tex, samp);
    });
  }
  cur_handles_ = nullptr;
}

// Checked for functions reached from this entry point, so a helper that calls textureSample is
// accepted under a fragment entry and rejected when a vertex entry reaches it.
void StageEmitter::stage_rules(Expr* e, const std::string& n) {
  static const std::set<std::string> fragment_only = {
      "textureSample", "textureSampleBias", "textureSampleCompare", "dpdx",         "dpdy",
      "fwidth",        "dpdxCoarse",        "dpdyCoarse",           "fwidthCoarse", "dpdxFine",
      "dpdyFine",      "fwidthFine"};
  static const std::set<std::string> compute_only = {"workgroupBarrier", "storageBarrier",
                                                     "textureBarrier"};
  if (fragment_only.count(n) && stage_ != Stage::Fragment)
    fail(e->pos, fmt::format("'{}' is only available in fragment shaders", n));
  if (compute_only.count(n) && stage_ != Stage::Compute)
    fail(e->pos, fmt::format("'{}' is only available in compute shaders", n));
}

// The prefix follows the sampled type, so a 2D array of u32 becomes usampler2DArray. A depth
// texture becomes a shadow sampler only when paired with a comparison sampler; GLSL makes the
// comparison part of the sampler's type, so one depth texture used both ways needs two
// declarations.
std::string StageEmitter::sampler_type(const Type* t, bool comparison) {
  std::string p = t->elem->kind == Kind::U32 ? "u" : t->elem->kind == Kind::I32 ? "i" : "";
  switch (t->tex) {
    case TexKind::T1d:
      return p + "sampler1D";
    case TexKind::T2d:
      return p + "sampler2D";
    case TexKind::T2dArray:
      return p + "sampler2DArray";
    case TexKind::T3d:
      return p + "sampler3D";
    case TexKind::Cube:
      return p + "samplerCube";
    case TexKind::CubeArray:
      return p + "samplerCubeArray";
    case TexKind::Multisampled2d:
      return p + "sampler2DMS";
    case TexKind::Depth2d:
      return comparison ? "sampler2DShadow" : "sampler2D";
    case TexKind::Depth2dArray:
      return comparison ? "sampler2DArrayShadow" : "sampler2DArray";
    case TexKind::DepthCube:
      return comparison ? "samplerCubeShadow" : "samplerCube";
    case TexKind::DepthCubeArray:
      return comparison ? "samplerCubeArrayShadow" : "samplerCubeArray";
    case TexKind::DepthMultisampled2d:
      return "sampler2DMS";
    default:
      return "";
  }
}

// Returns the GLSL name for a texture and sampler pair, allocating a binding and writing the
// declaration on first use. One texture used with two samplers gets two units, since GL's combined
// samplers join both in one uniform. Storage textures take an image binding instead.
std::string StageEmitter::unit_name(Decl* tex, Decl* samp) {
  auto key = std::make_pair(tex, samp);
  auto it = unit_names_.find(key);
  if (it != unit_names_.end()) return it->second;
  const Type* t = tex->type;
  std::string name;
  if (t->is_storage_texture()) {
    uint32_t u = alloc_.buffer(alloc_.image, gb_of(tex), ResourceKind::StorageTexture);
    name = "wgsl_img_" + tex->name;
    // GLSL has no BGRA image format, so bgra8unorm is declared with the rgba8 layout.
    static const std::map<std::string, std::string> fmts = {
        {"rgba8unorm", "rgba8"},    {"rgba8snorm", "rgba8_snorm"}, {"rgba8uint", "rgba8ui"},
        {"rgba8sint", "rgba8i"},    {"rgba16uint", "rgba16ui"},    {"rgba16sint", "rgba16i"},
        {"rgba16float", "rgba16f"}, {"r32uint", "r32ui"},          {"r32sint", "r32i"},
        {"r32float", "r32f"},       {"rg32uint", "rg32ui"},        {"rg32sint", "rg32i"},
        {"rg32float", "rg32f"},     {"rgba32uint", "rgba32ui"},    {"rgba32sint", "rgba32i"},
        {"rgba32float", "rgba32f"}, {"bgra8unorm", "rgba8"}};
    std::string p = t->elem->kind == Kind::U32 ? "u" : t->elem->kind == Kind::I32 ? "i" : "";
    std::string dim = t->tex == TexKind::Storage1d        ? "1D"
                      : t->tex == TexKind::Storage2d      ? "2D"
                      : t->tex == TexKind::Storage2dArray ? "2DArray"
                                                          : "3D";
    // Read-write access has no qualifier, because a GLSL image without one allows both loads and
    // stores.
    std::string access = t->access == "write"  ? "writeonly "
                         : t->access == "read" ? "readonly "
                                               : "";
    resources_ += fmt::format("layout(binding = {}, {}) uniform {}{}image{} {};\n", u,
                              fmts.at(t->texel_format), access, p, dim, name);
  } else {
    bool cmp = samp && samp->type->comparison;
    uint32_t u = alloc_.unit(gb_of(tex), samp != nullptr, samp ? gb_of(samp) : GB{}, cmp);
    name = samp ? fmt::format("wgsl_t{}_{}_{}", u, tex->name, samp->name)
                : fmt::format("wgsl_t{}_{}", u, tex->name);
    resources_ +=
        fmt::format("layout(binding = {}) uniform {} {};\n", u, sampler_type(t, cmp), name);
  }
  unit_names_[key] = name;
  return name;
}

// Abstract numbers take the concrete int or float. Atomics use their underlying integer type, as
// GLSL applies its atomic functions to plain int and uint variables.
std::string StageEmitter::scalar_name(const Type* s) {
  switch (s->kind) {
    case Kind::Bool:
      return "bool";
    case Kind::I32:
    case Kind::AbstractInt:
      return "int";
    case Kind::U32:
      return "uint";
    case Kind::F32:
    case Kind::AbstractFloat:
      return "float";
    case Kind::Atomic:
      return scalar_name(s->elem);
    default:
      return "void";
  }
}

// Names a type without its array dimensions, which dims() supplies. Naming a struct also registers
// it for declaration, so type names should be built through here; a name written by hand could
// leave the struct undeclared.
std::string StageEmitter::base_type(const Type* t) {
  switch (t->kind) {
    case Kind::Vector: {
      const char* p = t->elem->kind == Kind::Bool                                        ? "b"
                      : t->elem->kind == Kind::I32 || t->elem->kind == Kind::AbstractInt ? "i"
                      : t->elem->kind == Kind::U32                                       ? "u"
                                                                                         : "";
      return fmt::format("{}vec{}", p, t->n);
    }
    case Kind::Matrix:
      // Both languages put the column count first, so 4 columns of 3 rows is mat4x3 and a square
      // matrix shortens to mat4.
      return t->n == t->rows ? fmt::format("mat{}", t->n) : fmt::format("mat{}x{}", t->n, t->rows);
    case Kind::Array:
      return base_type(t->elem);
    case Kind::Struct:
      use_struct(t);
      return glsl_name(t->name);
    case Kind::Pointer:
      return base_type(t->elem);
    default:
      return scalar_name(t);
  }
}

// Lists dimensions from the outermost inwards. An array of 2 arrays of 3 floats gives [2][3], so
// the first index selects the outer element, as in WGSL.
std::string StageEmitter::dims(const Type* t) {
  std::string d;
  while (t->kind == Kind::Array) {
    d += t->is_runtime_array() ? "[]" : fmt::format("[{}]", array_len(t));
    t = t->elem;
  }
  return d;
}

std::string StageEmitter::type(const Type* t) {
  return base_type(t) + dims(t);
}

std::string StageEmitter::decl(const Type* t, const std::string& name) {
  return base_type(t) + " " + name + dims(t);
}

// Registers nested structs first, looking through arrays, so a struct is declared before another
// that contains it.
void StageEmitter::use_struct(const Type* t) {
  if (std::find(structs_.begin(), structs_.end(), t) != structs_.end()) return;
  for (auto& m : t->members) {
    const Type* mt = m.type;
    while (mt->kind == Kind::Array) mt = mt->elem;
    if (mt->kind == Kind::Struct) use_struct(mt);
  }
  structs_.push_back(t);
}

std::string StageEmitter::structs_text() {
  std::string s;
  for (const Type* t : structs_) {
    if (t->members.back().type->is_runtime_array()) continue;  // only ever a buffer block
    s += fmt::format("struct {} {{\n", glsl_name(t->name));
    // decl() calls use_struct() while structs_ is being looped over. That does not change the
    // vector, because the member structs were registered before the struct that holds them.
    for (auto& m : t->members) s += fmt::format("  {};\n", decl(m.type, glsl_name(m.name)));
    s += "};\n";
  }
  return s;
}

// GLSL allows explicit offsets on block members but not inside a nested struct, so nested members
// must already sit where the standard layout puts them. The offsets are recomputed and compared:
// two f32 members fall at 0 and 4, so an @align(16) on the second, which moves it to 16, is
// reported as an error.
void StageEmitter::check_std_layout(const Type* t, bool std140, Pos p) {
  if (t->kind == Kind::Array) return check_std_layout(t->elem, std140, p);
  if (t->kind != Kind::Struct) return;
  uint32_t off = 0;
  for (auto& m : t->members) {
    uint32_t a = std_align(m.type, std140);
    // Rounds up to a multiple of a: with off 12 and a 16, 27 / 16 * 16 gives 16.
    off = (off + a - 1) / a * a;
    if (off != m.offset)
      fail(p,
           fmt::format(
               "member '{}' of {} is at offset {}, which GLSL cannot express (it would be at {})",
               m.name, t->name, m.offset, off));
    off += std_size(m.type, std140);
    check_std_layout(m.type, std140, p);
  }
}

// std140 raises arrays, structs and matrix columns to at least 16 bytes, while std430 keeps their
// natural alignment. A matrix with 2 rows is therefore aligned to 8 in std430 and 16 in std140; 3
// or 4 rows give 16 in both.
uint32_t StageEmitter::std_align(const Type* t, bool std140) {
  uint32_t a;
  switch (t->kind) {
    case Kind::Array:
      a = std_align(t->elem, std140);
      return std140 ? std::max(a, 16u) : a;
    case Kind::Struct: {
      a = 4;
      for (auto& m : t->members) a = std::max(a, std_align(m.type, std140));
      return std140 ? std::max(a, 16u) : a;
    }
    case Kind::Matrix:
      a = t->rows == 2 ? 8 : 16;
      return std140 ? 16 : a;
    default:
      return align_of(t);
  }
}

// Computes the size including trailing padding. Three floats in an array take 12 bytes in std430
// (stride 4) and 48 in std140 (stride 16). A struct is padded to its own alignment, and a matrix
// takes one aligned column per column, so 3x3 floats take 48 bytes.
uint32_t StageEmitter::std_size(const Type* t, bool std140) {
  switch (t->kind) {
    case Kind::Array: {
      uint32_t a = std_align(t, std140);
      uint32_t stride = (std_size(t->elem, std140) + a - 1) / a * a;
      // A count of zero is sized as one element.
      return stride * std::max(1u, t->n);
    }
    case Kind::Struct: {
      uint32_t off = 0;
      for (auto& m : t->members) {
        uint32_t a = std_align(m.type, std140);
        off = (off + a - 1) / a * a + std_size(m.type, std140);
      }
      uint32_t a = std_align(t, std140);
      return (off + a - 1) / a * a;
    }
    case Kind::Matrix:
      return t->n * std_align(t, std140);
    default:
      return size_of(t);
  }
}

// Writes a value as a GLSL constant of type t, or of its own type when t is null. Passing t lets
// an abstract value be written in the type its place requires. Composites become constructor
// calls, built recursively; the elements of a matrix are its columns.
std::string StageEmitter::lit(const Value& v, const Type* t) {
  if (!t) t = v.type;
  switch (t->kind) {
    case Kind::Bool:
      return v.i ? "true" : "false";
    case Kind::F32:
    case Kind::AbstractFloat:
      return f32_literal(v.type->is_float_scalar() ? v.f : static_cast<double>(v.i));
    case Kind::I32:
    case Kind::AbstractInt: {
      int64_t x = v.type->is_float_scalar() ? static_cast<int64_t>(v.f) : v.i;
      // In GLSL the minus sign is an operator and 2147483648 does not fit an int, so the lowest
      // value is written as a subtraction. Other negative values are put in brackets so that a
      // preceding minus cannot join theirs and read as a decrement.
      if (x == INT32_MIN) return "(-2147483647 - 1)";
      return x < 0 ? fmt::format("({})", x) : fmt::format("{}", x);
    }
    case Kind::U32:
      return fmt::format("{}u", static_cast<uint32_t>(v.i));
    case Kind::Vector:
    case Kind::Matrix:
    case Kind::Array:
    case Kind::Struct: {
      std::string s = type(t) + "(";
      for (size_t k = 0; k < v.elems.size(); ++k) {
        const Type* et = t->kind == Kind::Matrix   ? T.vec(t->rows, t->elem)
                         : t->kind == Kind::Struct ? t->members[k].type
                                                   : t->elem;
        if (k) s += ", ";
        s += lit(v.elems[k], et);
      }
      return s + ")";
    }
    default:
      return "0";
  }
}

// Returns an empty string when one literal will not do: the size depends on an override, or the
// type holds more than 256 scalars. Callers must test for that and use zero_fill(). The override
// test comes first, so the count is not taken on an unresolved size.
std::string StageEmitter::zero(const Type* t) {
  if (t->kind == Kind::Atomic) return t->elem->kind == Kind::U32 ? "0u" : "0";
  if (has_override_size(t) || scalar_count(t) > 256) return "";
  return lit(zero_value(T, t), t);
}

bool StageEmitter::has_override_size(const Type* t) {
  if (t->kind == Kind::Array) return t->count_expr || has_override_size(t->elem);
  if (t->kind == Kind::Struct)
    for (auto& m : t->members)
      if (has_override_size(m.type)) return true;
  return false;
}

// Emits statements that clear lhs, using one assignment where zero() gives a literal and otherwise
// splitting arrays into loops and structs into members. The depth names the loop variable, so
// nested loops use wgsl_i0, wgsl_i1 and so on. Members of a struct keep the same depth because
// their loops follow one another and do not nest.
void StageEmitter::zero_fill(const std::string& lhs, const Type* t, int depth) {
  std::string z = zero(t);
  if (!z.empty()) {
    line(fmt::format("{} = {};", lhs, z));
  } else if (t->kind == Kind::Array) {
    std::string i = fmt::format("wgsl_i{}", depth);
    line(fmt::format("for (int {0} = 0; {0} < {1}; ++{0}) {{", i, array_len(t)));
    ++indent_;
    zero_fill(fmt::format("{}[{}]", lhs, i), t->elem, depth + 1);
    --indent_;
    line("}");
  } else if (t->kind == Kind::Struct) {
    for (auto& m : t->members) zero_fill(lhs + "." + glsl_name(m.name), m.type, depth);
  }
}

void StageEmitter::global(Decl* g) {
  if (g->kind == DeclKind::Override) return;  // used as literals
  if (g->kind == DeclKind::Const) {
    // Only array constants get a declaration. An abstract element type is made concrete first,
    // since GLSL must name a real type for it.
    if (g->type->kind == Kind::Array) {
      const Type* ct = T.concretize(g->type);
      auto v = convert_value(T, *g->cval, ct);
      globals_text_ += fmt::format("const {} = {};\n", decl(ct, glsl_name(g->name)), lit(*v, ct));
    }
    return;
  }
  const std::string& sp = g->address_space;
  std::string name = glsl_name(g->name);
  if (sp == "private") {
    std::string init = g->init ? expr(g->init) : zero(g->type);
    // Without a literal, the variable is declared uninitialized and noted in private_zero_,
    // because it needs statements to clear it and those cannot stand at module scope.
    if (init.empty()) private_zero_.push_back(g);
    if (init.empty())
      globals_text_ += fmt::format("{};\n", decl(g->type, name));
    else
      globals_text_ += fmt::format("{} = {};\n", decl(g->type, name), init);
  } else if (sp == "workgroup") {
    globals_text_ += fmt::format("shared {};\n", decl(g->type, name));
    // GLSL does not allow an initializer on a shared variable, so it is only noted here for later
    // handling.
    workgroup_vars_.push_back(g);
  } else if (sp == "uniform" || sp == "storage") {
    buffer_block(g);
  }
}

// Declares a uniform or storage variable as an interface block. Members of a struct go straight
// into the block, where they can carry explicit offsets and the last may be runtime-sized. Other
// types are wrapped in a member v, which mem_lvalue() relies on. The block name comes from the
// group and binding numbers.
void StageEmitter::buffer_block(Decl* g) {
  bool uniform = g->address_space == "uniform";
  bool ro = g->access == "read";
  GB gb = gb_of(g);
  uint32_t b = alloc_.buffer(uniform ? alloc_.ubo : alloc_.ssbo, gb,
                             uniform ? ResourceKind::UniformBuffer
                             : ro    ? ResourceKind::ReadOnlyStorageBuffer
                                     : ResourceKind::StorageBuffer);
  const Type* t = g->type;
  alloc_.slots[gb].min_size = size_of(t);
  std::string s =
      fmt::format("layout({}, binding = {}) {}{} wgsl_{}_{}_{} {{\n", uniform ? "std140" : "std430",
                  b, ro && !uniform ? "readonly " : "", uniform ? "uniform" : "buffer",
                  uniform ? "ub" : "sb", gb.first, gb.second);
  if (t->kind == Kind::Struct) {
    uint32_t end = 0;
    for (auto& m : t->members) {
      check_std_layout(m.type, uniform, g->pos);
      if (m.type->is_runtime_array()) {
        // Mesa refuses an offset on a runtime-sized member, so it must
        // fall where std430 puts it anyway.
        uint32_t a = std_align(m.type, false);
        // The array must start at the first aligned position after the previous member. With a u32
        // at 0, end is 4 and an array of vec4 lands at 16; if WGSL places it at 32, it is
        // rejected.
        if ((end + a - 1) / a * a != m.offset)
          fail(g->pos,
               fmt::format("runtime-sized member '{}' at offset {} cannot be expressed in GLSL",
                           m.name, m.offset));
        s += fmt::format("  {};\n", decl(m.type, glsl_name(m.name)));
        continue;
      }
      s += fmt::format("  layout(offset = {}) {};\n", m.offset, decl(m.type, glsl_name(m.name)));
      end = m.offset + std_size(m.type, uniform);
    }
  } else {
    check_std_layout(t, uniform, g->pos);
    s += fmt::format("  {};\n", decl(t, "v"));
  }
  s += fmt::format("}} {};\n", glsl_name(g->name));
  resources_ += s;
}

bool StageEmitter::is_block_var(const Decl* d) const {
  return d && d->kind == DeclKind::Var && d->module_scope &&
         (d->address_space == "uniform" || d->address_space == "storage");
}

// Returns the name of a helper function and writes its text the first time it is asked for with
// this type. The key includes the type, while the function name does not: GLSL overloads on
// parameter types, so the forms share one name.
std::string StageEmitter::helper(const std::string& name, const Type* t) {
  std::string ty = type(t);
  std::string key = name + ":" + ty;
  if (helpers_done_.count(key)) return "wgsl_" + name;
  helpers_done_.insert(key);
  // Offset and count are clamped as WGSL says; as functions, each argument
  // is evaluated once.
  if (name == "modf" || name == "frexp") {
    // `t` is the result struct. modf's fract keeps the sign of x; frexp's
    // fract is in [0.5, 1) or 0.
    std::string x = type(t->members[0].type);
    if (name == "modf")
      helpers_ += fmt::format(
          "{0} wgsl_modf({1} x) {{ {1} w = trunc(x); return {0}(x - w, w); }}\n", ty, x);
    else
      helpers_ +=
          fmt::format("{0} wgsl_frexp({1} x) {{ {2} e; {1} f = frexp(x, e); return {0}(f, e); }}\n",
                      ty, x, type(t->members[1].type));
    return "wgsl_" + name;
  }
  if (name == "quantizeToF16") {
    // Through half pairs; an odd last component pairs with itself.
    const char* body = t->n == 2   ? "unpackHalf2x16(packHalf2x16(v))"
                       : t->n == 3 ? "vec3(unpackHalf2x16(packHalf2x16(v.xy)), "
                                     "unpackHalf2x16(packHalf2x16(v.zz)).x)"
                                   : "vec4(unpackHalf2x16(packHalf2x16(v.xy)), "
                                     "unpackHalf2x16(packHalf2x16(v.zw)))";
    helpers_ += fmt::format("{0} wgsl_quantizeToF16({0} v) {{ return {1}; }}\n", ty, body);
    return "wgsl_" + name;
  }
  // GLSL's dot() takes floating-point vectors only, so the sum is spelled out by component and
  // also works for integers.
  if (name == "dot") {
    std::string sum;
    for (uint32_t k = 0; k < t->n; ++k) sum += fmt::format("{}a[{}] * b[{}]", k ? " + " : "", k, k);
    helpers_ +=
        fmt::format("{0} wgsl_dot({1} a, {1} b) {{ return {2}; }}\n", type(t->elem), ty, sum);
    return "wgsl_" + name;
  }
  // bitfieldExtract is undefined when offset plus count passes 32. With offset 28 and count 10, s
  // is 28 and the count drops to 4; with offset 40, s is 32 and the count is 0. insertBits below
  // clamps the same way.
  if (name == "extractBits") {
    helpers_ += fmt::format(
        "{0} wgsl_extractBits({0} e, uint o, uint c) {{ uint s = min(o, 32u); return "
        "bitfieldExtract(e, int(s), int(min(c, 32u - s))); }}\n",
        ty);
    return "wgsl_" + name;
  }
  if (name == "insertBits") {
    helpers_ += fmt::format(
        "{0} wgsl_insertBits({0} e, {0} n, uint o, uint c) {{ uint s = min(o, 32u); return "
        "bitfieldInsert(e, n, int(s), int(min(c, 32u - s))); }}\n",
        ty);
    return "wgsl_" + name;
  }
  if (t->kind == Kind::Vector) {
    // Component-wise through the scalar form.
    std::string sn = helper(name, t->elem);
    bool to_int = name == "f2i" || name == "f2u";
    std::string rt = to_int ? (name == "f2i" ? "ivec" : "uvec") + std::to_string(t->n) : ty;
    bool binary = name != "f2i" && name != "f2u";
    if (binary)
      helpers_ += fmt::format(
          "{0} wgsl_{1}({2} a, {2} b) {{ {0} r; for (int i = 0; i < {3}; ++i) r[i] = {4}(a[i], "
          "b[i]); return r; }}\n",
          rt, name, ty, t->n, sn);
    else
      helpers_ += fmt::format(
          "{0} wgsl_{1}({2} a) {{ {0} r; for (int i = 0; i < {3}; ++i) r[i] = {4}(a[i]); return "
          "r; }}\n",
          rt, name, ty, t->n, sn);
    return "wgsl_" + name;
  }
  // These settle cases GLSL leaves undefined or treats differently. Float remainder truncates, so
  // -5.5 and 2 give -1.5, where GLSL's mod() would give 0.5. Integer division by zero returns a
  // and its remainder is 0, as for the lowest int divided by -1. Signed remainder avoids the %
  // operator, undefined for negative operands: -7 and 3 give -1. Float conversions clamp to the
  // target range and turn NaN into 0; the upper test uses >= because 2147483647.0 rounds to
  // 2147483648 as a float.
  if (name == "fmod")
    helpers_ += "float wgsl_fmod(float a, float b) { return a - b * trunc(a / b); }\n";
  else if (name == "div" && t->kind == Kind::I32)
    helpers_ +=
        "int wgsl_div(int a, int b) { return (b == 0 || (a == (-2147483647 - 1) && b == -1)) ? a "
        ": a / b; }\n";
  else if (name == "div")
    helpers_ += "uint wgsl_div(uint a, uint b) { return b == 0u ? a : a / b; }\n";
  else if (name == "mod" && t->kind == Kind::I32)
    helpers_ +=
        "int wgsl_mod(int a, int b) { return (b == 0 || (a == (-2147483647 - 1) && b == -1)) ? 0 "
        ": a - b * (a / b); }\n";
  else if (name == "mod")
    helpers_ += "uint wgsl_mod(uint a, uint b) { return b == 0u ? 0u : a % b; }\n";
  else if (name == "f2i")
    helpers_ +=
        "int wgsl_f2i(float x) { return isnan(x) ? 0 : x >= 2147483647.0 ? 2147483647 : x <= "
        "-2147483648.0 ? (-2147483647 - 1) : int(x); }\n";
  else if (name == "f2u")
    helpers_ +=
        "uint wgsl_f2u(float x) { return isnan(x) || x <= 0.0 ? 0u : x >= 4294967295.0 ? "
        "4294967295u : uint(x); }\n";
  return "wgsl_" + name;
}

}  // namespace gpu::wgsl::emit_detail

namespace gpu::wgsl {

using emit_detail::Alloc;
using emit_detail::Failure;
using emit_detail::StageEmitter;

// All stages share one Alloc, so binding numbers are handed out across the whole program and not
// restarted per stage. The first failure ends the call with its message, and stages already
// emitted are discarded.
std::expected<Program, std::string> emit_program(std::span<const StageRequest> stages,
                                                 const OverrideValues& overrides) {
  Program prog;
  Alloc alloc;
  try {
    for (auto& req : stages) {
      Decl* entry = nullptr;
      for (Decl* d : req.module->ast().decls)
        if (d->kind == DeclKind::Fn && d->name == req.entry && !d->stage.empty()) entry = d;
      if (!entry)
        return std::unexpected(
            fmt::format("{}: no entry point '{}'", req.module->file(), req.entry));
      prog.stages.push_back(StageEmitter(*req.module, entry, overrides, alloc).run());
    }
  } catch (const Failure& f) {
    return std::unexpected(f.msg);
  }
  // The slots are copied only after the last stage, when the shared allocator has seen the
  // resources of all of them.
  for (auto& [gb, slot] : alloc.slots) prog.bindings.push_back(slot);
  prog.texture_units = alloc.tex_units;
  return prog;
}

// Convenience form for entry points that live in one module. The requests hold a pointer to that
// module, which is needed only until this call returns.
std::expected<Program, std::string> emit_program(const Module& module,
                                                 const std::vector<std::string>& entries,
                                                 const OverrideValues& overrides) {
  std::vector<StageRequest> reqs;
  for (auto& e : entries) reqs.push_back({&module, e});
  return emit_program(reqs, overrides);
}

}  // namespace gpu::wgsl
