// Bind group layouts, bind groups and pipeline layouts.

#include <algorithm>

#include "kelv-gpu/internal.hpp"

namespace gpu {

using detail::format_info;

namespace detail {

// Binary search, so entries must be sorted by binding; create_bind_group_layout sorts them before
// anything can look one up. With bindings 0, 2 and 5, a search for 3 stops at 5, the mismatch is
// noticed and the answer is null. The pointer refers into the vector and lasts only while entries
// is left unchanged.
const BindGroupLayoutEntry* BindGroupLayoutImpl::find(uint32_t binding) const {
  auto it =
      std::lower_bound(entries.begin(), entries.end(), binding,
                       [](const BindGroupLayoutEntry& e, uint32_t b) { return e.binding < b; });
  return it != entries.end() && it->binding == binding ? &*it : nullptr;
}

// Same search over the bound resources. It holds only once create_bind_group has sorted them,
// since they are first collected in the caller's order.
const BoundEntry* BindGroupImpl::find(uint32_t binding) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), binding,
                             [](const BoundEntry& e, uint32_t b) { return e.binding < b; });
  return it != entries.end() && it->binding == binding ? &*it : nullptr;
}

}  // namespace detail

namespace {

// Counts how many of the four kinds are in use; a kind is unused while its type, sample type or
// access is Undefined.
int kinds_set(const BindGroupLayoutEntry& e) {
  return int(e.buffer.type != BufferBindingType::Undefined) +
         int(e.sampler.type != SamplerBindingType::Undefined) +
         int(e.texture.sample_type != TextureSampleType::Undefined) +
         int(e.storage_texture.access != StorageTextureAccess::Undefined);
}

// Answers an empty string for a valid entry, otherwise the end of a sentence that the caller
// starts with "binding N".
std::string check_layout_entry(const BindGroupLayoutEntry& e) {
  // Refuses both an entry with no kind and one with several. The checks below, and the choice of
  // binder in create_bind_group, rely on exactly one being set.
  if (kinds_set(e) != 1) return "must declare exactly one resource kind";
  if (any(e.visibility & ~(ShaderStage::Vertex | ShaderStage::Fragment | ShaderStage::Compute))) {
    return "has an unknown stage";
  }
  bool vertex = has(e.visibility, ShaderStage::Vertex);
  if (e.buffer.type == BufferBindingType::Storage && vertex) {
    return "a read-write storage buffer cannot be visible to the vertex stage";
  }
  // Refusing the flag here is also why layout_key can leave it out of the key.
  if (e.buffer.has_dynamic_offset) return "dynamic offsets are not supported";
  if (e.storage_texture.access != StorageTextureAccess::Undefined) {
    const auto& fi = format_info(e.storage_texture.format);
    if (fi.internal == 0 || !fi.storage) {
      return fmt::format("format {} cannot be a storage texture", fi.name);
    }
    // Reading a storage texture in the vertex stage is allowed; only the access modes that can
    // write are refused, in line with the storage buffer rule above.
    if (vertex && e.storage_texture.access != StorageTextureAccess::ReadOnly) {
      return "a writable storage texture cannot be visible to the vertex stage";
    }
    auto d = e.storage_texture.view_dimension;
    if (d == TextureViewDimension::Cube || d == TextureViewDimension::CubeArray) {
      return "a storage texture cannot be a cube";
    }
  }
  if (e.texture.sample_type != TextureSampleType::Undefined && e.texture.multisampled) {
    if (e.texture.view_dimension != TextureViewDimension::D2) {
      return "a multisampled texture must be 2D";
    }
    // Multisampled textures are read sample by sample and never through a filtering sampler, so a
    // filterable type would promise something the shader cannot use.
    if (e.texture.sample_type == TextureSampleType::Float) {
      return "a multisampled texture cannot be filterable float";
    }
  }
  return {};
}

// Builds a text key from the binding, the visibility and the settings of all four kinds. The label
// is left out, so layouts that differ only by name get equal keys. The separators keep
// neighbouring numbers apart: 1,12 and 11,2 would otherwise both read 112.
std::string layout_key(const std::vector<BindGroupLayoutEntry>& entries) {
  std::string key;
  for (const auto& e : entries) {
    key +=
        fmt::format("{}:{}:{},{},{}:{},{},{}:{},{},{};", e.binding, uint32_t(e.visibility),
                    uint32_t(e.buffer.type), e.buffer.min_binding_size, uint32_t(e.sampler.type),
                    uint32_t(e.texture.sample_type), uint32_t(e.texture.view_dimension),
                    int(e.texture.multisampled), uint32_t(e.storage_texture.access),
                    uint32_t(e.storage_texture.format), uint32_t(e.storage_texture.view_dimension));
  }
  return key;
}

}  // namespace

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
  auto l = std::make_shared<detail::BindGroupLayoutImpl>();
  l->label = d.label;
  l->entries = d.entries;
  // Three things depend on this order: the duplicate check below, which compares neighbours only,
  // the binary search in find, and a key that does not change with the order the caller listed the
  // entries in.
  std::sort(l->entries.begin(), l->entries.end(),
            [](const auto& a, const auto& b) { return a.binding < b.binding; });
  for (size_t i = 0; i < l->entries.size(); ++i) {
    const auto& e = l->entries[i];
    std::string err = check_layout_entry(e);
    if (err.empty() && i > 0 && l->entries[i - 1].binding == e.binding) err = "is declared twice";
    // The limit is exclusive: with the default of 1000 the highest usable binding is 999.
    if (err.empty() && e.binding >= impl_->limits.max_bindings_per_bind_group) {
      err = "is beyond the binding limit";
    }
    if (!err.empty()) {
      impl_->validation("create bind group layout \"{}\": binding {} {}", d.label, e.binding, err);
      // Only the first problem is reported. The object goes back with valid still unset, which
      // create_bind_group and create_pipeline_layout test before they use a layout.
      return BindGroupLayout(l);
    }
  }
  l->key = layout_key(l->entries);
  l->valid = true;
  return BindGroupLayout(l);
}

namespace {

// Tells whether a view of format f may stand where the layout asks for the sample type want. The
// answer comes from the format table's flags alone.
bool sample_type_fits(TextureSampleType want, TextureFormat f) {
  const auto& fi = format_info(f);
  switch (want) {
    // clang-format off
    case TextureSampleType::Float: return fi.filterable;
    // Wider than Float: a format that can be filtered is accepted here too, as long as it is not
    // an integer one.
    case TextureSampleType::UnfilterableFloat: return !fi.integer;
    case TextureSampleType::Depth: return fi.depth;
    case TextureSampleType::Uint: return fi.integer;
    // clang-format on
    case TextureSampleType::Sint:
    case TextureSampleType::Undefined:
      return false;
  }
  return false;
}

// Checks one buffer range against the layout entry and the device limits. out is filled only after
// every check has passed, and an empty string means success. Any buffer type other than Uniform is
// held to the storage rules.
std::string bind_buffer(const detail::DeviceImpl& dev, const BindGroupLayoutEntry& le,
                        const BindGroupEntry& e, detail::BoundEntry& out) {
  if (!e.buffer) return "needs a buffer";
  const auto& b = *e.buffer.impl();
  if (!b.valid || b.destroyed) return fmt::format("buffer \"{}\" is invalid or destroyed", b.label);
  bool uniform = le.buffer.type == BufferBindingType::Uniform;
  if (!has(b.usage, uniform ? BufferUsage::Uniform : BufferUsage::Storage)) {
    return fmt::format("buffer \"{}\" lacks the {} usage", b.label,
                       uniform ? "UNIFORM" : "STORAGE");
  }
  uint64_t align = uniform ? dev.limits.min_uniform_buffer_offset_alignment
                           : dev.limits.min_storage_buffer_offset_alignment;
  if (e.offset % align != 0)
    return fmt::format("offset {} is not a multiple of {}", e.offset, align);
  // Must come before the subtractions below: the sizes are unsigned, so an offset past the end
  // would wrap to a huge remainder and let a bad range through. An offset equal to the size passes
  // here and is caught later if the range turns out empty.
  if (e.offset > b.size) return fmt::format("offset {} is past the buffer's end", e.offset);
  // WHOLE_SIZE means the rest of the buffer: for 1024 bytes and offset 256 the range becomes 768
  // bytes. The resolved number is what gets checked and stored.
  uint64_t size = e.size == WHOLE_SIZE ? b.size - e.offset : e.size;
  // Compared with the remainder rather than as offset + size, because that sum could overflow 64
  // bits for a very large size.
  if (size > b.size - e.offset) {
    return fmt::format("range {}+{} is outside buffer \"{}\" of {} bytes", e.offset, size, b.label,
                       b.size);
  }
  if (size == 0) return "the range is empty";
  uint64_t limit = uniform ? dev.limits.max_uniform_buffer_binding_size
                           : dev.limits.max_storage_buffer_binding_size;
  if (size > limit) return fmt::format("range size {} exceeds the limit {}", size, limit);
  if (!uniform && size % 4 != 0) return "a storage range size must be a multiple of 4";
  if (size < le.buffer.min_binding_size) return "the range is below the minimum binding size";
  out.buffer = e.buffer.impl();
  out.offset = e.offset;
  out.size = size;
  return {};
}

std::string bind_sampler(const BindGroupLayoutEntry& le, const BindGroupEntry& e,
                         detail::BoundEntry& out) {
  if (!e.sampler) return "needs a sampler";
  const auto& s = *e.sampler.impl();
  if (!s.valid) return fmt::format("sampler \"{}\" is invalid", s.label);
  bool comparison = s.desc.compare != CompareFunction::Undefined;
  // One linear filter among the three is enough to count as filtering, so a non-filtering slot
  // needs all of them to be nearest.
  bool filtering = s.desc.mag_filter == FilterMode::Linear ||
                   s.desc.min_filter == FilterMode::Linear ||
                   s.desc.mipmap_filter == MipmapFilterMode::Linear;
  switch (le.sampler.type) {
    case SamplerBindingType::Comparison:
      if (!comparison) return "needs a comparison sampler";
      break;
    case SamplerBindingType::NonFiltering:
      if (comparison || filtering) return "needs a non-filtering sampler";
      break;
    // A filtering slot also takes a sampler that is nearest throughout; only comparison samplers
    // are kept out.
    default:
      if (comparison) return "cannot take a comparison sampler";
  }
  out.sampler = e.sampler.impl();
  return {};
}

std::string bind_texture(const BindGroupLayoutEntry& le, const BindGroupEntry& e,
                         detail::BoundEntry& out) {
  if (!e.texture_view) return "needs a texture view";
  const auto& v = *e.texture_view.impl();
  // A view can outlive an explicit destroy of its texture, so both are tested. The order matters,
  // as the texture is looked at only when the view is valid.
  if (!v.valid || v.tex->destroyed) return "the texture view is invalid or destroyed";
  const auto& td = v.tex->desc;
  if (le.storage_texture.access != StorageTextureAccess::Undefined) {
    const auto& st = le.storage_texture;
    if (!has(td.usage, TextureUsage::StorageBinding)) return "the texture lacks STORAGE_BINDING";
    // The view's own format counts, not the texture's, since a view may reinterpret its texture,
    // for example as the sRGB twin.
    if (v.format != st.format) {
      return fmt::format("view format {} is not {}", format_name(v.format), format_name(st.format));
    }
    if (v.dimension != st.view_dimension) return "the view dimension differs from the layout's";
    if (v.mip_count != 1) return "a storage texture view must have one mip level";
  } else {
    const auto& tl = le.texture;
    if (!has(td.usage, TextureUsage::TextureBinding)) return "the texture lacks TEXTURE_BINDING";
    if (v.dimension != tl.view_dimension) return "the view dimension differs from the layout's";
    // Compares two yes/no facts: a texture with 4 samples fits only a multisampled slot, and one
    // with a single sample only a plain slot.
    if ((td.sample_count > 1) != tl.multisampled) {
      return tl.multisampled ? "needs a multisampled texture"
                             : "cannot take a multisampled texture";
    }
    if (!sample_type_fits(tl.sample_type, v.format)) {
      return fmt::format("format {} does not fit the sample type", format_name(v.format));
    }
  }
  out.view = e.texture_view.impl();
  return {};
}

}  // namespace

BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
  ++impl_->created.bind_groups;
  auto g = std::make_shared<detail::BindGroupImpl>();
  g->label = d.label;
  // Every refusal leaves through here: it reports the reason and returns the group with valid
  // still unset, possibly with some entries already collected.
  auto fail = [&](std::string_view why) {
    impl_->validation("create bind group \"{}\": {}", d.label, why);
    return BindGroup(g);
  };
  if (!d.layout || !d.layout.impl()->valid) return fail("the layout is invalid");
  g->layout = d.layout.impl();
  const auto& layout = *g->layout;
  // Equal counts, membership in the layout and no duplicates together prove that each layout
  // binding is filled exactly once, so no separate search for missing bindings is needed.
  if (d.entries.size() != layout.entries.size()) {
    return fail(
        fmt::format("{} entries for a layout of {}", d.entries.size(), layout.entries.size()));
  }
  for (const auto& e : d.entries) {
    const auto* le = layout.find(e.binding);
    if (le == nullptr) return fail(fmt::format("binding {} is not in the layout", e.binding));
    detail::BoundEntry out{.binding = e.binding};
    std::string err;
    if (le->buffer.type != BufferBindingType::Undefined) {
      err = bind_buffer(*impl_, *le, e, out);
    } else if (le->sampler.type != SamplerBindingType::Undefined) {
      err = bind_sampler(*le, e, out);
    } else {
      // Reached for both sampled and storage textures; bind_texture tells them apart by the
      // storage access.
      err = bind_texture(*le, e, out);
    }
    if (!err.empty()) return fail(fmt::format("binding {}: {}", e.binding, err));
    g->entries.push_back(std::move(out));
  }
  std::sort(g->entries.begin(), g->entries.end(),
            [](const auto& a, const auto& b) { return a.binding < b.binding; });
  // For a layout with bindings 0 and 1, entries 0 and 0 pass the count and the lookup; only this
  // comparison of sorted neighbours shows that 1 is missing.
  for (size_t i = 1; i < g->entries.size(); ++i) {
    if (g->entries[i].binding == g->entries[i - 1].binding) {
      return fail(fmt::format("binding {} is given twice", g->entries[i].binding));
    }
  }
  g->valid = true;
  return BindGroup(g);
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
  auto p = std::make_shared<detail::PipelineLayoutImpl>();
  p->label = d.label;
  if (d.bind_group_layouts.size() > impl_->limits.max_bind_groups) {
    impl_->validation("create pipeline layout \"{}\": {} groups exceed the limit {}", d.label,
                      d.bind_group_layouts.size(), impl_->limits.max_bind_groups);
    return PipelineLayout(p);
  }
  for (size_t i = 0; i < d.bind_group_layouts.size(); ++i) {
    const auto& l = d.bind_group_layouts[i];
    // An empty handle is allowed and skips the validity test, which would otherwise dereference
    // null.
    if (l && !l.impl()->valid) {
      impl_->validation("create pipeline layout \"{}\": group {} has an invalid layout", d.label,
                        i);
      return PipelineLayout(p);
    }
    // An empty handle is stored as null instead of being dropped, so that positions keep matching
    // group numbers: layouts A, none, B stay groups 0, 1 and 2. Code that walks groups has to
    // expect null.
    p->groups.push_back(l.impl());
  }
  p->valid = true;
  return PipelineLayout(p);
}

}  // namespace gpu
