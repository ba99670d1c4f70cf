/*
 * Collects a scene's textures as RGBA8 layers of one size and remembers under a key which layer
 * each got, so a repeated request returns the same number. Layers are only appended here, which
 * keeps numbers already handed out valid. SceneTextures::create comes first, since it sets the
 * brightness, the zero-transparent names and the pack root that texture_layer relies on.
 * texture_layer always yields a layer, if need be a placeholder, and gathers replacement maps in
 * pack_entries; file_layer, asset_layers and image_layer return nothing on failure.
 */
#include "kelvview/scene/textures.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvview/scene/sheet_values.hpp"
#include "kelvview/ui/image.hpp"

namespace kelvview::scene {

namespace {

using kelv_data::text::lower;

// A decoded picture the resampler can use: it divides by the width and height.
std::optional<kelv_data::iff::Ilbm> decode_ilbm(kelv_data::Bytes bytes) {
  auto pic = kelv_data::iff::Ilbm::parse(bytes);
  // A zero side would make taps take a remainder by zero, so such a picture counts as undecodable.
  if (!pic || pic->width == 0 || pic->height == 0) return std::nullopt;
  return std::move(*pic);
}

// Source sample positions of the TEX output columns (or rows) over n source
// pixels: the two neighbours, tiling, and the weight of the second.
struct Taps {
  std::array<uint32_t, TEX> i0, i1;
  std::array<float, TEX> f;
};

Taps taps(uint32_t n) {
  Taps t;
  for (uint32_t x = 0; x < TEX; ++x) {
    // When n equals TEX, s is exactly x and the weight is 0, so pixels are copied unchanged. When
    // n is twice TEX, s is 2x + 0.5, an even mix of pixels 2x and 2x + 1. For x = 0 and a small n,
    // s is negative and wraps to the last pixel.
    const float s = (float(x) + 0.5f) * float(n) / float(TEX) - 0.5f;
    const float fl = std::floor(s);
    const int64_t i = int64_t(fl) % int64_t(n);
    t.i0[x] = uint32_t(i < 0 ? i + n : i);
    t.i1[x] = (t.i0[x] + 1) % n;
    t.f[x] = s - fl;
  }
  return t;
}

// Rounds halves away from zero into 0..255, as std::round does, without its
// library call: the values are never negative, and splitting off the integer
// part of a float is exact.
uint8_t round_byte(float v) {
  // Written as a negated test so that NaN also ends here; converting NaN to int would be
  // undefined.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const int i = int(v);
  return uint8_t(i + (v - float(i) >= 0.5f ? 1 : 0));
}

Layer with_brightness(Layer layer, const Vec3& b) {
  if (b == Vec3{1, 1, 1}) return layer;
  for (size_t p = 0; p < layer.size(); p += 4)
    for (size_t c = 0; c < 3; ++c)
      // Saturating: a factor of inf gives 255, NaN gives 0.
      layer[p + c] = kelv_data::num::sat_cast<uint8_t>(float(layer[p + c]) * b[c]);
  return layer;
}

// Appends without checking the limit or looking for the key, so callers do both first. The w and h
// recorded are the source picture's size, not the stored layer's.
LayerInfo add_layer(SceneTextures& t, SceneTextures::Key key, Layer layer, uint32_t w, uint32_t h) {
  t.layers.push_back(std::move(layer));
  const LayerInfo info{uint32_t(t.layers.size() - 1), w, h};
  t.index.emplace(std::move(key), info);
  return info;
}

}  // namespace

SceneTextures SceneTextures::create(const std::filesystem::path& root,
                                    const kelv_data::Sheet& sheet, uint32_t track,
                                    bool pack_enabled) {
  SceneTextures t;
  t.track = track;
  // With fewer than three numbers the brightness keeps its default.
  if (const auto f = key_floats(sheet, "3DAccBrightness"); f && f->size() >= 3)
    t.brightness = {(*f)[0], (*f)[1], (*f)[2]};
  // Every matching line counts, but only its first value. The whole text is lowercased because
  // classic_layer compares it with the whole lowercased name, folder included.
  for (const kelv_data::SheetLine& line : sheet.lines)
    if (!line.values.empty() && kelv_data::num::eq_ignore_ascii_case(line.key, "ZeroTransparent"))
      t.zero_transparent.push_back(lower(line.values.front()));
  if (pack_enabled) {
    // pack_root stays empty unless the folder exists, and that alone switches off the pack
    // look-ups in texture_layer.
    const auto dir = kelv_data::game::find_ci(root, "remaster/textures");
    if (dir && std::filesystem::is_directory(*dir)) t.pack_root = root;
  }
  return t;
}

const Layer& missing_texture() {
  // Built once on first use, then shared; callers that store it as a layer make a copy.
  static const Layer layer = [] {
    Layer l(LAYER_BYTES);
    for (uint32_t i = 0; i < TEX; ++i)
      for (uint32_t j = 0; j < TEX; ++j) {
        // Squares of 32 pixels alternate: row 0, column 0 is bright (255, 0, 255), row 0, column
        // 32 is dark (40, 0, 40).
        const bool dark = ((i / 32) % 2) != ((j / 32) % 2);
        uint8_t* p = &l[(size_t(i) * TEX + j) * 4];
        p[0] = dark ? 40 : 255;
        p[1] = 0;
        p[2] = dark ? 40 : 255;
        p[3] = 255;
      }
    return l;
  }();
  return layer;
}

Layer convert_texture(const kelv_data::iff::Ilbm& pic, std::optional<uint16_t> transparent) {
  // Palette numbers are bytes: 256 entries cover every pixel. Each holds its
  // colour, its alpha and its colour times its alpha.
  struct Entry {
    std::array<float, 3> c;
    float a;
    std::array<float, 3> ca;
  };
  std::array<Entry, 256> entry;
  for (size_t i = 0; i < 256; ++i) {
    const bool known = i < pic.palette.size();
    Entry& e = entry[i];
    // A pixel number beyond the palette gets (255, 0, 255) instead of reading past the palette's
    // end.
    e.c = {known ? float(pic.palette[i][0]) : 255.0f, known ? float(pic.palette[i][1]) : 0.0f,
           known ? float(pic.palette[i][2]) : 255.0f};
    e.a = transparent && *transparent == i ? 0.0f : 255.0f;
    for (int c = 0; c < 3; ++c) e.ca[size_t(c)] = e.a * e.c[size_t(c)];
  }
  const Taps tx = taps(pic.width);
  const Taps ty = taps(pic.height);
  Layer out(LAYER_BYTES);
  uint8_t* o = out.data();
  for (uint32_t y = 0; y < TEX; ++y) {
    const uint8_t* row0 = &pic.indexes[size_t(ty.i0[y]) * pic.width];
    const uint8_t* row1 = &pic.indexes[size_t(ty.i1[y]) * pic.width];
    const float fy = ty.f[y];
    for (uint32_t x = 0; x < TEX; ++x, o += 4) {
      const float fx = tx.f[x];
      const Entry& p00 = entry[row0[tx.i0[x]]];
      const Entry& p10 = entry[row0[tx.i1[x]]];
      const Entry& p01 = entry[row1[tx.i0[x]]];
      const Entry& p11 = entry[row1[tx.i1[x]]];
      const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy,
                  w11 = fx * fy;
      const float a = w00 * p00.a + w10 * p10.a + w01 * p01.a + w11 * p11.a;
      if (a > 0) {
        const float inv = 1.0f / a;
        for (size_t c = 0; c < 3; ++c)
          o[c] = round_byte(
              (w00 * p00.ca[c] + w10 * p10.ca[c] + w01 * p01.ca[c] + w11 * p11.ca[c]) * inv);
      } else {
        // All contributing pixels are transparent, so dividing by alpha is impossible; the plain
        // blend still gives the hidden texels a colour.
        for (size_t c = 0; c < 3; ++c)
          o[c] = round_byte(w00 * p00.c[c] + w10 * p10.c[c] + w01 * p01.c[c] + w11 * p11.c[c]);
      }
      o[3] = round_byte(a);
    }
  }
  return out;
}

namespace {

// texture_layer without the pack's look-up.
LayerInfo classic_layer(SceneTextures& t, const std::vector<kelv_data::pdi::Pdi>& containers,
                        std::string_view name, bool zero_transparent) {
  SceneTextures::Key key{lower(name), zero_transparent};
  // The list can only turn the flag on. The flag is part of the key, so one name used with and
  // without transparency gets two layers.
  if (!key.zero)
    key.zero = std::find(t.zero_transparent.begin(), t.zero_transparent.end(), key.text) !=
               t.zero_transparent.end();
  if (auto it = t.index.find(key); it != t.index.end()) return it->second;
  if (t.layers.size() >= MAX_LAYERS) {
    // At the limit the name is tied to layer 0. Nothing is appended, so texture_layer does not
    // look for replacements either.
    const LayerInfo full{0, TEX, TEX};
    t.index.emplace(std::move(key), full);
    return full;
  }
  const size_t cut = name.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // Containers are tried in order by bare file name. An entry that cannot be read or decoded does
  // not end the search; the next container may still supply it.
  for (const kelv_data::pdi::Pdi& pdi : containers) {
    const kelv_data::pdi::PdiEntry* entry = pdi.find(base);
    if (!entry) continue;
    const auto bytes = pdi.entry_bytes(*entry);
    if (!bytes) continue;
    const auto pic = decode_ilbm(*bytes);
    if (!pic) continue;
    Layer layer = convert_texture(*pic, key.zero ? std::optional<uint16_t>(0) : std::nullopt);
    return add_layer(t, std::move(key), with_brightness(std::move(layer), t.brightness), pic->width,
                     pic->height);
  }
  // Counted once per key, because the placeholder is indexed too and later requests return early.
  ++t.missing;
  return add_layer(t, std::move(key), missing_texture(), TEX, TEX);
}

}  // namespace

LayerInfo texture_layer(SceneTextures& t, const std::vector<kelv_data::pdi::Pdi>& containers,
                        std::string_view name, bool zero_transparent) {
  const size_t before = t.layers.size();
  const LayerInfo info = classic_layer(t, containers, name, zero_transparent);
  // A layer added now is a texture the pack may replace.
  if (t.layers.size() > before && t.pack_root) {
    texpack::CompanionMaps m =
        texpack::companion_maps(*t.pack_root, t.track, name, t.pack_warnings);
    if (m.colour || m.normal)
      t.pack_entries.push_back(
          {info.layer, std::move(m.colour), std::move(m.normal), m.has_roughness});
  }
  return info;
}

std::optional<uint32_t> file_layer(SceneTextures& t, const std::filesystem::path& root,
                                   std::string_view path) {
  // The prefix keeps file paths apart from texture names in the shared index. Failures are not
  // indexed, so a later call tries the file again.
  SceneTextures::Key key{"file:" + lower(path), false};
  if (auto it = t.index.find(key); it != t.index.end()) return it->second.layer;
  if (t.layers.size() >= MAX_LAYERS) return std::nullopt;
  const auto bytes = kelv_data::game::read_file(root, path);
  if (!bytes) return std::nullopt;
  const auto pic = decode_ilbm(*bytes);
  if (!pic) return std::nullopt;
  // Here the picture's own transparent colour decides, not the ZeroTransparent list, and
  // brightness is not applied.
  const auto transparent =
      pic->transparent ? std::optional<uint16_t>(pic->transparent_colour) : std::nullopt;
  return add_layer(t, std::move(key), convert_texture(*pic, transparent), pic->width, pic->height)
      .layer;
}

// Stores colour and normal as neighbouring layers and returns the colour's number; the normal is
// that number plus one. Only the colour is indexed, so nothing may be appended between the two.
std::optional<float> asset_layers(SceneTextures& t, std::string_view name,
                                  std::span<const uint8_t> colour_png,
                                  std::span<const uint8_t> normal_png) {
  SceneTextures::Key key{"asset:" + std::string(name), false};
  if (auto it = t.index.find(key); it != t.index.end()) return float(it->second.layer);
  if (t.layers.size() + 2 > MAX_LAYERS) return std::nullopt;
  auto colour = ui::decode_png(colour_png);
  auto normal = ui::decode_png(normal_png);
  const auto full = [](const std::optional<ui::Image>& i) {
    return i && i->w == TEX && i->h == TEX;
  };
  // Both pictures are checked before either is added, so a failure leaves the layers unchanged.
  if (!full(colour) || !full(normal)) return std::nullopt;
  const LayerInfo info = add_layer(t, std::move(key), std::move(colour->rgba), TEX, TEX);
  t.layers.push_back(std::move(normal->rgba));
  return float(info.layer);
}

// The key is used as given, without prefix or lowercasing, so it must differ from the keys of the
// other functions or their layer is returned.
std::optional<float> image_layer(SceneTextures& t, std::string_view key, const RgbaImage& image) {
  SceneTextures::Key k{std::string(key), false};
  if (const auto it = t.index.find(k); it != t.index.end()) return float(it->second.layer);
  // The zero tests guard the division. Dividing the byte count avoids an overflowing width times
  // height: a 4 x 4 image with 60 bytes gives 60 / 4 / 4 = 3, less than 4, and is refused.
  if (t.layers.size() >= MAX_LAYERS || image.width == 0 || image.height == 0 ||
      image.pixels.size() / 4 / image.width < image.height)
    return std::nullopt;
  Layer layer = texpack::resample(image, TEX, TEX).pixels;
  return float(add_layer(t, std::move(k), std::move(layer), image.width, image.height).layer);
}

std::vector<std::optional<uint32_t>> layers_of_key(SceneTextures& t,
                                                   const std::filesystem::path& root,
                                                   const kelv_data::Sheet& sheet,
                                                   std::string_view key) {
  std::vector<std::optional<uint32_t>> out;
  for (const kelv_data::SheetLine& line : sheet.lines)
    if (!line.values.empty() && kelv_data::num::eq_ignore_ascii_case(line.key, key))
      out.push_back(file_layer(t, root, line.values.front()));
  return out;
}

EffectTextures effect_textures(SceneTextures& t, const std::filesystem::path& root) {
  EffectTextures e;
  const auto series = [&](std::vector<uint32_t>& out, std::string_view stem, int n) {
    // Missing files are skipped without a gap: if number 03 fails, 04 takes its place in the list.
    for (int i = 1; i <= n; ++i)
      if (auto l = file_layer(t, root, fmt::format("{}{:02}.iff", stem, i))) out.push_back(*l);
  };
  series(e.smoke, "Data/d3d/smoke/smoke", 9);
  series(e.grass, "Data/d3d/grass/gras", 9);
  series(e.sparks, "Data/d3d/sparks/spark", 6);
  e.hex = file_layer(t, root, "Data/hex.iff");
  e.halofix = file_layer(t, root, "Data/halofix.iff");
  e.hwhex = file_layer(t, root, "Data/hwhex.iff");
  return e;
}

// Weights each pixel by its largest channel, so bright pixels dominate, then scales the result
// until its largest channel is 1. Pixels (200, 100, 0) and (0, 0, 50) sum to 40000, 20000 and
// 2500, giving (1, 0.5, 0.0625). Alpha is ignored; empty or black input gives white, which also
// avoids dividing by zero.
Vec3 weighted_mean_colour(std::span<const uint8_t> rgba) {
  uint64_t sum[3] = {0, 0, 0};
  for (size_t p = 0; p + 3 < rgba.size(); p += 4) {
    const uint64_t w = std::max({rgba[p], rgba[p + 1], rgba[p + 2]});
    for (int c = 0; c < 3; ++c) sum[c] += w * rgba[p + c];
  }
  const uint64_t m = std::max({sum[0], sum[1], sum[2]});
  if (m == 0) return {1, 1, 1};
  return {float(double(sum[0]) / double(m)), float(double(sum[1]) / double(m)),
          float(double(sum[2]) / double(m))};
}

}  // namespace kelvview::scene
