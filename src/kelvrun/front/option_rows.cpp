// Option row views and the help lines of the option pages.

#include "kelvrun/front/option_rows.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/front/classic/help_texts.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvview/render/options.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

namespace {

using Choice = OptionRowView::Choice;
using Slider = OptionRowView::Slider;
using Switch = OptionRowView::Switch;
using kelvview::render::GraphicsMode;

// Takes any list whose items can build a string and copies the words. The index is not checked
// against the list, so callers must keep the two in step.
template <typename Words>
Choice choice(const Words& words, size_t index) {
  Choice c;
  for (const auto& w : words) c.words.emplace_back(w);
  c.index = index;
  return c;
}

// For values without a list of alternatives to show: the finished text is the single word, at
// index 0.
Choice text(std::string word) {
  return Choice{{std::move(word)}, 0};
}

Choice off_on(bool on) {
  return choice(std::array{"Off", "On"}, on ? 1 : 0);
}

// A factor as a whole percent, half away from zero; below 0 counts as 0.
uint32_t percent(float factor) {
  // 0.875 gives 87.5 and so 88. The upper bound matters because converting a double too large for
  // the integer type is undefined.
  const double p = std::round(double(factor) * 100.0);
  return p <= 0.0 ? 0u : p >= 4294967295.0 ? 4294967295u : uint32_t(p);
}

// The position is the distance above lo as a share of span, where span is the highest value minus
// the lowest. With 20 and 180, a value of 110 gives 0.5 and 200 gives 1. Values outside the range
// are not clamped.
Slider percent_slider(uint32_t v, float lo, float span) {
  return {fmt::format("{}%", v), (float(v) - lo) / span};
}

// Zero is shown as a word but still sits at position 0; 40 reads as 40% at 0.4.
Slider off_or_percent(uint32_t v) {
  return {v == 0 ? std::string("Off") : fmt::format("{}%", v), float(v) / 100.0f};
}

// The position counts stops in thirds, so stop 2 sits at about 0.67. Only the label takes the
// enabled flag, so switching the effect off does not move the slider.
Slider aa_slider(uint32_t strength, bool enabled) {
  return {kelvview::render::aa_stop_label(strength, enabled),
          float(kelvview::render::aa_stop(strength)) / 3.0f};
}

// An effect with a classic switch and, in the remaster look, a level.
Choice merged(bool remaster, bool on, size_t level, std::initializer_list<const char*> words) {
  // Outside the remaster look the level is ignored and the row is a plain switch. In it, word 0 is
  // the off state, so a level is shifted by one: level 2 picks word 3, and an effect switched off
  // picks word 0 whatever its level.
  if (!remaster) return off_on(on);
  Choice c;
  for (const char* w : words) c.words.emplace_back(w);
  c.index = on ? level + 1 : 0;
  return c;
}

size_t frame_limit_index(uint32_t limit) {
  // The position found here indexes the words in option_value_name, so both lists must keep the
  // same order. A limit not in FRAME_LIMITS falls back to index 1, which reads 60 there.
  const auto it = std::find(FRAME_LIMITS.begin(), FRAME_LIMITS.end(), limit);
  return it == FRAME_LIMITS.end() ? 1 : size_t(it - FRAME_LIMITS.begin());
}

// Maps the sample count to the words of the texture filter row. Any other count, such as 6, is
// shown as Trilinear.
size_t anisotropy_index(uint32_t samples) {
  switch (samples) {
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 4;
    default:
      return 0;
  }
}

// Captions of rows 0..68, by row number; their help texts are row_help's.
constexpr std::array<std::string_view, 69> ROWS = {{
    "Render device:",
    "Primary screen:",
    "Screen mode:",
    "Screen ratio:",
    "Menu picture:",
    "Resolution:",
    "VSync:",
    "Frame limit:",
    "Brightness:",
    "CD music:",
    "Detail mode:",
    "Shadows:",
    "Halos:",
    "Fog:",
    "Carshading:",
    "Track detail:",
    "Car detail:",
    "Skid marks:",
    "Name plates:",
    "Sky image:",
    "Motion blur:",
    "Smoke:",
    "Sparks:",
    "Lens flares:",
    "Graphics mode:",
    "Mode switch:",
    "Dynamic lights:",
    "Local light:",
    "Texture pack:",
    "Render AA:",
    "Render AA strength:",
    "Post AA:",
    "Post AA strength:",
    "Texture filter:",
    "Per-pixel car light:",
    "Per-pixel fog:",
    "Fog strength:",
    "Clear coat:",
    "Reflective signs:",
    "World fill:",
    "Tree models:",
    "Water:",
    "Water reflections:",
    "Grass:",
    "Grass range:",
    "View distance:",
    "Colour grade:",
    "Vignette:",
    "Film grain:",
    "HDR lighting:",
    "Tonemapper:",
    "Exposure:",
    "Bloom:",
    "Ambient occlusion (SSAO):",
    "HUD style:",
    "Menu style:",
    "Car models:",
    "Car detail distance:",
    "Light shadows:",
    "Shadow quality:",
    "Info detail:",
    "Checkpoint info:",
    "Checkpoint delay:",
    "Road map:",
    "Start camera:",
    "Rear mirror:",
    "Free look:",
    "Wall pull-in:",
    "Chase follow:",
}};

}  // namespace

// Despite its name this returns the row's help text, which option_help wraps; the caption comes
// from option_value_name.
std::string_view row_name(GfxRow row) {
  return row_help(row);
}

// Builds both the caption and the value of a row. Rows that read shown display the values under
// edit, which may not be applied yet, while the others read the game's settings directly.
OptionRowView option_value_name(const Game& game, GfxRow row, const Settings& shown) {
  const size_t n = size_t(row);
  // The row's number indexes the caption table, so the enum and the table must keep the same
  // order. A row beyond the table gets an empty caption and no words.
  if (n >= ROWS.size()) return {"", Choice{}};
  const Settings& s = game.settings;
  const auto& v = s.view;
  const bool remaster = v.graphics_mode == GraphicsMode::Remaster;
  // A row without a case below keeps its caption and an empty choice.
  OptionRowView out{std::string(ROWS[n]), Choice{}};
  auto& value = out.value;
  switch (row) {
    case GfxRow::RenderDevice:
      value = text(game.adapter_name);
      break;
    case GfxRow::Monitor: {
      const auto& names = game.monitor_names;
      // The stored monitor index may exceed the number of names, so it is clamped to the last one.
      // The empty list is tested first because its size minus 1 would wrap.
      value = text(names.empty()
                       ? std::string("< Default >")
                       : fmt::format("< {} >", names[std::min(shown.monitor, names.size() - 1)]));
      break;
    }
    case GfxRow::ScreenMode:
      // A bool serves as the index here and in the other two-word rows: false picks the first
      // word, true the second.
      value = choice(std::array{"Window", "Fullscreen"}, shown.fullscreen);
      break;
    case GfxRow::ScreenRatio:
      value = choice(std::array{"4:3", "16:9"}, shown.wide);
      break;
    case GfxRow::MenuPicture:
      value = choice(std::array{"Keep shape", "Stretch"}, s.menu_stretch);
      break;
    case GfxRow::Resolution:
      value = text(fmt::format("< {}x{} >", shown.resolution.width, shown.resolution.height));
      break;
    case GfxRow::VSync:
      value = off_on(shown.vsync);
      break;
    case GfxRow::FrameLimit:
      // The words must stand in the order of FRAME_LIMITS, with 60 at index 1 for the fallback.
      value = choice(std::array{"30", "60", "90", "120", "240", "Unlimited"},
                     frame_limit_index(s.frame_limit));
      break;
    case GfxRow::Brightness:
      value = text(fmt::format("< {}% >", percent(v.brightness)));
      break;
    case GfxRow::CdMusic:
      value = off_on(s.cd_music);
      break;
    case GfxRow::DetailMode:
      value = choice(DETAIL_MODES, s.detail_mode);
      break;
    case GfxRow::Shadows:
      // The bool works as level 0 or 1, so in the remaster look enabled shadows read Classic when
      // real_shadows is false and Real when it is true. The similar rows below work the same way.
      value = merged(remaster, v.shadows, v.real_shadows, {"Off", "Classic", "Real"});
      break;
    case GfxRow::Halos:
      value = merged(remaster, v.halos, v.smooth_halos, {"Off", "Classic", "Smooth"});
      break;
    case GfxRow::Fog:
      // The fog style's enum value is the level, so style 2 reads Volumetric.
      value = merged(remaster, v.fog, size_t(v.fog_style),
                     {"Off", "Classic", "Enhanced", "Volumetric"});
      break;
    case GfxRow::CarShading:
      // The classic words follow the enum's values directly. The remaster list has no Flat, so
      // that setting reads Gouraud there, and car_paint wins over the shading and reads Enhanced.
      if (!remaster)
        value = choice(std::array{"Flat", "Gouraud", "Reflection"}, size_t(v.car_shading));
      else
        value = choice(std::array{"Gouraud", "Reflection", "Enhanced"},
                       v.car_paint                                                 ? 2
                       : v.car_shading == kelvview::render::CarShading::Reflection ? 1
                                                                                   : 0);
      break;
    case GfxRow::TrackDetail:
      value = choice(TRACK_DETAILS, s.track_detail);
      break;
    case GfxRow::CarDetail:
      value = choice(std::array{"Low", "Medium", "High"}, size_t(v.car_detail));
      break;
    case GfxRow::SkidMarks:
      value = merged(remaster, s.skid_marks, v.detailed_skids, {"Off", "Classic", "Detailed"});
      break;
    case GfxRow::NamePlates:
      value = choice(PLATES, s.name_plates);
      break;
    case GfxRow::SkyImage:
      value = merged(remaster, v.sky_image, v.sky_hdri, {"Off", "Classic", "HDRI"});
      break;
    case GfxRow::MotionBlur:
      value = merged(remaster, v.motion_blur, v.velocity_blur, {"Off", "Classic", "Velocity"});
      break;
    case GfxRow::Smoke:
      value = off_on(v.smoke);
      break;
    case GfxRow::Sparks:
      value = off_on(v.sparks);
      break;
    case GfxRow::LensFlares:
      value = merged(remaster, v.lens_flares, v.smooth_flares, {"Off", "Classic", "Smooth"});
      break;
    case GfxRow::GraphicsMode:
      value = choice(std::array{"Classic", "Remaster"}, remaster);
      break;
    case GfxRow::ModeSwitch:
      value = choice(std::array{"Instant", "Dissolve"}, s.mode_dissolve);
      break;
    case GfxRow::DynamicLights:
      value = Switch{v.dynamic_lights};
      break;
    case GfxRow::LocalLight:
      value = Switch{v.local_light};
      break;
    case GfxRow::TexturePack:
      value = Switch{v.texture_pack};
      break;
    case GfxRow::RenderAa:
      // There are three words, so a higher enum value is shown as the last one.
      value = choice(std::array{"Off", "MSAA", "SSAA"}, std::min<size_t>(size_t(v.render_aa), 2));
      break;
    case GfxRow::RenderAaStrength:
      // The strength is passed on even when the effect is off, so the slider keeps its place and
      // only the label can change.
      value = aa_slider(v.render_aa_strength, v.render_aa != kelvview::render::RenderAaKind::Off);
      break;
    case GfxRow::PostAa:
      value = choice(std::array{"Off", "FXAA", "SMAA", "TAA"}, size_t(v.post_aa));
      break;
    case GfxRow::PostAaStrength:
      value = aa_slider(v.post_aa_strength, v.post_aa != kelvview::render::PostAaKind::Off);
      break;
    case GfxRow::TextureFilter:
      value = choice(std::array{"Trilinear", "Aniso 2x", "4x", "8x", "16x"},
                     anisotropy_index(v.anisotropy));
      break;
    case GfxRow::PixelLight:
      value = Switch{v.pixel_light};
      break;
    case GfxRow::PixelFog:
      value = Switch{v.pixel_fog};
      break;
    case GfxRow::FogStrength:
      // The range is 20 to 200 percent, written as the lowest value and the span above it.
      value = percent_slider(v.fog_strength, 20, 180);
      break;
    case GfxRow::ClearCoat:
      value = Switch{v.clear_coat};
      break;
    case GfxRow::Signs:
      value = Switch{v.signs};
      break;
    case GfxRow::WorldFill:
      value = Switch{v.world_fill};
      break;
    case GfxRow::TreeModels:
      value = Switch{v.tree_models};
      break;
    case GfxRow::Water:
      value = Switch{v.water};
      break;
    case GfxRow::WaterReflections:
      value = Switch{v.water_reflections};
      break;
    case GfxRow::Grass:
      value = choice(std::array{"Off", "Short", "Full", "Ultra"}, size_t(v.grass));
      break;
    case GfxRow::GrassRange:
      // Runs from 50 to 250 percent, so 150 sits in the middle.
      value = percent_slider(v.grass_range, 50, 200);
      break;
    case GfxRow::ViewDistance:
      // The setting is a factor from 0.3 to 4.0 while the label is a percentage: 2.15 reads 215%
      // and sits at 0.5.
      value = Slider{fmt::format("{}%", percent(v.view_distance)), (v.view_distance - 0.3f) / 3.7f};
      break;
    case GfxRow::ColourGrade:
      value = off_or_percent(v.colour_grade);
      break;
    case GfxRow::Vignette:
      value = off_or_percent(v.vignette);
      break;
    case GfxRow::Grain:
      value = off_or_percent(v.grain);
      break;
    case GfxRow::Hdr:
      value = Switch{v.hdr};
      break;
    case GfxRow::Tonemap:
      value = choice(std::array{"Neutral", "ACES", "AgX"}, size_t(v.tonemap));
      break;
    case GfxRow::Exposure:
      value = percent_slider(v.exposure, 50, 150);
      break;
    case GfxRow::Bloom:
      value = off_or_percent(v.bloom);
      break;
    case GfxRow::Ssao:
      value = off_or_percent(v.ssao);
      break;
    case GfxRow::HudStyle:
      value = choice(std::array{"Classic", "Modern"}, v.modern_hud);
      break;
    case GfxRow::MenuStyle:
      value = choice(std::array{"Classic", "Modern"}, v.modern_menu);
      break;
    case GfxRow::CarModels:
      value = choice(std::array{"Original", "Generated"}, v.generated_cars);
      break;
    case GfxRow::CarLodDistance:
      // Runs from 25 to 400 percent, so 100 sits at 0.2, well left of the middle.
      value = percent_slider(v.car_lod_distance, 25, 375);
      break;
    case GfxRow::LightShadows:
      value = choice(std::array{"Off", "Headlights", "All"}, size_t(v.light_shadows));
      break;
    case GfxRow::ShadowQuality:
      value = choice(std::array{"Low", "Medium", "High", "Ultra"}, size_t(v.shadow_quality));
      break;
    case GfxRow::InfoDetail:
      value = choice(INFO_LEVELS, s.info_detail);
      break;
    case GfxRow::CheckpointInfo:
      value = choice(LEVELS, s.checkpoint_info);
      break;
    case GfxRow::CheckpointDelay:
      // Zero seconds is shown as off instead of a number.
      value = text(s.checkpoint_delay == 0 ? std::string("< off >")
                                           : fmt::format("< {} s >", s.checkpoint_delay));
      break;
    case GfxRow::RoadMap:
      value = choice(LEVELS, s.road_map);
      break;
    case GfxRow::CamStart:
      value = choice(CAM_STARTS, s.camera_start);
      break;
    case GfxRow::CamMirror:
      value = off_on(s.camera_mirror);
      break;
    case GfxRow::CamFreeLook:
      value = off_on(s.camera_free_look);
      break;
    case GfxRow::CamPullIn:
      value = off_on(s.camera_pull_in);
      break;
    case GfxRow::CamFollow:
      value = choice(CAM_FOLLOWS, s.camera_follow);
      break;
    default:
      break;
  }
  return out;
}

// Starts from the common row view and replaces only what the classic pages word differently, so a
// new row needs a case here only when its wording differs.
OptionRowView classic_option_lines(const Game& game, GfxRow row, const Settings& shown) {
  OptionRowView view = option_value_name(game, row, shown);
  // Points into the view that is returned, so word changes below take effect in place. It is null
  // when the row holds a slider or a switch, which is why each use tests it.
  auto* c = std::get_if<Choice>(&view.value);
  switch (row) {
    case GfxRow::Resolution:
      view.caption = "Screen size:";
      break;
    case GfxRow::DetailMode:
      view.caption = "Graphic detail:";
      break;
    case GfxRow::TrackDetail:
      view.caption = "Trackdetail:";
      break;
    case GfxRow::CarDetail:
      view.caption = "Cardetail:";
      break;
    case GfxRow::SkidMarks:
      view.caption = "Skidmarks:";
      break;
    case GfxRow::NamePlates:
      view.caption = "Nameplates:";
      // Only the first word is replaced and the index stays, so the chosen state is still the
      // right one.
      if (c && !c->words.empty()) c->words[0] = "Off";
      break;
    case GfxRow::SkyImage:
      view.caption = "Background:";
      // The classic look has two words, Off and On, which become Blank and Picture. In the
      // remaster look the third word, HDRI, stays as it is.
      if (c && c->words.size() >= 2) c->words[0] = "Blank", c->words[1] = "Picture";
      break;
    case GfxRow::LensFlares:
      view.caption = "Lensflares:";
      break;
    case GfxRow::CheckpointDelay:
      view.caption = "Checkpoint displaytime:";
      break;
    case GfxRow::RoadMap:
      view.caption = "Info map:";
      break;
    default:
      break;
  }
  return view;
}

// The position follows the cursor of graphics_page_key: 0 is the page switch, then the rows
// counted from 1, then the buttons. With 5 rows, position 5 explains rows[4] and position 6 the
// chosen button. Page matters only at position 0 and button only past the rows.
std::vector<std::string> option_help(bool remaster, size_t position, const TextWidth& measure,
                                     size_t button, size_t page, std::span<const GfxRow> rows,
                                     bool menu_font_wrap) {
  (void)menu_font_wrap;  // the caller's measure already is the chosen font
  if (position == 0) {
    switch (page) {
      case 0:
        return {"The original's options; Esc keeps them."};
      case 1:
        return {"Window and frame rate: changes wait for Apply or OK."};
      case 2:
        // The first line depends on the look now in use, the second is shown in both.
        return {remaster ? "The Remaster additions."
                         : "Our graphics mode switch. Switch to Remaster for more.",
                "F9 switches the graphics mode at any time, in menus and races."};
      default:
        return {"The race camera: where it starts and how the chase view behaves."};
    }
  }
  // The position counts from 1 here, hence the subtraction. Row texts are wrapped to HELP_WIDTH
  // with the caller's measure, while the page and button texts are returned as fixed lines.
  if (position <= rows.size()) return wrap_words(row_name(rows[position - 1]), HELP_WIDTH, measure);
  switch (button) {
    case 0:
      return {"Apply: use the changes and stay here."};
    case 1:
      return {"OK: use the changes and go back."};
    default:
      return {"Cancel: undo the changes since the last Apply and go back."};
  }
}

// Picks the text measure for the chosen font and hands the rest to the overload above. Both fonts
// share the same HELP_WIDTH, so a measure that does not match the drawn font would break lines in
// the wrong places.
std::vector<std::string> option_help(bool remaster, size_t position, const kelvview::ui::Batch& ui,
                                     size_t button, size_t page, std::span<const GfxRow> rows,
                                     bool menu_font_wrap) {
  // Each function captures the batch by reference, so the measure must not be kept beyond this
  // call. The menu font is measured at full size and the HUD font at three quarters.
  const TextWidth measure =
      menu_font_wrap
          ? TextWidth([&](std::string_view s) { return ui.classic_menu_text_width(s, 1.0f); })
          : TextWidth([&](std::string_view s) { return ui.classic_hud_text_width(s, 0.75f); });
  return option_help(remaster, position, measure, button, page, rows, menu_font_wrap);
}

}  // namespace kelvrun::front
