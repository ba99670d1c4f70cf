// WGSL shader modules: the text is handed to the WGSL compiler, which answers
// GLSL per entry point with its binding map.

#include "kelv-gpu/internal.hpp"

namespace gpu {

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& d) const {
  auto m = std::make_shared<detail::ShaderModuleImpl>();
  m->label = d.label;
  impl_->validation("create shader module \"{}\": no WGSL compiler is built in", d.label);
  return ShaderModule(m);
}

}  // namespace gpu
