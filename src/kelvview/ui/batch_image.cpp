// Atlas images on a batch: natural size, cropped, tinted, box-filtered,
// sub-rectangles and two-tone images through their distance fields.

#include <algorithm>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvview::ui {

namespace {
constexpr float ATLAS_F = float(ATLAS);
}  // namespace

// Takes canvas corners and atlas texels, and pushes the quad clockwise from the top left. It makes
// no note for the draw record: callers take a mark before it and call note_box after.
void Batch::textured(float x0, float y0, float x1, float y1, float tx0, float ty0, float tx1,
                     float ty1, Colour colour) {
  const float u0 = tx0 / ATLAS_F, u1 = tx1 / ATLAS_F, v0 = ty0 / ATLAS_F, v1 = ty1 / ATLAS_F;
  quad({solid({x0, y0}, {u0, v0}, colour), solid({x1, y0}, {u1, v0}, colour),
        solid({x1, y1}, {u1, v1}, colour), solid({x0, y1}, {u0, v1}, colour)});
}

void Batch::image(std::string_view name, float x, float y, float fraction) {
  auto r = ui->atlas_rect(name);
  if (!r) return;
  // The fraction shortens the drawn width and the texel width alike, so the image is cut off at
  // the right, not squeezed. A 40 texel image at 0.25 draws its left 10 texels over 10 units.
  const float w = float(r->w) * std::clamp(fraction, 0.0f, 1.0f);
  const Mark first = mark();
  textured(x, y, x + w, y + float(r->h), float(r->x), float(r->y), float(r->x) + w,
           float(r->y + r->h), WHITE);
  note_box(BoxKind::Sprite, name, first);
}

// The whole atlas rectangle is scaled into w x h, whatever its own proportions.
void Batch::image_tinted(std::string_view name, float x, float y, float w, float h, Colour tint) {
  auto r = ui->atlas_rect(name);
  if (!r) return;
  const Mark first = mark();
  textured(x, y, x + w, y + h, float(r->x), float(r->y), float(r->x + r->w), float(r->y + r->h),
           tint);
  note_box(BoxKind::Image, name, first);
}

void Batch::image_filtered(std::string_view name, float x, float y, float w, float h, Colour tint) {
  auto r = ui->atlas_rect(name);
  // Tested here although image_tinted tests it too: with no image nothing would be pushed, and the
  // loop below would rewrite the vertices of an earlier primitive.
  if (!r) return;
  image_tinted(name, x, y, w, h, tint);
  // The texture rectangle shrunk by half a texel on every side: the filter's
  // samples are clamped to it so neighbours never bleed in.
  const std::array<float, 4> uv_rect{(float(r->x) + 0.5f) / ATLAS_F, (float(r->y) + 0.5f) / ATLAS_F,
                                     float(r->x + r->w) / ATLAS_F - 1.0f / 8192.0f,
                                     float(r->y + r->h) / ATLAS_F - 1.0f / 8192.0f};
  // Relies on the image just drawn being the last six vertices, two triangles with corners of
  // their own.
  for (size_t i = vertices.size() - 6; i < vertices.size(); ++i) {
    vertices[i].aux = {0, 0, 0, effect::FILTERED};
    // The uv rectangle replaces any clip ellipse, so a filtered image is not clipped by one.
    vertices[i].clip = uv_rect;
  }
}

void Batch::image_part(std::string_view name, float sx, float sy, float sw, float sh, float dx,
                       float dy) {
  auto r = ui->atlas_rect(name);
  if (!r) return;
  // The offset is in texels from the image's corner and the part is drawn at one unit per texel.
  // Nothing clamps it to the image, so the caller must keep it inside.
  const float tx = float(r->x) + sx, ty = float(r->y) + sy;
  const Mark first = mark();
  textured(dx, dy, dx + sw, dy + sh, tx, ty, tx + sw, ty + sh, WHITE);
  note_box(BoxKind::Image, name, first);
}

// Returns the width in canvas units so that a caller can advance by it. Size and presence come
// from the atlas even when the distance field is drawn, so a name the atlas lacks gives 0.
float Batch::image_sdf(std::string_view name, float x, float y, Colour tint) {
  auto r = ui->atlas_rect(name);
  if (!r) return 0;
  const float w = float(r->w), h = float(r->h);
  const Mark first = mark();
  if (sdf) {
    if (auto it = sdf->images.find(name); it != sdf->images.end()) {
      const auto& t = it->second;
      // The tint colours both tones, but its alpha travels with the fill alone, since the fourth
      // aux value holds the effect code.
      Colour c{t.fill[0] * tint[0], t.fill[1] * tint[1], t.fill[2] * tint[2], tint[3]};
      std::array<float, 4> aux{t.outline[0] * tint[0], t.outline[1] * tint[1],
                               t.outline[2] * tint[2], effect::TWO_TONE};
      sdf_quad(t, {x, y, w, h}, c, aux, 0, 0);
      note_box(BoxKind::Sprite, name, first);
      return w;
    }
  }
  // Without a field tile the atlas texels are drawn at the same place and size, so layout doesn't
  // depend on which path ran.
  textured(x, y, x + w, y + h, float(r->x), float(r->y), float(r->x + r->w), float(r->y + r->h),
           tint);
  note_box(BoxKind::Sprite, name, first);
  return w;
}

float Batch::menu_sprite(std::string_view set, uint32_t frame, float x, float y) {
  const uint32_t count = ui->sprite_frame_count(set);
  // A frame past the end shows the last one: frame 7 of 3 gives index 2. The test for an empty set
  // keeps count - 1 from wrapping round to a huge number.
  const uint32_t index = count >= 1 ? std::min(frame, count - 1) : 0;
  return image_sdf_plain(atlas_key::menu_sprite(set, index), x, y);
}

std::array<float, 2> Batch::image_size(std::string_view name) const {
  // An unknown name measures 0 x 0.
  auto r = ui->atlas_rect(name);
  if (!r) return {0, 0};
  return {float(r->w), float(r->h)};
}

}  // namespace kelvview::ui
