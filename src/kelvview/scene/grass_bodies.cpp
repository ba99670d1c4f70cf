// The grass bodies the scene load hands the grass build.
#include <fmt/format.h>

#include "kelvview/procgen/grass/grass.hpp"
#include "kelvview/scene/hooks.hpp"

namespace kelvview::scene {

namespace {

// The style's number indexes GRASS_NAMES and the textures are joined with "+", so two textures a
// and b read as the style's name followed by "a+b".
GrassBody body_of(const procgen::fill::GrassSpec& spec) {
  const auto rows = procgen::grass::Params::packed(spec);
  return {fmt::format("{} {}", procgen::fill::GRASS_NAMES[size_t(spec.style)],
                      fmt::join(spec.textures, "+")),
          std::vector<float>(rows.begin(), rows.end()), spec};
}

}  // namespace

std::vector<GrassBody> grass_bodies(const WorldFill& fill,
                                    const std::vector<std::string>& texture_names) {
  std::vector<GrassBody> out;
  if (fill.no_grass) return out;
  // One Grass record in the fill is enough to keep the automatic styles out; the two sources are
  // not mixed.
  if (!fill.grass.empty()) {
    for (const auto& g : fill.grass) out.push_back(body_of(g));
    return out;
  }
  // The order here is the order of the bodies in the result; a style with no matching textures
  // adds none.
  for (const auto style : {procgen::fill::GrassStyle::Meadow, procgen::fill::GrassStyle::Verge,
                           procgen::fill::GrassStyle::Patch})
    if (const auto spec = procgen::grass::tag_textures(style, texture_names))
      out.push_back(body_of(*spec));
  return out;
}

}  // namespace kelvview::scene
