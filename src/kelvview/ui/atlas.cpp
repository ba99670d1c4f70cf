#include "kelvview/ui/atlas.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelvview/ui/atlas_keys.hpp"

namespace kelvview::ui {

namespace {

bool enough_bytes(std::span<const uint8_t> pixels, uint32_t w, uint32_t h) {
  return uint64_t(pixels.size()) >= uint64_t(w) * h * 4;
}

// [a.x, a.x + a.w + PAD) x [a.y, a.y + a.h + PAD) against the same for b.
bool padded_overlap(uint64_t ax, uint64_t ay, uint64_t aw, uint64_t ah, const AtlasRect& b) {
  return ax < uint64_t(b.x) + b.w + PAD && uint64_t(b.x) < ax + aw + PAD &&
         ay < uint64_t(b.y) + b.h + PAD && uint64_t(b.y) < ay + ah + PAD;
}

}  // namespace

Atlas::Atlas() : pixels_(size_t(ATLAS) * ATLAS * 4) {
  std::vector<uint8_t> white(4 * 4 * 4, 255);
  if (auto slot = insert(atlas_key::WHITE, 4, 4)) write(*slot, atlas_key::WHITE, 4, 4, white);
}

void Atlas::record(std::string_view key, AtlasRect r) {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second = r;
  } else {
    entries_.emplace(std::string(key), r);
  }
}

std::optional<AtlasRect> Atlas::find(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<AtlasRect> Atlas::insert(std::string_view key, uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return std::nullopt;
  // Shelf path: next to the previous image, or at the start of a new shelf
  // below the current one when the row is full. 64-bit sums: w and h may be
  // anything a caller passes.
  uint64_t x = cursor_x_, y = cursor_y_, r = row_height_;
  if (x + w + PAD > ATLAS) {
    x = 0;
    y = uint64_t(cursor_y_) + row_height_ + PAD;
    r = 0;
  }
  if (x + w + PAD <= ATLAS && y + h + PAD <= ATLAS) {
    AtlasRect rect{uint32_t(x), uint32_t(y), w, h};
    cursor_x_ = uint32_t(x + w + PAD);
    cursor_y_ = uint32_t(y);
    row_height_ = uint32_t(std::max<uint64_t>(r, h));
    record(key, rect);
    return rect;
  }
  // Shelves exhausted (or the image is wider than any shelf): look for a free
  // spot beside or below an image already placed; the cursor stays put.
  if (auto rect = search_free(w, h)) {
    record(key, *rect);
    return rect;
  }
  kelv_data::say::err("ui atlas full, dropping {}", key);
  return std::nullopt;
}

std::optional<AtlasRect> Atlas::search_free(uint32_t w, uint32_t h) const {
  std::optional<AtlasRect> best;
  auto consider = [&](uint64_t cx, uint64_t cy) {
    if (cx + w + PAD > ATLAS || cy + h + PAD > ATLAS) return;
    if (best && !(cy < best->y || (cy == best->y && cx < best->x))) return;
    for (const auto& [name, e] : entries_) {
      if (padded_overlap(cx, cy, w, h, e)) return;
    }
    best = AtlasRect{uint32_t(cx), uint32_t(cy), w, h};
  };
  consider(0, 0);
  for (const auto& [name, e] : entries_) {
    consider(uint64_t(e.x) + e.w + PAD, e.y);
    consider(e.x, uint64_t(e.y) + e.h + PAD);
  }
  return best;
}

std::optional<AtlasRect> Atlas::write(AtlasRect slot, std::string_view key, uint32_t w, uint32_t h,
                                      std::span<const uint8_t> pixels) {
  if (w > slot.w || h > slot.h || !enough_bytes(pixels, w, h)) return std::nullopt;
  // A slot that does not lie inside the atlas would write past the pixel array.
  if (uint64_t(slot.x) + slot.w > ATLAS || uint64_t(slot.y) + slot.h > ATLAS) return std::nullopt;
  const size_t row = size_t(w) * 4;
  for (uint32_t i = 0; i < h; ++i) {
    std::memcpy(pixels_.data() + (size_t(slot.y) + i) * ATLAS_ROW_BYTES + size_t(slot.x) * 4,
                pixels.data() + size_t(i) * row, row);
  }
  AtlasRect rect{slot.x, slot.y, w, h};
  record(key, rect);
  return rect;
}

std::optional<AtlasRect> store_image(Atlas& atlas, std::string_view key, uint32_t w, uint32_t h,
                                     std::span<const uint8_t> pixels) {
  if (!enough_bytes(pixels, w, h)) return std::nullopt;
  auto slot = atlas.insert(key, w, h);
  if (!slot) return std::nullopt;
  return atlas.write(*slot, key, w, h, pixels);
}

}  // namespace kelvview::ui
