#include "kelvview/scene/sky.hpp"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStdIO.h>
#include <ImfVersion.h>
#include <ImfXdr.h>
#include <fmt/format.h>
#include <fmt/std.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

#include "kelv-data/bytes.hpp"
#include "kelv-data/files.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/tune.hpp"
#include "kelv-tune/white.hpp"
#include "kelvview/half.hpp"

namespace kelvview::sky {

// Largest value kept from a sky HDRI file (f16 tops out at 65504; the sun disc would turn into inf in the mips).
// range: 1000..65000
// applies: reload
// area: Graphics/Sky
KELV_TUNABLE_F32(MAX_RADIANCE, 60000.0f);
// Texels brighter than this many times the upper half's median luminance are scaled down before the irradiance projection: the sun is `Globals::sun`, not ambient light.
// range: 1..64
// applies: reload
// area: Graphics/Sky
KELV_TUNABLE_F32(SH_SUN_CLIP, 8.0f);

namespace {

namespace tune = kelv_tune::tune;
namespace white = kelv_tune::white;
constexpr double PI = std::numbers::pi;

float luminance(const float* c) {
  return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

// The element at index floor(n / 2) of the sorted values (0 for none).
float median(std::vector<float> v) {
  if (v.empty()) return 0;
  auto mid = v.begin() + ptrdiff_t(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto read = kelv_data::files::read_text_limited(path, kelv_data::files::TEXT_CAP);
  if (!read) return std::nullopt;
  std::string text = std::move(*read);
  if (!white::valid_utf8(text)) return std::nullopt;
  return text;
}

using white::words;

// Whether the first word names `track`: "track" (any case) and the number.
bool names_track(std::string_view word, uint32_t track) {
  if (word.size() < 5 || !kelv_data::num::eq_ignore_ascii_case(word.substr(0, 5), "track"))
    return false;
  const auto n = kelv_data::num::parse_u32(word.substr(5), true);
  return n && *n == track;
}

// Whether a sky.cfg file name stays inside remaster/sky: relative, no "..".
bool stays_inside(const std::filesystem::path& name) {
  if (name.is_absolute() || name.has_root_path()) return false;
  for (const auto& part : name)
    if (part == "..") return false;
  return true;
}

struct Picture {
  std::vector<float> rgb;  // R, G, B a texel, rows from the top
  uint32_t width = 0, height = 0;
};

// The first layer with R, G and B channels: the unnamed one, then the named
// layers in name order.
std::optional<std::string> rgb_layer(const Imf::ChannelList& channels) {
  auto has = [&](const std::string& prefix) {
    return channels.findChannel(prefix + "R") && channels.findChannel(prefix + "G") &&
           channels.findChannel(prefix + "B");
  };
  if (has("")) return std::string();
  std::set<std::string> layers;
  channels.layers(layers);
  for (const std::string& l : layers)
    if (has(l + ".")) return l + ".";
  return std::nullopt;
}

// The first header of an OpenEXR file (magic number, version, attributes),
// read alone so that nothing is sized from it before it is checked.
Imf::Header read_header(const std::filesystem::path& path) {
  Imf::StdIFStream in(path.c_str());
  int magic = 0, version = 0;
  Imf::Xdr::read<Imf::StreamIO>(in, magic);
  Imf::Xdr::read<Imf::StreamIO>(in, version);
  if (magic != Imf::MAGIC) throw std::runtime_error("not an OpenEXR file");
  Imf::Header header;
  header.readFrom(in, version);
  return header;
}

// The picture's R, G and B as floats. The size is checked from the header
// before the reader or this code allocates anything by it.
kelv_data::Result<Picture> read_exr(const std::filesystem::path& path) {
  // The library opens by path: a FIFO or device is refused before it waits.
  if (auto probe = kelv_data::files::read_head(path, 0); !probe)
    return std::unexpected(std::move(probe.error()));
  try {
    const Imath::Box2i window = read_header(path).dataWindow();
    const int64_t w = int64_t(window.max.x) - window.min.x + 1;
    const int64_t h = int64_t(window.max.y) - window.min.y + 1;
    if (w > int64_t(MAX_SIDE) || h > int64_t(MAX_SIDE) ||
        (w > 0 && h > 0 && uint64_t(w) * uint64_t(h) > MAX_TEXELS))
      return std::unexpected(std::string("image too large"));
    if (w < 2 || h < 2) return std::unexpected(std::string("image too small"));
    Imf::InputFile file(path.c_str());
    if (file.header().dataWindow() != window)
      return std::unexpected(std::string("header changed while reading"));
    const auto layer = rgb_layer(file.header().channels());
    if (!layer) return std::unexpected(std::string("no layer with R, G and B channels"));
    Picture p{std::vector<float>(size_t(w) * size_t(h) * 3), uint32_t(w), uint32_t(h)};
    Imf::FrameBuffer fb;
    const char* names[3] = {"R", "G", "B"};
    for (size_t c = 0; c < 3; ++c)
      fb.insert(*layer + names[c],
                Imf::Slice::Make(Imf::FLOAT, p.rgb.data() + c, window, 3 * sizeof(float),
                                 size_t(w) * 3 * sizeof(float)));
    file.setFrameBuffer(fb);
    file.readPixels(window.min.y, window.max.y);
    return p;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// Non-finite channels become 0, the others are clamped into 0..MAX_RADIANCE.
void clean(std::vector<float>& rgb) {
  const float top = tune::load_f32(MAX_RADIANCE);
  for (float& v : rgb) v = std::isfinite(v) ? std::clamp(v, 0.0f, top) : 0.0f;
}

// The sun's azimuth and elevation: the brightness-weighted mean direction of
// the texels at least half as bright as the brightest.
std::pair<float, float> sun_direction(const std::vector<float>& rgb, uint32_t w, uint32_t h) {
  float top = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) top = std::max(top, luminance(&rgb[i]));
  if (rgb.empty() || !(top > 0)) return {0.0f, float(PI / 4)};
  double s = 0, c = 0, x = 0, y = 0;
  for (uint32_t row = 0; row < h; ++row) {
    const double theta = (row + 0.5) / h * PI;
    const double st = std::sin(theta), ct = std::cos(theta);
    for (uint32_t col = 0; col < w; ++col) {
      const float l = luminance(&rgb[(size_t(row) * w + col) * 3]);
      if (l < 0.5f * top) continue;
      const double phi = ((col + 0.5) / w - 0.5) * 2 * PI;
      const double wt = double(l) * st;
      s += wt, c += wt * ct, x += wt * std::cos(phi), y += wt * std::sin(phi);
    }
  }
  return {float(std::atan2(y, x)), float(std::asin(std::clamp(c / s, -1.0, 1.0)))};
}

// The mean colour of the band of about five degrees just above the horizon,
// leaving out texels brighter than four times the band's median.
std::array<float, 3> horizon_colour(const std::vector<float>& rgb, uint32_t w, uint32_t h) {
  const uint32_t end = h / 2;
  const uint32_t rows = (h * 5 + 179) / 180;
  const uint32_t begin = end > rows ? end - rows : 0;
  const size_t first = size_t(begin) * w * 3, last = size_t(end) * w * 3;
  std::vector<float> lums;
  for (size_t i = first; i < last; i += 3) lums.push_back(luminance(&rgb[i]));
  const float m = median(lums);
  double sum[3] = {0, 0, 0};
  size_t n = 0;
  for (size_t i = first; i < last; i += 3) {
    if (luminance(&rgb[i]) > 4 * m) continue;
    for (size_t c = 0; c < 3; ++c) sum[c] += rgb[i + c];
    ++n;
  }
  if (n == 0) return {0.5f, 0.5f, 0.5f};
  return {float(sum[0] / double(n)), float(sum[1] / double(n)), float(sum[2] / double(n))};
}

void append_half_level(std::vector<uint8_t>& mips, const std::vector<float>& rgb) {
  const size_t at = mips.size();
  mips.resize(at + rgb.size() / 3 * 8);
  uint8_t* o = mips.data() + at;
  const uint16_t one = half::to_half(1.0f);
  for (size_t i = 0; i < rgb.size(); i += 3, o += 8) {
    const uint16_t t[4] = {half::to_half(rgb[i]), half::to_half(rgb[i + 1]),
                           half::to_half(rgb[i + 2]), one};
    for (size_t c = 0; c < 4; ++c) {
      o[2 * c] = uint8_t(t[c] & 0xff);
      o[2 * c + 1] = uint8_t(t[c] >> 8);
    }
  }
}

// The next level: each texel the mean of its 2 x 2 block, an index past the
// last column or row taking the last one.
std::vector<float> next_level(const std::vector<float>& rgb, uint32_t w, uint32_t h) {
  const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
  std::vector<float> out(size_t(nw) * nh * 3);
  for (uint32_t j = 0; j < nh; ++j) {
    const uint32_t y0 = std::min(2 * j, h - 1), y1 = std::min(2 * j + 1, h - 1);
    for (uint32_t i = 0; i < nw; ++i) {
      const uint32_t x0 = std::min(2 * i, w - 1), x1 = std::min(2 * i + 1, w - 1);
      for (size_t c = 0; c < 3; ++c) {
        const float sum = rgb[(size_t(y0) * w + x0) * 3 + c] + rgb[(size_t(y0) * w + x1) * 3 + c] +
                          rgb[(size_t(y1) * w + x0) * 3 + c] + rgb[(size_t(y1) * w + x1) * 3 + c];
        out[(size_t(j) * nw + i) * 3 + c] = sum / 4;
      }
    }
  }
  return out;
}

}  // namespace

std::pair<Settings, std::vector<std::string>> parse_settings(std::string_view text,
                                                             uint32_t track) {
  Settings s;
  std::vector<std::string> messages;
  for (const kelv_data::text::Line& raw : kelv_data::text::lines(text)) {
    const auto w = words(raw.text.substr(0, raw.text.find("//")));
    if (w.empty() || !names_track(w[0], track)) continue;
    for (size_t i = 1; i + 1 < w.size(); i += 2) {
      const std::string_view key = w[i], value = w[i + 1];
      auto is = [&](std::string_view k) { return kelv_data::num::eq_ignore_ascii_case(key, k); };
      if (is("file")) {
        s.file = std::string(value);
      } else if (is("yaw")) {
        if (const auto v = kelv_data::num::parse_f32(value)) s.yaw = *v;
      } else if (is("exposure")) {
        if (const auto v = kelv_data::num::parse_f32(value)) s.exposure = *v;
      } else if (is("sun")) {
        const std::string v = kelv_data::text::lower(value);
        s.sun = !(v == "0" || v == "no" || v == "off" || v == "false");
      } else {
        messages.push_back(fmt::format("sky.cfg: unknown key {}", key));
      }
    }
  }
  return {std::move(s), std::move(messages)};
}

std::array<std::array<float, 3>, 9> irradiance_sh(std::span<const float> rgb, uint32_t w,
                                                  uint32_t h) {
  std::array<std::array<float, 3>, 9> sh{};
  const size_t n = size_t(w) * h;
  if (n == 0 || rgb.size() < n * 3) return sh;
  std::vector<float> upper;
  upper.reserve(n / 2);
  for (size_t i = 0; i < n / 2; ++i) upper.push_back(luminance(&rgb[i * 3]));
  float m = 0;
  if (!upper.empty()) {
    auto mid = upper.begin() + ptrdiff_t(n / 4);
    std::nth_element(upper.begin(), mid, upper.end());
    m = *mid;
  }
  const float clip = tune::load_f32(SH_SUN_CLIP) * std::max(m, 0.0001f);
  std::array<std::array<double, 3>, 9> t{};
  std::vector<double> cos_phi(w), sin_phi(w);
  for (uint32_t x = 0; x < w; ++x) {
    const double phi = ((x + 0.5) / w - 0.5) * 2 * PI;
    cos_phi[x] = std::cos(phi), sin_phi[x] = std::sin(phi);
  }
  for (uint32_t y = 0; y < h; ++y) {
    const double theta = (y + 0.5) / h * PI;
    const double st = std::sin(theta), ct = std::cos(theta);
    const double d = (st * 2 * PI / w) * PI / h;
    for (uint32_t x = 0; x < w; ++x) {
      const float* c = &rgb[(size_t(y) * w + x) * 3];
      const float s = std::min(clip / std::max(luminance(c), 1e-9f), 1.0f);
      const double dx = st * sin_phi[x], dy = ct, dz = -st * cos_phi[x];
      const double b[9] = {0.282095,
                           0.488603 * dy,
                           0.488603 * dz,
                           0.488603 * dx,
                           1.092548 * dx * dy,
                           1.092548 * dy * dz,
                           0.315392 * (3 * dz * dz - 1),
                           1.092548 * dx * dz,
                           0.546274 * (dx * dx - dy * dy)};
      for (size_t k = 0; k < 9; ++k)
        for (size_t ch = 0; ch < 3; ++ch) t[k][ch] += double(s * c[ch]) * b[k] * d;
    }
  }
  const double band[9] = {PI * 0.282095,         2 * PI / 3 * 0.488603, 2 * PI / 3 * 0.488603,
                          2 * PI / 3 * 0.488603, PI / 4 * 1.092548,     PI / 4 * 1.092548,
                          PI / 4 * 0.315392,     PI / 4 * 1.092548,     PI / 4 * 0.546274};
  for (size_t k = 0; k < 9; ++k)
    for (size_t ch = 0; ch < 3; ++ch) sh[k][ch] = float(t[k][ch] * band[k]);
  return sh;
}

scene::Sky build(std::vector<float> rgb, uint32_t w, uint32_t h, const Settings& settings) {
  scene::Sky sky;
  sky.width = w, sky.height = h;
  sky.yaw = settings.yaw, sky.exposure = settings.exposure, sky.sun = settings.sun;
  clean(rgb);
  std::tie(sky.sun_azimuth, sky.sun_elevation) = sun_direction(rgb, w, h);
  sky.horizon = horizon_colour(rgb, w, h);
  sky.levels = std::min(uint32_t(std::bit_width(std::max(w, h))), MAX_LEVELS);
  bool projected = false;
  for (uint32_t k = 0; k < sky.levels; ++k) {
    if (!projected && w <= SH_WIDTH) {
      sky.sh = irradiance_sh(rgb, w, h);
      projected = true;
    }
    append_half_level(sky.mips, rgb);
    if (k + 1 < sky.levels) {
      rgb = next_level(rgb, w, h);
      w = std::max(w / 2, 1u), h = std::max(h / 2, 1u);
    }
  }
  return sky;
}

}  // namespace kelvview::sky

namespace kelvview::scene {

std::optional<Sky> Sky::load(const std::filesystem::path& game, uint32_t track) {
  const std::filesystem::path dir = game / "remaster" / "sky";
  sky::Settings settings;
  if (const auto text = sky::read_text(dir / "sky.cfg")) {
    auto [parsed, messages] = sky::parse_settings(*text, track);
    for (const std::string& m : messages) kelv_data::say::line(stderr, m);
    settings = std::move(parsed);
  }
  const std::filesystem::path name =
      settings.file ? std::filesystem::path(*settings.file)
                    : std::filesystem::path(fmt::format("track{:02}.exr", track));
  const std::filesystem::path path = dir / name;
  auto fail = [&](std::string_view message) {
    kelv_data::say::err("sky: {}: {}", path.string(), message);
    return std::nullopt;
  };
  if (!sky::stays_inside(name)) return fail("file name leaves remaster/sky");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto picture = sky::read_exr(path);
  if (!picture) return fail(picture.error());
  return sky::build(std::move(picture->rgb), picture->width, picture->height, settings);
}

}  // namespace kelvview::scene
