#include "kelv-gpu/wgsl/checker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "kelv-gpu/wgsl/parser.hpp"
#include "kelv-gpu/wgsl/value.hpp"

namespace gpu::wgsl {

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
      "determinant", "transpose", "ldexp",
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

const Attribute* find_attr(const std::vector<Attribute>& attrs, std::string_view name) {
  for (auto& a : attrs)
    if (a.name == name) return &a;
  return nullptr;
}

std::optional<int64_t> attr_int(const std::vector<Attribute>& attrs, std::string_view name,
                                size_t arg) {
  const Attribute* a = find_attr(attrs, name);
  if (!a || a->args.size() <= arg || !a->args[arg]->cval) return std::nullopt;
  return a->args[arg]->cval->as_int();
}

namespace {

struct Failure {
  std::string msg;
};

bool is_arrayed(TexKind k) {
  return k == TexKind::T2dArray || k == TexKind::CubeArray || k == TexKind::Depth2dArray ||
         k == TexKind::DepthCubeArray || k == TexKind::Storage2dArray;
}
uint32_t coord_dims(TexKind k) {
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
bool is_cube(TexKind k) {
  return k == TexKind::Cube || k == TexKind::CubeArray || k == TexKind::DepthCube ||
         k == TexKind::DepthCubeArray;
}

class Checker {
 public:
  Checker(Ast& ast, TypeTable& types) : ast_(ast), T(types) {}

  void run() {
    for (Decl* d : ast_.decls) {
      if (!module_.emplace(d->name, d).second)
        fail(d->pos, fmt::format("redeclaration of '{}'", d->name));
    }
    for (Decl* d : ast_.decls) resolve(d);
    for (Decl* d : ast_.decls)
      if (d->kind == DeclKind::Fn) function_body(d);
    check_recursion();
  }

 private:
  [[noreturn]] void fail(Pos p, const std::string& msg) {
    throw Failure{fmt::format("{}:{}:{}: {}", ast_.file, p.line, p.col, msg)};
  }

  // ------------------------------------------------------------ declarations
  void resolve(Decl* d) {
    if (d->state == 2) return;
    if (d->state == 1) fail(d->pos, fmt::format("'{}' depends on itself", d->name));
    if (++resolve_depth_ > kMaxDepth) fail(d->pos, "declarations depend on each other too deeply");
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

  void resolve_struct(Decl* d) {
    Type* st = T.new_struct(d->name, d);
    uint32_t offset = 0, align = 0;
    for (size_t k = 0; k < d->members.size(); ++k) {
      Member& m = d->members[k];
      for (size_t j = 0; j < k; ++j)
        if (d->members[j].name == m.name) fail(m.pos, fmt::format("duplicate member '{}'", m.name));
      m.type = resolve_type(m.type_expr);
      if (m.type->is_runtime_array() && k + 1 != d->members.size())
        fail(m.pos, "a runtime-sized array must be the last member of a struct");
      if (!m.type->is_constructible() && !m.type->is_runtime_array() &&
          m.type->kind != Kind::Atomic &&
          !(m.type->kind == Kind::Array && m.type->scalar() &&
            m.type->elem->kind == Kind::Atomic) &&
          m.type->kind != Kind::Struct && m.type->kind != Kind::Array)
        fail(m.pos, fmt::format("type {} cannot be a struct member", type_name(m.type)));
      StructMember sm;
      sm.name = m.name;
      sm.type = m.type;
      sm.align = align_of(m.type);
      sm.size = size_of(m.type);
      if (auto a = attr_value(m.attrs, "align")) {
        if (*a <= 0 || (*a & (*a - 1)) != 0) fail(m.pos, "@align must be a positive power of two");
        sm.align = static_cast<uint32_t>(*a);
      }
      if (auto s = attr_value(m.attrs, "size")) {
        if (*s < sm.size)
          fail(m.pos, fmt::format("@size({}) is smaller than the member's size {}", *s, sm.size));
        sm.size = static_cast<uint32_t>(*s);
      }
      offset = (offset + sm.align - 1) / sm.align * sm.align;
      sm.offset = offset;
      offset += sm.size;
      align = std::max(align, sm.align);
      st->members.push_back(sm);
    }
    st->struct_align = align;
    st->struct_size = (offset + align - 1) / align * align;
    d->type = st;
  }

  std::optional<int64_t> attr_value(const std::vector<Attribute>& attrs, std::string_view name) {
    const Attribute* a = find_attr(attrs, name);
    if (!a) return std::nullopt;
    if (a->args.size() != 1) fail(a->pos, fmt::format("@{} takes one argument", name));
    Expr* e = a->args[0];
    expr(e);
    if (!e->cval || !e->type->is_int_scalar())
      fail(e->pos, fmt::format("@{} needs a constant integer", name));
    return e->cval->as_int();
  }

  void value_decl(Decl* d) {
    const Type* declared = d->type_expr ? resolve_type(d->type_expr) : nullptr;
    expr(d->init);
    if (d->kind == DeclKind::Const && !d->init->cval)
      fail(d->init->pos,
           fmt::format("the initializer of const '{}' is not a constant expression", d->name));
    if (declared) {
      coerce(d->init, declared);
      d->type = declared;
    } else {
      d->type = d->kind == DeclKind::Const ? d->init->type : concretize(d->init);
    }
    if (d->kind == DeclKind::Const) d->cval = d->init->cval;
  }

  void override_decl(Decl* d) {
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
    if (find_attr(d->attrs, "id")) attr_value(d->attrs, "id");
  }

  void global_var(Decl* d) {
    const Type* declared = d->type_expr ? resolve_type(d->type_expr) : nullptr;
    std::string& space = d->address_space;
    if (space.empty()) {
      const Type* t = declared;
      if (!t || (t->kind != Kind::Texture && t->kind != Kind::Sampler))
        fail(d->pos, "a module-scope var needs an address space");
      space = "handle";
    }
    if (space != "private" && space != "workgroup" && space != "uniform" && space != "storage" &&
        space != "handle")
      fail(d->pos, fmt::format("invalid address space '{}' for a module-scope var", space));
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
      attr_value(d->attrs, "group");
      attr_value(d->attrs, "binding");
    }
    if (space == "uniform" || space == "storage") {
      if (!t->is_host_shareable())
        fail(d->pos, fmt::format("type {} is not host-shareable", type_name(t)));
      if (space == "uniform") {
        if (t->is_runtime_array() ||
            (t->kind == Kind::Struct && t->members.back().type->is_runtime_array()))
          fail(d->pos, "a uniform buffer cannot hold a runtime-sized array");
        uniform_layout(t, d->pos);
      }
      if (space == "storage" && d->access == "read" && has_atomic(t))
        fail(d->pos, "atomics need a read_write storage buffer");
    }
    if (space == "handle" && t->kind != Kind::Texture && t->kind != Kind::Sampler)
      fail(d->pos, "only textures and samplers can be declared without an address space");
  }

  static bool has_atomic(const Type* t) {
    if (t->kind == Kind::Atomic) return true;
    if (t->kind == Kind::Array) return has_atomic(t->elem);
    if (t->kind == Kind::Struct)
      for (auto& m : t->members)
        if (has_atomic(m.type)) return true;
    return false;
  }

  // The uniform address space's extra constraints: 16-byte aligned arrays and
  // structs, array strides that are multiples of 16, and room after a struct.
  void uniform_layout(const Type* t, Pos p) {
    if (t->kind == Kind::Array) {
      if (array_stride(t) % 16 != 0)
        fail(p, fmt::format("array stride {} of {} in a uniform buffer is not a multiple of 16",
                            array_stride(t), type_name(t)));
      uniform_layout(t->elem, p);
    } else if (t->kind == Kind::Struct) {
      for (size_t k = 0; k < t->members.size(); ++k) {
        const StructMember& m = t->members[k];
        if ((m.type->kind == Kind::Struct || m.type->kind == Kind::Array) && m.offset % 16 != 0)
          fail(p, fmt::format("member '{}' of {} in a uniform buffer is not 16-byte aligned",
                              m.name, t->name));
        if (m.type->kind == Kind::Struct && k + 1 < t->members.size()) {
          uint32_t room = (size_of(m.type) + 15) / 16 * 16;
          if (t->members[k + 1].offset - m.offset < room)
            fail(p,
                 fmt::format("member '{}' of {} in a uniform buffer follows a struct too closely",
                             t->members[k + 1].name, t->name));
        }
        if (m.type->kind == Kind::Matrix && m.type->rows == 2)
          fail(p,
               fmt::format(
                   "member '{}' of {}: matrices with 2 rows are not supported in uniform buffers",
                   m.name, t->name));
        uniform_layout(m.type, p);
      }
    }
  }

  void signature(Decl* d) {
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
        if (e->cval && e->cval->as_int() < 1) fail(e->pos, "workgroup size must be at least 1");
      }
    } else if (find_attr(d->attrs, "workgroup_size")) {
      fail(d->pos, "@workgroup_size is only for compute entry points");
    }
    if (!d->stage.empty()) {
      io_seen_.clear();
      for (Decl* p : d->params) io_attrs(p->attrs, p->type, p->pos, d->stage == "fragment");
      io_seen_.clear();
      if (d->ret_type) io_attrs(d->ret_attrs, d->type, d->ret_type->pos, d->stage == "vertex");
      if (d->stage == "vertex" && !has_builtin(d->ret_attrs, d->type, "position"))
        fail(d->pos, "a vertex entry point must return @builtin(position)");
    }
  }

  static bool has_builtin(const std::vector<Attribute>& attrs, const Type* t,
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

  // `interpolated`: a vertex output or fragment input, which WGSL interpolates.
  void io_attrs(const std::vector<Attribute>& attrs, const Type* t, Pos p, bool interpolated) {
    if (t->kind == Kind::Struct && !find_attr(attrs, "location") && !find_attr(attrs, "builtin")) {
      for (auto& m : t->decl->members) io_attrs(m.attrs, m.type, m.pos, interpolated);
      return;
    }
    const Attribute* loc = find_attr(attrs, "location");
    const Attribute* bi = find_attr(attrs, "builtin");
    if (!loc && !bi) fail(p, "entry point inputs and outputs need @location or @builtin");
    if (loc) {
      int64_t n = *attr_value(attrs, "location");
      if (n < 0 || n > 31) fail(loc->pos, fmt::format("@location({}) is out of range", n));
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

  // ------------------------------------------------------------ types
  const Type* resolve_type(Expr* e) {
    if (e->kind != ExprKind::Ident) fail(e->pos, "expected a type");
    const Type* t = type_of_name(e);
    if (!t) fail(e->pos, fmt::format("unknown type '{}'", e->name));
    return t;
  }

  const Type* scalar_by_name(const std::string& n) {
    if (n == "f32") return T.f32();
    if (n == "i32") return T.i32();
    if (n == "u32") return T.u32();
    if (n == "bool") return T.bool_t();
    return nullptr;
  }

  // The type named by an identifier with its template list, or nullptr when
  // the identifier does not name a type.
  const Type* type_of_name(Expr* e) {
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
      const Type* s = n[4] == 'f'   ? T.f32()
                      : n[4] == 'i' ? T.i32()
                      : n[4] == 'u' ? T.u32()
                                    : nullptr;
      if (!s) return nullptr;
      return T.vec(n[3] - '0', s);
    }
    if (n.size() == 4 && n.rfind("vec", 0) == 0 && n[3] >= '2' && n[3] <= '4') {
      if (e->targs.empty()) return nullptr;  // inferred constructor
      const Type* s = targ_type(e, 0);
      if (!s->is_scalar()) fail(e->pos, "vector element must be a scalar");
      return T.vec(n[3] - '0', s);
    }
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
      std::string access =
          e->targs.size() > 2 ? e->targs[2]->name : (space == "storage" ? "read" : "read_write");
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
      const Type* s = f->second[0] == 'f' ? T.f32() : f->second[0] == 'u' ? T.u32() : T.i32();
      return T.texture(it->second, s, fmt_name, access);
    }
    if (Decl* d = lookup_module(n);
        d && (d->kind == DeclKind::Struct || d->kind == DeclKind::Alias)) {
      no_targs();
      resolve(d);
      return d->type;
    }
    return nullptr;
  }

  const Type* targ_type(Expr* e, size_t k) {
    if (e->targs.size() <= k)
      fail(e->pos, fmt::format("'{}' needs more template arguments", e->name));
    return resolve_type(e->targs[k]);
  }

  bool is_override_expr(Expr* e) {
    if (e->kind == ExprKind::Ident)
      return e->decl && (e->decl->kind == DeclKind::Override || e->decl->kind == DeclKind::Const);
    for (Expr* a : e->args)
      if (!is_override_expr(a)) return false;
    return e->kind != ExprKind::Call || e->builtin >= 0 || e->named_type;
  }

  // ------------------------------------------------------------ scopes
  Decl* lookup_module(const std::string& n) {
    auto it = module_.find(n);
    return it == module_.end() ? nullptr : it->second;
  }
  Decl* lookup(const std::string& n) {
    for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
      auto it = s->find(n);
      if (it != s->end()) return it->second;
    }
    return lookup_module(n);
  }
  void declare(Decl* d) {
    if (scopes_.back().count(d->name)) fail(d->pos, fmt::format("redeclaration of '{}'", d->name));
    scopes_.back()[d->name] = d;
  }

  // ------------------------------------------------------------ conversions
  // Common scalar of two scalar types under the abstract conversion rules.
  const Type* common_scalar(const Type* a, const Type* b) {
    if (a == b) return a;
    auto rank = [](const Type* t) {
      return t->kind == Kind::AbstractInt ? 0 : t->kind == Kind::AbstractFloat ? 1 : 2;
    };
    if (rank(a) > rank(b)) std::swap(a, b);
    if (a->kind == Kind::AbstractInt && (b->kind == Kind::AbstractFloat || b->kind == Kind::I32 ||
                                         b->kind == Kind::U32 || b->kind == Kind::F32))
      return b;
    if (a->kind == Kind::AbstractFloat && b->kind == Kind::F32) return b;
    return nullptr;
  }

  bool convertible(const Type* from, const Type* to) {
    if (from == to) return true;
    if (!from->is_abstract()) return false;
    if (from->kind != to->kind && !(from->is_scalar() && to->is_scalar())) return false;
    if (from->kind == Kind::Vector || from->kind == Kind::Matrix)
      return from->n == to->n && from->rows == to->rows && convertible(from->elem, to->elem);
    if (from->kind == Kind::Array) return from->n == to->n && convertible(from->elem, to->elem);
    return common_scalar(from, to) == to;
  }

  // Converts an abstract expression to `to` or fails with a type mismatch.
  void coerce(Expr* e, const Type* to) {
    if (e->type == to) return;
    if (!convertible(e->type, to))
      fail(e->pos, fmt::format("expected {}, found {}", type_name(to), type_name(e->type)));
    retype(e, to);
  }

  void retype(Expr* e, const Type* to) {
    if (e->cval) {
      auto v = convert_value(T, *e->cval, to);
      if (!v) fail(e->pos, v.error());
      e->cval = std::make_shared<Value>(std::move(*v));
    }
    e->type = to;
  }

  const Type* concretize(Expr* e) {
    if (e->type->is_abstract()) retype(e, T.concretize(e->type));
    return e->type;
  }

  // ------------------------------------------------------------ expressions
  const Type* expr(Expr* e) {
    if (++depth_ > kMaxDepth) fail(e->pos, "expression nesting too deep");
    const Type* t = expr_inner(e);
    --depth_;
    return t;
  }

  void set_const(Expr* e, std::expected<Value, std::string> v) {
    if (!v) {
      if (!v.error().empty()) fail(e->pos, v.error());
      return;
    }
    v->type = e->type;
    e->cval = std::make_shared<Value>(std::move(*v));
  }

  const Type* expr_inner(Expr* e) {
    switch (e->kind) {
      case ExprKind::IntLit:
        if (e->suffix == 'i') {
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

  void use_global(Decl* d) {
    if (fn_ && d->module_scope &&
        (d->kind == DeclKind::Var || d->kind == DeclKind::Const || d->kind == DeclKind::Override)) {
      if (std::find(fn_->globals.begin(), fn_->globals.end(), d) == fn_->globals.end())
        fn_->globals.push_back(d);
    }
  }

  const Type* ident(Expr* e) {
    Decl* d = lookup(e->name);
    if (!d) {
      if (type_of_name(e)) fail(e->pos, fmt::format("type '{}' used as a value", e->name));
      fail(e->pos, fmt::format("unresolved identifier '{}'", e->name));
    }
    if (!e->targs.empty()) fail(e->pos, fmt::format("'{}' takes no template arguments", e->name));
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
    if (d->kind == DeclKind::Var) e->is_ref = true;
    if (d->kind == DeclKind::Const) e->cval = d->cval;
    use_global(d);
    return e->type;
  }

  // Address space and access of the memory an expression refers to.
  std::pair<std::string, std::string> memory_of(Expr* e) {
    switch (e->kind) {
      case ExprKind::Ident:
        if (e->decl && e->decl->kind == DeclKind::Var) {
          std::string sp = e->decl->module_scope ? e->decl->address_space : "function";
          std::string ac =
              e->decl->access.empty() ? (sp == "uniform" ? "read" : "read_write") : e->decl->access;
          return {sp, ac};
        }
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

  // Operand of an index or member access: pointers are dereferenced implicitly.
  const Type* composite_base(Expr* base, bool& is_ref) {
    const Type* t = expr(base);
    is_ref = base->is_ref;
    if (t->kind == Kind::Pointer) {
      is_ref = true;
      return t->elem;
    }
    return t;
  }

  const Type* index(Expr* e) {
    bool ref = false;
    const Type* bt = composite_base(e->args[0], ref);
    Expr* ix = e->args[1];
    const Type* it = expr(ix);
    if (it->kind == Kind::AbstractInt)
      retype(ix, T.i32());
    else if (it->kind != Kind::I32 && it->kind != Kind::U32)
      fail(ix->pos, "index must be i32 or u32");
    uint32_t bound = 0;
    if (bt->kind == Kind::Vector) {
      e->type = bt->elem;
      bound = bt->n;
    } else if (bt->kind == Kind::Matrix) {
      e->type = T.vec(bt->rows, bt->elem);
      bound = bt->n;
    } else if (bt->kind == Kind::Array) {
      e->type = bt->elem;
      bound = bt->n;
    } else {
      fail(e->pos, fmt::format("cannot index a value of type {}", type_name(bt)));
    }
    if (ix->cval && bound && (ix->cval->as_int() < 0 || ix->cval->as_int() >= bound))
      fail(ix->pos,
           fmt::format("index {} out of bounds for {}", ix->cval->as_int(), type_name(bt)));
    e->is_ref = ref;
    if (e->args[0]->cval && ix->cval) {
      e->cval = std::make_shared<Value>(element(*e->args[0]->cval, ix->cval->as_int()));
    } else if (e->args[0]->type->is_abstract()) {
      concretize(e->args[0]);
      e->type = T.concretize(e->type);
    }
    return e->type;
  }

  const Type* member(Expr* e) {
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
      bool xyzw = s.find_first_of("xyzw") != std::string::npos;
      for (char c : s) {
        const char* set = xyzw ? "xyzw" : "rgba";
        const char* p = std::strchr(set, c);
        if (!p || c == 0) fail(e->pos, fmt::format("invalid swizzle '{}'", s));
        int k = static_cast<int>(p - set);
        if (k >= static_cast<int>(bt->n))
          fail(e->pos, fmt::format("swizzle '{}' out of range for {}", s, type_name(bt)));
        e->swizzle.push_back(k);
      }
      e->type = s.size() == 1 ? bt->elem : T.vec(static_cast<uint32_t>(s.size()), bt->elem);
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

  const Type* unary(Expr* e) {
    Expr* a = e->args[0];
    const Type* t = expr(a);
    switch (e->op) {
      case Op::AddrOf: {
        if (!a->is_ref) fail(e->pos, "cannot take the address of a value");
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
    e->type = t;
    if (a->cval) set_const(e, fold_unary(T, e->op, *a->cval));
    return e->type;
  }

  static bool shape_ok(const Type* t) { return t->kind == Kind::Vector || t->is_scalar(); }

  const Type* binary(Expr* e) {
    Expr* a = e->args[0];
    Expr* b = e->args[1];
    const Type* ta = expr(a);
    const Type* tb = expr(b);
    auto mismatch = [&]() {
      fail(e->pos, fmt::format("invalid operands {} and {} for this operator", type_name(ta),
                               type_name(tb)));
    };
    if (ta->kind == Kind::Pointer || tb->kind == Kind::Pointer) mismatch();
    const Type* sa = ta->scalar();
    const Type* sb = tb->scalar();
    if (!sa || !sb || ta->kind == Kind::Array || tb->kind == Kind::Array) mismatch();
    Op op = e->op;
    if (op == Op::Shl || op == Op::Shr) {
      if (!shape_ok(ta) || !shape_ok(tb) || !sa->is_int_scalar() || !sb->is_int_scalar())
        mismatch();
      if ((ta->kind == Kind::Vector) != (tb->kind == Kind::Vector) ||
          (ta->kind == Kind::Vector && ta->n != tb->n))
        mismatch();
      if (sb->kind == Kind::AbstractInt && sa->kind != Kind::AbstractInt)
        retype(b, T.with_scalar(tb, T.u32()));
      else if (sb->kind == Kind::I32)
        mismatch();
      if (sa->kind == Kind::AbstractInt && sb->kind == Kind::U32 && !a->cval)
        retype(a, T.with_scalar(ta, T.i32()));
      if (sa->kind == Kind::AbstractInt && b->type->scalar()->kind == Kind::U32 &&
          !(a->cval && b->cval))
        retype(a, T.with_scalar(ta, T.i32()));
      e->type = a->type;
    } else {
      const Type* s = common_scalar(sa, sb);
      if (!s) mismatch();
      if (sa != s) retype(a, T.with_scalar(ta, s));
      if (sb != s) retype(b, T.with_scalar(tb, s));
      ta = a->type;
      tb = b->type;
      bool va = ta->kind == Kind::Vector, vb = tb->kind == Kind::Vector;
      bool ma = ta->kind == Kind::Matrix, mb = tb->kind == Kind::Matrix;
      switch (op) {
        case Op::LogAnd:
        case Op::LogOr:
          if (ta != T.bool_t() || tb != T.bool_t()) mismatch();
          e->type = T.bool_t();
          break;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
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
              if (ta->n != tb->rows) mismatch();
              e->type = T.mat(tb->n, ta->rows, s);
            } else if (ma && vb) {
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
            e->type = va ? ta : tb;
          }
          break;
        default:
          mismatch();
      }
    }
    if (a->cval && b->cval) set_const(e, fold_binary(T, op, *a->cval, *b->cval, e->type));
    return e->type;
  }

  // ------------------------------------------------------------ calls
  const Type* call(Expr* e) {
    Expr* c = e->callee;
    const std::string& n = c->name;
    Decl* d = lookup(n);
    if (d && (d->kind == DeclKind::Fn)) {
      if (!c->targs.empty()) fail(c->pos, "functions take no template arguments");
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
      if (fn_ && std::find(fn_->callees.begin(), fn_->callees.end(), d) == fn_->callees.end())
        fn_->callees.push_back(d);
      e->type = d->type;
      return e->type;
    }
    if (d && d->kind != DeclKind::Struct && d->kind != DeclKind::Alias)
      fail(c->pos, fmt::format("'{}' is not a function", n));
    if (!d || d->kind == DeclKind::Struct || d->kind == DeclKind::Alias) {
      if (const Type* t = type_of_name(c)) return construct(e, t);
      if (n == "vec2" || n == "vec3" || n == "vec4" || n == "array" ||
          (n.size() == 6 && n.rfind("mat", 0) == 0))
        return construct_inferred(e);
    }
    auto& names = builtin_names();
    auto it = std::find(names.begin(), names.end(), n);
    if (it == names.end()) fail(c->pos, fmt::format("unresolved function '{}'", n));
    e->builtin = static_cast<int>(it - names.begin());
    c->ref = RefKind::Builtin;
    return builtin(e, n);
  }

  std::vector<Value> const_args(Expr* e) {
    std::vector<Value> v;
    for (Expr* a : e->args) {
      if (!a->cval) return {};
      v.push_back(*a->cval);
    }
    return v;
  }

  const Type* construct(Expr* e, const Type* t) {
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
        if (at->is_abstract() && convertible(at, t))
          retype(args[0], t);
        else if (at->is_abstract())
          concretize(args[0]);
      }
    } else if (t->kind == Kind::Vector) {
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
        if (args.size() != t->n)
          fail(e->pos, fmt::format("{} needs {} columns", type_name(t), t->n));
        for (Expr* a : args) coerce(a, col);
      } else if (!args.empty()) {
        if (args.size() != t->n * t->rows)
          fail(e->pos, fmt::format("{} needs {} values", type_name(t), t->n * t->rows));
        for (Expr* a : args) coerce(a, t->elem);
      }
    } else if (t->kind == Kind::Array) {
      if (!args.empty() && args.size() != t->n)
        fail(e->pos,
             fmt::format("{} needs {} elements, found {}", type_name(t), t->n, args.size()));
      for (Expr* a : args) coerce(a, t->elem);
    } else if (t->kind == Kind::Struct) {
      if (!args.empty() && args.size() != t->members.size())
        fail(e->pos,
             fmt::format("{} needs {} members, found {}", t->name, t->members.size(), args.size()));
      for (size_t k = 0; k < args.size(); ++k) coerce(args[k], t->members[k].type);
    }
    auto vals = const_args(e);
    if (vals.size() == args.size() && scalar_count(t) <= kMaxFoldedScalars)
      set_const(e, fold_construct(T, t, vals));
    return t;
  }

  // vec3(...), array(...), mat2x2(...) without template arguments.
  const Type* construct_inferred(Expr* e) {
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
    if (n == "array")
      t = T.array(s, static_cast<uint32_t>(e->args.size()));
    else if (n[0] == 'v')
      t = T.vec(n[3] - '0', s);
    else
      t = T.mat(n[3] - '0', n[5] - '0', s);
    return construct(e, t);
  }

  // Unifies the arguments of a built-in to one type (abstract arguments
  // converted); `float_only` turns abstract ints into abstract floats.
  const Type* unify_args(Expr* e, size_t first, size_t count, bool float_only) {
    const Type* s = nullptr;
    const Type* shape = nullptr;
    for (size_t k = first; k < first + count; ++k) {
      const Type* t = e->args[k]->type;
      const Type* ts = t->scalar();
      if (!ts || t->kind == Kind::Array)
        fail(e->args[k]->pos, fmt::format("invalid argument type {}", type_name(t)));
      s = s ? common_scalar(s, ts) : ts;
      if (!s) fail(e->args[k]->pos, "arguments must have one type");
      if (!shape || shape->is_scalar()) shape = t;
    }
    if (float_only && s->kind == Kind::AbstractInt) s = T.abstract_float();
    if (float_only && !s->is_float_scalar())
      fail(e->pos, fmt::format("'{}' needs float arguments", e->callee->name));
    const Type* result = T.with_scalar(shape, s);
    for (size_t k = first; k < first + count; ++k) {
      const Type* t = e->args[k]->type;
      const Type* want = T.with_scalar(t, s);
      if (t != want) retype(e->args[k], want);
    }
    return result;
  }

  void argc(Expr* e, size_t lo, size_t hi) {
    if (e->args.size() < lo || e->args.size() > hi) {
      if (lo == hi)
        fail(e->pos,
             fmt::format("'{}' takes {} arguments, found {}", e->callee->name, lo, e->args.size()));
      fail(e->pos, fmt::format("'{}' takes {} to {} arguments, found {}", e->callee->name, lo, hi,
                               e->args.size()));
    }
  }

  void want_int(Expr* a) {
    if (a->type->kind == Kind::AbstractInt) retype(a, T.i32());
    if (a->type->kind != Kind::I32 && a->type->kind != Kind::U32)
      fail(a->pos, "expected i32 or u32");
  }
  void want_ivec(Expr* a, uint32_t n) {
    const Type* t = a->type;
    if (n == 1) return want_int(a);
    if (t->kind != Kind::Vector || t->n != n)
      fail(a->pos, fmt::format("expected vec{}<i32> or vec{}<u32>, found {}", n, n, type_name(t)));
    if (t->elem->kind == Kind::AbstractInt) retype(a, T.vec(n, T.i32()));
    if (a->type->elem->kind != Kind::I32 && a->type->elem->kind != Kind::U32)
      fail(a->pos, fmt::format("expected vec{}<i32> or vec{}<u32>, found {}", n, n, type_name(t)));
  }
  void want_fvec(Expr* a, uint32_t n) { coerce(a, n == 1 ? T.f32() : T.vec(n, T.f32())); }

  const Type* texture_arg(Expr* a) {
    if (a->type->kind != Kind::Texture || a->kind != ExprKind::Ident)
      fail(a->pos, "expected a texture");
    return a->type;
  }
  void sampler_arg(Expr* a, bool comparison) {
    if (a->type->kind != Kind::Sampler || a->kind != ExprKind::Ident)
      fail(a->pos, "expected a sampler");
    if (a->type->comparison != comparison)
      fail(a->pos, comparison ? "expected a sampler_comparison"
                              : "expected a sampler, found a sampler_comparison");
  }

  const Type* builtin(Expr* e, const std::string& n) {
    if (n == "bitcast") {
      if (e->callee->targs.size() != 1) fail(e->pos, "bitcast needs one template argument");
      argc(e, 1, 1);
      const Type* to = resolve_type(e->callee->targs[0]);
      expr(e->args[0]);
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
      if (!vals.empty() && vals.size() == e->args.size()) {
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

  const Type* builtin_type(Expr* e, const std::string& n) {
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
      const Type* t = unify_args(e, 0, 1, true);
      concretize(a[0]);
      return T.concretize(t);
    }
    if (n == "abs" || n == "sign") {
      argc(e, 1, 1);
      const Type* t = unify_args(e, 0, 1, false);
      if (t->scalar()->kind == Kind::Bool || t->kind == Kind::Matrix)
        fail(e->pos, "invalid argument");
      if (n == "sign" && t->scalar()->kind == Kind::U32)
        fail(e->pos, "sign needs a signed argument");
      return t;
    }
    if (n == "min" || n == "max" || n == "clamp") {
      argc(e, n == "clamp" ? 3 : 2, n == "clamp" ? 3 : 2);
      const Type* t = unify_args(e, 0, a.size(), false);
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

  const Type* texture_builtin(Expr* e, const std::string& n) {
    auto& a = e->args;
    if (a.empty()) fail(e->pos, fmt::format("'{}' needs arguments", n));
    size_t first = 0;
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
      size_t i = first + 3;
      if (arrayed) {
        if (a.size() <= i) fail(e->pos, "missing array index");
        want_int(a[i++]);
      }
      if (comparison && !depth) fail(a[first]->pos, "comparison sampling needs a depth texture");
      return i;
    };
    auto offset_tail = [&](size_t i) {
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
      if (k != TexKind::T2d || t->elem->kind != Kind::F32) fail(a[0]->pos, "expected a texture_2d<f32>");
      sampled_head(false);
      return vec4s;
    }
    if (n == "textureSampleLevel") {
      size_t i = sampled_head(false);
      if (a.size() <= i) fail(e->pos, "missing level");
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
      if (a.size() != i) fail(a[i]->pos, "too many arguments");
      return result_sampled();
    }
    if (n == "textureStore") {
      if (!t->is_storage_texture() || t->access == "read")
        fail(a[0]->pos, "textureStore needs a writable storage texture");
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

  // ------------------------------------------------------------ statements
  void function_body(Decl* f) {
    fn_ = f;
    scopes_.clear();
    scopes_.emplace_back();
    for (Decl* p : f->params) declare(p);
    block(f->body, false);
    if (f->type != T.void_t() && !returns(f->body))
      fail(f->pos, fmt::format("function '{}' must return a value on every path", f->name));
    fn_ = nullptr;
  }

  // Whether control cannot fall off the end of a statement.
  bool returns(Stmt* s) {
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
  bool has_break(Stmt* s) {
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

  void block(Stmt* s, bool new_scope = true) {
    if (new_scope) scopes_.emplace_back();
    for (Stmt* x : s->stmts) stmt(x);
    if (new_scope) scopes_.pop_back();
  }

  void local_decl(Decl* d) {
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
      if (d->kind == DeclKind::Let && d->type->kind != Kind::Pointer &&
          !d->type->is_constructible())
        fail(d->pos, fmt::format("type {} cannot be bound by let", type_name(d->type)));
    }
    d->state = 2;
    declare(d);
  }

  void stmt(Stmt* s) {
    if (++depth_ > kMaxDepth) fail(s->pos, "statement nesting too deep");
    stmt_inner(s);
    --depth_;
  }

  void condition(Expr* e) {
    expr(e);
    if (e->type != T.bool_t())
      fail(e->pos, fmt::format("condition must be bool, found {}", type_name(e->type)));
  }

  void assignable(Expr* lhs) {
    expr(lhs);
    if (!lhs->is_ref) fail(lhs->pos, "cannot assign to this expression");
    auto [sp, ac] = memory_of(lhs);
    if (ac == "read" || sp == "uniform") fail(lhs->pos, "cannot assign to read-only memory");
    if (lhs->type->kind == Kind::Atomic) fail(lhs->pos, "atomics are written with atomicStore");
  }

  void stmt_inner(Stmt* s) {
    switch (s->kind) {
      case StmtKind::Block:
        block(s);
        break;
      case StmtKind::Decl:
        local_decl(s->decl);
        break;
      case StmtKind::Assign:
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
          if (s->op == Op::Shl || s->op == Op::Shr) {
            if (rt->scalar() && rt->scalar()->kind == Kind::AbstractInt)
              retype(s->expr, T.with_scalar(rt, T.u32()));
          } else if (rt->is_abstract() && lt->scalar() && rt->scalar()) {
            const Type* c = common_scalar(lt->scalar(), rt->scalar());
            if (c) retype(s->expr, T.with_scalar(rt, c));
          }
          const Type* res = binary_result(s->op, lt, s->expr->type, s->pos);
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

  const Type* binary_result(Op op, const Type* a, const Type* b, Pos p) {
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
  const Type* binary_types(Expr* e) {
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

  void switch_stmt(Stmt* s) {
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

  void check_recursion() {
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
};

}  // namespace

std::expected<void, std::string> check(Ast& ast, TypeTable& types) {
  try {
    Checker(ast, types).run();
    return {};
  } catch (const Failure& f) {
    return std::unexpected(f.msg);
  }
}

}  // namespace gpu::wgsl
