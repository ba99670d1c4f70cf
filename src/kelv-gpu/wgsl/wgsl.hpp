#pragma once
// The WGSL compiler: WGSL text in, GLSL 4.50 out, one shader per entry point.
//
// `Module::compile` parses and checks a whole module (errors name
// "file:line:column"). `emit_program` turns the entry points of one pipeline
// (a vertex and a fragment entry point, or one compute entry point) into GLSL
// with the pipeline's override values fixed, and returns the binding map that
// tells the device layer which GL binding point each (group, binding) became.
//
// Conventions of the output: WebGPU's clip space and framebuffer orientation
// hold on a context with glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE), so no
// coordinate is flipped in the shader. Every texture/sampler pair that the
// shaders sample with becomes one combined sampler on its own texture unit;
// a texture used without a sampler (loads, sizes) gets a unit of its own,
// whose filtering state must be nearest (an integer texture that filters
// linearly is incomplete and reads zero). Functions taking textures or
// samplers are emitted once per resource they are called with, functions
// taking pointers into buffers or workgroup memory once per variable and
// access path (the path's runtime indices become parameters). Vertex
// shaders that read instance_index need GL_ARB_shader_draw_parameters.
//
// WGSL meaning kept where GLSL differs: float % truncates, round is
// half-to-even, float-to-integer conversions saturate (NaN gives 0), integer
// division and remainder by zero give WGSL's results, shift counts are
// masked, runtime indices are clamped into range, and every variable starts
// at zero (workgroup memory included).

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gpu::wgsl {

struct Ast;
class TypeTable;

enum class Stage : uint8_t { Vertex, Fragment, Compute };

struct EntryPoint {
  std::string name;
  Stage stage = Stage::Vertex;
};

// Host-shareable layout of a struct, in bytes.
struct MemberLayout {
  std::string name;
  std::string type;  // WGSL spelling
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t align = 0;
};
struct StructLayout {
  std::string name;
  uint32_t size = 0;
  uint32_t align = 0;
  std::vector<MemberLayout> members;
};

// A pipeline-overridable constant of a module.
struct OverrideInfo {
  std::string name;
  std::optional<uint32_t> id;  // @id(n)
  std::string type;            // "bool", "i32", "u32" or "f32"
  bool has_default = false;    // without one, every pipeline that uses it must set it
};

class Module {
 public:
  // Parses and checks `source`; `file` names it in error messages.
  static std::expected<Module, std::string> compile(std::string_view source, std::string_view file);

  Module(Module&&) noexcept;
  Module& operator=(Module&&) noexcept;
  ~Module();

  const std::string& file() const;
  std::vector<EntryPoint> entry_points() const;
  std::vector<OverrideInfo> overrides() const;
  std::optional<StructLayout> struct_layout(std::string_view name) const;
  // Size of the type of a module-scope var (e.g. a uniform buffer), for
  // minimum binding sizes; runtime-sized arrays count one element.
  std::optional<uint32_t> var_size(std::string_view name) const;

  // Internal: the checked syntax tree, for the emitter.
  Ast& ast() const { return *ast_; }
  TypeTable& types() const { return *types_; }

 private:
  Module() = default;
  std::unique_ptr<Ast> ast_;
  std::unique_ptr<TypeTable> types_;
};

// Pipeline-overridable constants: by name, or by the decimal @id.
// Every value is a number as WebGPU passes them; a bool override is true when
// the number is not zero.
using OverrideValues = std::map<std::string, double>;

enum class ResourceKind : uint8_t {
  UniformBuffer,  // units: the uniform block binding
  StorageBuffer,  // units: the shader storage block binding (read_write)
  ReadOnlyStorageBuffer,
  Texture,         // units: every texture unit the texture is bound to
  StorageTexture,  // units: the image unit
  Sampler,         // units: every texture unit whose sampler object it is
  ComparisonSampler,
};

struct BindingSlot {
  uint32_t group = 0;
  uint32_t binding = 0;
  ResourceKind kind = ResourceKind::UniformBuffer;
  std::vector<uint32_t> units;
  // Buffers: the bytes the shader's declaration needs (a runtime-sized
  // array counted with one element); 0 for other kinds.
  uint64_t min_size = 0;
};

// One combined texture unit: the texture bound there and the sampler (if any)
// whose state applies.
struct TextureUnit {
  uint32_t unit = 0;
  uint32_t texture_group = 0;
  uint32_t texture_binding = 0;
  bool has_sampler = false;
  uint32_t sampler_group = 0;
  uint32_t sampler_binding = 0;
};

struct StageGlsl {
  Stage stage = Stage::Vertex;
  std::string entry;
  std::string glsl;
  std::array<uint32_t, 3> workgroup_size{1, 1, 1};  // compute only
};

struct Program {
  std::vector<StageGlsl> stages;
  std::vector<BindingSlot> bindings;       // sorted by (group, binding)
  std::vector<TextureUnit> texture_units;  // by unit
};

struct StageRequest {
  const Module* module = nullptr;
  std::string entry;
};

// Emits the entry points of one pipeline; binding points are allocated
// jointly so the stages link into one GL program.
std::expected<Program, std::string> emit_program(std::span<const StageRequest> stages,
                                                 const OverrideValues& overrides = {});

// Convenience for one module: compile-checked `module`, entry names in order.
std::expected<Program, std::string> emit_program(const Module& module,
                                                 const std::vector<std::string>& entries,
                                                 const OverrideValues& overrides = {});

}  // namespace gpu::wgsl
