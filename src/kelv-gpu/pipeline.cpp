// Shader modules, GL programs and the render and compute pipelines built from them.

#include <algorithm>

#include "kelv-gpu/internal.hpp"

namespace gpu {

using detail::format_info;

// ---- shader modules ------------------------------------------------------------------------

namespace {

// Puts "#define KEY VALUE" lines for the constants right after the #version line.
std::string with_defines(const std::string& source, const std::vector<ConstantEntry>& constants) {
  // No constants: the source goes back unchanged, so its hash in the program cache is that of the
  // plain text.
  if (constants.empty()) return source;
  std::string defines;
  for (const auto& c : constants) defines += fmt::format("#define {} {}\n", c.key, c.value);
  size_t at = 0;
  if (source.rfind("#version", 0) == 0) {
    at = source.find('\n');
    at = at == std::string::npos ? source.size() : at + 1;
  }
  std::string out = source.substr(0, at);
  // A source that ends in its #version line without a newline would otherwise have the first
  // #define glued to that line.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out + defines + source.substr(at);
}

}  // namespace

// Only stores the compile function; nothing is compiled until a pipeline names an entry point, so
// shader errors surface there. A module without a function is reported here but still returned,
// with valid false, and stage_sources() then refuses it.
ShaderModule create_compiled_module(const Device& device, std::string label,
                                    GlslCompileFn compile) {
  auto m = std::make_shared<detail::ShaderModuleImpl>();
  m->label = std::move(label);
  m->compile = std::move(compile);
  m->valid = static_cast<bool>(m->compile);
  if (!m->valid) device.impl()->validation("create shader module \"{}\": no compiler", m->label);
  return ShaderModule(m);
}

// Wraps ready-made GLSL in a compile function, so that build_program() treats it like any other
// compiled module. An entry must match in name and stage, so a vertex and a fragment entry may
// share a name; of exact duplicates the first one wins.
ShaderModule create_glsl_module(const Device& device, std::string label,
                                std::vector<GlslEntryPoint> entries) {
  // The closure owns the entries and stays usable after the caller's list is gone. The constants
  // arrive only with a pipeline, so each call puts its defines into a fresh copy of the source.
  auto compile = [entries = std::move(entries)](
                     std::string_view name, ShaderStage stage,
                     const std::vector<ConstantEntry>& constants) -> kelv_data::Result<GlslStage> {
    for (const auto& e : entries) {
      if (e.name == name && e.stage == stage) {
        return GlslStage{.source = with_defines(e.source, constants), .slots = e.slots};
      }
    }
    return std::unexpected(fmt::format("no entry point \"{}\" of that stage", name));
  };
  return create_compiled_module(device, std::move(label), std::move(compile));
}

// ---- programs --------------------------------------------------------------------------------

namespace detail {

// A name of 0 means that no GL program was made or that it has already been deleted. The last
// owner may let go while another context is current, hence make_current() first. GL can hand a
// deleted name out again, so the device's cache must not go on trusting it.
Program::~Program() {
  if (name != 0) {
    dev->ctx->make_current();
    glDeleteProgram(name);
    dev->cache.forget();
  }
}

}  // namespace detail

namespace {

// Used for messages only; a value that is not exactly one of these stages, such as a mask of two,
// gives "?".
const char* stage_name(ShaderStage s) {
  switch (s) {
    // clang-format off
    case ShaderStage::Vertex: return "vertex";
    case ShaderStage::Fragment: return "fragment";
    case ShaderStage::Compute: return "compute";
    default: return "?";
      // clang-format on
  }
}

using detail::StageInput;

// Checks that a slot's resource is in the layout, of its kind and visible to the stage.
std::string check_slot(const detail::PipelineLayoutImpl& layout, const GlslSlot& s,
                       ShaderStage stage, bool& writes) {
  // A group index past the end and a group left empty both count as a missing binding, so the
  // caller needs a single null test.
  auto entry_of = [&](BindingRef r) -> const BindGroupLayoutEntry* {
    if (r.group >= layout.groups.size() || !layout.groups[r.group]) return nullptr;
    return layout.groups[r.group]->find(r.binding);
  };
  const auto* e = entry_of(s.resource);
  auto where = fmt::format("group {} binding {}", s.resource.group, s.resource.binding);
  if (e == nullptr) return where + " is not in the pipeline layout";
  // One common stage bit is enough. When vertex and fragment share a binding map, stage holds both
  // bits, and a binding visible to the fragment stage alone still passes.
  if (!any(e->visibility & stage)) return where + " is not visible to the stage";
  bool ok = false;
  switch (s.kind) {
    // Each case reads the part of the layout entry that belongs to the slot's kind; if that part
    // does not describe such a resource, ok stays false and the slot is refused below.
    case SlotKind::UniformBuffer:
      ok = e->buffer.type == BufferBindingType::Uniform;
      break;
    case SlotKind::StorageBuffer:
      ok = e->buffer.type == BufferBindingType::Storage ||
           e->buffer.type == BufferBindingType::ReadOnlyStorage;
      // The flag is only ever raised, never cleared, so one flag can be passed through the slots
      // of every stage. Read-only storage leaves it as it was.
      writes |= e->buffer.type == BufferBindingType::Storage;
      break;
    case SlotKind::Texture:
      ok = e->texture.sample_type != TextureSampleType::Undefined;
      break;
    case SlotKind::StorageTexture:
      ok = e->storage_texture.access != StorageTextureAccess::Undefined;
      // An undefined access raises the flag too, but ok is false in that case and the program is
      // given up.
      writes |= e->storage_texture.access != StorageTextureAccess::ReadOnly;
      break;
  }
  if (!ok) return where + " has another resource kind in the layout";
  // GL pairs a texture and its sampler on one unit, while the layout lists them as two bindings,
  // so the sampler has to be looked up separately.
  if (s.sampler) {
    const auto* se = entry_of(*s.sampler);
    if (se == nullptr || se->sampler.type == SamplerBindingType::Undefined) {
      return fmt::format("sampler at group {} binding {} is not in the pipeline layout",
                         s.sampler->group, s.sampler->binding);
    }
  }
  return {};
}

GLenum gl_stage(ShaderStage s) {
  switch (s) {
    // clang-format off
    case ShaderStage::Vertex: return GL_VERTEX_SHADER;
    case ShaderStage::Fragment: return GL_FRAGMENT_SHADER;
    default: return GL_COMPUTE_SHADER;
      // clang-format on
  }
}

// Reads the log of a program or of a shader; the flag must match the object, since GL has separate
// calls for the two.
std::string info_log(GLuint object, bool program) {
  GLint len = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len)
          : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
  // GL's length counts the closing NUL and is 0 when there is no log; at least one byte keeps the
  // buffer usable in both cases.
  std::string log(size_t(std::max(len, 1)), '\0');
  program ? glGetProgramInfoLog(object, len, nullptr, log.data())
          : glGetShaderInfoLog(object, len, nullptr, log.data());
  // Cuts the text at the first NUL; the loop after it drops trailing newlines and spaces, so that
  // the log fits at the end of a one-line message.
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
  return log;
}

// The GLSL of each stage: WGSL modules are emitted together so that their
// stages share one binding map; other modules compile stage by stage.
kelv_data::Result<std::vector<GlslStage>> stage_sources(std::span<const StageInput> stages) {
  // build_program() pairs result i with stages[i], so the sources must come out in the order of
  // the stages.
  std::vector<GlslStage> out;
  bool all_wgsl = true;
  for (const auto& in : stages) {
    const auto& m = *in.module->impl();
    // This loop looks at every module before anything is compiled, so an invalid second stage is
    // reported without compiling the first.
    if (!m.valid) {
      return std::unexpected(
          fmt::format("{} entry point \"{}\" of module \"{}\": the module is invalid",
                      stage_name(in.stage), *in.entry, m.label));
    }
    all_wgsl = all_wgsl && m.wgsl != nullptr;
  }
  if (all_wgsl) return detail::emit_wgsl(stages);
  for (const auto& in : stages) {
    const auto& m = *in.module->impl();
    // Reached when at least one module is not WGSL. A module without a compile function can then
    // only be a WGSL one, which has to be emitted together with its partner.
    if (!m.compile) return std::unexpected("WGSL and GLSL modules cannot be mixed in one pipeline");
    auto glsl = m.compile(*in.entry, in.stage, *in.constants);
    if (!glsl) {
      return std::unexpected(fmt::format("{} entry point \"{}\" of module \"{}\": {}",
                                         stage_name(in.stage), *in.entry, m.label, glsl.error()));
    }
    out.push_back(std::move(*glsl));
  }
  return out;
}

// Compiles and links the stages; checks their resources against the layout.
kelv_data::Result<std::shared_ptr<detail::Program>> build_program(
    detail::DeviceImpl& dev, const detail::PipelineLayoutImpl& layout,
    std::span<const StageInput> stages) {
  // On every early return this is the only owner, and the destructor deletes whatever GL program
  // has been made by then. The context must be current for the whole call.
  auto prog = std::make_shared<detail::Program>();
  prog->dev = dev.shared_from_this();
  std::vector<GLuint> shaders;
  // The shader objects do not belong to prog, so each failure from here to the link has to run
  // this. In "return cleanup(), ..." it runs before the error value is built.
  auto cleanup = [&] {
    for (GLuint s : shaders) glDeleteShader(s);
  };
  auto sources = stage_sources(stages);
  if (!sources) return std::unexpected(sources.error());
  ShaderStage all = ShaderStage::None;
  for (const auto& in : stages) all |= in.stage;
  for (size_t i = 0; i < stages.size(); ++i) {
    const auto& in = stages[i];
    const auto& glsl = (*sources)[i];
    auto what = fmt::format("{} entry point \"{}\" of module \"{}\"", stage_name(in.stage),
                            *in.entry, in.module->impl()->label);
    // A binding map shared by the stages (WGSL) is checked against all of them.
    ShaderStage seen_by = in.module->impl()->wgsl ? all : in.stage;
    for (const auto& s : glsl.slots) {
      // These checks also run when the program comes from the cache: slots and writes_storage are
      // filled in here, and the cached file holds neither. Running them before the compile also
      // makes a layout mistake cheap.
      if (auto e = check_slot(layout, s, seen_by, prog->writes_storage); !e.empty()) {
        return cleanup(), std::unexpected(fmt::format("{}: {}", what, e));
      }
      // Binding points belong to the whole program, so the stages' slots are merged into one list.
      // If both stages use uniform slot 0 for group 0 binding 0, one entry is kept; if the second
      // means group 1 binding 0, the build fails. Kinds are numbered apart, so uniform slot 0 and
      // texture slot 0 can live side by side.
      auto same = std::find_if(prog->slots.begin(), prog->slots.end(), [&](const GlslSlot& o) {
        return o.kind == s.kind && o.slot == s.slot;
      });
      if (same == prog->slots.end()) {
        prog->slots.push_back(s);
      } else if (!(same->resource == s.resource) || same->sampler != s.sampler) {
        return cleanup(),
               std::unexpected(fmt::format("{}: GL slot {} holds two resources", what, s.slot));
      }
    }
  }
  // A program linked from its cached binary needs no compile.
  std::vector<detail::ProgramSource> keyed;
  // The sources already contain their defines, so the same shader with other constants gets
  // another key and another cache file.
  for (size_t i = 0; i < stages.size(); ++i)
    keyed.push_back({gl_stage(stages[i].stage), (*sources)[i].source});
  // Without a cache the key is never used: the load is skipped and the store returns at once.
  const uint64_t key = dev.program_cache ? detail::program_key(dev, keyed) : 0;
  if (dev.program_cache) {
    // A program that failed to load its binary is thrown away and a new one made for the link
    // below. The name goes back to 0 because a compile error may return before that, and the
    // destructor would then delete the old name a second time.
    prog->name = glCreateProgram();
    if (detail::load_program_binary(dev, prog->name, key)) return prog;
    glDeleteProgram(prog->name);
    prog->name = 0;
  }
  for (size_t i = 0; i < stages.size(); ++i) {
    const auto& in = stages[i];
    const auto& glsl = (*sources)[i];
    auto what = fmt::format("{} entry point \"{}\" of module \"{}\"", stage_name(in.stage),
                            *in.entry, in.module->impl()->label);
    GLuint sh = glCreateShader(gl_stage(in.stage));
    // Listed before it is compiled, so that cleanup() also deletes a shader whose compile fails.
    shaders.push_back(sh);
    const char* text = glsl.source.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      // The log must be copied out first, because cleanup() deletes the shader it is read from.
      auto log = info_log(sh, false);
      return cleanup(), std::unexpected(fmt::format("{}: {}", what, log));
    }
  }
  prog->name = glCreateProgram();
  for (GLuint s : shaders) glAttachShader(prog->name, s);
  // The hint counts only for links made after it, so it has to precede glLinkProgram().
  if (dev.program_cache)
    glProgramParameteri(prog->name, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(prog->name);
  // A shader that is still attached is merely marked for deletion and lives as long as the
  // program; detaching lets cleanup() free it now. The linked program no longer needs it, and
  // neither does a failed one.
  for (GLuint s : shaders) glDetachShader(prog->name, s);
  cleanup();
  GLint ok = 0;
  glGetProgramiv(prog->name, GL_LINK_STATUS, &ok);
  if (!ok) return std::unexpected(fmt::format("link: {}", info_log(prog->name, true)));
  // Only a program that linked gets here, so no failed build reaches the cache. The call reports
  // nothing: a failed write just means compiling again next time.
  detail::store_program_binary(dev, prog->name, key);
  return prog;
}

// ---- vertex formats ----------------------------------------------------------------------

struct VertexFormatInfo {
  // Values per attribute, 1 to 4, each of the GL type below.
  GLint components;
  GLenum type;
  // Integers are scaled to 0..1 or -1..1 on their way to the shader: a Unorm8 value of 255 reads
  // as 1.0.
  bool normalized;
  // The shader sees whole numbers, which takes another GL call in make_vao(). No format in the
  // table sets both this and normalized.
  bool integer;
  // Size of the whole attribute, not of one component: Float32x3 has 12.
  uint32_t bytes;
};

VertexFormatInfo vertex_format(VertexFormat f) {
  using V = VertexFormat;
  switch (f) {
    // clang-format off
    case V::Uint8x2: return {2, GL_UNSIGNED_BYTE, false, true, 2};
    case V::Uint8x4: return {4, GL_UNSIGNED_BYTE, false, true, 4};
    case V::Sint8x2: return {2, GL_BYTE, false, true, 2};
    case V::Sint8x4: return {4, GL_BYTE, false, true, 4};
    case V::Unorm8x2: return {2, GL_UNSIGNED_BYTE, true, false, 2};
    case V::Unorm8x4: return {4, GL_UNSIGNED_BYTE, true, false, 4};
    case V::Snorm8x2: return {2, GL_BYTE, true, false, 2};
    case V::Snorm8x4: return {4, GL_BYTE, true, false, 4};
    case V::Uint16x2: return {2, GL_UNSIGNED_SHORT, false, true, 4};
    case V::Uint16x4: return {4, GL_UNSIGNED_SHORT, false, true, 8};
    case V::Sint16x2: return {2, GL_SHORT, false, true, 4};
    case V::Sint16x4: return {4, GL_SHORT, false, true, 8};
    case V::Unorm16x2: return {2, GL_UNSIGNED_SHORT, true, false, 4};
    case V::Unorm16x4: return {4, GL_UNSIGNED_SHORT, true, false, 8};
    case V::Snorm16x2: return {2, GL_SHORT, true, false, 4};
    case V::Snorm16x4: return {4, GL_SHORT, true, false, 8};
    case V::Float16x2: return {2, GL_HALF_FLOAT, false, false, 4};
    case V::Float16x4: return {4, GL_HALF_FLOAT, false, false, 8};
    case V::Float32: return {1, GL_FLOAT, false, false, 4};
    case V::Float32x2: return {2, GL_FLOAT, false, false, 8};
    case V::Float32x3: return {3, GL_FLOAT, false, false, 12};
    case V::Float32x4: return {4, GL_FLOAT, false, false, 16};
    case V::Uint32: return {1, GL_UNSIGNED_INT, false, true, 4};
    case V::Uint32x2: return {2, GL_UNSIGNED_INT, false, true, 8};
    case V::Uint32x3: return {3, GL_UNSIGNED_INT, false, true, 12};
    case V::Uint32x4: return {4, GL_UNSIGNED_INT, false, true, 16};
    case V::Sint32: return {1, GL_INT, false, true, 4};
    case V::Sint32x2: return {2, GL_INT, false, true, 8};
    case V::Sint32x3: return {3, GL_INT, false, true, 12};
    case V::Sint32x4: return {4, GL_INT, false, true, 16};
      // clang-format on
  }
  // A value that matches no case is treated as a single 4-byte float.
  return {1, GL_FLOAT, false, false, 4};
}

// Returns the first problem found as text, or an empty string when the layout is good; the other
// check functions answer the same way.
std::string check_vertex_buffers(const Limits& l, const std::vector<VertexBufferLayout>& bufs) {
  if (bufs.size() > l.max_vertex_buffers) {
    return fmt::format("{} vertex buffers exceed the limit {}", bufs.size(), l.max_vertex_buffers);
  }
  // Shared by all buffers, because shader locations are numbered across the whole pipeline. Its
  // size is the limit, so it also serves as the range check, which must come before the lookup.
  std::vector<bool> seen(l.max_vertex_attributes, false);
  for (size_t i = 0; i < bufs.size(); ++i) {
    const auto& b = bufs[i];
    if (b.array_stride % 4 != 0 || b.array_stride > l.max_vertex_buffer_array_stride) {
      return fmt::format("vertex buffer {}: stride {} is not a multiple of 4 up to {}", i,
                         b.array_stride, l.max_vertex_buffer_array_stride);
    }
    for (const auto& a : b.attributes) {
      uint32_t bytes = vertex_format(a.format).bytes;
      if (a.shader_location >= seen.size() || seen[a.shader_location]) {
        return fmt::format("vertex location {} is out of range or used twice", a.shader_location);
      }
      seen[a.shader_location] = true;
      if (a.offset % 4 != 0 && bytes >= 4) {
        return fmt::format("vertex location {}: offset {} is misaligned", a.shader_location,
                           a.offset);
      }
      // A stride of 0 gives no length to measure against, so the largest stride stands in. With
      // stride 16, a Float32x4 at offset 0 ends at 16 and fits, while a Float32x2 at offset 12
      // ends at 20 and is refused.
      uint64_t end = b.array_stride == 0 ? l.max_vertex_buffer_array_stride : b.array_stride;
      if (a.offset + bytes > end) {
        return fmt::format("vertex location {}: offset {} runs past the stride", a.shader_location,
                           a.offset);
      }
    }
  }
  return {};
}

// Makes no GL calls, so it can run before the context is made current. Once it passes, the caller
// may use the layout and the modules without testing them for null again.
std::string check_render(const detail::DeviceImpl& dev, const RenderPipelineDescriptor& d) {
  if (!d.layout || !d.layout.impl()->valid) return "the layout is invalid";
  if (!d.vertex.module) return "the vertex stage has no module";
  if (auto e = check_vertex_buffers(dev.limits, d.vertex.buffers); !e.empty()) return e;
  const auto& p = d.primitive;
  bool strip =
      p.topology == PrimitiveTopology::LineStrip || p.topology == PrimitiveTopology::TriangleStrip;
  // The strip index format decides which index value restarts a strip, so it has no meaning for
  // lists.
  if (p.strip_index_format != IndexFormat::Undefined && !strip) {
    return "a strip index format needs a strip topology";
  }
  if (p.unclipped_depth && !has(dev.features, Feature::DepthClipControl)) {
    return "unclipped depth needs the depth-clip-control feature";
  }
  if (d.depth_stencil) {
    const auto& ds = *d.depth_stencil;
    if (!format_info(ds.format).depth) {
      return fmt::format("depth format {} is not a depth format", format_name(ds.format));
    }
    bool triangles = p.topology == PrimitiveTopology::TriangleList ||
                     p.topology == PrimitiveTopology::TriangleStrip;
    // Only a bias that is not zero is refused; a line or point pipeline may carry the zero fields.
    if (!triangles && (ds.depth_bias != 0 || ds.depth_bias_slope_scale != 0)) {
      return "depth bias needs a triangle topology";
    }
  }
  const auto& ms = d.multisample;
  if (ms.count != 1 && ms.count != 2 && ms.count != 4 && ms.count != 8 && ms.count != 16) {
    return fmt::format("sample count {} is not supported", ms.count);
  }
  if (ms.alpha_to_coverage_enabled && ms.count == 1) return "alpha-to-coverage needs multisampling";
  if (!d.fragment) {
    // Without a fragment stage no colour is written, so depth is the only output the pipeline can
    // have.
    if (!d.depth_stencil) return "a pipeline without a fragment stage needs a depth format";
    return {};
  }
  const auto& f = *d.fragment;
  if (!f.module) return "the fragment stage has no module";
  if (f.targets.size() > dev.limits.max_color_attachments) return "too many colour targets";
  if (f.targets.empty() && !d.depth_stencil) return "the pipeline has no attachment";
  for (size_t i = 0; i < f.targets.size(); ++i) {
    const auto& t = f.targets[i];
    const auto& fi = format_info(t.format);
    if (fi.internal == 0 || fi.depth) {
      return fmt::format("colour target {}: format {} cannot be drawn to", i, fi.name);
    }
    if (t.blend && !fi.blendable) {
      return fmt::format("colour target {}: format {} cannot blend", i, fi.name);
    }
    if (any(t.write_mask & ~ColorWrite::All))
      return fmt::format("colour target {}: bad write mask", i);
    if (t.blend) {
      for (const auto* c : {&t.blend->color, &t.blend->alpha}) {
        bool minmax = c->operation == BlendOperation::Min || c->operation == BlendOperation::Max;
        // GL ignores the factors for min and max, so a blend asking for other factors would
        // silently not get them; it is refused instead.
        if (minmax && (c->src_factor != BlendFactor::One || c->dst_factor != BlendFactor::One)) {
          return fmt::format("colour target {}: min and max blends take factors one, one", i);
        }
      }
    }
  }
  return {};
}

GLenum gl_topology(PrimitiveTopology t) {
  switch (t) {
    // clang-format off
    case PrimitiveTopology::PointList: return GL_POINTS;
    case PrimitiveTopology::LineList: return GL_LINES;
    case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
    case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
    case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
      // clang-format on
  }
  return GL_TRIANGLES;
}

// Records the attribute formats and the slot each one reads from, but neither buffers nor strides.
// The calls name the vertex array directly, so the one currently bound stays bound. Slot i is the
// i-th buffer of the layout.
GLuint make_vao(const std::vector<VertexBufferLayout>& buffers) {
  GLuint vao = 0;
  glCreateVertexArrays(1, &vao);
  for (size_t i = 0; i < buffers.size(); ++i) {
    const auto& b = buffers[i];
    auto slot = GLuint(i);
    // Divisor 1 moves on to the next element once per instance, 0 once per vertex.
    glVertexArrayBindingDivisor(vao, slot, b.step_mode == VertexStepMode::Instance ? 1 : 0);
    for (const auto& a : b.attributes) {
      auto vf = vertex_format(a.format);
      GLuint loc = a.shader_location;
      glEnableVertexArrayAttrib(vao, loc);
      if (vf.integer) {
        glVertexArrayAttribIFormat(vao, loc, vf.components, vf.type, GLuint(a.offset));
      } else {
        glVertexArrayAttribFormat(vao, loc, vf.components, vf.type,
                                  vf.normalized ? GL_TRUE : GL_FALSE, GLuint(a.offset));
      }
      glVertexArrayAttribBinding(vao, loc, slot);
    }
  }
  return vao;
}

}  // namespace

namespace detail {

// Vertex arrays are not shared between GL contexts, so the device's own must be current. Deleting
// the bound one also resets the binding to 0, a change the state cache has to hear about. A
// pipeline that failed to build has vao 0 and skips all this.
RenderPipelineImpl::~RenderPipelineImpl() {
  if (vao != 0) {
    dev->ctx->make_current();
    glDeleteVertexArrays(1, &vao);
    dev->cache.forget();
  }
}

}  // namespace detail

// A failed creation still returns an object with an impl_, so both the pointer and its valid flag
// have to be tested.
bool RenderPipeline::built() const {
  return impl_ && impl_->valid;
}

bool ComputePipeline::built() const {
  return impl_ && impl_->valid;
}

// Runs check_render(), then build_program(), then makes the vertex array. A failure at any step is
// reported as a validation error and returns a pipeline whose built() is false.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  // Counts attempts, so a pipeline that fails below is included.
  ++impl_->created.pipelines;
  auto p = std::make_shared<detail::RenderPipelineImpl>();
  p->label = d.label;
  p->dev = impl_;
  auto fail = [&](std::string_view why) {
    impl_->validation("create render pipeline \"{}\": {}", d.label, why);
    return RenderPipeline(p);
  };
  if (auto e = check_render(*impl_, d); !e.empty()) return fail(e);
  impl_->ctx->make_current();
  // The stage inputs only point into d, which is fine because they are used no longer than
  // build_program() runs.
  std::vector<StageInput> stages = {
      {ShaderStage::Vertex, &d.vertex.module, &d.vertex.entry_point, &d.vertex.constants}};
  if (d.fragment) {
    stages.push_back({ShaderStage::Fragment, &d.fragment->module, &d.fragment->entry_point,
                      &d.fragment->constants});
  }
  auto prog = build_program(*impl_, *d.layout.impl(), stages);
  if (!prog) return fail(prog.error());
  p->program = *prog;
  p->layout = d.layout.impl();
  p->desc = d;
  // The linked program needs no module any more; clearing the copies keeps the pipeline from
  // holding on to the shader sources.
  p->desc.vertex.module = {};
  if (p->desc.fragment) p->desc.fragment->module = {};
  p->mode = gl_topology(d.primitive.topology);
  p->vao = make_vao(d.vertex.buffers);
  // The vertex array holds no strides, so they are kept here, in the same order as its slots. A
  // buffer without attributes still takes an entry, marked unused, so that the numbering does not
  // shift.
  for (const auto& b : d.vertex.buffers) {
    p->vertex_slots.push_back({.stride = b.array_stride, .used = !b.attributes.empty()});
  }
  if (!d.label.empty()) {
    glObjectLabel(GL_PROGRAM, p->program->name, GLsizei(d.label.size()), d.label.data());
  }
  // Set last, so that every earlier return leaves built() false.
  p->valid = true;
  return RenderPipeline(p);
}

// The same path as for a render pipeline, with a single stage and no vertex state; failures are
// reported and returned in the same way.
ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& d) const {
  ++impl_->created.pipelines;
  auto p = std::make_shared<detail::ComputePipelineImpl>();
  p->label = d.label;
  auto fail = [&](std::string_view why) {
    impl_->validation("create compute pipeline \"{}\": {}", d.label, why);
    return ComputePipeline(p);
  };
  if (!d.layout || !d.layout.impl()->valid) return fail("the layout is invalid");
  if (!d.compute.module) return fail("the compute stage has no module");
  impl_->ctx->make_current();
  // build_program() takes a list of stages, so the one local input is passed as a span of length
  // 1.
  StageInput stage{ShaderStage::Compute, &d.compute.module, &d.compute.entry_point,
                   &d.compute.constants};
  auto prog = build_program(*impl_, *d.layout.impl(), std::span(&stage, 1));
  if (!prog) return fail(prog.error());
  p->program = *prog;
  p->layout = d.layout.impl();
  p->valid = true;
  return ComputePipeline(p);
}

}  // namespace gpu
