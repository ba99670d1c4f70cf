/*
 * Turns words and numbers from settings text into typed values and applies the graphics lines to a
 * RemasterView. read_remaster_setting lower-cases the key once, then tries three tables (switches,
 * two-word choices, clamped percents) and after them a chain of keys with readers of their own;
 * the first match ends the search. A reader gives an empty optional for a value it cannot use,
 * which set_if turns into no change, yet the key still counts as taken. Table keys are compared
 * exactly, so they must be written in lower case.
 */
#include "kelvrun/game/settings_words.hpp"

#include <algorithm>
#include <array>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"

namespace kelvrun::front {

namespace num = kelv_data::num;
namespace render = kelvview::render;

std::optional<size_t> word_index(std::string_view text, std::span<const std::string_view> words) {
  for (size_t i = 0; i < words.size(); ++i)
    if (num::eq_ignore_ascii_case(text, words[i])) return i;
  return std::nullopt;
}

std::optional<uint32_t> samples_word(std::string_view text) {
  // Tested before the trimming below, which removes only a trailing x. "4x" becomes "4".
  if (num::eq_ignore_ascii_case(text, "off")) return 1;
  while (!text.empty() && (text.back() == 'x' || text.back() == 'X')) text.remove_suffix(1);
  auto n = num::parse_u32(text, true);
  if (!n) return std::nullopt;
  // Zero is raised to one, so "0" and "0x" mean the same as "off".
  return std::max<uint32_t>(*n, 1);
}

std::optional<Rgb> parse_number(std::string_view value, std::span<const std::string> rest) {
  std::array<uint8_t, 3> c = {0, 0, 0};
  // value itself plus at most two of rest, so a fourth number is ignored and "300" alone gives
  // {255, 0, 0}.
  const size_t count = 1 + std::min<size_t>(rest.size(), 2);
  for (size_t i = 0; i < count; ++i) {
    auto n = num::parse_i64(i == 0 ? value : std::string_view(rest[i - 1]), true);
    // One unreadable part drops the whole colour: "10 red 20" gives nothing, not a half-read
    // colour.
    if (!n) return std::nullopt;
    // The clamp has to come before the narrowing, which would otherwise wrap 300 to 44. Negative
    // numbers become 0.
    c[i] = uint8_t(std::clamp<int64_t>(*n, 0, 255));
  }
  return Rgb{c[0], c[1], c[2]};
}

std::optional<Resolution> parse_size(std::string_view text) {
  // The search is case-sensitive, unlike the word matching above, so "640X480" gives nothing.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = num::parse_u32(text.substr(0, x), true);
  auto h = num::parse_u32(text.substr(x + 1), true);
  if (!w || !h) return std::nullopt;
  return Resolution{*w, *h};
}

bool valid_frame_limit(bool is_number, int64_t value) {
  // value carries no meaning when the parse failed, so callers may pass anything there.
  if (!is_number) return false;
  return std::find(FRAME_LIMITS.begin(), FRAME_LIMITS.end(), value) != FRAME_LIMITS.end();
}

namespace {

using kelv_data::text::lower;

// Clamps in 64 bits before narrowing, so large or negative input cannot wrap. Needs 0 <= lo <= hi,
// with hi within uint32_t; std::clamp is undefined when hi is below lo.
uint32_t clamp_u32(int64_t n, int64_t lo, int64_t hi) {
  return uint32_t(std::clamp(n, lo, hi));
}

// The switches of the view, by lower-case key.
bool* view_switch(RemasterView& v, std::string_view k) {
  // A member pointer keeps the table independent of any one view; the pointer handed back points
  // into the caller's v and lives only as long as it.
  struct Row {
    std::string_view key;
    bool RemasterView::*field;
  };
  // The size must match the rows: a larger one would leave rows with an empty key and a null
  // member pointer. Two keys share dynamic_lights, so the last such line with a number wins.
  static constexpr std::array<Row, 23> ROWS = {{
      {"fog", &RemasterView::fog},
      {"halos", &RemasterView::halos},
      {"smoke", &RemasterView::smoke},
      {"sparks", &RemasterView::sparks},
      {"shadows", &RemasterView::shadows},
      {"skyimage", &RemasterView::sky_image},
      {"motionblur", &RemasterView::motion_blur},
      {"lensflares", &RemasterView::lens_flares},
      {"remasterhdr", &RemasterView::hdr},
      {"remastercarpaint", &RemasterView::car_paint},
      {"remasterpixelfog", &RemasterView::pixel_fog},
      {"remasterpixellight", &RemasterView::pixel_light},
      {"remasterdynamiclights", &RemasterView::dynamic_lights},
      {"dynamiclights", &RemasterView::dynamic_lights},
      {"remastersigns", &RemasterView::signs},
      {"remasterwater", &RemasterView::water},
      {"remasterwaterreflections", &RemasterView::water_reflections},
      {"remasterworldfill", &RemasterView::world_fill},
      {"remasterclearcoat", &RemasterView::clear_coat},
      {"remastertreemodels", &RemasterView::tree_models},
      {"remasterlocallight", &RemasterView::local_light},
      {"remastertexturepack", &RemasterView::texture_pack},
      {"remasterskyhdri", &RemasterView::sky_hdri},
  }};
  for (const Row& r : ROWS)
    if (r.key == k) return &(v.*r.field);
  return nullptr;
}

// The two-way choices (the second word sets the field), by lower-case key.
struct TwoWay {
  std::string_view key;
  bool RemasterView::*field;
  std::array<std::string_view, 2> words;
};
// Several of these sit beside a switch of similar name: "halos" writes halos, while
// "remasterhalos" writes smooth_halos. The two are stored independently.
constexpr std::array<TwoWay, 8> TWO_WAY = {{
    {"remasterhud", &RemasterView::modern_hud, {"Classic", "Modern"}},
    {"remastermenu", &RemasterView::modern_menu, {"Classic", "Modern"}},
    {"remastercarmodels", &RemasterView::generated_cars, {"Original", "Generated"}},
    {"remasterskidmarks", &RemasterView::detailed_skids, {"Classic", "Detailed"}},
    {"remastermotionblur", &RemasterView::velocity_blur, {"Classic", "Velocity"}},
    {"remasterhalos", &RemasterView::smooth_halos, {"Classic", "Smooth"}},
    {"remasterflares", &RemasterView::smooth_flares, {"Classic", "Smooth"}},
    {"remastershadows", &RemasterView::real_shadows, {"Classic", "Real"}},
}};

// The percents held to a range, by lower-case key.
struct Percent {
  std::string_view key;
  uint32_t RemasterView::*field;
  int64_t lo, hi;
};
// Out-of-range numbers are clamped, not refused: "remasterexposure 500" stores 200 and
// "remastergrain -3" stores 0.
constexpr std::array<Percent, 9> PERCENTS = {{
    {"remastercolourgrade", &RemasterView::colour_grade, 0, 100},
    {"remastervignette", &RemasterView::vignette, 0, 100},
    {"remastergrain", &RemasterView::grain, 0, 100},
    {"remasterbloom", &RemasterView::bloom, 0, 100},
    {"remasterssao", &RemasterView::ssao, 0, 100},
    {"remasterexposure", &RemasterView::exposure, 50, 200},
    {"remasterfogstrength", &RemasterView::fog_strength, 20, 200},
    {"remastergrassrange", &RemasterView::grass_range, 50, 250},
    {"remastercarloddistance", &RemasterView::car_lod_distance, 25, 400},
}};

// T is deduced from both arguments, so the parser must return an optional of exactly the field's
// type.
template <typename T>
void set_if(T& field, std::optional<T> v) {
  if (v) field = *v;
}

// Every value of the line that reads as an unsigned number; exactly eight
// shape the rev meter.
void read_rev_meter(RemasterView& v, std::string_view value, std::span<const std::string> rest) {
  std::array<uint32_t, 8> n{};
  size_t count = 0;
  auto take = [&](std::string_view tok) {
    auto x = num::parse_u32(tok, true);
    // Tokens that are not unsigned numbers are skipped without counting, so a stray word among
    // eight numbers does no harm.
    if (!x) return;
    // Counting goes on past the eighth number without storing it, so that a line of nine can be
    // told from a line of eight and refused.
    if (count < n.size()) n[count] = *x;
    ++count;
  };
  take(value);
  for (const std::string& t : rest) take(t);
  // v has not been touched up to here, so the meter takes all eight numbers or none.
  if (count != 8) return;
  constexpr std::array<uint32_t, 5> caps = {400, 400, 200, 400, 400};
  for (size_t i = 0; i < caps.size(); ++i) n[i] = std::min(n[i], caps[i]);
  // The last three have a lower bound as well: eight zeros are stored as 0 0 0 0 0 25 1 110.
  n[5] = std::clamp<uint32_t>(n[5], 25, 200);
  n[6] = std::clamp<uint32_t>(n[6], 1, 200);
  n[7] = std::clamp<uint32_t>(n[7], 110, 1000);
  v.rev_meter = n;
}

// A sample count as the old multisampling key wrote it.
void read_msaa(RemasterView& v, std::string_view value) {
  // Exactly "1" means eight samples here and must be caught before samples_word, which would read
  // it as one. "1x" does go through samples_word and turns the antialiasing off.
  auto count = value == "1" ? std::optional<uint32_t>(8) : samples_word(value);
  if (!count) return;
  switch (*count) {
    case 1:
      // Off writes a strength too, the same 62 as eight samples, so the result never depends on
      // the earlier strength.
      v.render_aa = render::RenderAaKind::Off, v.render_aa_strength = 62;
      break;
    case 2:
      v.render_aa = render::RenderAaKind::Msaa, v.render_aa_strength = 12;
      break;
    case 4:
      v.render_aa = render::RenderAaKind::Msaa, v.render_aa_strength = 37;
      break;
    case 8:
      v.render_aa = render::RenderAaKind::Msaa, v.render_aa_strength = 62;
      break;
    case 16:
      v.render_aa = render::RenderAaKind::Msaa, v.render_aa_strength = 87;
      break;
    // Other counts, such as 3 or 32, leave both the kind and the strength alone.
    default:
      break;
  }
}

}  // namespace

bool read_remaster_setting(RemasterView& v, std::string_view key_in, std::string_view value,
                           std::span<const std::string> rest) {
  const std::string k = lower(key_in);
  // Parsed once up front because the switches, the percents and several later keys use it; empty
  // when the value is a word.
  const std::optional<int64_t> n = num::parse_i64(value, true);

  if (bool* sw = view_switch(v, k)) {
    // Any number but 0 switches on, negative ones included; "fog yes" changes nothing.
    if (n) *sw = *n != 0;
    return true;
  }
  for (const TwoWay& t : TWO_WAY) {
    if (t.key != k) continue;
    // "sharp" is a further word for the modern HUD that the two-word table has no room for.
    if (k == "remasterhud" && num::eq_ignore_ascii_case(value, "sharp"))
      v.*t.field = true;
    else if (auto i = word_index(value, t.words))
      v.*t.field = *i == 1;
    return true;
  }
  for (const Percent& p : PERCENTS) {
    if (p.key != k) continue;
    if (n) v.*p.field = clamp_u32(*n, p.lo, p.hi);
    return true;
  }
  if (k == "cardetail") {
    set_if(v.car_detail, render::parse_car_detail(value));
  } else if (k == "carshading") {
    // This word sets two fields. The other shading words leave car_paint alone, so a later
    // "carshading" line does not undo it.
    if (num::eq_ignore_ascii_case(value, "enhanced")) {
      v.car_shading = render::CarShading::Reflection;
      v.car_paint = true;
    } else {
      set_if(v.car_shading, render::parse_car_shading(value));
    }
  } else if (k == "reflections") {
    // Unlike its neighbours this key writes the field for every value: only a number equal to 0
    // gives Gouraud, and a word gives Reflection. It shares car_shading with "carshading", so the
    // later line wins.
    v.car_shading = (n && *n == 0) ? render::CarShading::Gouraud : render::CarShading::Reflection;
  } else if (k == "brightness") {
    // Percent to factor, clamped first: 125 gives 1.25 and 500 gives 2.0.
    if (n) v.brightness = float(std::clamp<int64_t>(*n, 50, 200)) / 100.0f;
  } else if (k == "viewdistance") {
    if (n) v.view_distance = float(std::clamp<int64_t>(*n, 30, 400)) / 100.0f;
  } else if (k == "graphicsmode") {
    set_if(v.graphics_mode, render::look_parse(value));
  } else if (k == "remasterrenderaa") {
    set_if(v.render_aa, render::parse_render_aa(value));
  } else if (k == "remasterpostaa") {
    set_if(v.post_aa, render::parse_post_aa(value));
  } else if (k == "remasterrenderaastrength") {
    set_if(v.render_aa_strength, render::aa_factor_parse(value));
  } else if (k == "remasterpostaastrength") {
    set_if(v.post_aa_strength, render::aa_factor_parse(value));
  } else if (k == "remastermsaa") {
    read_msaa(v, value);
  } else if (k == "remasteranisotropy") {
    auto c = samples_word(value);
    // The list of accepted counts also keeps the narrowing to 16 bits lossless. "off" gives 1;
    // "3x" is ignored.
    if (c && (*c == 1 || *c == 2 || *c == 4 || *c == 8 || *c == 16)) v.anisotropy = uint16_t(*c);
  } else if (k == "remasterfogstyle") {
    set_if(v.fog_style, render::parse_fog_style(value));
  } else if (k == "remastertonemap") {
    set_if(v.tonemap, render::parse_tonemap(value));
  } else if (k == "remastergrass") {
    set_if(v.grass, render::parse_grass_level(value));
  } else if (k == "remasterlightshadows") {
    set_if(v.light_shadows, render::parse_light_shadows(value));
  } else if (k == "remastershadowquality") {
    set_if(v.shadow_quality, render::parse_shadow_quality(value));
  } else if (k == "remasterlightshadowsize") {
    if (n) {
      const int64_t size = std::max<int64_t>(*n, 0);
      // Maps a numeric size onto the three levels: 512 is Low, 513 to 1024 Medium, 2048 High. It
      // writes the same field as "remastershadowquality", so the later line wins.
      v.shadow_quality = size <= 512    ? render::ShadowQuality::Low
                         : size <= 1024 ? render::ShadowQuality::Medium
                                        : render::ShadowQuality::High;
    }
  } else if (k == "remasterrevmeter") {
    read_rev_meter(v, value, rest);
  } else {
    // Only an unknown key gets here; a known key with a bad value has returned true.
    return false;
  }
  return true;
}

}  // namespace kelvrun::front
