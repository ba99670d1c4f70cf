/*
 * Builds glTF documents and PNG pictures in memory, with no image or compression library. `Doc`
 * keeps the JSON tree in step with the binary buffer that its views point into. An add method that
 * makes an entry returns its index for use in later calls, so views come before accessors, and
 * meshes before the nodes that show them. `text` and `glb` fill in the buffer entry on a copy and
 * leave the Doc as it was.
 */
#include "support/gltf_writer.hpp"

#include <cstring>

namespace kelv_test::gltf {

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void put_le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}

// CRC-32 as PNG uses it, lowest bit first: `0u - (crc & 1u)` is all ones when the bit shifted out
// is 1, so the polynomial is mixed in just then. The final inversion is left to the caller, so a
// result can be passed back in as `crc` to go on.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0xffffffffu) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// The length counts the data alone while the CRC covers type and data, hence `at` is taken after
// the length. An empty IEND gives length 0 and CRC AE 42 60 82.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, uint32_t(data.size()));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(out.data() + at, out.size() - at) ^ 0xffffffffu);
}

std::string base64(const std::vector<uint8_t>& b) {
  static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes become four characters; missing bytes count as 0 and show as '='. The single byte
  // 0x4D gives v = 0x4D0000, sextets 19 and 16, and so "TQ==".
  for (size_t i = 0; i < b.size(); i += 3) {
    const uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                       (i + 2 < b.size() ? b[i + 2] : 0);
    out += T[v >> 18 & 63];
    out += T[v >> 12 & 63];
    out += i + 1 < b.size() ? T[v >> 6 & 63] : '=';
    out += i + 2 < b.size() ? T[v & 63] : '=';
  }
  return out;
}

template <class T>
std::vector<uint8_t> raw(const std::vector<T>& v) {
  std::vector<uint8_t> out(v.size() * sizeof(T));
  // An empty vector may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}

}  // namespace

std::vector<uint8_t> png(uint32_t width, uint32_t height, int channels, int bits,
                         const std::vector<uint8_t>& samples) {
  // Indexed by the channel count, so `channels` has to be 1 to 4; slot 0 only fills the gap.
  static constexpr uint8_t COLOUR_TYPE[5] = {0, 0, 4, 2, 6};
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {uint8_t(bits), COLOUR_TYPE[channels], 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  // Rows with filter 0 in stored DEFLATE blocks of one zlib stream.
  const size_t row = size_t(width) * size_t(channels) * size_t(bits / 8);
  std::vector<uint8_t> raw_rows;
  for (uint32_t y = 0; y < height; ++y) {
    raw_rows.push_back(0);
    raw_rows.insert(raw_rows.end(), samples.begin() + long(y * row),
                    samples.begin() + long((y + 1) * row));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    // A stored block has a 16-bit length, so it takes at most 65535 bytes. 70000 bytes become
    // blocks of 65535 and 4465, the second headed 01 71 11 8E EE: last-block flag, length,
    // complement of the length. With no rows the do-while still writes one empty last block, which
    // the stream needs to end.
    const size_t n = std::min<size_t>(65535, raw_rows.size() - at);
    z.push_back(at + n == raw_rows.size() ? 1 : 0);
    z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw_rows.begin() + long(at), raw_rows.begin() + long(at + n));
    at += n;
  } while (at < raw_rows.size());
  // Adler-32 closes the zlib stream: it runs over the unpacked rows, filter bytes included, and
  // goes out high byte first, unlike the block lengths.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw_rows) a = (a + c) % 65521, b = (b + a) % 65521;
  put_be32(z, b << 16 | a);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

Doc::Doc() {
  json = {{"asset", {{"version", "2.0"}}},
          {"scene", 0},
          {"scenes", nlohmann::json::array({{{"nodes", nlohmann::json::array()}}})},
          {"nodes", nlohmann::json::array()},
          {"meshes", nlohmann::json::array()},
          {"accessors", nlohmann::json::array()},
          {"bufferViews", nlohmann::json::array()},
          {"materials", nlohmann::json::array()}};
}

int Doc::add_view(const std::vector<uint8_t>& bytes) {
  while (bin.size() % 4) bin.push_back(0);
  // The entry is pushed before the bytes go in, because bin.size() is its offset. The padding
  // falls between views and is not in byteLength: with 5 bytes in the buffer, the next view starts
  // at 8.
  json["bufferViews"].push_back(
      {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}});
  bin.insert(bin.end(), bytes.begin(), bytes.end());
  return int(json["bufferViews"].size() - 1);
}

int Doc::add_floats(const std::vector<float>& values, int components) {
  static const char* TYPES[5] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
  const int view = add_view(raw(values));
  json["accessors"].push_back({{"bufferView", view},
                               {"componentType", 5126},
                               {"count", values.size() / size_t(components)},
                               {"type", TYPES[components]}});
  return int(json["accessors"].size() - 1);
}

int Doc::add_indices(const std::vector<uint32_t>& values) {
  const int view = add_view(raw(values));
  json["accessors"].push_back({{"bufferView", view},
                               {"componentType", 5125},
                               {"count", values.size()},
                               {"type", "SCALAR"}});
  return int(json["accessors"].size() - 1);
}

int Doc::add_mesh(const std::string& name, const std::vector<Prim>& prims) {
  nlohmann::json mesh = {{"primitives", nlohmann::json::array()}};
  if (!name.empty()) mesh["name"] = name;
  for (const Prim& p : prims) {
    const auto flat = [](const auto& list) {
      std::vector<float> out;
      for (const auto& v : list) out.insert(out.end(), v.begin(), v.end());
      return out;
    };
    nlohmann::json prim = {{"attributes", {{"POSITION", add_floats(flat(p.positions), 3)}}}};
    if (!p.normals.empty()) prim["attributes"]["NORMAL"] = add_floats(flat(p.normals), 3);
    if (!p.uvs.empty()) prim["attributes"]["TEXCOORD_0"] = add_floats(flat(p.uvs), 2);
    if (!p.indices.empty()) prim["indices"] = add_indices(p.indices);
    if (p.material) prim["material"] = *p.material;
    if (p.mode) prim["mode"] = *p.mode;
    mesh["primitives"].push_back(prim);
  }
  json["meshes"].push_back(mesh);
  return int(json["meshes"].size() - 1);
}

int Doc::add_node(const std::string& name, int mesh, F3 translation, std::optional<F3> scale) {
  nlohmann::json node = nlohmann::json::object();
  if (!name.empty()) node["name"] = name;
  if (mesh >= 0) node["mesh"] = mesh;
  if (translation != F3{0, 0, 0}) node["translation"] = translation;
  if (scale) node["scale"] = *scale;
  json["nodes"].push_back(node);
  return int(json["nodes"].size() - 1);
}

void Doc::add_child(int parent, int child) {
  json["nodes"][size_t(parent)]["children"].push_back(child);
}

void Doc::add_root(int node) {
  json["scenes"][0]["nodes"].push_back(node);
}

int Doc::add_material(const std::string& name, std::array<float, 4> factor, bool double_sided,
                      std::optional<int> texture) {
  nlohmann::json m = {{"pbrMetallicRoughness", {{"baseColorFactor", factor}}}};
  if (!name.empty()) m["name"] = name;
  if (double_sided) m["doubleSided"] = true;
  if (texture) m["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", *texture}};
  json["materials"].push_back(m);
  return int(json["materials"].size() - 1);
}

int Doc::add_png_texture(const std::vector<uint8_t>& png_bytes) {
  const int view = add_view(png_bytes);
  // The starting document has no `images` or `textures`; the first push creates them.
  json["images"].push_back({{"bufferView", view}, {"mimeType", "image/png"}});
  json["textures"].push_back({{"source", json["images"].size() - 1}});
  return int(json["textures"].size() - 1);
}

std::string Doc::text() const {
  nlohmann::json j = json;
  // This replaces any `buffers` set in `json`, so a test that wants a broken one has to edit the
  // output.
  j["buffers"] =
      nlohmann::json::array({{{"byteLength", bin.size()},
                              {"uri", "data:application/octet-stream;base64," + base64(bin)}}});
  return j.dump();
}

std::vector<uint8_t> Doc::glb() const {
  nlohmann::json j = json;
  std::vector<uint8_t> payload = bin;
  while (payload.size() % 4) payload.push_back(0);
  j["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
  std::string text = j.dump();
  while (text.size() % 4) text += ' ';
  std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
  put_le32(out, 2);
  // Both parts must have their padding by now, since the lengths count it: JSON of 101 bytes and a
  // buffer of 5 give 12 + 8 + 104 + 8 + 8 = 140. The buffer's byteLength in the JSON stays 5.
  put_le32(out, uint32_t(12 + 8 + text.size() + 8 + payload.size()));
  put_le32(out, uint32_t(text.size()));
  out.insert(out.end(), {'J', 'S', 'O', 'N'});
  out.insert(out.end(), text.begin(), text.end());
  put_le32(out, uint32_t(payload.size()));
  out.insert(out.end(), {'B', 'I', 'N', 0});
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Prim box(F3 lo, F3 hi, std::optional<int> material) {
  Prim p;
  // Bits 0, 1 and 2 of the corner number choose hi over lo on x, y and z, so corner 5 is (hi x, lo
  // y, hi z). The faces below run z, y, x, low side before high, and face outward as long as lo is
  // below hi on each axis.
  for (int i = 0; i < 8; ++i)
    p.positions.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
  p.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  p.material = material;
  return p;
}

Prim triangle(F3 a, F3 b, F3 c, std::optional<int> material) {
  Prim p;
  p.positions = {a, b, c};
  p.material = material;
  return p;
}

Doc car_made_elsewhere(std::array<bool, 4> wheels) {
  static constexpr const char* NAMES[4] = {"wheel_FL", "wheel_FR", "wheel_BR", "wheel_BL"};
  // Model frame: the car's x and z turned half a turn (front at +z, left at +x).
  static constexpr F3 HUBS[4] = {
      {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
  Doc d;
  const int body = d.add_material("Carrosserie", {0.1f, 0.2f, 0.8f, 1});
  const int tyre = d.add_material("Pneu", {0.1f, 0.9f, 0.1f, 1});
  const int root = d.add_node("Vehicle", -1);
  d.add_root(root);
  d.add_child(root,
              d.add_node("Chassis",
                         d.add_mesh("", {box({-0.85f, 0.45f, -2.1f}, {0.85f, 1.2f, 2.1f}, body)})));
  // One mesh serves all the wheel nodes: it is built round the origin, and each node's translation
  // moves it to its hub.
  const int wheel = d.add_mesh("", {box({-0.12f, -0.3f, -0.3f}, {0.12f, 0.3f, 0.3f}, tyre)});
  for (size_t w = 0; w < 4; ++w)
    if (wheels[w]) d.add_child(root, d.add_node(NAMES[w], wheel, HUBS[w]));
  return d;
}

}  // namespace kelv_test::gltf
