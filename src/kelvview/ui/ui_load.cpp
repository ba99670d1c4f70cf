// Ui::load: reads the installed game's 2D art into the UI atlas in a fixed
// order (the order decides where each image lands).

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/iff.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/spr.hpp"
#include "kelv-data/text.hpp"
#include "kelv-data/tga.hpp"
#include "kelvview/embedded.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/image.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvview::ui {

namespace fs = std::filesystem;
namespace game = kelv_data::game;

namespace {

using kelv_data::text::lower;

// A missing file and one that does not parse both give nothing, so callers simply leave the key
// out. The pixels are moved out of the parsed picture, not copied.
std::optional<Image> read_tga(const fs::path& root, std::string_view rel) {
  auto bytes = game::read_file(root, rel);
  if (!bytes) return std::nullopt;
  auto tga = kelv_data::tga::Tga::parse(*bytes);
  if (!tga) return std::nullopt;
  return Image{tga->width, tga->height, std::move(tga->rgba)};
}

// A listed file's bytes, read as listed (no case resolution).
std::optional<std::vector<uint8_t>> read_direct(const fs::path& path) {
  auto data = kelv_data::files::read_limited(path, kelv_data::files::GAME_FILE_CAP);
  if (!data) return std::nullopt;
  return std::move(*data);
}

void store(Atlas& atlas, std::string_view key, const Image& img) {
  store_image(atlas, key, img.w, img.h, img.rgba);
}

std::optional<Image> decode_ilbm(std::span<const uint8_t> bytes) {
  auto ilbm = kelv_data::iff::Ilbm::parse(bytes);
  if (!ilbm) return std::nullopt;
  return Image{ilbm->width, ilbm->height, ilbm->to_rgba()};
}

void load_backgrounds(const fs::path& game, Atlas& atlas) {
  const std::pair<std::string_view, std::string_view> files[] = {
      {"Data/back.tga", atlas_key::BG_MENU},
      {"Data/Results.TGA", atlas_key::BG_RESULTS},
      {"Data/LResults.TGA", atlas_key::BG_LRESULTS},
      {"Data/Loading.TGA", atlas_key::BG_LOADING}};
  for (auto [rel, key] : files)
    if (auto img = read_tga(game, rel)) store(atlas, key, *img);
}

// If the sheet is missing or unreadable, sprite_frames stays empty and sprite_frame_count answers
// 0 for its sets.
void load_menu_sprites(const fs::path& game, Ui& ui) {
  auto bytes = game::read_file(game, "Data/MENU.SPR");
  if (!bytes) return;
  auto spr = kelv_data::spr::Spr::parse(*bytes);
  if (!spr) return;
  for (const auto& sprite : spr->sprites) {
    std::string name = lower(sprite.name);
    uint32_t decoded = 0;
    for (uint32_t k = 0; k < sprite.frame_count; ++k) {
      auto rgba = spr->frame_rgba(sprite, k);
      // A frame that does not decode leaves its number unused: with 4 frames and frame 1 bad, the
      // keys carry 0, 2 and 3 and the count is 3.
      if (!rgba) continue;
      ++decoded;
      store_image(ui.atlas, atlas_key::menu_sprite(name, k), sprite.width, sprite.height, *rgba);
    }
    // When two sprites have names equal in lower case, the count of the later one stays.
    ui.sprite_frames.insert_or_assign(name, decoded);
  }
}

// The classic HUD sheet: every TGA and IFF picture of "Data/d3d" in byte
// order of the names, magenta keyed out, stored as "h:{stem}". A TGA wins
// over an IFF of the same stem whichever sorts first.
void load_hud_sheet(const fs::path& game, Atlas& atlas) {
  auto dir = game::find_ci(game, "Data/d3d");
  if (!dir) return;
  std::vector<fs::path> entries;
  std::error_code ec;
  // The error_code forms do not throw. An error ends the listing, and the entries gathered so far
  // are still loaded.
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  // Directory iteration has no specified order, so sorting is what makes the loading order
  // repeatable.
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  for (const auto& path : entries) {
    std::string ext = lower(path.extension().string());
    // The key drops only the last extension: "meter.old.tga" is "h:meter.old".
    std::string key = atlas_key::hud(path.filename().string());
    if (ext != ".tga" && ext != ".iff") continue;
    // Covers a TGA that was stored earlier. In the other order, a.iff before a.tga, no check is
    // needed: the TGA is stored afterwards under the same key.
    if (ext == ".iff" && atlas.find(key)) continue;
    auto bytes = read_direct(path);
    if (!bytes) continue;
    std::optional<Image> img;
    if (ext == ".tga") {
      if (auto t = kelv_data::tga::Tga::parse(*bytes))
        img = Image{t->width, t->height, std::move(t->rgba)};
    } else {
      img = decode_ilbm(*bytes);
    }
    if (!img) continue;
    for (size_t i = 0; i + 3 < img->rgba.size(); i += 4) {
      uint8_t* p = img->rgba.data() + i;
      // The thresholds allow slightly impure magenta: 241, 15, 241 is keyed out, while a red of
      // 240 is kept. Colour is cleared along with alpha, so no magenta remains to be blended into
      // the edges by filtering.
      if (p[0] > 240 && p[1] < 16 && p[2] > 240) p[0] = p[1] = p[2] = p[3] = 0;
    }
    store(atlas, key, *img);
  }
}

// Each track gives two independent images, the menu photo and the map. A missing photo does not
// stop the map, whose file name comes from the track's sheet; any gap on the way to the map just
// moves on to the next track.
void load_track_art(const fs::path& game, Atlas& atlas) {
  for (uint32_t n = 1; n <= 8; ++n) {
    if (auto img = read_tga(game, fmt::format("Tracks/track{}/Data/_menuimg.TGA", n)))
      store(atlas, atlas_key::track(n), *img);
    auto sheet = game::read_sheet(game, fmt::format("Game/Track{}.trk", n));
    if (!sheet) continue;
    const auto* line = sheet->get("TrackMapName");
    if (!line || line->values.empty()) continue;
    auto bytes = game::read_file(game, fmt::format("{}.iff", line->values[0]));
    if (!bytes) continue;
    auto img = decode_ilbm(*bytes);
    // The size test guards the read of the first pixel for an empty picture.
    if (!img || img->rgba.size() < 4) continue;
    // The first pixel's colour is the map's background: it turns transparent.
    const uint8_t r = img->rgba[0], g = img->rgba[1], b = img->rgba[2];
    // Pixel 0 is the first to be cleared, so r, g and b have to be copies taken before the loop;
    // compared with the live pixel, the rest would be matched against black.
    for (size_t i = 0; i + 3 < img->rgba.size(); i += 4) {
      uint8_t* p = img->rgba.data() + i;
      if (p[0] == r && p[1] == g && p[2] == b) p[0] = p[1] = p[2] = p[3] = 0;
    }
    store(atlas, atlas_key::map(n), *img);
  }
}

// The three-stop blue duotone with rounded corners of radius R pixels.
Image duotone(const Image& src) {
  static constexpr float STOPS[3][3] = {
      {0.02f, 0.04f, 0.09f}, {0.30f, 0.42f, 0.56f}, {0.66f, 0.86f, 0.95f}};
  constexpr float R = 12.0f;
  Image out{src.w, src.h, std::vector<uint8_t>(src.rgba.size())};
  auto byte = [](float v) { return uint8_t(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f)); };
  for (uint32_t y = 0; y < src.h; ++y)
    for (uint32_t x = 0; x < src.w; ++x) {
      // Widened to size_t before multiplying, so the offset does not wrap at 32 bits.
      const size_t i = (size_t(y) * src.w + x) * 4;
      const uint8_t* p = src.rgba.data() + i;
      float l = (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.0f;
      // Brightness 0..1 becomes 0..2: below 1 it blends the first two stops, from 1 up the last
      // two. A brightness of 0.25 gives t = 0.5 and a red of 0.16; 0.75 gives t = 1.5, f = 0.5 and
      // a red of 0.48. The cap at 1 stops rounding in the sum from running past the last stop.
      float t = 2 * std::min(l, 1.0f);
      const float* a = t < 1 ? STOPS[0] : STOPS[1];
      const float* b = t < 1 ? STOPS[1] : STOPS[2];
      float f = t < 1 ? t : t - 1;
      for (int c = 0; c < 3; ++c) out.rgba[i + c] = byte(a[c] + (b[c] - a[c]) * f);
      float px = float(x) + 0.5f, py = float(y) + 0.5f;
      // qx and qy measure how far the pixel centre lies beyond the corner circle's centre on each
      // axis, and are 0 away from the edges. Only where both are positive does the corner curve
      // matter.
      float qx = std::max({R - px, px - (float(src.w) - R), 0.0f});
      float qy = std::max({R - py, py - (float(src.h) - R), 0.0f});
      // A ramp one pixel wide smooths the curve. The corner pixel has qx = qy = 11.5, a distance
      // of about 16.3 and cover 0; a pixel midway along a side has distance 11.5 and cover 1.
      float cover = std::clamp(R + 0.5f - std::hypot(qx, qy), 0.0f, 1.0f);
      // Multiplies the source alpha, so pixels already transparent stay transparent.
      out.rgba[i + 3] = uint8_t(std::clamp(std::round(float(p[3]) * cover), 0.0f, 255.0f));
    }
  return out;
}

// The countdown art: premultiplied, box-filtered to COUNT_SIZE wide, back to
// straight alpha.
std::optional<Image> reduce_countdown(const Image& img) {
  // Guards the division by the width below.
  if (img.w == 0 || img.h == 0) return std::nullopt;
  // Art narrower than COUNT_SIZE keeps its size; this never enlarges. The height is rounded up, in
  // 64 bits to avoid overflow: 1000 x 600 becomes 448 x 269, from 268.8.
  const uint32_t tw = std::min(img.w, COUNT_SIZE);
  const uint32_t th = uint32_t((uint64_t(img.h) * tw + img.w - 1) / img.w);
  return shrink(img, tw, th);
}

// The art comes from embedded bytes and not from the game folder. An image that fails to decode is
// reported and skipped, and the others still load.
void load_countdown(Atlas& atlas) {
  using embedded::Blob;
  const Blob art[4] = {Blob::Countdown0, Blob::Countdown1, Blob::Countdown2, Blob::Countdown3};
  for (uint32_t i = 0; i < 4; ++i) {
    auto img = decode_png(embedded::bytes(art[i]));
    if (!img) {
      kelv_data::say::err("countdown art {}: not an 8-bit RGBA PNG", i);
      continue;
    }
    if (auto small = reduce_countdown(*img)) store(atlas, atlas_key::countdown(i), *small);
  }
}

void load_cars(const fs::path& game, Atlas& atlas) {
  for (uint32_t n = 1; n <= 10; ++n) {
    auto sheet = game::read_sheet(game, fmt::format("Game/car{:02}.car", n));
    if (!sheet) continue;
    const auto* line = sheet->get("FileName");
    if (!line || line->values.empty()) continue;
    const std::string& v = line->values[0];
    // The car's folder is what precedes the last backslash: a value of A\B\C leads to
    // A\B/data/_menuimg.TGA. A value without a backslash names no folder, so that car gets no
    // picture.
    auto slash = v.rfind('\\');
    if (slash == std::string::npos) continue;
    if (auto img = read_tga(game, fmt::format("{}/data/_menuimg.TGA", v.substr(0, slash))))
      store(atlas, atlas_key::car(n), *img);
  }
}

}  // namespace

// Only the file name counts, so pictures of the same name in different folders share one key.
// duo_key cuts the path the same way, which keeps a picture and its duotone paired.
std::string pic_key(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  return atlas_key::picture(lower(cut == std::string_view::npos ? path : path.substr(cut + 1)));
}

std::string duo_key(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  return atlas_key::duotone(lower(cut == std::string_view::npos ? path : path.substr(cut + 1)));
}

Ui Ui::load(const fs::path& game) {
  Ui ui;
  Atlas& atlas = ui.atlas;
  load_backgrounds(game, atlas);
  load_menu_sprites(game, ui);
  load_hud_sheet(game, atlas);
  ui.hud_font = load_hud_font(game, atlas);
  load_track_art(game, atlas);

  // Driver pictures: stored now, their duotones at the very end.
  std::vector<std::string> pictures{"Game/player.tga"};
  // Entries are added whatever their extension; those that do not read as a TGA drop out in the
  // loop below.
  if (auto dir = game::find_ci(game, "League/Profiles/Gfx")) {
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec))
      pictures.push_back("League/Profiles/Gfx/" + it->path().filename().string());
  }
  std::vector<std::pair<std::string, Image>> duotones;
  for (const auto& rel : pictures) {
    auto img = read_tga(game, rel);
    if (!img) continue;
    store(atlas, pic_key(rel), *img);
    // The duotone is made while the picture is at hand but kept aside, so that it takes its atlas
    // place after everything else.
    duotones.emplace_back(duo_key(rel), duotone(*img));
  }

  uint32_t pw = 0, ph = 0;
  for (uint32_t n = 1; n <= 8; ++n)
    if (auto p = previews::Previews::load(game, n)) {
      // The slot has to hold any one of the photos, so width and height are maximised separately:
      // 640 x 400 and 512 x 480 reserve 640 x 480.
      pw = std::max(pw, p->w), ph = std::max(ph, p->h);
      ui.previews.insert_or_assign(n, std::move(*p));
    }
  // Without photos no slot is reserved, and upload_track_preview then returns nothing. The same
  // holds below for movie frames when the movie archive is absent.
  if (!ui.previews.empty()) ui.preview_slot = atlas.insert(atlas_key::TRACK_PREVIEW, pw, ph);
  if (game::find_ci(game, "movies/movies.pak"))
    ui.movie_slot = atlas.insert(atlas_key::MOVIE, 640, 480);

  load_countdown(atlas);
  ui.menu_font = load_menu_font(game, atlas);
  load_cars(game, atlas);
  for (const auto& [key, img] : duotones) store(atlas, key, img);
  return ui;
}

// Sets no slots, previews or frame counts, so the upload calls return nothing on the result.
Ui Ui::for_font_specimen(const fs::path& game) {
  Ui ui;
  ui.hud_font = load_hud_font(game, ui.atlas);
  ui.menu_font = load_menu_font(game, ui.atlas);
  return ui;
}

}  // namespace kelvview::ui
