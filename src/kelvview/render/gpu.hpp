#pragma once
// Gpu: the renderer's GPU side, created once per window (or headless run) and
// lent to every drawing call. It owns the device and queue, the bind group and
// pipeline layouts of the scene shaders, the main shader module, the classic
// pipeline set, the per-view and per-car uniform buffers, the samplers, the
// environment probe textures, the UI pipeline, atlas and glow, and the
// installed scene. Everything that depends on a track or on the window size
// (remaster sets, glow targets, the dissolve pipeline, ...) is made on first
// use through Cells left empty by Gpu::create.
//
// Threads: main thread only; nothing here is shared. Allocation: the 3D
// views reuse what they made in earlier frames (the remaster passes keep it
// with their targets, view_objects.hpp); only the 2D layer's calls make
// small buffers and bind groups per call (counted in ui_call_objects).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-gpu/device.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/render/aa_sets.hpp"
#include "kelvview/render/cell.hpp"
#include "kelvview/render/effect_sets.hpp"
#include "kelvview/render/effects_pass.hpp"
#include "kelvview/render/fog_pass.hpp"
#include "kelvview/render/frame_renderer.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/render/grass.hpp"
#include "kelvview/render/grass_pass.hpp"
#include "kelvview/render/motion_sets.hpp"
#include "kelvview/render/pass_profile.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/post_pass.hpp"
#include "kelvview/render/post_sets.hpp"
#include "kelvview/render/probe_pass.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/shadow_pass.hpp"
#include "kelvview/render/shadows.hpp"
#include "kelvview/render/trail.hpp"
#include "kelvview/render/ui_pass.hpp"
#include "kelvview/render/view_draws.hpp"
#include "kelvview/render/volfog.hpp"
#include "kelvview/render/water.hpp"
#include "kelvview/render/water_pass.hpp"
#include "kelvview/ui/canvas.hpp"

namespace kelvview::ui::sdf {
struct SdfAtlas;
}
namespace kelvview::scene {
struct Scene;
struct GrassEdges;
}  // namespace kelvview::scene
namespace kelvview::probes {
struct ProbeInput;
struct Packed;
}  // namespace kelvview::probes

namespace kelvview::render {

using mesh::Vertex;

/// Anisotropy clamps of the quality samplers, in this order.
inline constexpr std::array<uint16_t, 5> ANISOTROPY_LEVELS = {1, 2, 4, 8, 16};
/// Car meshes drawn per frame, one uniform buffer each (8 cars x body and 4 wheels, plus headroom).
inline constexpr size_t MAX_CARS = 48;
/// Edge of an environment probe face in pixels.
inline constexpr uint32_t PROBE_SIZE = 128;
/// Capacity of the per-object light records.
inline constexpr size_t PROP_RECS = 4096;
/// Lights of one object light record.
inline constexpr size_t PROP_REC_LIGHTS = 8;
/// vec4 rows per object light record (origin and count, two per light, tint).
inline constexpr size_t PROP_REC = 2 + 2 * PROP_REC_LIGHTS;
/// Capacity of the per-vertex record index.
inline constexpr size_t PROP_VERTS = size_t(1) << 20;
/// The UI atlas's edge in texels.
inline constexpr uint32_t UI_ATLAS = 4096;
/// Glow sigma in canvas pixels.
inline constexpr float GLOW_SIGMA = 4.0f;
/// Gain of the glow composite.
inline constexpr float GLOW_COMPOSITE = 1.0f;
/// Length of the graphics-mode dissolve in seconds.
inline constexpr double DISSOLVE_SECS = 0.3;

// The six families of "globals" bind groups: with the probe's cube, then with
// the dummy cube (used while the probe's own faces are drawn).
struct GlobalsGroups {
  gpu::BindGroup main;
  std::vector<gpu::BindGroup> cars;
  gpu::BindGroup props;
  gpu::BindGroup main_dummy;
  std::vector<gpu::BindGroup> cars_dummy;
  gpu::BindGroup props_dummy;
};

// The texture views a scene binds beside each Globals buffer.
struct SceneViews {
  gpu::TextureView textures;  // 2D array
  gpu::TextureView sky;       // classic sky image
  gpu::TextureView sky_hdri;
  gpu::TextureView pack;                    // 2D array
  std::array<gpu::TextureView, 3> probe{};  // brick index (uint), atlas, sun term
  gpu::Buffer pack_map;                     // "texture pack ids"
};

// The velocity history of the frame renderer: the previous frame's camera and
// the previous transforms of the drawn objects.
struct VelocityHistory {
  Mat4 camera = IDENTITY;  // world to clip, without the TAA jitter
  std::optional<std::array<float, 3>> eye{}, forward{};
  std::map<uint64_t, Mat4> objects{};
  std::vector<Mat4> list{};
};

// A frame on its way back from the GPU (see Gpu::read_capture).
struct Capture {
  gpu::Buffer readback;
  gpu::SubmissionIndex index = 0;
  uint32_t width = 0, height = 0;
  uint32_t padded_row = 0;  // bytes per row in the buffer, a multiple of 256
};

// Bytes per row of a capture buffer: 4-byte pixels rounded up to 256 bytes.
uint64_t padded_bytes_per_row(uint64_t width);
// Bytes of the capture buffer of a width x height frame (padded rows).
uint64_t capture_bytes(uint32_t width, uint32_t height);
// The largest capture buffer the renderer's device holds: the buffer limit it
// is requested with (requested_limits keeps WebGPU's default whatever the
// adapter offers), known before any device exists.
uint64_t max_capture_bytes();

// The frame kept for the graphics-mode dissolve.
struct DissolveSnapshot {
  uint32_t width = 0, height = 0;
  gpu::Texture texture{};  // "dissolve snapshot", the target format
  gpu::TextureView view{};
  gpu::BindGroup group{};  // "dissolve snapshot"
};

// The snapshot's weight t of the way through the dissolve: 1 - smoothstep(t),
// t clamped to 0..1.
double dissolve_weight(double t);

// Draws a whole frame into `target` (depth: `depth`) at w x h. The callee may
// finish and submit `encoder` and continue in a new one that it leaves in its
// place; the caller submits the last one.
using FrameDraw = std::function<void(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                     const gpu::TextureView& depth, uint32_t w, uint32_t h)>;

struct SceneGpu;
struct SceneUpload;
struct UploadPlan;

// The light probe volume's textures (3D): placeholders of 1 x 1 x 1 when no
// volume is bound.
struct LocalLightGpu {
  bool bound = false;
  std::array<int32_t, 3> origin{};
  gpu::Texture index, atlas, sun;  // "local light index" (r32uint), "... atlas", "... sun"
  gpu::TextureView index_view, atlas_view, sun_view;
  std::optional<std::chrono::steady_clock::time_point> fade_start{};
};

// The grass textures of a scene: the edge map, the trail (only with a map)
// and the "grass edge" bind group.
struct GrassTrailGpu {
  gpu::Texture edge;  // "grass edge", r8unorm
  gpu::TextureView edge_view;
  std::optional<gpu::Texture> trail{};  // "grass trail"
  gpu::TextureView trail_view;
  gpu::Sampler sampler;
  gpu::BindGroup group;
  // Where world fill pieces clear turf: the map without them ("grass edge
  // without fill") and its group, for while the fill is off.
  std::optional<gpu::Texture> edge_without_fill{};
  gpu::BindGroup group_without_fill;

  // The group of the edge map that goes with the world fill on or off.
  const gpu::BindGroup& edges(bool world_fill) const {
    return world_fill || !edge_without_fill ? group : group_without_fill;
  }
};

struct RemasterView;
class Gpu;

// How strongly a bound volume shows: 1 without a fade, else the share of
// LOCAL_FADE passed since the fade started (at most 1).
float local_strength(const LocalLightGpu& l, std::chrono::steady_clock::time_point now);
// The sun direction a view is lit with (and the local light bakes for): the
// scene's light, turned onto the HDRI's sun when the remaster look shows
// the HDRI sky with its sun on (the sky turn added to the sky's yaw).
std::array<float, 3> view_sun(const SceneGpu& scene, const RemasterView& view);
struct BakeChannel;  // local_light.cpp

// The local light: once a frame (main thread) it decides whether the
// installed scene needs a probe volume (a new scene, or a sun that turned and
// settled), takes it from the probe cache or bakes it (one background thread
// per request, or on the calling thread when headless) and swaps it into the
// scene's "globals" bind groups. Every bake thread's handle is kept: finished
// ones are joined each frame, the rest are cancelled and joined when the
// renderer goes, so none outlives it.
struct LocalLight {
  using Clock = std::chrono::steady_clock;
  std::array<float, 3> seen_sun{};                      // the view's sun when it last changed
  Clock::time_point seen_at{};                          // when it last changed
  std::optional<std::array<float, 3>> baked_sun{};      // the sun of the last request
  std::shared_ptr<std::atomic<bool>> pending_cancel{};  // the bake in flight
  std::shared_ptr<BakeChannel> pending{};               // its one-message channel
  bool fade_in = false;                                 // whether its volume fades in

  LocalLight() = default;
  LocalLight(const LocalLight&) = delete;
  LocalLight& operator=(const LocalLight&) = delete;
  ~LocalLight();

  void update(Gpu& gpu, const RemasterView& view, Clock::time_point now = Clock::now());
  // Starts a background bake of `input` for `sun` with parallelism - 1 workers.
  void spawn_baker(std::shared_ptr<const probes::ProbeInput> input, std::array<float, 3> sun);
  // Makes the volume's textures and binds them to the installed scene.
  static void upload(Gpu& gpu, const probes::Packed& volume, bool fade_in, Clock::time_point now);
  // Sets the pending bake's cancel flag and stops listening to it.
  void drop_pending();
  // Joins the bake threads that have finished.
  void join_finished();

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<BakeChannel> channel;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  std::vector<Thread> threads_;
};
using LocalLightState = LocalLight;

class Gpu {
 public:
  // Builds the renderer for the target format (the surface's, or rgba8unorm
  // headless). Creation errors go to the device's error handling.
  static std::unique_ptr<Gpu> create(const gpu::Adapter& adapter, const gpu::Device& device,
                                     const gpu::Queue& queue, gpu::TextureFormat format);
  ~Gpu();
  Gpu(const Gpu&) = delete;
  Gpu& operator=(const Gpu&) = delete;

  // ---- what construction makes ----
  gpu::Device device;
  gpu::Queue queue;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  uint32_t max_texture_2d = 0;
  std::vector<uint32_t> sample_counts;
  // The largest sample count the remaster look's views ask for (1 on
  // software rasterisers, see Gpu::create).
  uint32_t msaa_cap = 16;
  Layouts layouts;
  gpu::BindGroupLayout globals_layout, shadow_map_layout, shadow_caster_layout, motion_blur_layout;
  PipelineSet classic;
  gpu::Buffer globals;
  std::vector<gpu::Buffer> car_globals;  // MAX_CARS "car globals"
  gpu::Buffer prop_globals, prop_lights, prop_of;
  gpu::Buffer ui_globals, rev_look;
  gpu::SamplerDescriptor scene_sampler_desc;
  gpu::Sampler scene_sampler;
  std::vector<gpu::BindGroup> anisotropic;        // ANISOTROPY_LEVELS order
  std::optional<GlobalsGroups> globals_groups{};  // from the first scene upload on
  std::chrono::steady_clock::time_point created_at{}, created_frame{};

  // The shot run's switches: the local light bakes on the calling thread and
  // rebakes at once; and a fixed time for animated shaders.
  bool local_light_headless = false;
  std::optional<float> shot_time{};  // seconds

  // ---- first-use cells ----
  std::array<std::array<Cell<PipelineSet>, 5>, 2> remaster_sets{};  // [target, HDR][log2 samples]
  Cell<PipelineSet> studio_set;

  // ---- the remaster look's pass groups, in their order in a view ----
  // Each keeps the resources it makes on first use (remaster_pass.hpp).
  ShadowPass shadow_pass;
  EffectsPass effects_pass;  // SSAO, flares and effects; the other views' effects
  GrassPass grass_pass;      // the trail and the Ultra blades (draw_grass.cpp)
  FogPass fog_pass;          // the volumetric fog (draw_volfog.cpp)
  WaterPass water_pass;
  PostPass post_pass;    // depth of field, anti-aliasing, bloom, post, frost
  ProbePass probe_pass;  // the reflections' environment probe
  UiPass ui_pass;        // the UI, its glow and the dissolve

  // ---- the remaster look's sets and shadow maps (filled on first use) ----
  // The remaster set of a scene target (the target format or HDR) and sample
  // count (1, 2, 4, 8 or 16).
  const PipelineSet& init_pipelines_for(gpu::TextureFormat target, uint32_t samples);
  // The studio set (the target format, studio_samples()).
  const PipelineSet& init_pipelines();
  // Fills, one at a time, the first-use cells that a full-window remaster
  // view with these options asks for in its first frames (its pipeline sets,
  // the environment probe's, the shadow maps, SSAO, bloom, post, the
  // anti-aliasing it uses, the flares' visibility, the Ultra blades and the
  // volumetric fog), so that a race's loading screen builds them and not the
  // race's first frame. Each call fills the cell at `cursor` (a filled one
  // costs nothing), advances it and tells whether any remain; the classic
  // look has none.
  bool fill_view_cell(const RemasterView& view, size_t& cursor);
  // The car preview's sample count: the largest supported count up to
  // STUDIO_MSAA (software rasterisers included: the preview is small).
  uint32_t studio_samples() const;
  ShadowMap& init_car_shadow();
  // Atlas 0..2 (see atlas()); above 2 stops the program (exit code 101).
  LampShadowAtlas& init_lamp_shadows(uint32_t index);
  FogShadowMap& init_fog_shadow();
  // The volumetric fog (volfog.hpp), after the fog shadow map it samples;
  // its "fog volume apply" pipeline of a sample count into a scene target
  // (the target format or HDR).
  volfog::VolFog& init_volfog();
  const gpu::RenderPipeline& init_fog_apply(uint32_t samples, gpu::TextureFormat target);
  // The 1 x 1 stand-in of the lamp atlas in the car shadow map's group.
  LampShadowDummy lamp_shadow_dummy();
  Ssao& init_ssao();
  // The "ssao apply" pipeline of a main pass with that sample count into
  // the target format or HDR.
  const gpu::RenderPipeline& init_ssao_apply(uint32_t samples, gpu::TextureFormat scene);
  Bloom& init_bloom();
  PostPipelines& init_post();
  // The anti-aliasing sets (aa_sets.hpp).
  AaPipelines& init_aa();
  SmaaPipelines& init_smaa();
  TaaPipelines& init_taa();
  // The velocity blur set and its pipelines by scene target (the target
  // format or HDR) and depth kind (motion_sets.hpp); the depth of field set.
  VelBlur& init_velocity();
  const gpu::RenderPipeline& init_velocity_motion(bool multisampled);
  const gpu::RenderPipeline& init_velocity_blur(gpu::TextureFormat scene, bool multisampled);
  const gpu::RenderPipeline& init_late_sparks(gpu::TextureFormat scene, bool multisampled);
  DofPipelines& init_dof();
  // The effect sets (effect_sets.hpp): the late hologram of a scene target,
  // the frosted scene, the underwater warp, the studio composite, the
  // frosted hologram and the flare visibility of a depth kind.
  const HoloPipelines& init_hologram(bool hdr);
  SceneFrostPipeline& init_scene_frost();
  UnderwaterPipeline& init_underwater();
  StudioAaPipeline& init_studio_aa();
  HoloFrostPipeline& init_hologram_frost();
  const FlareVisPipeline& init_flare_visibility(bool multisampled);
  // The water's modules, detail maps and placeholders (water.hpp).
  WaterGpu& init_water();
  // The grass trail's relax and stamp pipelines (trail.hpp).
  TrailGpu& init_grass_trail();
  // The "grass shader" module, the Ultra blades' placement and records, and
  // the "grass blades" draw pipeline of a sample count into a scene target
  // (the target format or HDR) (grass.hpp).
  const gpu::ShaderModule& grass_shader();
  BladeGpu& init_grass_blades();
  const gpu::RenderPipeline& init_grass_blade_draw(uint32_t samples, gpu::TextureFormat target);

  // ---- pipelines and bind groups ----
  // The six families of "globals" bind groups over the given scene views.
  GlobalsGroups globals_bind_groups(const SceneViews& views) const;

  // ---- the UI ----
  // Replaces the "ui atlas" (UI_ATLAS x UI_ATLAS RGBA8, rows top first).
  void upload_ui_atlas(std::span<const uint8_t> pixels);
  // Copies the rectangle of the CPU atlas image into the atlas texture; nothing
  // without an atlas. A rectangle not wholly inside the atlas (or an image
  // too short for it) stops the program.
  void write_atlas_rect(std::span<const uint8_t> image, uint32_t x, uint32_t y, uint32_t w,
                        uint32_t h);
  bool has_atlas() const { return bool(ui_pass.group); }
  UiSharp& init_ui_pipelines(const ui::sdf::SdfAtlas& sdf);
  Guarded<Glow>& init_glow();
  const gpu::RenderPipeline& init_dissolve();
  // Draws one batch's triangle list in a pass "ui" (clear: the target's colour
  // first, alpha 1).
  void upload_ui_verts(gpu::CommandEncoder& encoder, const gpu::TextureView& target, uint32_t width,
                       uint32_t height, const ui::Canvas& canvas, ui::UiTriangles list,
                       std::optional<std::array<float, 3>> clear, const ui::sdf::SdfAtlas* sdf);
  // Adds the glow of the glow sources onto the target.
  void draw_glow(gpu::CommandEncoder& encoder, const gpu::TextureView& target, uint32_t width,
                 uint32_t height, const ui::Canvas& canvas, ui::UiTriangles glow,
                 const ui::sdf::SdfAtlas* sdf);
  // One full-screen glow pass: clear (a colour) or keep the destination.
  void glow_pass(gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline,
                 const gpu::TextureView& source, const Vec4& params,
                 const gpu::TextureView& destination, std::optional<gpu::Color> clear);
  gpu::TextureView colour_target(const std::string& label, uint32_t width, uint32_t height) const;
  gpu::TextureView depth_target(uint32_t width, uint32_t height) const;

  // ---- captures ----
  // A size of 0 or beyond maxTextureDimension2D is refused with a message.
  kelv_data::Result<Capture> capture_shot(uint32_t width, uint32_t height, const FrameDraw& draw);
  kelv_data::Result<Capture> capture_bench(uint32_t width, uint32_t height, const FrameDraw& draw);
  kelv_data::Result<Capture> capture_window(uint32_t width, uint32_t height, const FrameDraw& draw);
  // The frame, then the stored dissolve snapshot over it (weight from
  // dissolve_progress) when one exists.
  kelv_data::Result<Capture> capture_shot_dissolve(uint32_t width, uint32_t height,
                                                   const FrameDraw& draw);
  kelv_data::Result<Capture> capture_font_sheet(uint32_t width, uint32_t height,
                                                const ui::Canvas& canvas, ui::UiTriangles list,
                                                const ui::sdf::SdfAtlas& sdf);
  kelv_data::Result<Capture> capture_rev_sheet(uint32_t width, uint32_t height,
                                               const ui::Canvas& canvas, ui::UiTriangles list,
                                               const ui::sdf::SdfAtlas& sdf);
  // The pixels: height rows of width x 4 bytes, top first, in the target
  // format's byte order. Blocks until the copy is done.
  std::vector<uint8_t> read_capture(Capture capture);

  // ---- the dissolve ----
  DissolveSnapshot dissolve_snapshot(uint32_t width, uint32_t height);
  // Blends the snapshot over the target: snapshot x weight + target x (1 - weight).
  void dissolve(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                const DissolveSnapshot& snapshot, double weight);
  std::optional<DissolveSnapshot> shot_dissolve{};  // the shot run's snapshot
  double dissolve_progress = 0;                     // its t, 0..1

  // ---- the velocity history ----
  // The main view's velocity, motion target, velocity blur and late sparks
  // (velocity_pass.cpp); `scene` becomes the blurred scene when the blur
  // runs, `motion` the motion target.
  void velocity_pass(gpu::CommandEncoder& encoder, RemasterTargets& targets,
                     const RemasterPlan& plan, const ViewDraws& draws, const RemasterView& view,
                     gpu::Texture& scene, std::optional<gpu::TextureView>& motion);
  Guarded<std::optional<VelocityHistory>> velocity{"velocity history"};
  std::optional<VelocityHistory> save_view_state();
  void restore_view_state(std::optional<VelocityHistory> saved);

  // ---- the scene upload ----
  // Creates the texture arrays (empty) and lists the steps; writes nothing.
  SceneUpload start_scene_upload(const scene::Scene& scene, UploadPlan plan);
  // Runs steps until the upload is complete (true) or the budget is spent
  // (false; compared after each step, so every call runs at least one). The
  // same scene must be passed on every call of one upload.
  bool upload_scene(SceneUpload& upload, const scene::Scene& scene,
                    std::optional<std::chrono::nanoseconds> budget);
  // The whole upload at once (the menus' backdrop).
  void install_scene(const scene::Scene& scene);
  void upload_scene_now(const scene::Scene& scene, UploadPlan plan);
  // Lets go of the installed scene and of what the renderer keeps for it, as
  // the final step of an upload does before it installs the next one; frames
  // draw no 3D view until a scene is installed again.
  void drop_scene();
  // The menus' hologram road into the installed scene; nothing without one.
  void upload_hologram_road(std::span<const Vertex> vertices);
  // The local light bake's input; a new one restarts the bake.
  void set_probe_input(std::shared_ptr<const probes::ProbeInput> input);
  const std::shared_ptr<const probes::ProbeInput>& probe_input() const { return probe_input_; }
  LocalLightState local_light{};
  // The local light's textures without a volume, or of a volume.
  LocalLightGpu upload_local_lights();
  LocalLightGpu upload_local_lights(const probes::Packed* volume);
  // The grass edge map's textures and bind group (a 1 x 1 zero map without one).
  GrassTrailGpu upload_grass_trail(const scene::GrassEdges* edges);

  // ---- the frame renderer (draw_frame.cpp) ----
  // Records one 3D view into `encoder` (submitting what it held first, so
  // that the view's buffer writes cannot reach an earlier view) and writes
  // the view's uniforms and vertices through the queue. Nothing is drawn for
  // a zero-size window or viewport or before a scene is installed.
  void draw_frame(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                  const gpu::TextureView& depth, uint32_t width, uint32_t height,
                  const Camera& camera, const RemasterView& view, const Frame& frame);
  FrameState frames{};
  // The buffers and bind groups the 2D layer's calls made (their vertex
  // buffers, the glow's uniforms and groups), which each call makes anew:
  // the rest of a frame reuses what it made before.
  uint64_t ui_call_objects = 0;
  // When set, the remaster passes are timed one by one (each submitted and
  // waited for) and their milliseconds appended here; for the benchmark.
  std::optional<std::vector<std::pair<std::string, double>>> pass_times{};
  // When set, every pass is timed with GPU timestamps that are read back
  // frames later (pass_profile.hpp); the owner of the frame loop calls
  // end_profile_frame after each frame's last submit.
  std::optional<PassProfile> profile{};
  void profile_own_cpu(double ms) {
    if (profile) profile->own_cpu(ms);
  }
  void profile_begin(gpu::CommandEncoder& encoder) {
    if (profile) profile->begin(encoder);
  }
  void profile_end(gpu::CommandEncoder& encoder, std::string_view pass) {
    if (profile) profile->end(encoder, pass);
  }
  void end_profile_frame() {
    if (profile) profile->end_frame();
  }
  // Waits for the frames in flight, collects their rows (written to the
  // profile's file, or answered) and ends the profile.
  std::vector<ProfileRow> finish_profile();
  // The view's 2D layer (the mirror's frame) over the target.
  void draw_overlay(const Frame& frame, gpu::CommandEncoder& encoder,
                    const gpu::TextureView& target, uint32_t width, uint32_t height);
  // The picture in `target` (width x height, one sample, the surface format,
  // copyable) read back through the underwater warp. Skipped for any other
  // target.
  void draw_underwater(gpu::CommandEncoder& encoder, const gpu::TextureView& target, uint32_t width,
                       uint32_t height, const WarpParams& warp);
  // The environment probe's faces around `centre` (all six on a scene's
  // first frame, then one a frame; env_probe.cpp). Submits `encoder` after
  // each face and leaves a fresh one.
  void draw_env_probe(gpu::CommandEncoder& encoder, const Globals& view_globals,
                      const RemasterView& view, const Frame& frame,
                      const std::array<float, 3>& centre, float far);
  // The grass of a remaster view (draw_grass.cpp): the trail's relax and
  // stamps from the frame's pressing cars (main view), the Ultra blades'
  // placement when the plan has blades, and what the main pass then draws
  // (draw_grass, after the cars, with that pass's groups 1 and 2 bound).
  void trail_pass(gpu::CommandEncoder& encoder, const Frame& frame, const Globals& g);
  GrassPlan prepare_grass(gpu::CommandEncoder& encoder, const RemasterView& view,
                          const GrassChoice& choice, const Frame& frame, const Globals& g,
                          bool main_view);
  // Into a pass over a width x height target whose scissor is the whole
  // target (and is again afterwards).
  void draw_grass(gpu::RenderPassEncoder& pass, const GrassPlan& plan, const PipelineSet& set,
                  uint32_t samples, gpu::TextureFormat target, uint32_t width, uint32_t height);
  // Whether the blades' placement and draw pipelines were built (a pass that
  // could not be is named once on stderr).
  bool grass_blades_usable(uint32_t samples, gpu::TextureFormat target);
  // Whether the fog volume's compute pipelines and its apply pipeline of
  // that count and target were built (a pass that could not be is named
  // once on stderr).
  bool volfog_usable(uint32_t samples, gpu::TextureFormat target);
  // The volumetric fog of a remaster view (draw_volfog.cpp), after the
  // opaque scene: the fog shadow map, U from the view, the inject and
  // integrate passes, then the apply pass over `colour` reading `depth`.
  // Gives the "fog volume" view the water reads.
  const gpu::TextureView& draw_volfog(gpu::CommandEncoder& encoder, const RemasterPlan& plan,
                                      const RemasterView& view, const Frame& frame,
                                      const ViewDraws& draws, const Globals& globals,
                                      const gpu::TextureView& colour, const gpu::TextureView& depth,
                                      gpu::TextureFormat target);
  // The remaster look's passes of one view (draw_remaster.cpp).
  void draw_remaster(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                     const ViewRect& rect, const ViewPlan& plan, const RemasterView& view,
                     const Frame& frame, const ViewDraws& draws, const Globals& globals);
  // A hologram frame (draw_hologram.cpp): the hologram road's lines and the
  // cars' shells and edges added over the target in the view's rectangle;
  // in the remaster look frosted inside the frame's glass.
  void draw_hologram(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                     const gpu::TextureView& depth, uint32_t width, uint32_t height,
                     const ViewRect& rect, const RemasterView& view, const Frame& frame,
                     const ViewDraws& draws);
  // A car preview in the remaster look (draw_studio.cpp): its cars drawn
  // offscreen at studio_samples() over a transparent clear, resolved (the
  // colour premultiplied, the alpha the cars' coverage) and laid over the
  // target in the view's rectangle.
  void draw_studio(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                   const ViewRect& rect, const RemasterView& view, const ViewDraws& draws);

  // ---- the installed scene ----
  const SceneGpu* scene() const { return scene_.get(); }
  SceneGpu* scene() { return scene_.get(); }

 private:
  Gpu() = default;
  kelv_data::Result<Capture> capture(
      uint32_t width, uint32_t height,
      const std::function<void(gpu::CommandEncoder&, const gpu::TextureView&,
                               const gpu::TextureView&)>& draw);

  // The parts of draw_frame (draw_frame.cpp): the view's camera,
  // projection and remaster plan; its globals (written, after the
  // environment probe's faces); its per-frame vertices and car globals
  // (written); the classic look's pass.
  struct FrameView;
  FrameView frame_view(const ViewRect& rect, const Camera& camera, const RemasterView& view,
                       const Frame& frame);
  Globals frame_globals(gpu::CommandEncoder& encoder, FrameView& v, const Camera& camera,
                        const RemasterView& view, const Frame& frame);
  ViewDraws frame_lists(const FrameView& v, const Globals& g, const Camera& camera,
                        const RemasterView& view, const Frame& frame);
  // Writes the frame's vertices and the scene objects' globals and light
  // records (the rows and each object's first row) into their buffers.
  void write_frame_lists(std::span<const Vertex> staging, const Globals& g, const scene::Scene* sc,
                         std::span<const Vec4> light_rows, std::span<const uint32_t> light_of);
  void draw_classic(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                    const gpu::TextureView& depth, uint32_t width, uint32_t height,
                    const FrameView& v, const Globals& g, const Frame& frame, const ViewDraws& d);

  // Drops what the renderer kept of the previous scene (probe input, local
  // light bake, velocity history).
  void forget_scene_state();
  std::unique_ptr<SceneGpu> scene_;
  std::shared_ptr<const probes::ProbeInput> probe_input_;
};

// The UI pipeline (and, without `existing`, its new layout) for a format.
std::pair<gpu::RenderPipeline, gpu::BindGroupLayout> ui_pipelines(
    const gpu::Device& device, gpu::TextureFormat format, bool remaster,
    gpu::BindGroupLayout existing = {});

// The UiGlobals of a canvas on a target of w x h pixels.
UiGlobals ui_transform(const ui::Canvas& canvas, uint32_t width, uint32_t height);

// Six 2D views of the "env probe" texture, view i showing array layer i.
std::array<gpu::TextureView, 6> env_probe_faces(const gpu::Texture& probe);

// The rev meter's look as its 256-byte uniform.
std::array<uint8_t, 256> rev_look_uniform();

}  // namespace kelvview::render
