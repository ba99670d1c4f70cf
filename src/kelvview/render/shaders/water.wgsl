// ---- water (appended to the scene source) ------------------------------------------------------
// The remaster look's water surface: ocean swells move the vertices; the
// fragment mixes the scene behind the surface (bent by the normal, coloured
// by the water's depth, with caustics on a shallow bottom) with the
// reflected sky or scene, the sun's glint and foam. Body b of the view
// reads WATER_ROWS rows of Globals.water from b x WATER_ROWS.

@group(3) @binding(0) var w_scene: texture_2d<f32>;
@group(3) @binding(1) var w_depth: DEPTH_TEX;
@group(3) @binding(2) var w_normal: texture_2d<f32>;
@group(3) @binding(3) var w_foam: texture_2d<f32>;
@group(3) @binding(4) var w_clamp: sampler;
@group(3) @binding(5) var w_fog: texture_3d<f32>;

// Near edge of the fog volume's first slice (m).
const VOL_NEAR: f32 = 1.0;
// Slices of the fog volume.
const VOL_SLICES: f32 = 64.0;
// Rows of one water body in Globals.water.
const WATER_ROWS: i32 = 7;
// The view distance that stands for nothing behind the surface.
const WATER_BOTTOMLESS: f32 = 1e6;
// Most steps of the reflection march.
const SSR_STEPS: i32 = 32;
// Halvings that refine a reflection hit.
const SSR_REFINE: i32 = 5;
// Growth of the march's step per step.
const SSR_GROWTH: f32 = 1.1;
// Longest reflection ray (m).
const SSR_REACH: f32 = 250.0;

struct WaterOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) wpos: vec3<f32>,
  @location(1) base: vec2<f32>,
  @location(2) calm: f32,
  @location(3) @interpolate(flat) body: f32,
}

fn water_row(body: i32, r: i32) -> vec4<f32> {
  return g.water[clamp(body, 0, 3) * WATER_ROWS + r];
}

struct Swell {
  h: f32,
  slope: vec2<f32>,
  chop: vec2<f32>,
}

// The ocean swell at world xz p (four components); zero for still water.
fn swell(body: i32, p: vec2<f32>, calm: f32) -> Swell {
  var s: Swell;
  s.h = 0.0;
  s.slope = vec2<f32>(0.0);
  s.chop = vec2<f32>(0.0);
  let r1 = water_row(body, 1);
  let r2 = water_row(body, 2);
  if (water_row(body, 3).x <= 0.5) {
    return s;
  }
  let len = max(r2.x, 0.05);
  let t = g.water_t.x;
  for (var i = 0; i < 4; i++) {
    let fi = f32(i);
    let angle = r2.z + (fi - 1.0) * 0.55 + sin(2.3 * fi) * 0.2;
    let d = vec2<f32>(cos(angle), sin(angle));
    let l = len * pow(0.55, fi);
    let a = 0.5 * r1.w * pow(0.6, fi) * calm;
    let k = 6.2831853 / l;
    let phase = k * (dot(d, p) - r2.y * pow(0.55, fi / 2.0) * t);
    s.h += a * sin(phase);
    s.slope += a * k * cos(phase) * d;
    s.chop += d * (r2.w * a * cos(phase));
  }
  return s;
}

@vertex
fn vs_water(v: VIn) -> WaterOut {
  let body = i32(clamp(v.env - 15.5, 0.0, 3.0));
  let calm = smoothstep(0.0, 1.0, v.color.x);
  let p = (g.model * vec4<f32>(v.pos, 1.0)).xyz;
  let s = swell(body, p.xz, calm);
  let q = p + vec3<f32>(s.chop.x, s.h, s.chop.y);
  var o: WaterOut;
  o.clip = g.view_proj * vec4<f32>(q, 1.0);
  o.wpos = q;
  o.base = p.xz;
  o.calm = calm;
  o.body = f32(body);
  return o;
}

// The detail normal from four scrolled samples of the normal map.
fn water_detail(body: i32, p: vec2<f32>) -> vec3<f32> {
  let r2 = water_row(body, 2);
  let tiling = max(water_row(body, 5).z, 0.01);
  let uv = p * 0.05 * tiling;
  let wind = vec2<f32>(cos(r2.z), sin(r2.z));
  let drift = wind * r2.y * g.water_t.x * 0.05 * tiling;
  var scales = array<f32, 4>(1.6, 0.8, 0.5, 0.3);
  var drifts = array<f32, 4>(0.3, 0.2, 0.1, 0.05);
  var weights = array<f32, 4>(3.0, 2.0, 2.0, 10.0);
  var slope = vec2<f32>(0.0);
  for (var i = 0; i < 4; i++) {
    let fi = f32(i);
    let tc = uv * scales[i] + drift * drifts[i] + vec2<f32>(0.37 * fi, 0.61 * fi);
    let tn = textureSample(w_normal, qsamp, tc).rgb * 2.0 - 1.0;
    slope += tn.xy / max(tn.z, 0.2) * weights[i] / 17.0;
  }
  return normalize(vec3<f32>(slope.x, 1.0, -slope.y));
}

fn water_hash(c: vec2<i32>) -> vec2<f32> {
  var h = vec2<u32>(bitcast<u32>(c.x), bitcast<u32>(c.y)) * vec2<u32>(1597334677u, 3812015801u);
  h = vec2<u32>(h.x ^ h.y) * vec2<u32>(2246822519u, 3266489917u);
  h = (h ^ (h >> vec2<u32>(15u))) * vec2<u32>(668265263u, 374761393u);
  h = h ^ (h >> vec2<u32>(13u));
  return vec2<f32>(h) / 4294967295.0;
}

// One layer of caustics: animated cell noise, bright where two cells meet.
fn caustic_layer(p: vec2<f32>, t: f32) -> f32 {
  let cell = floor(p);
  let f = p - cell;
  var f1 = 1e9;
  var f2 = 1e9;
  for (var dy = -1; dy <= 1; dy++) {
    for (var dx = -1; dx <= 1; dx++) {
      let o = vec2<f32>(f32(dx), f32(dy));
      let h = water_hash(vec2<i32>(cell + o));
      let pt = o + 0.5 + 0.4 * sin(t * (0.6 + 0.8 * h.yx) + 6.2831853 * h);
      let d = distance(f, pt);
      if (d < f1) {
        f2 = f1;
        f1 = d;
      } else if (d < f2) {
        f2 = d;
      }
    }
  }
  let e = 1.0 - smoothstep(0.0, 0.22, f2 - f1);
  return e * e;
}

fn water_grad(i: vec2<f32>) -> vec2<f32> {
  return normalize(water_hash(vec2<i32>(i)) * 2.0 - 1.0 + vec2<f32>(1e-6, 0.0));
}

// 2D simplex noise, about -1..1.
fn water_simplex(p: vec2<f32>) -> f32 {
  let k1 = 0.366025404;
  let k2 = 0.211324865;
  let i = floor(p + (p.x + p.y) * k1);
  let a = p - i + (i.x + i.y) * k2;
  let o = select(vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 0.0), a.x > a.y);
  let b = a - o + k2;
  let c = a - 1.0 + 2.0 * k2;
  let h = max(0.5 - vec3<f32>(dot(a, a), dot(b, b), dot(c, c)), vec3<f32>(0.0));
  let n = h * h * h * h *
          vec3<f32>(dot(a, water_grad(i)), dot(b, water_grad(i + o)), dot(c, water_grad(i + 1.0)));
  return dot(n, vec3<f32>(70.0));
}

fn foam_red(tc: vec2<f32>) -> f32 {
  return textureSample(w_foam, qsamp, tc).r;
}

fn foam_green(tc: vec2<f32>) -> f32 {
  return textureSample(w_foam, qsamp, tc).g;
}

// Shore and deep foam at world xz p, vertical depth `depth`, swell height h.
fn water_foam(body: i32, p: vec2<f32>, eye: vec3<f32>, depth: f32, h: f32) -> f32 {
  let r1 = water_row(body, 1);
  let r2 = water_row(body, 2);
  let r3 = water_row(body, 3);
  let t = g.water_t.x;
  let wind = vec2<f32>(cos(r2.z), sin(r2.z));
  let pos = (p + eye.xz * 0.1) * 0.5;
  let drift = wind * r2.y * t * 0.05;
  let s1 = sin(0.1 * t + 0.05 * p.x);
  let s2 = sin(0.1 * t + 0.05 * p.y);
  let tc = (pos + drift + 0.05 * s1) * 0.5;
  let tc2 = (pos + 1.5 * drift + 0.05 * s2) * -0.25;
  let tc3 = 2.0 * (pos + drift + 0.05 * s1);
  let tc4 = -(pos - 0.45 * drift + 0.05 * s2);
  let r = max(r3.w, 0.0);
  var range = vec2<f32>(r, 1.5 * r);
  range.x += water_simplex(p + wind * t * 0.1 * r2.y) * 0.1 * r;
  range.y += water_simplex(p + wind * t * 0.3 * r2.y) * 0.3 * r;
  range = clamp(range, vec2<f32>(0.0), vec2<f32>(10.0));
  let deep = (foam_red(tc) + 0.5 * foam_red(tc2)) *
             smoothstep(range.x, max(range.y, range.x + 1e-4), depth);
  var foam = mix(0.75 * foam_green(tc3 / 4.0) + 1.5 * foam_green(tc4), deep,
                 smoothstep(0.0, range.x + 0.0001, depth));
  let crest = water_row(body, 6).x;
  if (h > crest) {
    foam += (foam_green(tc3) + 0.5 * foam_green(tc4)) * clamp((h - crest) / max(r1.w, 0.001), 0.0, 1.0) *
            0.25;
  }
  return foam;
}

fn water_lin_depth(d: f32) -> f32 {
  let n = g.water_t.z;
  let f = g.water_t.w;
  return n * f / (f - d * (f - n));
}

// The scene copy, gamma space.
fn water_scene(uv: vec2<f32>) -> vec3<f32> {
  let c = textureSampleLevel(w_scene, w_clamp, uv, 0.0).rgb;
  if (has_flag(8u)) {
    return gamma_of(c);
  }
  return c;
}

// The scene seen along the reflected ray r from p: colour and weight.
fn water_ssr(p: vec3<f32>, r0: vec3<f32>, dist: f32) -> vec4<f32> {
  var r = r0;
  r.y = max(r.y, 0.01);
  r = normalize(r);
  let facing = smoothstep(-0.5, 0.0, dot(r, normalize(p - g.cam_pos.xyz + vec3<f32>(0.0, 1e-9, 0.0))));
  if (facing <= 0.0) {
    return vec4<f32>(0.0);
  }
  let size = vec2<f32>(textureDimensions(w_depth));
  var step = 0.4 + 0.02 * dist;
  var t = step;
  for (var i = 0; i < SSR_STEPS; i++) {
    if (t > SSR_REACH) {
      break;
    }
    let c = g.view_proj * vec4<f32>(p + r * t, 1.0);
    if (c.w < g.water_t.z) {
      break;
    }
    let ndc = c.xyz / c.w;
    let uv = vec2<f32>(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (ndc.z >= 1.0 || any(uv < vec2<f32>(0.0)) || any(uv > vec2<f32>(1.0))) {
      break;
    }
    let behind = c.w - water_lin_depth(textureLoad(w_depth, vec2<i32>(uv * (size - 1.0)), 0));
    if (behind > 0.0 && behind < max(0.5, 1.5 * step)) {
      var lo = t - step;
      var hi = t;
      var huv = uv;
      for (var k = 0; k < SSR_REFINE; k++) {
        let mid = 0.5 * (lo + hi);
        let cm = g.view_proj * vec4<f32>(p + r * mid, 1.0);
        let nm = cm.xy / cm.w;
        let muv = clamp(vec2<f32>(nm.x * 0.5 + 0.5, 0.5 - nm.y * 0.5), vec2<f32>(0.0),
                        vec2<f32>(1.0));
        if (cm.w - water_lin_depth(textureLoad(w_depth, vec2<i32>(muv * (size - 1.0)), 0)) > 0.0) {
          hi = mid;
          huv = muv;
        } else {
          lo = mid;
        }
      }
      let edge = min(min(huv.x, 1.0 - huv.x), min(huv.y, 1.0 - huv.y));
      let w = facing * smoothstep(0.0, 0.08, edge) *
              (1.0 - smoothstep(0.6 * SSR_REACH, SSR_REACH, t));
      return vec4<f32>(water_scene(huv), w);
    }
    t += step;
    step *= SSR_GROWTH;
  }
  return vec4<f32>(0.0);
}

// The remaster fog's distance ramp at distance d.
fn water_fog_ramp(d: f32) -> f32 {
  let t = clamp((d - g.fog5.x) / max(g.fog5.y - g.fog5.x, 0.001), 0.0, 1.0);
  if (t <= 0.0) {
    return select(0.0, g.fog5.z, g.fog5.w == 0.0);
  }
  return g.fog5.z * pow(t, g.fog5.w);
}

@fragment
fn fs_water(in: WaterOut) -> @location(0) vec4<f32> {
  let body = i32(in.body + 0.5);
  let r0 = water_row(body, 0);
  let r1 = water_row(body, 1);
  let r3 = water_row(body, 3);
  let r4 = water_row(body, 4);
  let r5 = water_row(body, 5);
  let r6 = water_row(body, 6);
  let cam = g.cam_pos.xyz;
  let dist = max(distance(cam, in.wpos), 1e-4);
  let eye = (cam - in.wpos) / dist;
  let sun_dir = g.sun_dir.xyz;

  // 1. Normal: swell and detail.
  let s = swell(body, in.base, in.calm);
  let swell_n = normalize(vec3<f32>(-s.slope.x, 1.0, -s.slope.y));
  let detail = normalize(mix(vec3<f32>(0.0, 1.0, 0.0), water_detail(body, in.wpos.xz),
                             r5.w / (1.0 + dist / 120.0)));
  let n = normalize(vec3<f32>(swell_n.x + detail.x, swell_n.y * detail.y, swell_n.z + detail.z));

  // 2. The mirrored sky (or scene).
  let r = reflect(-eye, n);
  var sky = mix(g.sky_bottom.rgb, g.sky_top.rgb, smoothstep(0.0, 0.7, max(r.y, 0.0)));
  if (g.fog3.z > 0.0) {
    sky = dome(r, 0);
    if (has_flag(8u)) {
      sky = gamma_of(sky);
    }
  } else {
    sky = sky_fog_gamma(sky, r);
  }

  // 3. Light on the surface.
  let light = clamp(g.ambient.rgb + g.sun.rgb * max(dot(n, sun_dir), 0.0), vec3<f32>(0.15),
                    vec3<f32>(1.0));

  // 4. The scene behind the surface.
  var refr = r0.rgb * light;
  var vdepth = WATER_BOTTOMLESS;
  var look = WATER_BOTTOMLESS;
  var floor_pos = in.wpos;
  var has_floor = false;
  if (g.water_t.y > 0.5) {
    let size = vec2<f32>(textureDimensions(w_depth));
    let pix = in.clip.xy;
    let zs = max(-(g.view * vec4<f32>(in.wpos, 1.0)).z, 1e-4);
    let d = textureLoad(w_depth, vec2<i32>(pix), 0);
    var floor_dist = WATER_BOTTOMLESS;
    if (d < 1.0) {
      floor_dist = dist * water_lin_depth(d) / zs;
      floor_pos = cam - eye * floor_dist;
      vdepth = max(in.wpos.y - floor_pos.y, 0.0);
      look = max(floor_dist - dist, 0.0);
      has_floor = true;
    }
    let bend = r5.y * 0.04 * clamp((floor_dist - dist) / 2.0, 0.0, 1.0) / (1.0 + dist / 60.0);
    var suv = pix / size + n.xz * bend;
    let bd = textureLoad(w_depth, vec2<i32>(clamp(suv, vec2<f32>(0.0), vec2<f32>(1.0)) * (size - 1.0)), 0);
    if (water_lin_depth(bd) < zs) {
      suv = pix / size;
    }
    refr = water_scene(suv);
  }

  // 5. Caustics on a shallow, sunlit bottom.
  if (r6.y > 0.0 && sun_dir.y > 0.0 && has_floor) {
    let t = g.water_t.x;
    let sin_t = sqrt(max(1.0 - sun_dir.y * sun_dir.y, 0.0)) / 1.33;
    let tan_t = sin_t / sqrt(max(1.0 - sin_t * sin_t, 1e-6));
    let entry = floor_pos.xz + normalize(sun_dir.xz + vec2<f32>(1e-9, 0.0)) * vdepth * tan_t;
    let a = caustic_layer(entry / 1.8 + vec2<f32>(0.0, 0.05 * t), 1.1 * t);
    let b = caustic_layer(entry / 1.3 + vec2<f32>(7.3, 4.1) - vec2<f32>(0.04 * t, 0.0), 3.0 - 0.9 * t);
    let k = (a + b) * 0.5 * r6.y * smoothstep(0.05, 0.4, vdepth) *
            (1.0 - smoothstep(1.5, 4.0, vdepth)) * (1.0 - smoothstep(35.0, 70.0, dist)) *
            (smoothstep(0.0, 0.1, sun_dir.y) *
             (0.4 + 0.6 * clamp(dot(g.sun.rgb, vec3<f32>(0.33)), 0.0, 1.0)));
    refr = refr * (1.0 + 4.0 * k) + g.sun.rgb * 0.2 * k;
  }

  // 6. Colour by the depth of water looked through.
  let clarity = 1.0 - 0.9 * r0.w;
  let vis = max(r4.w, 0.1);
  let ext = max(r5.x, 0.1) * vec3<f32>(0.4, 1.0, 1.6);
  let acc = look * clarity;
  var sd = clamp(acc / (2.5 * vis), 0.0, 1.0);
  sd = sd * ((1.0 - sd) * sd * sd + 1.0);
  let surface = mix(r4.rgb, r1.rgb, clamp(vdepth / max(3.0 * r3.w, 0.5), 0.0, 1.0));
  let kd = clamp(vec3<f32>(vdepth) / ext, vec3<f32>(0.0), vec3<f32>(1.0));
  var deep = mix(refr, surface * mix(surface, r0.rgb, kd), clamp(acc / vis, 0.0, 1.0));
  deep = mix(deep, r0.rgb, sd);
  deep = mix(deep, r0.rgb, kd);

  // 7. Fresnel, with the scene's reflection where the march finds it.
  let fa = 1.0 - clamp(dot(n, eye), 0.0, 1.0);
  let f = clamp(fa * fa * fa * fa * fa * 0.7 + 0.29, 0.0, 1.0) * r3.z;
  if (g.water_t.y > 1.5) {
    let hit = water_ssr(in.wpos, r, dist);
    sky = mix(sky, hit.rgb, hit.w);
  }

  // 8. The sun's glint.
  let m = reflect(-eye, n);
  let sd2 = clamp(dot(m, sun_dir) * 0.5 + 0.5, 0.0, 1.0);
  var spec = (1.0 - f) * clamp(sun_dir.y, 0.0, 1.0) * pow(sd2, 768.0) * 0.275 * g.sun.rgb;
  spec += spec * 12.0 * 0.45 * g.sun.rgb;

  // 9. Foam.
  var foam = 0.0;
  if (r3.y > 0.0) {
    foam = water_foam(body, in.wpos.xz, eye, vdepth, s.h) * r3.y;
  }

  // 10. Mix, fading to a plain colour at the shore.
  let amb = g.ambient.rgb * 0.15 + clamp(dot(n, sun_dir), 0.0, 1.0) * 0.1 * g.sun.rgb;
  var c = cap(amb + mix(deep, sky, f) + max(spec, vec3<f32>(foam) * light));
  let fade = clamp(vdepth * 0.3, 0.0, 1.0);
  var plain = mix(refr, sky, f * clamp(vdepth / (max(r3.w, 0.05) * 0.4), 0.0, 1.0));
  plain = mix(plain, r4.rgb, 0.3 * fade) + spec * fade;
  c = mix(plain, c, fade);

  // 11. Fog.
  if (has_flag(2048u)) {
    let zs = max(-(g.view * vec4<f32>(in.wpos, 1.0)).z, VOL_NEAR);
    let size = vec2<f32>(textureDimensions(w_depth));
    let uv = in.clip.xy / size;
    let w = clamp(log(zs / VOL_NEAR) / log(max(g.fog3.w, VOL_NEAR * 1.001) / VOL_NEAR), 0.0,
                  1.0 - 0.5 / VOL_SLICES);
    let vol = textureSampleLevel(w_fog, w_clamp, vec3<f32>(uv, w), 0.0);
    let fr = water_fog_ramp(dist);
    let lc = lin(c) * vol.a * (1.0 - fr) + vol.rgb * (1.0 - fr) + fog_colour(-eye) * fr;
    if (has_flag(8u)) {
      return vec4<f32>(lc, 1.0);
    }
    return vec4<f32>(min(gamma_of(lc), vec3<f32>(1.0)), 1.0);
  }
  c = fog_mix(c, in.wpos, distance_fog(in.wpos));
  return vec4<f32>(out_rgb(c), 1.0);
}
