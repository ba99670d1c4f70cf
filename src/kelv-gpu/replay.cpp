// Runs recorded commands on GL. The only unit that draws; state changes go
// through the device's small cache of bound state so repeated binds cost nothing.

#include <chrono>

#include "kelv-gpu/internal.hpp"
#include "kelv-gpu/interrupt.hpp"

namespace gpu::detail {

namespace {

// Blend factors map one to one onto GL names. The switch has no default label, so a compiler that
// checks enum switches can point out a factor added later but not mapped here; a value outside the
// enum falls through to GL_ONE.
GLenum gl_blend_factor(BlendFactor f) {
  switch (f) {
    // clang-format off
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::Src: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return GL_DST_COLOR;
    case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturated: return GL_SRC_ALPHA_SATURATE;
    // Both constant factors read the colour set by glBlendColor. That colour is not part of the
    // pipeline: begin_render resets it to zero and CmdBlendConstant replaces it.
    case BlendFactor::Constant: return GL_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return GL_ONE_MINUS_CONSTANT_COLOR;
      // clang-format on
  }
  return GL_ONE;
}

// For Min and Max, GL ignores the blend factors, so whatever apply_render_state passes to
// glBlendFuncSeparatei has no effect on those two operations.
GLenum gl_blend_op(BlendOperation o) {
  switch (o) {
    // clang-format off
    case BlendOperation::Add: return GL_FUNC_ADD;
    case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min: return GL_MIN;
    case BlendOperation::Max: return GL_MAX;
      // clang-format on
  }
  return GL_FUNC_ADD;
}

void enable(GLenum cap, bool on) {
  on ? glEnable(cap) : glDisable(cap);
}

// Every access other than the two one-way modes becomes GL_READ_WRITE, the mode that permits both
// loads and stores.
GLenum image_access(StorageTextureAccess a) {
  switch (a) {
    // clang-format off
    case StorageTextureAccess::ReadOnly: return GL_READ_ONLY;
    case StorageTextureAccess::WriteOnly: return GL_WRITE_ONLY;
    default: return GL_READ_WRITE;
      // clang-format on
  }
}

// One vertex buffer slot as last set in the pass. A null buf marks a slot that was not set, which
// bind_vertex_buffers skips. The stride is absent because it belongs to the pipeline, not to the
// buffer binding.
struct VertexBinding {
  const BufferImpl* buf = nullptr;
  uint64_t offset = 0;
};

// Visitor that turns each command into GL calls. Pipelines, groups and buffers are only remembered
// when they are set; prepare_draw or a dispatch binds them later, once the program's slots are
// known. The raw pointers borrow from the command list, which must therefore outlive the replay.
// One object has to visit the whole list, since passes carry state from command to command.
class Replay {
 public:
  explicit Replay(DeviceImpl& d) : dev_(d), c_(d.cache) {}

  void operator()(const CmdBeginRender& cmd) { begin_render(cmd); }
  void operator()(const CmdEndRender&) { end_render(); }
  void operator()(const CmdBeginCompute&) { reset_pass_bindings(); }
  void operator()(const CmdEndCompute&) {
    // Storage writes of the pass become visible to every later use: vertex
    // pulls, indirect arguments, uniform reads, texture fetches and copies.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
  }
  // Nothing reaches GL here: prepare_draw applies the pipeline at the next draw, so a pipeline
  // replaced before any draw costs no state changes. The storage flag gathers over all pipelines
  // of the pass, because a later pipeline without storage writes must not cancel the barrier an
  // earlier one needs.
  void operator()(const CmdSetRenderPipeline& cmd) {
    render_ = cmd.p.get();
    bindings_dirty_ = true;
    vertex_dirty_ = true;
    pass_writes_storage_ |= render_->program->writes_storage;
  }
  void operator()(const CmdSetComputePipeline& cmd) {
    compute_ = cmd.p.get();
    // Compute has no other fixed state to apply, so the program goes in at once, unlike a render
    // pipeline. The change of c_.program is also how a later prepare_draw notices that the render
    // program has to come back.
    use_program(compute_->program->name);
    bindings_dirty_ = true;
  }
  void operator()(const CmdSetBindGroup& cmd) {
    groups_[cmd.index] = cmd.group.get();
    bindings_dirty_ = true;
  }
  void operator()(const CmdSetVertexBuffer& cmd) {
    // Slots past the end of the array are ignored. The offset is kept next to the buffer, since GL
    // takes both in one call together with the pipeline's stride.
    if (cmd.slot < vertex_.size()) vertex_[cmd.slot] = {cmd.buf.get(), cmd.offset};
    vertex_dirty_ = true;
  }
  void operator()(const CmdSetIndexBuffer& cmd) {
    index_ = cmd.buf.get();
    index_format_ = cmd.format;
    index_offset_ = cmd.offset;
    // The index buffer is part of the vertex array object in GL, so it shares the dirty flag of
    // the vertex buffers. Format and offset are not GL state; each indexed draw reads them from
    // here.
    vertex_dirty_ = true;
  }
  void operator()(const CmdViewport& v) {
    glViewportIndexedf(0, v.x, v.y, v.w, v.h);
    glDepthRangeIndexed(0, v.min_depth, v.max_depth);
  }
  void operator()(const CmdScissor& s) {
    // The test is switched on only when a scissor is set. begin_render and end_render switch it
    // off again, so a pass that sets none draws to the full attachment.
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(s.x), GLint(s.y), GLsizei(s.w), GLsizei(s.h));
  }
  void operator()(const CmdBlendConstant& b) {
    glBlendColor(float(b.c.r), float(b.c.g), float(b.c.b), float(b.c.a));
  }
  void operator()(const CmdDraw& d) {
    prepare_draw();
    if (!d.indexed) {
      glDrawArraysInstancedBaseInstance(render_->mode, GLint(d.first), GLsizei(d.count),
                                        GLsizei(d.instances), d.first_instance);
      return;
    }
    // GL wants a byte offset into the index buffer, while d.first counts indices. With 16-bit
    // indices, a buffer offset of 256 and first = 6, the draw starts at 256 + 6 * 2 = 268. The
    // width chosen here must agree with index_type().
    uint64_t unit = index_format_ == IndexFormat::Uint16 ? 2 : 4;
    auto at = reinterpret_cast<const void*>(uintptr_t(index_offset_ + d.first * unit));
    glDrawElementsInstancedBaseVertexBaseInstance(render_->mode, GLsizei(d.count), index_type(), at,
                                                  GLsizei(d.instances), d.base_vertex,
                                                  d.first_instance);
  }
  void operator()(const CmdDrawIndirect& d) {
    prepare_draw();
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, d.buf->name);
    // With a buffer bound to the indirect target, GL reads the pointer argument as a byte offset
    // into that buffer, hence the cast.
    auto at = reinterpret_cast<const void*>(uintptr_t(d.offset));
    if (d.indexed) {
      glDrawElementsIndirect(render_->mode, index_type(), at);
    } else {
      glDrawArraysIndirect(render_->mode, at);
    }
  }
  void operator()(const CmdDispatch& d) {
    // Each dispatch asks for its bindings again without looking at the dirty flag; slots that
    // already hold the right object are filtered out by the cache in the bind functions.
    bind_resources(*compute_->program, *compute_->layout);
    glDispatchCompute(d.x, d.y, d.z);
  }
  void operator()(const CmdDispatchIndirect& d) {
    bind_resources(*compute_->program, *compute_->layout);
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, d.buf->name);
    glDispatchComputeIndirect(GLintptr(d.offset));
  }
  void operator()(const CmdCopyBufferToBuffer& c) {
    glCopyNamedBufferSubData(c.src->name, c.dst->name, GLintptr(c.src_offset),
                             GLintptr(c.dst_offset), GLsizeiptr(c.size));
  }
  void operator()(const CmdCopyTextureBuffer& c) {
    GLenum target = c.to_buffer ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER;
    // While a buffer is bound to the pixel pack or unpack target, GL takes data pointers as
    // offsets into it, which is why the transfer gets nullptr. The target must be unbound
    // afterwards, or later uploads from client memory would have their pointers read as offsets
    // too.
    glBindBuffer(target, c.buf.buffer.impl()->name);
    uint64_t bytes = copy_bytes(c.buf.layout, c.size, format_info(c.tex.texture.format()).bytes);
    transfer_texture(c.tex, c.buf.layout, c.size, !c.to_buffer, nullptr, bytes);
    glBindBuffer(target, 0);
  }
  void operator()(const CmdCopyTextureToTexture& c) {
    const auto& s = *c.src.texture.impl();
    const auto& d = *c.dst.texture.impl();
    glCopyImageSubData(s.name, s.target, GLint(c.src.mip_level), GLint(c.src.origin.x),
                       GLint(c.src.origin.y), GLint(c.src.origin.z), d.name, d.target,
                       GLint(c.dst.mip_level), GLint(c.dst.origin.x), GLint(c.dst.origin.y),
                       GLint(c.dst.origin.z), GLsizei(c.size.width), GLsizei(c.size.height),
                       GLsizei(c.size.depth_or_array_layers));
  }
  void operator()(const CmdClearBuffer& c) {
    // A null data pointer makes GL fill the range with zeros. The one-byte format GL_R8UI leaves
    // offset and size free of any alignment beyond a single byte.
    glClearNamedBufferSubData(c.buf->name, GL_R8UI, GLintptr(c.offset), GLsizeiptr(c.size),
                              GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
  }
  void operator()(const CmdWriteTimestamp& c) {
    // The reference lets the query made on first use stay in the set, so writing the same index
    // again reuses the name instead of creating another.
    GLuint& name = c.set->names[c.index];
    if (name == 0) glGenQueries(1, &name);
    glQueryCounter(name, GL_TIMESTAMP);
    // The host clock is read when the command is replayed, whereas the GL query records when the
    // GPU gets there. The two values of one index are therefore from different clocks and
    // different moments.
    c.set->host_ns[c.index] = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
  }

 private:
  GLenum index_type() const {
    // Any format but Uint16 counts as 32-bit, matching the four-byte unit used for the offset in
    // the draw command.
    return index_format_ == IndexFormat::Uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  }

  // The cache is updated in the same expression as the GL call, so the two cannot drift apart. A
  // program bound elsewhere without going through the cache would make this test skip a bind that
  // is needed.
  void use_program(GLuint p) {
    if (c_.program != p) glUseProgram(c_.program = p);
  }

  // Bindings do not carry over between passes. This clears only what the commands have set; the GL
  // cache stays, so an object bound in the last pass and used again in this one is not bound
  // twice.
  void reset_pass_bindings() {
    render_ = nullptr;
    compute_ = nullptr;
    groups_ = {};
    vertex_ = {};
    index_ = nullptr;
    bindings_dirty_ = vertex_dirty_ = true;
    pass_writes_storage_ = false;
  }

  void begin_render(const CmdBeginRender& cmd) {
    reset_pass_bindings();
    // The command itself is kept, not a copy: end_render reads its store operations and size, and
    // apply_render_state its read-only depth flag.
    pass_ = &cmd;
    glCreateFramebuffers(1, &fbo_);
    const auto& d = cmd.desc;
    std::vector<GLenum> draw_buffers;
    for (size_t i = 0; i < d.color_attachments.size(); ++i) {
      auto att = GLenum(GL_COLOR_ATTACHMENT0 + i);
      // The attached name is the view's own texture, whose level 0 is the view's base level. That
      // is why the level is 0 even when the view starts at a deeper one.
      glNamedFramebufferTexture(fbo_, att, d.color_attachments[i].view.impl()->name, 0);
      draw_buffers.push_back(att);
    }
    if (d.depth_stencil_attachment) {
      glNamedFramebufferTexture(fbo_, GL_DEPTH_ATTACHMENT,
                                d.depth_stencil_attachment->view.impl()->name, 0);
    }
    // A pass with depth alone has no colour output, and says so with GL_NONE.
    if (draw_buffers.empty()) {
      glNamedFramebufferDrawBuffer(fbo_, GL_NONE);
    } else {
      glNamedFramebufferDrawBuffers(fbo_, GLsizei(draw_buffers.size()), draw_buffers.data());
    }
    GLenum status = glCheckNamedFramebufferStatus(fbo_, GL_DRAW_FRAMEBUFFER);
    // An incomplete framebuffer is reported with the pass label and the GL status in hex; the
    // replay then goes on with the next step.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      dev_.error(
          ErrorType::Internal,
          fmt::format("render pass \"{}\": framebuffer incomplete ({:#x})", d.label, status));
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // Clears obey the scissor and the write masks: open both first, and let
    // the next pipeline put its own masks back.
    glDisable(GL_SCISSOR_TEST);
    // Forgetting the pipeline state also matters for depth: the depth mask depends on whether this
    // pass is read-only, so even the same pipeline has to be applied afresh in each pass.
    c_.render_state = nullptr;
    for (size_t i = 0; i < d.color_attachments.size(); ++i) {
      const auto& a = d.color_attachments[i];
      if (a.load_op != LoadOp::Clear) continue;
      glColorMaski(GLuint(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      const auto& cv = a.clear_value;
      if (format_info(a.view.impl()->format).integer) {
        GLuint v[4] = {GLuint(cv.r), GLuint(cv.g), GLuint(cv.b), GLuint(cv.a)};
        glClearNamedFramebufferuiv(fbo_, GL_COLOR, GLint(i), v);
      } else {
        GLfloat v[4] = {float(cv.r), float(cv.g), float(cv.b), float(cv.a)};
        glClearNamedFramebufferfv(fbo_, GL_COLOR, GLint(i), v);
      }
    }
    // Read-only depth is never cleared, whatever its load operation says, and Definer uses the
    // same condition when it decides whether the attachment counts as written.
    if (d.depth_stencil_attachment && !d.depth_stencil_attachment->depth_read_only &&
        d.depth_stencil_attachment->depth_load_op == LoadOp::Clear) {
      glDepthMask(GL_TRUE);
      float v = d.depth_stencil_attachment->depth_clear_value;
      glClearNamedFramebufferfv(fbo_, GL_DEPTH, 0, &v);
    }
    // Viewport, depth range and blend constant outlive a pass in GL, so each pass starts from
    // fixed values: the whole attachment, depth 0 to 1, and a zero constant.
    glViewportIndexedf(0, 0, 0, float(cmd.size.width), float(cmd.size.height));
    glDepthRangeIndexed(0, 0, 1);
    glBlendColor(0, 0, 0, 0);
  }

  void end_render() {
    const auto& d = pass_->desc;
    // Blits to a framebuffer are cut by the scissor as well, so a scissor left by the last draw
    // would leave part of the resolve target untouched.
    glDisable(GL_SCISSOR_TEST);
    GLuint src = dev_.blit_fbo[0], dst = dev_.blit_fbo[1];
    std::vector<GLenum> discard;
    for (size_t i = 0; i < d.color_attachments.size(); ++i) {
      const auto& a = d.color_attachments[i];
      // Discards are only collected here. Invalidating at once would lose samples that the resolve
      // below still has to read, as with an attachment that is resolved and then dropped.
      if (a.store_op == StoreOp::Discard) discard.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
      if (!a.resolve_target) continue;
      glNamedFramebufferTexture(src, GL_COLOR_ATTACHMENT0, a.view.impl()->name, 0);
      glNamedFramebufferTexture(dst, GL_COLOR_ATTACHMENT0, a.resolve_target.impl()->name, 0);
      glNamedFramebufferReadBuffer(src, GL_COLOR_ATTACHMENT0);
      glNamedFramebufferDrawBuffer(dst, GL_COLOR_ATTACHMENT0);
      auto w = GLint(pass_->size.width), h = GLint(pass_->size.height);
      // Source and destination have the same size, as GL requires when a multisampled image is
      // resolved by a blit.
      glBlitNamedFramebuffer(src, dst, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      // The two blit framebuffers belong to the device and live on, so the textures are detached
      // to keep no attachment to them between passes.
      glNamedFramebufferTexture(src, GL_COLOR_ATTACHMENT0, 0, 0);
      glNamedFramebufferTexture(dst, GL_COLOR_ATTACHMENT0, 0, 0);
    }
    if (d.depth_stencil_attachment && !d.depth_stencil_attachment->depth_read_only &&
        d.depth_stencil_attachment->depth_store_op == StoreOp::Discard) {
      discard.push_back(GL_DEPTH_ATTACHMENT);
    }
    if (!discard.empty()) {
      glInvalidateNamedFramebufferData(fbo_, GLsizei(discard.size()), discard.data());
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    fbo_ = 0;
    // Shader storage writes are not made visible to later commands by GL on its own. The barrier
    // is paid for only when some pipeline of the pass declared such writes.
    if (pass_writes_storage_) glMemoryBarrier(GL_ALL_BARRIER_BITS);
    pass_ = nullptr;
  }

  // Applies the whole fixed state of a pipeline, or nothing beyond program and vertex array if the
  // same pipeline was applied last in this pass. It needs an open render pass, because the depth
  // mask is taken from both pipeline and pass.
  void apply_render_state(const RenderPipelineImpl& p) {
    const auto& d = p.desc;
    use_program(p.program->name);
    if (c_.vao != p.vao) glBindVertexArray(c_.vao = p.vao);
    if (c_.render_state == &p) return;
    c_.render_state = &p;
    const auto& pr = d.primitive;
    // With the fixed index, the largest value of the index type (0xFFFF or 0xFFFFFFFF) restarts a
    // strip. For lists the cap is off, so that value is an ordinary index.
    enable(GL_PRIMITIVE_RESTART_FIXED_INDEX, pr.topology == PrimitiveTopology::LineStrip ||
                                                 pr.topology == PrimitiveTopology::TriangleStrip);
    enable(GL_CULL_FACE, pr.cull_mode != CullMode::None);
    if (pr.cull_mode != CullMode::None) {
      glCullFace(pr.cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // With the upper-left clip origin GL still judges winding in clip space
    // (y up), as WebGPU does.
    glFrontFace(pr.front_face == FrontFace::Ccw ? GL_CCW : GL_CW);
    enable(GL_DEPTH_CLAMP, pr.unclipped_depth);
    const auto& ds = d.depth_stencil;
    // Disabling the depth test in GL also stops depth writes, so a pipeline without a depth state
    // needs no mask of its own.
    enable(GL_DEPTH_TEST, ds.has_value());
    bool bias = ds && (ds->depth_bias != 0 || ds->depth_bias_slope_scale != 0);
    enable(GL_POLYGON_OFFSET_FILL, bias);
    if (ds) {
      glDepthFunc(gl_compare(ds->depth_compare));
      bool read_only = pass_->desc.depth_stencil_attachment &&
                       pass_->desc.depth_stencil_attachment->depth_read_only;
      // A pass with read-only depth wins over the pipeline's wish to write.
      glDepthMask(ds->depth_write_enabled && !read_only ? GL_TRUE : GL_FALSE);
      // The clamp is passed on only where the device has the clamped call; elsewhere the bias is
      // applied without it.
      if (bias && dev_.polygon_offset_clamp) {
        glPolygonOffsetClamp(ds->depth_bias_slope_scale, float(ds->depth_bias),
                             ds->depth_bias_clamp);
      } else if (bias) {
        glPolygonOffset(ds->depth_bias_slope_scale, float(ds->depth_bias));
      }
    }
    const auto& ms = d.multisample;
    enable(GL_SAMPLE_MASK, ms.mask != 0xFFFFFFFF);
    glSampleMaski(0, ms.mask);
    enable(GL_SAMPLE_ALPHA_TO_COVERAGE, ms.alpha_to_coverage_enabled);
    // Without a fragment stage there are no colour targets, so masks and blending stay as they
    // are. The next pipeline that has targets sets both for each of its own.
    if (!d.fragment) return;
    const auto& targets = d.fragment->targets;
    for (size_t i = 0; i < targets.size(); ++i) {
      const auto& t = targets[i];
      auto n = GLuint(i);
      auto m = t.write_mask;
      glColorMaski(n, has(m, ColorWrite::Red), has(m, ColorWrite::Green), has(m, ColorWrite::Blue),
                   has(m, ColorWrite::Alpha));
      if (!t.blend) {
        glDisablei(GL_BLEND, n);
        continue;
      }
      glEnablei(GL_BLEND, n);
      const auto& b = *t.blend;
      glBlendEquationSeparatei(n, gl_blend_op(b.color.operation), gl_blend_op(b.alpha.operation));
      glBlendFuncSeparatei(n, gl_blend_factor(b.color.src_factor),
                           gl_blend_factor(b.color.dst_factor), gl_blend_factor(b.alpha.src_factor),
                           gl_blend_factor(b.alpha.dst_factor));
    }
  }

  void prepare_draw() {
    // This comparison has to come before apply_render_state, which updates the cache and would
    // make both sides equal. A change forces fresh bindings even with clean flags, since slots
    // belong to the program and vertex buffers to the pipeline's vertex array.
    bool changed = c_.render_state != render_ || c_.program != render_->program->name;
    apply_render_state(*render_);
    if (bindings_dirty_ || changed) bind_resources(*render_->program, *render_->layout);
    if (vertex_dirty_ || changed) bind_vertex_buffers();
  }

  // Buffers are attached to the pipeline's own vertex array, not to global state, so they have to
  // be repeated when the pipeline changes. Slots the pipeline does not declare are left alone.
  void bind_vertex_buffers() {
    vertex_dirty_ = false;
    const auto& slots = render_->vertex_slots;
    for (size_t i = 0; i < slots.size() && i < vertex_.size(); ++i) {
      if (vertex_[i].buf == nullptr) continue;
      glVertexArrayVertexBuffer(render_->vao, GLuint(i), vertex_[i].buf->name,
                                GLintptr(vertex_[i].offset), GLsizei(slots[i].stride));
    }
    if (index_ != nullptr) glVertexArrayElementBuffer(render_->vao, index_->name);
  }

  // Returns null for a group that is out of range or not set; otherwise the result is whatever the
  // group's lookup finds.
  const BoundEntry* entry(BindingRef r) const {
    if (r.group >= groups_.size() || groups_[r.group] == nullptr) return nullptr;
    return groups_[r.group]->find(r.binding);
  }

  // Binds a buffer range unless the slot already holds the same name, offset and size. Slots from
  // SLOT_CACHE upwards are not remembered and are bound every time. Uniform and storage buffers
  // pass separate caches, because GL numbers the slots of the two targets independently.
  void bind_range(GLenum target, std::array<BoundRange, SLOT_CACHE>& cache, uint32_t slot,
                  const BoundEntry& e) {
    BoundRange want{e.buffer->name, e.offset, e.size};
    if (slot < SLOT_CACHE) {
      if (cache[slot] == want) return;
      cache[slot] = want;
    }
    glBindBufferRange(target, slot, want.name, GLintptr(want.offset), GLsizeiptr(want.size));
  }

  // Texture and sampler are tracked apart, so one texture read through two samplers in turn costs
  // a sampler bind only.
  void bind_texture(uint32_t slot, GLuint tex, GLuint sampler) {
    if (slot >= SLOT_CACHE || c_.tex[slot] != tex) {
      glBindTextureUnit(slot, tex);
      if (slot < SLOT_CACHE) c_.tex[slot] = tex;
    }
    if (slot >= SLOT_CACHE || c_.sampler[slot] != sampler) {
      glBindSampler(slot, sampler);
      if (slot < SLOT_CACHE) c_.sampler[slot] = sampler;
    }
  }

  // Walks the slots the program really uses, not the entries of the groups, so resources the
  // shader does not touch cost no GL calls.
  void bind_resources(const Program& prog, const PipelineLayoutImpl& layout) {
    bindings_dirty_ = false;
    for (const auto& s : prog.slots) {
      const auto* e = entry(s.resource);
      if (e == nullptr) continue;  // validated at record time
      switch (s.kind) {
        case SlotKind::UniformBuffer:
          bind_range(GL_UNIFORM_BUFFER, c_.ubo, s.slot, *e);
          break;
        case SlotKind::StorageBuffer:
          bind_range(GL_SHADER_STORAGE_BUFFER, c_.ssbo, s.slot, *e);
          break;
        case SlotKind::Texture: {
          const auto* se = s.sampler ? entry(*s.sampler) : nullptr;
          // Sampler 0 tells GL to use the filters stored in the texture itself;
          // Texture::create_view sets those to nearest for exactly this case.
          bind_texture(s.slot, e->view->name, se && se->sampler ? se->sampler->name : 0);
          break;
        }
        case SlotKind::StorageTexture: {
          const auto& v = *e->view;
          if (s.slot < SLOT_CACHE && c_.image[s.slot] == v.name) break;
          if (s.slot < SLOT_CACHE) c_.image[s.slot] = v.name;
          const auto* le = layout.groups[s.resource.group]->find(s.resource.binding);
          // A plain 2D view binds its single image; any other target is bound layered, so the
          // shader can reach all its layers or slices. Level 0 is again the first level of the
          // view.
          GLboolean layered = v.target == GL_TEXTURE_2D ? GL_FALSE : GL_TRUE;
          glBindImageTexture(s.slot, v.name, 0, layered, 0,
                             image_access(le->storage_texture.access),
                             format_info(v.format).internal);
          break;
        }
      }
    }
  }

  DeviceImpl& dev_;
  GlCache& c_;
  const CmdBeginRender* pass_ = nullptr;
  GLuint fbo_ = 0;
  const RenderPipelineImpl* render_ = nullptr;
  const ComputePipelineImpl* compute_ = nullptr;
  std::array<const BindGroupImpl*, 4> groups_{};
  std::array<VertexBinding, 8> vertex_{};
  const BufferImpl* index_ = nullptr;
  IndexFormat index_format_ = IndexFormat::Undefined;
  uint64_t index_offset_ = 0;
  bool bindings_dirty_ = true;
  bool vertex_dirty_ = true;
  bool pass_writes_storage_ = false;
};

// Buffers and texture levels are cleared lazily (BufferImpl::define,
// TextureImpl::define): before a command runs, whatever it may read is
// cleared where it was never written, and what it writes whole counts as
// written.
struct Definer {
  // Takes the whole buffer even if a command uses a part, so no range has to be worked out per
  // draw. Null buffers are skipped.
  static void whole(const std::shared_ptr<BufferImpl>& b) {
    if (b) b->define_all();
  }
  // An attachment that the pass clears counts as written; one it loads or
  // resolves into is cleared first where it was never written.
  static void attachment(const TextureView& v, bool clears) {
    if (!v) return;
    const auto& view = *v.impl();
    auto& t = *view.tex;
    if (clears)
      t.writing(view.base_mip, {0, 0, view.base_layer},
                {t.width_at(view.base_mip), t.height_at(view.base_mip), view.layer_count});
    else
      t.define(view.base_mip, view.base_layer, view.layer_count);
  }

  void operator()(const CmdBeginRender& c) const {
    for (const auto& a : c.desc.color_attachments) {
      attachment(a.view, a.load_op == LoadOp::Clear);
      // A resolve overwrites its target, but it is treated like a loaded attachment and cleared
      // first where it was never written.
      attachment(a.resolve_target, false);
    }
    if (const auto& d = c.desc.depth_stencil_attachment)
      attachment(d->view, !d->depth_read_only && d->depth_load_op == LoadOp::Clear);
  }
  // Runs when the group is set, before any draw or dispatch can use it. Storage resources are
  // included: which parts a shader writes is not tracked, so everything is defined beforehand and
  // counts as written from then on.
  void operator()(const CmdSetBindGroup& c) const {
    if (!c.group) return;
    for (const auto& e : c.group->entries) {
      whole(e.buffer);
      if (e.view) e.view->tex->define_all();
    }
  }
  void operator()(const CmdSetVertexBuffer& c) const { whole(c.buf); }
  void operator()(const CmdSetIndexBuffer& c) const { whole(c.buf); }
  void operator()(const CmdDrawIndirect& c) const { whole(c.buf); }
  void operator()(const CmdDispatchIndirect& c) const { whole(c.buf); }
  void operator()(const CmdClearBuffer& c) const { whole(c.buf); }
  // The target is defined whole too, because the copy may cover only a part of it and the rest
  // must read as zero.
  void operator()(const CmdCopyBufferToBuffer& c) const {
    whole(c.src);
    whole(c.dst);
  }
  void operator()(const CmdCopyTextureBuffer& c) const {
    if (c.buf.buffer) c.buf.buffer.impl()->define_all();
    if (!c.tex.texture) return;
    auto& t = *c.tex.texture.impl();
    if (c.to_buffer)
      t.define_all();
    else
      t.writing(c.tex.mip_level, c.tex.origin, c.size);
  }
  // The source is defined on all its levels. The target goes through writing(), so a level the
  // copy covers fully is not cleared first.
  void operator()(const CmdCopyTextureToTexture& c) const {
    if (c.src.texture) c.src.texture.impl()->define_all();
    if (!c.dst.texture) return;
    c.dst.texture.impl()->writing(c.dst.mip_level, c.dst.origin, c.size);
  }
  // Commands with nothing to define end here. Overload resolution prefers the exact non-template
  // functions above, so a new command that reads memory needs its own overload or it silently
  // lands in this one.
  template <typename C>
  void operator()(const C&) const {}
};

}  // namespace

// Replays the list in order on the calling thread. For each command the Definer goes first, since
// its clears must reach GL ahead of the command that reads the memory.
void DeviceImpl::execute(const std::vector<Command>& cmds) {
  ctx->make_current();
  Replay replay(*this);
  for (const auto& c : cmds) {
    const bool pass_starts =
        std::holds_alternative<CmdBeginRender>(c) || std::holds_alternative<CmdBeginCompute>(c);
    // The interrupt is asked only where a pass begins, so a started pass is not cut in the middle.
    // Once it returns true, the rest of the list is dropped, copies included; what was already
    // issued stays issued.
    if (pass_starts && interrupt && interrupt()) return;
    std::visit(Definer{}, c);
    std::visit(replay, c);
  }
}

}  // namespace gpu::detail

namespace gpu {

// Replaces the earlier callback. An empty function turns the check off, as execute tests it before
// calling.
void set_interrupt(const Device& device, std::function<bool()> stop) {
  device.impl()->interrupt = std::move(stop);
}

}  // namespace gpu
