// Imported car models: finding the file, the scene walk, primitives,
// materials and pictures, and the refusals of hostile files.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/body/carmodel.hpp"
#include "support/gltf_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen::carmodel;
using kelv_test::gltf::box;
using kelv_test::gltf::Doc;
using kelv_test::gltf::F3;
using kelv_test::gltf::Prim;
using kelv_test::gltf::triangle;

kelv_data::Result<ImportedModel> read(const Doc& doc) {
  // These bytes die when the function returns, so the model must own what it holds and not point
  // into the file.
  const std::vector<uint8_t> glb = doc.glb();
  return import_bytes(glb, {});
}

// Text goes through the same entry point as a GLB, which has to tell the two apart by their
// contents.
kelv_data::Result<ImportedModel> read_text(const std::string& text) {
  return import_bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {});
}

// A body box from (-1, 0, -2) to (1, 1, 2) under the root.
Doc body_doc() {
  // The body is node 0 and its box is 12 triangles; tests below rely on both, and on the mesh name
  // "Body" in messages.
  Doc d;
  d.add_root(d.add_node("body", d.add_mesh("Body", {box({-1, 0, -2}, {1, 1, 2})})));
  return d;
}

// Cross product of two edges, pointing to the side from which the corners run anticlockwise. Its
// length is twice the area and is left unscaled, as the callers use just its sign.
F3 face_normal(const ImportedTri& t) {
  const auto& a = t.corners[0].pos;
  const auto& b = t.corners[1].pos;
  const auto& c = t.corners[2].pos;
  const F3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
          e1[0] * e2[1] - e1[1] * e2[0]};
}

float dot(const F3& a, const F3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Every face of a closed convex solid faces away from its centre.
void expect_outward(const std::vector<ImportedTri>& tris, const F3& centre) {
  for (const ImportedTri& t : tris) {
    F3 m{};
    // Sums a third of each corner less a third of the centre, which gives the vector from the
    // solid's centre to the middle of the face. Winding and normal must both point along it.
    for (const auto& c : t.corners)
      for (size_t k = 0; k < 3; ++k) m[k] += c.pos[k] / 3 - centre[k] / 3;
    EXPECT_GT(dot(face_normal(t), m), 0);
    EXPECT_GT(dot(t.corners[0].normal, m), 0);
  }
}

TEST(CarModelRead, FindsTheGlbBeforeTheGltfAndOnlyFiles) {
  kelv_test::TempDir dir;
  EXPECT_FALSE(find_model_file(dir.path(), 3));
  dir.write("remaster/cars/car03.gltf", "{}");
  // The car number is padded to two digits: 3 looks for car03.
  EXPECT_EQ(find_model_file(dir.path(), 3), dir.path() / "remaster/cars/car03.gltf");
  // A folder with the preferred name must not hide the real .gltf beside it.
  std::filesystem::create_directories(dir.path() / "remaster/cars/car03.glb");
  EXPECT_EQ(find_model_file(dir.path(), 3), dir.path() / "remaster/cars/car03.gltf");
  dir.write("remaster/cars/car12.glb", "x");
  dir.write("remaster/cars/car12.gltf", "{}");
  EXPECT_EQ(find_model_file(dir.path(), 12), dir.path() / "remaster/cars/car12.glb");
}

TEST(CarModelRead, GlbAndTextGiveOneModelInTheTurnedFrame) {
  Doc d = body_doc();
  const int wheel =
      d.add_node("wheel_FL", d.add_mesh("", {box({-0.1f, -0.3f, -0.3f}, {0.1f, 0.3f, 0.3f})}),
                 {0.8f, 0.3f, 1.5f});
  d.add_root(wheel);
  const auto glb = read(d);
  const auto text = read_text(d.text());
  ASSERT_TRUE(glb) << glb.error();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(glb->body, text->body);
  EXPECT_EQ(glb->wheels, text->wheels);
  EXPECT_EQ(glb->body.size(), 12u);
  ASSERT_TRUE(glb->hubs[0]);
  // The import turns the model half round the vertical axis: x and z change sign and y stays, so
  // (0.8, 0.3, 1.5) becomes (-0.8, 0.3, -1.5). Being a rotation, it keeps the winding.
  EXPECT_EQ(*glb->hubs[0], (F3{-0.8f, 0.3f, -1.5f}));
  EXPECT_EQ(glb->wheels[0].size(), 12u);
  // The wheel's corners are placed by its node, then turned.
  float min_z = 1e9f;
  for (const auto& t : glb->wheels[0])
    for (const auto& c : t.corners) min_z = std::min(min_z, c.pos[2]);
  // The box reaches 0.3 beyond its node at z = 1.5, so 1.8 before the turn and -1.8 after it.
  EXPECT_FLOAT_EQ(min_z, -1.8f);
  expect_outward(glb->body, {0, 0.5f, 0});
  // A primitive without a material is still listed, under a placeholder name.
  EXPECT_EQ(glb->other_materials, std::set<std::string>{"(unnamed)"});
  EXPECT_TRUE(glb->messages.empty());
}

TEST(CarModelRead, WheelAndRefNodes) {
  Doc d = body_doc();
  const Prim small = box({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
  // A named wheel node whose child holds the mesh.
  const int fl = d.add_node("Wheel_FL", -1, {1, 0.3f, 1});
  const int fl_child = d.add_node("", d.add_mesh("tyre", {small}), {0, 0, 0.5f});
  d.add_child(fl, fl_child);
  // This name gives no side. The wheel is placed by where its node stands: (-1, 0.3, 1) turns into
  // (1, 0.3, -1), the front corner with positive x, which is slot 1.
  const int front = d.add_node("wheel_front", d.add_mesh("", {small}), {-1, 0.3f, 1});
  const int spare = d.add_node("wheel_spare", d.add_mesh("", {small}));
  const int ref = d.add_node("REF_driver", d.add_mesh("", {small}));
  // The child has an ordinary name, so it shows that a REF_ node drops its whole subtree.
  d.add_child(ref, d.add_node("helmet", d.add_mesh("", {small})));
  for (int n : {fl, front, spare, ref}) d.add_root(n);
  const auto m = read(d);
  ASSERT_TRUE(m) << m.error();
  // Just the body box: neither the spare wheel nor the reference meshes may end up in the body.
  EXPECT_EQ(m->body.size(), 12u);
  EXPECT_EQ(m->wheels[0].size(), 12u);
  EXPECT_EQ(*m->hubs[0], (F3{-1, 0.3f, -1}));  // the named node's origin
  EXPECT_EQ(m->wheels[1].size(), 12u);
  EXPECT_EQ(*m->hubs[1], (F3{1, 0.3f, -1}));
  EXPECT_FALSE(m->hubs[2] || m->hubs[3]);
  EXPECT_TRUE(m->wheels[2].empty() && m->wheels[3].empty());
  EXPECT_EQ(m->messages,
            std::vector<std::string>{
                "node 'wheel_spare' is not one of wheel_FL wheel_FR wheel_BR wheel_BL"});
}

TEST(CarModelRead, MirroredNodeKeepsItsFacesOutward) {
  for (const bool with_normals : {false, true}) {
    Doc d;
    Prim p = box({0, 0, 0}, {1, 1, 1});
    // These normals are about 0.87 long, so the unit length checked below shows that normals from
    // the file are rescaled. The other pass leaves them out, and the import has to make its own.
    if (with_normals)
      for (const auto& q : p.positions)
        p.normals.push_back({q[0] - 0.5f, q[1] - 0.5f, q[2] - 0.5f});
    // A negative scale on one axis reverses the winding, so the import has to swap corners to keep
    // the faces outward.
    d.add_root(d.add_node("body", d.add_mesh("", {p}), {0, 0, 0}, F3{-1, 1, 1}));
    const auto m = read(d);
    ASSERT_TRUE(m) << m.error();
    // The mirror puts x at -1..0 and the turn brings it to 0..1, while z goes from 0..1 to -1..0;
    // hence this centre.
    expect_outward(m->body, {0.5f, 0.5f, -0.5f});
    for (const auto& t : m->body)
      for (const auto& c : t.corners) EXPECT_NEAR(dot(c.normal, c.normal), 1.0f, 1e-5f);
  }
}

TEST(CarModelRead, PrimitivesIndicesAndModes) {
  Doc d;
  Prim seven = box({0, 0, 0}, {1, 1, 1});
  // Seven indices make two whole triangles; the one left over is dropped without a message.
  seven.indices.resize(7);
  Prim bad = box({0, 0, 0}, {1, 1, 1});
  // The box has vertices 0 to 7, so 8 is the first bad index. It costs the whole primitive and not
  // just the triangle that uses it.
  bad.indices[4] = 8;  // the vertex count
  Prim strip = box({0, 0, 0}, {1, 1, 1});
  strip.mode = 5;
  d.add_root(d.add_node("", d.add_mesh("Body", {seven, bad, strip})));
  d.add_root(d.add_node("", d.add_mesh("", {strip})));
  const auto m = read(d);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->body.size(), 2u);
  // Messages come in the order the primitives are met, and a mesh without a name is reported with
  // empty quotes.
  EXPECT_EQ(m->messages, (std::vector<std::string>{
                             "mesh 'Body': an index out of range, primitive skipped",
                             "mesh 'Body': a TriangleStrip primitive skipped (triangles only)",
                             "mesh '': a TriangleStrip primitive skipped (triangles only)"}));
}

TEST(CarModelRead, MaterialKinds) {
  // Names match by their beginning and without regard to case. The paint digit counts from 1 in
  // the name and from 0 in the kind, so "Paint2_Metal" is paint 1. A lamp or light that names no
  // role is Other.
  const struct {
    std::optional<std::string_view> name;
    MaterialKind kind;
  } cases[] = {
      {"Paint2_Metal", {Kind::Paint, 1}},
      {"paint1", {Kind::Paint, 0}},
      {"PAINT3x", {Kind::Paint, 2}},
      {"GLASS", {Kind::Glass}},
      {"chrome_trim", {Kind::Chrome}},
      {"lamp_front_L", {Kind::Lamp, 0, LampRole::Front}},
      {"LAMP_REAR_L", {Kind::Lamp, 0, LampRole::Rear}},
      {"Light_Brake", {Kind::Lamp, 0, LampRole::Brake}},
      {"calipers", {Kind::Caliper}},
      {"lamp", {Kind::Other}},
      {"light", {Kind::Other}},
      {"", {Kind::Other}},
      {std::nullopt, {Kind::Other}},
  };
  for (const auto& c : cases) EXPECT_EQ(material_kind(c.name), c.kind) << c.name.value_or("none");
  for (std::string_view n : {"Trim_black", "RUBBER", "trimm"}) EXPECT_TRUE(is_trim_name(n)) << n;
  // A shortened word does not match: the name must contain the full word at its start, as "trimm"
  // does and "rubbe" does not.
  for (std::string_view n : {"rub", "rubbe", "paint1"}) EXPECT_FALSE(is_trim_name(n)) << n;
}

TEST(CarModelRead, ColoursDoubleSidesAndOtherMaterials) {
  Doc d;
  const int half = d.add_material("Trim", {0.5f, 0.002f, 1, 1});
  const int both = d.add_material("glass_side", {1, 1, 1, 1}, true);
  d.add_root(d.add_node(
      "", d.add_mesh("", {box({0, 0, 0}, {1, 1, 1}, half), box({0, 0, 0}, {1, 1, 1}, both)})));
  const auto m = read(d);
  ASSERT_TRUE(m) << m.error();
  // 12 triangles for the single-sided box and 24 for the double-sided one.
  ASSERT_EQ(m->body.size(), 36u);
  // Material factors are linear and corner colours are sRGB encoded: 0.5 becomes 0.7354, while
  // 0.002 falls on the curve's straight part, 0.002 * 12.92 = 0.02584.
  EXPECT_NEAR(m->body[0].corners[0].colour[0], 0.7354f, 1e-4f);
  EXPECT_NEAR(m->body[0].corners[0].colour[1], 0.02584f, 1e-5f);
  EXPECT_FLOAT_EQ(m->body[0].corners[0].colour[2], 1.0f);
  // The back face follows its front at once: corners 1, 3, 2, normals negated.
  const ImportedTri& front = m->body[12];
  // Fronts and backs alternate from triangle 12 on, after the 12 of the single-sided box.
  const ImportedTri& back = m->body[13];
  EXPECT_EQ(back.corners[1].pos, front.corners[2].pos);
  EXPECT_EQ(back.corners[0].normal[0], -front.corners[0].normal[0]);
  EXPECT_EQ(m->other_materials, std::set<std::string>{"Trim"});
}

TEST(CarModelRead, PicturesAreConvertedOnceAndOnlyAtEightBits) {
  Doc d;
  // Grey with alpha, 2 x 1 pixels.
  const int grey = d.add_png_texture(kelv_test::gltf::png(2, 1, 2, 8, {10, 200, 30, 40}));
  // RGB at 16 bits, used by two primitives.
  const int deep = d.add_png_texture(kelv_test::gltf::png(1, 1, 3, 16, {1, 2, 3, 4, 5, 6}));
  const int m_grey = d.add_material("decal", {1, 1, 1, 1}, false, grey);
  const int m_deep = d.add_material("paint1", {1, 1, 1, 1}, false, deep);
  d.add_root(d.add_node(
      "", d.add_mesh("", {box({0, 0, 0}, {1, 1, 1}, m_deep), box({0, 0, 0}, {1, 1, 1}, m_grey),
                          box({0, 0, 0}, {1, 1, 1}, m_deep)})));
  const auto m = read(d);
  ASSERT_TRUE(m) << m.error();
  // Two primitives use the refused image, yet it is reported once.
  EXPECT_EQ(m->messages,
            std::vector<std::string>{"image 1: R16G16B16 images are not read (8-bit only)"});
  ASSERT_EQ(m->textures.size(), 1u);
  EXPECT_EQ(m->textures[0].width, 2u);
  // Grey is copied to red, green and blue and the alpha kept: (10, 200) becomes (10, 10, 10, 200).
  EXPECT_EQ(m->textures[0].pixels, (std::vector<uint8_t>{10, 10, 10, 200, 30, 30, 30, 40}));
  // A refused picture costs the primitive its texture and not its triangles. It takes no slot in
  // textures either, so the grey one is texture 0 although it is met second.
  EXPECT_FALSE(m->body[0].texture);
  EXPECT_EQ(m->body[12].texture, 0u);
  EXPECT_FALSE(m->body[24].texture);
}

TEST(CarModelRead, RefusedDocuments) {
  Doc wheels_only;
  wheels_only.add_root(
      wheels_only.add_node("wheel_BL", wheels_only.add_mesh("", {box({0, 0, 0}, {1, 1, 1})})));
  Doc no_scene = body_doc();
  no_scene.json.erase("scene");
  no_scene.json.erase("scenes");
  Doc cycle = body_doc();
  // Node 0 becomes its own child, which would make a plain recursive walk endless. Listing it as a
  // root twice, as below, is no loop but breaks the same rule that a node is reached once.
  cycle.add_child(0, 0);
  Doc shared = body_doc();
  shared.add_root(0);
  const struct {
    const Doc& doc;
    std::string error;
  } cases[] = {
      {wheels_only, "no triangles outside the wheel nodes"},
      {no_scene, "no scene"},
      {cycle, "node 0 is reached twice"},
      {shared, "node 0 is reached twice"},
  };
  for (const auto& c : cases) {
    const auto m = read(c.doc);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), c.error);
  }
}

TEST(CarModelRead, AccessorsOutsideTheirBufferSkipThePrimitive) {
  // Each edit breaks the index accessor or its view in another way. The two huge offsets matter
  // most: adding a length to 2^64 - 5 wraps round to a small number, so a bounds check on the
  // plain sum would let it through.
  const struct {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
  } cases[] = {
      {"count past the view", [](nlohmann::json& j) { j["accessors"][1]["count"] = 1000; }},
      {"offset past the view",
       [](nlohmann::json& j) { j["accessors"][1]["byteOffset"] = uint64_t(1) << 62; }},
      {"view past the buffer",
       [](nlohmann::json& j) { j["bufferViews"][1]["byteLength"] = 1 << 20; }},
      {"view offset wraps",
       [](nlohmann::json& j) { j["bufferViews"][1]["byteOffset"] = ~uint64_t(0) - 4; }},
      {"stride past the view", [](nlohmann::json& j) { j["bufferViews"][1]["byteStride"] = 252; }},
  };
  for (const auto& c : cases) {
    Doc d = body_doc();  // accessors 0 (positions) and 1 (indices) of the body
    // A second, intact mesh keeps the import from failing for want of triangles, so the test can
    // see that one primitive alone is skipped.
    d.add_root(d.add_node("", d.add_mesh("", {box({5, 0, 0}, {6, 1, 1})})));
    c.edit(d.json);
    const auto m = read(d);
    ASSERT_TRUE(m) << c.what << ": " << m.error();
    // These 12 are the second box; the body's own box is gone.
    EXPECT_EQ(m->body.size(), 12u) << c.what;
    ASSERT_EQ(m->messages.size(), 1u) << c.what;
    EXPECT_EQ(m->messages[0], "mesh 'Body': accessor 1 does not fit its buffer, primitive skipped");
  }
}

TEST(CarModelRead, HostileFilesAreRefused) {
  kelv_test::TempDir dir;
  const auto cars = dir.path() / "remaster/cars";
  std::filesystem::create_directories(cars);
  Doc d = body_doc();
  // The file exists and holds a valid buffer, so the refusals below come from where it lies and
  // not from a failed read.
  dir.write_bytes("secret.bin", d.bin);
  dir.write_bytes("remaster/cars/body.bin", d.bin);

  const auto with_buffer_uri = [&](const std::string& uri) {
    nlohmann::json j = nlohmann::json::parse(d.text());
    j["buffers"][0]["uri"] = uri;
    j["buffers"][0]["byteLength"] = d.bin.size();
    return j.dump();
  };
  const auto import_text = [&](const std::string& text) {
    return import(dir.write("remaster/cars/car03.gltf", text));
  };
  // The same text with its buffer inside the folder has to work; otherwise the refusals would
  // prove nothing.
  const auto inside = import_text(with_buffer_uri("body.bin"));
  EXPECT_TRUE(inside) << inside.error();
  EXPECT_EQ(import_text(with_buffer_uri("../../secret.bin")).error(),
            "uri '../../secret.bin' leaves the cars folder");
  // The link's name holds no "..", so looking at the uri's text is not enough: the path must be
  // resolved before it is compared with the folder.
  std::filesystem::create_symlink(dir.path() / "secret.bin", cars / "link.bin");
  EXPECT_EQ(import_text(with_buffer_uri("link.bin")).error(),
            "uri 'link.bin' leaves the cars folder");

  // A picture file outside the folder.
  nlohmann::json j = nlohmann::json::parse(d.text());
  // No such picture was written, so this error must come from the path check and not from opening
  // the file.
  j["images"] = {{{"uri", "../../secret.png"}}};
  EXPECT_EQ(import_text(j.dump()).error(), "uri '../../secret.png' leaves the cars folder");

  // A model file over the size limit is refused without being read.
  const auto big = dir.write("remaster/cars/car04.glb", "glTF");
  // One byte past the limit; growing the file this way needs no buffer of that size in the test.
  std::filesystem::resize_file(big, MAX_FILE_BYTES + 1);
  EXPECT_EQ(import(big).error(), "the file is larger than 128 MiB");
}

TEST(CarModelRead, PictureLimits) {
  // A header that claims 5000 x 16: refused before any decoding.
  std::vector<uint8_t> wide = kelv_test::gltf::png(1, 1, 4, 8, {1, 2, 3, 4});
  // Bytes 16 to 19 of a PNG are its width, high byte first: 0x1388 is 5000. The pixel data is
  // still that of a single pixel.
  wide[16] = 0, wide[17] = 0, wide[18] = 0x13, wide[19] = 0x88;
  Doc too_wide = body_doc();
  too_wide.add_png_texture(wide);
  EXPECT_EQ(read(too_wide).error(), "image 0 is 5000 x 1, larger than 4096 x 4096 or empty");

  Doc many = body_doc();
  // The "<=" is deliberate: it adds 65 pictures, one more than the limit.
  for (size_t i = 0; i <= MAX_IMAGES; ++i)
    many.add_png_texture(kelv_test::gltf::png(1, 1, 1, 8, {7}));
  EXPECT_EQ(read(many).error(), "more than 64 images");

  Doc not_png = body_doc();
  not_png.add_png_texture({'B', 'M', 0, 0, 0, 0});
  EXPECT_EQ(read(not_png).error(), "image 0: not a PNG or JPEG picture");

  Doc outside = body_doc();
  outside.add_png_texture(kelv_test::gltf::png(1, 1, 1, 8, {7}));
  // The view now claims 16 MiB, far more than the buffer holds, so it must be refused before the
  // picture's bytes are looked at.
  outside.json["bufferViews"].back()["byteLength"] = 1 << 24;
  EXPECT_EQ(read(outside).error(), "image 0: its buffer view leaves its buffer");
}

TEST(CarModelRead, BrokenContainersAndTexts) {
  const std::vector<uint8_t> good = body_doc().glb();
  // A GLB starts with a 12-byte header whose last word, at 8, is the total length. The JSON
  // chunk's length is at 12, its type at 16 and its text from 20. Setting byte 14 to 0x10 adds 1
  // MiB to the JSON length.
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"total length", 8, 0xff},
      {"json length", 12, 0xff},
      {"json length past the end", 14, 0x10},
      {"bin chunk type", 0, 0},  // patched below
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (std::string_view(c.what) == "bin chunk type") {
      // Reads the two low bytes of the length, which is enough for a JSON text under 64 KiB.
      const uint32_t json_len = bytes[12] | bytes[13] << 8;
      // After the JSON text come the next chunk's four length bytes and then its type, whose first
      // letter is overwritten.
      bytes[20 + json_len + 4] = 'X';
    } else {
      bytes[c.at] = c.value;
    }
    const auto m = import_bytes(bytes, {});
    ASSERT_FALSE(m) << c.what;
    EXPECT_EQ(m.error(), "GLB chunk lengths do not fit the file") << c.what;
  }
  // Four bytes are missing at the end while the header still states the old total.
  std::vector<uint8_t> cut(good.begin(), good.end() - 4);
  EXPECT_FALSE(import_bytes(cut, {}));

  // 100000 nested arrays could exhaust the stack of a recursive parser, so the depth has to be
  // limited while the text is read.
  std::string deep = R"({"asset":{"version":"2.0"},"extras":)" + std::string(100000, '[') +
                     std::string(100000, ']') + "}";
  EXPECT_EQ(read_text(deep).error(), "the glTF text nests deeper than 64 levels");
  EXPECT_FALSE(read_text("{not json"));
}

TEST(CarModelRead, TriangleCeiling) {
  Doc d;
  Prim p = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  d.add_root(d.add_node("", d.add_mesh("", {p})));
  // An index accessor of 12,000,003 bytes (4,000,001 triangles of vertex 0).
  const int view = d.add_view(std::vector<uint8_t>(3 * (MAX_TRIANGLES + 1), 0));
  d.json["accessors"].push_back({{"bufferView", view},
                                 {"componentType", 5121},
                                 {"count", 3 * (MAX_TRIANGLES + 1)},
                                 {"type", "SCALAR"}});
  // Points the triangle's primitive at the accessor just appended, in place of its own indices.
  d.json["meshes"][0]["primitives"][0]["indices"] = d.json["accessors"].size() - 1;
  EXPECT_EQ(read(d).error(), "more than 4000000 triangles");
}

}  // namespace
