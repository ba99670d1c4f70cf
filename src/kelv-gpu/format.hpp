#pragma once
// The GL side of each texture format: internal format for storage, the
// format/type pair of pixel transfers, and what the format can be used for.

#include <epoxy/gl.h>

#include <cstdint>

#include "kelv-gpu/types.hpp"

namespace gpu::detail {

struct FormatInfo {
  TextureFormat format;
  const char* name;
  GLenum internal;         // storage and image-unit format
  GLenum transfer_format;  // client-side layout of writes and reads
  GLenum transfer_type;
  uint32_t bytes;  // bytes per texel
  bool depth;
  bool srgb;
  bool integer;
  bool filterable;
  bool blendable;
  bool storage;             // usable as a storage texture
  TextureFormat view_twin;  // the other format views may take (sRGB <-> linear)
};

// Undefined answers a record with internal == 0.
const FormatInfo& format_info(TextureFormat f);

}  // namespace gpu::detail
