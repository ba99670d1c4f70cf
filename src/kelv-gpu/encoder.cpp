// Command recording: every call is validated here, then appended to the
// encoder's list; the list runs on GL at Queue::submit.

#include "kelv-gpu/internal.hpp"

namespace gpu {

using detail::format_info;

// All recording state sits in one shared EncoderImpl. The pass encoders made from it later hold
// the same pointer, so the open pass, the failure flag and the command list are common to every
// handle.
CommandEncoder Device::create_command_encoder(const CommandEncoderDescriptor& d) const {
  auto e = std::make_shared<detail::EncoderImpl>();
  e->dev = impl_;
  e->label = d.label;
  return CommandEncoder(e);
}

namespace {

// An encoder that can take a command outside any pass.
bool open_outside_pass(detail::EncoderImpl& e, std::string_view what) {
  // The comma expression records the error, then yields false. Finished is tested first, so an
  // encoder that was finished with a pass still open reports the finish rather than the pass.
  if (e.finished) return e.fail("{} after finish", what), false;
  if (e.pass.kind != detail::PassState::None) return e.fail("{} inside a pass", what), false;
  return true;
}

// Guards the pass methods. A null encoder is refused silently because there is nowhere to record
// an error; a wrong pass kind is recorded. With no new pass begun, a handle used after end() fails
// here, since end() resets the pass state.
bool in_pass(detail::EncoderImpl* e, detail::PassState::Kind kind, std::string_view what) {
  if (e == nullptr) return false;
  if (e->pass.kind != kind) return e->fail("{} outside its pass", what), false;
  return true;
}

// Returns the reason a view cannot be an attachment, or an empty string when it can. The depth
// flag says which slot the view is meant for, so one function serves colour, resolve and depth
// views.
std::string check_attachment_view(const TextureView& v, bool depth) {
  if (!v) return "no view";
  const auto& vi = *v.impl();
  // Validity is tested first so that the short circuit keeps the texture pointer of an invalid
  // view from being followed.
  if (!vi.valid || vi.tex->destroyed) return "the view is invalid or its texture destroyed";
  if (!has(vi.tex->desc.usage, TextureUsage::RenderAttachment)) {
    return fmt::format("texture \"{}\" lacks RENDER_ATTACHMENT", vi.tex->label);
  }
  // A view that covers one layer of an array texture passes. The single mip level matters to
  // view_size, which measures the base mip only.
  if (vi.dimension != TextureViewDimension::D2 || vi.mip_count != 1 || vi.layer_count != 1) {
    return "an attachment view must be 2D with one mip level and one layer";
  }
  // Works both ways: a depth format is refused in a colour slot, and a colour format in the depth
  // slot.
  if (format_info(vi.format).depth != depth) {
    return fmt::format("format {} does not fit the attachment", format_name(vi.format));
  }
  return {};
}

// Measures the mip that will be drawn into, not the whole texture: a 256x128 texture viewed at
// base mip 2 gives 64x32.
Extent3D view_size(const detail::TextureViewImpl& v) {
  return {v.tex->width_at(v.base_mip), v.tex->height_at(v.base_mip), 1};
}

bool same_size(const Extent3D& a, const Extent3D& b) {
  return a.width == b.width && a.height == b.height;
}

}  // namespace

// Collects the pass state in a local and stores it in the encoder when the checks are over. A
// misplaced call returns a detached encoder and leaves any pass that is already open as it was.
RenderPassEncoder CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
  auto& e = *impl_;
  if (!open_outside_pass(e, "begin render pass")) return RenderPassEncoder();
  detail::PassState st;
  st.kind = detail::PassState::Render;
  std::optional<Extent3D> size;
  // Shared exit for a bad descriptor. The returned encoder is live, so later calls on it are still
  // checked, but against a state holding only the attachments accepted so far. No begin command is
  // recorded.
  auto fail = [&](std::string_view why) {
    e.fail("render pass \"{}\": {}", d.label, why);
    e.pass = st;  // keep the pass open so its end() pairs up
    return RenderPassEncoder(impl_);
  };
  // The first attachment sets the size and later ones must equal it. View sizes are compared, so
  // mip 1 of a 512x512 texture fits beside mip 0 of a 256x256 one.
  auto take_size = [&](const detail::TextureViewImpl& v) {
    Extent3D s = view_size(v);
    if (size && !same_size(*size, s)) return false;
    size = s;
    return true;
  };
  if (d.color_attachments.size() > e.dev->limits.max_color_attachments) {
    return fail("too many colour attachments");
  }
  // Stays empty until the first attachment supplies a sample count; colour and depth attachments
  // must then all agree with it.
  std::optional<uint32_t> samples;
  for (size_t i = 0; i < d.color_attachments.size(); ++i) {
    const auto& a = d.color_attachments[i];
    // A colour slot without a view is an error here, not a gap to be skipped.
    if (auto err = check_attachment_view(a.view, false); !err.empty()) {
      return fail(fmt::format("colour attachment {}: {}", i, err));
    }
    const auto& v = *a.view.impl();
    if (!take_size(v)) return fail("attachments differ in size");
    if (samples && *samples != v.tex->desc.sample_count)
      return fail("attachments differ in samples");
    samples = v.tex->desc.sample_count;
    if (format_info(v.format).integer && a.load_op == LoadOp::Clear) {
      // Integer targets clear with the value's integer part; allowed.
    }
    // A resolve target receives the single-sampled result of a multisampled view, so a 4-sample
    // view needs a 1-sample target of the same format and size.
    if (a.resolve_target) {
      if (auto err = check_attachment_view(a.resolve_target, false); !err.empty()) {
        return fail(fmt::format("resolve target {}: {}", i, err));
      }
      const auto& r = *a.resolve_target.impl();
      if (v.tex->desc.sample_count == 1) return fail("a resolve target needs a multisampled view");
      if (r.tex->desc.sample_count != 1) return fail("a resolve target must be single-sampled");
      if (r.format != v.format) return fail("a resolve target must have its view's format");
      if (!same_size(view_size(r), view_size(v))) return fail("a resolve target differs in size");
      // The pass writes the resolve target too, so it joins the list that check_groups uses to
      // refuse textures that are bound and written at once.
      st.written.push_back(r.tex.get());
    }
    // Slot order is kept because set_pipeline compares this list with the pipeline's targets
    // position by position.
    st.color_formats.push_back(v.format);
    st.written.push_back(v.tex.get());
  }
  if (d.depth_stencil_attachment) {
    const auto& a = *d.depth_stencil_attachment;
    if (auto err = check_attachment_view(a.view, true); !err.empty()) {
      return fail(fmt::format("depth attachment: {}", err));
    }
    const auto& v = *a.view.impl();
    if (!take_size(v)) return fail("attachments differ in size");
    if (samples && *samples != v.tex->desc.sample_count)
      return fail("attachments differ in samples");
    samples = v.tex->desc.sample_count;
    st.depth_format = v.format;
    st.depth_read_only = a.depth_read_only;
    // A read-only depth texture is left out of the written list. That is what lets a shader sample
    // it through a bind group while the same pass tests against it.
    if (a.depth_read_only) {
      st.read_only_depth = v.tex.get();
    } else {
      st.written.push_back(v.tex.get());
    }
  }
  // Size is still empty only when there was neither a colour nor a depth attachment; without one
  // there is nothing to size the pass by.
  if (!size) return fail("the pass has no attachment");
  st.samples = samples.value_or(1);
  // The whole state is replaced, so the pipeline, bind groups, vertex slots and index format of an
  // earlier pass do not carry over and must be set again.
  e.pass = st;
  e.cmds.push_back(detail::CmdBeginRender{.desc = d, .size = *size});
  return RenderPassEncoder(impl_);
}

ComputePassEncoder CommandEncoder::begin_compute_pass(const ComputePassDescriptor&) {
  auto& e = *impl_;
  if (!open_outside_pass(e, "begin compute pass")) return ComputePassEncoder();
  // Everything but the kind starts at its default. No attachments are listed as written, so the
  // write conflict test in check_groups finds nothing in a compute pass.
  e.pass = detail::PassState{.kind = detail::PassState::Compute};
  e.cmds.push_back(detail::CmdBeginCompute{});
  return ComputePassEncoder(impl_);
}

// ---- render pass ----------------------------------------------------------------------------

void RenderPassEncoder::set_pipeline(const RenderPipeline& p) {
  if (!in_pass(enc_.get(), detail::PassState::Render, "set pipeline")) return;
  auto& st = enc_->pass;
  if (!p || !p.impl()->valid) return enc_->fail("set pipeline: the pipeline is invalid");
  const auto& d = p.impl()->desc;
  // A pipeline without a fragment stage leaves this list empty, so it matches only a pass with no
  // colour attachments, such as a depth-only one.
  std::vector<TextureFormat> formats;
  if (d.fragment) {
    for (const auto& t : d.fragment->targets) formats.push_back(t.format);
  }
  // Undefined stands for no depth-stencil state, which lets the comparison below treat it like any
  // other format.
  auto depth = d.depth_stencil ? d.depth_stencil->format : TextureFormat::Undefined;
  if (formats != st.color_formats || depth != st.depth_format ||
      d.multisample.count != st.samples) {
    return enc_->fail("pipeline \"{}\" does not match the pass's attachments", p.impl()->label);
  }
  // Needed because a read-only depth texture may also be bound for sampling; a pipeline that
  // writes depth would change it while it is being read.
  if (st.depth_read_only && d.depth_stencil && d.depth_stencil->depth_write_enabled) {
    return enc_->fail("pipeline \"{}\" writes depth in a read-only depth pass", p.impl()->label);
  }
  // Kept for the checks at draw time. Bind groups and vertex buffers already set are not cleared,
  // so they survive a change of pipeline.
  st.render = p.impl();
  enc_->cmds.push_back(detail::CmdSetRenderPipeline{p.impl()});
}

namespace {

// Serves both pass kinds. Whether the group fits the pipeline is not tested here, because the
// pipeline may be set afterwards; check_groups does that at each draw or dispatch.
void set_group(detail::EncoderImpl* e, detail::PassState::Kind kind, uint32_t index,
               const BindGroup& g) {
  if (!in_pass(e, kind, "set bind group")) return;
  // Must come before the array access below. With a limit of 4, indices 0 to 3 pass and 4 fails.
  if (index >= e->dev->limits.max_bind_groups) return e->fail("bind group index {} too big", index);
  if (!g || !g.impl()->valid) return e->fail("set bind group {}: the group is invalid", index);
  e->pass.groups[index] = g.impl();
  e->cmds.push_back(detail::CmdSetBindGroup{index, g.impl()});
}

// Checks the groups a draw or dispatch will read; empty when all is well.
std::string check_groups(const detail::PassState& st, const detail::PipelineLayoutImpl& layout) {
  for (size_t i = 0; i < layout.groups.size(); ++i) {
    // An empty layout slot is a gap the pipeline does not use, so no group is needed there and one
    // that is set is ignored.
    if (!layout.groups[i]) continue;
    const auto& g = st.groups[i];
    if (!g) return fmt::format("bind group {} is not set", i);
    // Keys are compared rather than pointers, so a group built from a separate layout object with
    // an equal key is accepted.
    if (g->layout->key != layout.groups[i]->key) {
      return fmt::format("bind group {} (\"{}\") does not match the pipeline's layout", i,
                         g->label);
    }
    // Resources are looked at on every draw or dispatch, since one may have been destroyed after
    // its group was bound.
    for (const auto& en : g->entries) {
      if (en.buffer && en.buffer->destroyed)
        return fmt::format("bind group {} uses a destroyed buffer", i);
      if (!en.view) continue;
      const auto* t = en.view->tex.get();
      if (t->destroyed) return fmt::format("bind group {} uses a destroyed texture", i);
      // The match is by texture, not by view: sampling mip 0 while drawing into mip 1 of the same
      // texture is refused as well.
      if (std::find(st.written.begin(), st.written.end(), t) != st.written.end()) {
        return fmt::format("texture \"{}\" is bound in group {} while the pass draws into it",
                           t->label, i);
      }
    }
  }
  return {};
}

std::string check_indirect(const Buffer& b, uint64_t offset, uint64_t bytes) {
  if (!b || !b.impl()->valid || b.impl()->destroyed) return "the indirect buffer is invalid";
  if (!has(b.usage(), BufferUsage::Indirect)) return "the buffer lacks INDIRECT";
  // The offset is compared with the size before the subtraction, which would otherwise wrap. For
  // 16 bytes in a 64-byte buffer, offset 48 fits, 52 leaves only 12 bytes and fails, and 100 is
  // stopped before 64 - 100 is computed.
  if (offset % 4 != 0 || offset > b.size() || bytes > b.size() - offset) {
    return fmt::format("arguments at {} do not fit the buffer", offset);
  }
  return {};
}

}  // namespace

void RenderPassEncoder::set_bind_group(uint32_t index, const BindGroup& g) {
  set_group(enc_.get(), detail::PassState::Render, index, g);
}

void RenderPassEncoder::set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset,
                                          uint64_t) {
  if (!in_pass(enc_.get(), detail::PassState::Render, "set vertex buffer")) return;
  if (slot >= enc_->dev->limits.max_vertex_buffers)
    return enc_->fail("vertex slot {} too big", slot);
  if (!b || !b.impl()->valid) return enc_->fail("vertex slot {}: the buffer is invalid", slot);
  if (!has(b.usage(), BufferUsage::Vertex)) {
    return enc_->fail("buffer \"{}\" lacks VERTEX", b.impl()->label);
  }
  // An offset equal to the buffer size is accepted and leaves no bytes to read.
  if (offset % 4 != 0 || offset > b.size()) return enc_->fail("vertex offset {} is bad", offset);
  auto& set = enc_->pass.vertex_set;
  // The list grows on demand: setting slot 3 first gives three false entries and then a true one.
  // The limit check above bounds the growth.
  if (set.size() <= slot) set.resize(slot + 1, false);
  set[slot] = true;
  enc_->cmds.push_back(detail::CmdSetVertexBuffer{slot, b.impl(), offset});
}

void RenderPassEncoder::set_index_buffer(const Buffer& b, IndexFormat format, uint64_t offset,
                                         uint64_t) {
  if (!in_pass(enc_.get(), detail::PassState::Render, "set index buffer")) return;
  if (!b || !b.impl()->valid) return enc_->fail("set index buffer: the buffer is invalid");
  if (!has(b.usage(), BufferUsage::Index))
    return enc_->fail("buffer \"{}\" lacks INDEX", b.impl()->label);
  if (format == IndexFormat::Undefined) return enc_->fail("set index buffer: no format");
  // Undefined has been refused by now, so anything but Uint16 is 4 bytes wide. Offset 6 is fine
  // for 16-bit indices but fails for 32-bit ones, as 6 % 4 is 2.
  uint64_t unit = format == IndexFormat::Uint16 ? 2 : 4;
  if (offset % unit != 0 || offset > b.size()) return enc_->fail("index offset {} is bad", offset);
  // Doubles as the mark that an index buffer is set: ready_to_draw refuses an indexed draw while
  // it is Undefined.
  enc_->pass.index_format = format;
  enc_->cmds.push_back(detail::CmdSetIndexBuffer{b.impl(), format, offset});
}

void RenderPassEncoder::set_viewport(float x, float y, float w, float h, float mn, float mx) {
  if (!in_pass(enc_.get(), detail::PassState::Render, "set viewport")) return;
  // Written as a negated list of what must hold so that a NaN size or depth bound is refused: any
  // comparison with NaN is false. Equal depth bounds, such as 0.5..0.5, pass.
  if (!(w >= 0 && h >= 0 && mn >= 0 && mx <= 1 && mn <= mx)) {
    return enc_->fail("viewport {} {} {} {} depth {}..{} is invalid", x, y, w, h, mn, mx);
  }
  enc_->cmds.push_back(detail::CmdViewport{x, y, w, h, mn, mx});
}

void RenderPassEncoder::set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!in_pass(enc_.get(), detail::PassState::Render, "set scissor rect")) return;
  enc_->cmds.push_back(detail::CmdScissor{x, y, w, h});
}

void RenderPassEncoder::set_blend_constant(const Color& c) {
  if (!in_pass(enc_.get(), detail::PassState::Render, "set blend constant")) return;
  enc_->cmds.push_back(detail::CmdBlendConstant{c});
}

namespace {

// Pipeline, groups and buffers may be set in any order, so whether they fit together is decided
// here, at the draw. The pipeline test comes first because the later ones read its layout and
// vertex slots.
bool ready_to_draw(detail::EncoderImpl* e, bool indexed) {
  if (!in_pass(e, detail::PassState::Render, "draw")) return false;
  const auto& st = e->pass;
  if (!st.render) return e->fail("draw without a pipeline"), false;
  if (auto err = check_groups(st, *st.render->layout); !err.empty()) {
    return e->fail("draw with pipeline \"{}\": {}", st.render->label, err), false;
  }
  const auto& slots = st.render->vertex_slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    // The length is tested before the entry because vertex_set reaches only to the highest slot
    // set so far. If just slot 0 is set and the pipeline uses slot 2, index 2 is past the end and
    // counts as missing.
    if (slots[i].used && (i >= st.vertex_set.size() || !st.vertex_set[i])) {
      return e->fail("draw with pipeline \"{}\": vertex buffer {} is not set", st.render->label, i),
             false;
    }
  }
  if (indexed && st.index_format == IndexFormat::Undefined) {
    return e->fail("indexed draw without an index buffer"), false;
  }
  return true;
}

}  // namespace

void RenderPassEncoder::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                             uint32_t first_instance) {
  if (!ready_to_draw(enc_.get(), false)) return;
  // Plain and indexed draws share one command. The zero is the base vertex, which has no meaning
  // without indices, and the last field tells the two apart.
  enc_->cmds.push_back(
      detail::CmdDraw{vertex_count, instance_count, first_vertex, first_instance, 0, false});
}

void RenderPassEncoder::draw_indexed(uint32_t index_count, uint32_t instance_count,
                                     uint32_t first_index, int32_t base_vertex,
                                     uint32_t first_instance) {
  if (!ready_to_draw(enc_.get(), true)) return;
  enc_->cmds.push_back(
      detail::CmdDraw{index_count, instance_count, first_index, first_instance, base_vertex, true});
}

void RenderPassEncoder::draw_indirect(const Buffer& b, uint64_t offset) {
  if (!ready_to_draw(enc_.get(), false)) return;
  // 16 bytes hold four 32-bit values: vertex count, instance count, first vertex and first
  // instance.
  if (auto err = check_indirect(b, offset, 16); !err.empty())
    return enc_->fail("draw indirect: {}", err);
  enc_->cmds.push_back(detail::CmdDrawIndirect{b.impl(), offset, false});
}

void RenderPassEncoder::draw_indexed_indirect(const Buffer& b, uint64_t offset) {
  if (!ready_to_draw(enc_.get(), true)) return;
  // An indexed draw takes five 32-bit arguments, with the base vertex as the extra one, hence 20
  // bytes.
  if (auto err = check_indirect(b, offset, 20); !err.empty()) {
    return enc_->fail("draw indexed indirect: {}", err);
  }
  enc_->cmds.push_back(detail::CmdDrawIndirect{b.impl(), offset, true});
}

void RenderPassEncoder::end() {
  if (!in_pass(enc_.get(), detail::PassState::Render, "end render pass")) return;
  // Returns the encoder to the state outside any pass, which copies, a new pass and finish
  // require. It also drops the references the state held to the pipeline and groups.
  enc_->pass = {};
  enc_->cmds.push_back(detail::CmdEndRender{});
}

// ---- compute pass ---------------------------------------------------------------------------

void ComputePassEncoder::set_pipeline(const ComputePipeline& p) {
  if (!in_pass(enc_.get(), detail::PassState::Compute, "set pipeline")) return;
  if (!p || !p.impl()->valid) return enc_->fail("set pipeline: the compute pipeline is invalid");
  // There is no attachment match to make, unlike in the render version; the layout is compared
  // with the groups at dispatch.
  enc_->pass.compute = p.impl();
  enc_->cmds.push_back(detail::CmdSetComputePipeline{p.impl()});
}

void ComputePassEncoder::set_bind_group(uint32_t index, const BindGroup& g) {
  set_group(enc_.get(), detail::PassState::Compute, index, g);
}

namespace {

bool ready_to_dispatch(detail::EncoderImpl* e) {
  if (!in_pass(e, detail::PassState::Compute, "dispatch")) return false;
  const auto& st = e->pass;
  if (!st.compute) return e->fail("dispatch without a pipeline"), false;
  if (auto err = check_groups(st, *st.compute->layout); !err.empty()) {
    return e->fail("dispatch with pipeline \"{}\": {}", st.compute->label, err), false;
  }
  return true;
}

}  // namespace

void ComputePassEncoder::dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z) {
  if (!ready_to_dispatch(enc_.get())) return;
  uint32_t limit = enc_->dev->limits.max_compute_workgroups_per_dimension;
  // The limit itself is allowed, and so is a count of zero.
  if (x > limit || y > limit || z > limit) {
    return enc_->fail("dispatch {}x{}x{} exceeds {} per dimension", x, y, z, limit);
  }
  enc_->cmds.push_back(detail::CmdDispatch{x, y, z});
}

void ComputePassEncoder::dispatch_workgroups_indirect(const Buffer& b, uint64_t offset) {
  if (!ready_to_dispatch(enc_.get())) return;
  // Three 32-bit workgroup counts take 12 bytes. They are read from the buffer when the command
  // runs, so the per-dimension limit cannot be tested at this point.
  if (auto err = check_indirect(b, offset, 12); !err.empty())
    return enc_->fail("dispatch indirect: {}", err);
  enc_->cmds.push_back(detail::CmdDispatchIndirect{b.impl(), offset});
}

void ComputePassEncoder::end() {
  if (!in_pass(enc_.get(), detail::PassState::Compute, "end compute pass")) return;
  enc_->pass = {};
  enc_->cmds.push_back(detail::CmdEndCompute{});
}

// ---- copies --------------------------------------------------------------------------------

namespace {

// Used for copies and clears, with need being either CopySrc or CopyDst; the message names
// COPY_DST for anything other than CopySrc.
std::string check_buffer_range(const Buffer& b, BufferUsage need, uint64_t offset, uint64_t size) {
  if (!b || !b.impl()->valid || b.impl()->destroyed) return "a buffer is invalid or destroyed";
  if (!has(b.usage(), need)) {
    return fmt::format("buffer \"{}\" lacks {}", b.impl()->label,
                       need == BufferUsage::CopySrc ? "COPY_SRC" : "COPY_DST");
  }
  // Split in two so that offset + size is never formed and cannot overflow. In a 256-byte buffer,
  // 200+100 fails because only 56 bytes remain, while a zero size at offset 256 passes.
  if (offset > b.size() || size > b.size() - offset) {
    return fmt::format("range {}+{} is outside buffer \"{}\" of {} bytes", offset, size,
                       b.impl()->label, b.size());
  }
  return {};
}

}  // namespace

void CommandEncoder::copy_buffer_to_buffer(const Buffer& src, uint64_t src_offset,
                                           const Buffer& dst, uint64_t dst_offset, uint64_t size) {
  auto& e = *impl_;
  if (!open_outside_pass(e, "copy buffer to buffer")) return;
  std::string err = check_buffer_range(src, BufferUsage::CopySrc, src_offset, size);
  // Each check runs only while no error has been found, so the first problem is the one reported
  // and later checks can rely on what earlier ones established.
  if (err.empty()) err = check_buffer_range(dst, BufferUsage::CopyDst, dst_offset, size);
  if (err.empty() && (src_offset % 4 || dst_offset % 4 || size % 4))
    err = "offsets and size must be multiples of 4";
  // Copies within one buffer are refused even when the two ranges do not overlap.
  if (err.empty() && src == dst) err = "source and destination are the same buffer";
  if (!err.empty()) return e.fail("copy buffer to buffer: {}", err);
  e.cmds.push_back(
      detail::CmdCopyBufferToBuffer{src.impl(), dst.impl(), src_offset, dst_offset, size});
}

namespace {

// Handles both directions: t is the texture side and b the buffer side whichever way the data
// flows, and to_buffer picks the usages required of each.
void texture_buffer_copy(detail::EncoderImpl& e, const ImageCopyTexture& t,
                         const ImageCopyBuffer& b, const Extent3D& size, bool to_buffer) {
  const char* what = to_buffer ? "copy texture to buffer" : "copy buffer to texture";
  if (!open_outside_pass(e, what)) return;
  std::string err = detail::check_texture_copy(t, size);
  auto tex_need = to_buffer ? TextureUsage::CopySrc : TextureUsage::CopyDst;
  if (err.empty() && !has(t.texture.usage(), tex_need)) err = "the texture lacks the copy usage";
  if (err.empty() && t.texture.sample_count() != 1) err = "a multisampled texture cannot be copied";
  auto buf_need = to_buffer ? BufferUsage::CopyDst : BufferUsage::CopySrc;
  // The empty range makes this a test of validity and usage alone. How many bytes are touched
  // depends on the row layout, which check_buffer_layout measures against the buffer size next.
  if (err.empty()) err = check_buffer_range(b.buffer, buf_need, 0, 0);
  if (err.empty()) {
    err = detail::check_buffer_layout(b.layout, size, format_info(t.texture.format()).bytes,
                                      b.buffer.size(), true);
  }
  if (!err.empty()) return e.fail("{}: {}", what, err);
  e.cmds.push_back(detail::CmdCopyTextureBuffer{t, b, size, to_buffer});
}

}  // namespace

void CommandEncoder::copy_texture_to_buffer(const ImageCopyTexture& src, const ImageCopyBuffer& dst,
                                            const Extent3D& size) {
  texture_buffer_copy(*impl_, src, dst, size, true);
}

void CommandEncoder::copy_buffer_to_texture(const ImageCopyBuffer& src, const ImageCopyTexture& dst,
                                            const Extent3D& size) {
  // The arguments change places because the helper takes the texture first, here the destination.
  texture_buffer_copy(*impl_, dst, src, size, false);
}

void CommandEncoder::copy_texture_to_texture(const ImageCopyTexture& src,
                                             const ImageCopyTexture& dst, const Extent3D& size) {
  auto& e = *impl_;
  if (!open_outside_pass(e, "copy texture to texture")) return;
  std::string err = detail::check_texture_copy(src, size);
  if (err.empty()) err = detail::check_texture_copy(dst, size);
  if (err.empty() && !has(src.texture.usage(), TextureUsage::CopySrc))
    err = "the source lacks COPY_SRC";
  if (err.empty() && !has(dst.texture.usage(), TextureUsage::CopyDst))
    err = "the destination lacks COPY_DST";
  if (err.empty()) {
    auto a = src.texture.format(), b = dst.texture.format();
    // Besides equal formats, a destination format that is the source format's view_twin is
    // accepted.
    if (a != b && format_info(a).view_twin != b) err = "the formats differ";
  }
  // The counts need only be equal, so this test lets a 4-sample to 4-sample copy through, whereas
  // copies to or from a buffer demand a single sample.
  if (err.empty() && src.texture.sample_count() != dst.texture.sample_count()) {
    err = "the sample counts differ";
  }
  if (!err.empty()) return e.fail("copy texture to texture: {}", err);
  e.cmds.push_back(detail::CmdCopyTextureToTexture{src, dst, size});
}

void CommandEncoder::clear_buffer(const Buffer& b, uint64_t offset, uint64_t size) {
  auto& e = *impl_;
  if (!open_outside_pass(e, "clear buffer")) return;
  // Turns the marker into a real byte count before the range check: offset 64 in a 256-byte buffer
  // gives 192. An offset past the end gives 0 instead of wrapping, and check_buffer_range then
  // reports the offset.
  if (b && size == WHOLE_SIZE) size = offset <= b.size() ? b.size() - offset : 0;
  std::string err = check_buffer_range(b, BufferUsage::CopyDst, offset, size);
  // Applies to a computed size too: clearing the whole rest of a 10-byte buffer from offset 4
  // leaves 6 bytes and fails.
  if (err.empty() && (offset % 4 || size % 4)) err = "offset and size must be multiples of 4";
  if (!err.empty()) return e.fail("clear buffer: {}", err);
  e.cmds.push_back(detail::CmdClearBuffer{b.impl(), offset, size});
}

void CommandEncoder::write_timestamp(const QuerySet& set, uint32_t index) {
  auto& e = *impl_;
  if (!open_outside_pass(e, "write timestamp")) return;
  std::string err;
  // The order matters: the set must be valid before its device and count are read. Slots count
  // from zero, so a set of 8 takes 0 to 7.
  if (!set || !set.impl()->valid) {
    err = "the query set is invalid";
  } else if (set.impl()->dev != e.dev) {
    err = "the query set belongs to another device";
  } else if (index >= set.count()) {
    err = fmt::format("slot {} is past the {} of query set \"{}\"", index, set.count(),
                      set.impl()->label);
  }
  if (!err.empty()) return e.fail("write timestamp: {}", err);
  e.cmds.push_back(detail::CmdWriteTimestamp{set.impl(), index});
}

CommandBuffer CommandEncoder::finish() {
  auto& e = *impl_;
  auto cb = std::make_shared<detail::CommandBufferImpl>();
  cb->dev = e.dev;
  // A second call records an error and hands back a fresh buffer without commands, since the first
  // call has already moved the list away.
  if (e.finished) {
    e.fail("finish called twice");
    return CommandBuffer(cb);
  }
  // Must precede the line that sets valid, so that an open pass makes the buffer invalid. Errors
  // recorded earlier surface there too, which is why the recording calls themselves return
  // nothing.
  if (e.pass.kind != detail::PassState::None) e.fail("finish with a pass still open");
  e.finished = true;
  cb->valid = !e.failed;
  cb->cmds = std::move(e.cmds);
  return CommandBuffer(cb);
}

}  // namespace gpu
