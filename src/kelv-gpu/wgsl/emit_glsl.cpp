// GLSL 4.50 emission of checked WGSL entry points.
//
// Each stage's text is assembled from parts generated in one walk over the
// entry point's call tree: struct declarations (dependency order), resource
// blocks and combined samplers, module-scope variables, semantic helpers,
// the reached functions (callees first) and a main() that moves the entry
// point's inputs and outputs through GL's interface variables.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "kelv-gpu/wgsl/ast.hpp"
#include "kelv-gpu/wgsl/checker.hpp"
#include "kelv-gpu/wgsl/glsl_names.hpp"
#include "kelv-gpu/wgsl/parser.hpp"
#include "kelv-gpu/wgsl/types.hpp"
#include "kelv-gpu/wgsl/value.hpp"
#include "kelv-gpu/wgsl/wgsl.hpp"

namespace gpu::wgsl {
namespace {

struct Failure {
  std::string msg;
};

using GB = std::pair<uint32_t, uint32_t>;

// Binding points shared by the stages of one program.
struct Alloc {
  std::map<GB, uint32_t> ubo, ssbo, image;
  std::map<std::tuple<GB, bool, GB>, uint32_t> units;
  std::map<GB, BindingSlot> slots;
  std::vector<TextureUnit> tex_units;

  void note(GB gb, ResourceKind k, uint32_t unit) {
    auto& s = slots[gb];
    s.group = gb.first;
    s.binding = gb.second;
    s.kind = k;
    if (std::find(s.units.begin(), s.units.end(), unit) == s.units.end()) s.units.push_back(unit);
  }
  uint32_t buffer(std::map<GB, uint32_t>& m, GB gb, ResourceKind k) {
    auto it = m.find(gb);
    uint32_t v = it != m.end() ? it->second : static_cast<uint32_t>(m.size());
    m.emplace(gb, v);
    note(gb, k, v);
    return v;
  }
  uint32_t unit(GB tex, bool has_sampler, GB samp, bool comparison) {
    auto key = std::make_tuple(tex, has_sampler, has_sampler ? samp : GB{});
    auto it = units.find(key);
    if (it != units.end()) return it->second;
    uint32_t u = static_cast<uint32_t>(units.size());
    units.emplace(key, u);
    note(tex, ResourceKind::Texture, u);
    if (has_sampler)
      note(samp, comparison ? ResourceKind::ComparisonSampler : ResourceKind::Sampler, u);
    tex_units.push_back({u, tex.first, tex.second, has_sampler, has_sampler ? samp.first : 0,
                         has_sampler ? samp.second : 0});
    return u;
  }
};

GB gb_of(const Decl* d) {
  return {static_cast<uint32_t>(attr_int(d->attrs, "group").value_or(0)),
          static_cast<uint32_t>(attr_int(d->attrs, "binding").value_or(0))};
}

bool is_arrayed(TexKind k) {
  return k == TexKind::T2dArray || k == TexKind::CubeArray || k == TexKind::Depth2dArray ||
         k == TexKind::DepthCubeArray || k == TexKind::Storage2dArray;
}
bool is_cube(TexKind k) {
  return k == TexKind::Cube || k == TexKind::CubeArray || k == TexKind::DepthCube ||
         k == TexKind::DepthCubeArray;
}
bool is_ms(TexKind k) {
  return k == TexKind::Multisampled2d || k == TexKind::DepthMultisampled2d;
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

std::string f32_literal(double v) {
  float f = static_cast<float>(v);
  if (std::isnan(f)) return "uintBitsToFloat(0x7fc00000u)";
  if (std::isinf(f)) return f > 0 ? "uintBitsToFloat(0x7f800000u)" : "uintBitsToFloat(0xff800000u)";
  std::string s = fmt::format("{}", f);  // shortest form that reads back to the same float
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  if (s.find('e') != std::string::npos && s.find('.') == std::string::npos)
    s.insert(s.find('e'), ".0");
  return s;
}

class StageEmitter {
 public:
  StageEmitter(const Module& m, Decl* entry, const OverrideValues& ov, Alloc& alloc)
      : mod_(m), T(m.types()), entry_(entry), ov_(ov), alloc_(alloc) {}

  StageGlsl run() {
    StageGlsl out;
    out.entry = entry_->name;
    out.stage = entry_->stage == "vertex"     ? Stage::Vertex
                : entry_->stage == "fragment" ? Stage::Fragment
                                              : Stage::Compute;
    stage_ = out.stage;
    compute_overrides();
    collect(entry_, {});
    scan_textures();
    for (Decl* g : globals_) global(g);
    for (auto& inst : instances_) function(inst);
    std::string main_text = main_fn(out);
    std::string s = "#version 450\n";
    if (need_draw_params_) s += "#extension GL_ARB_shader_draw_parameters : require\n";
    if (stage_ == Stage::Compute)
      s += fmt::format("layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;\n",
                       out.workgroup_size[0], out.workgroup_size[1], out.workgroup_size[2]);
    s += structs_text();
    s += resources_;
    s += globals_text_;
    s += helpers_;
    s += fns_text_;
    s += main_text;
    out.glsl = std::move(s);
    return out;
  }

 private:
  [[noreturn]] void fail(Pos p, const std::string& msg) {
    throw Failure{fmt::format("{}:{}:{}: {}", mod_.file(), p.line, p.col, msg)};
  }

  // ------------------------------------------------------------ overrides
  // Pipeline values first, then the defaults, which may refer to other
  // overrides. Overrides without either are an error only where used.
  void compute_overrides() {
    for (Decl* d : mod_.ast().decls) {
      if (d->kind != DeclKind::Override) continue;
      std::optional<double> v;
      auto it = ov_.find(d->name);
      if (it != ov_.end()) v = it->second;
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
        if (*v != std::trunc(*v) || (d->type->kind == Kind::U32 && (*v < 0 || *v > 4294967295.0)) ||
            (d->type->kind == Kind::I32 && (*v < -2147483648.0 || *v > 2147483647.0)))
          fail(d->pos, fmt::format("override '{}' cannot hold {}", d->name, *v));
        overrides_[d] = make_scalar(d->type, 0, static_cast<int64_t>(*v));
      }
    }
    for (Decl* d : mod_.ast().decls)
      if (d->kind == DeclKind::Override && d->init) override_value(d, d->pos);
  }

  // Evaluates an override-expression (constants and overrides only).
  Value eval(Expr* e) {
    if (e->cval) return *e->cval;
    auto check = [&](std::expected<Value, std::string> v) {
      if (!v) fail(e->pos, v.error().empty() ? "expression cannot be evaluated here" : v.error());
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

  // The pipeline's value of an override (or its default).
  const Value& override_value(Decl* d, Pos use) {
    auto it = overrides_.find(d);
    if (it != overrides_.end()) return it->second;
    if (!d->init) fail(use, fmt::format("override '{}' has no value", d->name));
    if (++override_depth_ > kMaxDepth) fail(use, "overrides depend on each other too deeply");
    // Declared after the override that uses it: evaluate on demand.
    auto c = convert_value(T, eval(d->init), d->type);
    if (!c) fail(d->pos, c.error());
    --override_depth_;
    return overrides_[d] = *c;
  }

  uint32_t array_len(const Type* t) {
    if (!t->count_expr) return t->n;
    Value v = eval(const_cast<Expr*>(t->count_expr));
    int64_t n = v.as_int();
    if (n < 1 || n > (1 << 24))
      fail(t->count_expr->pos, fmt::format("array size {} is out of range", n));
    return static_cast<uint32_t>(n);
  }

  // ------------------------------------------------------------ reachability
  // Functions are emitted once per distinct binding of their texture and
  // sampler parameters to module-scope resources (GLSL cannot pass
  // samplers through functions as WGSL passes textures and samplers apart).
  struct Instance {
    Decl* fn;
    std::map<const Decl*, Decl*> handles;  // parameter -> module-scope texture or sampler
    std::string name;
  };

  Decl* handle_of(const Decl* d) const {
    if (d && d->kind == DeclKind::Param && cur_handles_) {
      auto it = cur_handles_->find(d);
      if (it != cur_handles_->end()) return it->second;
    }
    return const_cast<Decl*>(d);
  }

  // The instance a call reaches from the current one.
  std::map<const Decl*, Decl*> call_handles(Expr* call) const {
    std::map<const Decl*, Decl*> h;
    Decl* f = call->callee->decl;
    for (size_t k = 0; k < f->params.size(); ++k) {
      Kind pk = f->params[k]->type->kind;
      if (pk == Kind::Texture || pk == Kind::Sampler)
        h[f->params[k]] = handle_of(call->args[k]->decl);
    }
    return h;
  }

  size_t collect(Decl* f, std::map<const Decl*, Decl*> handles) {
    for (size_t k = 0; k < instances_.size(); ++k)
      if (instances_[k].fn == f && instances_[k].handles == handles) return k;
    if (++collect_depth_ > kMaxDepth) fail(f->pos, "calls nest too deeply");
    auto* saved = cur_handles_;
    cur_handles_ = &handles;
    std::vector<std::pair<Expr*, std::map<const Decl*, Decl*>>> calls;
    walk_exprs(f->body, [&](Expr* e) {
      if (e->kind == ExprKind::Call && e->callee && e->callee->ref == RefKind::Decl &&
          e->callee->decl && e->callee->decl->kind == DeclKind::Fn)
        calls.push_back({e, call_handles(e)});
    });
    cur_handles_ = saved;
    for (auto& [e, h] : calls) collect(e->callee->decl, h);
    for (Decl* g : f->globals) {
      if (g->kind == DeclKind::Var && g->address_space == "workgroup" && stage_ != Stage::Compute)
        fail(g->pos, fmt::format("workgroup variable '{}' used outside a compute shader", g->name));
      collect_global(g);
    }
    if (f->uses_discard && stage_ != Stage::Fragment)
      fail(f->pos, fmt::format("'{}' discards, which only fragment shaders can", f->name));
    --collect_depth_;
    std::string name = glsl_name(f->name);
    size_t same = 0;
    for (auto& inst : instances_) same += inst.fn == f;
    if (same) name = fmt::format("wgsl_{}_{}", same, name);  // user names never start "wgsl_"
    instances_.push_back({f, std::move(handles), name});
    return instances_.size() - 1;
  }

  const Instance& instance_for_call(Expr* call) {
    auto h = call_handles(call);
    for (auto& inst : instances_)
      if (inst.fn == call->callee->decl && inst.handles == h) return inst;
    fail(call->pos, "internal error: call to a function that was not collected");
  }
  void collect_global(Decl* g) {
    if (std::find(globals_.begin(), globals_.end(), g) != globals_.end()) return;
    globals_.push_back(g);
  }

  void walk_exprs(Stmt* s, const std::function<void(Expr*)>& fn) {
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

  // Allocates the combined samplers and images that the reached code uses.
  void scan_textures() {
    for (auto& inst : instances_) {
      cur_handles_ = &inst.handles;
      walk_exprs(inst.fn->body, [&](Expr* e) {
        if (e->kind != ExprKind::Call || e->builtin < 0) return;
        const std::string& n = e->callee->name;
        stage_rules(e, n);
        if (n.rfind("texture", 0) != 0 || n == "textureBarrier") return;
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

  // Built-ins that exist only in some stages.
  void stage_rules(Expr* e, const std::string& n) {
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

  std::string sampler_type(const Type* t, bool comparison) {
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

  // Name of the GLSL combined sampler for a texture and an optional sampler;
  // declares it on first use.
  std::string unit_name(Decl* tex, Decl* samp) {
    auto key = std::make_pair(tex, samp);
    auto it = unit_names_.find(key);
    if (it != unit_names_.end()) return it->second;
    const Type* t = tex->type;
    std::string name;
    if (t->is_storage_texture()) {
      uint32_t u = alloc_.buffer(alloc_.image, gb_of(tex), ResourceKind::StorageTexture);
      name = "wgsl_img_" + tex->name;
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

  // ------------------------------------------------------------ types
  std::string scalar_name(const Type* s) {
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

  // GLSL spelling of a type without array dimensions, and its dimensions.
  std::string base_type(const Type* t) {
    switch (t->kind) {
      case Kind::Vector: {
        const char* p = t->elem->kind == Kind::Bool                                        ? "b"
                        : t->elem->kind == Kind::I32 || t->elem->kind == Kind::AbstractInt ? "i"
                        : t->elem->kind == Kind::U32                                       ? "u"
                                                                                           : "";
        return fmt::format("{}vec{}", p, t->n);
      }
      case Kind::Matrix:
        return t->n == t->rows ? fmt::format("mat{}", t->n)
                               : fmt::format("mat{}x{}", t->n, t->rows);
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
  std::string dims(const Type* t) {
    std::string d;
    while (t->kind == Kind::Array) {
      d += t->is_runtime_array() ? "[]" : fmt::format("[{}]", array_len(t));
      t = t->elem;
    }
    return d;
  }
  std::string type(const Type* t) { return base_type(t) + dims(t); }
  // A declaration "T name[N]": some drivers reject "T[N] name" in blocks.
  std::string decl(const Type* t, const std::string& name) {
    return base_type(t) + " " + name + dims(t);
  }

  void use_struct(const Type* t) {
    if (std::find(structs_.begin(), structs_.end(), t) != structs_.end()) return;
    for (auto& m : t->members) {
      const Type* mt = m.type;
      while (mt->kind == Kind::Array) mt = mt->elem;
      if (mt->kind == Kind::Struct) use_struct(mt);
    }
    structs_.push_back(t);
  }

  std::string structs_text() {
    std::string s;
    for (const Type* t : structs_) {
      if (t->members.back().type->is_runtime_array()) continue;  // only ever a buffer block
      s += fmt::format("struct {} {{\n", glsl_name(t->name));
      for (auto& m : t->members) s += fmt::format("  {};\n", decl(m.type, glsl_name(m.name)));
      s += "};\n";
    }
    return s;
  }

  // Checks that a struct nested in a buffer block gets the same offsets from
  // GLSL's std140/std430 rules as from WGSL's (the block members themselves
  // carry explicit offsets).
  void check_std_layout(const Type* t, bool std140, Pos p) {
    if (t->kind == Kind::Array) return check_std_layout(t->elem, std140, p);
    if (t->kind != Kind::Struct) return;
    uint32_t off = 0;
    for (auto& m : t->members) {
      uint32_t a = std_align(m.type, std140);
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
  uint32_t std_align(const Type* t, bool std140) {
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
  uint32_t std_size(const Type* t, bool std140) {
    switch (t->kind) {
      case Kind::Array: {
        uint32_t a = std_align(t, std140);
        uint32_t stride = (std_size(t->elem, std140) + a - 1) / a * a;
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

  // ------------------------------------------------------------ literals
  std::string lit(const Value& v, const Type* t) {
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

  // The zero value as one expression, or "" for large or override-sized
  // values, which `zero_fill` clears statement by statement instead.
  std::string zero(const Type* t) {
    if (t->kind == Kind::Atomic) return t->elem->kind == Kind::U32 ? "0u" : "0";
    if (has_override_size(t) || scalar_count(t) > 256) return "";
    return lit(zero_value(T, t), t);
  }
  static bool has_override_size(const Type* t) {
    if (t->kind == Kind::Array) return t->count_expr || has_override_size(t->elem);
    if (t->kind == Kind::Struct)
      for (auto& m : t->members)
        if (has_override_size(m.type)) return true;
    return false;
  }
  void zero_fill(const std::string& lhs, const Type* t, int depth = 0) {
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

  // ------------------------------------------------------------ globals
  void global(Decl* g) {
    if (g->kind == DeclKind::Override) return;  // used as literals
    if (g->kind == DeclKind::Const) {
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
      if (init.empty()) private_zero_.push_back(g);
      if (init.empty())
        globals_text_ += fmt::format("{};\n", decl(g->type, name));
      else
        globals_text_ += fmt::format("{} = {};\n", decl(g->type, name), init);
    } else if (sp == "workgroup") {
      globals_text_ += fmt::format("shared {};\n", decl(g->type, name));
      workgroup_vars_.push_back(g);
    } else if (sp == "uniform" || sp == "storage") {
      buffer_block(g);
    }
  }

  void buffer_block(Decl* g) {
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
        fmt::format("layout({}, binding = {}) {}{} wgsl_{}_{}_{} {{\n",
                    uniform ? "std140" : "std430", b, ro && !uniform ? "readonly " : "",
                    uniform ? "uniform" : "buffer", uniform ? "ub" : "sb", gb.first, gb.second);
    if (t->kind == Kind::Struct) {
      uint32_t end = 0;
      for (auto& m : t->members) {
        check_std_layout(m.type, uniform, g->pos);
        if (m.type->is_runtime_array()) {
          // Mesa refuses an offset on a runtime-sized member, so it must
          // fall where std430 puts it anyway.
          uint32_t a = std_align(m.type, false);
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

  bool is_block_var(const Decl* d) const {
    return d && d->kind == DeclKind::Var && d->module_scope &&
           (d->address_space == "uniform" || d->address_space == "storage");
  }

  // ------------------------------------------------------------ helpers
  // Emits a semantic helper once per (name, GLSL type) and returns its name.
  std::string helper(const std::string& name, const Type* t) {
    std::string ty = type(t);
    std::string key = name + ":" + ty;
    if (helpers_done_.count(key)) return "wgsl_" + name;
    helpers_done_.insert(key);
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

  // ------------------------------------------------------------ expressions
  std::string expr(Expr* e) {
    if (e->cval && !(e->kind == ExprKind::Ident && e->decl && e->decl->kind == DeclKind::Const &&
                     e->decl->type->kind == Kind::Array && e->type->kind == Kind::Array))
      return lit(*e->cval, e->type);
    switch (e->kind) {
      case ExprKind::Ident:
        return ident(e);
      case ExprKind::Call:
        return call(e);
      case ExprKind::Index: {
        std::string b = expr(e->args[0]);
        return fmt::format("{}[{}]", b, expr(e->args[1]));
      }
      case ExprKind::Member: {
        Expr* base = e->args[0];
        std::string b;
        if (base->kind == ExprKind::Ident && is_block_var(base->decl) &&
            base->decl->type->kind == Kind::Struct)
          b = glsl_name(base->decl->name);
        else
          b = expr(base);
        if (!e->swizzle.empty()) {
          std::string sw;
          for (int k : e->swizzle) sw += "xyzw"[k];
          return fmt::format("{}.{}", b, sw);
        }
        const Type* st = base->type->kind == Kind::Pointer ? base->type->elem : base->type;
        return fmt::format("{}.{}", b, glsl_name(st->members[e->field].name));
      }
      case ExprKind::Unary:
        return unary(e);
      case ExprKind::Binary:
        return binary(e);
      default:
        return lit(*e->cval, e->type);
    }
  }

  std::string ident(Expr* e) {
    Decl* d = e->decl;
    if (d->kind == DeclKind::Override) return lit(override_value(d, e->pos), d->type);
    if (d->kind == DeclKind::Let && d->type->kind == Kind::Pointer) return pointer_lets_.at(d);
    if (is_block_var(d)) {
      std::string n = glsl_name(d->name);
      if (d->type->kind != Kind::Struct) return n + ".v";
      // The block's members are the struct's: rebuild the value.
      std::string s = type(d->type) + "(";
      for (size_t k = 0; k < d->type->members.size(); ++k)
        s += (k ? ", " : "") + n + "." + glsl_name(d->type->members[k].name);
      return s + ")";
    }
    if (d->module_scope) return glsl_name(d->name);
    auto it = local_names_.find(d);
    return it != local_names_.end() ? it->second : glsl_name(d->name);
  }

  std::string unary(Expr* e) {
    Expr* a = e->args[0];
    switch (e->op) {
      case Op::AddrOf:
      case Op::Deref:
        return expr(a);
      case Op::Neg:
        return fmt::format("(-{})", expr(a));
      case Op::Not:
        return a->type->kind == Kind::Vector ? fmt::format("not({})", expr(a))
                                             : fmt::format("(!{})", expr(a));
      case Op::BitNot:
        return fmt::format("(~{})", expr(a));
      default:
        return expr(a);
    }
  }

  // `x` splatted to the vector type `t` when it is a scalar.
  std::string splat(Expr* x, const Type* t) {
    std::string s = expr(x);
    if (t->kind == Kind::Vector && x->type->is_scalar()) return fmt::format("{}({})", type(t), s);
    return s;
  }

  std::string binop(Op op, Expr* a, Expr* b, const Type* rt) {
    const Type* s = a->type->scalar();
    std::string x = expr(a), y = expr(b);
    bool vec = a->type->kind == Kind::Vector || b->type->kind == Kind::Vector;
    switch (op) {
      case Op::Mod:
        if (s->is_float_scalar())
          return fmt::format("{}({}, {})", helper("fmod", rt), splat(a, rt), splat(b, rt));
        return fmt::format("{}({}, {})", helper("mod", rt), splat(a, rt), splat(b, rt));
      case Op::Div:
        if (s->is_int_scalar())
          return fmt::format("{}({}, {})", helper("div", rt), splat(a, rt), splat(b, rt));
        break;
      case Op::Shl:
      case Op::Shr: {
        uint32_t mask = 31;
        if (b->cval && b->type->is_scalar())  // a constant count is masked here
          return fmt::format("({} {} {}u)", x, op == Op::Shl ? "<<" : ">>",
                             static_cast<uint32_t>(b->cval->i) & mask);
        std::string m = b->type->kind == Kind::Vector ? fmt::format("uvec{}({}u)", b->type->n, mask)
                                                      : fmt::format("{}u", mask);
        return fmt::format("({} {} ({} & {}))", x, op == Op::Shl ? "<<" : ">>", y, m);
      }
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge:
        if (vec) {
          static const std::map<Op, const char*> fns = {
              {Op::Eq, "equal"},         {Op::Ne, "notEqual"},    {Op::Lt, "lessThan"},
              {Op::Le, "lessThanEqual"}, {Op::Gt, "greaterThan"}, {Op::Ge, "greaterThanEqual"}};
          return fmt::format("{}({}, {})", fns.at(op), x, y);
        }
        break;
      case Op::And:
      case Op::Or:
      case Op::Xor:
        if (s->kind == Kind::Bool) {
          const char* o = op == Op::And ? "&" : op == Op::Or ? "|" : "^";
          if (vec) {
            uint32_t n = a->type->n;
            return fmt::format("bvec{0}(uvec{0}({1}) {2} uvec{0}({3}))", n, x, o, y);
          }
          return fmt::format("bool(uint({}) {} uint({}))", x, o, y);
        }
        break;
      default:
        break;
    }
    static const std::map<Op, const char*> ops = {
        {Op::Add, "+"}, {Op::Sub, "-"}, {Op::Mul, "*"},     {Op::Div, "/"},    {Op::And, "&"},
        {Op::Or, "|"},  {Op::Xor, "^"}, {Op::LogAnd, "&&"}, {Op::LogOr, "||"}, {Op::Eq, "=="},
        {Op::Ne, "!="}, {Op::Lt, "<"},  {Op::Le, "<="},     {Op::Gt, ">"},     {Op::Ge, ">="}};
    return fmt::format("({} {} {})", x, ops.at(op), y);
  }

  std::string binary(Expr* e) { return binop(e->op, e->args[0], e->args[1], e->type); }

  std::string args_text(Expr* e, size_t from = 0) {
    std::string s;
    for (size_t k = from; k < e->args.size(); ++k) s += (k > from ? ", " : "") + expr(e->args[k]);
    return s;
  }

  std::string call(Expr* e) {
    if (e->named_type) return construct(e);
    if (e->builtin >= 0) return builtin(e);
    Decl* f = e->callee->decl;
    const Instance& inst = instance_for_call(e);
    std::string args;
    for (size_t k = 0; k < e->args.size(); ++k) {
      Kind pk = f->params[k]->type->kind;
      if (pk == Kind::Texture || pk == Kind::Sampler) continue;  // bound in the instance
      args += (args.empty() ? "" : ", ") + expr(e->args[k]);
    }
    return fmt::format("{}({})", inst.name, args);
  }

  std::string construct(Expr* e) {
    const Type* t = e->named_type;
    if (e->callee->name == "bitcast") return bitcast(e);
    if (e->args.empty()) return zero(t);
    if (t->is_scalar() || (t->kind == Kind::Vector && e->args.size() == 1 &&
                           e->args[0]->type->kind == Kind::Vector)) {
      const Type* from = e->args[0]->type->scalar();
      const Type* to = t->scalar();
      if (from->is_float_scalar() && to->kind == Kind::I32)
        return fmt::format("{}({})", helper("f2i", T.with_scalar(e->args[0]->type, T.f32())),
                           expr(e->args[0]));
      if (from->is_float_scalar() && to->kind == Kind::U32)
        return fmt::format("{}({})", helper("f2u", T.with_scalar(e->args[0]->type, T.f32())),
                           expr(e->args[0]));
    }
    return fmt::format("{}({})", type(t), args_text(e));
  }

  std::string bitcast(Expr* e) {
    const Type* to = e->named_type;
    const Type* from = e->args[0]->type;
    std::string x = expr(e->args[0]);
    Kind fs = from->scalar()->kind, ts = to->scalar()->kind;
    if (fs == ts) return x;
    if (fs == Kind::F32)
      return fmt::format("{}({})", ts == Kind::U32 ? "floatBitsToUint" : "floatBitsToInt", x);
    if (ts == Kind::F32)
      return fmt::format("{}({})", fs == Kind::U32 ? "uintBitsToFloat" : "intBitsToFloat", x);
    return fmt::format("{}({})", type(to), x);
  }

  std::string builtin(Expr* e) {
    const std::string& n = e->callee->name;
    auto& a = e->args;
    static const std::map<std::string, std::string> same = {{"acos", "acos"},
                                                            {"acosh", "acosh"},
                                                            {"asin", "asin"},
                                                            {"asinh", "asinh"},
                                                            {"atan", "atan"},
                                                            {"atanh", "atanh"},
                                                            {"ceil", "ceil"},
                                                            {"cos", "cos"},
                                                            {"cosh", "cosh"},
                                                            {"degrees", "degrees"},
                                                            {"exp", "exp"},
                                                            {"exp2", "exp2"},
                                                            {"floor", "floor"},
                                                            {"fract", "fract"},
                                                            {"inverseSqrt", "inversesqrt"},
                                                            {"log", "log"},
                                                            {"log2", "log2"},
                                                            {"radians", "radians"},
                                                            {"round", "roundEven"},
                                                            {"sin", "sin"},
                                                            {"sinh", "sinh"},
                                                            {"sqrt", "sqrt"},
                                                            {"tan", "tan"},
                                                            {"tanh", "tanh"},
                                                            {"trunc", "trunc"},
                                                            {"dpdx", "dFdx"},
                                                            {"dpdy", "dFdy"},
                                                            {"fwidth", "fwidth"},
                                                            {"dpdxCoarse", "dFdxCoarse"},
                                                            {"dpdyCoarse", "dFdyCoarse"},
                                                            {"fwidthCoarse", "fwidthCoarse"},
                                                            {"dpdxFine", "dFdxFine"},
                                                            {"dpdyFine", "dFdyFine"},
                                                            {"fwidthFine", "fwidthFine"},
                                                            {"abs", "abs"},
                                                            {"sign", "sign"},
                                                            {"min", "min"},
                                                            {"max", "max"},
                                                            {"atan2", "atan"},
                                                            {"pow", "pow"},
                                                            {"step", "step"},
                                                            {"smoothstep", "smoothstep"},
                                                            {"mix", "mix"},
                                                            {"fma", "fma"},
                                                            {"length", "length"},
                                                            {"distance", "distance"},
                                                            {"dot", "dot"},
                                                            {"cross", "cross"},
                                                            {"normalize", "normalize"},
                                                            {"reflect", "reflect"},
                                                            {"refract", "refract"},
                                                            {"faceForward", "faceforward"},
                                                            {"determinant", "determinant"},
                                                            {"transpose", "transpose"},
                                                            {"ldexp", "ldexp"},
                                                            {"all", "all"},
                                                            {"any", "any"},
                                                            {"pack4x8unorm", "packUnorm4x8"},
                                                            {"unpack4x8unorm", "unpackUnorm4x8"},
                                                            {"pack4x8snorm", "packSnorm4x8"},
                                                            {"unpack4x8snorm", "unpackSnorm4x8"},
                                                            {"pack2x16snorm", "packSnorm2x16"},
                                                            {"unpack2x16snorm", "unpackSnorm2x16"},
                                                            {"pack2x16unorm", "packUnorm2x16"},
                                                            {"unpack2x16unorm", "unpackUnorm2x16"},
                                                            {"pack2x16float", "packHalf2x16"},
                                                            {"unpack2x16float", "unpackHalf2x16"}};
    if (n == "all" || n == "any") {
      if (a[0]->type->kind != Kind::Vector) return expr(a[0]);
    }
    if (n == "step" || n == "smoothstep" || n == "mix" || n == "min" || n == "max" || n == "pow" ||
        n == "atan2" || n == "fma") {
      // GLSL accepts these forms as they are; scalar edges need no splat.
    }
    if (n == "clamp") {
      const Type* t = e->type;
      return fmt::format("min(max({}, {}), {})", expr(a[0]), splat(a[1], t), splat(a[2], t));
    }
    if (n == "saturate") return fmt::format("clamp({}, 0.0, 1.0)", expr(a[0]));
    if (n == "quantizeToF16") {
      if (e->type->kind == Kind::Vector) fail(e->pos, "quantizeToF16 of a vector is not supported");
      return fmt::format("unpackHalf2x16(packHalf2x16(vec2({}, 0.0))).x", expr(a[0]));
    }
    if (n == "select") {
      if (a[2]->type->kind == Kind::Vector)
        return fmt::format("mix({}, {}, {})", expr(a[0]), expr(a[1]), expr(a[2]));
      return fmt::format("({} ? {} : {})", expr(a[2]), expr(a[1]), expr(a[0]));
    }
    if (n == "countOneBits" || n == "firstLeadingBit" || n == "firstTrailingBit" ||
        n == "reverseBits") {
      const char* g = n == "countOneBits"       ? "bitCount"
                      : n == "firstLeadingBit"  ? "findMSB"
                      : n == "firstTrailingBit" ? "findLSB"
                                                : "bitfieldReverse";
      return fmt::format("{}({}({}))", type(e->type), g, expr(a[0]));
    }
    if (n == "countLeadingZeros") {
      return fmt::format("{}(31 - findMSB(uint({})))", type(e->type),
                         expr(a[0]));  // findMSB(0u) = -1 gives 32
    }
    if (n == "countTrailingZeros") {
      std::string x = expr(a[0]);
      return fmt::format("{}(min(uint(findLSB({})), 32u))", type(e->type), x);
    }
    if (n == "extractBits") {
      return fmt::format(
          "bitfieldExtract({0}, int(min({1}, 32u)), int(min({2}, 32u - min({1}, 32u))))",
          expr(a[0]), expr(a[1]), expr(a[2]));
    }
    if (n == "insertBits") {
      return fmt::format(
          "bitfieldInsert({0}, {1}, int(min({2}, 32u)), int(min({3}, 32u - min({2}, 32u))))",
          expr(a[0]), expr(a[1]), expr(a[2]), expr(a[3]));
    }
    if (n == "arrayLength") return fmt::format("uint({}.length())", array_ref(a[0]));
    if (n.rfind("atomic", 0) == 0) {
      std::string p = expr(a[0]);
      const Type* s = a[0]->type->elem->elem;
      std::string zero_s = s->kind == Kind::U32 ? "0u" : "0";
      if (n == "atomicLoad") return fmt::format("atomicAdd({}, {})", p, zero_s);
      if (n == "atomicStore") return fmt::format("atomicExchange({}, {})", p, expr(a[1]));
      if (n == "atomicSub") return fmt::format("atomicAdd({}, {} - {})", p, zero_s, expr(a[1]));
      return fmt::format("{}({}, {})", n, p, expr(a[1]));
    }
    if (n.rfind("texture", 0) == 0) return texture(e);
    auto it = same.find(n);
    if (it == same.end())
      fail(e->pos, fmt::format("built-in '{}' is not supported by the GLSL back end", n));
    if (n == "mix" && a[2]->type->is_scalar() && a[0]->type->kind == Kind::Vector)
      return fmt::format("mix({}, {}, {})", expr(a[0]), expr(a[1]), expr(a[2]));
    return fmt::format("{}({})", it->second, args_text(e));
  }

  // The GLSL expression naming the runtime-sized array behind a pointer.
  std::string array_ref(Expr* p) { return expr(p); }

  std::string texture(Expr* e) {
    const std::string& n = e->callee->name;
    auto& a = e->args;
    size_t first = (n == "textureGather" && a[0]->type->kind != Kind::Texture) ? 1 : 0;
    Decl* tex = handle_of(a[first]->decl);
    const Type* t = tex->type;
    bool has_sampler = a.size() > first + 1 && a[first + 1]->type->kind == Kind::Sampler;
    Decl* samp = has_sampler ? handle_of(a[first + 1]->decl) : nullptr;
    std::string s = unit_name(tex, samp);
    TexKind k = t->tex;
    bool depth = t->is_depth();
    bool arrayed = is_arrayed(k);
    uint32_t dims = coord_dims(k);
    size_t i = first + (has_sampler ? 3 : 2);
    // Float coordinates joined with the array index (and depth reference).
    auto coords = [&](Expr* c, Expr* layer, Expr* ref) {
      std::string x = expr(c);
      uint32_t n2 = dims + (layer ? 1 : 0) + (ref ? 1 : 0);
      if (n2 == dims) return x;
      std::string s2 = fmt::format("vec{}({}", n2, x);
      if (layer) s2 += fmt::format(", float({})", expr(layer));
      if (ref) s2 += ", " + expr(ref);
      return s2 + ")";
    };
    auto icoords = [&](Expr* c, Expr* layer) {
      std::string x = expr(c);
      if (layer) return fmt::format("ivec{}({}, int({}))", dims + 1, x, expr(layer));
      return dims == 1 ? fmt::format("int({})", x) : fmt::format("ivec{}({})", dims, x);
    };
    auto depth_x = [&](std::string r) { return depth ? "(" + r + ").x" : r; };
    if (n == "textureSample" || n == "textureSampleBias" || n == "textureSampleLevel" ||
        n == "textureSampleGrad") {
      Expr* layer = arrayed ? a[i++] : nullptr;
      std::string c = coords(a[first + 2], layer, nullptr);
      std::string extra;
      std::string fn = "texture";
      if (n == "textureSampleBias") extra = ", " + expr(a[i++]);
      if (n == "textureSampleLevel") {
        fn = "textureLod";
        extra = fmt::format(", float({})", expr(a[i++]));
      }
      if (n == "textureSampleGrad") {
        fn = "textureGrad";
        extra = ", " + expr(a[i]) + ", " + expr(a[i + 1]);
        i += 2;
      }
      if (i < a.size()) {
        // Offset goes before a bias, after a level or gradients.
        std::string off = expr(a[i]);
        if (n == "textureSampleBias")
          return depth_x(fmt::format("textureOffset({}, {}, {}{})", s, c, off, extra));
        return depth_x(fmt::format("{}Offset({}, {}{}, {})", fn, s, c, extra, off));
      }
      return depth_x(fmt::format("{}({}, {}{})", fn, s, c, extra));
    }
    if (n == "textureSampleBaseClampToEdge") {
      // Level 0 with the coordinates kept half a texel inside the edges.
      std::string half = fmt::format("(vec2(0.5) / vec2(textureSize({}, 0)))", s);
      return fmt::format("textureLod({0}, clamp({1}, {2}, vec2(1.0) - {2}), 0.0)", s, expr(a[2]),
                         half);
    }
    if (n == "textureSampleCompare" || n == "textureSampleCompareLevel") {
      Expr* layer = arrayed ? a[i++] : nullptr;
      Expr* ref = a[i++];
      std::string off = i < a.size() ? expr(a[i]) : "";
      bool cube_array = k == TexKind::DepthCubeArray;
      std::string c =
          cube_array ? coords(a[first + 2], layer, nullptr) : coords(a[first + 2], layer, ref);
      std::string refarg = cube_array ? ", " + expr(ref) : "";
      if (n == "textureSampleCompare") {
        if (!off.empty()) return fmt::format("textureOffset({}, {}, {})", s, c, off);
        return fmt::format("texture({}, {}{})", s, c, refarg);
      }
      // Level 0. GLSL 4.50 has no textureLod for array and cube shadow
      // samplers, so those take zero gradients.
      if (k == TexKind::Depth2d) {
        if (!off.empty()) return fmt::format("textureLodOffset({}, {}, 0.0, {})", s, c, off);
        return fmt::format("textureLod({}, {}, 0.0)", s, c);
      }
      if (cube_array) return fmt::format("texture({}, {}{})", s, c, refarg);
      std::string zero_g = k == TexKind::DepthCube ? "vec3(0.0)" : "vec2(0.0)";
      if (!off.empty())
        return fmt::format("textureGradOffset({0}, {1}, {2}, {2}, {3})", s, c, zero_g, off);
      return fmt::format("textureGrad({}, {}, {}, {})", s, c, zero_g, zero_g);
    }
    if (n == "textureGatherCompare") {
      Expr* layer = arrayed ? a[i++] : nullptr;
      Expr* ref = a[i++];
      std::string c = coords(a[first + 2], layer, nullptr);
      if (i < a.size())
        return fmt::format("textureGatherOffset({}, {}, {}, {})", s, c, expr(ref), expr(a[i]));
      return fmt::format("textureGather({}, {}, {})", s, c, expr(ref));
    }
    if (n == "textureGather") {
      Expr* layer = arrayed ? a[i++] : nullptr;
      std::string c = coords(a[first + 2], layer, nullptr);
      std::string comp = first ? fmt::format("{}", a[0]->cval->as_int()) : "0";
      if (i < a.size())
        return fmt::format("textureGatherOffset({}, {}, {}, {})", s, c, expr(a[i]), comp);
      return fmt::format("textureGather({}, {}, {})", s, c, comp);
    }
    if (n == "textureLoad") {
      Expr* layer = arrayed ? a[2] : nullptr;
      std::string c = icoords(a[1], layer);
      size_t li = arrayed ? 3 : 2;
      if (t->is_storage_texture()) return fmt::format("imageLoad({}, {})", s, c);
      return depth_x(fmt::format("texelFetch({}, {}, int({}))", s, c, expr(a[li])));
    }
    if (n == "textureStore") {
      Expr* layer = arrayed ? a[2] : nullptr;
      return fmt::format("imageStore({}, {}, {})", s, icoords(a[1], layer), expr(a.back()));
    }
    if (n == "textureDimensions") {
      std::string q;
      if (t->is_storage_texture())
        q = fmt::format("imageSize({})", s);
      else if (is_ms(k))
        q = fmt::format("textureSize({})", s);
      else
        q = fmt::format("textureSize({}, {})", s,
                        a.size() > 1 ? fmt::format("int({})", expr(a[1])) : "0");
      uint32_t d = is_cube(k) ? 2 : dims;
      uint32_t have = dims + (arrayed && !is_cube(k) ? 1 : 0);
      if (is_cube(k)) have = k == TexKind::Cube || k == TexKind::DepthCube ? 2 : 3;
      if (d == 1) return have == 1 ? fmt::format("uint({})", q) : fmt::format("uint({}.x)", q);
      std::string sw = d == 2 ? ".xy" : ".xyz";
      if (have == d) sw.clear();
      return fmt::format("uvec{}({}{})", d, q, sw);
    }
    if (n == "textureNumLayers") {
      if (t->is_storage_texture()) return fmt::format("uint(imageSize({}).z)", s);
      return fmt::format("uint(textureSize({}, 0).z)", s);
    }
    if (n == "textureNumLevels") return fmt::format("uint(textureQueryLevels({}))", s);
    if (n == "textureNumSamples") return fmt::format("uint(textureSamples({}))", s);
    fail(e->pos, fmt::format("built-in '{}' is not supported by the GLSL back end", n));
  }

  // ------------------------------------------------------------ statements
  std::string local_name(Decl* d) {
    std::string base = glsl_name(d->name);
    std::string n = base;
    for (int k = 1; used_names_.count(n) || module_names_.count(n); ++k)
      n = fmt::format("{}_{}", base, k);
    used_names_.insert(n);
    local_names_[d] = n;
    return n;
  }

  void line(const std::string& s) {
    out_->append(indent_ * 2, ' ');
    *out_ += s;
    *out_ += '\n';
  }

  void block(Stmt* s) {
    ++indent_;
    for (Stmt* x : s->stmts) stmt(x);
    --indent_;
  }

  std::string simple(Stmt* s) {
    switch (s->kind) {
      case StmtKind::Assign: {
        if (!s->lhs) return expr(s->expr);
        std::string l = expr(s->lhs);
        if (s->op == Op::None) return fmt::format("{} = {}", l, expr(s->expr));
        const Type* lt = s->lhs->type;
        const Type* sc = lt->scalar();
        bool needs_helper = s->op == Op::Mod || (s->op == Op::Div && sc->is_int_scalar()) ||
                            s->op == Op::Shl || s->op == Op::Shr || (sc->kind == Kind::Bool);
        if (needs_helper) return fmt::format("{} = {}", l, binop(s->op, s->lhs, s->expr, lt));
        static const std::map<Op, const char*> ops = {
            {Op::Add, "+="}, {Op::Sub, "-="}, {Op::Mul, "*="}, {Op::Div, "/="},
            {Op::And, "&="}, {Op::Or, "|="},  {Op::Xor, "^="}};
        if (s->op == Op::Mul && (lt->kind == Kind::Vector) && s->expr->type->kind == Kind::Matrix)
          return fmt::format("{0} = {0} * {1}", l, expr(s->expr));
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

  std::string call_stmt(Expr* e) {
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

  bool ends_flow(Stmt* s) {
    if (!s) return false;
    if (s->kind == StmtKind::Block) return !s->stmts.empty() && ends_flow(s->stmts.back());
    return s->kind == StmtKind::Return || s->kind == StmtKind::Break ||
           s->kind == StmtKind::Continue || s->kind == StmtKind::Discard;
  }

  void stmt(Stmt* s) {
    switch (s->kind) {
      case StmtKind::Block:
        line("{");
        block(s);
        line("}");
        break;
      case StmtKind::Decl: {
        Decl* d = s->decl;
        if (d->kind == DeclKind::Const) {
          if (d->type->kind == Kind::Array) {
            const Type* ct = T.concretize(d->type);
            auto v = convert_value(T, *d->cval, ct);
            std::string n = local_name(d);
            line(fmt::format("const {} = {};", decl(ct, n), lit(*v, ct)));
          }
          break;
        }
        if (d->kind == DeclKind::Let && d->type->kind == Kind::Pointer) {
          pointer_lets_[d] = expr(d->init);
          break;
        }
        std::string init = d->init ? expr(d->init) : zero(d->type);
        std::string n = local_name(d);
        if (init.empty()) {
          line(fmt::format("{};", decl(d->type, n)));
          zero_fill(n, d->type);
        } else {
          line(fmt::format("{} = {};", decl(d->type, n), init));
        }
        break;
      }
      case StmtKind::Assign:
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
        line("{");
        ++indent_;
        if (s->init) line(simple(s->init) + ";");
        std::string cond = s->expr ? expr(s->expr) : "";
        std::string cont = s->cont ? simple(s->cont) : "";
        line(fmt::format("for (; {}; {}) {{", cond, cont));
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
        line(fmt::format("switch ({}) {{", expr(s->expr)));
        for (auto& c : s->cases) {
          for (size_t k = 0; k < c.selectors.size(); ++k)
            line(fmt::format("case {}:", expr(c.selectors[k])));
          if (c.has_default) line("default:");
          line("{");
          block(c.body);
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
      case StmtKind::ConstAssert:
        break;
    }
  }

  // WGSL's continuing block runs after every iteration, also after a
  // `continue`; GLSL has no such block. It is emitted at the end of the body
  // and again before every `continue` of this loop (where the body's
  // declarations it may use are in scope). A `continue` inside a switch
  // cannot carry a `break if` (GLSL's break would leave the switch), so such
  // loops instead run the continuing block at the top of every iteration but
  // the first.
  void loop(Stmt* s) {
    bool top = s->continuing && continue_in_switch(s->body, 0) && has_break_if(s->continuing);
    if (top) {
      std::string first = fmt::format("wgsl_first_{}", loop_counter_++);
      line(fmt::format("for (bool {0} = true; ; {0} = false) {{", first));
      ++indent_;
      line(fmt::format("if (!{}) {{", first));
      block(s->continuing);
      line("}");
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
      line("{");
      block(s->continuing);
      line("}");
    }
    --indent_;
    line("}");
  }

  bool has_break_if(Stmt* s) {
    if (!s) return false;
    if (s->kind == StmtKind::BreakIf) return true;
    for (Stmt* x : s->stmts)
      if (has_break_if(x)) return true;
    return has_break_if(s->body) || has_break_if(s->else_body);
  }
  bool continue_in_switch(Stmt* s, int switches) {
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

  // ------------------------------------------------------------ functions
  void function(const Instance& inst) {
    Decl* f = inst.fn;
    cur_handles_ = &inst.handles;
    local_names_.clear();
    used_names_.clear();
    pointer_lets_.clear();
    if (module_names_.empty())
      for (Decl* d : mod_.ast().decls) module_names_.insert(glsl_name(d->name));
    std::string params;
    for (Decl* p : f->params) {
      if (p->type->kind == Kind::Texture || p->type->kind == Kind::Sampler) continue;
      std::string n = local_name(p);
      if (!params.empty()) params += ", ";
      if (p->type->kind == Kind::Pointer) {
        if (p->type->space != "function" && p->type->space != "private")
          fail(p->pos, "pointer parameters into storage or workgroup memory are not supported");
        params += "inout " + decl(p->type->elem, n);
      } else {
        params += decl(p->type, n);
      }
    }
    std::string text;
    out_ = &text;
    indent_ = 0;
    line(fmt::format("{} {}({}) {{", f->type == T.void_t() ? "void" : type(f->type), inst.name,
                     params));
    block(f->body);
    line("}");
    fns_text_ += text;
    cur_handles_ = nullptr;
  }

  // ------------------------------------------------------------ entry point
  std::string builtin_in(const std::string& b, const Type* t) {
    if (b == "vertex_index") return "uint(gl_VertexID)";
    if (b == "instance_index") {
      need_draw_params_ = true;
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

  std::string interp(const std::vector<Attribute>& attrs, const Type* t) {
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
      q = "flat ";
    }
    return q;
  }

  // One entry point input (a parameter or a member of a struct parameter).
  std::string input(const std::vector<Attribute>& attrs, const Type* t, std::string& decls) {
    if (const Attribute* b = find_attr(attrs, "builtin")) return builtin_in(b->args[0]->name, t);
    int64_t loc = *attr_int(attrs, "location");
    std::string n;
    if (stage_ == Stage::Vertex) {
      n = fmt::format("wgsl_in{}", loc);
      decls += fmt::format("layout(location = {}) in {} {};\n", loc, type(t), n);
    } else {
      n = fmt::format("wgsl_io{}", loc);
      decls +=
          fmt::format("layout(location = {}) {}in {} {};\n", loc, interp(attrs, t), type(t), n);
    }
    return n;
  }

  // Writes one entry point output held in `value`.
  void output(const std::vector<Attribute>& attrs, const Type* t, const std::string& value,
              std::string& decls, std::string& body) {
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
      decls +=
          fmt::format("layout(location = {}) {}out {} {};\n", loc, interp(attrs, t), type(t), n);
    } else {
      n = fmt::format("wgsl_out{}", loc);
      decls += fmt::format("layout(location = {}) out {} {};\n", loc, type(t), n);
    }
    body += fmt::format("  {} = {};\n", n, value);
  }

  std::string main_fn(StageGlsl& out) {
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

  const Module& mod_;
  TypeTable& T;
  Decl* entry_;
  const OverrideValues& ov_;
  Alloc& alloc_;
  Stage stage_ = Stage::Vertex;
  std::map<const Decl*, Value> overrides_;
  std::vector<Instance> instances_;
  const std::map<const Decl*, Decl*>* cur_handles_ = nullptr;
  int collect_depth_ = 0;
  std::vector<Decl*> globals_;
  std::vector<Decl*> workgroup_vars_;
  std::vector<Decl*> private_zero_;
  std::vector<const Type*> structs_;
  std::map<std::pair<Decl*, Decl*>, std::string> unit_names_;
  std::set<std::string> helpers_done_;
  std::map<const Decl*, std::string> local_names_;
  std::map<const Decl*, std::string> pointer_lets_;
  std::set<std::string> used_names_;
  std::set<std::string> module_names_;
  std::string resources_, globals_text_, helpers_, fns_text_;
  std::string* out_ = nullptr;
  int indent_ = 0;
  int loop_counter_ = 0;
  std::vector<Stmt*> loops_;  // continuing block of each enclosing loop (null for for/while)
  int override_depth_ = 0;
  bool need_draw_params_ = false;
};

}  // namespace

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
  for (auto& [gb, slot] : alloc.slots) prog.bindings.push_back(slot);
  prog.texture_units = alloc.tex_units;
  return prog;
}

std::expected<Program, std::string> emit_program(const Module& module,
                                                 const std::vector<std::string>& entries,
                                                 const OverrideValues& overrides) {
  std::vector<StageRequest> reqs;
  for (auto& e : entries) reqs.push_back({&module, e});
  return emit_program(reqs, overrides);
}

}  // namespace gpu::wgsl
