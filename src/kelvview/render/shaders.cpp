/*
 * Finds embedded WGSL by name and turns it into the text or modules that pipelines are built from.
 * Every path goes through source(), so overrides are applied first and the token replacement of
 * depth_variant works on the patched text. Nothing is cached: each call looks up and patches
 * again.
 */
#include "kelvview/render/shaders.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "kelv-data/say.hpp"
#include "kelv-tune/wgsl.hpp"

namespace kelvview::render::shaders {
namespace {

// Plain text matching, so a token inside a longer word is replaced too. The search goes on after
// the inserted text, which is never scanned again. The token must not be empty, or the loop would
// not end.
void replace_all(std::string& text, std::string_view token, std::string_view with) {
  for (size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + with.size()))
    text.replace(at, token.size(), with);
}

}  // namespace

Source& Source::operator=(Source&& o) noexcept {
  if (this == &o) return *this;
  // Read before the move empties o.owned_. An owned text needs a new view into this object's
  // string, since a short string's characters move with the object.
  bool own = o.copied();
  owned_ = std::move(o.owned_);
  view_ = own ? std::string_view(owned_) : o.view_;
  o.view_ = {};
  return *this;
}

Source source(std::string_view name) {
  for (const File& f : files()) {
    if (f.name != name) continue;
    std::string scratch;
    std::string_view out = kelv_tune::wgsl::apply_overrides(f.name, f.text, scratch);
    // The same pointer and length mean nothing was patched, so the embedded text is used without a
    // copy. Otherwise out may point into scratch, which ends with this call, and is copied.
    if (out.data() == f.text.data() && out.size() == f.text.size()) return Source(f.text);
    return Source(std::string(out));
  }
  kelv_data::say::err("no shader file {}", name);
  std::abort();
}

std::string scene_source() {
  Source shader = source("shader.wgsl");
  Source paint = source("paint.wgsl");
  std::string out;
  out.reserve(shader.view().size() + 1 + paint.view().size());
  out += shader.view();
  // Keeps a last line without a line end from running into the first line of the paint text.
  out += '\n';
  out += paint.view();
  return out;
}

std::string depth_variant(std::string_view name, std::string_view text, bool multisampled) {
  std::string out(text);
  replace_all(out, "DEPTH_TEX",
              multisampled ? "texture_depth_multisampled_2d" : "texture_depth_2d");
  if (name == "vblur.wgsl") replace_all(out, "MAX_CARS", fmt::format("{}", VEL_MAX));
  return out;
}

std::array<gpu::ShaderModule, 2> depth_modules(const gpu::Device& device, std::string_view file,
                                               std::string_view label, std::array<bool, 2> flags) {
  std::array<gpu::ShaderModule, 2> out;
  for (size_t i = 0; i < 2; ++i) {
    Source src = source(file);
    out[i] = device.create_shader_module(
        {.label = std::string(label), .code = depth_variant(file, src.view(), flags[i])});
  }
  return out;
}

}  // namespace kelvview::render::shaders
