#pragma once
// Private records behind the public handles, shared by the GL back-end's units.

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelv-gpu/format.hpp"
#include "kelv-gpu/glsl.hpp"
#include "kelv-gpu/wgsl/wgsl.hpp"

namespace gpu::detail {

// One GL context: EGL surfaceless for headless runs, or an SDL window's.
struct GlContext {
  virtual ~GlContext() = default;
  virtual void make_current() = 0;
  virtual void swap() {}
  virtual void set_swap_interval(PresentMode) {}
  virtual Extent3D drawable_size() { return {}; }
  bool taken = false;  // a device owns the context
};

kelv_data::Result<std::shared_ptr<GlContext>> create_headless_context();
kelv_data::Result<std::shared_ptr<GlContext>> create_window_context(SDL_Window* window);

struct InstanceImpl {
  InstanceDescriptor desc{};
};

struct AdapterImpl {
  std::shared_ptr<GlContext> ctx{};
  bool debug = false;
  Limits limits{};
  Feature features = Feature::None;
  AdapterInfo info{};
  std::array<TextureFormatFeatures, 11> formats{};
};

struct BufferImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
struct BindGroupImpl;
struct RenderPipelineImpl;
struct ComputePipelineImpl;

// ---- recorded commands ---------------------------------------------------------------------

struct CmdBeginRender {
  RenderPassDescriptor desc{};
  Extent3D size{};
};
struct CmdEndRender {};
struct CmdBeginCompute {};
struct CmdEndCompute {};
struct CmdSetRenderPipeline {
  std::shared_ptr<RenderPipelineImpl> p{};
};
struct CmdSetComputePipeline {
  std::shared_ptr<ComputePipelineImpl> p{};
};
struct CmdSetBindGroup {
  uint32_t index{};
  std::shared_ptr<BindGroupImpl> group{};
};
struct CmdSetVertexBuffer {
  uint32_t slot{};
  std::shared_ptr<BufferImpl> buf{};
  uint64_t offset{};
};
struct CmdSetIndexBuffer {
  std::shared_ptr<BufferImpl> buf{};
  IndexFormat format{};
  uint64_t offset{};
};
struct CmdViewport {
  float x, y, w, h, min_depth, max_depth;
};
struct CmdScissor {
  uint32_t x, y, w, h;
};
struct CmdBlendConstant {
  Color c{};
};
struct CmdDraw {
  uint32_t count, instances, first, first_instance;
  int32_t base_vertex{};
  bool indexed{};
};
struct CmdDrawIndirect {
  std::shared_ptr<BufferImpl> buf{};
  uint64_t offset{};
  bool indexed{};
};
struct CmdDispatch {
  uint32_t x, y, z;
};
struct CmdDispatchIndirect {
  std::shared_ptr<BufferImpl> buf{};
  uint64_t offset{};
};
struct CmdCopyBufferToBuffer {
  std::shared_ptr<BufferImpl> src, dst;
  uint64_t src_offset, dst_offset, size;
};
struct CmdCopyTextureBuffer {
  ImageCopyTexture tex{};
  ImageCopyBuffer buf{};
  Extent3D size{};
  bool to_buffer{};
};
struct CmdCopyTextureToTexture {
  ImageCopyTexture src, dst;
  Extent3D size{};
};
struct CmdClearBuffer {
  std::shared_ptr<BufferImpl> buf{};
  uint64_t offset, size;
};
struct QuerySetImpl;
struct CmdWriteTimestamp {
  std::shared_ptr<QuerySetImpl> set{};
  uint32_t index{};
};

using Command =
    std::variant<CmdBeginRender, CmdEndRender, CmdBeginCompute, CmdEndCompute, CmdSetRenderPipeline,
                 CmdSetComputePipeline, CmdSetBindGroup, CmdSetVertexBuffer, CmdSetIndexBuffer,
                 CmdViewport, CmdScissor, CmdBlendConstant, CmdDraw, CmdDrawIndirect, CmdDispatch,
                 CmdDispatchIndirect, CmdCopyBufferToBuffer, CmdCopyTextureBuffer,
                 CmdCopyTextureToTexture, CmdClearBuffer, CmdWriteTimestamp>;

// ---- the GL state the replay keeps track of ----------------------------------------------

struct BoundRange {
  GLuint name = 0;
  uint64_t offset = 0, size = 0;
  bool operator==(const BoundRange&) const = default;
};

inline constexpr size_t SLOT_CACHE = 64;  // slots above this bind without the cache

struct GlCache {
  const RenderPipelineImpl* render_state = nullptr;  // whose fixed state is applied
  GLuint program = 0;
  GLuint vao = 0;
  std::array<BoundRange, SLOT_CACHE> ubo{}, ssbo{};
  std::array<GLuint, SLOT_CACHE> tex{}, sampler{}, image{};
  void forget() { *this = GlCache{}; }
};

// ---- device ---------------------------------------------------------------------------------

// Adds the time from its making to its end to a nanosecond counter.
class DriverTime {
 public:
  explicit DriverTime(uint64_t& ns) : ns_(ns), t0_(std::chrono::steady_clock::now()) {}
  ~DriverTime() {
    ns_ += uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0_)
            .count());
  }
  DriverTime(const DriverTime&) = delete;
  DriverTime& operator=(const DriverTime&) = delete;

 private:
  uint64_t& ns_;
  std::chrono::steady_clock::time_point t0_;
};

struct DeviceImpl : std::enable_shared_from_this<DeviceImpl> {
  std::shared_ptr<GlContext> ctx{};
  std::string label{};
  Limits limits{};
  Feature features = Feature::None;
  std::array<TextureFormatFeatures, 11> formats{};
  bool polygon_offset_clamp = false;
  ErrorCallback on_error{};
  GlCache cache{};
  SubmissionIndex submitted = 0;  // index of the last submit
  SubmissionIndex completed = 0;  // every submit up to this one has finished
  std::deque<std::pair<SubmissionIndex, GLsync>> fences{};
  std::vector<std::weak_ptr<BufferImpl>> pending_maps{};
  GLuint blit_fbo[2] = {0, 0};        // scratch framebuffers for resolves and copies
  std::function<bool()> interrupt{};  // asked before each pass of a submission
  CreatedCounts created{};
  uint64_t driver_ns = 0;  // Device::driver_ns
  // The program binary cache (Device::set_program_cache): its folder, and the
  // driver's strings that every key includes.
  std::optional<std::filesystem::path> program_cache{};
  std::string driver_id{};

  ~DeviceImpl();
  void error(ErrorType type, std::string_view message) const;
  template <typename... A>
  void validation(fmt::format_string<A...> f, A&&... a) const {
    error(ErrorType::Validation, fmt::format(f, std::forward<A>(a)...));
  }
  void execute(const std::vector<Command>& cmds);
  // Retires the finished submissions up to `upto` (waiting for them with
  // wait); the failure of a wait the GL refused, else empty.
  std::string retire(bool wait, SubmissionIndex upto);
};

// The program binary cache (program_cache.cpp): the key of a program's
// stages, a link from the cached binary (false on a miss, the program then
// unlinked) and the store of a linked program's binary.
struct ProgramSource {
  GLenum stage;
  std::string_view source;
};
uint64_t program_key(const DeviceImpl& dev, std::span<const ProgramSource> stages);
bool load_program_binary(const DeviceImpl& dev, GLuint program, uint64_t key);
void store_program_binary(const DeviceImpl& dev, GLuint program, uint64_t key);

struct BufferImpl {
  std::shared_ptr<DeviceImpl> dev{};
  std::string label{};
  GLuint name = 0;
  uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  bool valid = false;
  bool destroyed = false;
  BufferMapState state = BufferMapState::Unmapped;
  MapMode map_mode = MapMode::None;
  uint64_t map_offset = 0, map_size = 0;
  bool mapped_at_creation = false;
  std::vector<uint8_t> shadow{};  // the mapped range's bytes
  SubmissionIndex map_after = 0;
  std::function<void(MapAsyncStatus)> map_callback;
  // Bytes [0, defined) hold what was written to them or zeros. The rest of
  // the storage is as the driver left it and is cleared before anything
  // reads it, so a buffer filled from the start, as uploads are, is never
  // cleared at all.
  uint64_t defined = 0;
  // Clears what of [defined, upto) is not defined yet.
  void define(uint64_t upto);
  void define_all() { define(size); }
  // Before a host write of `bytes` at `offset`: clears the gap before it.
  void writing(uint64_t offset, uint64_t bytes);
  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceImpl> dev{};
  std::string label{};
  GLuint name = 0;
  GLenum target = 0;
  TextureDescriptor desc{};
  bool valid = false;
  bool destroyed = false;
  // How many texel layers a mip level has (array layers, or the 3D depth at that level).
  uint32_t layers_at(uint32_t mip) const;
  uint32_t width_at(uint32_t mip) const { return std::max(1u, desc.size.width >> mip); }
  uint32_t height_at(uint32_t mip) const { return std::max(1u, desc.size.height >> mip); }
  // Layers (per mip level; a 3D level counts as one) not yet written whole
  // or cleared, mip-major: each is cleared before anything reads it, and one
  // that is first written whole (an upload, a render pass that clears it) is
  // never cleared at all.
  std::vector<uint8_t> undefined{};
  size_t pending = 0;  // how many of `undefined` are set
  uint32_t slots() const {
    return desc.dimension == TextureDimension::D3 ? 1 : desc.size.depth_or_array_layers;
  }
  // Clears the undefined of layers [first, first + count) of level `mip`.
  void define(uint32_t mip, uint32_t first, uint32_t count);
  void define_all();
  // A write of `size` texels at `origin` of level `mip`: the layers it
  // covers whole count as written, any other layer it touches is cleared
  // first.
  void writing(uint32_t mip, const Origin3D& origin, const Extent3D& size);
  ~TextureImpl();
};

struct TextureViewImpl {
  std::shared_ptr<TextureImpl> tex{};
  std::string label{};
  GLuint name = 0;  // a GL texture view over the texture's storage
  GLenum target = 0;
  TextureFormat format = TextureFormat::Undefined;
  TextureViewDimension dimension = TextureViewDimension::D2;
  uint32_t base_mip = 0, mip_count = 1, base_layer = 0, layer_count = 1;
  bool valid = false;
  ~TextureViewImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceImpl> dev{};
  std::string label{};
  GLuint name = 0;
  SamplerDescriptor desc{};
  bool valid = false;
  ~SamplerImpl();
};

struct BindGroupLayoutImpl {
  std::string label{};
  std::vector<BindGroupLayoutEntry> entries{};  // sorted by binding
  std::string key{};                            // equal keys = equivalent layouts
  bool valid = false;
  const BindGroupLayoutEntry* find(uint32_t binding) const;
};

struct BoundEntry {
  uint32_t binding = 0;
  std::shared_ptr<BufferImpl> buffer{};
  uint64_t offset = 0, size = 0;
  std::shared_ptr<SamplerImpl> sampler{};
  std::shared_ptr<TextureViewImpl> view{};
};

struct BindGroupImpl {
  std::string label{};
  std::shared_ptr<BindGroupLayoutImpl> layout{};
  std::vector<BoundEntry> entries{};  // sorted by binding
  bool valid = false;
  const BoundEntry* find(uint32_t binding) const;
};

struct PipelineLayoutImpl {
  std::string label{};
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups{};  // null = empty slot
  bool valid = false;
};

struct ShaderModuleImpl {
  std::string label{};
  GlslCompileFn compile{};                     // hand-written GLSL modules
  std::shared_ptr<const wgsl::Module> wgsl{};  // WGSL modules
  bool valid = false;
};

// A linked GL program with the resources it reads, checked against its layout.
struct Program {
  std::shared_ptr<DeviceImpl> dev{};
  GLuint name = 0;
  std::vector<GlslSlot> slots{};
  bool writes_storage = false;
  ~Program();
};

struct VertexSlot {
  uint64_t stride = 0;
  bool used = false;
};

struct RenderPipelineImpl {
  std::string label{};
  bool valid = false;
  std::shared_ptr<Program> program{};
  std::shared_ptr<PipelineLayoutImpl> layout{};
  std::shared_ptr<DeviceImpl> dev{};
  GLuint vao = 0;
  std::vector<VertexSlot> vertex_slots{};
  RenderPipelineDescriptor desc{};  // shader handles dropped after creation
  GLenum mode = GL_TRIANGLES;
  ~RenderPipelineImpl();
};

// GL query names made on first write; a slot's host time is taken when the
// submit runs its write.
struct QuerySetImpl {
  std::shared_ptr<DeviceImpl> dev{};
  std::string label{};
  uint32_t count = 0;
  bool valid = false;
  std::vector<GLuint> names{};  // 0: never written
  std::vector<uint64_t> host_ns{};
  ~QuerySetImpl();
};

struct ComputePipelineImpl {
  std::string label{};
  bool valid = false;
  std::shared_ptr<Program> program{};
  std::shared_ptr<PipelineLayoutImpl> layout{};
};

// Validation state of an open render or compute pass while it is recorded.
struct PassState {
  enum Kind { None, Render, Compute } kind = None;
  std::shared_ptr<RenderPipelineImpl> render{};
  std::shared_ptr<ComputePipelineImpl> compute{};
  std::array<std::shared_ptr<BindGroupImpl>, 4> groups{};
  std::vector<bool> vertex_set{};
  IndexFormat index_format = IndexFormat::Undefined;
  // What the open render pass draws into.
  std::vector<TextureFormat> color_formats{};
  TextureFormat depth_format = TextureFormat::Undefined;
  uint32_t samples = 1;
  bool depth_read_only = false;
  std::vector<const TextureImpl*> written{};  // attachments the pass writes
  const TextureImpl* read_only_depth = nullptr;
};

struct EncoderImpl {
  std::shared_ptr<DeviceImpl> dev{};
  std::string label{};
  std::vector<Command> cmds{};
  PassState pass{};
  bool finished = false;
  bool failed = false;  // a recorded command was invalid: finish answers an invalid buffer
  template <typename... A>
  void fail(fmt::format_string<A...> f, A&&... a) {
    failed = true;
    dev->error(ErrorType::Validation, fmt::format("command encoder \"{}\": {}", label,
                                                  fmt::format(f, std::forward<A>(a)...)));
  }
};

struct CommandBufferImpl {
  std::shared_ptr<DeviceImpl> dev{};
  std::vector<Command> cmds{};
  bool valid = false;
  bool submitted = false;
};

struct SurfaceImpl {
  std::shared_ptr<GlContext> ctx{};
  std::shared_ptr<DeviceImpl> dev{};
  SurfaceConfiguration config{};
  Texture current{};
  bool configured = false;
};

// The GLSL of WGSL stages emitted together, with their shared binding map.
struct StageInput {
  ShaderStage stage;
  const ShaderModule* module;
  const std::string* entry;
  const std::vector<ConstantEntry>* constants;
};
kelv_data::Result<std::vector<GlslStage>> emit_wgsl(std::span<const StageInput> stages);

// Helpers shared by the units.
GLenum gl_compare(CompareFunction f);
GLenum view_target(TextureViewDimension d, bool multisampled);
// Byte count of a texture copy's buffer side; validation is the caller's.
uint64_t copy_bytes(const TextureDataLayout& l, const Extent3D& size, uint32_t texel_bytes);
// Checks a texture copy's texture side; an empty message means valid.
std::string check_texture_copy(const ImageCopyTexture& t, const Extent3D& size);
// Checks a buffer side's layout against the copy size; empty means valid.
std::string check_buffer_layout(const TextureDataLayout& l, const Extent3D& size,
                                uint32_t texel_bytes, uint64_t buffer_size, bool align_rows);
// Pixel transfer between client memory or a bound pixel buffer and a texture.
void transfer_texture(const ImageCopyTexture& t, const TextureDataLayout& l, const Extent3D& size,
                      bool to_texture, const void* ptr_or_offset, uint64_t byte_count);

}  // namespace gpu::detail
