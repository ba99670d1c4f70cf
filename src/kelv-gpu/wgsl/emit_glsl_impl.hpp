#pragma once
// Internals of the GLSL emitter shared by its source files: the binding
// allocation of one program and the per-stage emitter.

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

namespace gpu::wgsl::emit_detail {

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

inline GB gb_of(const Decl* d) {
  return {static_cast<uint32_t>(attr_int(d->attrs, "group").value_or(0)),
          static_cast<uint32_t>(attr_int(d->attrs, "binding").value_or(0))};
}

inline std::string f32_literal(double v) {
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

  StageGlsl run();

 private:
  [[noreturn]] void fail(Pos p, const std::string& msg);

  // ------------------------------------------------------------ overrides
  // Pipeline values first, then the defaults, which may refer to other
  // overrides. Overrides without either are an error only where used.
  void compute_overrides();

  // Evaluates an override-expression (constants and overrides only).
  Value eval(Expr* e);

  // The pipeline's value of an override (or its default).
  const Value& override_value(Decl* d, Pos use);

  uint32_t array_len(const Type* t);

  // ------------------------------------------------------------ reachability
  // Functions are emitted once per distinct binding of their texture and
  // sampler parameters to module-scope resources (GLSL cannot pass
  // samplers through functions as WGSL passes textures and samplers apart).
  // Pointers into buffers or workgroup memory cannot be passed either: such
  // a parameter stands for a path from one module-scope variable, fixed per
  // instance, and the path's runtime indices are passed as uint parameters.
  struct MemStep {
    std::string text;  // ".member", "[2]"; for a runtime index its value (empty in a shape)
    bool runtime = false;
  };
  struct MemPath {
    Decl* root = nullptr;
    std::vector<MemStep> steps;
    std::string shape() const;  // the path with runtime indices left out
  };
  using MemParams = std::map<const Decl*, MemPath>;
  static bool is_mem_pointer(const Type* t);

  struct Instance {
    Decl* fn;
    std::map<const Decl*, Decl*> handles;  // parameter -> module-scope texture or sampler
    MemParams mem;                         // parameter -> path (runtime index texts empty)
    std::string name;
  };

  Decl* handle_of(const Decl* d) const;

  // The instance a call reaches from the current one.
  std::map<const Decl*, Decl*> call_handles(Expr* call) const;
  MemParams call_mem(Expr* call);
  static bool same_mem(const MemParams& a, const MemParams& b);

  // The path of a pointer into a buffer or workgroup memory. With `texts`
  // the runtime indices are emitted (clamped; into temporaries while
  // hoist_indices_ is set), else only the shape is found.
  MemPath mem_path(Expr* e, bool texts);
  std::string mem_lvalue(const MemPath& m);
  // The buffer variable of struct type that a reference expression (the
  // variable, or a pointer to it dereferenced) names as a whole, else null:
  // its block has the struct's members but is not a value of the struct.
  Decl* whole_block(Expr* ref);
  std::string block_value(const Decl* d);

  size_t collect(Decl* f, std::map<const Decl*, Decl*> handles, MemParams mem);

  const Instance& instance_for_call(Expr* call);
  void collect_global(Decl* g);

  void walk_exprs(Stmt* s, const std::function<void(Expr*)>& fn);

  // Allocates the combined samplers and images that the reached code uses.
  void scan_textures();

  // Built-ins that exist only in some stages.
  void stage_rules(Expr* e, const std::string& n);

  std::string sampler_type(const Type* t, bool comparison);

  // Name of the GLSL combined sampler for a texture and an optional sampler;
  // declares it on first use.
  std::string unit_name(Decl* tex, Decl* samp);

  // ------------------------------------------------------------ types
  std::string scalar_name(const Type* s);

  // GLSL spelling of a type without array dimensions, and its dimensions.
  std::string base_type(const Type* t);
  std::string dims(const Type* t);
  std::string type(const Type* t);
  // A declaration "T name[N]": some drivers reject "T[N] name" in blocks.
  std::string decl(const Type* t, const std::string& name);

  void use_struct(const Type* t);

  std::string structs_text();

  // Checks that a struct nested in a buffer block gets the same offsets from
  // GLSL's std140/std430 rules as from WGSL's (the block members themselves
  // carry explicit offsets).
  void check_std_layout(const Type* t, bool std140, Pos p);
  uint32_t std_align(const Type* t, bool std140);
  uint32_t std_size(const Type* t, bool std140);

  // ------------------------------------------------------------ literals
  std::string lit(const Value& v, const Type* t);

  // The zero value as one expression, or "" for large or override-sized
  // values, which `zero_fill` clears statement by statement instead.
  std::string zero(const Type* t);
  static bool has_override_size(const Type* t);
  void zero_fill(const std::string& lhs, const Type* t, int depth = 0);

  // ------------------------------------------------------------ globals
  void global(Decl* g);

  void buffer_block(Decl* g);

  bool is_block_var(const Decl* d) const;

  // ------------------------------------------------------------ helpers
  // Emits a semantic helper once per (name, GLSL type) and returns its name.
  std::string helper(const std::string& name, const Type* t);

  // ------------------------------------------------------------ expressions
  std::string expr(Expr* e);

  std::string ident(Expr* e);

  std::string unary(Expr* e);

  // `x` splatted to the vector type `t` when it is a scalar.
  std::string splat(Expr* x, const Type* t);

  std::string binop(Op op, Expr* a, Expr* b, const Type* rt);

  std::string binary(Expr* e);

  std::string args_text(Expr* e, size_t from = 0);

  std::string call(Expr* e);

  std::string construct(Expr* e);

  std::string bitcast(Expr* e);

  std::string builtin(Expr* e);

  // The GLSL expression naming the runtime-sized array behind a pointer.
  std::string array_ref(Expr* p);

  std::string texture(Expr* e);

  // ------------------------------------------------------------ statements
  std::string local_name(Decl* d);

  void line(const std::string& s);

  void block(Stmt* s);

  std::string simple(Stmt* s);

  std::string call_stmt(Expr* e);

  bool ends_flow(Stmt* s);

  void stmt(Stmt* s);

  // WGSL's continuing block runs after every iteration, also after a
  // `continue`; GLSL has no such block. It is emitted at the end of the body
  // and again before every `continue` of this loop (where the body's
  // declarations it may use are in scope). A `continue` inside a switch
  // cannot carry a `break if` (GLSL's break would leave the switch), so such
  // loops instead run the continuing block at the top of every iteration but
  // the first.
  void loop(Stmt* s);

  bool has_break_if(Stmt* s);
  bool continue_in_switch(Stmt* s, int switches);

  // ------------------------------------------------------------ functions
  void function(const Instance& inst);

  // ------------------------------------------------------------ entry point
  std::string builtin_in(const std::string& b, const Type* t);

  std::string interp(const std::vector<Attribute>& attrs, const Type* t);

  // One entry point input (a parameter or a member of a struct parameter).
  std::string input(const std::vector<Attribute>& attrs, const Type* t, std::string& decls);

  // Writes one entry point output held in `value`.
  void output(const std::vector<Attribute>& attrs, const Type* t, const std::string& value,
              std::string& decls, std::string& body);

  std::string main_fn(StageGlsl& out);

  const Module& mod_;
  TypeTable& T;
  Decl* entry_;
  const OverrideValues& ov_;
  Alloc& alloc_;
  Stage stage_ = Stage::Vertex;
  std::map<const Decl*, Value> overrides_;
  std::vector<Instance> instances_;
  const std::map<const Decl*, Decl*>* cur_handles_ = nullptr;
  const MemParams* cur_mem_ = nullptr;  // the current instance's memory pointer shapes
  MemParams mem_params_;                // ... with the names of their index parameters
  MemParams mem_lets_;                  // pointer lets into memory, indices in temporaries
  int collect_depth_ = 0;
  std::vector<Decl*> globals_;
  std::vector<Decl*> workgroup_vars_;
  std::vector<Decl*> private_zero_;
  std::vector<const Type*> structs_;
  std::map<std::pair<Decl*, Decl*>, std::string> unit_names_;
  std::set<std::string> helpers_done_;
  std::map<const Decl*, std::string> local_names_;
  std::map<const Decl*, std::string> pointer_lets_;
  // Set while a pointer let's target is emitted: its runtime indices are
  // computed once into temporaries, as WGSL fixes the location at the let.
  bool hoist_indices_ = false;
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

}  // namespace gpu::wgsl::emit_detail
