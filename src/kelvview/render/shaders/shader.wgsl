// The scene shaders: the meshes, skies, marks, halos, particles and the
// hologram of both looks. "paint.wgsl" is appended to this text to make the
// "shader" module; the grass, water and hologram frost modules append theirs.
//
// Colours are gamma space (exponent GAMMA) as in the classic colour model; a
// draw with LINEAR_FLAG in the flag word (Globals.env.w) writes linear light
// and keeps values above 1 for the bloom, gamma targets clamp at 1.

// The per-view record (7744 bytes; kelvview::render::Globals on the CPU side).
struct Globals {
  view_proj: mat4x4<f32>,
  view: mat4x4<f32>,
  model: mat4x4<f32>,
  sky_inv: mat4x4<f32>,
  cam_pos: vec4<f32>,
  params: vec4<f32>,
  fog: vec4<f32>,
  ambient: vec4<f32>,
  sun: vec4<f32>,
  sun_dir: vec4<f32>,
  sky_top: vec4<f32>,
  sky_bottom: vec4<f32>,
  sky_geom: vec4<f32>,
  env: vec4<f32>,
  spot_n: vec4<f32>,
  lights: array<vec4<f32>, 64>,
  spots: array<vec4<f32>, 128>,
  myw: array<vec4<f32>, 32>,
  myw_n: vec4<f32>,
  lamps: array<vec4<f32>, 32>,
  lamp_n: vec4<f32>,
  water: array<vec4<f32>, 28>,
  water_t: vec4<f32>,
  fog2: vec4<f32>,
  fog3: vec4<f32>,
  fog4: vec4<f32>,
  fog5: vec4<f32>,
  grass: array<vec4<f32>, 20>,
  grass_cars: array<vec4<f32>, 24>,
  grass_n: vec4<f32>,
  grass_map: vec4<f32>,
  sky_sh: array<vec4<f32>, 9>,
  local: vec4<f32>,
  local_box: vec4<f32>,
  holo_rects: array<vec4<f32>, 16>,
  holo_n: vec4<f32>,
  paint: array<vec4<f32>, 6>,
  gain: vec4<f32>,
  hell: array<vec4<f32>, 16>,
  tron: vec4<f32>,
  flash: vec4<f32>,
  flash_col: vec4<f32>,
  obj_bright: vec4<f32>,
  clouds: array<vec4<f32>, 64>,
  cloud_n: vec4<f32>,
}

// Texture pack ids of the scene texture layers: layer 2n in element n's xy,
// layer 2n + 1 in its zw (colour layer, normal+roughness layer; -1 none).
struct PackIds {
  ids: array<vec4<i32>, 256>,
}

// The shadow map's view: world to light clip space, and its parameters.
struct ShadowU {
  vp: mat4x4<f32>,
  p: vec4<f32>,
}

// The lamp shadow atlas's view: per layer world to clip, the light
// (position, range), (fade, bias, 1 / size, cone cosine), (tangent per
// texel, PCF radius).
struct SpotU {
  vp: array<mat4x4<f32>, 6>,
  light: array<vec4<f32>, 6>,
  p: array<vec4<f32>, 6>,
  q: array<vec4<f32>, 6>,
}

@group(0) @binding(0) var<uniform> g: Globals;
@group(0) @binding(1) var tex: texture_2d_array<f32>;
@group(0) @binding(2) var samp: sampler;
@group(0) @binding(3) var sky_tex: texture_2d<f32>;
@group(0) @binding(4) var env_cube: texture_cube<f32>;
@group(0) @binding(5) var hdri: texture_2d<f32>;
@group(0) @binding(6) var irr_index: texture_3d<u32>;
@group(0) @binding(7) var irr_atlas: texture_3d<f32>;
@group(0) @binding(8) var irr_sun: texture_3d<f32>;
@group(0) @binding(9) var pack_tex: texture_2d_array<f32>;
@group(0) @binding(10) var<uniform> pack_ids: PackIds;
@group(0) @binding(11) var<storage, read> prop_myw: array<vec4<f32>>;
@group(0) @binding(12) var<storage, read> prop_of: array<u32>;
@group(2) @binding(0) var<uniform> sh_u: ShadowU;
@group(2) @binding(1) var sh_map: texture_depth_2d;
@group(2) @binding(2) var sh_samp: sampler_comparison;
@group(2) @binding(3) var sp_map: texture_depth_2d_array;
@group(2) @binding(4) var<uniform> sp_u: SpotU;
// The quality sampler of the remaster look (the player's anisotropy).
@group(1) @binding(0) var qsamp: sampler;

// Texture pack: specular strength of the pack's roughness.
const PACK_SPEC: f32 = 0.35;
// Texture pack: lowest relight factor of a replaced texel.
const PACK_RELIGHT_MIN: f32 = 0.5;
// Texture pack: highest relight factor of a replaced texel.
const PACK_RELIGHT_MAX: f32 = 1.5;
// How dark the car shadow makes the pre-lit world.
const SHADOW_WORLD: f32 = 0.6;
// Gain of the car shadow's share on lit surfaces.
const SHADOW_SHARE_GAIN: f32 = 1.5;
// How dark the overhead shadow makes the pre-lit world.
const OVERHEAD_WORLD: f32 = 0.55;
// Taps of the overhead shadow's Vogel disk.
const OVERHEAD_TAPS: i32 = 16;
// Normal offset of a shadow lookup, in shadow-map texels.
const SHADOW_NORMAL_TEXELS: f32 = 1.5;
// Depth bias of a shadow lookup, in shadow-map texels.
const SHADOW_DEPTH_TEXELS: f32 = 1.0;
// Least offset and bias of a shadow lookup, metres.
const SHADOW_LIFT_MIN: f32 = 0.005;
// Set per pipeline: the pipeline writes alpha to coverage.
override ALPHA_TO_COVERAGE: bool = false;
// Set per pipeline: world draws of the classic look take the depth fog and far test.
override D3D_WORLD: bool = false;
// Reflectance of the gloss lacquer facing the eye.
const GLOSS_F0: f32 = 0.04;
// Reflectance of polished metal facing the eye, times its hue.
const METAL_F0: f32 = 0.6;
// Highlight exponent of polished metal.
const METAL_SHINE: f32 = 220.0;
// Highlight strength of polished metal.
const METAL_SPEC: f32 = 2.0;
// Diffuse base of polished metal.
const METAL_BASE: f32 = 0.6;
// Diffuse factor of polished metal.
const METAL_DIFFUSE: f32 = 0.5;
// Share of the environment's luminance in metal reflections.
const METAL_GREY: f32 = 0.35;
// Tap spacing of the soft cube reflection of metal.
const METAL_SPREAD: f32 = 0.08;
// Tap spacing of the soft cube reflection of metallic paint.
const METALLIC_SPREAD: f32 = 0.15;
// Paint flakes: flake size in pixels.
const PAINT_FLAKE_PX: f32 = 2.0;
// Paint flakes: how much of the paint's hue tints the sun glint.
const PAINT_FLAKE_SUN_TINT: f32 = 0.6;
// Paint environment without a reflection: share of ambient and sun.
const PAINT_PLAIN_ENV: f32 = 0.6;
// Metallic flakes: cell size in metres.
const METALLIC_FLAKE_CELL: f32 = 0.001;
// Metallic flakes: tilt of a flake's normal.
const METALLIC_FLAKE_TILT: f32 = 0.35;
// Metallic flakes: glint exponent.
const METALLIC_FLAKE_SHINE: f32 = 400.0;
// Metallic flakes: glint gain.
const METALLIC_FLAKE_GAIN: f32 = 3.0;
// Pearl flakes: cell size in metres.
const PEARL_FLAKE_CELL: f32 = 0.001;
// Pearl flakes: tilt of a flake's normal.
const PEARL_FLAKE_TILT: f32 = 0.2;
// Pearl flakes: glint exponent.
const PEARL_FLAKE_SHINE: f32 = 250.0;
// Pearl flakes: glint gain.
const PEARL_FLAKE_GAIN: f32 = 0.5;
// Env-mapped objects: share of the env texel.
const PROP_ENV_BASE: f32 = 0.35;
// Env-mapped objects: gain of the soft cube reflection.
const PROP_ENV_GAIN: f32 = 1.6;
// Env-mapped objects: tap spacing of the soft cube.
const PROP_ENV_SPREAD: f32 = 0.08;
// Env-mapped objects: sun glint exponent.
const PROP_ENV_SHINE: f32 = 90.0;
// Env-mapped objects: sun glint strength.
const PROP_ENV_SPEC: f32 = 1.5;
// Per-pixel light: highlight exponent.
const PP_SHINE: f32 = 12.0;
// Carbon fibre: highlight strength of the fibre.
const CARBON_SPEC: f32 = 0.6;
// Tyre tread: highlight strength.
const TYRE_SPEC: f32 = 0.12;
// Carbon fibre: reflectance of its lacquer facing the eye.
const CARBON_F0: f32 = 0.05;
// Carbon fibre: lacquer highlight exponent.
const CARBON_COAT_SHINE: f32 = 96.0;
// Carbon fibre: lacquer highlight strength.
const CARBON_COAT_SPEC: f32 = 0.8;
// Exponent that turns stored colours (bytes / 255, vertex colours) into linear light.
const GAMMA: f32 = 2.2;
// Halos: gain of an ordinary halo in HDR.
const HALO_HDR_GAIN: f32 = 1.0;
// Smooth halos: core width.
const HALO_SIGMA: f32 = 0.12;
// Smooth halos: tail falloff.
const HALO_TAIL_K: f32 = 4.0;
// Smooth halos: tail reach.
const HALO_TAIL_R: f32 = 0.8;
// Smooth halos: core weight without bloom.
const HALO_CORE_W: f32 = 0.6;
// Smooth halos: tail weight without bloom.
const HALO_TAIL_W: f32 = 0.4;
// Smooth halos: core gain with bloom.
const HALO_CORE_GAIN: f32 = 1.5;
// Smooth halos: tail gain with bloom.
const HALO_TAIL_GAIN: f32 = 1.0;
// Lens burst: number of spikes.
const BURST_RAYS: f32 = 8.0;
// Lens burst: angle of the first spike, radians.
const BURST_ANGLE: f32 = 0.3;
// Lens burst: spike width.
const BURST_WIDTH: f32 = 0.018;
// Lens burst: spike strength.
const BURST_GAIN: f32 = 0.5;
// Lens burst: number of fine streaks.
const STREAKS: f32 = 47.0;
// Lens burst: streak width.
const STREAK_WIDTH: f32 = 0.006;
// Lens burst: streak strength.
const STREAK_GAIN: f32 = 0.12;
// Lens burst: ring radius.
const RING_R: f32 = 0.42;
// Lens burst: ring width.
const RING_W: f32 = 0.05;
// Lens burst: ring colour split.
const RING_CHROMA: f32 = 0.03;
// Lens burst: ring strength.
const RING_GAIN: f32 = 0.03;
// Lens burst: gain in gamma targets.
const BURST_LDR_GAIN: f32 = 1.5;
// Lamp shadows: normal offset of a lookup, metres.
const SPOT_NORMAL_OFFSET: f32 = 0.06;
// Retro-reflective signs: sharpness of the return towards the light.
const RETRO_K: f32 = 60.0;
// Retro-reflective signs: reach of a headlight, metres.
const RETRO_RANGE: f32 = 140.0;
// Retro-reflective signs: gain of the return.
const RETRO_GAIN: f32 = 1.0;
// Retro-reflective signs: highest return.
const RETRO_MAX: f32 = 4.0;
// Retro-reflective signs: reflectance facing the eye.
const RETRO_F0: f32 = 0.04;
// Retro-reflective signs: sheen of the surroundings.
const RETRO_SHEEN: f32 = 0.6;
// vec4 rows of one scene-object light record.
const MYW_REC: u32 = 18u;
// Ambient factor of the object light.
const D3D_AMBIENT: f32 = 1.4;
// Diffuse factor per point light.
const D3D_DIFFUSE: f32 = 1.5;
// Highlight factor of cars and wheels.
const D3D_SPEC: f32 = 4.0;
// Highlight factor of scene objects.
const D3D_SPEC_PROP: f32 = 1.0;
// Base of a textured car face, times the track's object brightness.
const D3D_TEX_FACE: f32 = 120.0 / 255.0;
// The k of (base + k L) L, in bytes, for reflective paint and textured car faces.
const D3D_K: f32 = 50.0;
// Base of a textured scene-object face, times the object brightness.
const D3D_PROP_TEX_FACE: f32 = 200.0 / 255.0;
// Fragment code of an environment-mapped polygon.
const D3D_ENV: f32 = 11.0;
// Light probe volume: brick edge, metres.
const IRR_BRICK: f32 = 8.0;
// Light probe volume: probe spacing, metres.
const IRR_STEP: f32 = 2.0;
// Light probe volume: probes along a brick's edge.
const IRR_SIDE: f32 = 5.0;
// Light probe volume: brick slots along each axis of the atlas.
const IRR_SLOTS: u32 = 32u;
// Depth (view z / far) where object fog starts.
const D3D_FOG_START: f32 = 0.2;
// Depth where object fog is full.
const D3D_FOG_FULL: f32 = 0.7;
// A triangle with no corner at or nearer than this depth is drawn as a far silhouette.
const D3D_FAR_TEST: f32 = 0.7;
// Depth where the silhouette starts to fade.
const D3D_FAR_START: f32 = 0.8;
// Fade slope of the silhouette.
const D3D_FAR_RAMP: f32 = 7.0;
// Ghost car colour factor.
const GHOST_FACE: f32 = 0.4;
// Lower clamp of the ghost colour.
const GHOST_MIN: f32 = 5.0 / 255.0;
// Upper clamp of the ghost colour.
const GHOST_MAX: f32 = 70.0 / 255.0;
// Colour of the hologram.
const HOLO: vec3<f32> = vec3<f32>(0.25, 0.7, 1.0);
// Flag word bit: the neon-grid look.
const TRON_FLAG: u32 = 16384u;
// Tron fill: blue = (r + g + b) x this.
const TRON_FILL: f32 = 0.33;
// Extra factor of colour-keyed faces in the Tron look.
const TRON_KEYED: f32 = 0.25;
// Half the outline width in pixels.
const TRON_HALF_PX: f32 = 0.5;
// Neon grid: fill colour.
const NEON_FILL: vec3<f32> = vec3<f32>(0.03, 0.07, 0.14);
// Neon grid: edge colour.
const NEON_EDGE: vec3<f32> = vec3<f32>(0.45, 1.25, 1.5);
// Neon grid: halo strength round the edges.
const NEON_HALO: f32 = 0.18;
// Neon grid: halo reach in edge widths.
const NEON_HALO_REACH: f32 = 4.0;
// Neon grid: fade of edges on faces thinner than these pixels.
const NEON_THIN: vec2<f32> = vec2<f32>(1.5, 6.0);
// Neon grid: gloss of the fill.
const NEON_GLOSS: f32 = 0.5;
// Neon grid: reflectance facing the eye.
const NEON_F0: f32 = 0.04;
// Highest brightness of a lit surface before the cap.
const SURFACE_MAX: f32 = 1.2;
// Skid marks: opacity.
const SKID_ALPHA: f32 = 0.75;
// Skid marks: soft edge on soft ground.
const SKID_EDGE: f32 = 0.4;
// Skid marks: soft edge of rubber.
const SKID_EDGE_RUBBER: f32 = 0.8;
// Skid marks: mip level of the smeared tread.
const SKID_SMEAR_LOD: f32 = 2.0;
// Skid marks: taps of the smeared tread.
const SKID_TAPS: i32 = 6;
// Skid marks: depth of the grooves in rubber.
const SKID_GROOVE: f32 = 0.3;
// Skid marks: unevenness.
const SKID_NOISE: f32 = 0.35;
// Skid marks: tread land level.
const TREAD_LAND: f32 = 0.155;
// Skid marks: tread groove depth.
const TREAD_DEPTH: f32 = 0.07;
// Light walls: strength of the top edge.
const WALL_EDGE: f32 = 2.5;
// Light walls: height of the top edge band.
const WALL_EDGE_BAND: f32 = 0.14;
// Light walls: strength of the body.
const WALL_BODY: f32 = 0.12;
// Lens flare elements: colour split.
const FLARE_CHROMA: f32 = 0.04;
// Sparks: gain in HDR.
const SPARK_HDR_GAIN: f32 = 4.0;
// Smoke: density factor.
const SMOKE_DENSITY: f32 = 3.0;
// Smoke: height over the ground where a puff is full, metres.
const SMOKE_SOFT: f32 = 0.45;
// Smoke: share of the sun light.
const SMOKE_SUN: f32 = 0.6;
// Smoke: light floor.
const SMOKE_FLOOR: f32 = 0.05;
// Smoke: blur tap offset in uv.
const SMOKE_BLUR: f32 = 0.012;
// Sky dome: highest radiance.
const DOME_MAX: f32 = 64.0;
// Neon sky: tint.
const TRON_SKY_TINT: vec3<f32> = vec3<f32>(0.1, 0.6, 0.85);
// Neon sky: gain.
const TRON_SKY_GAIN: f32 = 0.7;
// Neon sky: luminance curve.
const TRON_SKY_CURVE: f32 = 1.3;

struct VIn {
  @location(0) pos: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec4<f32>,
  @location(3) layer: f32,
  @location(4) normal: vec3<f32>,
  @location(5) env: f32,
}

struct VsOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) color: vec4<f32>,
  @location(2) layer: f32,
  @location(3) fog: f32,
  @location(4) env_uv: vec2<f32>,
  @location(5) env: f32,
  @location(6) wpos: vec3<f32>,
  @location(7) wnormal: vec3<f32>,
  @location(8) albedo: vec3<f32>,
  @location(9) bary: vec3<f32>,
  @location(10) obj: vec3<f32>,
  @location(11) @interpolate(flat) rec: f32,
}

fn flags() -> u32 {
  return u32(g.env.w + 0.5);
}

fn has_flag(bit: u32) -> bool {
  return (flags() & bit) != 0u;
}

// splice: lib/lin.wgsl

// min(x, 1) in gamma targets, max(x, 0) in HDR.
fn cap(c: vec3<f32>) -> vec3<f32> {
  if (has_flag(8u)) {
    return max(c, vec3<f32>(0.0));
  }
  return min(c, vec3<f32>(1.0));
}

// A gamma-space colour as the target wants it.
fn out_rgb(c: vec3<f32>) -> vec3<f32> {
  if (has_flag(8u)) {
    return lin(c);
  }
  return min(c, vec3<f32>(1.0));
}

// The wheel's spin turned back for brake calipers (code 5), before the model matrix.
fn caliper_turn(p: vec3<f32>, env: f32) -> vec3<f32> {
  if (abs(env - 5.0) >= 0.5) {
    return p;
  }
  let a = g.spot_n.z;
  let c = cos(a);
  let s = sin(a);
  return vec3<f32>(p.x, p.y * c + p.z * s, -p.y * s + p.z * c);
}

// Strength of a point light of range r and strength b at distance d.
fn myw_k(r: f32, b: f32, d: f32) -> f32 {
  var f = 0.0;
  if (r > 1.0 && d <= r) {
    f = 1.0 - d / r;
  }
  var k = min(f * f * b, 0.4);
  if (k < 0.0) {
    k *= 0.25;
  }
  return k;
}

struct LightList {
  base: u32,
  count: u32,
  records: bool,
  origin: vec3<f32>,
  tint: vec3<f32>,
}

fn light_list(vi: u32) -> LightList {
  var l: LightList;
  l.tint = vec3<f32>(1.0);
  if (g.myw_n.y > 1.5) {
    l.records = true;
    l.base = prop_of[vi] * MYW_REC;
    let head = prop_myw[l.base];
    l.origin = head.xyz;
    l.count = min(u32(max(head.w, 0.0) + 0.5), (MYW_REC - 2u) / 2u);
    l.tint = prop_myw[l.base + MYW_REC - 1u].xyz;
  } else {
    l.count = min(u32(max(g.myw_n.x, 0.0) + 0.5), 16u);
  }
  return l;
}

fn light_row(l: LightList, row: u32) -> vec4<f32> {
  if (l.records) {
    return prop_myw[l.base + 1u + row];
  }
  return g.myw[row];
}

// The point lights of the classic object light at origin o with highlight factor s.
fn d3d_points(n: vec3<f32>, o: vec3<f32>, s: f32, l: LightList) -> vec3<f32> {
  let e = normalize(g.cam_pos.xyz - o);
  var sum = vec3<f32>(0.0);
  for (var i = 0u; i < l.count; i++) {
    let a = light_row(l, 2u * i);
    let b = light_row(l, 2u * i + 1u);
    let to = a.xyz - o;
    let d = length(to);
    let ld = to / max(d, 1e-6);
    let ndl = dot(n, ld);
    if (ndl > 0.0) {
      var term = D3D_DIFFUSE * ndl;
      if (b.w > 0.0) {
        let re = dot(2.0 * ndl * n - ld, e);
        if (re > 0.5) {
          term += s * pow(re, 4.0);
        }
      }
      sum += term * myw_k(a.w, b.w, d) * b.xyz;
    }
  }
  return sum;
}

// The classic object light at origin o with highlight factor s.
fn d3d_light(n: vec3<f32>, o: vec3<f32>, s: f32, l: LightList) -> vec3<f32> {
  return D3D_AMBIENT * g.ambient.xyz * l.tint + d3d_points(n, o, s, l);
}

// Sphere-map coordinates of a polygon's environment texture.
fn prop_env_uv(n: vec3<f32>, clip: vec4<f32>, sgn: f32, f: f32) -> vec2<f32> {
  let nv = normalize((g.view * vec4<f32>(n, 0.0)).xyz + vec3<f32>(0.0, 0.0, 1e-9));
  let s = clip.xy / clip.w;
  let uv = vec2<f32>(0.5 + f * (nv.x + s.x), 0.5 + sgn * f * (nv.y + s.y * g.cam_pos.w));
  return clamp(uv, vec2<f32>(0.0), vec2<f32>(255.0 / 256.0));
}

fn one_hot(vi: u32) -> vec3<f32> {
  let k = vi % 3u;
  return vec3<f32>(f32(k == 0u), f32(k == 1u), f32(k == 2u));
}

fn distance_fog(wpos: vec3<f32>) -> f32 {
  let d = distance(wpos, g.cam_pos.xyz);
  return g.params.w * clamp((d - g.params.x) / (g.params.y - g.params.x), 0.0, 1.0);
}

@vertex
fn vs_main(v: VIn, @builtin(vertex_index) vi: u32) -> VsOut {
  var o: VsOut;
  let world = g.model * vec4<f32>(caliper_turn(v.pos, v.env), 1.0);
  o.clip = g.view_proj * world;
  o.wpos = world.xyz;
  o.wnormal = (g.model * vec4<f32>(v.normal, 0.0)).xyz;
  o.uv = v.uv;
  o.layer = v.layer;
  o.env = v.env;
  o.env_uv = vec2<f32>(0.0);
  o.bary = one_hot(vi);
  let textured = v.layer > -0.5;
  var colour = v.color.rgb;
  o.albedo = v.color.rgb * g.gain.xyz;
  let lit = g.ambient.w > 0.5;
  if (lit) {
    let n = normalize(o.wnormal + vec3<f32>(0.0, 0.0, 1e-9));
    let l = light_list(vi);
    var origin = o.wpos;
    if (l.records) {
      origin = l.origin;
    } else if (g.myw_n.y > 0.5) {
      origin = g.model[3].xyz;
    }
    if (g.myw_n.y > 0.5 && g.myw_n.y < 1.5) {
      let paint = !textured && v.env > 0.5 && v.env < 7.5 && g.env.x > 0.5;
      var base = v.color.rgb;
      if (textured) {
        base = D3D_TEX_FACE * g.obj_bright.xyz;
      }
      var k = 1.0 / 255.0;
      if (textured || paint) {
        k = D3D_K / 255.0;
      }
      let light = d3d_light(n, origin, D3D_SPEC, l);
      colour = clamp((base + k * light) * light, vec3<f32>(0.0), vec3<f32>(1.0));
      o.albedo = base * g.gain.xyz;
      if (paint) {
        o.env_uv = prop_env_uv(o.wnormal, o.clip, 1.0, 0.2495);
        o.env = D3D_ENV;
      }
    } else {
      var base = v.color.rgb;
      if (textured) {
        base = D3D_PROP_TEX_FACE * g.obj_bright.xyz;
      }
      if (textured || abs(v.env - 10.0) >= 0.5) {
        colour = clamp(base * d3d_light(n, origin, D3D_SPEC_PROP, l), vec3<f32>(0.0), vec3<f32>(1.0));
      }
      o.albedo = base * g.gain.xyz;
      if (abs(v.env - 9.0) < 0.5) {
        o.env_uv = prop_env_uv(o.wnormal, o.clip, 1.0, 0.2495);
        o.env = D3D_ENV;
      }
    }
  }
  o.color = vec4<f32>(min(colour * g.gain.xyz, vec3<f32>(1.0)), v.color.a);
  o.obj = vec3<f32>(0.0);
  if (lit || D3D_WORLD) {
    let sz = -(g.view * world).z / g.params.y;
    o.fog = g.params.w * clamp((sz - D3D_FOG_START) / (D3D_FOG_FULL - D3D_FOG_START), 0.0, 1.0);
    o.obj = vec3<f32>(f32(sz <= D3D_FAR_TEST), clamp(D3D_FAR_RAMP * (sz - D3D_FAR_START), 0.0, 1.0),
                      g.params.w);
  } else {
    o.fog = distance_fog(o.wpos);
  }
  return o;
}

fn is_far(in: VsOut) -> bool {
  return in.obj.z > 0.5 && in.obj.x <= 0.0;
}

fn layer_of(layer: f32) -> i32 {
  return clamp(i32(round(layer)), 0, 511);
}

// The free camera's flashlight at a point with normal n (zero: none).
fn flashlight(wpos: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
  let range = g.flash_col.w;
  let to = wpos - g.cam_pos.xyz;
  let d = length(to);
  if (range <= 0.0 || d > range) {
    return vec3<f32>(0.0);
  }
  let dir = to / max(d, 1e-6);
  let cone = smoothstep(g.flash.w, g.flash.w + (1.0 - g.flash.w) / 2.0, dot(dir, g.flash.xyz));
  let f = 1.0 - d / range;
  var ndl = 0.5;
  if (dot(n, n) > 0.0) {
    ndl = max(dot(normalize(n), -dir), 0.0);
  }
  return g.flash_col.xyz * cone * f * f * (0.35 + 0.65 * ndl);
}

// The neon-grid shade of the classic look; fw = fwidth(bary).
fn tron_shade(in: VsOut, lit: vec3<f32>, fw: vec3<f32>) -> vec4<f32> {
  let code = u32(max(round(in.color.a - 2.0), 0.0));
  var b = min((lit.r + lit.g + lit.b) * TRON_FILL, 1.0);
  if ((code & 16u) != 0u) {
    b *= TRON_KEYED;
  }
  if ((code & 8u) != 0u) {
    b = 0.0;
  }
  var c = vec3<f32>(0.0, 0.0, b);
  let px = in.bary / max(fw, vec3<f32>(1e-6));
  for (var k = 0u; k < 3u; k++) {
    if ((code & (1u << k)) != 0u && px[k] < TRON_HALF_PX) {
      c = vec3<f32>(0.0, 0.0, 1.0);
    }
  }
  return vec4<f32>(mix(c, vec3<f32>(0.0), in.fog), 1.0);
}

fn debug_shade(in: VsOut, mode: i32, texel: vec4<f32>, textured: bool) -> vec3<f32> {
  if (mode == 1) {
    return normalize(in.wnormal) * vec3<f32>(0.5, 0.5, -0.5) + 0.5;
  }
  if (mode == 2) {
    if (!textured) {
      return vec3<f32>(0.2);
    }
    let cell = floor(in.uv * 8.0);
    var bright = 0.45;
    if (i32(cell.x + cell.y) % 2 == 0) {
      bright = 1.0;
    }
    return vec3<f32>(fract(in.uv.x), fract(in.uv.y), 0.6) * bright;
  }
  if (mode == 3) {
    if (!textured) {
      return vec3<f32>(0.5);
    }
    return texel.rgb;
  }
  if (mode == 4) {
    return in.color.rgb;
  }
  let d = distance(in.wpos, g.cam_pos.xyz);
  return vec3<f32>(1.0 - clamp(log2(1.0 + d) / log2(2001.0), 0.0, 1.0));
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  let texel = textureSample(tex, samp, in.uv, layer_of(in.layer));
  let fw = fwidth(in.bary);
  let textured = in.layer > -0.5;
  if ((textured && texel.a < 0.5) || is_far(in)) {
    discard;
  }
  if (has_flag(TRON_FLAG)) {
    return tron_shade(in, in.color.rgb, fw);
  }
  let mode = i32(round(g.spot_n.y));
  if (mode > 0 && mode < 6 && dot(in.wnormal, in.wnormal) > 0.0) {
    return vec4<f32>(debug_shade(in, mode, texel, textured), in.color.a);
  }
  var colour = in.color.rgb;
  if (textured) {
    colour *= texel.rgb;
  }
  if (in.env >= D3D_ENV - 0.5) {
    // The sphere map is read at its top level: env_uv spans it without tiling.
    let env_texel = textureSampleLevel(tex, samp, in.env_uv, layer_of(g.env.y), 0.0);
    colour = min(colour * env_texel.rgb, vec3<f32>(1.0));
  }
  if (g.flash_col.w > 0.0) {
    var t = vec3<f32>(1.0);
    if (textured) {
      t = texel.rgb;
    }
    colour = min(colour + flashlight(in.wpos, in.wnormal) * t * in.albedo, vec3<f32>(1.0));
  }
  return vec4<f32>(mix(colour, g.fog.rgb, in.fog), in.color.a);
}

// The far silhouette: the fog colour over what lies behind, solid up to
// D3D_FAR_START of the far plane and gone soon after.
@fragment
fn fs_far(in: VsOut) -> @location(0) vec4<f32> {
  if (!is_far(in)) {
    discard;
  }
  return vec4<f32>(g.fog.rgb, in.obj.y);
}

@vertex
fn vs_ghost(v: VIn, @builtin(vertex_index) vi: u32) -> VsOut {
  var o: VsOut;
  let world = g.model * vec4<f32>(caliper_turn(v.pos, v.env), 1.0);
  o.clip = g.view_proj * world;
  o.wpos = world.xyz;
  o.wnormal = (g.model * vec4<f32>(v.normal, 0.0)).xyz;
  o.uv = v.uv;
  o.layer = -1.0;
  o.env = 0.0;
  o.bary = one_hot(vi);
  let b = g.obj_bright.xyz;
  let face = select(vec3<f32>(0.0), v.color.rgb / b, b != vec3<f32>(0.0));
  let sz = -(g.view * world).z / g.params.y;
  let n = normalize(o.wnormal + vec3<f32>(0.0, 0.0, 1e-9));
  var l: LightList;
  l.count = min(u32(max(g.myw_n.x, 0.0) + 0.5), 16u);
  l.tint = vec3<f32>(1.0);
  let light = d3d_light(n, g.model[3].xyz, D3D_SPEC_PROP, l);
  let c = clamp(face * GHOST_FACE * (1.0 - sz) * light, vec3<f32>(GHOST_MIN), vec3<f32>(GHOST_MAX));
  o.color = vec4<f32>(min(c * g.gain.xyz, vec3<f32>(1.0)), 1.0);
  return o;
}

@fragment
fn fs_ghost(in: VsOut) -> @location(0) vec4<f32> {
  return vec4<f32>(out_rgb(in.color.rgb), 1.0);
}

@vertex
fn vs_flat(v: VIn, @builtin(vertex_index) vi: u32) -> VsOut {
  var o: VsOut;
  let world = g.model * vec4<f32>(v.pos, 1.0);
  o.clip = g.view_proj * world;
  o.wpos = world.xyz;
  o.wnormal = (g.model * vec4<f32>(v.normal, 0.0)).xyz;
  o.color = v.color;
  o.uv = v.uv;
  o.layer = -1.0;
  o.bary = one_hot(vi);
  return o;
}

@fragment
fn fs_flat(in: VsOut, @builtin(front_facing) front: bool) -> @location(0) vec4<f32> {
  var shade = 1.0;
  if (dot(in.wnormal, in.wnormal) > 0.0) {
    let v = normalize(g.cam_pos.xyz - in.wpos);
    shade = 0.55 + 0.45 * abs(dot(normalize(in.wnormal), v));
  }
  var c = in.color.rgb * shade;
  if (!front) {
    c = mix(c, vec3<f32>(0.55, 0.12, 0.1), 0.65);
  }
  return vec4<f32>(out_rgb(c), in.color.a);
}

// ---- hologram ------------------------------------------------------------------------------

fn rounded_rect_e(p: vec2<f32>, c: vec2<f32>, h: vec2<f32>, r: f32) -> f32 {
  let q = abs(p - c) - (h - r);
  return r - length(max(q, vec2<f32>(0.0))) - min(max(q.x, q.y), 0.0);
}

// Coverage of the hologram's clip region at window pixel p (a soft 2-pixel edge).
fn holo_coverage(p: vec2<f32>) -> f32 {
  var e: f32;
  if (g.sky_bottom.w == 1.0) {
    e = rounded_rect_e(p, g.sky_geom.xy, g.sky_geom.zw, g.sky_top.w);
  } else {
    e = min(g.sky_geom.z - distance(p, g.sky_geom.xy), g.sky_geom.w - p.y);
  }
  let n = min(u32(max(g.holo_n.y, 0.0) + 0.5), 16u);
  for (var i = 0u; i < n; i++) {
    let r = g.holo_rects[i];
    e = max(e, rounded_rect_e(p, r.xy, r.zw, g.holo_n.x));
  }
  return clamp(e * 0.5 + 0.5, 0.0, 1.0);
}

fn holo_gain(p: vec2<f32>) -> f32 {
  let mode = g.myw_n.z;
  if (mode < 0.5 || mode > 2.5) {
    return 1.0;
  }
  let m = holo_coverage(p);
  if (mode < 1.5) {
    return g.myw_n.w * m;
  }
  return g.myw_n.w * (1.0 - m);
}

@fragment
fn fs_holo(in: VsOut) -> @location(0) vec4<f32> {
  let far = g.spot_n.w;
  var fade = 1.0;
  if (far > 0.0) {
    fade = 1.0 - smoothstep(far / 2.0, far, distance(in.wpos, g.cam_pos.xyz));
  }
  return vec4<f32>(HOLO * in.color.a * fade * holo_gain(in.clip.xy), 1.0);
}

@fragment
fn fs_holo_fill(in: VsOut) -> @location(0) vec4<f32> {
  let n = normalize(in.wnormal + vec3<f32>(0.0, 0.0, 1e-9));
  let v = normalize(g.cam_pos.xyz - in.wpos);
  let rim = pow(1.0 - abs(dot(n, v)), 2.5);
  return vec4<f32>(HOLO * (0.015 + 0.16 * rim) * holo_gain(in.clip.xy), 1.0);
}

// ---- skies -----------------------------------------------------------------------------------

struct SkyOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) screen: vec2<f32>,
}

@vertex
fn vs_sky(@builtin(vertex_index) i: u32) -> SkyOut {
  let c = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u)) * 2.0 - 1.0;
  var o: SkyOut;
  o.clip = vec4<f32>(c, 1.0, 1.0);
  o.screen = vec2<f32>(c.x * 0.5 + 0.5, 0.5 - c.y * 0.5);
  return o;
}

// The world direction of a screen point (0..1, y down).
fn sky_dir(s: vec2<f32>) -> vec3<f32> {
  let h = g.sky_inv * vec4<f32>(2.0 * s.x - 1.0, 1.0 - 2.0 * s.y, 1.0, 1.0);
  return normalize(h.xyz / h.w - g.cam_pos.xyz);
}

// The classic sky picture at band coordinates; above the band the top
// colour, below it the bottom colour.
fn sky_band(u: f32, v: f32) -> vec3<f32> {
  let size = vec2<f32>(textureDimensions(sky_tex));
  let half_texel = 0.5 / size.y;
  let c = textureSampleLevel(sky_tex, samp, vec2<f32>(u, clamp(v, half_texel, 1.0 - half_texel)), 0.0);
  if (v < 0.0) {
    return g.sky_top.rgb;
  }
  if (v > 1.0) {
    return g.sky_bottom.rgb;
  }
  return c.rgb;
}

@fragment
fn fs_sky(in: SkyOut) -> @location(0) vec4<f32> {
  let v = (in.screen.y - g.sky_geom.x) / g.sky_geom.y;
  let u = g.sky_geom.z + (in.screen.x - 0.5) * g.sky_geom.w;
  return vec4<f32>(out_rgb(sky_fog_gamma(sky_band(u, v), sky_dir(in.screen))), 1.0);
}

@fragment
fn fs_sky_cube(in: SkyOut) -> @location(0) vec4<f32> {
  let d = sky_dir(in.screen);
  let sy = 0.5 - (d.y / max(length(d.xz), 1e-6)) / (2.0 * g.sky_geom.w);
  let v = (sy - g.sky_geom.x) / g.sky_geom.y;
  let u = atan2(d.x, -d.z) * g.sky_geom.z / 6.28318531;
  return vec4<f32>(out_rgb(sky_fog_gamma(sky_band(u, v), d)), 1.0);
}

struct HellOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  // The mix value: linear in screen space on the gradient (its corners all
  // have w 1) and one value over the ceiling, so perspective interpolation
  // gives the same values; on llvmpipe screen-linear varyings come out
  // not-a-number in triangles that reach past the picture and get clipped.
  @location(1) m: f32,
  @location(2) @interpolate(flat) textured: f32,
}

// Hell mode's cloud ceiling: two quads from the 8 rows of Globals.hell.
@vertex
fn vs_hell_sky(@builtin(vertex_index) i: u32) -> HellOut {
  var order = array<u32, 12>(0u, 1u, 2u, 0u, 2u, 3u, 4u, 5u, 6u, 4u, 6u, 7u);
  let k = order[min(i, 11u)];
  let a = g.hell[2u * k];
  let b = g.hell[2u * k + 1u];
  var o: HellOut;
  o.clip = vec4<f32>(a.x * a.z, a.y * a.z, 0.999 * a.z, a.z);
  o.uv = b.xy;
  o.m = b.z;
  o.textured = a.w;
  return o;
}

@fragment
fn fs_hell_sky(in: HellOut) -> @location(0) vec4<f32> {
  let t = textureSample(tex, samp, in.uv, layer_of(g.env.y));
  var c = mix(g.sky_top.rgb, g.sky_bottom.rgb, in.m);
  if (in.textured > 0.5) {
    c *= t.rgb;
  }
  return vec4<f32>(out_rgb(c), 1.0);
}

// ---- skid marks, halos, sparks, smoke -------------------------------------------------------

struct SkidOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) @interpolate(perspective, centroid) uv: vec2<f32>,
  @location(1) @interpolate(perspective, centroid) color: vec4<f32>,
  @location(2) @interpolate(perspective, centroid) fog: f32,
  @location(3) @interpolate(perspective, centroid) wpos: vec3<f32>,
  @location(4) @interpolate(perspective, centroid) across: f32,
  @location(5) @interpolate(flat) kind: f32,
  @location(6) @interpolate(flat) layer: f32,
}

@vertex
fn vs_skid(v: VIn) -> SkidOut {
  var o: SkidOut;
  let world = g.model * vec4<f32>(v.pos, 1.0);
  o.clip = g.view_proj * world;
  o.wpos = world.xyz;
  o.uv = v.uv;
  o.color = v.color;
  o.fog = distance_fog(world.xyz);
  o.across = v.normal.x;
  o.kind = v.env;
  o.layer = v.layer;
  return o;
}

// The multiply blend darkens the frame by the mark's colour.
@fragment
fn fs_skid_flat(in: SkidOut) -> @location(0) vec4<f32> {
  return vec4<f32>(out_rgb(in.color.rgb), 1.0);
}

@fragment
fn fs_halo(in: VsOut) -> @location(0) vec4<f32> {
  let t = textureSample(tex, samp, in.uv, layer_of(in.layer));
  var c = t * in.color;
  if (has_flag(8u)) {
    c = vec4<f32>(c.rgb * mix(1.0, HALO_HDR_GAIN, in.color.a), c.a);
  }
  return c;
}

@fragment
fn fs_spark(in: VsOut) -> @location(0) vec4<f32> {
  let a = 2.0 * in.uv.y - 1.0;
  let shape = exp(-6.0 * a * a) * pow(max(in.uv.x, 0.0), 1.5) * smoothstep(1.0, 0.9, in.uv.x);
  var c = out_rgb(in.color.rgb) * shape * in.color.a;
  if (has_flag(8u)) {
    c *= SPARK_HDR_GAIN;
  }
  return vec4<f32>(c, 0.0);
}

@fragment
fn fs_smoke(in: VsOut) -> @location(0) vec4<f32> {
  let l = layer_of(in.layer);
  var density = 0.0;
  for (var k = 0; k < 5; k++) {
    var o = vec2<f32>(0.0);
    if (k > 0) {
      o = vec2<f32>(select(-1.0, 1.0, (k & 1) == 1), select(-1.0, 1.0, k > 2)) * SMOKE_BLUR;
    }
    let t = textureSample(tex, samp, in.uv + o, l);
    density += max(t.r, max(t.g, t.b)) * t.a;
  }
  density = clamp(density / 5.0 * SMOKE_DENSITY, 0.0, 1.0) *
            (1.0 - smoothstep(0.6, 1.0, length(2.0 * in.uv - 1.0)));
  let ground = smoothstep(0.0, SMOKE_SOFT, in.wpos.y - in.wnormal.x);
  let light = min(g.ambient.rgb + g.sun.rgb * SMOKE_SUN, vec3<f32>(1.2)) + SMOKE_FLOOR;
  var c = in.color.rgb * light;
  if (has_flag(1024u)) {
    c = remaster_fog(c, in.wpos);
  } else {
    c = mix(c, g.fog.rgb, distance_fog(in.wpos));
  }
  return vec4<f32>(out_rgb(c), density * ground * in.color.a);
}

// ---- shadow casters ---------------------------------------------------------------------------

@vertex
fn vs_shadow(v: VIn) -> @builtin(position) vec4<f32> {
  return sh_u.vp * g.model * vec4<f32>(caliper_turn(v.pos, v.env), 1.0);
}

// ---- shadows of the remaster look ------------------------------------------------------------

// Visibility of the sun at p in the car shadow map (1 lit, 0 shadowed);
// bias in map depth units. Outside the map or its depth range: 1, fading
// out over the last 0.06 uv towards the edge.
fn shadow_vis(p: vec3<f32>, bias: f32) -> f32 {
  let lp = sh_u.vp * vec4<f32>(p, 1.0);
  let uv = vec2<f32>(lp.x * 0.5 + 0.5, 0.5 - lp.y * 0.5);
  let z = lp.z - bias;
  var sum = 0.0;
  if (sh_u.p.w <= 0.0) {
    for (var y = -1; y <= 1; y++) {
      for (var x = -1; x <= 1; x++) {
        let o = vec2<f32>(f32(x), f32(y)) * sh_u.p.y;
        sum += textureSampleCompareLevel(sh_map, sh_samp, uv + o, z);
      }
    }
  } else {
    // Overhead mode: a Vogel disk of sh_u.p.w uv, turned per pixel.
    let h = fract(sin(dot(floor(p.xz * 256.0), vec2<f32>(12.9898, 78.233))) * 43758.5453);
    for (var k = 0; k < OVERHEAD_TAPS; k++) {
      let a = 2.39996323 * f32(k) + 6.2831853 * h;
      let r = sqrt((f32(k) + 0.5) / f32(OVERHEAD_TAPS)) * sh_u.p.w;
      sum += textureSampleCompareLevel(sh_map, sh_samp, uv + vec2<f32>(cos(a), sin(a)) * r, z);
    }
    sum *= 9.0 / f32(OVERHEAD_TAPS);
  }
  let e = min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y));
  var inside = smoothstep(0.0, 0.06, e);
  if (!(lp.z > 0.0 && lp.z < 1.0)) {
    inside = 0.0;
  }
  return mix(1.0, sum / 9.0, inside);
}

// Visibility of the light of lamp shadow layer `layer` at p (normal n).
fn spot_vis(layer_in: i32, p: vec3<f32>, n: vec3<f32>) -> f32 {
  let layer = clamp(layer_in, 0, 5);
  let lt = sp_u.light[layer];
  let bias = max(sp_u.p[layer].y, 1.5 * sp_u.q[layer].x * distance(lt.xyz, p));
  let q = p + n * SPOT_NORMAL_OFFSET + normalize(lt.xyz - p + vec3<f32>(0.0, 1e-9, 0.0)) * bias;
  let lp = sp_u.vp[layer] * vec4<f32>(q, 1.0);
  if (lp.w <= 0.0) {
    return 1.0;
  }
  let ndc = lp.xyz / lp.w;
  if (ndc.z <= 0.0 || ndc.z >= 1.0) {
    return 1.0;
  }
  let uv = vec2<f32>(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
  if (any(uv < vec2<f32>(0.0)) || any(uv > vec2<f32>(1.0))) {
    return 1.0;
  }
  let k = clamp(i32(sp_u.q[layer].y), 0, 4);
  var sum = 0.0;
  var taps = 0.0;
  for (var y = -k; y <= k; y++) {
    for (var x = -k; x <= k; x++) {
      let o = vec2<f32>(f32(x), f32(y)) * sp_u.p[layer].z;
      sum += textureSampleCompareLevel(sp_map, sh_samp, uv + o, layer, ndc.z);
      taps += 1.0;
    }
  }
  return mix(1.0, sum / taps, sp_u.p[layer].x);
}

fn spot_flag() -> bool {
  return has_flag(512u);
}

// The baked world's darkening by the cars' shadows in the street lamps' light.
fn lamp_world_shadow(p: vec3<f32>, n: vec3<f32>) -> f32 {
  var f = 1.0;
  let count = min(u32(max(g.lamp_n.x, 0.0) + 0.5), 16u);
  for (var i = 0u; i < count; i++) {
    let layer = g.lamps[2u * i + 1u].w;
    if (layer < -0.5) {
      continue;
    }
    let k = clamp(i32(round(layer)), 0, 5);
    let range = sp_u.light[k].w;
    let d = p - sp_u.light[k].xyz;
    let dist = length(d);
    if (dist > range || dist <= 0.001) {
      continue;
    }
    let cs = sp_u.p[k].w;
    let cone = smoothstep(cs, mix(cs, 1.0, 0.3), -d.y / dist);
    let fall = sqrt(max(1.0 - dist / range, 0.0));
    let vis = spot_vis(k, p, n);
    f *= 1.0 - min((1.0 - vis) * g.lamp_n.w * cone * fall, 1.0);
  }
  return f;
}

// ---- remaster lighting helpers --------------------------------------------------------------

fn luma3(c: vec3<f32>) -> f32 {
  return dot(c, vec3<f32>(0.3, 0.59, 0.11));
}

fn gamma_of(c: vec3<f32>) -> vec3<f32> {
  return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / GAMMA));
}

// The sky's irradiance towards n from its nine terms (gamma), else the
// track's ambient.
fn sky_ambient(n: vec3<f32>) -> vec3<f32> {
  if (g.sky_sh[0].w < 0.5) {
    return g.ambient.rgb;
  }
  let c = cos(g.fog3.y);
  let s = sin(g.fog3.y);
  let d = vec3<f32>(n.x * c + n.z * s, n.y, n.z * c - n.x * s);
  let e = g.sky_sh[0].rgb + g.sky_sh[1].rgb * d.y + g.sky_sh[2].rgb * d.z + g.sky_sh[3].rgb * d.x +
          g.sky_sh[4].rgb * (d.x * d.y) + g.sky_sh[5].rgb * (d.y * d.z) +
          g.sky_sh[6].rgb * (3.0 * d.z * d.z - 1.0) + g.sky_sh[7].rgb * (d.x * d.z) +
          g.sky_sh[8].rgb * (d.x * d.x - d.y * d.y);
  return gamma_of(e);
}

// The probe volume's atlas coordinate of p (xyz, in atlas texels), w 1 when
// a probe brick holds p.
fn probe_coord(p: vec3<f32>) -> vec4<f32> {
  if (g.local.x <= 0.0) {
    return vec4<f32>(0.0);
  }
  let b = vec3<i32>(floor(p / IRR_BRICK)) - vec3<i32>(round(g.local_box.xyz));
  let size = vec3<i32>(textureDimensions(irr_index));
  if (any(b < vec3<i32>(0)) || any(b >= size)) {
    return vec4<f32>(0.0);
  }
  let t = textureLoad(irr_index, b, 0).x;
  if (t == 0u) {
    return vec4<f32>(0.0);
  }
  let k = t - 1u;
  let corner = vec3<f32>(f32(k % IRR_SLOTS), f32((k / IRR_SLOTS) % IRR_SLOTS),
                         f32(k / (IRR_SLOTS * IRR_SLOTS))) * IRR_SIDE;
  let f = clamp((p - IRR_BRICK * floor(p / IRR_BRICK)) / IRR_STEP, vec3<f32>(0.0),
                vec3<f32>(IRR_SIDE - 1.0));
  return vec4<f32>(corner + 0.5 + f, 1.0);
}

// The sky ambient a passed through the probe volume at coordinate c.
fn probe_ambient(c: vec4<f32>, n: vec3<f32>, a: vec3<f32>) -> vec3<f32> {
  if (c.w < 0.5) {
    return a;
  }
  let uvw = c.xyz / vec3<f32>(textureDimensions(irr_atlas));
  let vis = textureSampleLevel(irr_atlas, samp, uvw, 0.0);
  let red = textureSampleLevel(irr_atlas, samp, uvw + vec3<f32>(0.0, 0.0, 0.25), 0.0);
  let green = textureSampleLevel(irr_atlas, samp, uvw + vec3<f32>(0.0, 0.0, 0.5), 0.0);
  let blue = textureSampleLevel(irr_atlas, samp, uvw + vec3<f32>(0.0, 0.0, 0.75), 0.0);
  let d = vec4<f32>(1.0, n.y, n.z, n.x);
  let v = clamp(dot(vis, d), 0.0, 1.0);
  let bounce = max(vec3<f32>(dot(red, d), dot(green, d), dot(blue, d)), vec3<f32>(0.0));
  let r = gamma_of(lin(a) * mix(1.0, v, g.local.z) + bounce * g.local.y);
  return mix(a, r, min(g.local.x, 1.0));
}

fn probe_sun(c: vec4<f32>) -> f32 {
  if (c.w < 0.5) {
    return 1.0;
  }
  let uvw = c.xyz / vec3<f32>(textureDimensions(irr_sun));
  return mix(1.0, textureSampleLevel(irr_sun, samp, uvw, 0.0).x, min(g.local.x, 1.0));
}

// Sphere-map coordinates of a view-space position and normal.
fn sphere_uv(vpos: vec3<f32>, vn: vec3<f32>) -> vec2<f32> {
  let r = reflect(normalize(vpos + vec3<f32>(0.0, 0.0, -1e-9)), normalize(vn + vec3<f32>(0.0, 0.0, 1e-9)));
  let m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0)) + 1e-9;
  return vec2<f32>(r.x / m + 0.5, 0.5 - r.y / m);
}

fn sphere_uv_world(wpos: vec3<f32>, n: vec3<f32>) -> vec2<f32> {
  return sphere_uv((g.view * vec4<f32>(wpos, 1.0)).xyz, (g.view * vec4<f32>(n, 0.0)).xyz);
}

// The environment probe along r, gamma.
fn cube_gamma(r: vec3<f32>) -> vec3<f32> {
  return gamma_of(textureSampleLevel(env_cube, samp, r, 0.0).rgb);
}

// Five cube taps spread `spread` round r, gamma.
fn soft_cube(r: vec3<f32>, spread: f32) -> vec3<f32> {
  var a = vec3<f32>(0.0, 1.0, 0.0);
  if (abs(r.y) > 0.9) {
    a = vec3<f32>(1.0, 0.0, 0.0);
  }
  let t1 = spread * normalize(cross(r, a));
  let t2 = cross(normalize(r), t1);
  let c = textureSampleLevel(env_cube, samp, r, 0.0).rgb + textureSampleLevel(env_cube, samp, r + t1, 0.0).rgb +
          textureSampleLevel(env_cube, samp, r - t1, 0.0).rgb + textureSampleLevel(env_cube, samp, r + t2, 0.0).rgb +
          textureSampleLevel(env_cube, samp, r - t2, 0.0).rgb;
  return gamma_of(c / 5.0);
}

// The headlight's light pattern at tangents (x right, y up) off the beam axis.
fn headlight_cookie(x: f32, y: f32) -> f32 {
  let yc = y + 0.05;
  let e = x * x / 0.36 + yc * yc / 0.0625;
  let pool = 1.0 - smoothstep(0.4, 1.0, e);
  let hot = exp(-x * x / 0.05 - yc * yc / 0.0015);
  let cut = mix(0.12, 1.0, 1.0 - smoothstep(-0.02, 0.03, y));
  return (0.5 * pool + 0.8 * hot) * cut;
}

// The cookie without its cut-off, as a sign facing the lamp sees it.
fn open_cookie(x: f32, y: f32) -> f32 {
  let yc = y + 0.05;
  let e = x * x / 0.36 + yc * yc / 0.16;
  let hot = exp(-x * x / 0.05 - yc * yc / 0.02);
  return 0.5 * (1.0 - smoothstep(0.4, 1.0, e)) + 0.8 * hot;
}

// splice: lib/cloud_depth.wgsl with CLOUDS = g.clouds; CLOUD_COUNT = min(u32(max(g.cloud_n.x, 0.0) + 0.5), 16u)

// The remaster fog's colour (linear) towards direction r: the fog tint and
// the sun's glow.
fn fog_colour(r: vec3<f32>) -> vec3<f32> {
  let gg = g.fog3.x;
  let k = max(1.0 + gg * gg - 2.0 * gg * dot(r, g.sun_dir.xyz), 0.0001);
  let hg = pow(1.0 - gg, 3.0) / pow(k, 1.5);
  return g.fog4.rgb + lin(g.sun.rgb) * hg * g.fog2.w;
}

// The remaster fog model's amount at a surface point.
fn remaster_fog_amount(wpos: vec3<f32>) -> f32 {
  if (g.params.w < 0.5) {
    return 0.0;
  }
  let cam = g.cam_pos.xyz;
  let d = distance(wpos, cam);
  let t = clamp((d - g.fog5.x) / max(g.fog5.y - g.fog5.x, 0.001), 0.0, 1.0);
  var ramp = g.fog5.z;
  if (t <= 0.0) {
    ramp = select(0.0, g.fog5.z, g.fog5.w == 0.0);
  } else {
    ramp = g.fog5.z * pow(t, g.fog5.w);
  }
  let clip = g.water_t.w;
  let guard = smoothstep(0.9 * clip, clip, d);
  let base = exp(clamp(-(cam.y - g.fog2.y) * g.fog2.z, -20.0, 2.0));
  let a = clamp((wpos.y - cam.y) * g.fog2.z, -8.0, 8.0);
  var ratio = 1.0 - a / 2.0;
  if (abs(a) >= 0.001) {
    ratio = (1.0 - exp(-a)) / a;
  }
  let haze = exp(-g.fog2.x * base * d * ratio);
  var clouds = 1.0;
  if (g.cloud_n.x > 0.5) {
    clouds = exp(-cloud_depth(cam, (wpos - cam) / max(d, 1e-6), d));
  }
  return 1.0 - (1.0 - ramp) * haze * clouds * (1.0 - guard);
}

// A gamma colour fogged by the remaster fog model.
fn remaster_fog(c: vec3<f32>, wpos: vec3<f32>) -> vec3<f32> {
  let amount = remaster_fog_amount(wpos);
  let fc = fog_colour(normalize(wpos - g.cam_pos.xyz + vec3<f32>(0.0, 1e-9, 0.0)));
  if (has_flag(8u)) {
    return gamma_of(mix(lin(c), fc, amount));
  }
  return mix(c, min(gamma_of(fc), vec3<f32>(1.0)), amount);
}

// The sky's fog amount towards direction d.
fn sky_fog_amount(d: vec3<f32>) -> f32 {
  let w = 1.0 - smoothstep(0.0, max(g.fog4.w, 0.001) / 2.0, d.y);
  let rho = g.fog2.x * exp(clamp(-(g.cam_pos.y - g.fog2.y) * g.fog2.z, -20.0, 2.0));
  let haze = 1.0 - exp(-min(rho / max(g.fog2.z * max(d.y, 0.02), 1e-9), 20.0));
  let below = 1.0 - smoothstep(-0.02, 0.0, d.y);
  var amount = max(1.0 - (1.0 - g.fog5.z * w) * (1.0 - haze), below);
  if (g.cloud_n.x > 0.5) {
    amount = 1.0 - (1.0 - amount) * exp(-cloud_depth(g.cam_pos.xyz, d, 1e7));
  }
  return amount;
}

// Whether this view fogs its own sky: the remaster fog on, not volumetric.
fn sky_fogged() -> bool {
  return has_flag(1024u) && !has_flag(2048u) && g.params.w >= 0.5;
}

// A gamma sky colour with the sky fog towards d.
fn sky_fog_gamma(c: vec3<f32>, d: vec3<f32>) -> vec3<f32> {
  if (!sky_fogged()) {
    return c;
  }
  return mix(c, min(gamma_of(fog_colour(d)), vec3<f32>(1.0)), sky_fog_amount(d));
}

// In HDR the part of a colour above 1 is squeezed towards SURFACE_MAX.
fn surface_limit(c: vec3<f32>) -> vec3<f32> {
  if (!has_flag(8u)) {
    return c;
  }
  let over = max(c - 1.0, vec3<f32>(0.0));
  return min(c, vec3<f32>(1.0)) + over / (1.0 + over / (SURFACE_MAX - 1.0));
}

// The surface's fog: none in a volumetric view, the remaster model, or the
// classic mix with the given amount.
fn fog_mix(c: vec3<f32>, wpos: vec3<f32>, amount: f32) -> vec3<f32> {
  if (has_flag(2048u)) {
    return c;
  }
  if (has_flag(1024u)) {
    return remaster_fog(c, wpos);
  }
  return mix(c, g.fog.rgb, amount);
}

// ---- remaster surfaces ----------------------------------------------------------------------

@vertex
fn vs_remaster(v: VIn, @builtin(vertex_index) vi: u32) -> VsOut {
  var o: VsOut;
  let pos = caliper_turn(v.pos, v.env);
  let nrm = caliper_turn(v.normal, v.env);
  let world = g.model * vec4<f32>(pos, 1.0);
  o.clip = g.view_proj * world;
  o.wpos = world.xyz;
  o.wnormal = (g.model * vec4<f32>(nrm, 0.0)).xyz;
  o.uv = v.uv;
  o.layer = v.layer;
  o.env = 0.0;
  o.env_uv = vec2<f32>(0.0);
  o.bary = one_hot(vi);
  o.fog = distance_fog(o.wpos);
  o.obj = vec3<f32>(0.0);
  let textured = v.layer > -0.5;
  let lit = g.ambient.w > 0.5;

  // Live paint: the stock colours of the paint zones become the player's.
  var colour = v.color.rgb;
  var finish = -1.0;
  let band = v.env >= 0.5 && v.env <= 2.5;
  if (g.paint[0].w >= 0.5 && band) {
    var gain = 0.0;
    for (var k = 0u; k < 3u; k++) {
      if (all(abs(colour - g.paint[k].rgb) <= vec3<f32>(0.001))) {
        colour = g.paint[k + 3u].rgb;
        gain = g.paint[k + 3u].w;
        finish = clamp(g.paint[k].w - 1.0, 0.0, 2.0);
      }
    }
    colour *= 1.0 + gain;
  }
  let prop = g.myw_n.y < 0.5 || g.myw_n.y > 1.5;
  if (lit && textured && prop) {
    colour = D3D_PROP_TEX_FACE * g.obj_bright.rgb;
  }
  o.albedo = vec3<f32>(1.0);
  if (lit) {
    o.albedo = colour * g.gain.xyz;
  }
  o.color = vec4<f32>(min(colour * g.gain.xyz, vec3<f32>(1.0)), v.color.a);

  let l = light_list(vi);
  o.rec = f32(l.base);
  let n = normalize(o.wnormal + vec3<f32>(0.0, 0.0, 1e-9));
  let vpos = (g.view * world).xyz;
  let vn = (g.view * vec4<f32>(n, 0.0)).xyz;
  var code = 0.0;
  if (abs(v.env - 8.0) < 0.5) {
    code = 8.0;
  }
  if (lit) {
    if (v.env > 0.5 && v.env < 2.5) {
      if (g.env.x > 1.5) {
        code = 4.75;
      } else if (g.env.x > 0.5) {
        code = 1.0;
      }
      var f = finish;
      if (f < 0.0) {
        f = select(select(0.0, 2.0, v.env > 1.5), 1.0, v.env > 1.9);
      }
      if (f > 1.5) {
        code = 5.25;
      } else if (f > 0.5) {
        code = 5.0;
      }
      o.env_uv = sphere_uv(vpos, vn);
    } else if (abs(v.env - 3.0) < 0.5) {
      code = 3.0;
      o.env_uv = sphere_uv(vpos, vn);
    } else if (abs(v.env - 4.0) < 0.5) {
      code = 4.0;
    } else if (abs(v.env - 6.0) < 0.5) {
      code = 6.0;
    } else if (abs(v.env - 7.0) < 0.5) {
      code = 7.0;
    }
    var origin = o.wpos;
    if (l.records) {
      origin = l.origin;
    } else if (g.myw_n.y > 0.5) {
      origin = g.model[3].xyz;
    }
    if (abs(v.env - 9.0) < 0.5 && prop) {
      // Environment-mapped object: its light without N.L or sun, and the
      // classic environment coordinates.
      code = 9.0;
      let amb = probe_ambient(probe_coord(origin), n, sky_ambient(n));
      let light = clamp(amb * l.tint + 1.5 * d3d_points(n, origin, D3D_SPEC_PROP, l) / D3D_DIFFUSE,
                        vec3<f32>(0.0), vec3<f32>(1.0));
      o.color = vec4<f32>(min(colour * light * g.gain.xyz, vec3<f32>(1.0)), v.color.a);
      o.env_uv = prop_env_uv(o.wnormal, o.clip, -1.0, 0.2475);
    } else if (!has_flag(1u) && (code < 1.5 || code > 7.5)) {
      // Per-pixel light off: the classic vertex light with the sky's ambient
      // and the sun.
      let pc = probe_coord(origin);
      let amb = probe_ambient(pc, n, sky_ambient(n));
      let light = clamp(amb * l.tint + max(dot(n, g.sun_dir.xyz), 0.0) * probe_sun(pc) * g.sun.rgb * l.tint +
                        d3d_points(n, origin, D3D_SPEC_PROP, l), vec3<f32>(0.0), vec3<f32>(1.0));
      o.color = vec4<f32>(min(colour * light * g.gain.xyz, vec3<f32>(1.0)), v.color.a);
      o.env_uv = sphere_uv(vpos, vn);
    }
  }
  o.env = code;
  return o;
}

// The finished surface in the target's space, fogged.
fn surface_out(c: vec3<f32>, retro: vec3<f32>, wpos: vec3<f32>, fog: f32) -> vec3<f32> {
  return out_rgb(fog_mix(surface_limit(c) + retro, wpos, fog));
}

// The neon-grid look of the remaster.
fn neon_shade(in: VsOut, lit: vec3<f32>, n: vec3<f32>, vd: vec3<f32>, has_n: bool, fw: vec3<f32>,
              fog: f32) -> vec3<f32> {
  let code = u32(max(round(in.color.a - 2.0), 0.0));
  var b = min((lit.r + lit.g + lit.b) * TRON_FILL, 1.0);
  if ((code & 16u) != 0u) {
    b *= TRON_KEYED;
  }
  if ((code & 8u) != 0u) {
    b = 0.0;
  }
  var c = NEON_FILL * b;
  if (g.env.x > 1.5 && has_n) {
    let fr = NEON_F0 + (1.0 - NEON_F0) * pow(1.0 - clamp(dot(n, vd), 0.0, 1.0), 5.0);
    c += cube_gamma(reflect(-vd, n)) * fr * NEON_GLOSS;
  }
  var d = 1e6;
  let px = in.bary / max(fw, vec3<f32>(1e-6));
  for (var k = 0u; k < 3u; k++) {
    if ((code & (1u << k)) != 0u) {
      d = min(d, px[k]);
    }
  }
  let hw = max(g.tron.x, 0.25);
  let line = 1.0 - smoothstep(hw - 0.5, hw + 0.5, d);
  let halo = NEON_HALO * exp(-d / (hw * NEON_HALO_REACH));
  let thin = smoothstep(NEON_THIN.x, NEON_THIN.y, 1.0 / max(max(fw.x, fw.y), max(fw.z, 1e-6)));
  c += NEON_EDGE * max(line, halo) * thin;
  return cap(c) * (1.0 - fog);
}

// Debug mode 6: each lamp and headlight layer's shadow, tinted.
fn lamp_layers_debug(p: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
  var c = vec3<f32>(0.5);
  let lamps = min(u32(max(g.lamp_n.x, 0.0) + 0.5), 16u);
  for (var i = 0u; i < lamps; i++) {
    let layer = g.lamps[2u * i + 1u].w;
    if (layer >= -0.5) {
      let l = u32(round(layer));
      let tint = vec3<f32>(f32(l % 2u), f32((l / 2u) % 2u), 1.0 - f32(l % 2u));
      c = mix(c, tint, 1.0 - spot_vis(i32(l), p, n));
    }
  }
  let spots = min(u32(max(g.spot_n.x, 0.0) + 0.5), 32u);
  for (var i = 0u; i < spots; i++) {
    let layer = g.spots[4u * i + 3u].w;
    if (layer >= -0.5) {
      let l = u32(round(layer));
      c = mix(c, vec3<f32>(f32(l % 2u), 1.0, 0.0), 1.0 - spot_vis(i32(l), p, n));
    }
  }
  return c;
}

@fragment
fn fs_remaster(in: VsOut) -> @location(0) vec4<f32> {
  // 1. The normal, bent towards the eye at silhouettes.
  // Branches on lit_draw (uniform) keep the pre-lit world's pixels from
  // paying for the lit objects' materials.
  let has_n = dot(in.wnormal, in.wnormal) > 0.0;
  let lit_draw = g.ambient.w > 0.5;
  let lit = lit_draw && has_n;
  let vd = normalize(g.cam_pos.xyz - in.wpos + vec3<f32>(0.0, 1e-9, 0.0));
  let ng = normalize(in.wnormal + vec3<f32>(0.0, 0.0, 1e-9));
  let n = normalize(ng + vd * max(0.0, 0.05 - dot(ng, vd)));
  let code = in.env;
  let textured = in.layer > -0.5;
  let sun_l = g.sun_dir.xyz;

  // 2. Ambient: the sky's irradiance through the probe volume.
  var amb = g.ambient.rgb;
  var pc = vec4<f32>(0.0);
  if (lit_draw) {
    pc = probe_coord(in.wpos);
    amb = select(amb, probe_ambient(pc, n, sky_ambient(n)), has_n);
  }

  // 3. Texels and derivatives (uniform control flow).
  let layer = layer_of(in.layer);
  var texel = textureSample(tex, qsamp, in.uv, layer);
  var env_texel = vec3<f32>(0.0);
  var nrm_texel = vec4<f32>(0.0);
  if (lit_draw) {
    var env_uv = in.env_uv;
    if (has_flag(1u) && code < 8.5) {
      env_uv = sphere_uv_world(in.wpos, n);
    }
    env_texel = textureSampleLevel(tex, samp, env_uv, layer_of(g.env.y), 0.0).rgb;
    nrm_texel = textureSample(tex, qsamp, in.uv, min(layer + 1, 511));
  }
  let duv_x = dpdx(in.uv);
  let duv_y = dpdy(in.uv);
  let dp_x = dpdx(in.wpos);
  let dp_y = dpdy(in.wpos);
  let fw = fwidth(in.bary);
  let fwa = fwidth(texel.a);

  // 4. Texture pack: colour and normal-roughness layers.
  var nn = n;
  var rough = 1.0;
  var packed = false;
  if (has_flag(4096u) && textured) {
    let e = pack_ids.ids[layer / 2];
    var ids = e.xy;
    if ((layer & 1) == 1) {
      ids = e.zw;
    }
    if (ids.x >= 0) {
      packed = true;
      let pt = textureSample(pack_tex, qsamp, in.uv, ids.x);
      texel = vec4<f32>(pt.rgb, texel.a);
      if (ids.y >= 0) {
        let m = textureSample(pack_tex, qsamp, in.uv, ids.y);
        var tn = vec3<f32>(m.r * 2.0 - 1.0, -(m.g * 2.0 - 1.0), 0.0);
        tn.z = max(sqrt(max(1.0 - dot(tn.xy, tn.xy), 0.0)), 0.2);
        rough = m.a;
        // Tangent frame from the screen derivatives (v runs down the picture).
        let det = duv_x.x * duv_y.y - duv_x.y * duv_y.x;
        var t = (dp_x * duv_y.y - dp_y * duv_x.y) * sign(det);
        var b = (dp_y * duv_x.x - dp_x * duv_y.x) * sign(det);
        t = normalize(t - n * dot(n, t) + vec3<f32>(1e-9, 0.0, 0.0));
        b = normalize(b - n * dot(n, b) + vec3<f32>(0.0, 0.0, 1e-9));
        nn = normalize(t * tn.x - b * tn.y + n * tn.z);
      }
    }
  }

  // 5. Colour key.
  let key = clamp((texel.a - 0.5) / max(fwa, 1e-6) + 0.5, 0.0, 1.0);
  if (textured && (texel.a < 0.5 || (ALPHA_TO_COVERAGE && key <= 0.0))) {
    discard;
  }

  // 6. Sun visibility.
  var vis = 1.0;
  let shadowed = has_flag(128u);
  if (shadowed) {
    if (lit_draw) {
      if (sh_u.p.w <= 0.0 && has_n) {
        let texel_m = (sh_u.p.x - 16.0) * sh_u.p.y;
        let ndl = clamp(dot(n, sun_l), 0.0, 1.0);
        let lift = max(texel_m * SHADOW_NORMAL_TEXELS * (1.0 - ndl), SHADOW_LIFT_MIN);
        let bias = max(texel_m * SHADOW_DEPTH_TEXELS, SHADOW_LIFT_MIN) / max(sh_u.p.x, 1e-6);
        vis = shadow_vis(in.wpos + n * lift, bias);
      }
    } else {
      vis = shadow_vis(in.wpos, sh_u.p.z);
    }
  }
  if (lit_draw) {
    vis *= probe_sun(pc);
  }

  // 7. The object's point lights per pixel.
  var ml = vec3<f32>(0.0);
  if (lit_draw) {
    var l: LightList;
    l.tint = vec3<f32>(1.0);
    if (g.myw_n.y > 1.5) {
      l.records = true;
      l.base = u32(in.rec + 0.5);
      l.count = min(u32(max(prop_myw[l.base].w, 0.0) + 0.5), (MYW_REC - 2u) / 2u);
    } else {
      l.count = min(u32(max(g.myw_n.x, 0.0) + 0.5), 16u);
    }
    for (var i = 0u; i < l.count; i++) {
      let a = light_row(l, 2u * i);
      let b = light_row(l, 2u * i + 1u);
      let to = a.xyz - in.wpos;
      let d = length(to);
      let ld = to / max(d, 1e-6);
      let ndl = dot(n, ld);
      if (ndl > 0.0) {
        var term = D3D_DIFFUSE * ndl;
        if (b.w > 0.0) {
          term += pow(max(dot(n, normalize(ld + vd)), 0.0), PP_SHINE) * (PP_SHINE + 8.0) / 12.0 * g.sun.w;
        }
        ml += term * myw_k(a.w, b.w, d) * b.xyz;
      }
    }
  }

  let sign_code = abs(code - 8.0) < 0.5;
  let plain = code < 1.5 || sign_code;
  let albedo = in.albedo;
  var colour = in.color.rgb;
  let ndl_sun = dot(n, sun_l);
  let h = normalize(sun_l + vd);

  // 8. Per-pixel light of lit surfaces.
  if (lit && plain && has_flag(1u)) {
    var k = 0.0;
    if (ndl_sun > 0.0) {
      k = ndl_sun + pow(max(dot(n, h), 0.0), PP_SHINE) * (PP_SHINE + 8.0) / 12.0 * g.sun.w;
    }
    colour = cap(cap(albedo * max(amb + k * vis * g.sun.rgb + ml, vec3<f32>(0.0))));
  }

  // 9. The baked world under the car shadow and the lamp shadows.
  if (!lit_draw && shadowed) {
    let sl = luma3(g.sun.rgb);
    let share = sl / (sl + luma3(g.ambient.rgb) + 0.001);
    var dark = min(share * SHADOW_SHARE_GAIN, SHADOW_WORLD);
    if (sh_u.p.w > 0.0) {
      dark = OVERHEAD_WORLD;
    }
    colour *= 1.0 - (1.0 - vis) * dark;
  }
  if (!lit_draw && spot_flag() && g.lamp_n.x > 0.5) {
    colour *= lamp_world_shadow(in.wpos, ng * f32(has_n));
  }

  // 10. Texture pack relight of the world.
  if (!lit_draw && packed && has_n) {
    let a = luma3(g.ambient.rgb) + 0.001;
    let s = luma3(g.sun.rgb) * vis;
    colour *= clamp((a + s * max(dot(nn, sun_l), 0.0)) / (a + s * max(dot(ng, sun_l), 0.0)),
                    PACK_RELIGHT_MIN, PACK_RELIGHT_MAX);
  }

  // 11. Dynamic lights, car light spots, street lamps, flashlight.
  var dl = vec3<f32>(0.0);
  let ln = select(n, nn, packed);
  let lights = min(u32(max(g.env.z, 0.0) + 0.5), 32u);
  let spots = min(u32(max(g.spot_n.x, 0.0) + 0.5), 32u);
  let lamps = min(u32(max(g.lamp_n.x, 0.0) + 0.5), 16u);
  if (has_n && (lights > 0u || spots > 0u || (lit && lamps > 0u))) {
    for (var i = 0u; i < lights; i++) {
      let a = g.lights[2u * i];
      let to = a.xyz - in.wpos;
      let d = length(to);
      if (d < a.w) {
        let f = 1.0 - d / a.w;
        dl += g.lights[2u * i + 1u].rgb * f * f * (0.35 + 0.65 * max(dot(ln, to / max(d, 1e-6)), 0.0));
      }
    }
    for (var i = 0u; i < spots; i++) {
      let a = g.spots[4u * i];
      let c = g.spots[4u * i + 1u];
      let axis = g.spots[4u * i + 2u].xyz;
      let up = g.spots[4u * i + 3u];
      let to = in.wpos - a.xyz;
      let d = length(to);
      let l = to / max(d, 1e-6);
      let z = dot(l, axis);
      if (d < a.w && z > 0.1) {
        let f = 1.0 - d / a.w;
        var cone = smoothstep(0.1, 0.6, z);
        if (c.w < 0.5) {
          let right = normalize(cross(axis, up.xyz));
          let upv = cross(right, axis);
          cone = headlight_cookie(dot(l, right) / z, dot(l, upv) / z);
        }
        var sv = 1.0;
        if (spot_flag() && up.w >= -0.5) {
          sv = spot_vis(i32(round(up.w)), in.wpos, ng);
        }
        dl += c.rgb * cone * f * f * (0.35 + 0.65 * max(dot(ln, -l), 0.0)) * sv;
      }
    }
    if (lit_draw) {
      for (var i = 0u; i < lamps; i++) {
        let a = g.lamps[2u * i];
        let c = g.lamps[2u * i + 1u];
        let to = in.wpos - a.xyz;
        let d = length(to);
        if (d < a.w) {
          let l = to / max(d, 1e-6);
          let f = 1.0 - d / a.w;
          var sv = 1.0;
          if (spot_flag() && c.w >= -0.5) {
            sv = spot_vis(i32(round(c.w)), in.wpos, ng);
          }
          dl += c.rgb * smoothstep(g.lamp_n.z, g.lamp_n.y, -l.y) * f * f *
                (0.35 + 0.65 * max(dot(ln, -l), 0.0)) * sv;
        }
      }
    }
  }
  if (plain) {
    colour = cap(colour + dl * albedo);
  }
  if (g.flash_col.w > 0.0 && plain) {
    colour = cap(colour + flashlight(in.wpos, in.wnormal) * albedo);
  }
  dl += ml;

  // 12. The neon grid and the debug views.
  if (has_flag(TRON_FLAG)) {
    return vec4<f32>(out_rgb(neon_shade(in, colour, n, vd, has_n, fw, in.fog)), 1.0);
  }
  let mode = i32(round(g.spot_n.y));
  if (mode > 0 && has_n) {
    if (mode == 6) {
      return vec4<f32>(out_rgb(lamp_layers_debug(in.wpos, ng)), 1.0);
    }
    if (mode < 6) {
      return vec4<f32>(out_rgb(debug_shade(in, mode, texel, textured)), in.color.a);
    }
  }

  // 13. The texture.
  if (textured) {
    colour *= texel.rgb;
  }

  // 14. The material.
  let ndv = clamp(dot(n, vd), 0.0, 1.0);
  let enhanced = g.env.x > 1.5;
  let reflection = g.env.x > 0.5 && !enhanced;
  let sun_on = ndl_sun > 0.0;
  let nl = max(ndl_sun, 0.0) * vis;
  var retro = vec3<f32>(0.0);
  if (sign_code) {
    if (has_flag(256u)) {
      let r = reflect(-vd, n);
      var sheen = mix(g.sky_bottom.rgb, g.sky_top.rgb, clamp(2.0 * r.y, 0.0, 1.0));
      if (enhanced) {
        sheen = cube_gamma(r);
      }
      retro = sheen * (RETRO_F0 + (1.0 - RETRO_F0) * pow(1.0 - ndv, 5.0)) * RETRO_SHEEN;
    }
    var rl = vec3<f32>(0.0);
    for (var i = 0u; i < spots; i++) {
      let a = g.spots[4u * i];
      let c = g.spots[4u * i + 1u];
      if (c.w > 0.5) {
        continue;
      }
      let axis = g.spots[4u * i + 2u].xyz;
      let up = g.spots[4u * i + 3u];
      let to = in.wpos - a.xyz;
      let d = length(to);
      let l = to / max(d, 1e-6);
      let z = dot(l, axis);
      if (d < RETRO_RANGE && z > 0.1) {
        let right = normalize(cross(axis, up.xyz));
        let upv = cross(right, axis);
        var sv = 1.0;
        if (spot_flag() && up.w >= -0.5) {
          sv = spot_vis(i32(round(up.w)), in.wpos, ng);
        }
        rl += c.rgb * open_cookie(dot(l, right) / z, dot(l, upv) / z) * (1.0 - d / RETRO_RANGE) *
              pow(max(dot(-l, vd), 0.0), RETRO_K) * smoothstep(0.2, 0.6, abs(dot(n, l))) * sv;
      }
    }
    retro += min(rl * RETRO_GAIN, vec3<f32>(RETRO_MAX)) * select(vec3<f32>(1.0), texel.rgb, textured);
  } else if (!lit_draw) {
    // The pre-lit world keeps its colour.
  } else if (code > 8.5) {
    var refl = env_texel;
    if (enhanced) {
      refl = PROP_ENV_BASE * select(vec3<f32>(1.0), texel.rgb, textured) +
             PROP_ENV_GAIN * soft_cube(reflect(-vd, n), PROP_ENV_SPREAD);
      var glint = vec3<f32>(0.0);
      if (sun_on) {
        glint = vec3<f32>(pow(max(dot(n, h), 0.0), PROP_ENV_SHINE) * g.sun.w * PROP_ENV_SPEC * vis);
      }
      colour = cap(colour * refl + glint * g.sun.rgb + dl * albedo);
    } else {
      colour = cap(colour * refl);
    }
  } else if (code > 5.5) {
    // Tyre tread and carbon fibre: their normal and roughness in the next layer.
    let tn = vec3<f32>(nrm_texel.r * 2.0 - 1.0, nrm_texel.g * 2.0 - 1.0, max(nrm_texel.b * 2.0 - 1.0, 0.2));
    var t = normalize(cross(n, select(vec3<f32>(1.0, 0.0, 0.0), vec3<f32>(0.0, 1.0, 0.0), abs(n.x) > 0.9)));
    let nm = normalize(t * tn.x + cross(n, t) * tn.y + n * tn.z);
    let nlm = max(dot(nm, sun_l), 0.0) * vis;
    let base = albedo * select(vec3<f32>(1.0), texel.rgb, textured) *
               cap(max(amb + nlm * g.sun.rgb + dl, vec3<f32>(0.0)));
    let rgh = max(nrm_texel.a, 0.05);
    let shine = 2.0 / (rgh * rgh) - 2.0;
    let hm = pow(max(dot(nm, h), 0.0), shine) * (shine + 8.0) / 64.0 * g.sun.w * vis;
    if (code > 6.5) {
      colour = cap(base + hm * TYRE_SPEC * g.sun.rgb);
    } else {
      let fibre = hm * CARBON_SPEC * g.sun.rgb * select(vec3<f32>(1.0), texel.rgb, textured) * 2.0;
      var env = amb + 0.5 * g.sun.rgb;
      if (enhanced) {
        env = cube_gamma(reflect(-vd, n));
      } else if (reflection) {
        env = env_texel;
      }
      let fr = CARBON_F0 + (1.0 - CARBON_F0) * pow(1.0 - ndv, 5.0);
      var coat = 0.0;
      if (sun_on) {
        coat = pow(max(dot(n, h), 0.0), CARBON_COAT_SHINE) * g.sun.w * CARBON_COAT_SPEC * vis;
      }
      colour = cap(mix(base + fibre, env, fr) + coat * g.sun.rgb);
    }
  } else if (code > 4.5 && code <= 5.5) {
    // Paint finishes.
    var kind = 1u;
    if (code < 4.9) {
      kind = 0u;
    } else if (code > 5.15) {
      kind = 2u;
    }
    let r = reflect(-vd, n);
    var env = (amb + 0.5 * g.sun.rgb) * PAINT_PLAIN_ENV;
    var env_soft = env;
    if (enhanced) {
      env = cube_gamma(r);
      env_soft = env;
      if (kind == 1u) {
        env_soft = soft_cube(r, METALLIC_SPREAD);
      }
    } else if (reflection) {
      env = env_texel;
      env_soft = env;
    }
    let light = cap(max(amb + nl * g.sun.rgb + dl, vec3<f32>(0.0)));
    var sun = vec3<f32>(0.0);
    if (sun_on) {
      sun = g.sun.rgb * g.sun.w * vis;
    }
    let zone = albedo;
    var flakes = vec3<f32>(0.0);
    if (kind != 0u && sun_on) {
      var cell = METALLIC_FLAKE_CELL;
      var tilt = METALLIC_FLAKE_TILT;
      var shine = METALLIC_FLAKE_SHINE;
      var fgain = METALLIC_FLAKE_GAIN;
      if (kind == 2u) {
        cell = PEARL_FLAKE_CELL;
        tilt = PEARL_FLAKE_TILT;
        shine = PEARL_FLAKE_SHINE;
        fgain = PEARL_FLAKE_GAIN;
      }
      let op = car_space(in.wpos);
      let dop = max(length(car_space(in.wpos + dp_x) - op), length(car_space(in.wpos + dp_y) - op));
      let fl = paint_flakes(op, dop, n, h, cell, tilt, shine, PAINT_FLAKE_PX);
      flakes = vec3<f32>(fl * fgain) * sun * mix(vec3<f32>(1.0), paint_norm(zone), PAINT_FLAKE_SUN_TINT);
    }
    colour = cap(finish_shade(finish_of(kind), zone, n, vd, h, light, sun, env, env_soft, vis, flakes));
  } else if (code > 3.5 && code <= 4.5) {
    // Lamp parts keep their colour.
  } else if (code > 2.5 && code <= 3.5) {
    var env = amb + 0.5 * g.sun.rgb;
    if (enhanced) {
      env = soft_cube(reflect(-vd, n), METAL_SPREAD);
    } else if (reflection) {
      env = env_texel;
    }
    env = mix(env, vec3<f32>(luma3(env)), METAL_GREY);
    let hue = albedo / max(max(albedo.r, max(albedo.g, albedo.b)), 1e-4);
    let f0 = METAL_F0 * hue;
    let fr = f0 + (1.0 - f0) * pow(1.0 - ndv, 5.0);
    let diffuse = METAL_BASE * hue * cap(max(amb + nl * g.sun.rgb + dl, vec3<f32>(0.0))) * METAL_DIFFUSE;
    var spec = vec3<f32>(0.0);
    if (sun_on) {
      spec = pow(max(dot(n, h), 0.0), METAL_SHINE) * g.sun.w * METAL_SPEC * vis * g.sun.rgb * f0;
    }
    colour = cap(diffuse + env * fr * mix(0.6, 1.0, vis) + spec);
  } else if (code > 0.5 && code <= 2.5) {
    var fr = 0.0;
    if (has_flag(4u)) {
      fr = GLOSS_F0 + (1.0 - GLOSS_F0) * pow(1.0 - ndv, 5.0);
    }
    colour = cap(mix(colour * (0.4 + 1.1 * env_texel), env_texel, fr));
  }

  // 15. The texture pack's highlight.
  if (packed && code < 0.5 && rough < 0.95 && dot(nn, sun_l) > 0.0) {
    let shine = 2.0 / max(rough * rough, 0.0025) - 2.0;
    colour = cap(colour + pow(max(dot(nn, h), 0.0), shine) * (shine + 8.0) / 64.0 * g.sun.w * PACK_SPEC * vis *
                 (1.0 - smoothstep(0.6, 0.95, rough)) * g.sun.rgb);
  }

  // 16. Alpha.
  var a = in.color.a;
  if (ALPHA_TO_COVERAGE) {
    a = select(1.0, key, textured);
  } else if (has_flag(8u)) {
    a = 1.0 - pow(1.0 - clamp(a, 0.0, 1.0), GAMMA);
  }

  // 17. Fog.
  var fog = in.fog;
  if (has_flag(2u)) {
    fog = distance_fog(in.wpos);
  }
  return vec4<f32>(surface_out(colour, retro, in.wpos, fog), a);
}

// The point in the car's own space (the model matrix undone per axis).
fn car_space(p: vec3<f32>) -> vec3<f32> {
  let d = p - g.model[3].xyz;
  let x = g.model[0].xyz;
  let y = g.model[1].xyz;
  let z = g.model[2].xyz;
  return vec3<f32>(dot(d, x) / max(dot(x, x), 1e-12), dot(d, y) / max(dot(y, y), 1e-12),
                   dot(d, z) / max(dot(z, z), 1e-12));
}

// ---- skies of the remaster look ---------------------------------------------------------------

// The HDRI dome towards d at mip level `level`.
fn dome(d: vec3<f32>, level: i32) -> vec3<f32> {
  let size = vec2<f32>(textureDimensions(hdri, level));
  let u = (atan2(d.x, -d.z) - g.fog3.y) / 6.28318531 + 0.5;
  let hv = 0.5 / max(size.y, 1.0);
  let v = clamp(acos(clamp(d.y, -1.0, 1.0)) / 3.14159265, hv, 1.0 - hv);
  let rad = min(textureSampleLevel(hdri, samp, vec2<f32>(u, v), f32(level)).rgb * g.fog3.z, vec3<f32>(DOME_MAX));
  if (has_flag(TRON_FLAG)) {
    let l = dot(rad, vec3<f32>(0.2126, 0.7152, 0.0722));
    return out_rgb(pow(max(l, 0.0), TRON_SKY_CURVE) * TRON_SKY_TINT * TRON_SKY_GAIN);
  }
  if (has_flag(8u)) {
    var c = rad;
    if (sky_fogged()) {
      c = mix(c, fog_colour(d), sky_fog_amount(d));
    }
    return c;
  }
  let c = gamma_of(rad * (1.0 + rad / 16.0) / (1.0 + rad));
  return min(sky_fog_gamma(min(c, vec3<f32>(1.0)), d), vec3<f32>(1.0));
}

@fragment
fn fs_sky_dome(in: SkyOut) -> @location(0) vec4<f32> {
  return vec4<f32>(dome(sky_dir(in.screen), 0), 1.0);
}

@fragment
fn fs_sky_cube_dome(in: SkyOut) -> @location(0) vec4<f32> {
  let levels = i32(textureNumLevels(hdri));
  return vec4<f32>(dome(sky_dir(in.screen), min(2, levels - 1)), 1.0);
}

// ---- detailed skid marks and light walls ----------------------------------------------------

fn lattice_hash(x: i32, y: i32) -> f32 {
  var h = bitcast<u32>(x) * 747796405u + bitcast<u32>(y) * 2891336453u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  h = (h >> 22u) ^ h;
  return f32(h) / 4294967295.0;
}

fn value_noise(p: vec2<f32>) -> f32 {
  let i = vec2<i32>(floor(p));
  let f = p - floor(p);
  let w = f * f * (3.0 - 2.0 * f);
  let a = lattice_hash(i.x, i.y);
  let b = lattice_hash(i.x + 1, i.y);
  let c = lattice_hash(i.x, i.y + 1);
  let d = lattice_hash(i.x + 1, i.y + 1);
  return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

@fragment
fn fs_skid(in: SkidOut) -> @location(0) vec4<f32> {
  let layer = layer_of(in.layer);
  let imprint = textureSample(tex, samp, in.uv, layer);
  var smear = 0.0;
  for (var k = 0; k < SKID_TAPS; k++) {
    let uv = vec2<f32>(in.uv.x, in.uv.y + f32(k) / f32(SKID_TAPS));
    smear += textureSampleLevel(tex, samp, uv, layer, SKID_SMEAR_LOD).g;
  }
  smear /= f32(SKID_TAPS);
  let rubber = in.kind < 2.5;
  let groove = clamp((TREAD_LAND - smear) / TREAD_DEPTH, 0.0, 1.0);
  let contact = smoothstep(TREAD_LAND - 0.6 * TREAD_DEPTH, TREAD_LAND - 0.2 * TREAD_DEPTH, imprint.g);
  var pattern = contact;
  var soft = SKID_EDGE;
  if (rubber) {
    pattern = 1.0 - SKID_GROOVE * groove;
    soft = SKID_EDGE_RUBBER;
  }
  let edge = 1.0 - smoothstep(1.0 - soft, 1.0, abs(in.across));
  let uneven = mix(1.0 - SKID_NOISE, 1.0, value_noise(in.wpos.xz * 1.3));
  var a = saturate(in.color.a) * edge * pattern * uneven * SKID_ALPHA;
  if (has_flag(8u)) {
    a = 1.0 - pow(1.0 - clamp(a, 0.0, 1.0), GAMMA);
  }
  var c = in.color.rgb;
  if (!rubber) {
    c = c * clamp(g.ambient.rgb + g.sun.rgb * max(g.sun_dir.y, 0.0), vec3<f32>(0.0), vec3<f32>(1.0)) * g.gain.xyz;
  }
  var fog = in.fog;
  if (has_flag(2u)) {
    fog = distance_fog(in.wpos);
  }
  return vec4<f32>(out_rgb(fog_mix(c, in.wpos, fog)), a);
}

@fragment
fn fs_light_wall(in: SkidOut) -> @location(0) vec4<f32> {
  let h = clamp(in.uv.y, 0.0, 1.0);
  let edge = smoothstep(1.0 - WALL_EDGE_BAND, 1.0 - 0.25 * WALL_EDGE_BAND, h);
  let body = WALL_BODY * mix(0.3, 1.0, h);
  let life = 1.0 - clamp(in.uv.x, 0.0, 1.0);
  let k = (WALL_EDGE * edge + body) * life * life * (1.0 - in.fog);
  let c = lin(in.color.rgb) * k;
  if (has_flag(8u)) {
    return vec4<f32>(c, 0.0);
  }
  return vec4<f32>(gamma_of(min(c, vec3<f32>(1.0))), 0.0);
}

// ---- halos, flares and lens bursts of the remaster look --------------------------------------

fn burst_hash(x: f32) -> f32 {
  return fract(sin(12.9898 * x) * 43758.5453);
}

fn burst_rays(q: vec2<f32>, r: f32, n: f32, w: f32, seed: f32, lv: f32, av: f32) -> f32 {
  let s = (atan2(q.y, q.x) - BURST_ANGLE) * n / 6.28318531;
  let k = round(s);
  let idx = k - n * floor(k / n);
  let h = burst_hash(idx + seed);
  let len = 1.0 - lv * h;
  let d = r * abs(s - k) * 6.28318531 / n;
  let u = clamp(r / len, 0.0, 1.0);
  let taper = w * (1.0 - 0.7 * u);
  let fall = (1.0 - u) * (1.0 - u) / (1.0 + 6.0 * r);
  let amp = mix(1.0, burst_hash(idx + seed + 0.5), av);
  return exp(-d * d / (taper * taper)) * fall * amp;
}

fn flare_shape(kind: i32, q: vec2<f32>) -> vec3<f32> {
  let r = length(q);
  let ch = vec3<f32>(1.0 + FLARE_CHROMA, 1.0, 1.0 - FLARE_CHROMA);
  if (kind == 0) {
    return (1.0 - smoothstep(vec3<f32>(0.0), vec3<f32>(1.0), r * ch)) * (0.5 + 0.5 * r);
  }
  if (kind == 1) {
    let d = max(abs(q.x) * 0.8660254 + abs(q.y) * 0.5, abs(q.y));
    return (1.0 - smoothstep(vec3<f32>(0.85), vec3<f32>(1.0), d * ch)) * (0.35 + 0.65 * smoothstep(0.4, 0.9, d));
  }
  if (kind == 2) {
    let e = (r * ch - 0.8) / 0.08;
    return exp(-e * e);
  }
  if (kind == 3) {
    return vec3<f32>(exp(-3.0 * r * r) * (1.0 - smoothstep(0.7, 1.0, r)));
  }
  return vec3<f32>(exp(-40.0 * q.y * q.y) * (1.0 - abs(q.x)) * (1.0 - abs(q.x)));
}

@fragment
fn fs_halo_remaster(in: VsOut) -> @location(0) vec4<f32> {
  let t = textureSample(tex, samp, in.uv, layer_of(in.layer));
  let kind = in.color.a;
  let tint = in.wnormal;
  var q = 2.0 * in.uv - 1.0;
  let hdr = has_flag(8u);
  if (has_flag(64u) && kind < -0.5) {
    // The vertex colour carries the light's visibility (the flare visibility
    // pass): it dims every element, and the veil and the streak on the light
    // also shrink with its square root, so a partly hidden lamp makes a
    // smaller flare, not a dimmer veil as wide as an open lamp's.
    let shape = i32(round(-kind - 1.0));
    let fq = select(q, q / sqrt(max(in.color.r, 1e-4)), shape >= 3);
    return vec4<f32>(tint * in.color.rgb * flare_shape(shape, fq), 1.0);
  }
  if (has_flag(16u) && (abs(kind - 2.0) < 0.5 || abs(kind - 3.0) < 0.5)) {
    let r = length(q);
    let spikes = burst_rays(q, r, BURST_RAYS, BURST_WIDTH, 1.0, 0.45, 0.3) * BURST_GAIN;
    let streaks = burst_rays(q, r, STREAKS, STREAK_WIDTH, 7.0, 0.6, 1.0) * STREAK_GAIN;
    let e = (vec3<f32>(r) - RING_R - vec3<f32>(RING_CHROMA, 0.0, -RING_CHROMA)) / RING_W;
    let ring = exp(-e * e) * RING_GAIN;
    let burst = (vec3<f32>(spikes + streaks) + ring) * (1.0 - smoothstep(0.85, 1.0, r));
    return vec4<f32>(tint * burst * select(BURST_LDR_GAIN, 1.0, hdr), 1.0);
  }
  if (has_flag(16u) && dot(tint, tint) > 0.0) {
    if (kind > 3.5) {
      q = vec2<f32>(0.0, q.y);
    }
    let r = length(q);
    let core = exp(-r * r / (HALO_SIGMA * HALO_SIGMA));
    let tail = (1.0 - smoothstep(0.0, HALO_TAIL_R, r)) / (1.0 + HALO_TAIL_K * r * r);
    if (has_flag(32u)) {
      return vec4<f32>(tint * (core * HALO_CORE_GAIN + tail * HALO_TAIL_GAIN), 1.0);
    }
    return vec4<f32>(tint * (core * HALO_CORE_W + tail * HALO_TAIL_W) * select(1.0, HALO_HDR_GAIN, hdr), 1.0);
  }
  var c = t * in.color;
  if (hdr) {
    c = vec4<f32>(c.rgb * mix(1.0, HALO_HDR_GAIN, in.color.a), c.a);
  }
  return vec4<f32>(c.rgb, 1.0);
}
