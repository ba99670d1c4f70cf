#pragma once
// The GPU layer: WebGPU's object model over OpenGL 4.5 core.
//
// Every object is a handle (a shared reference, cheap to copy); an empty handle
// is "none". Descriptors are plain structs meant for designated initialisers:
//   device.create_buffer({.label = "globals", .size = 7744,
//                         .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
// Fields left out take WebGPU's defaults.
//
// Creation never fails by return value: an invalid descriptor goes to the
// device's error callback with a message naming the object's label, and the
// call answers an invalid object whose later use is reported again (WebGPU's
// rule). Commands are recorded by encoders and run on the GL context at
// Queue::submit; Queue::write_buffer / write_texture take effect before any
// later submit and after every earlier one. Everything runs on the thread that
// created the instance.
//
// Conventions on GL: clip space +y is the top row of a texture (row 0 of every
// copy), depth is 0..1, counter-clockwise triangles in clip space face front.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-gpu/types.hpp"

struct SDL_Window;

namespace gpu {

namespace detail {
struct InstanceImpl;
struct AdapterImpl;
struct DeviceImpl;
struct BufferImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
struct ShaderModuleImpl;
struct RenderPipelineImpl;
struct ComputePipelineImpl;
struct QuerySetImpl;
struct EncoderImpl;
struct CommandBufferImpl;
struct SurfaceImpl;
}  // namespace detail

template <typename Impl>
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::shared_ptr<Impl> p) : impl_(std::move(p)) {}
  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Handle& o) const { return impl_ == o.impl_; }
  const std::shared_ptr<Impl>& impl() const { return impl_; }

 protected:
  std::shared_ptr<Impl> impl_{};
};

// ---- limits, features, adapter ----------------------------------------------------------

struct Limits {
  uint32_t max_texture_dimension_1d = 8192;
  uint32_t max_texture_dimension_2d = 8192;
  uint32_t max_texture_dimension_3d = 2048;
  uint32_t max_texture_array_layers = 256;
  uint32_t max_bind_groups = 4;
  uint32_t max_bindings_per_bind_group = 1000;
  uint32_t max_sampled_textures_per_shader_stage = 16;
  uint32_t max_samplers_per_shader_stage = 16;
  uint32_t max_storage_buffers_per_shader_stage = 8;
  uint32_t max_storage_textures_per_shader_stage = 4;
  uint32_t max_uniform_buffers_per_shader_stage = 12;
  uint64_t max_uniform_buffer_binding_size = 65536;
  uint64_t max_storage_buffer_binding_size = 134217728;
  uint32_t min_uniform_buffer_offset_alignment = 256;
  uint32_t min_storage_buffer_offset_alignment = 256;
  uint32_t max_vertex_buffers = 8;
  uint64_t max_buffer_size = 268435456;
  uint32_t max_vertex_attributes = 16;
  uint32_t max_vertex_buffer_array_stride = 2048;
  uint32_t max_color_attachments = 8;
  uint32_t max_compute_workgroup_storage_size = 16384;
  uint32_t max_compute_invocations_per_workgroup = 256;
  uint32_t max_compute_workgroup_size_x = 256;
  uint32_t max_compute_workgroup_size_y = 256;
  uint32_t max_compute_workgroup_size_z = 64;
  uint32_t max_compute_workgroups_per_dimension = 65535;
};

struct AdapterInfo {
  std::string vendor{};
  std::string device{};   // the GL renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
  std::string backend{};  // "gl"
  std::string driver{};   // the GL version string
};

struct TextureFormatFeatures {
  TextureUsage allowed_usages = TextureUsage::None;
  FormatFeature flags = FormatFeature::None;
};

class Device;
class Surface;

struct DeviceDescriptor {
  std::string label{};
  Feature required_features = Feature::None;
  // Absent: WebGPU's default limits.
  std::optional<Limits> required_limits{};
};

class Adapter : public Handle<detail::AdapterImpl> {
 public:
  using Handle::Handle;
  Limits limits() const;
  Feature features() const;
  AdapterInfo info() const;
  TextureFormatFeatures get_texture_format_features(TextureFormat f) const;
  // Blocks until the device exists; fails when the adapter's context is
  // already taken by another device or the limits exceed the adapter's.
  kelv_data::Result<Device> request_device(const DeviceDescriptor& desc = {}) const;
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::Default;
  bool force_fallback_adapter = false;
  // The window's surface; none asks for a headless adapter.
  const Surface* compatible_surface = nullptr;
};

// Environment settings read by Instance::from_env:
//   KELV_GPU_DEBUG=1       GL debug output (driver messages go to the error callback)
//   KELV_GPU_BACKENDS=gl   the allowed back-ends ("gl" is the only one; empty = all)
struct InstanceDescriptor {
  bool debug = false;
  std::string backends{};  // empty: every back-end
  static InstanceDescriptor from_env();
};

class Instance : public Handle<detail::InstanceImpl> {
 public:
  using Handle::Handle;
  static Instance create(const InstanceDescriptor& desc = InstanceDescriptor::from_env());
  // The window must have been created with surface_window_flags() after
  // prepare_window_attributes(); the surface owns the window's GL context.
  kelv_data::Result<Surface> create_surface(SDL_Window* window) const;
  kelv_data::Result<Adapter> request_adapter(const RequestAdapterOptions& options = {}) const;
};

// ---- buffers ------------------------------------------------------------------------------

struct BufferDescriptor {
  std::string label{};
  uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  bool mapped_at_creation = false;
};

class Buffer : public Handle<detail::BufferImpl> {
 public:
  using Handle::Handle;
  uint64_t size() const;
  BufferUsage usage() const;
  BufferMapState map_state() const;
  // The callback runs from Device::poll once the GPU finished every command
  // submitted before this call.
  void map_async(MapMode mode, uint64_t offset, uint64_t size,
                 std::function<void(MapAsyncStatus)> callback);
  std::span<uint8_t> get_mapped_range(uint64_t offset = 0, uint64_t size = WHOLE_SIZE);
  void unmap();
  void destroy();
};

// ---- textures and samplers ------------------------------------------------------------

struct TextureDescriptor {
  std::string label{};
  TextureDimension dimension = TextureDimension::D2;
  Extent3D size{};
  TextureFormat format = TextureFormat::Undefined;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  TextureUsage usage = TextureUsage::None;
  // Other formats views of it may take (the sRGB twin of its format).
  std::vector<TextureFormat> view_formats{};
};

struct TextureViewDescriptor {
  std::string label{};
  TextureFormat format = TextureFormat::Undefined;                   // the texture's
  TextureViewDimension dimension = TextureViewDimension::Undefined;  // from the texture
  TextureAspect aspect = TextureAspect::All;
  uint32_t base_mip_level = 0;
  std::optional<uint32_t> mip_level_count{};  // absent: the rest
  uint32_t base_array_layer = 0;
  std::optional<uint32_t> array_layer_count{};  // absent: the rest
};

class TextureView;

class Texture : public Handle<detail::TextureImpl> {
 public:
  using Handle::Handle;
  TextureView create_view(const TextureViewDescriptor& desc = {}) const;
  uint32_t width() const;
  uint32_t height() const;
  uint32_t depth_or_array_layers() const;
  uint32_t mip_level_count() const;
  uint32_t sample_count() const;
  TextureDimension dimension() const;
  TextureFormat format() const;
  TextureUsage usage() const;
  void destroy();
};

// A view keeps its texture alive.
class TextureView : public Handle<detail::TextureViewImpl> {
 public:
  using Handle::Handle;
  Texture texture() const;
};

struct SamplerDescriptor {
  std::string label{};
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  MipmapFilterMode mipmap_filter = MipmapFilterMode::Nearest;
  float lod_min_clamp = 0;
  float lod_max_clamp = 32;
  CompareFunction compare = CompareFunction::Undefined;  // Undefined: not a comparison sampler
  uint16_t max_anisotropy = 1;
};

class Sampler : public Handle<detail::SamplerImpl> {
 public:
  using Handle::Handle;
};

// ---- binding ----------------------------------------------------------------------------------

struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::Undefined;
  bool has_dynamic_offset = false;
  uint64_t min_binding_size = 0;
};
struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::Undefined;
};
struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::Undefined;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  bool multisampled = false;
};
struct StorageTextureBindingLayout {
  StorageTextureAccess access = StorageTextureAccess::Undefined;
  TextureFormat format = TextureFormat::Undefined;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
};

// Exactly one of the four kinds is set (its type/access not Undefined).
struct BindGroupLayoutEntry {
  uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::None;
  BufferBindingLayout buffer{};
  SamplerBindingLayout sampler{};
  TextureBindingLayout texture{};
  StorageTextureBindingLayout storage_texture{};
};

struct BindGroupLayoutDescriptor {
  std::string label{};
  std::vector<BindGroupLayoutEntry> entries{};
};

class BindGroupLayout : public Handle<detail::BindGroupLayoutImpl> {
 public:
  using Handle::Handle;
};

// One of buffer, sampler or texture_view, as the layout's entry says.
struct BindGroupEntry {
  uint32_t binding = 0;
  Buffer buffer{};
  uint64_t offset = 0;
  uint64_t size = WHOLE_SIZE;
  Sampler sampler{};
  TextureView texture_view{};
};

struct BindGroupDescriptor {
  std::string label{};
  BindGroupLayout layout{};
  std::vector<BindGroupEntry> entries{};
};

class BindGroup : public Handle<detail::BindGroupImpl> {
 public:
  using Handle::Handle;
};

struct PipelineLayoutDescriptor {
  std::string label{};
  // Position = group number; an empty handle leaves that group without a layout.
  std::vector<BindGroupLayout> bind_group_layouts{};
};

class PipelineLayout : public Handle<detail::PipelineLayoutImpl> {
 public:
  using Handle::Handle;
};

// ---- shaders and pipelines -----------------------------------------------------------

struct ShaderModuleDescriptor {
  std::string label{};
  std::string code{};  // WGSL
};

class ShaderModule : public Handle<detail::ShaderModuleImpl> {
 public:
  using Handle::Handle;
};

struct ConstantEntry {
  std::string key{};
  double value = 0;
};

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32;
  uint64_t offset = 0;
  uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes{};
};

struct VertexState {
  ShaderModule module{};
  std::string entry_point{};
  std::vector<ConstantEntry> constants{};
  std::vector<VertexBufferLayout> buffers{};
};

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  IndexFormat strip_index_format = IndexFormat::Undefined;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  bool unclipped_depth = false;
};

struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::Always;
  int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0;
  float depth_bias_clamp = 0;
};

struct MultisampleState {
  uint32_t count = 1;
  uint32_t mask = 0xFFFFFFFF;
  bool alpha_to_coverage_enabled = false;
};

struct BlendComponent {
  BlendOperation operation = BlendOperation::Add;
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
};

struct BlendState {
  BlendComponent color{};
  BlendComponent alpha{};
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Undefined;
  std::optional<BlendState> blend{};
  ColorWrite write_mask = ColorWrite::All;
};

struct FragmentState {
  ShaderModule module{};
  std::string entry_point{};
  std::vector<ConstantEntry> constants{};
  std::vector<ColorTargetState> targets{};
};

struct RenderPipelineDescriptor {
  std::string label{};
  PipelineLayout layout{};
  VertexState vertex{};
  PrimitiveState primitive{};
  std::optional<DepthStencilState> depth_stencil{};
  MultisampleState multisample{};
  std::optional<FragmentState> fragment{};  // absent: depth-only
};

class RenderPipeline : public Handle<detail::RenderPipelineImpl> {
 public:
  using Handle::Handle;
  // Whether the pipeline was built (an invalid one fails every pass using it).
  bool built() const;
};

struct ProgrammableStage {
  ShaderModule module{};
  std::string entry_point{};
  std::vector<ConstantEntry> constants{};
};

struct ComputePipelineDescriptor {
  std::string label{};
  PipelineLayout layout{};
  ProgrammableStage compute{};
};

class ComputePipeline : public Handle<detail::ComputePipelineImpl> {
 public:
  using Handle::Handle;
  bool built() const;
};

// ---- timestamp queries ----------------------------------------------------------------------

// A set of `count` timestamp slots that CommandEncoder::write_timestamp fills
// when its point of the command stream runs (GL timer queries).
struct QuerySetDescriptor {
  std::string label{};
  uint32_t count = 0;
};

// One slot's answer: the GPU's clock when the commands before it had finished
// (GL_TIMESTAMP, nanoseconds, an arbitrary origin), and the host's steady
// clock when the submit reached it (nanoseconds). A software rasteriser does
// its vertex work on the submitting thread, so the host clock shows that
// work where the GPU clock may not.
struct Timestamp {
  uint64_t gpu_ns = 0;
  uint64_t host_ns = 0;
};

class QuerySet : public Handle<detail::QuerySetImpl> {
 public:
  using Handle::Handle;
  uint32_t count() const;
  // The slot's answer once the GPU has it, without waiting and without
  // flushing; none while pending, for a slot no submitted command wrote, or
  // for an index past the set. A slot written again answers its last write.
  std::optional<Timestamp> read(uint32_t index) const;
};

// ---- commands -----------------------------------------------------------------------------

struct RenderPassColorAttachment {
  TextureView view{};
  TextureView resolve_target{};  // single-sampled view the multisampled view resolves into
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value{};
};

struct RenderPassDepthStencilAttachment {
  TextureView view{};
  LoadOp depth_load_op = LoadOp::Clear;
  StoreOp depth_store_op = StoreOp::Store;
  float depth_clear_value = 1;
  // The pass tests against the depth but never writes it, and may sample it;
  // the load and store operations are then ignored (the content is kept).
  bool depth_read_only = false;
};

struct RenderPassDescriptor {
  std::string label{};
  std::vector<RenderPassColorAttachment> color_attachments{};
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment{};
};

struct ComputePassDescriptor {
  std::string label{};
};

struct TextureDataLayout {
  uint64_t offset = 0;
  uint32_t bytes_per_row = 0;   // 0: one tightly packed row (only for one-row copies)
  uint32_t rows_per_image = 0;  // 0: the copy's height
};

struct ImageCopyTexture {
  Texture texture{};
  uint32_t mip_level = 0;
  Origin3D origin{};
  TextureAspect aspect = TextureAspect::All;
};

struct ImageCopyBuffer {
  Buffer buffer{};
  TextureDataLayout layout{};
};

class RenderPassEncoder {
 public:
  RenderPassEncoder() = default;
  explicit RenderPassEncoder(std::shared_ptr<detail::EncoderImpl> e) : enc_(std::move(e)) {}
  void set_pipeline(const RenderPipeline& p);
  void set_bind_group(uint32_t index, const BindGroup& g);
  void set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset = 0,
                         uint64_t size = WHOLE_SIZE);
  void set_index_buffer(const Buffer& b, IndexFormat format, uint64_t offset = 0,
                        uint64_t size = WHOLE_SIZE);
  // Framebuffer pixels from the top-left corner; depth range min_depth..max_depth.
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void set_blend_constant(const Color& c);
  void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
            uint32_t first_instance = 0);
  void draw_indexed(uint32_t index_count, uint32_t instance_count = 1, uint32_t first_index = 0,
                    int32_t base_vertex = 0, uint32_t first_instance = 0);
  // Arguments: u32 vertex_count, instance_count, first_vertex, first_instance.
  void draw_indirect(const Buffer& indirect, uint64_t offset);
  // Arguments: u32 index_count, instance_count, first_index, i32 base_vertex, u32 first_instance.
  void draw_indexed_indirect(const Buffer& indirect, uint64_t offset);
  void end();

 private:
  std::shared_ptr<detail::EncoderImpl> enc_{};
};

class ComputePassEncoder {
 public:
  ComputePassEncoder() = default;
  explicit ComputePassEncoder(std::shared_ptr<detail::EncoderImpl> e) : enc_(std::move(e)) {}
  void set_pipeline(const ComputePipeline& p);
  void set_bind_group(uint32_t index, const BindGroup& g);
  void dispatch_workgroups(uint32_t x, uint32_t y = 1, uint32_t z = 1);
  // Arguments: u32 x, y, z.
  void dispatch_workgroups_indirect(const Buffer& indirect, uint64_t offset);
  void end();

 private:
  std::shared_ptr<detail::EncoderImpl> enc_{};
};

class CommandBuffer : public Handle<detail::CommandBufferImpl> {
 public:
  using Handle::Handle;
};

struct CommandEncoderDescriptor {
  std::string label{};
};

class CommandEncoder : public Handle<detail::EncoderImpl> {
 public:
  using Handle::Handle;
  RenderPassEncoder begin_render_pass(const RenderPassDescriptor& desc);
  ComputePassEncoder begin_compute_pass(const ComputePassDescriptor& desc = {});
  void copy_buffer_to_buffer(const Buffer& src, uint64_t src_offset, const Buffer& dst,
                             uint64_t dst_offset, uint64_t size);
  void copy_texture_to_buffer(const ImageCopyTexture& src, const ImageCopyBuffer& dst,
                              const Extent3D& size);
  void copy_buffer_to_texture(const ImageCopyBuffer& src, const ImageCopyTexture& dst,
                              const Extent3D& size);
  void copy_texture_to_texture(const ImageCopyTexture& src, const ImageCopyTexture& dst,
                               const Extent3D& size);
  // Zeroes the range when this point of the command stream runs.
  void clear_buffer(const Buffer& b, uint64_t offset = 0, uint64_t size = WHOLE_SIZE);
  // Writes slot `index` of `set` when this point of the command stream runs;
  // outside passes only.
  void write_timestamp(const QuerySet& set, uint32_t index);
  CommandBuffer finish();
};

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<detail::DeviceImpl> d) : dev_(std::move(d)) {}
  void write_buffer(const Buffer& b, uint64_t offset, std::span<const uint8_t> data);
  void write_texture(const ImageCopyTexture& dst, std::span<const uint8_t> data,
                     const TextureDataLayout& layout, const Extent3D& size);
  SubmissionIndex submit(std::span<const CommandBuffer> buffers);
  SubmissionIndex submit(const CommandBuffer& one) { return submit(std::span(&one, 1)); }

 private:
  std::shared_ptr<detail::DeviceImpl> dev_{};
};

// ---- device ---------------------------------------------------------------------------------

// The objects a device was asked to create since it was made, of each kind
// (a request that fails validation counts too): a frame that creates none
// leaves them as they were.
struct CreatedCounts {
  uint64_t buffers = 0, textures = 0, views = 0, samplers = 0, bind_groups = 0, pipelines = 0,
           query_sets = 0;
  bool operator==(const CreatedCounts&) const = default;
};

using ErrorCallback = std::function<void(ErrorType, std::string_view message)>;

class Device : public Handle<detail::DeviceImpl> {
 public:
  using Handle::Handle;
  Queue queue() const { return Queue(impl_); }
  Limits limits() const;
  Feature features() const;
  // Replaces the receiver of uncaptured errors; the default prints them to
  // standard error.
  void set_error_callback(ErrorCallback cb) const;
  CreatedCounts created() const;
  // Nanoseconds the main thread spent in the driver since the device was
  // made: running submitted commands and queue writes on GL.
  uint64_t driver_ns() const;
  // Keeps the driver's binaries of the linked programs in `folder` (made when
  // missing) and links a program from its binary when one is there, so that a
  // later run skips the compile. Binaries are keyed by the programs' sources
  // and the driver's vendor, renderer and version strings; one the driver
  // refuses is compiled again and replaced. Nothing is kept when the driver
  // offers no binary format. Off until called, and again for an empty path.
  void set_program_cache(std::filesystem::path folder) const;

  Buffer create_buffer(const BufferDescriptor& d) const;
  // A buffer created with its contents (mapped at creation, filled, unmapped).
  Buffer create_buffer_init(const BufferDescriptor& d, std::span<const uint8_t> contents) const;
  Texture create_texture(const TextureDescriptor& d) const;
  Sampler create_sampler(const SamplerDescriptor& d = {}) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& d) const;
  BindGroup create_bind_group(const BindGroupDescriptor& d) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& d) const;
  ShaderModule create_shader_module(const ShaderModuleDescriptor& d) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& d) const;
  ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& d) const;
  CommandEncoder create_command_encoder(const CommandEncoderDescriptor& d = {}) const;
  QuerySet create_query_set(const QuerySetDescriptor& d) const;

  // Runs due map callbacks. wait: block until the GPU finished `index` (or
  // everything submitted, when absent). Answers true when nothing is pending;
  // fails for an index no submission of this device was given, or when the
  // GL refuses a wait (then the maps are left as they were).
  kelv_data::Result<bool> poll(bool wait,
                               std::optional<SubmissionIndex> index = std::nullopt) const;
};

// ---- surface ----------------------------------------------------------------------------------

struct SurfaceConfiguration {
  TextureUsage usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Undefined;
  uint32_t width = 0;
  uint32_t height = 0;
  PresentMode present_mode = PresentMode::Fifo;
};

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats{};
  std::vector<PresentMode> present_modes{};
};

struct SurfaceTexture {
  Texture texture{};
  bool suboptimal = false;
};

class Surface : public Handle<detail::SurfaceImpl> {
 public:
  using Handle::Handle;
  SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
  void configure(const Device& device, const SurfaceConfiguration& config) const;
  // The frame's colour texture; an error (and an empty texture) before configure.
  kelv_data::Result<SurfaceTexture> get_current_texture() const;
  // Shows the current texture in the window and starts a new frame.
  void present() const;
};

// SDL glue: call prepare_window_attributes() before SDL_CreateWindow and add
// surface_window_flags() to the window's flags.
void prepare_window_attributes();
uint32_t surface_window_flags();

}  // namespace gpu
