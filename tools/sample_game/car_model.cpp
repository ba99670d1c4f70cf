/*
 * Builds a small car from boxes, quads, a wheel tread and discs, and saves it as one binary glTF
 * file. Part collects the vertices and triangles of one material; Builder copies them into a
 * single shared buffer and appends the views, accessors, meshes and nodes that describe it. Each
 * adding method returns the index of its new entry, which later calls use as a reference, so
 * materials come before meshes and meshes before nodes. The finished model is serialised in memory
 * first, so a failure there leaves the target file untouched.
 */
#include "car_model.hpp"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "file_out.hpp"
#include "kelvview/png.hpp"

namespace kelv_sample {

namespace {

using V3 = std::array<float, 3>;

// pos, nrm and uv run in parallel, one entry per vertex. idx holds three entries per triangle and
// counts from this part's own first vertex, since every part gets its own accessors.
struct Part {
  std::vector<V3> pos, nrm;
  std::vector<std::array<float, 2>> uv;
  std::vector<uint32_t> idx;

  // The corners must run counter-clockwise as seen from the side n points to; n is stored as given
  // and not checked against them. Starting at the lower left corner keeps a picture upright, as v
  // is 1 at the bottom edge in glTF.
  void quad(V3 a, V3 b, V3 c, V3 d, V3 n) {
    // Taken before the corners are added: the second quad of a part has base 4 and uses 4,5,6 and
    // 4,6,7.
    const auto base = uint32_t(pos.size());
    pos.insert(pos.end(), {a, b, c, d});
    nrm.insert(nrm.end(), 4, n);
    uv.insert(uv.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }

  // An axis-aligned box, each face with its own corners and normal.
  void box(V3 lo, V3 hi) {
    // lo must lie below hi on each axis; swapping them on one axis would turn the triangles inward
    // while the normals stayed put.
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    quad({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, 0, -1});
    quad({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {1, 0, 0});
    quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0});
    quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {0, 1, 0});
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
  }

  // A wheel round the x axis at the origin: tread and both side walls.
  void wheel(float radius, float half, int sides) {
    // Each strip is flat, with the normal of its middle angle: with 16 sides the first spans 0 to
    // 22.5 degrees and faces 11.25.
    for (int i = 0; i < sides; ++i) {
      const float a0 = 6.2831853f * float(i) / float(sides);
      const float a1 = 6.2831853f * float(i + 1) / float(sides);
      const float am = (a0 + a1) / 2;
      const V3 p0{0, radius * std::cos(a0), radius * std::sin(a0)};
      const V3 p1{0, radius * std::cos(a1), radius * std::sin(a1)};
      quad({half, p0[1], p0[2]}, {-half, p0[1], p0[2]}, {-half, p1[1], p1[2]}, {half, p1[1], p1[2]},
           {0, std::cos(am), std::sin(am)});
    }
  }

  // A flat disc facing +x or -x at x, sides triangles round the axis.
  void disc(float x, float radius, int sides, float facing) {
    // facing doubles as the normal's x, so it must be 1 or -1.
    const auto centre = uint32_t(pos.size());
    pos.push_back({x, 0, 0});
    nrm.push_back({facing, 0, 0});
    uv.push_back({0.5f, 0.5f});
    for (int i = 0; i < sides; ++i) {
      const float a = 6.2831853f * float(i) / float(sides);
      pos.push_back({x, radius * std::cos(a), radius * std::sin(a)});
      nrm.push_back({facing, 0, 0});
      uv.push_back({0.5f, 0.5f});
    }
    for (int i = 0; i < sides; ++i) {
      // The remainder closes the circle: with 16 sides the last triangle joins rim point 15 back
      // to rim point 0.
      const uint32_t a = centre + 1 + uint32_t(i), b = centre + 1 + uint32_t((i + 1) % sides);
      // Centre, a, b is counter-clockwise seen from +x, so a disc facing -x needs the reverse
      // order to show its front outward.
      if (facing > 0)
        idx.insert(idx.end(), {centre, a, b});
      else
        idx.insert(idx.end(), {centre, b, a});
    }
  }
};

class Builder {
 public:
  tinygltf::Model model;

  // view() writes to buffers[0], so the buffer must exist before anything else is added.
  Builder() {
    model.asset.version = "2.0";
    model.asset.generator = "kelv_samplegame";
    model.buffers.emplace_back();
  }

  // Copies the bytes, so the caller's data may go away afterwards. The padding in front keeps
  // float and index data on 4-byte offsets even after a PNG of odd length: 33 bytes grow to 36.
  int view(const void* data, size_t bytes, int target) {
    auto& buf = model.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = buf.size();
    v.byteLength = bytes;
    v.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    model.bufferViews.push_back(v);
    return int(model.bufferViews.size() - 1);
  }

  // N is 2 or 3. The values are packed without gaps, so 24 positions take 24 * 3 * 4 = 288 bytes.
  template <size_t N>
  int floats(const std::vector<std::array<float, N>>& values, bool bounds) {
    tinygltf::Accessor a;
    a.bufferView = view(values.data(), values.size() * N * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.count = values.size();
    a.type = N == 2 ? TINYGLTF_TYPE_VEC2 : TINYGLTF_TYPE_VEC3;
    // glTF demands min and max for POSITION. The start values lie outside any coordinate used here
    // and would remain if the list were empty, so a part needs at least one vertex.
    if (bounds) {
      a.minValues.assign(N, 1e30);
      a.maxValues.assign(N, -1e30);
      for (const auto& v : values)
        for (size_t k = 0; k < N; ++k) {
          a.minValues[k] = std::min(a.minValues[k], double(v[k]));
          a.maxValues[k] = std::max(a.maxValues[k], double(v[k]));
        }
    }
    model.accessors.push_back(a);
    return int(model.accessors.size() - 1);
  }

  int indices(const std::vector<uint32_t>& values) {
    tinygltf::Accessor a;
    a.bufferView = view(values.data(), values.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    a.count = values.size();
    a.type = TINYGLTF_TYPE_SCALAR;
    model.accessors.push_back(a);
    return int(model.accessors.size() - 1);
  }

  // A texture of -1 means none. With a texture the colour multiplies it, which is why the plate's
  // material is plain white.
  int material(const std::string& name, std::array<double, 4> colour, int texture = -1) {
    tinygltf::Material m;
    m.name = name;
    m.pbrMetallicRoughness.baseColorFactor = {colour.begin(), colour.end()};
    m.pbrMetallicRoughness.baseColorTexture.index = texture;
    model.materials.push_back(m);
    return int(model.materials.size() - 1);
  }

  // One mesh of parts, a primitive per (part, material) pair.
  int mesh(const std::string& name, const std::vector<std::pair<Part, int>>& parts) {
    tinygltf::Mesh m;
    m.name = name;
    for (const auto& [part, mat] : parts) {
      tinygltf::Primitive p;
      p.attributes["POSITION"] = floats(part.pos, true);
      p.attributes["NORMAL"] = floats(part.nrm, false);
      p.attributes["TEXCOORD_0"] = floats(part.uv, false);
      p.indices = indices(part.idx);
      p.material = mat;
      p.mode = TINYGLTF_MODE_TRIANGLES;
      m.primitives.push_back(p);
    }
    model.meshes.push_back(m);
    return int(model.meshes.size() - 1);
  }

  // A mesh of -1 makes a pure grouping node. A position of zero is left out, as glTF then assumes
  // the origin.
  int node(const std::string& name, int mesh, V3 at = {0, 0, 0}) {
    tinygltf::Node n;
    n.name = name;
    n.mesh = mesh;
    if (at != V3{0, 0, 0}) n.translation = {at[0], at[1], at[2]};
    model.nodes.push_back(n);
    return int(model.nodes.size() - 1);
  }

  // An RGBA picture stored as a PNG in the buffer, and its texture.
  int texture(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
    const std::vector<uint8_t> png = kelvview::png::encode_rgba(rgba, w, h);
    tinygltf::Image img;
    // Target 0 leaves the field unset, as glTF's targets describe vertex and index data only.
    img.bufferView = view(png.data(), png.size(), 0);
    img.mimeType = "image/png";
    model.images.push_back(img);
    tinygltf::Texture t;
    t.source = int(model.images.size() - 1);
    model.textures.push_back(t);
    return int(model.textures.size() - 1);
  }
};

// The number plate: white with a dark border and two dark figures.
std::vector<uint8_t> plate_pixels() {
  // Top row first, 8 * 4 * 4 = 128 bytes, matching the 8 x 4 size passed to texture().
  std::vector<uint8_t> px;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool dark = y == 0 || y == 3 || x == 0 || x == 7 || x == 2 || x == 5;
      const uint8_t v = dark ? 30 : 235;
      px.insert(px.end(), {v, v, uint8_t(dark ? 30 : 200), 255});
    }
  return px;
}

}  // namespace

kelv_data::Result<void> write_car_model(const std::filesystem::path& dir) {
  Builder b;
  const int paint1 = b.material("paint1_body", {1, 1, 1, 1});
  const int paint2 = b.material("paint2_nose", {1, 1, 1, 1});
  const int glass = b.material("glass", {0.05, 0.07, 0.09, 1});
  const int chrome = b.material("chrome", {0.8, 0.8, 0.8, 1});
  const int head = b.material("lamp_front", {1, 1, 0.85, 1});
  const int tail = b.material("lamp_rear", {0.8, 0.02, 0.01, 1});
  const int caliper = b.material("caliper", {0.7, 0.05, 0.03, 1});
  const int trim = b.material("trim_black", {0.02, 0.02, 0.02, 1});
  const int plate = b.material("trim_plate", {1, 1, 1, 1}, b.texture(plate_pixels(), 8, 4));
  const int tyre = b.material("rubber_tyre", {0.03, 0.03, 0.03, 1});

  // Twice the car's size: 8.4 m long, 3.9 m wide; front at +z.
  Part body, roof, nose, cabin, bumpers, heads, tails, skirts, number;
  body.box({-1.95f, 0.45f, -4.0f}, {1.95f, 1.35f, 3.9f});
  roof.box({-1.55f, 2.3f, -2.0f}, {1.55f, 2.42f, 1.0f});
  nose.box({-1.9f, 0.5f, 3.9f}, {1.9f, 1.2f, 4.2f});
  cabin.box({-1.5f, 1.35f, -1.95f}, {1.5f, 2.3f, 0.95f});
  bumpers.box({-1.8f, 0.55f, 4.2f}, {1.8f, 0.75f, 4.3f});
  bumpers.box({-1.8f, 0.55f, -4.1f}, {1.8f, 0.75f, -4.0f});
  for (const float x : {-1.3f, 1.3f}) {
    heads.box({x - 0.3f, 0.85f, 4.2f}, {x + 0.3f, 1.1f, 4.24f});
    tails.box({x - 0.3f, 0.95f, -4.04f}, {x + 0.3f, 1.2f, -4.0f});
  }
  skirts.box({-2.0f, 0.4f, -2.0f}, {2.0f, 0.55f, 1.8f});
  // Set 2 cm behind the rear bumper's face at -4.1 so that it is not hidden. It starts at +x, the
  // left side when seen from behind, so the picture is not mirrored.
  number.quad({0.5f, 0.6f, -4.12f}, {-0.5f, 0.6f, -4.12f}, {-0.5f, 1.0f, -4.12f},
              {0.5f, 1.0f, -4.12f}, {0, 0, -1});
  const int body_mesh = b.mesh("Body", {{body, paint1},
                                        {roof, paint1},
                                        {nose, paint2},
                                        {cabin, glass},
                                        {bumpers, chrome},
                                        {heads, head},
                                        {tails, tail},
                                        {skirts, trim},
                                        {number, plate}});
  // A wheel: tyre, outer rim disc and a caliper block, round its node.
  Part tread, rims, block;
  // Built round the origin, as four nodes share this mesh. Its radius of 0.6 equals their height,
  // so the wheels touch y = 0.
  tread.wheel(0.6f, 0.24f, 16);
  rims.disc(0.241f, 0.42f, 16, 1);
  rims.disc(-0.241f, 0.42f, 16, -1);
  block.box({-0.15f, 0.1f, -0.45f}, {0.15f, 0.4f, -0.2f});
  const int wheel_mesh = b.mesh("Wheel", {{tread, tyre}, {rims, chrome}, {block, caliper}});
  Part driver;
  driver.box({-0.3f, 1.4f, -0.8f}, {0.3f, 2.2f, -0.2f});
  const int driver_mesh = b.mesh("Driver", {{driver, trim}});

  // Car 3's hubs (x +-1.0, z 1.4 and -1.3) doubled, in the glTF frame.
  const int root = b.node("car03", -1);
  // The right side of an assignment runs first, so nodes[root] is looked up after the node() calls
  // have grown the vector. A reference taken earlier could dangle.
  b.model.nodes[size_t(root)].children = {
      b.node("body", body_mesh),
      b.node("wheel_FL", wheel_mesh, {2.0f, 0.6f, 2.8f}),
      b.node("wheel_FR", wheel_mesh, {-2.0f, 0.6f, 2.8f}),
      b.node("wheel_BR", wheel_mesh, {-2.0f, 0.6f, -2.6f}),
      b.node("wheel_BL", wheel_mesh, {2.0f, 0.6f, -2.6f}),
      b.node("ref_driver", driver_mesh),
  };
  tinygltf::Scene scene;
  scene.name = "car03";
  scene.nodes = {root};
  b.model.scenes.push_back(scene);
  b.model.defaultScene = 0;
  // view() pads only in front of a view, so the end is rounded up here, for example 13 to 16
  // bytes.
  b.model.buffers[0].data.resize((b.model.buffers[0].data.size() + 3) / 4 * 4);

  std::ostringstream out;
  if (!tinygltf::TinyGLTF().WriteGltfSceneToStream(&b.model, out, false, true))
    return std::unexpected("car03.glb: the glTF writer failed");
  // Must stay a named variable: the span below only borrows its bytes.
  const std::string bytes = out.str();
  return write_bytes(dir / "remaster/cars/car03.glb",
                     std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace kelv_sample
