// Temporal anti-aliasing over the jittered scene: the resolve blends the
// current frame with the reprojected history (five-tap Catmull-Rom fetch,
// clipped to the neighbourhood's colour box in YCoCg, weighted down where
// the motion changed), then the sharpen pass writes the scene from the
// resolved history. Colours are blended in a work space that keeps a hot
// pixel of the HDR scene from dominating.

@group(0) @binding(0) var cur_t: texture_2d<f32>;
@group(0) @binding(1) var hist_t: texture_2d<f32>;
@group(0) @binding(2) var motion_t: texture_2d<f32>;
@group(0) @binding(3) var samp: sampler;

struct TaaU {
  // x, y the output size; z, w the render size (motion_t's).
  sizes: vec4<f32>,
  // x history weight, y sharpen strength, z 1 with a usable history, w the
  // factor from motion_t's vectors to pixels per frame.
  p: vec4<f32>,
  // x 1 on the linear HDR scene.
  q: vec4<f32>,
}
@group(0) @binding(4) var<uniform> u: TaaU;

// Motion length (pixels per frame) at which the alpha code reaches one half.
const MOTION_K: f32 = 4.0;
// Relative motion change at which the history starts to be dropped.
const VEL_LO: f32 = 0.4;
// Relative motion change at which the history is dropped wholly.
const VEL_HI: f32 = 0.8;
// Pixels added to the larger motion when relating the two.
const VEL_FLOOR: f32 = 2.0;

struct TaaOut {
  @builtin(position) clip: vec4<f32>,
}

@vertex
fn vs_taa(@builtin(vertex_index) i: u32) -> TaaOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: TaaOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  return o;
}

// splice: lib/luma.wgsl

fn to_work(c: vec3<f32>) -> vec3<f32> {
  if (u.q.x > 0.5) {
    return c / (1.0 + luma(c));
  }
  return c;
}

fn from_work(w: vec3<f32>) -> vec3<f32> {
  if (u.q.x > 0.5) {
    return w / max(1.0 - luma(w), 0.001);
  }
  return w;
}

fn to_ycocg(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b,
                   -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}

fn from_ycocg(y: vec3<f32>) -> vec3<f32> {
  let t = y.x - y.z;
  return vec3<f32>(t + y.y, y.x + y.z, t - y.y);
}

// The current picture's pixel in work space, loads clamped to the picture.
fn cur_work(p: vec2<i32>) -> vec3<f32> {
  let size = vec2<i32>(u.sizes.xy);
  return to_work(textureLoad(cur_t, clamp(p, vec2<i32>(0), size - 1), 0).rgb);
}

fn hist_tap(x: f32, y: f32) -> vec4<f32> {
  return textureSampleLevel(hist_t, samp, vec2<f32>(x, y), 0.0);
}

// The history at uv through a Catmull-Rom filter of five bilinear taps.
fn history(uv: vec2<f32>) -> vec4<f32> {
  let size = u.sizes.xy;
  let pos = uv * size;
  let cc = floor(pos - 0.5) + 0.5;
  let f = pos - cc;
  let w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
  let w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
  let w2 = f * (0.5 + f * (2.0 - 1.5 * f));
  let w3 = f * f * (-0.5 + 0.5 * f);
  let w12 = w1 + w2;
  let p0 = (cc - 1.0) / size;
  let p12 = (cc + w2 / w12) / size;
  let p3 = (cc + 2.0) / size;
  var sum = hist_tap(p12.x, p0.y) * (w12.x * w0.y);
  sum += hist_tap(p0.x, p12.y) * (w0.x * w12.y);
  sum += hist_tap(p12.x, p12.y) * (w12.x * w12.y);
  sum += hist_tap(p3.x, p12.y) * (w3.x * w12.y);
  sum += hist_tap(p12.x, p3.y) * (w12.x * w3.y);
  return max(sum, vec4<f32>(0.0));
}

@fragment
fn fs_taa(in: TaaOut) -> @location(0) vec4<f32> {
  let pixel = floor(in.clip.xy);
  let pi = vec2<i32>(pixel);
  let cur = cur_work(pi);

  // The neighbourhood's colour box in YCoCg.
  var lo = vec3<f32>(1e30);
  var hi = vec3<f32>(-1e30);
  var m1 = vec3<f32>(0.0);
  var m2 = vec3<f32>(0.0);
  for (var y = -1; y <= 1; y++) {
    for (var x = -1; x <= 1; x++) {
      let c = to_ycocg(cur_work(pi + vec2<i32>(x, y)));
      lo = min(lo, c);
      hi = max(hi, c);
      m1 += c;
      m2 += c * c;
    }
  }
  let mu = m1 / 9.0;
  let sigma = sqrt(max(m2 / 9.0 - mu * mu, vec3<f32>(0.0)));
  let box_lo = max(lo, mu - 1.25 * sigma);
  let box_hi = min(hi, mu + 1.25 * sigma);

  // The motion of the nearest surface around the pixel.
  let render = u.sizes.zw;
  let rsize = vec2<i32>(render);
  let rc = vec2<i32>(floor((pixel + 0.5) / u.sizes.xy * render));
  var mo = vec4<f32>(0.0, 0.0, 1e30, 0.0);
  for (var y = -1; y <= 1; y++) {
    for (var x = -1; x <= 1; x++) {
      let t = textureLoad(motion_t, clamp(rc + vec2<i32>(x, y), vec2<i32>(0), rsize - 1), 0);
      if (t.z < mo.z) {
        mo = t;
      }
    }
  }
  let lc = length(mo.xy * u.p.w);
  let huv = (pixel + 0.5) / u.sizes.xy - mo.xy * u.p.w / render;
  let alpha = lc / (lc + MOTION_K);

  if (u.p.z <= 0.5 || any(huv <= vec2<f32>(0.0)) || any(huv >= vec2<f32>(1.0))) {
    return vec4<f32>(from_work(cur), alpha);
  }

  let h = history(huv);
  var hy = to_ycocg(to_work(h.rgb));
  let mid = 0.5 * (box_hi + box_lo);
  let ext = 0.5 * (box_hi - box_lo) + 0.0001;
  let r = abs((hy - mid) / ext);
  let far = max(r.x, max(r.y, r.z));
  if (far > 1.0) {
    hy = mid + (hy - mid) / far;
  }
  let clipped = from_ycocg(hy);

  let k = clamp(h.a, 0.0, 0.98);
  let lp = MOTION_K * k / (1.0 - k);
  let rel = abs(lc - lp) / (max(lc, lp) + VEL_FLOOR);
  let weight = u.p.x * (1.0 - smoothstep(VEL_LO, VEL_HI, rel));
  return vec4<f32>(from_work(mix(cur, clipped, weight)), alpha);
}

@fragment
fn fs_sharpen(in: TaaOut) -> @location(0) vec4<f32> {
  let pi = vec2<i32>(in.clip.xy);
  let c = cur_work(pi);
  let l = cur_work(pi + vec2<i32>(-1, 0));
  let r = cur_work(pi + vec2<i32>(1, 0));
  let a = cur_work(pi + vec2<i32>(0, -1));
  let b = cur_work(pi + vec2<i32>(0, 1));
  let lo = min(c, min(min(l, r), min(a, b)));
  let hi = max(c, max(max(l, r), max(a, b)));
  let sharp = clamp(c + u.p.y * (4.0 * c - (l + r + a + b)) * 0.5, lo, hi);
  return vec4<f32>(max(from_work(sharp), vec3<f32>(0.0)), 1.0);
}
