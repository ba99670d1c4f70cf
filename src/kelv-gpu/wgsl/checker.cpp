/*
 * Type checks a parsed WGSL module and writes the results, such as types, constant values and
 * struct layouts, back into the syntax tree. check is the way in: it runs a Checker and turns the
 * Failure that fail throws into an error string, so the first error ends the work. run registers
 * the module's names, then resolves declarations on demand in dependency order, then checks
 * function bodies, which rely on finished signatures. Types come from the shared TypeTable and are
 * compared by pointer throughout. Literals may keep abstract types until coerce or concretize
 * settles them through retype, which converts the constant value along with the type.
 */
#include "kelv-gpu/wgsl/checker.hpp"

#include "kelv-gpu/wgsl/checker_impl.hpp"

namespace gpu::wgsl {

// Built once on the first call; later calls return the same vector, so a reference to it stays
// valid.
const std::vector<std::string>& builtin_names() {
  static const std::vector<std::string> names = {
      // component-wise float
      "acos", "acosh", "asin", "asinh", "atan", "atanh", "ceil", "cos", "cosh", "degrees", "exp",
      "exp2", "floor", "fract", "inverseSqrt", "log", "log2", "radians", "round", "saturate", "sin",
      "sinh", "sqrt", "tan", "tanh", "trunc", "dpdx", "dpdy", "fwidth", "dpdxCoarse", "dpdyCoarse",
      "fwidthCoarse", "dpdxFine", "dpdyFine", "fwidthFine", "quantizeToF16",
      // numeric
      "abs", "sign", "min", "max", "clamp", "atan2", "pow", "step", "smoothstep", "mix", "fma",
      // geometry
      "length", "distance", "dot", "cross", "normalize", "reflect", "refract", "faceForward",
      "determinant", "transpose", "ldexp", "modf", "frexp",
      // logical
      "select", "all", "any",
      // bits
      "countOneBits", "reverseBits", "firstLeadingBit", "firstTrailingBit", "extractBits",
      "insertBits", "countLeadingZeros", "countTrailingZeros",
      // packing
      "pack4x8unorm", "unpack4x8unorm", "pack4x8snorm", "unpack4x8snorm", "pack2x16snorm",
      "unpack2x16snorm", "pack2x16unorm", "unpack2x16unorm", "pack2x16float", "unpack2x16float",
      // memory
      "arrayLength", "atomicAdd", "atomicSub", "atomicMax", "atomicMin", "atomicAnd", "atomicOr",
      "atomicXor", "atomicExchange", "atomicLoad", "atomicStore", "workgroupBarrier",
      "storageBarrier", "textureBarrier",
      // textures
      "textureSample", "textureSampleBias", "textureSampleLevel", "textureSampleGrad",
      "textureSampleCompare", "textureSampleCompareLevel", "textureGather", "textureGatherCompare",
      "textureLoad", "textureStore", "textureDimensions", "textureNumLayers", "textureNumLevels",
      "textureNumSamples", "textureSampleBaseClampToEdge",
      // conversion
      "bitcast"};
  return names;
}

// Returns the first match, or null if there is none. The pointer refers into attrs and lasts only
// as long as that vector is left unchanged.
const Attribute* find_attr(const std::vector<Attribute>& attrs, std::string_view name) {
  for (auto& a : attrs)
    if (a.name == name) return &a;
  return nullptr;
}

// Only reads a value that has already been folded; unlike attr_value it neither evaluates nor
// reports errors. A missing attribute, a missing argument and an argument without a constant value
// all give nullopt. With '@workgroup_size(8, 4)' folded, arg 1 gives 4 and arg 2 gives nullopt.
std::optional<int64_t> attr_int(const std::vector<Attribute>& attrs, std::string_view name,
                                size_t arg) {
  const Attribute* a = find_attr(attrs, name);
  if (!a || a->args.size() <= arg || !a->args[arg]->cval) return std::nullopt;
  return a->args[arg]->cval->as_int();
}

}  // namespace gpu::wgsl

namespace gpu::wgsl::check_detail {

// Names are all registered before anything is resolved, so a declaration may use one that appears
// later in the source. Bodies wait until the second loop is done, because they may refer to any
// module-scope declaration.
void Checker::run() {
  for (Decl* d : ast_.decls) {
    if (!module_.emplace(d->name, d).second)
      fail(d->pos, fmt::format("redeclaration of '{}'", d->name));
  }
  for (Decl* d : ast_.decls) resolve(d);
  for (Decl* d : ast_.decls)
    if (d->kind == DeclKind::Fn) function_body(d);
  check_recursion();
}

// Never returns. Callers depend on this and go straight on to use what they have just tested, for
// example dereferencing a pointer after its null check.
void Checker::fail(Pos p, const std::string& msg) {
  throw Failure{fmt::format("{}:{}:{}: {}", ast_.file, p.line, p.col, msg)};
}

// Resolves a declaration once, pulling in what it depends on through type_of_name. State 0 is
// untouched, 1 is in progress and 2 is done.
void Checker::resolve(Decl* d) {
  if (d->state == 2) return;
  // Meeting state 1 again means the chain of dependencies has come back to its start, as with
  // 'alias A = B; alias B = A;'. Without this test the recursion would not end.
  if (d->state == 1) fail(d->pos, fmt::format("'{}' depends on itself", d->name));
  if (++resolve_depth_ > MAX_DEPTH) fail(d->pos, "declarations depend on each other too deeply");
  d->state = 1;
  switch (d->kind) {
    case DeclKind::Struct:
      resolve_struct(d);
      break;
    case DeclKind::Alias:
      d->type = resolve_type(d->type_expr);
      break;
    case DeclKind::Const:
      value_decl(d);
      break;
    case DeclKind::Override:
      override_decl(d);
      break;
    case DeclKind::Var:
      global_var(d);
      break;
    case DeclKind::Fn:
      signature(d);
      break;
    default:
      break;
  }
  --resolve_depth_;
  d->state = 2;
}

// Lays out members in order, rounding each offset up to the member's alignment. For members f32,
// vec3f, f32 the offsets are 0, 16 and 28: the vec3f needs alignment 16 but fills only 12 bytes,
// so the last f32 fits right behind it. The end is 32, already a multiple of the struct's
// alignment 16.
void Checker::resolve_struct(Decl* d) {
  Type* st = T.new_struct(d->name, d);
  uint32_t offset = 0, align = 0;
  for (size_t k = 0; k < d->members.size(); ++k) {
    Member& m = d->members[k];
    for (size_t j = 0; j < k; ++j)
      if (d->members[j].name == m.name) fail(m.pos, fmt::format("duplicate member '{}'", m.name));
    m.type = resolve_type(m.type_expr);
    // Nothing can follow a runtime-sized array, because the offset of a later member would depend
    // on a length unknown here.
    if (m.type->is_runtime_array() && k + 1 != d->members.size())
      fail(m.pos, "a runtime-sized array must be the last member of a struct");
    // Structs and arrays are let through even when they are not constructible, as one that holds
    // atomics is not but may still be a member.
    if (!m.type->is_constructible() && !m.type->is_runtime_array() &&
        m.type->kind != Kind::Atomic &&
        !(m.type->kind == Kind::Array && m.type->scalar() && m.type->elem->kind == Kind::Atomic) &&
        m.type->kind != Kind::Struct && m.type->kind != Kind::Array)
      fail(m.pos, fmt::format("type {} cannot be a struct member", type_name(m.type)));
    StructMember sm;
    sm.name = m.name;
    sm.type = m.type;
    sm.align = align_of(m.type);
    sm.size = size_of(m.type);
    if (auto a = attr_value(m.attrs, "align")) {
      // n & (n - 1) clears the lowest set bit, so only powers of two give zero: 16 & 15 is 0, but
      // 12 & 11 is 8. Zero would pass that test as well, hence the separate check for values below
      // 1.
      if (*a <= 0 || (*a & (*a - 1)) != 0) fail(m.pos, "@align must be a positive power of two");
      sm.align = static_cast<uint32_t>(*a);
    }
    if (auto s = attr_value(m.attrs, "size")) {
      if (*s < sm.size)
        fail(m.pos, fmt::format("@size({}) is smaller than the member's size {}", *s, sm.size));
      sm.size = static_cast<uint32_t>(*s);
    }
    // Integer rounding up: offset 4 with alignment 16 gives 19 / 16 * 16 = 16.
    offset = (offset + sm.align - 1) / sm.align * sm.align;
    sm.offset = offset;
    // A larger @size therefore pads after the member and pushes the next one further on.
    offset += sm.size;
    align = std::max(align, sm.align);
    st->members.push_back(sm);
  }
  st->struct_align = align;
  // Rounded up so that consecutive structs in an array all stay aligned: a struct ending at 20
  // with alignment 16 takes 32 bytes.
  st->struct_size = (offset + align - 1) / align * align;
  d->type = st;
}

// Checks and folds the single argument. nullopt means only that the attribute is absent; a
// malformed one fails. Callers that know the attribute is there may therefore dereference the
// result directly, and some call this just for the check and drop the result.
std::optional<int64_t> Checker::attr_value(const std::vector<Attribute>& attrs,
                                           std::string_view name) {
  const Attribute* a = find_attr(attrs, name);
  if (!a) return std::nullopt;
  if (a->args.size() != 1) fail(a->pos, fmt::format("@{} takes one argument", name));
  Expr* e = a->args[0];
  expr(e);
  if (!e->cval || !e->type->is_int_scalar())
    fail(e->pos, fmt::format("@{} needs a constant integer", name));
  return e->cval->as_int();
}

// Serves module-scope const as well as local const and let. Only a const must have a constant
// initializer.
void Checker::value_decl(Decl* d) {
  const Type* declared = d->type_expr ? resolve_type(d->type_expr) : nullptr;
  expr(d->init);
  // Tested before the general message below, so that an oversized constant is reported for its
  // size and not as a non-constant expression.
  if (d->kind == DeclKind::Const && !d->init->cval &&
      scalar_count(d->init->type) > MAX_FOLDED_SCALARS)
    fail(d->init->pos,
         fmt::format("const '{}' holds {} values, more than the {} a constant may hold", d->name,
                     scalar_count(d->init->type), MAX_FOLDED_SCALARS));
  if (d->kind == DeclKind::Const && !d->init->cval)
    fail(d->init->pos,
         fmt::format("the initializer of const '{}' is not a constant expression", d->name));
  if (declared) {
    coerce(d->init, declared);
    d->type = declared;
  } else {
    // A const without a declared type stays abstract, so 'const n = 1;' can serve as i32, u32 or
    // f32 at each use. A let is fixed at once, and the same initializer makes it an i32.
    d->type = d->kind == DeclKind::Const ? d->init->type : concretize(d->init);
  }
  // Copied last, because coerce replaces the initializer's cval with the converted value. Copying
  // earlier would leave the old value beside the new type.
  if (d->kind == DeclKind::Const) d->cval = d->init->cval;
}

// The initializer is optional and need not be constant. cval is filled in only when the
// initializer folded to a value.
void Checker::override_decl(Decl* d) {
  const Type* declared = d->type_expr ? resolve_type(d->type_expr) : nullptr;
  if (d->init) {
    expr(d->init);
    if (declared)
      coerce(d->init, declared);
    else
      concretize(d->init);
    d->type = declared ? declared : d->init->type;
  } else {
    d->type = declared;
  }
  if (!d->type->is_scalar() || d->type->is_abstract())
    fail(d->pos, "an override must be a bool, i32, u32 or f32 scalar");
  if (d->init && d->init->cval) d->cval = d->init->cval;
  // Called for its checks only: @id must hold one constant integer.
  if (find_attr(d->attrs, "id")) attr_value(d->attrs, "id");
}

// Settles address space, access mode and type in that order, since each later check reads the
// earlier results. The defaults are written back into the declaration through the reference
// 'space' and d->access.
void Checker::global_var(Decl* d) {
  const Type* declared = d->type_expr ? resolve_type(d->type_expr) : nullptr;
  std::string& space = d->address_space;
  // Textures and samplers are declared without an address space and are given 'handle'. For any
  // other type the space has to be written out.
  if (space.empty()) {
    const Type* t = declared;
    if (!t || (t->kind != Kind::Texture && t->kind != Kind::Sampler))
      fail(d->pos, "a module-scope var needs an address space");
    space = "handle";
  }
  if (space != "private" && space != "workgroup" && space != "uniform" && space != "storage" &&
      space != "handle")
    fail(d->pos, fmt::format("invalid address space '{}' for a module-scope var", space));
  // Storage buffers are read-only unless the source says otherwise. This default has to come
  // before the next check and before the atomic check below, which both look at access.
  if (space == "storage" && d->access.empty()) d->access = "read";
  if (!d->access.empty() && space != "storage")
    fail(d->pos, "only storage vars take an access mode");
  if (d->init) {
    if (space != "private") fail(d->init->pos, "only private vars can have an initializer");
    expr(d->init);
    if (declared)
      coerce(d->init, declared);
    else
      concretize(d->init);
  }
  d->type = declared ? declared : d->init->type;
  const Type* t = d->type;
  if (space == "uniform" || space == "storage" || space == "handle") {
    if (!find_attr(d->attrs, "group") || !find_attr(d->attrs, "binding"))
      fail(d->pos, fmt::format("resource '{}' needs @group and @binding", d->name));
    // The returned values are not needed here; the calls verify the arguments and leave them
    // folded in the attribute, where attr_int can read them.
    attr_value(d->attrs, "group");
    attr_value(d->attrs, "binding");
  }
  if (space == "uniform" || space == "storage") {
    if (!t->is_host_shareable())
      fail(d->pos, fmt::format("type {} is not host-shareable", type_name(t)));
    if (space == "uniform") {
      // Looking at the last member is enough at this level, because resolve_struct allows a
      // runtime-sized array nowhere else.
      if (t->is_runtime_array() ||
          (t->kind == Kind::Struct && t->members.back().type->is_runtime_array()))
        fail(d->pos, "a uniform buffer cannot hold a runtime-sized array");
      uniform_layout(t, d->pos);
    }
    // Atomic operations modify memory, so a buffer that holds an atomic at any depth cannot be
    // read-only.
    if (space == "storage" && d->access == "read" && has_atomic(t))
      fail(d->pos, "atomics need a read_write storage buffer");
  }
  if (space == "handle" && t->kind != Kind::Texture && t->kind != Kind::Sampler)
    fail(d->pos, "only textures and samplers can be declared without an address space");
}

// Searches through array elements and struct members. The recursion ends because resolve refuses a
// type that contains itself.
bool Checker::has_atomic(const Type* t) {
  if (t->kind == Kind::Atomic) return true;
  if (t->kind == Kind::Array) return has_atomic(t->elem);
  if (t->kind == Kind::Struct)
    for (auto& m : t->members)
      if (has_atomic(m.type)) return true;
  return false;
}

// Rejects layouts on which WGSL and std140 would disagree about where bytes lie, and walks nested
// arrays and structs so that an inner mismatch is found too.
void Checker::uniform_layout(const Type* t, Pos p) {
  // GLSL's std140 puts every matrix column 16 bytes apart; WGSL packs the
  // 8-byte columns of a 2-row matrix.
  if (t->kind == Kind::Matrix && t->rows == 2)
    fail(p, fmt::format("{} in a uniform buffer: matrices with 2 rows are not supported",
                        type_name(t)));
  if (t->kind == Kind::Array) {
    // std140 spaces array elements in steps of 16 bytes. array<f32, 4> has stride 4 and fails,
    // while array<vec4f, 4> has stride 16 and passes.
    if (array_stride(t) % 16 != 0)
      fail(p, fmt::format("array stride {} of {} in a uniform buffer is not a multiple of 16",
                          array_stride(t), type_name(t)));
    uniform_layout(t->elem, p);
  } else if (t->kind == Kind::Struct) {
    for (size_t k = 0; k < t->members.size(); ++k) {
      const StructMember& m = t->members[k];
      if ((m.type->kind == Kind::Struct || m.type->kind == Kind::Array) && m.offset % 16 != 0)
        fail(p, fmt::format("member '{}' of {} in a uniform buffer is not 16-byte aligned", m.name,
                            t->name));
      if (m.type->kind == Kind::Struct && k + 1 < t->members.size()) {
        // A nested struct takes up whole 16-byte units. One that holds a single f32 has size 4, so
        // room is 19 / 16 * 16 = 16; a following f32 at distance 4 is refused, and one moved to
        // distance 16 by @align(16) passes.
        uint32_t room = (size_of(m.type) + 15) / 16 * 16;
        if (t->members[k + 1].offset - m.offset < room)
          fail(p, fmt::format("member '{}' of {} in a uniform buffer follows a struct too closely",
                              t->members[k + 1].name, t->name));
      }
      // The recursive call would catch this matrix too, but the message here can name the member.
      if (m.type->kind == Kind::Matrix && m.type->rows == 2)
        fail(p, fmt::format(
                    "member '{}' of {}: matrices with 2 rows are not supported in uniform buffers",
                    m.name, t->name));
      uniform_layout(m.type, p);
    }
  }
}

// Handles only what callers need to know, so that a body can call functions declared further down.
// An empty stage marks an ordinary function, which skips the entry point rules.
void Checker::signature(Decl* d) {
  for (Decl* p : d->params) {
    p->type = resolve_type(p->type_expr);
    p->state = 2;
  }
  d->type = d->ret_type ? resolve_type(d->ret_type) : T.void_t();
  for (auto& a : d->attrs) {
    if (a.name == "vertex" || a.name == "fragment" || a.name == "compute") {
      if (!d->stage.empty()) fail(a.pos, "a function can have only one stage");
      d->stage = a.name;
    }
  }
  if (d->stage == "compute") {
    const Attribute* wg = find_attr(d->attrs, "workgroup_size");
    if (!wg || wg->args.empty() || wg->args.size() > 3)
      fail(d->pos, "a compute entry point needs @workgroup_size(x[, y[, z]])");
    for (Expr* e : wg->args) {
      expr(e);
      if (!e->type->is_int_scalar()) fail(e->pos, "workgroup size must be an integer");
      // A size with no constant value passes, which leaves room for override expressions; only
      // known values can be held to the minimum.
      if (e->cval && e->cval->as_int() < 1) fail(e->pos, "workgroup size must be at least 1");
    }
  } else if (find_attr(d->attrs, "workgroup_size")) {
    fail(d->pos, "@workgroup_size is only for compute entry points");
  }
  if (!d->stage.empty()) {
    // Inputs and outputs are numbered separately, so the set is cleared between them: @location(0)
    // may be both a parameter and a result, but not two parameters. The last argument is true for
    // the values that pass from vertex to fragment stage, namely fragment inputs and vertex
    // outputs.
    io_seen_.clear();
    for (Decl* p : d->params) io_attrs(p->attrs, p->type, p->pos, d->stage == "fragment");
    io_seen_.clear();
    if (d->ret_type) io_attrs(d->ret_attrs, d->type, d->ret_type->pos, d->stage == "vertex");
    if (d->stage == "vertex" && !has_builtin(d->ret_attrs, d->type, "position"))
      fail(d->pos, "a vertex entry point must return @builtin(position)");
  }
}

// Looks at the value's own attributes, then at the direct members if it is a struct. Members are
// read from the declaration because the laid-out type built by resolve_struct is not given their
// attributes.
bool Checker::has_builtin(const std::vector<Attribute>& attrs, const Type* t,
                          std::string_view name) {
  auto named = [&](const std::vector<Attribute>& as) {
    const Attribute* b = find_attr(as, "builtin");
    return b && !b->args.empty() && b->args[0]->name == name;
  };
  if (named(attrs)) return true;
  if (t && t->kind == Kind::Struct)
    for (auto& m : t->decl->members)
      if (named(m.attrs)) return true;
  return false;
}

void Checker::io_attrs(const std::vector<Attribute>& attrs, const Type* t, Pos p,
                       bool interpolated) {
  // A struct with no attribute of its own stands for its members, which are checked one by one.
  // They share io_seen_ with the other parameters, so a location used in two different structs is
  // still a duplicate.
  if (t->kind == Kind::Struct && !find_attr(attrs, "location") && !find_attr(attrs, "builtin")) {
    for (auto& m : t->decl->members) io_attrs(m.attrs, m.type, m.pos, interpolated);
    return;
  }
  const Attribute* loc = find_attr(attrs, "location");
  const Attribute* bi = find_attr(attrs, "builtin");
  if (!loc && !bi) fail(p, "entry point inputs and outputs need @location or @builtin");
  if (loc) {
    // Dereferencing is fine because loc is set, so attr_value either returns a number or throws.
    int64_t n = *attr_value(attrs, "location");
    if (n < 0 || n > 31) fail(loc->pos, fmt::format("@location({}) is out of range", n));
    // The 'location ' prefix keeps these keys apart from the built-in names stored in the same
    // set.
    if (!io_seen_.insert("location " + std::to_string(n)).second)
      fail(loc->pos, fmt::format("@location({}) is used twice", n));
    const Type* s = t->scalar();
    if (!s || t->kind == Kind::Matrix || t->kind == Kind::Array || s->kind == Kind::Bool)
      fail(p, fmt::format("type {} cannot be a @location value", type_name(t)));
  }
  if (bi) {
    static const std::set<std::string> known = {"position",
                                                "vertex_index",
                                                "instance_index",
                                                "front_facing",
                                                "frag_depth",
                                                "sample_index",
                                                "sample_mask",
                                                "local_invocation_id",
                                                "local_invocation_index",
                                                "global_invocation_id",
                                                "workgroup_id",
                                                "num_workgroups"};
    if (bi->args.size() != 1 || !known.count(bi->args[0]->name))
      fail(bi->pos, "unknown built-in value");
    if (!io_seen_.insert(bi->args[0]->name).second)
      fail(bi->pos, fmt::format("@builtin({}) is used twice", bi->args[0]->name));
  }
  if (const Attribute* ip = find_attr(attrs, "interpolate")) {
    if (ip->args.empty()) fail(ip->pos, "@interpolate needs a type");
    static const std::set<std::string> types = {"perspective", "linear", "flat"};
    static const std::set<std::string> samp = {"center", "centroid", "sample", "first", "either"};
    if (!types.count(ip->args[0]->name)) fail(ip->args[0]->pos, "unknown interpolation type");
    if (ip->args.size() > 1 && !samp.count(ip->args[1]->name))
      fail(ip->args[1]->pos, "unknown interpolation sampling");
  } else if (interpolated && loc && t->scalar() && t->scalar()->is_int_scalar()) {
    // Integer user values are never interpolated; WGSL requires saying so.
    fail(p, "integer @location values need @interpolate(flat)");
  }
}

// For places where a complete type is required: a null from type_of_name becomes an error here.
const Type* Checker::resolve_type(Expr* e) {
  if (e->kind != ExprKind::Ident) fail(e->pos, "expected a type");
  const Type* t = type_of_name(e);
  if (!t) fail(e->pos, fmt::format("unknown type '{}'", e->name));
  return t;
}

const Type* Checker::scalar_by_name(const std::string& n) {
  if (n == "f32") return T.f32();
  if (n == "i32") return T.i32();
  if (n == "u32") return T.u32();
  if (n == "bool") return T.bool_t();
  return nullptr;
}

// Returns null when the name is not a complete type by itself, such as an unknown name or 'array'
// without arguments, and leaves the caller to decide what that means. It fails outright when the
// name is known but its arguments are wrong.
const Type* Checker::type_of_name(Expr* e) {
  const std::string& n = e->name;
  auto no_targs = [&]() {
    if (!e->targs.empty()) fail(e->pos, fmt::format("'{}' takes no template arguments", n));
  };
  if (auto s = scalar_by_name(n)) {
    no_targs();
    return s;
  }
  if (n == "f16") fail(e->pos, "f16 is not supported");
  // vec2f, vec3i, vec4u, mat4x4f shorthands
  if (n.size() == 5 && n.rfind("vec", 0) == 0 && n[3] >= '2' && n[3] <= '4') {
    no_targs();
    const Type* s = n[4] == 'f' ? T.f32() : n[4] == 'i' ? T.i32() : n[4] == 'u' ? T.u32() : nullptr;
    if (!s) return nullptr;
    return T.vec(n[3] - '0', s);
  }
  if (n.size() == 4 && n.rfind("vec", 0) == 0 && n[3] >= '2' && n[3] <= '4') {
    if (e->targs.empty()) return nullptr;  // inferred constructor
    const Type* s = targ_type(e, 0);
    if (!s->is_scalar()) fail(e->pos, "vector element must be a scalar");
    return T.vec(n[3] - '0', s);
  }
  // The first digit counts columns and the second rows: 'mat4x3f' has length 7 and gives c = 4, r
  // = 3. Six characters mean the element type comes as a template argument.
  if ((n.size() == 6 || n.size() == 7) && n.rfind("mat", 0) == 0 && n[4] == 'x' && n[3] >= '2' &&
      n[3] <= '4' && n[5] >= '2' && n[5] <= '4') {
    uint32_t c = n[3] - '0', r = n[5] - '0';
    if (n.size() == 7) {
      no_targs();
      if (n[6] != 'f') return nullptr;
      return T.mat(c, r, T.f32());
    }
    if (e->targs.empty()) return nullptr;
    const Type* s = targ_type(e, 0);
    if (s->kind != Kind::F32) fail(e->pos, "matrix element must be f32");
    return T.mat(c, r, s);
  }
  if (n == "array") {
    if (e->targs.empty()) return nullptr;
    const Type* el = targ_type(e, 0);
    // A count of 0 marks a runtime-sized array. An array sized by an override also gets 0 but
    // carries its size expression, which tells the two apart.
    if (e->targs.size() == 1) return T.array(el, 0);
    Expr* c = e->targs[1];
    expr(c);
    if (!c->type->is_int_scalar()) fail(c->pos, "array size must be an integer");
    if (!c->cval) {
      if (!is_override_expr(c))
        fail(c->pos, "array size must be a constant or override expression");
      return T.array(el, 0, c);
    }
    int64_t v = c->cval->as_int();
    // The upper limit is 2 to the power 24, or 16777216 elements, inclusive. Checking here also
    // keeps the cast to uint32_t below from losing bits.
    if (v < 1 || v > (1 << 24)) fail(c->pos, fmt::format("array size {} is out of range", v));
    return T.array(el, static_cast<uint32_t>(v));
  }
  if (n == "atomic") {
    const Type* s = targ_type(e, 0);
    if (s->kind != Kind::U32 && s->kind != Kind::I32)
      fail(e->pos, "atomic element must be u32 or i32");
    return T.atomic(s);
  }
  if (n == "ptr") {
    if (e->targs.size() < 2) fail(e->pos, "ptr needs an address space and a type");
    std::string space = e->targs[0]->name;
    const Type* el = targ_type(e, 1);
    // With no access mode given, storage and uniform pointers are read-only and the others are
    // read_write.
    std::string access = e->targs.size() > 2
                             ? e->targs[2]->name
                             : (space == "storage" || space == "uniform" ? "read" : "read_write");
    return T.ptr(space, el, access);
  }
  if (n == "sampler") return T.sampler(false);
  if (n == "sampler_comparison") return T.sampler(true);
  static const std::map<std::string, TexKind> sampled = {
      {"texture_1d", TexKind::T1d},
      {"texture_2d", TexKind::T2d},
      {"texture_2d_array", TexKind::T2dArray},
      {"texture_3d", TexKind::T3d},
      {"texture_cube", TexKind::Cube},
      {"texture_cube_array", TexKind::CubeArray},
      {"texture_multisampled_2d", TexKind::Multisampled2d}};
  static const std::map<std::string, TexKind> depth = {
      {"texture_depth_2d", TexKind::Depth2d},
      {"texture_depth_2d_array", TexKind::Depth2dArray},
      {"texture_depth_cube", TexKind::DepthCube},
      {"texture_depth_cube_array", TexKind::DepthCubeArray},
      {"texture_depth_multisampled_2d", TexKind::DepthMultisampled2d}};
  static const std::map<std::string, TexKind> storage = {
      {"texture_storage_1d", TexKind::Storage1d},
      {"texture_storage_2d", TexKind::Storage2d},
      {"texture_storage_2d_array", TexKind::Storage2dArray},
      {"texture_storage_3d", TexKind::Storage3d}};
  if (auto it = sampled.find(n); it != sampled.end()) {
    const Type* s = targ_type(e, 0);
    if (s->kind != Kind::F32 && s->kind != Kind::I32 && s->kind != Kind::U32)
      fail(e->pos, "texture sample type must be f32, i32 or u32");
    return T.texture(it->second, s);
  }
  if (auto it = depth.find(n); it != depth.end()) {
    no_targs();
    return T.texture(it->second, T.f32());
  }
  if (auto it = storage.find(n); it != storage.end()) {
    if (e->targs.size() != 2) fail(e->pos, "storage texture needs a format and an access mode");
    std::string fmt_name = e->targs[0]->name, access = e->targs[1]->name;
    static const std::map<std::string, const char*> formats = {
        {"rgba8unorm", "f"}, {"rgba8snorm", "f"}, {"rgba8uint", "u"},   {"rgba8sint", "i"},
        {"rgba16uint", "u"}, {"rgba16sint", "i"}, {"rgba16float", "f"}, {"r32uint", "u"},
        {"r32sint", "i"},    {"r32float", "f"},   {"rg32uint", "u"},    {"rg32sint", "i"},
        {"rg32float", "f"},  {"rgba32uint", "u"}, {"rgba32sint", "i"},  {"rgba32float", "f"},
        {"bgra8unorm", "f"}};
    auto f = formats.find(fmt_name);
    if (f == formats.end())
      fail(e->targs[0]->pos, fmt::format("unknown texel format '{}'", fmt_name));
    if (access != "write" && access != "read" && access != "read_write")
      fail(e->targs[1]->pos, "unknown access mode");
    // The letter stored with the format picks the component type seen by shaders: 'rgba8unorm' has
    // f and gives f32, 'r32uint' has u and gives u32.
    const Type* s = f->second[0] == 'f' ? T.f32() : f->second[0] == 'u' ? T.u32() : T.i32();
    return T.texture(it->second, s, fmt_name, access);
  }
  // User types come last, so the built-in names handled above win over a declaration of the same
  // name. Resolving here makes declaration order irrelevant, and an alias yields its target type
  // itself, so both compare equal.
  if (Decl* d = lookup_module(n);
      d && (d->kind == DeclKind::Struct || d->kind == DeclKind::Alias)) {
    no_targs();
    resolve(d);
    return d->type;
  }
  return nullptr;
}

const Type* Checker::targ_type(Expr* e, size_t k) {
  if (e->targs.size() <= k)
    fail(e->pos, fmt::format("'{}' needs more template arguments", e->name));
  return resolve_type(e->targs[k]);
}

// Expects an expression that has been checked already, since it relies on decl, builtin and
// named_type. Literals have no arguments and pass; calls pass only for built-ins and type
// constructors. So 'n * 2' qualifies if n is an override or const, but not if it is a let.
bool Checker::is_override_expr(Expr* e) {
  if (e->kind == ExprKind::Ident)
    return e->decl && (e->decl->kind == DeclKind::Override || e->decl->kind == DeclKind::Const);
  for (Expr* a : e->args)
    if (!is_override_expr(a)) return false;
  return e->kind != ExprKind::Call || e->builtin >= 0 || e->named_type;
}

Decl* Checker::lookup_module(const std::string& n) {
  auto it = module_.find(n);
  return it == module_.end() ? nullptr : it->second;
}

// Searches from the innermost scope outwards and then the module, so a local hides an outer or
// module-scope declaration of the same name.
Decl* Checker::lookup(const std::string& n) {
  for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
    auto it = s->find(n);
    if (it != s->end()) return it->second;
  }
  return lookup_module(n);
}

// Looks only at the innermost scope: a second declaration there is an error, while reusing an
// outer name is shadowing.
void Checker::declare(Decl* d) {
  if (scopes_.back().count(d->name)) fail(d->pos, fmt::format("redeclaration of '{}'", d->name));
  scopes_.back()[d->name] = d;
}

const Type* Checker::common_scalar(const Type* a, const Type* b) {
  if (a == b) return a;
  auto rank = [](const Type* t) {
    return t->kind == Kind::AbstractInt ? 0 : t->kind == Kind::AbstractFloat ? 1 : 2;
  };
  // Puts the more abstract type in a, so each pair is tested in one order only and the result does
  // not depend on argument order. AbstractInt with f32 gives f32; AbstractFloat with i32, or i32
  // with u32, gives null.
  if (rank(a) > rank(b)) std::swap(a, b);
  if (a->kind == Kind::AbstractInt && (b->kind == Kind::AbstractFloat || b->kind == Kind::I32 ||
                                       b->kind == Kind::U32 || b->kind == Kind::F32))
    return b;
  if (a->kind == Kind::AbstractFloat && b->kind == Kind::F32) return b;
  return nullptr;
}

// A concrete type converts only to itself. Abstract vectors, matrices and arrays convert element
// by element and must match in shape, so a vec3 of abstract integers can become vec3f, but a lone
// integer literal cannot.
bool Checker::convertible(const Type* from, const Type* to) {
  if (from == to) return true;
  if (!from->is_abstract()) return false;
  if (from->kind != to->kind && !(from->is_scalar() && to->is_scalar())) return false;
  if (from->kind == Kind::Vector || from->kind == Kind::Matrix)
    return from->n == to->n && from->rows == to->rows && convertible(from->elem, to->elem);
  if (from->kind == Kind::Array) return from->n == to->n && convertible(from->elem, to->elem);
  // Comparing with 'to' gives the test a direction: an abstract integer may become an abstract
  // float, but not the reverse.
  return common_scalar(from, to) == to;
}

void Checker::coerce(Expr* e, const Type* to) {
  if (e->type == to) return;
  if (!convertible(e->type, to))
    fail(e->pos, fmt::format("expected {}, found {}", type_name(to), type_name(e->type)));
  retype(e, to);
}

// Does not ask whether the conversion is allowed; coerce tests that first. A value that cannot be
// converted is reported at the expression.
void Checker::retype(Expr* e, const Type* to) {
  if (e->cval) {
    auto v = convert_value(T, *e->cval, to);
    if (!v) fail(e->pos, v.error());
    // A new Value is made because cval is shared, for example between a const declaration and its
    // initializer, and other holders must keep the value they have.
    e->cval = std::make_shared<Value>(std::move(*v));
  }
  e->type = to;
}

// Leaves concrete types alone, so it may be called more than once on the same expression.
const Type* Checker::concretize(Expr* e) {
  if (e->type->is_abstract()) retype(e, T.concretize(e->type));
  return e->type;
}

}  // namespace gpu::wgsl::check_detail

namespace gpu::wgsl {

using check_detail::Checker;
using check_detail::Failure;

// Only Failure is caught; other exceptions, such as running out of memory, pass through. After an
// error the tree may be only partly annotated.
std::expected<void, std::string> check(Ast& ast, TypeTable& types) {
  try {
    Checker(ast, types).run();
    return {};
  } catch (const Failure& f) {
    return std::unexpected(f.msg);
  }
}

}  // namespace gpu::wgsl
