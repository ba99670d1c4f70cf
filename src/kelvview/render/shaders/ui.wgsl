// The 2D layer: atlas quads and images, distance-field text, the glass rev
// meter and the proximity arrows. The module's text starts with the generated
// rev-meter prefix (REV_N, REV_SPINE; revmeter::spine_wgsl).
//
// UiGlobals: xform x the canvas-to-target scale in x, yz the offset in target
// pixels, w the scale in y; screen xy the target size in pixels. Vertex
// positions are canvas units; clip position y points down the target.

struct UiGlobals {
  xform: vec4<f32>,
  screen: vec4<f32>,
}

// The rev meter's look (RevLook::to_uniform): 16 vec4.
struct RevLook {
  ramp: array<vec4<f32>, 5>,
  misc: vec4<f32>,
  fm: vec4<f32>,
  ua: vec4<f32>,
  env: vec4<f32>,
  key: vec4<f32>,
  rim: vec4<f32>,
  kick_l: vec4<f32>,
  kick_r: vec4<f32>,
  sw: vec4<f32>,
  sl: vec4<f32>,
  halo: vec4<f32>,
}

@group(0) @binding(0) var<uniform> u: UiGlobals;
@group(0) @binding(1) var atlas: texture_2d<f32>;
@group(0) @binding(2) var samp: sampler;
@group(0) @binding(3) var sdf: texture_2d<f32>;
@group(0) @binding(4) var<uniform> rev: RevLook;

// Source pixels covered by the distance fields' 0..1 range on each side.
const SDF_RANGE: f32 = 3.0;
// Field texels per source pixel of a glyph (large images have half as many;
// for them the pixel footprint below errs small, which only softens less).
const SDF_TEXELS: f32 = 4.0;
// Proximity arrows: bevel width in source pixels.
const PROX_BEVEL: f32 = 0.9;
// Proximity arrows: slope of the bevel's normal.
const PROX_SLOPE: f32 = 1.4;
// Proximity arrows: direction of the key light.
const PROX_KEY: vec3<f32> = vec3<f32>(-0.35, -0.45, 0.82);
// Proximity arrows: emission of the top face.
const PROX_EMISSION: f32 = 4.125;
// Proximity arrows: facing base and gain.
const PROX_FACING: vec2<f32> = vec2<f32>(1.9, 1.6);
// Proximity arrows: extra brightness in the middle of the face.
const PROX_CORE: f32 = 1.2;
// Proximity arrows: share of an over-bright channel spilled into the others.
const PROX_SPILL: f32 = 0.35;
// Proximity arrows: glass alpha.
const PROX_ALPHA: f32 = 0.55;
// Proximity arrows: Fresnel reflectance facing the eye.
const PROX_F0: f32 = 0.04;
// Proximity arrows: environment colour.
const PROX_ENV: vec3<f32> = vec3<f32>(0.70, 0.72, 0.76);
// Proximity arrows: share of the Fresnel term mixed towards the environment.
const PROX_ENV_MIX: f32 = 0.8;
// Proximity arrows: halo strength round the glyph.
const PROX_HALO: f32 = 0.0;
// Proximity arrows: halo reach in source pixels.
const PROX_HALO_R: f32 = 1.3;
// Proximity arrows: halo colour gain.
const PROX_HALO_GAIN: f32 = 1.3;
// Proximity arrows: the colour of a menu label.
const PROX_BLUE: vec3<f32> = vec3<f32>(0.12, 0.5, 1.0);
// Proximity arrows: brightness of a menu label's face.
const PROX_LABEL_DIM: f32 = 0.8;
// Proximity arrows: halo strength round a menu label.
const PROX_LABEL_HALO: f32 = 0.5;

struct UiIn {
  @location(0) pos: vec2<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec4<f32>,
  @location(3) clip: vec4<f32>,
}

struct UiOut {
  @builtin(position) pos: vec4<f32>,
  @location(0) canvas: vec2<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec4<f32>,
  @location(3) clip: vec4<f32>,
  @location(4) aux: vec4<f32>,
}

fn ui_place(p: vec2<f32>) -> vec4<f32> {
  let px = p * vec2<f32>(u.xform.x, u.xform.w) + u.xform.yz;
  return vec4<f32>(px.x / u.screen.x * 2.0 - 1.0, 1.0 - px.y / u.screen.y * 2.0, 0.0, 1.0);
}

// Whether the ellipse clip removes the canvas point.
fn clipped(canvas: vec2<f32>, clip: vec4<f32>) -> bool {
  if (clip.z == 0.0) {
    return false;
  }
  let e = (canvas - clip.xy) / abs(clip.zw);
  return (dot(e, e) <= 1.0) != (clip.z > 0.0);
}

@vertex
fn vs_ui(in: UiIn) -> UiOut {
  var o: UiOut;
  o.pos = ui_place(in.pos);
  o.canvas = in.pos;
  o.uv = in.uv;
  o.color = in.color;
  o.clip = in.clip;
  o.aux = vec4<f32>(0.0);
  return o;
}

@fragment
fn fs_ui(in: UiOut) -> @location(0) vec4<f32> {
  let t = textureSample(atlas, samp, in.uv);
  if (clipped(in.canvas, in.clip)) {
    discard;
  }
  let c = t * in.color;
  if (c.a < 0.01) {
    discard;
  }
  return c;
}

struct UiRemasterIn {
  @location(0) pos: vec2<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec4<f32>,
  @location(3) clip: vec4<f32>,
  @location(4) aux: vec4<f32>,
}

@vertex
fn vs_ui_remaster(in: UiRemasterIn) -> UiOut {
  var o: UiOut;
  o.pos = ui_place(in.pos);
  o.canvas = in.pos;
  o.uv = in.uv;
  o.color = in.color;
  o.clip = in.clip;
  o.aux = in.aux;
  return o;
}

// Coverage of a field shape at the pixel. fw is one window pixel in source
// pixels. The edge is as wide as the distance's own derivative, but never
// narrower than half of fw (at most one source pixel, so much reduced text
// keeps crisp edges): along the middle of a stroke thinner than a pixel the
// distance folds, its derivative across a pixel quad vanishes, and a hard
// step there would drop the stroke whenever its middle lies between two
// pixel centres. When a source pixel is smaller than a
// window pixel the shape also grows on each side: by up to a quarter of a
// window pixel once a pixel covers two source pixels, up to half a pixel at
// four and more, so a stem always covers at least half of the pixels it
// passes and the middle of a stroke keeps its colour however small the text.
fn edge(x: f32, fw: f32) -> f32 {
  let w = max(max(fwidth(x), 0.5 * min(fw, 2.0)), 1e-4);
  let grow = (clamp(fw - 1.0, 0.0, 1.0) * 0.25 + clamp(fw - 2.0, 0.0, 2.0) * 0.125) * fw;
  return clamp((x + grow) / w + 0.5, 0.0, 1.0);
}

fn hash2(q: vec2<f32>, k: vec2<f32>, m: f32) -> f32 {
  return fract(sin(dot(q, k)) * m);
}

// The rev meter's colour ramp at place t (linear between its five stops).
fn ramp_lin(t: f32) -> vec3<f32> {
  var c = rev.ramp[0].xyz;
  for (var k = 1; k < 5; k++) {
    let a = rev.ramp[k - 1];
    let b = rev.ramp[k];
    if (a.w < t) {
      c = mix(a.xyz, b.xyz, clamp((t - a.w) / max(b.w - a.w, 1e-6), 0.0, 1.0));
    }
  }
  return c;
}

fn ramp_at(t: f32) -> vec3<f32> {
  return (ramp_lin(t - rev.misc.x) + ramp_lin(t) + ramp_lin(t + rev.misc.x)) / 3.0;
}

fn spill(c: vec3<f32>, k: f32) -> vec3<f32> {
  return min(c + max(max(c.r, max(c.g, c.b)) - 1.0, 0.0) * k, vec3<f32>(1.0));
}

// Superellipse wall normal at lateral offset s (0 centre, 1 the wall).
fn wall_normal(dir: vec2<f32>, s: f32, depth: f32, round_p: f32) -> vec3<f32> {
  let sc = clamp(s, 0.0, 0.999);
  let q = pow(sc, round_p);
  let slope = depth * pow(sc, round_p - 1.0) * pow(1.0 - q, 1.0 / round_p - 1.0);
  return normalize(vec3<f32>(dir * slope, 1.0));
}

fn strip(n: vec3<f32>, n_next: vec3<f32>, light: vec4<f32>, axis: vec3<f32>, half_w: f32,
         half_l: f32) -> f32 {
  let dir = normalize(light.xyz);
  let r = reflect(vec3<f32>(0.0, 0.0, -1.0), n);
  let r_next = reflect(vec3<f32>(0.0, 0.0, -1.0), n_next);
  if (dot(r, dir) < 0.0) {
    return 0.0;
  }
  let pn = normalize(cross(axis, dir));
  let dd = asin(clamp(dot(r, pn), -1.0, 1.0));
  let dd_next = asin(clamp(dot(r_next, pn), -1.0, 1.0));
  let fw = max(half_w, abs(dd_next - dd));
  let along = abs(asin(clamp(dot(r, axis), -1.0, 1.0)));
  return clamp(1.0 - abs(dd) / fw, 0.0, 1.0) * (half_w / fw) *
         (1.0 - smoothstep(0.8 * half_l, half_l, along)) * light.w;
}

fn rev_meter(in: UiOut, px: f32) -> vec4<f32> {
  let p = in.uv;
  let cut = in.aux.x;
  let red = in.aux.yz;
  let a = in.color;
  let b = in.clip;
  var best = 1e9;
  var best_off = vec2<f32>(0.0, 1.0);
  var best_r = 1.0;
  var best_t = 0.0;
  var lit_d = 1e9;
  var lit_t = 0.0;
  var any_lit = false;
  for (var i = 0u; i + 1u < REV_N; i++) {
    let s0 = REV_SPINE[i];
    let s1 = REV_SPINE[i + 1u];
    let seg = s1.xy - s0.xy;
    let h = clamp(dot(p - s0.xy, seg) / dot(seg, seg), 0.0, 1.0);
    let off = p - (s0.xy + seg * h);
    let r = mix(s0.w, s1.w, h) * b.y;
    let d = length(off) - r;
    if (d < best) {
      best = d;
      best_off = off;
      best_r = r;
      best_t = mix(s0.z, s1.z, h);
    }
    if (s0.x < cut) {
      let h2 = min(h, clamp((cut - s0.x) / max(seg.x, 1e-6), 0.0, 1.0));
      let d2 = length(p - (s0.xy + seg * h2)) - mix(s0.w, s1.w, h2) * b.y;
      if (d2 < lit_d) {
        lit_d = d2;
        lit_t = mix(s0.z, s1.z, h2);
        any_lit = true;
      }
    }
  }
  let cover = clamp(0.5 - best / px, 0.0, 1.0);
  let len = length(best_off);
  let s = len / best_r;
  var dir = vec2<f32>(0.0, 1.0);
  if (len > 1e-6) {
    dir = best_off / len;
  }
  let n = wall_normal(dir, s, b.z, b.w);
  let n_next = wall_normal(dir, s + px / best_r, b.z, b.w);
  let facing = 1.0 - n.z;
  let ramp = ramp_at(best_t);
  var lit = ramp * rev.misc.y * a.x * (rev.fm.x + rev.fm.y * facing) * (1.0 + rev.misc.z * (1.0 - s * s));
  lit = spill(lit, rev.misc.w);
  let hi = max(ramp.r, max(ramp.g, ramp.b));
  let unlit = (vec3<f32>(hi) - (vec3<f32>(hi) - ramp) * rev.fm.z) * rev.fm.w + ramp * rev.ua.x * a.y;
  let on = clamp((cut - p.x) / px + 0.5, 0.0, 1.0);
  var colour = mix(unlit, lit, on);
  var alpha = mix(rev.ua.y * a.z, rev.ua.z * (1.0 - red.x), on);
  // Glass.
  let fres = (rev.ua.w + (1.0 - rev.ua.w) * pow(facing, 5.0)) * a.w;
  let glass = mix(rev.env.xyz, vec3<f32>(1.0, 0.31, 0.24), red.y);
  colour = mix(colour, glass, clamp(fres * rev.env.w, 0.0, 1.0));
  alpha += (1.0 - alpha) * clamp(fres, 0.0, 1.0);
  // Strip lights: key and rim lie along x, the kickers along y.
  let ax = vec3<f32>(1.0, 0.0, 0.0);
  let ay = vec3<f32>(0.0, 1.0, 0.0);
  let spec = a.w * (strip(n, n_next, rev.key, ax, rev.sw.x, rev.sl.x) +
                    strip(n, n_next, rev.rim, ax, rev.sw.y, rev.sl.y) +
                    strip(n, n_next, rev.kick_l, ay, rev.sw.z, rev.sl.z) +
                    strip(n, n_next, rev.kick_r, ay, rev.sw.w, rev.sl.w));
  colour = min(colour + spec, vec3<f32>(1.0));
  alpha = max(alpha, min(spec, 1.0));
  // Halo round the lit part, outside the tube.
  let body = alpha * cover;
  var halo = 0.0;
  if (any_lit) {
    halo = b.x * rev.halo.x * exp(-max(lit_d, 0.0) / rev.halo.y) * (1.0 - cover) * (1.0 - red.x);
  }
  let halo_c = min(ramp_at(lit_t) * rev.halo.z, vec3<f32>(1.0));
  let out_a = min(body + halo, 1.0);
  return vec4<f32>((colour * body + halo_c * halo) / max(body + halo, 1e-4), out_a);
}

fn prox_arrow(in: UiOut, d: f32, outer: f32, grad: vec2<f32>) -> vec4<f32> {
  let a = in.color;
  let v = normalize(in.clip.xyz);
  let label = a.w > 0.5;
  var ramp = ramp_at(a.x);
  if (label) {
    ramp = PROX_BLUE;
  }
  var colour: vec3<f32>;
  var alpha: f32;
  if (a.z > 0.999) {
    let bevel = 1.0 - smoothstep(0.0, PROX_BEVEL, d);
    let n = normalize(vec3<f32>(-grad * PROX_SLOPE * bevel, 1.0));
    let facing = 1.0 - max(dot(n, v), 0.0);
    var core = 1.0 + PROX_CORE * (1.0 - bevel * bevel);
    if (label) {
      core = PROX_LABEL_DIM;
    }
    colour = spill(ramp * PROX_EMISSION * (PROX_FACING.x + PROX_FACING.y * facing) * core, PROX_SPILL);
    let fres = PROX_F0 + (1.0 - PROX_F0) * pow(facing, 5.0);
    colour = mix(colour, PROX_ENV, clamp(fres * PROX_ENV_MIX, 0.0, 1.0));
    let r = reflect(-v, n);
    let spec = pow(max(dot(r, normalize(PROX_KEY)), 0.0), 24.0) + 0.6 * pow(max(r.z, 0.0), 80.0);
    colour = min(colour + spec, vec3<f32>(1.0));
    alpha = min(PROX_ALPHA + fres + spec, 1.0);
    if (label) {
      colour = min(colour * vec3<f32>(1.2, 2.0, 3.0) + vec3<f32>(0.03, 0.1, 0.3), vec3<f32>(1.0));
      alpha = max(alpha, 0.9);
    }
  } else {
    colour = ramp * (0.3 + 0.35 * a.z);
    alpha = PROX_ALPHA;
  }
  let body = alpha * outer;
  var halo = 0.0;
  if (a.z < 0.001) {
    let od = max(-d, 0.0);
    var strength = PROX_HALO;
    if (label) {
      strength = PROX_LABEL_HALO;
    }
    halo = strength * exp(-od / PROX_HALO_R) *
           (1.0 - smoothstep(SDF_RANGE - 1.0, SDF_RANGE - 0.1, od)) * (1.0 - outer);
  }
  let halo_c = min(ramp * PROX_HALO_GAIN, vec3<f32>(1.0));
  let out_a = min(body + halo, 1.0) * a.y;
  return vec4<f32>((colour * body + halo_c * halo) / max(body + halo, 1e-4), out_a);
}

@fragment
fn fs_ui_remaster(in: UiOut) -> @location(0) vec4<f32> {
  // Every sample and derivative first, in uniform control flow.
  let t = textureSample(atlas, samp, in.uv);
  let field = textureSample(sdf, samp, in.uv);
  let texel = 1.0 / vec2<f32>(textureDimensions(sdf));
  let fx = textureSample(sdf, samp, in.uv + vec2<f32>(texel.x, 0.0)).r -
           textureSample(sdf, samp, in.uv - vec2<f32>(texel.x, 0.0)).r;
  let fy = textureSample(sdf, samp, in.uv + vec2<f32>(0.0, texel.y)).r -
           textureSample(sdf, samp, in.uv - vec2<f32>(0.0, texel.y)).r;
  let grad = vec2<f32>(fx, fy) * 2.0 * SDF_RANGE / 0.5;
  let d = (field.rg - 0.5) * 2.0 * SDF_RANGE;
  let uv_fw = fwidth(in.uv);
  // One window pixel in field source pixels, from the uv's derivatives, which
  // stay true where the distance folds.
  let texels = uv_fw * vec2<f32>(textureDimensions(sdf));
  let src_fw = max(texels.x, texels.y) / SDF_TEXELS;
  let outer = edge(d.x, src_fw);
  let inner = edge(d.y, src_fw);
  let grown = edge(d.x + max(in.aux.w - 2.0, 0.0), src_fw);
  let uv_px = length(uv_fw) * 0.7071;
  let mode = in.aux.w;
  if (mode < -5.5) {
    // Vector meshes keep the batch's clip ellipse like plain quads.
    if (clipped(in.canvas, in.clip)) {
      discard;
    }
    let h1 = hash2(in.pos.xy, vec2<f32>(12.9898, 78.233), 43758.5453);
    let h2 = hash2(in.pos.xy, vec2<f32>(39.346, 11.135), 24634.6345);
    let amp = min((1.0 / 255.0) / max(in.color.a, 0.02), 0.3);
    return vec4<f32>(in.color.rgb + (h1 + h2 - 1.0) * amp, in.color.a);
  }
  if (mode < -4.5) {
    let c = prox_arrow(in, d.x, outer, grad);
    if (c.a < 0.004) {
      discard;
    }
    return c;
  }
  if (mode < -1.5) {
    // Box filter over the pixel's footprint, clamped into the image's rectangle.
    var acc = vec4<f32>(0.0);
    for (var j = 0; j < 4; j++) {
      for (var k = 0; k < 4; k++) {
        let o = (vec2<f32>(f32(j), f32(k)) + 0.5) / 4.0 - 0.5;
        let q = clamp(in.uv + o * uv_fw, in.clip.xy, in.clip.zw);
        let s = textureSampleLevel(atlas, samp, q, 0.0);
        acc += vec4<f32>(s.rgb * s.a, s.a);
      }
    }
    acc = acc / 16.0;
    if (acc.a < 0.004) {
      discard;
    }
    return vec4<f32>(acc.rgb / acc.a, acc.a) * in.color;
  }
  if (mode < -0.5) {
    let c = rev_meter(in, max(uv_px, 1e-5));
    if (c.a < 0.004) {
      discard;
    }
    return c;
  }
  if (clipped(in.canvas, in.clip)) {
    discard;
  }
  var c = t * in.color;
  if (mode > 1.5) {
    c = vec4<f32>(mix(in.aux.rgb, in.color.rgb, outer), in.color.a * grown);
  } else if (mode > 0.5) {
    c = vec4<f32>(mix(in.aux.rgb, in.color.rgb, inner), in.color.a * outer);
  }
  if (c.a < 0.01) {
    discard;
  }
  return c;
}
