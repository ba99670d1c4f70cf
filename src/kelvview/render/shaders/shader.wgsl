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
}

fn flags() -> u32 {
  return u32(g.env.w + 0.5);
}

fn has_flag(bit: u32) -> bool {
  return (flags() & bit) != 0u;
}

fn lin(c: vec3<f32>) -> vec3<f32> {
  return pow(max(c, vec3<f32>(0.0)), vec3<f32>(GAMMA));
}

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

// The classic object light at origin o with highlight factor s.
fn d3d_light(n: vec3<f32>, o: vec3<f32>, s: f32, l: LightList) -> vec3<f32> {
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
  return D3D_AMBIENT * g.ambient.xyz * l.tint + sum;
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
  return vec4<f32>(out_rgb(sky_band(u, v)), 1.0);
}

@fragment
fn fs_sky_cube(in: SkyOut) -> @location(0) vec4<f32> {
  let d = sky_dir(in.screen);
  let sy = 0.5 - (d.y / max(length(d.xz), 1e-6)) / (2.0 * g.sky_geom.w);
  let v = (sy - g.sky_geom.x) / g.sky_geom.y;
  let u = atan2(d.x, -d.z) * g.sky_geom.z / 6.28318531;
  return vec4<f32>(out_rgb(sky_band(u, v)), 1.0);
}

struct HellOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) @interpolate(linear) m: f32,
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
  let c = mix(in.color.rgb * light, g.fog.rgb, distance_fog(in.wpos));
  return vec4<f32>(out_rgb(c), density * ground * in.color.a);
}

// ---- shadow casters ---------------------------------------------------------------------------

@vertex
fn vs_shadow(v: VIn) -> @builtin(position) vec4<f32> {
  return sh_u.vp * g.model * vec4<f32>(caliper_turn(v.pos, v.env), 1.0);
}
