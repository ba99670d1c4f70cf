// Instance, adapter and device creation, and window surfaces.

#include <cstdlib>

#include "kelv-gpu/internal.hpp"

namespace gpu {

using detail::format_info;

// An unset variable leaves the descriptor's default. Just the first character of the debug
// variable counts: "1" and "false" both switch it on, while "0", "01" and an empty value switch it
// off.
InstanceDescriptor InstanceDescriptor::from_env() {
  InstanceDescriptor d;
  if (const char* v = std::getenv("KELV_GPU_DEBUG")) d.debug = *v != '\0' && *v != '0';
  if (const char* v = std::getenv("KELV_GPU_BACKENDS")) d.backends = v;
  return d;
}

// Makes no GL call. The descriptor is kept as given, and its back-end list is first looked at in
// request_adapter.
Instance Instance::create(const InstanceDescriptor& desc) {
  auto impl = std::make_shared<detail::InstanceImpl>();
  impl->desc = desc;
  return Instance(impl);
}

namespace {

// Undefined is left out, so its slot in the adapter's format array keeps the empty features.
constexpr TextureFormat ALL_FORMATS[] = {TextureFormat::R8Unorm,     TextureFormat::Rg8Unorm,
                                         TextureFormat::Rgba8Unorm,  TextureFormat::Rgba8UnormSrgb,
                                         TextureFormat::Bgra8Unorm,  TextureFormat::Bgra8UnormSrgb,
                                         TextureFormat::R32Uint,     TextureFormat::Rg16Float,
                                         TextureFormat::Rgba16Float, TextureFormat::Depth32Float};

// Needs a current context. GL leaves the variable alone when it rejects a query, so starting from
// 0 makes an unknown limit read as 0 rather than garbage.
GLint get_int(GLenum e) {
  GLint v = 0;
  glGetIntegerv(e, &v);
  return v;
}

TextureFormatFeatures query_format(TextureFormat f) {
  const auto& fi = format_info(f);
  TextureFormatFeatures out;
  out.allowed_usages = TextureUsage::CopySrc | TextureUsage::CopyDst |
                       TextureUsage::TextureBinding | TextureUsage::RenderAttachment;
  // Storage support comes from the format table, not from the driver. It grants the usage and the
  // read-write flag together.
  if (fi.storage) {
    out.allowed_usages |= TextureUsage::StorageBinding;
    out.flags |= FormatFeature::StorageReadWrite;
  }
  if (fi.filterable) out.flags |= FormatFeature::Filterable;
  if (fi.blendable) out.flags |= FormatFeature::BlendableRenderTarget;
  GLint n = 0;
  glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, fi.internal, GL_NUM_SAMPLE_COUNTS, 1, &n);
  std::vector<GLint> counts(size_t(std::max(n, 0)));
  // The first query gives the length of the list, which sizes the vector for the second. With a
  // count of 0 no sample flag is set.
  if (n > 0) {
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, fi.internal, GL_SAMPLES, n, counts.data());
  }
  // A driver answering 8, 4, 2 sets the X8, X4 and X2 flags; a count without a flag here, such as
  // 32, is passed over.
  for (GLint c : counts) {
    if (c == 2) out.flags |= FormatFeature::MultisampleX2;
    if (c == 4) out.flags |= FormatFeature::MultisampleX4;
    if (c == 8) out.flags |= FormatFeature::MultisampleX8;
    if (c == 16) out.flags |= FormatFeature::MultisampleX16;
  }
  // Integer and depth formats get no resolve flag even when they can be multisampled: r32uint may
  // carry X4 and still not be resolvable.
  if (!fi.integer && !fi.depth && n > 0) out.flags |= FormatFeature::MultisampleResolve;
  return out;
}

std::shared_ptr<detail::AdapterImpl> describe_adapter(std::shared_ptr<detail::GlContext> ctx,
                                                      bool debug) {
  auto a = std::make_shared<detail::AdapterImpl>();
  a->ctx = std::move(ctx);
  a->debug = debug;
  // The strings, limits and format queries below all read the current context, so this must come
  // first. The context stays current afterwards.
  a->ctx->make_current();
  a->info.vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  a->info.device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  a->info.driver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  a->info.backend = "gl";
  Limits& l = a->limits;
  l.max_texture_dimension_1d = uint32_t(get_int(GL_MAX_TEXTURE_SIZE));
  l.max_texture_dimension_2d = uint32_t(get_int(GL_MAX_TEXTURE_SIZE));
  l.max_texture_dimension_3d = uint32_t(get_int(GL_MAX_3D_TEXTURE_SIZE));
  l.max_texture_array_layers = uint32_t(get_int(GL_MAX_ARRAY_TEXTURE_LAYERS));
  l.max_uniform_buffer_binding_size = uint64_t(get_int(GL_MAX_UNIFORM_BLOCK_SIZE));
  l.max_storage_buffer_binding_size = uint64_t(get_int(GL_MAX_SHADER_STORAGE_BLOCK_SIZE));
  // These three are capped as well as queried: a driver with 32 vertex attributes is reported as
  // 16. max_bind_groups is not queried and keeps the default of Limits, which is then the most a
  // device can ask for.
  l.max_color_attachments = std::min<uint32_t>(8, uint32_t(get_int(GL_MAX_COLOR_ATTACHMENTS)));
  l.max_vertex_attributes = std::min<uint32_t>(16, uint32_t(get_int(GL_MAX_VERTEX_ATTRIBS)));
  l.max_vertex_buffers = std::min<uint32_t>(8, uint32_t(get_int(GL_MAX_VERTEX_ATTRIB_BINDINGS)));
  a->features = Feature::TextureAdapterSpecificFormatFeatures | Feature::IndirectFirstInstance;
  for (TextureFormat f : ALL_FORMATS) a->formats[size_t(f)] = query_format(f);
  return a;
}

void GLAPIENTRY debug_message(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei,
                              const GLchar* message, const void* user) {
  // Passes errors of whatever severity and high-severity messages of whatever type. A medium
  // performance hint is dropped.
  if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
  // Compile and link failures are reported by the pipeline with its label.
  if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
  static_cast<const detail::DeviceImpl*>(user)->error(ErrorType::Internal,
                                                      fmt::format("GL: {}", message));
}

// The fixed GL conventions every later call relies on.
void init_gl_state(detail::DeviceImpl& dev, bool debug) {
  // Puts row 0 at the top of a render target and clip depth in 0 to 1. The window's own
  // framebuffer still counts rows from the bottom, which is why present flips the image.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glEnable(GL_FRAMEBUFFER_SRGB);  // sRGB attachments encode on write, linear ones are untouched
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glEnable(GL_MULTISAMPLE);
  // GL's default alignment of 4 would pad rows: three r8unorm texels take 3 bytes, but GL would
  // step 4 to the next row.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glCreateFramebuffers(2, dev.blit_fbo);
  if (debug) {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the GL call that caused it, on the same thread,
    // so an error surfaces at its source.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // GL keeps this raw pointer and holds no reference, so the device must stay at this address
    // for as long as the callback can fire.
    glDebugMessageCallback(debug_message, &dev);
  }
}

}  // namespace

kelv_data::Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  const auto& backends = impl_->desc.backends;
  // A plain substring test: "vulkan,gl" passes, "vulkan" fails, and an empty list accepts gl.
  if (!backends.empty() && backends.find("gl") == std::string::npos) {
    return std::unexpected(fmt::format("no back-end of \"{}\" is available (only gl)", backends));
  }
  // The adapter shares the surface's context, so its device draws in the context that later swaps
  // that window. Without a surface a new headless context is made.
  if (options.compatible_surface != nullptr && *options.compatible_surface) {
    return Adapter(describe_adapter(options.compatible_surface->impl()->ctx, impl_->desc.debug));
  }
  auto ctx = detail::create_headless_context();
  if (!ctx) return std::unexpected(ctx.error());
  return Adapter(describe_adapter(*ctx, impl_->desc.debug));
}

// The context is made here, before an adapter exists. Pass the surface to request_adapter as
// compatible_surface, since present draws in the device's context but swaps the surface's.
kelv_data::Result<Surface> Instance::create_surface(SDL_Window* window) const {
  auto ctx = detail::create_window_context(window);
  if (!ctx) return std::unexpected(ctx.error());
  auto s = std::make_shared<detail::SurfaceImpl>();
  s->ctx = *ctx;
  return Surface(s);
}

// clang-format off
Limits Adapter::limits() const { return impl_->limits; }
Feature Adapter::features() const { return impl_->features; }
AdapterInfo Adapter::info() const { return impl_->info; }
// clang-format on
TextureFormatFeatures Adapter::get_texture_format_features(TextureFormat f) const {
  // Values beyond the array answer empty features, with no usage allowed.
  auto i = size_t(f);
  return i < impl_->formats.size() ? impl_->formats[i] : TextureFormatFeatures{};
}

namespace {

// Names the first limit of `want` that the adapter does not reach; empty if none.
std::string limit_excess(const Limits& want, const Limits& have) {
// Returns from the enclosing function at the first excess, with the field's name taken from the
// macro argument, as in "max_vertex_buffers 12 > 8". A limit added to Limits needs its own line
// below to be checked.
#define KELV_MAX_LIMIT(f) \
  if (want.f > have.f) return fmt::format("{} {} > {}", #f, want.f, have.f);
  KELV_MAX_LIMIT(max_texture_dimension_1d)
  KELV_MAX_LIMIT(max_texture_dimension_2d)
  KELV_MAX_LIMIT(max_texture_dimension_3d)
  KELV_MAX_LIMIT(max_texture_array_layers)
  KELV_MAX_LIMIT(max_bind_groups)
  KELV_MAX_LIMIT(max_uniform_buffer_binding_size)
  KELV_MAX_LIMIT(max_storage_buffer_binding_size)
  KELV_MAX_LIMIT(max_vertex_buffers)
  KELV_MAX_LIMIT(max_vertex_attributes)
  KELV_MAX_LIMIT(max_color_attachments)
#undef KELV_MAX_LIMIT
  return {};
}

}  // namespace

kelv_data::Result<Device> Adapter::request_device(const DeviceDescriptor& desc) const {
  // The flag sits on the context, so adapters made from one surface share it. One device per
  // context keeps the GL state and its cache from being changed behind a device's back.
  if (impl_->ctx->taken) return std::unexpected("the adapter already has a device");
  if (!has(impl_->features, desc.required_features)) {
    return std::unexpected("a required feature is not supported by the adapter");
  }
  // The device gets the limits asked for, or the defaults, not the adapter's maximum. Larger
  // textures must be requested here, as configure checks sizes against these values.
  Limits limits = desc.required_limits.value_or(Limits{});
  if (auto e = limit_excess(limits, impl_->limits); !e.empty()) {
    return std::unexpected(fmt::format("limit beyond the adapter's: {}", e));
  }
  // The extension queries and the state setup below act on the current context.
  impl_->ctx->make_current();
  auto dev = std::make_shared<detail::DeviceImpl>();
  dev->ctx = impl_->ctx;
  dev->label = desc.label;
  dev->limits = limits;
  dev->features = desc.required_features;
  dev->formats = impl_->formats;
  dev->polygon_offset_clamp = epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp") ||
                              epoxy_has_gl_extension("GL_EXT_polygon_offset_clamp");
  init_gl_state(*dev, impl_->debug);
  // Set last, so a request refused above leaves the adapter free for another try.
  impl_->ctx->taken = true;
  return Device(dev);
}

// ---- surface -------------------------------------------------------------------------------

SurfaceCapabilities Surface::get_capabilities(const Adapter&) const {
  return {.formats = {TextureFormat::Bgra8Unorm, TextureFormat::Rgba8Unorm,
                      TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba8UnormSrgb},
          .present_modes = {PresentMode::Fifo, PresentMode::FifoRelaxed, PresentMode::Immediate,
                            PresentMode::Mailbox}};
}

void Surface::configure(const Device& device, const SurfaceConfiguration& config) const {
  auto& dev = *device.impl();
  const auto& fi = format_info(config.format);
  // An internal format of 0 covers Undefined and values outside the table, which format_info maps
  // to the same record.
  if (fi.internal == 0 || fi.depth || fi.integer || fi.bytes != 4) {
    return dev.validation("surface configure: format {} cannot be shown",
                          format_name(config.format));
  }
  if (config.width == 0 || config.height == 0 ||
      config.width > dev.limits.max_texture_dimension_2d ||
      config.height > dev.limits.max_texture_dimension_2d) {
    return dev.validation("surface configure: size {}x{} out of range", config.width,
                          config.height);
  }
  // Nothing is stored before both checks pass, so a rejected call leaves the previous
  // configuration and texture in use.
  impl_->dev = device.impl();
  impl_->config = config;
  impl_->configured = true;
  impl_->ctx->set_swap_interval(config.present_mode);
  // Frames are drawn into this ordinary texture, not the window's framebuffer. It serves every
  // frame until the next configure, so a new frame starts with the last one's contents.
  impl_->current = device.create_texture(
      {.label = "surface",
       .size = {config.width, config.height, 1},
       .format = config.format,
       .usage = config.usage | TextureUsage::RenderAttachment | TextureUsage::CopySrc});
}

kelv_data::Result<SurfaceTexture> Surface::get_current_texture() const {
  if (!impl_->configured) return std::unexpected("surface is not configured");
  auto size = impl_->ctx->drawable_size();
  // Only a hint: with 800x600 configured and a 1024x768 window the caller still gets the 800x600
  // texture and decides whether to configure again.
  bool suboptimal = size.width != impl_->config.width || size.height != impl_->config.height;
  return SurfaceTexture{.texture = impl_->current, .suboptimal = suboptimal};
}

void Surface::present() const {
  if (!impl_->configured) return;
  auto& dev = *impl_->dev;
  dev.ctx->make_current();
  auto& tex = *impl_->current.impl();
  // Clears what no pass or upload has written, so the blit does not show leftover driver memory.
  tex.define_all();
  glNamedFramebufferTexture(dev.blit_fbo[0], GL_COLOR_ATTACHMENT0, tex.name, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The window is taken to be the configured size: the caller configures
  // the surface for the size the window really has, which the windowing
  // library may not know (a fullscreen request no window manager granted).
  const Extent3D win{impl_->config.width, impl_->config.height, 1};
  // The frame's bytes are already encoded for display; the blit copies them
  // as they are, and turns the top row of the texture into the window's top.
  glDisable(GL_FRAMEBUFFER_SRGB);
  // Blits obey the scissor test, so a rectangle left by a render pass would cut the frame.
  glDisable(GL_SCISSOR_TEST);
  // The destination's y runs from height to 0: at height 600, source row 0 lands at window y 600,
  // the top. Both sides have the configured size, so nothing is scaled.
  glBlitNamedFramebuffer(dev.blit_fbo[0], 0, 0, 0, GLint(tex.desc.size.width),
                         GLint(tex.desc.size.height), 0, GLint(win.height), GLint(win.width), 0,
                         GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // Restores what init_gl_state set up; without it later passes would write sRGB attachments
  // unencoded.
  glEnable(GL_FRAMEBUFFER_SRGB);
  // Detaches the frame, as an attachment to the scratch framebuffer would keep its storage alive
  // after the texture is deleted.
  glNamedFramebufferTexture(dev.blit_fbo[0], GL_COLOR_ATTACHMENT0, 0, 0);
  impl_->ctx->swap();
}

}  // namespace gpu
