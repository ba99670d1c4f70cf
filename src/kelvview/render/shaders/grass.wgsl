// ---- grass (appended to the scene source) ------------------------------------------------------
// The remaster look's turf over the grass polygons. Shells: the polygons
// drawn once per instance, each copy lifted along the normal, and a fragment
// that keeps only the pixels inside hashed blade cones. Ultra blades:
// compute passes place one record per blade near the camera, in a fixed
// order, and count them into an indirect draw; the draw bends a strip per
// record. The shells hand over to the blades across a band so that no seam
// shows.
//
// Body b of a view reads GRASS_ROWS rows of Globals.grass from b x GRASS_ROWS:
// 0 (height m, cells per m, cone thickness in cells, shells); 1 (reach m,
// sway m, root shade, edge fade m); 2 (tint rgb, tip mix); 3 (tip rgb);
// 4 (blade cells per m, blade width m, blade reach m, blade bend).
// The grass map (edge distance and trail) lies over the world rectangle of
// Globals.grass_map: uv = (p.xz - xy) x zw, row 0 at the smallest z.

@group(3) @binding(0) var grass_edge: texture_2d<f32>;
@group(3) @binding(1) var grass_edge_samp: sampler;
@group(3) @binding(2) var grass_trail: texture_2d<f32>;
// The blade draw's read-only view of the records.
@group(3) @binding(3) var<storage, read> blades_in: array<Blade>;
// The placement: the grass polygons' vertices (14 floats a vertex in Vertex
// order), the records it writes and the indirect draw it counts into (and
// its slots, below).
@group(1) @binding(1) var<storage, read> grass_verts: array<f32>;
@group(1) @binding(2) var<storage, read_write> blades_out: array<Blade>;
@group(1) @binding(3) var<storage, read_write> blade_args: BladeArgs;

// Most blade records (the records buffer's length).
override BLADE_MAX: u32 = 2097152u;
// Workgroups per triangle along z: cell k of a triangle goes to slice k / BLADE_GROUP mod BLADE_SLICES.
override BLADE_SLICES: u32 = 4u;
// Threads of a placement workgroup.
override BLADE_GROUP: u32 = 256u;

// Rows of one grass body in Globals.grass.
const GRASS_ROWS: i32 = 5;
// A grass vertex's env is GRASS_ENV + body index.
const GRASS_ENV: f32 = 32.0;
// Wind direction (xz).
const GRASS_WIND_DIR: vec2<f32> = vec2<f32>(0.8, 0.6);
// Gust noise cells per metre.
const GRASS_GUST_SCALE: f32 = 0.15;
// Gust drift, noise cells per second.
const GRASS_GUST_SPEED: vec2<f32> = vec2<f32>(0.7, 0.25);
// Per-blade height from GRASS_HEIGHT_MIN to 1 of the body's.
const GRASS_HEIGHT_MIN: f32 = 0.45;
// Root offset within the cell.
const GRASS_JITTER: f32 = 0.9;
// Brightness variation between blades.
const GRASS_VARY: f32 = 0.3;
// Cells per pixel where blades are whole (10 px a cell).
const GRASS_ATT_FULL: f32 = 0.1;
// Cells per pixel where blades have faded into the texture (2 px a cell).
const GRASS_ATT_NONE: f32 = 0.5;
// Footprint scale inside which the grass is fully flat.
const GRASS_PRESS_IN: f32 = 0.85;
// Footprint scale outside which the grass is untouched.
const GRASS_PRESS_OUT: f32 = 1.5;
// Seconds back along a car's velocity that still press.
const GRASS_PRESS_TAIL: f32 = 0.1;
// Share of its height that a pressed blade keeps.
const GRASS_PRESS_LEFT: f32 = 0.12;
// Lean away from the car at the tip, metres.
const GRASS_PRESS_LEAN: f32 = 0.18;
// A car further above or below than this (m) does not press (bridges).
const GRASS_PRESS_ABOVE: f32 = 2.5;
// Segments of a blade strip.
const BLADE_SEGMENTS: u32 = 3u;
// Past this share of the blade reach a blade has one segment fewer.
const BLADE_LOD_FAR: f32 = 0.5;
// The hand-off band from blades to shells starts at this share of the blade reach.
const BLADE_HAND: f32 = 0.6;
// Workgroups along x of the placement dispatch (the rest go along y).
const BLADE_DISPATCH_W: u32 = 65535u;
// Blades shorter than this (m) get no record.
const BLADE_MIN_HEIGHT: f32 = 0.01;
// Mip level of a blade's texel.
const BLADE_TEXEL_LOD: f32 = 0.0;
// Most lean stored, metres at the tip.
const BLADE_LEAN_MAX: f32 = 0.5;
// Per-blade width from BLADE_WIDTH_MIN to BLADE_WIDTH_MIN + BLADE_WIDTH_VARY of the body's.
const BLADE_WIDTH_MIN: f32 = 0.7;
// See BLADE_WIDTH_MIN.
const BLADE_WIDTH_VARY: f32 = 0.6;
// Bend 1 tips the blade by this sine (37 degrees).
const BLADE_BEND_MAX: f32 = 0.6;
// Share of the tip's offset taken by the curve's control point.
const BLADE_BEND_CP: f32 = 0.3;
// A blade's facing is mixed this far towards the camera's right.
const BLADE_FACE_CAM: f32 = 0.5;
// Thinnest blade root in pixels.
const BLADE_MIN_PX: f32 = 1.2;
// The sun side of a strip is lighter, the other darker, by this share.
const BLADE_SIDE: f32 = 0.15;

// One placed blade (32 bytes). color: bits 0-23 the baked colour as unorm
// bytes, 24-25 the body, 26-31 the width scale (0..63); texel: bits 0-23
// the texture colour at the root, 24-31 the facing (0..255 a turn, its low
// bit the bend's side); normal: x and z as 16-bit snorm; lean: the tip's
// lean (xz) over BLADE_LEAN_MAX as 16-bit snorm.
struct Blade {
  x: f32,
  y: f32,
  z: f32,
  h: f32,
  color: u32,
  texel: u32,
  normal: u32,
  lean: u32,
}

// The indirect draw's arguments; the placement counts the instances.
struct BladeArgs {
  vertex_count: u32,
  instance_count: atomic<u32>,
  first_vertex: u32,
  first_instance: u32,
}

fn grass_row(body: i32, r: i32) -> vec4<f32> {
  return g.grass[clamp(body, 0, 3) * GRASS_ROWS + r];
}

fn grass_body(env: f32) -> i32 {
  return i32(clamp(round(env - GRASS_ENV), 0.0, 3.0));
}

// ---- hashes and noise ----

// splice: lib/pcg.wgsl

// Four values in 0..1 of a cell and a salt.
fn grass_hash(c: vec2<i32>, salt: u32) -> vec4<f32> {
  let s = pcg(bitcast<u32>(c.x) + pcg(bitcast<u32>(c.y) + salt));
  return vec4<f32>(f32(pcg(s) >> 8u), f32(pcg(s + 1u) >> 8u), f32(pcg(s + 2u) >> 8u),
                   f32(pcg(s + 3u) >> 8u)) / 16777216.0;
}

// Value noise in 0..1 over unit lattice cells.
fn grass_noise(p: vec2<f32>) -> f32 {
  let i = floor(p);
  let f = p - i;
  let w = f * f * (3.0 - 2.0 * f);
  let c = vec2<i32>(i);
  let a = grass_hash(c, 2u).x;
  let b = grass_hash(c + vec2<i32>(1, 0), 2u).x;
  let d = grass_hash(c + vec2<i32>(0, 1), 2u).x;
  let e = grass_hash(c + vec2<i32>(1, 1), 2u).x;
  return mix(mix(a, b, w.x), mix(d, e, w.x), w.y);
}

// The wind's sway at xz p, before the height and per-blade factors.
fn grass_wind(p: vec2<f32>, sway: f32) -> vec2<f32> {
  let gust = grass_noise(p * GRASS_GUST_SCALE + g.water_t.x * GRASS_GUST_SPEED);
  return GRASS_WIND_DIR * sway * (0.2 + 0.8 * gust);
}

// ---- the grass map and the pressing cars ----

fn grass_has_map() -> bool {
  return g.grass_n.y > 0.0;
}

fn grass_map_uv(p: vec3<f32>) -> vec2<f32> {
  return (p.xz - g.grass_map.xy) * g.grass_map.zw;
}

// How far in (0..1) the turf at p stands from its outline: from the edge
// map, or without one from the vertex distance `vertex_m`.
fn grass_edge_fade(body: i32, p: vec3<f32>, vertex_m: f32) -> f32 {
  var m = vertex_m;
  if (grass_has_map()) {
    m = textureSampleLevel(grass_edge, grass_edge_samp, grass_map_uv(p), 0.0).r * g.grass_n.y;
  }
  return smoothstep(0.0, max(grass_row(body, 1).w, 0.001), m);
}

// The flattening at p (x, 0..1) and the tip's lean away from the car that
// presses hardest (yz, metres): the trail's memory and the cars now.
fn grass_press(p: vec3<f32>) -> vec3<f32> {
  var flattening = 0.0;
  if (grass_has_map()) {
    let tr = textureSampleLevel(grass_trail, grass_edge_samp, grass_map_uv(p), 0.0).r;
    flattening = tr * (2.0 - tr);
  }
  var best = 0.0;
  var lean = vec2<f32>(0.0);
  let cars = min(u32(max(g.grass_n.x, 0.0) + 0.5), 8u);
  for (var i = 0u; i < cars; i++) {
    let a = g.grass_cars[3u * i];
    let f = g.grass_cars[3u * i + 1u];
    let v = g.grass_cars[3u * i + 2u].xy;
    if (abs(p.y - a.y) > GRASS_PRESS_ABOVE) {
      continue;
    }
    let reach = max(a.w, f.z) * GRASS_PRESS_OUT + length(v) * GRASS_PRESS_TAIL;
    if (distance(p.xz, a.xz) > reach) {
      continue;
    }
    let left = vec2<f32>(-f.y, f.x);
    for (var j = 0; j < 3; j++) {
      let d = p.xz - a.xz + v * GRASS_PRESS_TAIL * f32(j) / 2.0;
      let e = length(vec2<f32>(dot(d, f.xy) / max(a.w, 0.1), dot(d, left) / max(f.z, 0.1)));
      let k = 1.0 - smoothstep(GRASS_PRESS_IN, GRASS_PRESS_OUT, e);
      if (k > best) {
        best = k;
        lean = normalize(d + vec2<f32>(1e-6, 0.0)) * k * GRASS_PRESS_LEAN;
      }
    }
  }
  return vec3<f32>(max(flattening, best), lean);
}

// ---- the world's terms on a grass colour ----

// A baked grass colour (gamma) under the car and lamp shadows and the
// dynamic lights, times the texel, then limited, fogged and transferred as
// the world's surfaces are.
fn grass_lit(c_in: vec3<f32>, texel: vec3<f32>, p: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
  var c = c_in;
  if (has_flag(128u)) {
    let vis = shadow_vis(p, sh_u.p.z);
    let sl = luma3(g.sun.rgb);
    let share = sl / (sl + luma3(g.ambient.rgb) + 0.001);
    var dark = min(share * SHADOW_SHARE_GAIN, SHADOW_WORLD);
    if (sh_u.p.w > 0.0) {
      dark = OVERHEAD_WORLD;
    }
    c *= 1.0 - (1.0 - vis) * dark;
  }
  if (spot_flag() && g.lamp_n.x > 0.5) {
    c *= lamp_world_shadow(p, n);
  }
  // The dynamic lights and the car light spots, as on the baked world.
  var dl = vec3<f32>(0.0);
  let lights = min(u32(max(g.env.z, 0.0) + 0.5), 32u);
  for (var i = 0u; i < lights; i++) {
    let a = g.lights[2u * i];
    let to = a.xyz - p;
    let d = length(to);
    if (d < a.w) {
      let f = 1.0 - d / a.w;
      dl += g.lights[2u * i + 1u].rgb * f * f * (0.35 + 0.65 * max(dot(n, to / max(d, 1e-6)), 0.0));
    }
  }
  let spots = min(u32(max(g.spot_n.x, 0.0) + 0.5), 32u);
  for (var i = 0u; i < spots; i++) {
    let a = g.spots[4u * i];
    let sc = g.spots[4u * i + 1u];
    let axis = g.spots[4u * i + 2u].xyz;
    let up = g.spots[4u * i + 3u];
    let to = p - a.xyz;
    let d = length(to);
    let l = to / max(d, 1e-6);
    let z = dot(l, axis);
    if (d < a.w && z > 0.1) {
      let f = 1.0 - d / a.w;
      var cone = smoothstep(0.1, 0.6, z);
      if (sc.w < 0.5) {
        let right = normalize(cross(axis, up.xyz));
        let upv = cross(right, axis);
        cone = headlight_cookie(dot(l, right) / z, dot(l, upv) / z);
      }
      var sv = 1.0;
      if (spot_flag() && up.w >= -0.5) {
        sv = spot_vis(i32(round(up.w)), p, n);
      }
      dl += sc.rgb * cone * f * f * (0.35 + 0.65 * max(dot(n, -l), 0.0)) * sv;
    }
  }
  c = cap(c + dl);
  return out_rgb(fog_mix(surface_limit(c * texel), p, distance_fog(p)));
}

// ---- shells ----

struct GrassOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) wpos: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec3<f32>,
  @location(3) @interpolate(flat) layer: f32,
  @location(4) normal: vec3<f32>,
  // Metres to the outline, from the vertices.
  @location(5) edge: f32,
  @location(6) @interpolate(flat) body: f32,
  // The shell's height fraction.
  @location(7) @interpolate(flat) h: f32,
  // 0 where the Ultra blades stand alone, 1 where the shells do.
  @location(8) hand: f32,
}

@vertex
fn vs_grass(v: VIn, @builtin(instance_index) i: u32) -> GrassOut {
  var o: GrassOut;
  let body = grass_body(v.env);
  let r0 = grass_row(body, 0);
  let shells = max(round(r0.w), 1.0);
  if (f32(i) >= shells) {
    // Past the body's shell count: off screen.
    o.clip = vec4<f32>(2.0, 2.0, 2.0, 1.0);
    return o;
  }
  let h = (f32(i) + 1.0) / shells;
  var fade = 1.0;
  if (!grass_has_map()) {
    fade = smoothstep(0.0, max(grass_row(body, 1).w, 0.001), v.color.a);
  }
  let n = normalize(v.normal + vec3<f32>(0.0, 1e-9, 0.0));
  let base = (g.model * vec4<f32>(v.pos, 1.0)).xyz;
  let p = base + n * r0.x * h * fade;
  o.clip = g.view_proj * vec4<f32>(p, 1.0);
  o.wpos = p;
  o.uv = v.uv;
  o.color = min(v.color.rgb * g.gain.xyz, vec3<f32>(1.0));
  o.layer = v.layer;
  o.normal = n;
  o.edge = v.color.a;
  o.body = f32(body);
  o.h = h;
  o.hand = 1.0;
  if (g.grass_n.z > 0.5) {
    let reach = max(grass_row(body, 4).z, 1.0);
    o.hand = smoothstep(reach * BLADE_HAND, reach, distance(g.cam_pos.xyz, base));
  }
  return o;
}

@fragment
fn fs_grass(in: GrassOut) -> @location(0) vec4<f32> {
  let body = i32(in.body + 0.5);
  let r0 = grass_row(body, 0);
  let r1 = grass_row(body, 1);
  let r2 = grass_row(body, 2);
  let r3 = grass_row(body, 3);
  let h = in.h;
  let dist = distance(g.cam_pos.xyz, in.wpos);

  // The turf's fade from its outline scales the blade height, so where it
  // is 0 over the pixel's whole 2 x 2 quad no blade stands: such a quad
  // leaves at once, before the wind, the press and the cell (over a road
  // that lies on a grass polygon every shell's pixel does). near_edge adds
  // the row and column neighbours, and its own fine width the whole quad,
  // so the quad leaves together and no pixel that stays reads a derivative
  // of one that left.
  let edge = grass_edge_fade(body, in.wpos, in.edge);
  let near_edge = edge + fwidthFine(edge);
  if (near_edge + fwidthFine(near_edge) <= 0.0) {
    discard;
  }

  // Derivatives first, while every pixel of the quad still runs.
  let lod = clamp(1.0 - dist / max(r1.x, 1.0), 0.0, 1.0);
  let wind = grass_wind(in.wpos.xz, r1.y) * h * h;
  let press = grass_press(in.wpos);
  let q = (in.wpos.xz - wind - press.yz * h) * r0.y;
  let fw = fwidth(q);
  let duv_x = dpdx(in.uv);
  let duv_y = dpdy(in.uv);
  if (g.grass_n.z > 0.5 && in.hand <= 0.0) {
    discard;
  }

  // The cell's blade: a cone round its jittered root.
  let hc = grass_hash(vec2<i32>(floor(q)), 0u);
  let local = fract(q) - 0.5 - (hc.xy - 0.5) * GRASS_JITTER;
  let hb = (GRASS_HEIGHT_MIN + (1.0 - GRASS_HEIGHT_MIN) * hc.z) * lod * in.hand * edge *
           mix(1.0, GRASS_PRESS_LEFT, press.x);
  let hr = h / max(hb, 1e-6);
  let radius = r0.z * 0.5 * (1.0 - hr);
  let att = clamp((GRASS_ATT_NONE - min(fw.x, fw.y)) / (GRASS_ATT_NONE - GRASS_ATT_FULL), 0.0, 1.0);
  let coverage = clamp((radius - length(local)) / max(length(fw), 1e-6) + 0.5, 0.0, 1.0) * att;
  if (hr >= 1.0 || coverage <= 0.0 || (!ALPHA_TO_COVERAGE && coverage < 0.5)) {
    discard;
  }

  var texel = vec3<f32>(1.0);
  if (in.layer > -0.5) {
    texel = textureSampleGrad(tex, qsamp, in.uv, layer_of(in.layer), duv_x, duv_y).rgb;
  }
  let vary = 1.0 - 0.5 * GRASS_VARY + GRASS_VARY * hc.y;
  let shade = mix(1.0, mix(r1.z, 1.0, hr) * vary, att);
  let tint = mix(vec3<f32>(1.0), mix(r2.rgb, r3.rgb, r2.w * hr), att);
  let c = grass_lit(in.color * shade * tint, texel, in.wpos, in.normal);
  return vec4<f32>(c, select(1.0, coverage, ALPHA_TO_COVERAGE));
}

// ---- Ultra blades: placement ----

// Float k of grass vertex v (14 floats a vertex: pos, uv, colour, layer,
// normal, env).
fn gv(v: u32, k: u32) -> f32 {
  return grass_verts[v * 14u + k];
}

fn gv3(v: u32, k: u32) -> vec3<f32> {
  return vec3<f32>(gv(v, k), gv(v, k + 1u), gv(v, k + 2u));
}

// Bits of the clip planes (left, right, bottom, top, near, far) that the
// world point p lies beyond.
fn clip_bits(p: vec3<f32>) -> u32 {
  let c = g.view_proj * vec4<f32>(p, 1.0);
  var b = 0u;
  b |= select(0u, 1u, c.x < -c.w);
  b |= select(0u, 2u, c.x > c.w);
  b |= select(0u, 4u, c.y < -c.w);
  b |= select(0u, 8u, c.y > c.w);
  b |= select(0u, 16u, c.z < 0.0);
  b |= select(0u, 32u, c.z > c.w);
  return b;
}

// Whether the box lo..hi lies wholly beyond one clip plane (all eight corners).
fn box_outside(lo: vec3<f32>, hi: vec3<f32>) -> bool {
  var all_out = 63u;
  for (var i = 0u; i < 8u; i++) {
    let corner = select(lo, hi, vec3<bool>((i & 1u) != 0u, (i & 2u) != 0u, (i & 4u) != 0u));
    all_out &= clip_bits(corner);
  }
  return all_out != 0u;
}

// The edge function of the edge p-q at x (xz), positive on the side of r.
// It is computed with the edge's ends in a fixed order, so the two
// triangles that share the edge get exactly opposite values; on the edge
// itself (0) the point belongs to the triangle for which that fixed order
// has the inside on its left (y), one of the two.
fn edge_side(p: vec2<f32>, q: vec2<f32>, r: vec2<f32>, x: vec2<f32>) -> vec2<f32> {
  let swap = p.x > q.x || (p.x == q.x && p.y > q.y);
  let u = select(p, q, swap);
  let v = select(q, p, swap);
  let ex = (v.x - u.x) * (x.y - u.y) - (v.y - u.y) * (x.x - u.x);
  let er = (v.x - u.x) * (r.y - u.y) - (v.y - u.y) * (r.x - u.x);
  let s = select(-1.0, 1.0, er > 0.0);
  return vec2<f32>(s * ex, s);
}

fn inside(e: vec2<f32>) -> bool {
  return e.x > 0.0 || (e.x == 0.0 && e.y > 0.0);
}

// A snorm pair packed into a u32 (x low).
fn snorm2(v: vec2<f32>) -> u32 {
  return pack2x16snorm(clamp(v, vec2<f32>(-1.0), vec2<f32>(1.0)));
}

// A grass triangle's placement: its corners, body and the cells of its box
// within the camera's reach (ok false: the triangle places nothing).
struct BladeTri {
  ok: bool,
  v0: u32,
  a: vec3<f32>,
  b: vec3<f32>,
  c: vec3<f32>,
  body: i32,
  height: f32,
  r1: vec4<f32>,
  density: f32,
  reach: f32,
  c0: vec2<i32>,
  nx: u32,
  total: u32,
}

fn blade_tri(tri: u32) -> BladeTri {
  // 1. The triangle and its body.
  var t: BladeTri;
  t.ok = false;
  t.v0 = 3u * tri;
  let v0 = t.v0;
  let a = gv3(v0, 0u);
  let b = gv3(v0 + 1u, 0u);
  let c = gv3(v0 + 2u, 0u);
  t.a = a;
  t.b = b;
  t.c = c;
  t.body = grass_body(gv(v0, 13u));
  let r0 = grass_row(t.body, 0);
  t.height = r0.x;
  t.r1 = grass_row(t.body, 1);
  let r4 = grass_row(t.body, 4);
  t.density = max(r4.x, 1.0);
  t.reach = max(r4.z, 1.0);
  let reach = t.reach;
  let cam = g.cam_pos.xyz;

  // 2. Near enough, in view, not degenerate.
  var lo = min(min(a, b), c);
  var hi = max(max(a, b), c);
  lo.y -= r0.x;
  hi.y += r0.x;
  if (any(cam < lo - reach) || any(cam > hi + reach)) {
    return t;
  }
  let wide = vec3<f32>(r0.x + BLADE_LEAN_MAX, 0.0, r0.x + BLADE_LEAN_MAX);
  if (box_outside(lo - wide, hi + wide)) {
    return t;
  }
  let e1 = b.xz - a.xz;
  let e2 = c.xz - a.xz;
  if (abs(e1.x * e2.y - e1.y * e2.x) * 0.5 < 1e-6) {
    return t;
  }

  // 3. The cells of the triangle's box within the camera's reach.
  let clo = max(lo.xz, cam.xz - reach);
  let chi = min(hi.xz, cam.xz + reach);
  if (any(chi < clo)) {
    return t;
  }
  t.c0 = vec2<i32>(floor(clo * t.density));
  let c1 = vec2<i32>(floor(chi * t.density));
  t.nx = u32(c1.x - t.c0.x + 1);
  t.total = t.nx * u32(c1.y - t.c0.y + 1);
  t.ok = true;
  return t;
}

// Cell k of a triangle's box: whether it holds a blade and that blade's
// root, barycentrics, height, normal, lean and hashes.
struct BladeCell {
  keep: bool,
  root: vec3<f32>,
  l: vec3<f32>,
  h: f32,
  n: vec3<f32>,
  lean: vec2<f32>,
  hc: vec4<f32>,
  hb: vec4<f32>,
}

fn blade_cell(t: BladeTri, k: u32) -> BladeCell {
  var o: BladeCell;
  o.keep = false;
  let a = t.a;
  let b = t.b;
  let c = t.c;
  let v0 = t.v0;
  let cam = g.cam_pos.xyz;
  let reach = t.reach;
  // 4. The cell's root, inside the triangle and within reach.
  let cell = t.c0 + vec2<i32>(i32(k % t.nx), i32(k / t.nx));
  let hc = grass_hash(cell, 0u);
  let hb = grass_hash(cell, 1u);
  let x = (vec2<f32>(cell) + 0.5 + (hc.xy - 0.5) * GRASS_JITTER) / t.density;
  let wa = edge_side(b.xz, c.xz, a.xz, x);
  let wb = edge_side(c.xz, a.xz, b.xz, x);
  let wc = edge_side(a.xz, b.xz, c.xz, x);
  if (!(inside(wa) && inside(wb) && inside(wc))) {
    return o;
  }
  let l = vec3<f32>(wa.x, wb.x, wc.x) / max(wa.x + wb.x + wc.x, 1e-12);
  let root = a * l.x + b * l.y + c * l.z;
  let dist = distance(root, cam);
  if (dist > reach || hb.x >= 1.0 - smoothstep(reach * BLADE_HAND, reach, dist)) {
    return o;
  }

  // 5. Height, wind and press; blades wholly out of view are dropped.
  let lod = clamp(1.0 - dist / max(t.r1.x, 1.0), 0.0, 1.0);
  let vertex_m = gv(v0, 8u) * l.x + gv(v0 + 1u, 8u) * l.y + gv(v0 + 2u, 8u) * l.z;
  let press = grass_press(root);
  let h = t.height * (GRASS_HEIGHT_MIN + (1.0 - GRASS_HEIGHT_MIN) * hc.z) * lod *
          grass_edge_fade(t.body, root, vertex_m) * mix(1.0, GRASS_PRESS_LEFT, press.x);
  if (h < BLADE_MIN_HEIGHT) {
    return o;
  }
  var n = normalize(gv3(v0, 10u) * l.x + gv3(v0 + 1u, 10u) * l.y + gv3(v0 + 2u, 10u) * l.z +
                    vec3<f32>(0.0, 1e-9, 0.0));
  n.y = abs(n.y);
  let lean = grass_wind(root.xz, t.r1.y) * (0.7 + 0.6 * hb.w) + press.yz;
  if ((clip_bits(root) & clip_bits(root + n * h + vec3<f32>(lean.x, 0.0, lean.y))) != 0u) {
    return o;
  }
  o.keep = true;
  o.root = root;
  o.l = l;
  o.h = h;
  o.n = n;
  o.lean = lean;
  o.hc = hc;
  o.hb = hb;
  return o;
}

// The record of a kept cell.
fn blade_record(t: BladeTri, o: BladeCell) -> Blade {
  // 6. Colours.
  let v0 = t.v0;
  let l = o.l;
  let layer = gv(v0, 9u);
  var texel = vec3<f32>(1.0);
  if (layer > -0.5) {
    let uv = vec2<f32>(gv(v0, 3u), gv(v0, 4u)) * l.x + vec2<f32>(gv(v0 + 1u, 3u), gv(v0 + 1u, 4u)) * l.y +
             vec2<f32>(gv(v0 + 2u, 3u), gv(v0 + 2u, 4u)) * l.z;
    texel = textureSampleLevel(tex, samp, uv, layer_of(layer), BLADE_TEXEL_LOD).rgb;
  }
  let vc = gv3(v0, 5u) * l.x + gv3(v0 + 1u, 5u) * l.y + gv3(v0 + 2u, 5u) * l.z;
  let colour = min(vc * g.gain.xyz, vec3<f32>(1.0)) * (1.0 - 0.5 * GRASS_VARY + GRASS_VARY * o.hc.y);

  var r: Blade;
  r.x = o.root.x;
  r.y = o.root.y;
  r.z = o.root.z;
  r.h = o.h;
  let wbits = min(u32(o.hb.z * 64.0), 63u);
  r.color = (pack4x8unorm(vec4<f32>(min(colour, vec3<f32>(1.0)), 0.0)) & 0xffffffu) |
            (u32(t.body) << 24u) | (wbits << 26u);
  let facing = min(u32(o.hb.y * 256.0), 255u);
  r.texel = (pack4x8unorm(vec4<f32>(texel, 0.0)) & 0xffffffu) | (facing << 24u);
  r.normal = snorm2(o.n.xz);
  r.lean = snorm2(o.lean / BLADE_LEAN_MAX);
  return r;
}

// The placement runs in three dispatches over the same workgroups, so that
// the records come in one order whatever the threads' timing: the count
// (cs_blade_count) finds which cells of each (triangle, slice) keep a blade
// and stores their number and their keep bits, the scan (cs_blade_scan)
// turns the numbers into each slice's first record and the instance count,
// and the write (cs_blades) stores the records of the kept cells from the
// slice's first record on. Thread lid of a slice takes its cells in runs of
// BLADE_RUN steps (its keep bits of a run in one word); within a slice the
// records go run by run, thread by thread, in the thread's cell order. The
// slices follow one another within a triangle and the triangles their
// order in the buffer; past BLADE_MAX records the blades last in that order
// are the ones left out.
//
// The slots: word 0 the triangles the count covered; word 1 the keep-bit
// words handed out so far (the scan sets it back to 0); from word 2 two per
// (triangle, slice), at 2 + 2 (tri x BLADE_SLICES + slice): the slice's
// count (after the scan its first record) and where its keep bits start
// (BLADE_NO_BITS: none, when they did not fit; the write then finds the
// same bits again); then the keep-bit words up to the buffer's end.
@group(1) @binding(4) var<storage, read_write> blade_slots: array<atomic<u32>>;

// Steps of a thread's cells per keep-bit word (1 to 32: a run's bits fill
// one word at most).
const BLADE_RUN: u32 = 32u;
// A slice's keep-bit place when its bits found no room.
const BLADE_NO_BITS: u32 = 0xffffffffu;

var<workgroup> blade_kept: atomic<u32>;
var<workgroup> blade_bits_at: u32;
// One per thread: the scan's sums; in the write, the run's kept cells.
var<workgroup> blade_sums: array<u32, BLADE_GROUP>;

fn blade_tris() -> u32 {
  return arrayLength(&grass_verts) / 42u;
}

fn blade_bits_start() -> u32 {
  return 2u + 2u * blade_tris() * BLADE_SLICES;
}

// The steps of slice z over a triangle's cells.
fn blade_steps(t: BladeTri, z: u32) -> u32 {
  let first = BLADE_GROUP * z;
  if (!t.ok || t.total <= first) {
    return 0u;
  }
  return (t.total - first + BLADE_GROUP * BLADE_SLICES - 1u) / (BLADE_GROUP * BLADE_SLICES);
}

// Thread lid's keep bits of run r of slice z (bit j: step r x BLADE_RUN + j).
fn blade_run_bits(t: BladeTri, z: u32, lid: u32, r: u32) -> u32 {
  var bits = 0u;
  for (var j = 0u; j < BLADE_RUN; j++) {
    let k = lid + BLADE_GROUP * (z + BLADE_SLICES * (r * BLADE_RUN + j));
    if (k >= t.total) {
      break;
    }
    if (blade_cell(t, k).keep) {
      bits |= 1u << j;
    }
  }
  return bits;
}

@compute @workgroup_size(BLADE_GROUP)
fn cs_blade_count(@builtin(workgroup_id) wg: vec3<u32>,
                  @builtin(num_workgroups) nw: vec3<u32>,
                  @builtin(local_invocation_index) lid: u32) {
  let tri = wg.x + wg.y * BLADE_DISPATCH_W;
  if (tri == 0u && wg.z == 0u && lid == 0u) {
    atomicStore(&blade_slots[0], min(nw.x * nw.y, blade_tris()));
  }
  if (tri >= blade_tris()) {
    return;
  }
  let t = blade_tri(tri);
  let runs = (blade_steps(t, wg.z) + BLADE_RUN - 1u) / BLADE_RUN;
  let slot = 2u + 2u * (tri * BLADE_SLICES + wg.z);
  // Most workgroups have no cell: they leave before the barriers.
  if (runs == 0u) {
    if (lid == 0u) {
      atomicStore(&blade_slots[slot], 0u);
      atomicStore(&blade_slots[slot + 1u], BLADE_NO_BITS);
    }
    return;
  }
  if (lid == 0u) {
    atomicStore(&blade_kept, 0u);
    let words = runs * BLADE_GROUP;
    let start = blade_bits_start();
    let room = arrayLength(&blade_slots) - min(start, arrayLength(&blade_slots));
    var at = atomicAdd(&blade_slots[1], words);
    if (at > room || room - at < words) {
      at = BLADE_NO_BITS;
    }
    blade_bits_at = at;
    atomicStore(&blade_slots[slot + 1u], at);
  }
  workgroupBarrier();
  let at = blade_bits_at;
  var n = 0u;
  for (var r = 0u; r < runs; r++) {
    let bits = blade_run_bits(t, wg.z, lid, r);
    n += countOneBits(bits);
    if (at != BLADE_NO_BITS) {
      atomicStore(&blade_slots[blade_bits_start() + at + r * BLADE_GROUP + lid], bits);
    }
  }
  atomicAdd(&blade_kept, n);
  workgroupBarrier();
  if (lid == 0u) {
    atomicStore(&blade_slots[slot], atomicLoad(&blade_kept));
  }
}

// One workgroup: thread lid scans the slices of its run in order, after the
// sums of the runs before it.
@compute @workgroup_size(BLADE_GROUP)
fn cs_blade_scan(@builtin(local_invocation_index) lid: u32) {
  let n = atomicLoad(&blade_slots[0]) * BLADE_SLICES;
  let run = (n + BLADE_GROUP - 1u) / BLADE_GROUP;
  let first = min(lid * run, n);
  let last = min(first + run, n);
  var sum = 0u;
  for (var i = first; i < last; i++) {
    sum += atomicLoad(&blade_slots[2u + 2u * i]);
  }
  blade_sums[lid] = sum;
  workgroupBarrier();
  var at = 0u;
  for (var j = 0u; j < lid; j++) {
    at += blade_sums[j];
  }
  for (var i = first; i < last; i++) {
    let count = atomicLoad(&blade_slots[2u + 2u * i]);
    atomicStore(&blade_slots[2u + 2u * i], at);
    at += count;
  }
  // The last thread ends at the sum of all.
  if (lid == BLADE_GROUP - 1u) {
    atomicStore(&blade_args.instance_count, at);
  }
  if (lid == 0u) {
    atomicStore(&blade_slots[1], 0u);
  }
}

@compute @workgroup_size(BLADE_GROUP)
fn cs_blades(@builtin(workgroup_id) wg: vec3<u32>,
             @builtin(local_invocation_index) lid: u32) {
  let tri = wg.x + wg.y * BLADE_DISPATCH_W;
  if (tri >= blade_tris()) {
    return;
  }
  let t = blade_tri(tri);
  let runs = (blade_steps(t, wg.z) + BLADE_RUN - 1u) / BLADE_RUN;
  if (runs == 0u) {
    return;
  }
  let slot = 2u + 2u * (tri * BLADE_SLICES + wg.z);
  var next = atomicLoad(&blade_slots[slot]);
  let at = atomicLoad(&blade_slots[slot + 1u]);
  for (var r = 0u; r < runs; r++) {
    var bits = 0u;
    if (at != BLADE_NO_BITS) {
      bits = atomicLoad(&blade_slots[blade_bits_start() + at + r * BLADE_GROUP + lid]);
    } else {
      bits = blade_run_bits(t, wg.z, lid, r);
    }
    blade_sums[lid] = countOneBits(bits);
    workgroupBarrier();
    var before = 0u;
    var kept = 0u;
    for (var i = 0u; i < BLADE_GROUP; i++) {
      let c = blade_sums[i];
      kept += c;
      before += select(0u, c, i < lid);
    }
    // Every thread has read the sums before the next run writes them.
    workgroupBarrier();
    // 7. The records of the kept cells, while there is room.
    var idx = next + before;
    while (bits != 0u) {
      let j = firstTrailingBit(bits);
      bits &= bits - 1u;
      if (idx < BLADE_MAX) {
        let k = lid + BLADE_GROUP * (wg.z + BLADE_SLICES * (r * BLADE_RUN + j));
        blades_out[idx] = blade_record(t, blade_cell(t, k));
      }
      idx += 1u;
    }
    next += kept;
  }
}

// ---- Ultra blades: drawing ----

struct BladeOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) wpos: vec3<f32>,
  @location(1) @interpolate(flat) color: vec3<f32>,
  @location(2) @interpolate(flat) texel: vec3<f32>,
  // 0 at the root, 1 at the tip.
  @location(3) t: f32,
  // -1 on one long side of the strip, +1 on the other.
  @location(4) side: f32,
  @location(5) @interpolate(flat) body: f32,
  // +1 when the +1 side faces the sun, else -1.
  @location(6) @interpolate(flat) sun_side: f32,
  @location(7) @interpolate(flat) normal: vec3<f32>,
}

@vertex
fn vs_blade(@builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32) -> BladeOut {
  var o: BladeOut;
  if (ii >= BLADE_MAX) {
    o.clip = vec4<f32>(2.0, 2.0, 2.0, 1.0);
    return o;
  }
  let r = blades_in[ii];
  let body = i32((r.color >> 24u) & 3u);
  let r4 = grass_row(body, 4);
  let root = vec3<f32>(r.x, r.y, r.z);
  let ws = BLADE_WIDTH_MIN + BLADE_WIDTH_VARY * f32(r.color >> 26u) / 63.0;
  let reach = max(r4.z, 1.0);
  let dist = distance(root, g.cam_pos.xyz);
  let keep = 1.0 - smoothstep(reach * BLADE_HAND, reach, dist);
  let segments = select(BLADE_SEGMENTS, BLADE_SEGMENTS - 1u, dist > BLADE_LOD_FAR * reach);
  let t = f32(min(vi / 2u, segments)) / f32(segments);
  var width = r4.y * ws * (2.0 - keep);
  if (g.grass_n.w > 0.0) {
    let w = (g.view_proj * vec4<f32>(root, 1.0)).w;
    width = max(width, BLADE_MIN_PX * w / g.grass_n.w);
  }

  // The facing, turned towards the camera's right.
  let angle = f32(r.texel >> 24u) / 256.0 * 6.2831853;
  var dir = vec3<f32>(cos(angle), 0.0, sin(angle));
  let right = vec3<f32>(g.view[0][0], g.view[1][0], g.view[2][0]);
  if (dot(dir, right) < 0.0) {
    dir = -dir;
  }
  let across = normalize(mix(dir, right, BLADE_FACE_CAM) + vec3<f32>(1e-6, 0.0, 0.0));
  let nxz = unpack2x16snorm(r.normal);
  let n = vec3<f32>(nxz.x, sqrt(max(1.0 - dot(nxz, nxz), 0.0)), nxz.y);
  let lean2 = unpack2x16snorm(r.lean) * BLADE_LEAN_MAX;
  let lean = vec3<f32>(lean2.x, 0.0, lean2.y);

  // The bent strip: a quadratic curve from the root to the tip.
  let bend = clamp(r4.w * (1.25 - 0.5 * (ws - BLADE_WIDTH_MIN) / BLADE_WIDTH_VARY) * BLADE_BEND_MAX,
                   0.0, 0.95);
  let flip = select(1.0, -1.0, ((r.texel >> 24u) & 1u) == 1u);
  let fwd = normalize(cross(n, across) + vec3<f32>(0.0, 1e-9, 0.0)) * flip;
  let up = n * r.h * sqrt(1.0 - bend * bend);
  let tip = up + fwd * r.h * bend + lean;
  let ctrl = n * r.h * 0.5 + (tip - up) * BLADE_BEND_CP;
  let side = select(-1.0, 1.0, (vi & 1u) == 1u);
  let p = root + ctrl * (2.0 * (1.0 - t) * t) + tip * (t * t) + across * (side * width * 0.5 * (1.0 - t));
  o.clip = g.view_proj * vec4<f32>(p, 1.0);
  o.wpos = p;
  o.color = unpack4x8unorm(r.color).rgb;
  o.texel = unpack4x8unorm(r.texel).rgb;
  o.t = t;
  o.side = side;
  o.body = f32(body);
  o.sun_side = select(-1.0, 1.0, dot(g.sun_dir.xz, across.xz) >= 0.0);
  o.normal = n;
  return o;
}

@fragment
fn fs_blade(in: BladeOut) -> @location(0) vec4<f32> {
  let body = i32(in.body + 0.5);
  let r1 = grass_row(body, 1);
  let r2 = grass_row(body, 2);
  let r3 = grass_row(body, 3);
  let shade = mix(r1.z, 1.0, in.t) * (1.0 + BLADE_SIDE * in.side * in.sun_side);
  let tint = mix(r2.rgb, r3.rgb, r2.w * in.t);
  return vec4<f32>(grass_lit(in.color * shade * tint, in.texel, in.wpos, in.normal), 1.0);
}
