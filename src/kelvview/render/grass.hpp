#pragma once
// The remaster grass's GPU side: the "grass shader" module (the scene source
// with grass.wgsl: the shells, the blade placement and the blade draw), the
// Ultra blades' resources (BladeGpu) with the blade record format, the blade
// draw pipelines, and the placement's per-scene bind group and dispatch.
// The shell pipeline is the remaster sets' "grass"; the grass textures
// (edge map, trail) come with the scene upload (GrassTrailGpu).
//
// Main thread only. The records buffer (64 MiB) is made once, on the first
// Ultra frame, and kept for the renderer's life.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/render/view_draws.hpp"

namespace kelvview::scene {
struct GrassEdges;
}

namespace kelvview::render {

using mesh::Vertex;

struct Layouts;

/// Most Ultra blades: the records the records buffer holds.
inline constexpr uint32_t ULTRA_MAX_BLADES = 1u << 21;
/// Placement workgroups per triangle along z (cell slices).
inline constexpr uint32_t BLADE_SLICES = 16;
/// Threads of one placement workgroup.
inline constexpr uint32_t BLADE_GROUP = 64;
/// Placement workgroups along x; further triangles go along y.
inline constexpr uint32_t BLADE_DISPATCH_W = 65535;
/// Segments of a blade strip: 2 x (segments + 1) vertices per blade.
inline constexpr uint32_t BLADE_SEGMENTS = 3;

// One placed blade as the placement writes it and the draw reads it (see
// grass.wgsl for the packing of the last four words).
struct Blade {
  float x = 0, y = 0, z = 0;  // the root, after the press (scene space)
  float h = 0;                // height, m
  uint32_t color = 0;         // baked colour, body (bits 24-25), width scale (26-31)
  uint32_t texel = 0;         // texture colour at the root, facing (bits 24-31)
  uint32_t normal = 0;        // the normal's x and z, 16-bit snorm each
  uint32_t lean = 0;          // the tip's lean over BLADE_LEAN_MAX, 16-bit snorm each
};
static_assert(sizeof(Blade) == 32);

// The indirect draw's arguments (the GPU interface's draw layout); the
// placement counts the instances.
struct BladeArgs {
  uint32_t vertex_count = 2 * (BLADE_SEGMENTS + 1);
  uint32_t instance_count = 0;
  uint32_t first_vertex = 0;
  uint32_t first_instance = 0;
};
static_assert(sizeof(BladeArgs) == 16);

/// Edge map texels a side of a turf tile (2 m at the usual half metre a
/// texel: near the eye a tile's box covers much of the picture).
inline constexpr uint32_t TURF_TILE = 4;
/// Edge map texels a turf tile's box reaches past its own: the map's linear
/// filter reads a texel up to one texel away, and one more for its rounding.
inline constexpr float TURF_FILTER_TEXELS = 2;
/// Metres a turf tile's box reaches past the grass within it, for the
/// rounding of the clipping that finds that grass and of the shells'
/// interpolation.
inline constexpr double TURF_MARGIN = 0.01;
/// Pixels a side of the screen tiles that the shells' scissor rectangles
/// are made of (even, so that no 2 x 2 quad of pixels straddles two).
inline constexpr uint32_t TURF_SCREEN_TILE = 32;
/// Most scissor rectangles of one view's shells: each draws all the shell
/// runs again, so more would cost more vertex work than they save.
inline constexpr size_t TURF_RECTS_MAX = 8;

// A tile of the edge map's grid that holds turf, as the box (scene space)
// where a shell fragment can read that turf: x and z the tile's turf texels
// widened by TURF_FILTER_TEXELS (out to the grass's own bounds where they
// touch the map's border, past which the clamped map repeats it), y the
// heights of the parts of the grass triangles within the lift of that (a
// shell stands at most the lift off its base point), TURF_MARGIN more.
struct TurfTile {
  std::array<float, 3> lo{}, hi{};
};

// The turf tiles of a scene's grass, for the edge map with the world fill
// pieces and for the map without them (as drawn while the fill is off).
struct TurfTiles {
  std::vector<TurfTile> with_fill, without_fill;
  float lift = 0;  // the tallest shell (m) the boxes allow for
};

// The turf tiles of the grass triangles `grass` over the edge map `edges`,
// for shells at most `lift` tall (shells lift a vertex along its unit normal).
// None when the map is unusable (no texels, sizes that do not fit, a texel
// of 0 m) or a grass position is not finite: the shells are drawn where the
// triangles are.
std::optional<TurfTiles> turf_tiles(std::span<const Vertex> grass, const scene::GrassEdges& edges,
                                    float lift);

struct ScissorRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScissorRect&) const = default;
};

// Disjoint scissor rectangles of a width x height target, made of whole
// TURF_SCREEN_TILE tiles (cut at the target's edge), at most TURF_RECTS_MAX,
// outside of which no shell fragment can read turf: the screen tiles that
// the tiles' boxes, raised and lowered by `lift`, cover through `view_proj`
// (the part of the picture of a box in front of the eye that lies on the
// target), the boxes farther than `reach`
// from `eye` (where the blades have faded) left out. Empty when no turf
// shows.
std::vector<ScissorRect> turf_rects(std::span<const TurfTile> tiles, const Mat4& view_proj,
                                    const std::array<float, 3>& eye, float reach, float lift,
                                    uint32_t width, uint32_t height);

// turf_rects for each of `reaches` (none that is not above 0 limits), the
// boxes projected once.
std::vector<std::vector<ScissorRect>> turf_rect_sets(std::span<const TurfTile> tiles,
                                                     const Mat4& view_proj,
                                                     const std::array<float, 3>& eye,
                                                     std::span<const float> reaches, float lift,
                                                     uint32_t width, uint32_t height);

// The shells' rectangle sets of the last views drawn, so that a view drawn
// again as it was (the camera at rest, a paused race, a mirror drawn beside
// the main view) takes them as they were instead of projecting the boxes
// again. A scene's grass keeps its cache: new grass comes with a new scene.
class TurfRectCache {
 public:
  const std::vector<std::vector<ScissorRect>>& get(std::span<const TurfTile> tiles,
                                                   const Mat4& view_proj,
                                                   const std::array<float, 3>& eye,
                                                   std::span<const float> reaches, float lift,
                                                   uint32_t width, uint32_t height);
  /// Views kept (a main view and a mirror, with room to spare).
  static constexpr size_t KEPT = 4;

 private:
  struct Entry {
    const TurfTile* tiles = nullptr;
    size_t count = 0;
    Mat4 view_proj{};
    std::array<float, 3> eye{};
    std::vector<float> reaches;
    float lift = 0;
    uint32_t width = 0, height = 0;
    std::vector<std::vector<ScissorRect>> sets;
  };
  std::vector<Entry> entries_;  // most recently used last
};

// The distance from the eye (m) past which instance i of the shell draw
// leaves no pixel, for each of `shells` instances, from a view's grass rows
// (GRASS_ROWS a body). A blade's height is at most the body's height times
// its fade 1 - distance / blade distance (row 1 x, at least 1 m), so a shell
// at height fraction h = (i + 1) / the body's shells (row 0 w) keeps no
// pixel from (1 - h) x the blade distance on, nor any past the body's shell
// count; the distances have a thousandth and 1 cm more for the rounding.
std::vector<float> shell_reaches(std::span<const std::array<float, 4>> rows, uint32_t shells);

// What the main pass of a remaster view draws of the grass.
struct GrassPlan {
  uint32_t shells = 0;    // instances of the shell draw; 0 none
  uint32_t vertices = 0;  // the grass vertices drawn (without the fill's when it is off)
  // The runs of those vertices whose shells may leave a pixel: within the
  // view and nearer the eye than the shells' fade-out distance.
  std::vector<Range> runs{};
  bool blades = false;     // the Ultra blades, placed for this view
  bool world_fill = true;  // the view's fill: which edge map the grass reads
  // The turf tiles of the edge map the view reads, when the scene has them
  // and they allow for the view's shells: the shells draw within their
  // scissor rectangles only. None: over the whole target.
  const std::vector<TurfTile>* turf = nullptr;
  Mat4 view_proj{};
  std::array<float, 3> eye{};
  float reach = 0, lift = 0;     // the shells' fade-out distance and tallest shell, m
  std::vector<float> reaches{};  // shell_reaches of the view, per instance
};

/// The longest simulation step (s) a trail stamp covers: a longer one is a
/// jump of the clock, and the stamp then covers only the present footprint.
inline constexpr double TRAIL_TAIL_MAX = 0.25;

struct BladeGpu {
  // The placement's three steps: the blades of each (triangle, slice)
  // counted, the counts turned into each one's first record, the records
  // written there.
  gpu::ComputePipeline count;      // "grass blade count"
  gpu::ComputePipeline scan;       // "grass blade scan"
  gpu::ComputePipeline placement;  // "grass blade placement"
  gpu::Buffer records;             // "grass blade records": ULTRA_MAX_BLADES records, STORAGE
  gpu::Buffer args;                // "grass blade args": INDIRECT | STORAGE | COPY_DST
  gpu::BindGroup read;             // "grass blades read": the records for the draw
};

// The "grass shader" module: the scene source, a line feed, grass.wgsl.
gpu::ShaderModule grass_module(const gpu::Device& device);

BladeGpu blade_resources(const gpu::Device& device, const Layouts& layouts,
                         const gpu::ShaderModule& module);

// The "grass blades" draw pipeline of a sample count into `format` (the
// remaster's HDR target or the output format).
gpu::RenderPipeline blade_pipeline(const gpu::Device& device, const Layouts& layouts,
                                   const gpu::ShaderModule& module, uint32_t samples,
                                   gpu::TextureFormat format);

// The placement's "grass blades" group over a scene's grass vertex buffer
// (made with STORAGE), with its own slot buffer (blade_slot_bytes): the
// count, scan and write steps' per-slice counts and keep bits.
gpu::BindGroup blade_group(const gpu::Device& device, const Layouts& layouts,
                           const gpu::Buffer& grass, const BladeGpu& blades);

// The cells whose keep bits the placement's slot buffer holds (16 MiB);
// past them the placement finds the bits again as it writes.
inline constexpr uint64_t BLADE_KEEP_BITS = uint64_t(1) << 27;

// The slot buffer's size for a grass vertex buffer of `grass_bytes`.
uint64_t blade_slot_bytes(uint64_t grass_bytes);

// The placement's workgroups for `triangles` grass triangles:
// (min(T, BLADE_DISPATCH_W), ceil(T / BLADE_DISPATCH_W), BLADE_SLICES).
std::array<uint32_t, 3> blade_dispatch(uint64_t triangles);

// Records one placement into `encoder`: the instance count cleared (with the
// encoder, so that it lands at this point of the command stream), then the
// count, scan and placement passes over `triangles` triangles with group 0
// the view's globals, group 1 the scene's "grass blades" and group 3 its
// "grass edge" group. The records and their count do not depend on the
// order in which the GPU runs the threads.
// The indirect draw from `blades.args` may follow in a later pass.
void place_blades(gpu::CommandEncoder& encoder, const BladeGpu& blades,
                  const gpu::BindGroup& globals, const gpu::BindGroup& placement,
                  const gpu::BindGroup& edge, uint64_t triangles);

}  // namespace kelvview::render
