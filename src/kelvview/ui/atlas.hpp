#pragma once
// The UI atlas: one 4096 x 4096 RGBA8 image holding every bitmap the 2D layer
// draws, each under a string key, placed by a shelf packer with a fallback
// search over the free spots next to placed images.
//
// Pixel layout: not premultiplied, row-major, top row first; texel (x, y)
// starts at byte y * 16384 + x * 4. Texture coordinates used by the drawing
// code are texel coordinates over ATLAS. Every placed image keeps PAD empty
// texels to its right and below it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvview::ui {

inline constexpr uint32_t ATLAS = 4096;  // width and height in texels
inline constexpr uint32_t PAD = 1;
inline constexpr size_t ATLAS_ROW_BYTES = size_t(ATLAS) * 4;

struct AtlasRect {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const AtlasRect&) const = default;
};

// Hash and equality that accept string_view, so lookups do not allocate.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using AtlasEntries = std::unordered_map<std::string, AtlasRect, KeyHash, std::equal_to<>>;

// Storage for the atlas's bytes that starts zeroed without writing them: the
// block comes from calloc, which for a block this large maps fresh zero pages,
// and elements are default-initialised, so a page holds memory only once an
// image is written into it. Most of the atlas stays empty, and reading an
// empty page costs no memory either.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  explicit ZeroedAllocator(const ZeroedAllocator<U>& /*other*/) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t /*n*/) { std::free(p); }
  // Default-initialisation: the bytes are already zero.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>& /*other*/) const {
    return true;
  }
};

class Atlas {
 public:
  // A zeroed atlas (64 MiB) with the 4 x 4 opaque "white" patch at (0, 0); the
  // packer then stands at column 5 of the first shelf.
  Atlas();

  // Reserves a free w x h rectangle for the key (replacing any rectangle the
  // key had) and returns it; writes no pixels. Nothing for a zero size, or
  // when no place is free ("ui atlas full, dropping <key>" on standard error).
  std::optional<AtlasRect> insert(std::string_view key, uint32_t w, uint32_t h);

  // Copies a w x h image (rows of w * 4 bytes) into the top-left corner of
  // slot and records key -> (slot.x, slot.y, w, h). Nothing, and no change,
  // when the image is larger than the slot, the pixels are too few, or the
  // slot does not lie inside the atlas.
  std::optional<AtlasRect> write(AtlasRect slot, std::string_view key, uint32_t w, uint32_t h,
                                 std::span<const uint8_t> pixels);

  std::optional<AtlasRect> find(std::string_view key) const;

  std::span<const uint8_t> pixels() const { return pixels_; }
  const AtlasEntries& entries() const { return entries_; }
  uint32_t cursor_x() const { return cursor_x_; }
  uint32_t cursor_y() const { return cursor_y_; }
  uint32_t row_height() const { return row_height_; }

 private:
  std::optional<AtlasRect> search_free(uint32_t w, uint32_t h) const;
  void record(std::string_view key, AtlasRect r);

  std::vector<uint8_t, ZeroedAllocator<uint8_t>> pixels_;
  AtlasEntries entries_;
  uint32_t cursor_x_ = 0;
  uint32_t cursor_y_ = 0;
  uint32_t row_height_ = 0;
};

// The storing idiom of the loaders: an image is stored only when its pixels
// hold at least w * h * 4 bytes and a slot can be reserved for it.
std::optional<AtlasRect> store_image(Atlas& atlas, std::string_view key, uint32_t w, uint32_t h,
                                     std::span<const uint8_t> pixels);

}  // namespace kelvview::ui
