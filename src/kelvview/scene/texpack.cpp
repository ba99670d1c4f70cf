/*
 * Finds PNG replacements for scene textures and packs them into square RGBA8 layers of one size.
 * companion_maps works on one texture: it reduces the name to a stem, tries four files through
 * load_file and folds normal and roughness into a single picture. TexturePack::load later takes
 * the collected entries, picks a common side with side_for, resamples each picture to it and
 * records in ids which pack layer serves which scene layer. Failures end as warnings or empty
 * results, so the caller can go on without a replacement.
 */
#include "kelvview/scene/texpack.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvview/ui/image.hpp"

namespace kelvview::scene {

namespace texpack {

namespace {

// Source taps of `n` output pixels over `src` source pixels, tiling: the two
// neighbours and the weight of the second.
struct Tap {
  uint32_t i0, i1;
  float f;
};

std::vector<Tap> taps(uint32_t n, uint32_t src) {
  std::vector<Tap> out(n);
  for (uint32_t x = 0; x < n; ++x) {
    // Pixel centres map to pixel centres. With n = 4 and src = 2, x = 0 gives s = -0.25 and a
    // floor of -1, which wraps to source pixel 1; the second tap is pixel 0 with weight 0.75.
    const float s = (float(x) + 0.5f) * float(src) / float(n) - 0.5f;
    const float fl = std::floor(s);
    int64_t i = int64_t(fl) % int64_t(src);
    // The remainder of a negative number is zero or negative in C++, so it has to be moved back
    // into 0..src-1.
    if (i < 0) i += src;
    out[x] = {uint32_t(i), uint32_t((i + 1) % src), s - fl};
  }
  return out;
}

// Averages each 2 x 2 block per channel, alpha included. The added 2 makes the shift round to
// nearest, so 0, 0, 1, 1 gives 1. An odd last row or column would be dropped, which is why
// resample calls this for even sides only.
RgbaImage halved(const RgbaImage& in) {
  RgbaImage out{std::vector<uint8_t>(size_t(in.width / 2) * (in.height / 2) * 4), in.width / 2,
                in.height / 2};
  const size_t row = size_t(in.width) * 4;
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      for (size_t c = 0; c < 4; ++c) {
        const uint8_t* p = &in.pixels[size_t(2 * y) * row + size_t(2 * x) * 4 + c];
        out.pixels[(size_t(y) * out.width + x) * 4 + c] =
            uint8_t((unsigned(p[0]) + p[4] + p[row] + p[row + 4] + 2) >> 2);
      }
  return out;
}

std::optional<RgbaImage> read_png(const std::filesystem::path& game, const std::string& rel,
                                  bool& read) {
  auto bytes = kelv_data::game::read_file(game, rel);
  // Both failures return nothing; this flag lets load_file tell a file it could not read from one
  // that was read but did not decode.
  read = bool(bytes);
  if (!bytes) return std::nullopt;
  return decode_png(*bytes);
}

// Every pixel's R, G, B times its channel's factor, clamped and truncated.
void brighten(std::vector<uint8_t>& px, const std::array<float, 3>& b) {
  if (b == std::array<float, 3>{1, 1, 1}) return;
  // The inner loop stops before the fourth byte, so brightness leaves the cut-out in alpha alone.
  for (size_t p = 0; p < px.size(); p += 4)
    for (size_t c = 0; c < 3; ++c)
      px[p + c] = kelv_data::num::sat_cast<uint8_t>(float(px[p + c]) * b[c]);
}

// Bytes of a scene texture layer (256 x 256 RGBA8).
constexpr size_t CLASSIC_BYTES = size_t{256} * 256 * 4;

bool all_opaque(std::span<const uint8_t> px) {
  for (size_t p = 3; p < px.size(); p += 4)
    if (px[p] != 255) return false;
  return true;
}

}  // namespace

std::string stem(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  std::string s =
      kelv_data::text::lower(cut == std::string_view::npos ? name : name.substr(cut + 1));
  // The text is already lowercase here, so ".IFF" is removed too: "Data\Wall.IFF" becomes "wall".
  if (s.size() >= 4 && s.ends_with(".iff")) s.resize(s.size() - 4);
  return s;
}

std::optional<RgbaImage> decode_png(std::span<const uint8_t> bytes) {
  auto img = ui::decode_png_any(bytes);
  if (!img) return std::nullopt;
  return RgbaImage{std::move(img->rgba), img->w, img->h};
}

RgbaImage resample(const RgbaImage& image, uint32_t width, uint32_t height) {
  if (image.width == width && image.height == height) return image;
  const RgbaImage* src = &image;
  RgbaImage work;
  // Both sides halve together or not at all. 1024 x 1024 to 256 x 256 takes two halvings, after
  // which the taps hit pixels exactly; 2048 x 512 stops at 1024 x 256 and leaves the rest of the
  // width to the bilinear step.
  while (src->width >= 2 * width && src->height >= 2 * height && src->width % 2 == 0 &&
         src->height % 2 == 0) {
    // From the second round on, src points at work itself. That works because halved builds a
    // separate image before the assignment replaces work.
    work = halved(*src);
    src = &work;
  }
  const std::vector<Tap> tx = taps(width, src->width), ty = taps(height, src->height);
  RgbaImage out{std::vector<uint8_t>(size_t(width) * height * 4), width, height};
  uint8_t* o = out.pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* r0 = &src->pixels[size_t(ty[y].i0) * src->width * 4];
    const uint8_t* r1 = &src->pixels[size_t(ty[y].i1) * src->width * 4];
    const float fy = ty[y].f;
    for (uint32_t x = 0; x < width; ++x, o += 4) {
      const Tap& t = tx[x];
      const float fx = t.f;
      for (size_t c = 0; c < 4; ++c) {
        const float v = (1 - fx) * (1 - fy) * float(r0[t.i0 * 4 + c]) +
                        fx * (1 - fy) * float(r0[t.i1 * 4 + c]) +
                        (1 - fx) * fy * float(r1[t.i0 * 4 + c]) + fx * fy * float(r1[t.i1 * 4 + c]);
        // Adding 0.5 before the truncating cast rounds to nearest; the clamp keeps a full 255 from
        // becoming 255.5.
        o[c] = uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
      }
    }
  }
  return out;
}

std::optional<RgbaImage> load_file(const std::filesystem::path& game, std::string_view stem,
                                   std::string_view suffix, std::string_view track_folder,
                                   std::string_view shared_folder,
                                   std::vector<std::string>& warnings) {
  const std::string file = fmt::format("{}{}.png", stem, suffix);
  for (std::string_view folder : {track_folder, shared_folder}) {
    bool read = false;
    auto img = read_png(game, fmt::format("{}/{}", folder, file), read);
    if (img) return img;
    if (read) break;  // a file that does not decode ends the search
  }
  // Reached only when nothing decoded. Looking for the file by presence also catches one that
  // exists but could not be read, and the break limits the call to one warning.
  for (std::string_view folder : {track_folder, shared_folder})
    if (kelv_data::game::find_ci(game, fmt::format("{}/{}", folder, file))) {
      warnings.push_back(fmt::format("{} unreadable", file));
      break;
    }
  return std::nullopt;
}

CompanionMaps companion_maps(const std::filesystem::path& game, uint32_t track,
                             std::string_view name, std::vector<std::string>& warnings) {
  const std::string s = stem(name);
  const std::string track_folder = fmt::format("remaster/textures/track{:02}", track);
  const std::string_view shared = "remaster/textures";
  auto load = [&](std::string_view suffix) {
    return load_file(game, s, suffix, track_folder, shared, warnings);
  };
  CompanionMaps m;
  m.colour = load("");
  // All three maps are loaded before one is chosen, so a broken "_nr" file is reported even when
  // "_n" wins.
  auto n = load("_n");
  auto r = load("_r");
  auto nr = load("_nr");
  if (n) {
    m.normal = std::move(n);
    for (size_t p = 3; p < m.normal->pixels.size(); p += 4) m.normal->pixels[p] = 255;
  } else if (nr) {
    m.normal = std::move(nr);
    m.has_roughness = true;
  }
  if (r) {
    if (!m.normal) {
      // The flat picture takes the roughness map's own size, so no resampling follows; its alpha
      // of 255 is overwritten below.
      m.normal = RgbaImage{{}, r->width, r->height};
      m.normal->pixels.reserve(size_t(r->width) * r->height * 4);
      for (size_t p = 0; p < size_t(r->width) * r->height; ++p)
        m.normal->pixels.insert(m.normal->pixels.end(), FLAT_NORMAL.begin(), FLAT_NORMAL.end());
    }
    if (r->width != m.normal->width || r->height != m.normal->height)
      r = resample(*r, m.normal->width, m.normal->height);
    const size_t n_px = std::min(m.normal->pixels.size(), r->pixels.size()) / 4;
    // Roughness is read from red and stored in alpha, replacing whatever an "_nr" map had there.
    for (size_t p = 0; p < n_px; ++p) m.normal->pixels[p * 4 + 3] = r->pixels[p * 4];
    m.has_roughness = true;
  }
  return m;
}

// Rounds the largest side up to a power of two, then tries sides from at most 1024 downwards; 256
// is returned without a budget check. Dividing by 3 and multiplying by 4 adds the third that mip
// levels cost. At 1024, 144 images fill BUDGET exactly, while 145 exceed it and get 512.
uint32_t side_for(uint64_t images, uint32_t largest) {
  if (largest < 2) return 256;
  uint64_t p = 1;
  while (p < largest) p *= 2;
  if (p <= 256) return 256;
  const uint64_t n = std::min<uint64_t>(images, MAX_PACK_LAYERS);
  for (uint64_t s = std::min<uint64_t>(p, 1024); s >= 512; s /= 2)
    if (n * 4 * s * s / 3 * 4 <= BUDGET) return uint32_t(s);
  return 256;
}

}  // namespace texpack

TexturePack TexturePack::load(std::span<const std::vector<uint8_t>> scene_layers,
                              std::span<const PackEntry> entries,
                              std::span<const std::string> warnings,
                              const std::array<float, 3>& brightness) {
  TexturePack pack;
  pack.warnings.assign(warnings.begin(), warnings.end());
  if (entries.empty()) return pack;
  uint64_t images = 0;
  uint32_t largest = 0;
  for (const PackEntry& e : entries)
    for (const auto* img : {&e.colour, &e.normal})
      if (*img) {
        ++images;
        largest = std::max({largest, (*img)->width, (*img)->height});
      }
  const uint32_t side = texpack::side_for(images, largest);
  pack.side = side;
  pack.ids.assign(scene_layers.size(), {-1, -1});
  for (const PackEntry& e : entries) {
    const uint32_t k = uint32_t(bool(e.colour)) + uint32_t(bool(e.normal));
    // An entry goes in whole or not at all, so a colour is not stored without its normal. With 191
    // layers used, an entry with two pictures ends the loop, and later entries are left out even
    // if they would fit.
    if (pack.layers.size() + k > MAX_PACK_LAYERS) {
      pack.warnings.emplace_back("layer limit reached");
      break;
    }
    if (e.layer >= pack.ids.size()) pack.ids.resize(size_t(e.layer) + 1, {-1, -1});
    if (e.colour) {
      RgbaImage c = texpack::resample(*e.colour, side, side);
      texpack::brighten(c.pixels, brightness);
      // The range test must come first, because ids may have grown past scene_layers. Opacity is
      // judged on the picture before resampling, and the cut-out is copied only if the classic
      // layer has one.
      if (e.layer < scene_layers.size() && scene_layers[e.layer].size() == texpack::CLASSIC_BYTES &&
          texpack::all_opaque(e.colour->pixels) && !texpack::all_opaque(scene_layers[e.layer])) {
        // A fully opaque replacement keeps the classic cut-out.
        const RgbaImage classic{scene_layers[e.layer], 256, 256};
        const RgbaImage holes = texpack::resample(classic, side, side);
        for (size_t p = 3; p < c.pixels.size(); p += 4) c.pixels[p] = holes.pixels[p];
      }
      // The id is taken before the push, so it is the index the new layer is about to get.
      pack.ids[e.layer][0] = int32_t(pack.layers.size());
      pack.layers.push_back(std::move(c.pixels));
      ++pack.colour_count;
    }
    if (e.normal) {
      pack.ids[e.layer][1] = int32_t(pack.layers.size());
      pack.layers.push_back(texpack::resample(*e.normal, side, side).pixels);
      ++pack.normal_count;
      if (e.has_roughness) ++pack.roughness_count;
    }
  }
  return pack;
}

}  // namespace kelvview::scene
