// Morphological anti-aliasing in three passes over the tonemapped picture:
// luma edges with local contrast adaptation, line weights computed
// analytically from the shape of each line (no area or search textures, no
// diagonal pass), and the neighbourhood blend.

@group(0) @binding(0) var ldr: texture_2d<f32>;
@group(0) @binding(1) var edges_t: texture_2d<f32>;
@group(0) @binding(2) var weights_t: texture_2d<f32>;
// x edge threshold, y search reach in pixels, z 0, w corner rounding share.
@group(0) @binding(3) var<uniform> prm: vec4<f32>;

struct SmaaOut {
  @builtin(position) clip: vec4<f32>,
}

@vertex
fn vs_smaa(@builtin(vertex_index) i: u32) -> SmaaOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: SmaaOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  return o;
}

fn colour(p: vec2<i32>) -> vec3<f32> {
  let size = vec2<i32>(textureDimensions(ldr));
  return textureLoad(ldr, clamp(p, vec2<i32>(0), size - 1), 0).rgb;
}

fn luma_at(p: vec2<i32>) -> f32 {
  return dot(colour(p), vec3<f32>(0.2126, 0.7152, 0.0722));
}

@fragment
fn fs_edges(in: SmaaOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(in.clip.xy);
  let l = luma_at(p);
  let l_left = luma_at(p + vec2<i32>(-1, 0));
  let l_top = luma_at(p + vec2<i32>(0, -1));
  let d = abs(vec2<f32>(l - l_left, l - l_top));
  var e = step(vec2<f32>(prm.x), d);
  if (e.x + e.y == 0.0) {
    return vec4<f32>(0.0);
  }
  let l_right = luma_at(p + vec2<i32>(1, 0));
  let l_bottom = luma_at(p + vec2<i32>(0, 1));
  let l_leftleft = luma_at(p + vec2<i32>(-2, 0));
  let l_toptop = luma_at(p + vec2<i32>(0, -2));
  var m = max(d.x, d.y);
  m = max(m, max(abs(l - l_right), abs(l - l_bottom)));
  m = max(m, max(abs(l_left - l_leftleft), abs(l_top - l_toptop)));
  e *= step(vec2<f32>(m), 2.0 * d);
  return vec4<f32>(e, 0.0, 0.0);
}

// The edge flags of a pixel (x its left edge, y its top edge); none outside.
fn edge(p: vec2<i32>) -> vec2<f32> {
  let size = vec2<i32>(textureDimensions(edges_t));
  if (any(p < vec2<i32>(0)) || any(p >= size)) {
    return vec2<f32>(0.0);
  }
  return step(vec2<f32>(0.5), textureLoad(edges_t, p, 0).rg);
}

// The flag across the line (left edges for a horizontal line, top edges for
// a vertical one) and the flag of the line itself.
fn across(p: vec2<i32>, horizontal: bool) -> f32 {
  let e = edge(p);
  return select(e.y, e.x, horizontal);
}
fn along(p: vec2<i32>, horizontal: bool) -> f32 {
  let e = edge(p);
  return select(e.x, e.y, horizontal);
}

// The end offset of a line at pixel q: +0.5 when only the pixel side's
// crossing edge is set, -0.5 when only the other side's, else 0.
fn end_offset(q: vec2<i32>, n: vec2<i32>, horizontal: bool) -> vec2<f32> {
  let pix = across(q, horizontal);
  let oth = across(q - n, horizontal);
  // x the offset, y 1 when an end was found.
  return vec2<f32>(0.5 * (pix - oth), max(pix, oth));
}

// Area above (x) and below (y) zero of a straight piece of the contour that
// runs from ya to yb over a width w.
fn piece_area(w: f32, ya: f32, yb: f32) -> vec2<f32> {
  if (w <= 0.0) {
    return vec2<f32>(0.0);
  }
  if (ya * yb >= 0.0) {
    let a = 0.5 * w * (ya + yb);
    return vec2<f32>(max(a, 0.0), max(-a, 0.0));
  }
  let t = ya / (ya - yb);
  let a0 = 0.5 * w * t * ya;
  let a1 = 0.5 * w * (1.0 - t) * yb;
  return vec2<f32>(max(a0, 0.0) + max(a1, 0.0), max(-a0, 0.0) + max(-a1, 0.0));
}

// The contour of a line of `len` pixels with end offsets c0, c1 at x.
fn contour(x: f32, len: f32, c0: f32, c1: f32) -> f32 {
  if (c0 * c1 < 0.0) {
    return c0 + (c1 - c0) * x / len;
  }
  let h = 0.5 * len;
  if (x <= h) {
    return c0 * (1.0 - x / h);
  }
  return c1 * (x - h) / h;
}

// The two weights of pixel p on its line (x towards the other side, y the
// other side's pixel towards p).
fn line_weights(p: vec2<i32>, horizontal: bool) -> vec2<f32> {
  var d = vec2<i32>(0, 1);
  var n = vec2<i32>(1, 0);
  if (horizontal) {
    d = vec2<i32>(1, 0);
    n = vec2<i32>(0, 1);
  }
  let reach = max(i32(prm.y), 1);
  var dl = 0;
  var c0 = 0.0;
  for (var k = 0; k < reach; k++) {
    let q = p - d * dl;
    let end = end_offset(q, n, horizontal);
    if (end.y > 0.5) {
      c0 = end.x;
      break;
    }
    if (along(q - d, horizontal) < 0.5) {
      break;
    }
    dl += 1;
  }
  var dr = 0;
  var c1 = 0.0;
  for (var k = 0; k < reach; k++) {
    let q = p + d * (dr + 1);
    let end = end_offset(q, n, horizontal);
    if (end.y > 0.5) {
      c1 = end.x;
      break;
    }
    if (along(q, horizontal) < 0.5) {
      break;
    }
    dr += 1;
  }
  let len = f32(dl + dr + 1);
  let a = f32(dl);
  var w = vec2<f32>(0.0);
  let h = 0.5 * len;
  if (c0 * c1 >= 0.0 && h > a && h < a + 1.0) {
    w = piece_area(h - a, contour(a, len, c0, c1), 0.0) +
        piece_area(a + 1.0 - h, 0.0, contour(a + 1.0, len, c0, c1));
  } else {
    w = piece_area(1.0, contour(a, len, c0, c1), contour(a + 1.0, len, c0, c1));
  }

  if (prm.w > 0.0) {
    var near = vec2<f32>(select(0.0, 1.0, dl <= dr), select(0.0, 1.0, dr <= dl));
    near *= prm.w / (near.x + near.y);
    let q0 = p - d * dl;
    let q1 = p + d * (dr + 1);
    let pix = near.x * across(q0 + n, horizontal) + near.y * across(q1 + n, horizontal);
    let oth = near.x * across(q0 - 2 * n, horizontal) + near.y * across(q1 - 2 * n, horizontal);
    w *= vec2<f32>(clamp(1.0 - pix, 0.0, 1.0), clamp(1.0 - oth, 0.0, 1.0));
  }
  return w;
}

@fragment
fn fs_weights(in: SmaaOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(in.clip.xy);
  let e = edge(p);
  var out = vec4<f32>(0.0);
  if (e.y > 0.5) {
    let w = line_weights(p, true);
    out.x = w.x;
    out.y = w.y;
  }
  if (e.x > 0.5) {
    let w = line_weights(p, false);
    out.z = w.x;
    out.w = w.y;
  }
  return out;
}

fn weights(p: vec2<i32>) -> vec4<f32> {
  let size = vec2<i32>(textureDimensions(weights_t));
  if (any(p < vec2<i32>(0)) || any(p >= size)) {
    return vec4<f32>(0.0);
  }
  return textureLoad(weights_t, p, 0);
}

@fragment
fn fs_blend(in: SmaaOut) -> @location(0) vec4<f32> {
  let p = vec2<i32>(in.clip.xy);
  let c = colour(p);
  let own = weights(p);
  let a = vec4<f32>(weights(p + vec2<i32>(1, 0)).w, weights(p + vec2<i32>(0, 1)).y, own.z, own.x);
  if (a.x + a.y + a.z + a.w < 1e-5) {
    return vec4<f32>(c, 1.0);
  }
  var w = vec2<f32>(a.y, a.w);
  var n1 = colour(p + vec2<i32>(0, 1));
  var n2 = colour(p + vec2<i32>(0, -1));
  if (max(a.x, a.z) > max(a.y, a.w)) {
    w = vec2<f32>(a.x, a.z);
    n1 = colour(p + vec2<i32>(1, 0));
    n2 = colour(p + vec2<i32>(-1, 0));
  }
  let k = w / (w.x + w.y);
  return vec4<f32>(k.x * mix(c, n1, w.x) + k.y * mix(c, n2, w.y), 1.0);
}
