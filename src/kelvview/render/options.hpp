#pragma once
// The renderer's graphics options: small enums with their display names and
// the words the command line and settings.cfg accept, and the anti-aliasing
// strength scale (a percent shown as one of four stops).
//
// Word matching: a word is accepted when it equals one of its value's words
// after folding ASCII A-Z to a-z; no other folding, no trimming.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvview::render {

enum class FogStyle : uint8_t { Classic, Enhanced, Volumetric };
enum class CarShading : uint8_t { Flat, Gouraud, Reflection };
enum class CarDetail : uint8_t { Low, Medium, High };
enum class GraphicsMode : uint8_t { Classic, Remaster };
enum class GrassLevel : uint8_t { Off, Short, Full, Ultra };
enum class LightShadows : uint8_t { Off, Headlights, All };
enum class ShadowQuality : uint8_t { Low, Medium, High, Ultra };
enum class Tonemap : uint8_t { Neutral, Aces, Agx };
enum class RenderAaKind : uint8_t { Off, Msaa, Ssaa };
enum class PostAaKind : uint8_t { Off, Fxaa, Smaa, Taa };

// Display names, in value order. Each is also an accepted word of its value.
inline constexpr std::array<std::string_view, 3> FOG_STYLE_NAMES = {"Classic", "Enhanced",
                                                                    "Volumetric"};
inline constexpr std::array<std::string_view, 3> CAR_SHADING_NAMES = {"Flat", "Gouraud",
                                                                      "Reflection"};
inline constexpr std::array<std::string_view, 3> CAR_DETAIL_NAMES = {"Low", "Medium", "High"};
inline constexpr std::array<std::string_view, 2> GRAPHICS_MODE_NAMES = {"Classic", "Remaster"};
inline constexpr std::array<std::string_view, 4> GRASS_LEVEL_NAMES = {"Off", "Short", "Full",
                                                                      "Ultra"};
inline constexpr std::array<std::string_view, 3> LIGHT_SHADOWS_NAMES = {"Off", "Headlights", "All"};
inline constexpr std::array<std::string_view, 4> SHADOW_QUALITY_NAMES = {"Low", "Medium", "High",
                                                                         "Ultra"};
inline constexpr std::array<std::string_view, 3> TONEMAP_NAMES = {"Neutral", "ACES", "AgX"};
inline constexpr std::array<std::string_view, 3> RENDER_AA_NAMES = {"Off", "MSAA", "SSAA"};
inline constexpr std::array<std::string_view, 4> POST_AA_NAMES = {"Off", "FXAA", "SMAA", "TAA"};

std::optional<FogStyle> parse_fog_style(std::string_view word);
std::optional<CarShading> parse_car_shading(std::string_view word);
std::optional<CarDetail> parse_car_detail(std::string_view word);
std::optional<GraphicsMode> look_parse(std::string_view word);
std::optional<GrassLevel> parse_grass_level(std::string_view word);
// "head" is accepted as a short form of "headlights".
std::optional<LightShadows> parse_light_shadows(std::string_view word);
std::optional<ShadowQuality> parse_shadow_quality(std::string_view word);
std::optional<Tonemap> parse_tonemap(std::string_view word);
std::optional<RenderAaKind> parse_render_aa(std::string_view word);
std::optional<PostAaKind> parse_post_aa(std::string_view word);

std::string_view name(RenderAaKind k);
std::string_view name(PostAaKind k);

// The strength scale: percents 0-24, 25-49, 50-74, 75-100 are the stops
// "2x", "4x", "8x", "16x"; a slider stop stores its AA_STOP_STRENGTH.
inline constexpr std::array<std::string_view, 4> AA_STOPS = {"2x", "4x", "8x", "16x"};
inline constexpr std::array<uint32_t, 4> AA_STOP_STRENGTH = {12, 37, 62, 87};

// Stop 0..3 of a percent (values above 100 count as 100).
uint32_t aa_stop(uint32_t percent);
// The stop's label, or "n/a" when the anti-aliasing kind is off.
std::string aa_stop_label(uint32_t percent, bool enabled);
// "2x".."16x" (either case of x) give their stop strength; an unsigned decimal
// (optional '+') gives that percent held to 100; anything else nothing.
std::optional<uint32_t> aa_factor_parse(std::string_view word);

}  // namespace kelvview::render
