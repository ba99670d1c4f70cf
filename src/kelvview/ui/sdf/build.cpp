/*
 * Turns pictures and glyphs into two-channel distance tiles and packs them into one texture.
 * build_atlas lists the jobs, run_jobs spreads them over threads, and pack lays out the fields
 * that come back and files each tile under its job's key. A job takes one of two paths: rect_field
 * derives shape and colours from pixels of the UI atlas, while font_field rasterises an embedded
 * glyph. Workers share the job list and the UI atlas without locking and only read them, so
 * neither may change until run_jobs returns.
 */
#include "kelvview/ui/sdf/build.hpp"

#include <algorithm>
#include <thread>

#include "kelvview/ui/sdf/field.hpp"

namespace kelvview::ui::sdf {

namespace {

using Pixel = std::array<uint8_t, 4>;

float brightness(const Pixel& p) {
  return float(std::max({p[0], p[1], p[2]})) / 255.0f;
}

// The rectangle's pixels row by row; texels outside the atlas read as
// transparent black.
std::vector<Pixel> collect(const ui::Atlas& atlas, ui::AtlasRect r) {
  std::vector<Pixel> out(size_t(r.w) * r.h, Pixel{0, 0, 0, 0});
  const auto& px = atlas.pixels();
  for (uint32_t y = 0; y < r.h; ++y) {
    // Widened to 64 bits so that a rectangle near the integer limit cannot wrap round and pass the
    // bounds test.
    uint64_t ay = uint64_t(r.y) + y;
    if (ay >= ui::ATLAS) break;
    for (uint32_t x = 0; x < r.w; ++x) {
      uint64_t ax = uint64_t(r.x) + x;
      if (ax >= ui::ATLAS) break;
      const uint8_t* p = px.data() + ay * ui::ATLAS_ROW_BYTES + ax * 4;
      out[size_t(y) * r.w + x] = {p[0], p[1], p[2], p[3]};
    }
  }
  return out;
}

// The fallback keeps a threshold end where it was when no pixel falls on its side, which also
// avoids dividing by zero.
float mean_or(const std::vector<float>& v, float fallback) {
  if (v.empty()) return fallback;
  float s = 0;
  for (float x : v) s += x;
  return s / float(v.size());
}

std::optional<SdfField> rect_field(const ui::Atlas& atlas, const SdfJob& job, ui::AtlasRect r) {
  if (size_t(r.w) * r.h == 0) return std::nullopt;
  // Up to 4096 pixels get 4 texels per source pixel, larger rectangles 2. With the border and PAD
  // counted, the widest that fits is 505 pixels at scale 4 and 1017 at scale 2.
  const uint32_t scale = size_t(r.w) * r.h <= BIG ? SCALE : SCALE / 2;
  // A tile wider than a shelf can never be packed: skip it before its field
  // (gigabytes of distance values for a big picture) is built.
  if ((uint64_t(r.w) + 2 * BORDER) * scale + PAD > WIDTH) return std::nullopt;
  auto pixels = collect(atlas, r);
  float k = 0;
  bool any = false;
  for (const auto& p : pixels)
    if (p[3] != 0) k = std::max(k, brightness(p)), any = true;
  if (!any) return std::nullopt;

  // Split the opaque pixels into bright and dark by an iterated threshold.
  float lo = 0, hi = k;
  std::vector<float> dark_v, bright_v;
  // Each round moves the threshold midway between the mean brightness of the two groups. With
  // pixels at 0.1 and 1.0 it starts at 0.5, the means become 0.1 and 1.0, and it settles at 0.55.
  for (int i = 0; i < 8; ++i) {
    float t = (lo + hi) / 2;
    dark_v.clear(), bright_v.clear();
    for (const auto& p : pixels) {
      if (p[3] == 0) continue;
      float v = brightness(p);
      (v > t ? bright_v : dark_v).push_back(v);
    }
    lo = mean_or(dark_v, lo);
    hi = mean_or(bright_v, hi);
  }
  const float t = (lo + hi) / 2;
  std::vector<Pixel> bright, dark;
  for (const auto& p : pixels)
    if (p[3] != 0) (brightness(p) > t ? bright : dark).push_back(p);
  // At least one pixel is not transparent, so one group is filled and primary holds a value. The
  // bright group is empty for an all-black shape, where no brightness exceeds the threshold of 0.
  auto primary = dominant_colour(bright.empty() ? dark : bright);
  auto dk = dominant_colour(dark);
  // The dark colour counts as an outline only when it is clearly darker: against a primary of 1.0,
  // 0.2 qualifies and 0.5 does not. Otherwise the outline takes the fill colour, and both channels
  // come out equal.
  const bool two_tone = dk && dk->brightness < 0.35f * primary->brightness;

  SdfField f;
  f.key = job;
  f.fill = primary->colour;
  f.outline = two_tone ? dk->colour : primary->colour;

  std::vector<float> silhouette(pixels.size()), fill(pixels.size());
  bool soft = false;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const auto& p = pixels[i];
    if (p[3] == 0) continue;
    float v = brightness(p);
    silhouette[i] = 1;
    // Brightness is stretched between the two colours, so with dark 0.2 and primary 1.0 a pixel of
    // 0.6 gets 0.5, the level at which coverage_field puts the edge.
    fill[i] = two_tone ? std::clamp((v - dk->brightness) /
                                        std::max(primary->brightness - dk->brightness, 0.001f),
                                    0.0f, 1.0f)
                       : 1.0f;
    float rel = v / k;
    // One pixel of middling brightness marks the picture as smoothed, but shapes under 9 pixels on
    // their longer side keep hard, square pixel edges.
    if (rel >= 0.1f && rel < 0.9f) soft = true;
  }
  soft = soft && std::max(r.w, r.h) >= 9;
  // Both calls need the same scale and soft flag, since the channels are interleaved texel by
  // texel. A 10 x 12 shape at scale 4 gives 64 x 72 texels in each.
  auto red = coverage_field(silhouette, r.w, r.h, scale, soft);
  auto green = coverage_field(fill, r.w, r.h, scale, soft);
  f.src_w = r.w, f.src_h = r.h;
  f.w = (r.w + 2 * BORDER) * scale;
  f.h = (r.h + 2 * BORDER) * scale;
  f.texels.resize(size_t(f.w) * f.h * 2);
  for (size_t i = 0; i < red.size(); ++i) f.texels[2 * i] = red[i], f.texels[2 * i + 1] = green[i];
  return f;
}

std::optional<SdfField> font_field(const SdfJob& job) {
  const auto& glyphs = font::font(job.font).glyphs;
  auto it = glyphs.find(job.ch);
  if (it == glyphs.end() || !it->second.bounds) return std::nullopt;
  auto [x0, y0, x1, y1] = *it->second.bounds;
  auto mask = font::rasterize_glyphs(job.font, job.ch, int32_t(BORDER));
  if (!mask) return std::nullopt;
  // The mask is finer than the tile: FINE x FINE cells are averaged into each texel, which is why
  // the tile size is the mask size divided by FINE. The mask already includes the border, whereas
  // src_w and src_h leave it out.
  auto values = signed_field(mask->cells, mask->width, mask->height, font::FINE, font::CELLS);
  SdfField f;
  f.key = job;
  f.src_w = uint32_t(x1 - x0), f.src_h = uint32_t(y1 - y0);
  f.w = mask->width / font::FINE, f.h = mask->height / font::FINE;
  f.texels.resize(values.size() * 2);
  for (size_t i = 0; i < values.size(); ++i) f.texels[2 * i] = f.texels[2 * i + 1] = values[i];
  f.fill = f.outline = {1, 1, 1};
  return f;
}

bool is_menu_glyph(const SdfField& f) {
  return f.key.kind == SdfJob::Kind::ClassicMenuGlyph;
}

// The job's kind picks the map, and a later tile with the same key replaces the earlier one. Font
// glyphs use the (font, char) pair that glyph_tile looks up.
void record(SdfAtlas& a, const SdfField& f, const SdfTile& t) {
  const SdfJob& job = f.key;
  switch (job.kind) {
    // clang-format off
    case SdfJob::Kind::Image: a.images.insert_or_assign(job.name, t); break;
    case SdfJob::Kind::ClassicHudGlyph: a.hud_glyphs[job.code] = t; break;
    case SdfJob::Kind::ClassicMenuGlyph: a.menu_glyphs[job.code] = t; break;
    case SdfJob::Kind::FontGlyph: a.font_glyphs[{uint8_t(job.font), job.ch}] = t; break;
      // clang-format on
  }
}

}  // namespace

std::optional<SdfField> image_field(const ui::Atlas& atlas, const SdfJob& job) {
  // A font job carries an empty rectangle, so rect_field would return nothing for it.
  if (job.kind == SdfJob::Kind::FontGlyph) return font_field(job);
  return rect_field(atlas, job, job.rect);
}

std::vector<SdfField> run_jobs(const std::vector<SdfJob>& jobs, size_t chunk,
                               const ui::Atlas& atlas) {
  chunk = std::max<size_t>(chunk, 1);
  const size_t chunks = (jobs.size() + chunk - 1) / chunk;
  // Sized before any thread starts, so each worker fills its own element and the outer vector
  // never reallocates under them. Ten jobs in chunks of 4 make three workers, the last with two
  // jobs.
  std::vector<std::vector<SdfField>> results(chunks);
  {
    std::vector<std::jthread> workers;
    workers.reserve(chunks);
    for (size_t c = 0; c < chunks; ++c) {
      // The index c is copied because the loop goes on changing it; the references stay valid
      // because the workers are joined before results is read.
      workers.emplace_back([&, c] {
        // A worker that fails contributes no fields; the others still count.
        try {
          const size_t end = std::min(jobs.size(), (c + 1) * chunk);
          for (size_t i = c * chunk; i < end; ++i)
            if (auto f = image_field(atlas, jobs[i])) results[c].push_back(std::move(*f));
        } catch (...) {
          // Fields finished before the failure are dropped too. An exception leaving the thread
          // function would end the program.
          results[c].clear();
        }
      });
    }
  }  // joined here, in chunk order
  std::vector<SdfField> out;
  for (auto& r : results)
    for (auto& f : r) out.push_back(std::move(f));
  return out;
}

std::vector<SdfJob> atlas_jobs(const ui::Atlas& atlas, const ui::ClassicHudFont* hud_font,
                               const ui::ClassicMenuFont* menu_font) {
  std::vector<SdfJob> jobs;
  for (const auto& [name, rect] : atlas.entries())
    if (name.starts_with("map:")) jobs.push_back(SdfJob::image(name, rect));
  if (hud_font) {
    if (auto img = atlas.find(hud_font->key)) {
      // The glyph tables start at code 32, hence c - 32; the space itself gets no job. Glyph
      // offsets are relative to the font image, so its place in the atlas is added.
      for (uint32_t c = 33; c <= 126; ++c) {
        const auto& g = hud_font->glyphs[c - 32];
        jobs.push_back(SdfJob::hud_glyph(c, {img->x + g.x, img->y + g.y, g.w, hud_font->line_h}));
      }
    }
  }
  if (menu_font) {
    if (auto img = atlas.find(menu_font->key)) {
      for (uint32_t c = 33; c <= 255; ++c) {
        const auto& g = menu_font->glyphs[c - 32];
        if (g.w == 0) continue;
        jobs.push_back(SdfJob::menu_glyph(c, {img->x + g.x, img->y + g.y, g.w, menu_font->line_h}));
      }
    }
  }
  for (auto f : font::ALL) {
    const auto& glyphs = font::font(f).glyphs;
    // Characters the font lacks are skipped, so a tile is filed only under a font that really
    // holds the glyph.
    for (char32_t c : font::charset(f))
      if (glyphs.contains(c)) jobs.push_back(SdfJob::font_glyph(f, c));
  }
  return jobs;
}

SdfAtlas pack(std::vector<SdfField> fields) {
  std::stable_sort(fields.begin(), fields.end(), [](const SdfField& a, const SdfField& b) {
    bool ma = is_menu_glyph(a), mb = is_menu_glyph(b);
    // True when only b is a menu glyph, which puts that whole group last whatever its heights.
    if (ma != mb) return mb;
    return a.h > b.h;
  });
  SdfAtlas a;
  a.texels.clear();
  const size_t row_bytes = size_t(WIDTH) * 2;
  uint32_t x = 0, y = 0, shelf = 0, height = 0;
  for (const auto& f : fields) {
    if (f.w + PAD > WIDTH) continue;  // cannot sit on any shelf
    // A tile that does not fit starts a new shelf: at x = 2000 a width of 60 needs 2061 texels.
    // The check above means this cannot happen at x = 0.
    if (x + f.w + PAD > WIDTH) {
      x = 0;
      y += shelf + PAD;
      shelf = 0;
    }
    height = std::max(height, y + f.h + PAD);
    // The rows must exist before the copy below. New texels are zero, which decodes as far
    // outside, so gaps between tiles show no shape.
    if (a.texels.size() < size_t(height) * row_bytes)
      a.texels.resize(size_t(height) * row_bytes, 0);
    for (uint32_t r = 0; r < f.h; ++r)
      std::copy_n(f.texels.data() + size_t(r) * f.w * 2, size_t(f.w) * 2,
                  a.texels.data() + size_t(y + r) * row_bytes + size_t(x) * 2);
    record(a, f, SdfTile{x, y, f.w, f.h, f.src_w, f.src_h, f.fill, f.outline});
    // The maximum is needed because the first menu glyphs may be taller than the tiles they share
    // a shelf with.
    shelf = std::max(shelf, f.h);
    x += f.w + PAD;
  }
  a.width = WIDTH;
  // With nothing packed the atlas is still one zeroed row, not a texture of height 0.
  a.height = std::max(height, 1u);
  a.texels.resize(size_t(a.height) * row_bytes, 0);
  return a;
}

SdfAtlas build_atlas(const ui::Atlas& atlas, const ui::ClassicHudFont* hud_font,
                     const ui::ClassicMenuFont* menu_font) {
  auto jobs = atlas_jobs(atlas, hud_font, menu_font);
  size_t n = std::thread::hardware_concurrency();
  if (n == 0) n = 4;
  // Rounding up keeps the number of workers at or below n: 1000 jobs on 16 threads give chunks of
  // 63 and 16 workers.
  size_t chunk = std::max<size_t>((jobs.size() + n - 1) / n, 1);
  return pack(run_jobs(jobs, chunk, atlas));
}

}  // namespace kelvview::ui::sdf
