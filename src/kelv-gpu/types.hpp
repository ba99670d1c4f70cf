#pragma once
// Enumerations, flag sets and plain value records of the GPU layer. The names
// follow WebGPU's (camelCase members become snake_case, enum values
// PascalCase); the meanings are WebGPU's unless a comment says otherwise.

#include <cstdint>
#include <string>

namespace gpu {

// Bit-flag sets: `a | b`, `a & b`, and `has(a, b)` for "every bit of b is in a".
// clang-format off
#define KELV_GPU_FLAGS(T)                                                                  \
  constexpr T operator|(T a, T b) { return T(uint32_t(a) | uint32_t(b)); }                 \
  constexpr T operator&(T a, T b) { return T(uint32_t(a) & uint32_t(b)); }                 \
  constexpr T operator~(T a) { return T(~uint32_t(a)); }                                    \
  constexpr T& operator|=(T& a, T b) { return a = a | b; }                                 \
  constexpr bool has(T a, T b) { return (uint32_t(a) & uint32_t(b)) == uint32_t(b); }      \
  constexpr bool any(T a) { return uint32_t(a) != 0; }
// clang-format on

enum class BufferUsage : uint32_t {
  None = 0,
  MapRead = 0x1,
  MapWrite = 0x2,
  CopySrc = 0x4,
  CopyDst = 0x8,
  Index = 0x10,
  Vertex = 0x20,
  Uniform = 0x40,
  Storage = 0x80,
  Indirect = 0x100,
};
KELV_GPU_FLAGS(BufferUsage)

enum class TextureUsage : uint32_t {
  None = 0,
  CopySrc = 0x1,
  CopyDst = 0x2,
  TextureBinding = 0x4,
  StorageBinding = 0x8,
  RenderAttachment = 0x10,
};
KELV_GPU_FLAGS(TextureUsage)

enum class ShaderStage : uint32_t { None = 0, Vertex = 0x1, Fragment = 0x2, Compute = 0x4 };
KELV_GPU_FLAGS(ShaderStage)

enum class ColorWrite : uint32_t {
  None = 0,
  Red = 0x1,
  Green = 0x2,
  Blue = 0x4,
  Alpha = 0x8,
  All = 0xF,
};
KELV_GPU_FLAGS(ColorWrite)

enum class MapMode : uint32_t { None = 0, Read = 0x1, Write = 0x2 };
KELV_GPU_FLAGS(MapMode)

// What the adapter can do with a format (the adapter-specific format features).
enum class FormatFeature : uint32_t {
  None = 0,
  Filterable = 0x1,
  MultisampleX2 = 0x2,
  MultisampleX4 = 0x4,
  MultisampleX8 = 0x8,
  MultisampleX16 = 0x10,
  MultisampleResolve = 0x20,
  StorageReadWrite = 0x40,
  BlendableRenderTarget = 0x80,
};
KELV_GPU_FLAGS(FormatFeature)

enum class Feature : uint32_t {
  None = 0,
  // The adapter reports per-format features (multisample counts beyond 1 and 4).
  TextureAdapterSpecificFormatFeatures = 0x1,
  DepthClipControl = 0x2,
  IndirectFirstInstance = 0x4,
};
KELV_GPU_FLAGS(Feature)

#undef KELV_GPU_FLAGS

enum class TextureFormat : uint32_t {
  Undefined,
  R8Unorm,
  Rg8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  R32Uint,
  Rg16Float,
  Rgba16Float,
  Depth32Float,
};

enum class TextureDimension : uint32_t { D1, D2, D3 };
enum class TextureViewDimension : uint32_t { Undefined, D1, D2, D2Array, Cube, CubeArray, D3 };
enum class TextureAspect : uint32_t { All, DepthOnly };

enum class AddressMode : uint32_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : uint32_t { Nearest, Linear };
enum class MipmapFilterMode : uint32_t { Nearest, Linear };
enum class CompareFunction : uint32_t {
  Undefined,
  Never,
  Less,
  Equal,
  LessEqual,
  Greater,
  NotEqual,
  GreaterEqual,
  Always,
};

enum class BufferBindingType : uint32_t { Undefined, Uniform, Storage, ReadOnlyStorage };
enum class SamplerBindingType : uint32_t { Undefined, Filtering, NonFiltering, Comparison };
enum class TextureSampleType : uint32_t { Undefined, Float, UnfilterableFloat, Depth, Sint, Uint };
enum class StorageTextureAccess : uint32_t { Undefined, WriteOnly, ReadOnly, ReadWrite };

enum class VertexStepMode : uint32_t { Vertex, Instance };
enum class VertexFormat : uint32_t {
  // clang-format off
  Uint8x2, Uint8x4, Sint8x2, Sint8x4, Unorm8x2, Unorm8x4, Snorm8x2, Snorm8x4,
  Uint16x2, Uint16x4, Sint16x2, Sint16x4, Unorm16x2, Unorm16x4, Snorm16x2, Snorm16x4,
  Float16x2, Float16x4,
  Float32, Float32x2, Float32x3, Float32x4,
  Uint32, Uint32x2, Uint32x3, Uint32x4,
  Sint32, Sint32x2, Sint32x3, Sint32x4,
  // clang-format on
};
enum class IndexFormat : uint32_t { Undefined, Uint16, Uint32 };

enum class PrimitiveTopology : uint32_t {
  PointList,
  LineList,
  LineStrip,
  TriangleList,
  TriangleStrip
};
enum class FrontFace : uint32_t { Ccw, Cw };
enum class CullMode : uint32_t { None, Front, Back };

enum class BlendOperation : uint32_t { Add, Subtract, ReverseSubtract, Min, Max };
enum class BlendFactor : uint32_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  SrcAlphaSaturated,
  Constant,
  OneMinusConstant,
};

enum class LoadOp : uint32_t { Clear, Load };
enum class StoreOp : uint32_t { Store, Discard };

enum class PresentMode : uint32_t { Fifo, FifoRelaxed, Immediate, Mailbox };
enum class PowerPreference : uint32_t { Default, LowPower, HighPerformance };

enum class ErrorType : uint32_t { Validation, OutOfMemory, Internal };
enum class MapAsyncStatus : uint32_t { Success, Aborted, ValidationError };
enum class BufferMapState : uint32_t { Unmapped, Pending, Mapped };

// A buffer range's size that runs to the end of the buffer.
inline constexpr uint64_t WHOLE_SIZE = ~uint64_t(0);
// bytes_per_row of a buffer side of a texture copy must be a multiple of this.
inline constexpr uint32_t COPY_BYTES_PER_ROW_ALIGNMENT = 256;
// Queue::submit answers this; Device::poll can wait for it.
using SubmissionIndex = uint64_t;

struct Extent3D {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_array_layers = 1;
};

struct Origin3D {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
};

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

// The lower-case WebGPU spelling ("rgba8unorm-srgb"), for messages.
const char* format_name(TextureFormat f);

}  // namespace gpu
