// The tree pack: the import of the built-in vegetation library, its first
// use, and the card pictures' table of replacement models.
#include <fmt/format.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kelv-data/say.hpp"
#include "kelvview/embedded.hpp"
#include "kelvview/procgen/trees/trees.hpp"

namespace kelvview::procgen::trees {

namespace {

// count tells how many of the five slots are filled; swap_for cuts its span there, so the empty
// names are not handed out.
struct SwapRow {
  std::string_view card;
  std::array<std::string_view, 5> models;
  size_t count;
};
// Card names must be lower case and without an extension, as swap_for compares them in that form.
// Model names must equal the pack's node names exactly, because pack_meshes skips a tree whose
// model is not found. The table is static, so spans into it stay valid.
constexpr std::array<SwapRow, 9> SWAP = {{
    {"tree3", {"Tree-01-1", "Tree-01-2", "Tree-01-3", "Tree-01-4"}, 4},
    {"fetree", {"Tree-01-1", "Tree-01-2", "Tree-01-3", "Tree-01-4"}, 4},
    {"tree5", {"Tree-02-1", "Tree-02-2", "Tree-02-3", "Tree-02-4"}, 4},
    {"tree2", {"Tree-02-1", "Tree-02-2", "Tree-02-3", "Tree-02-4"}, 4},
    {"tree6", {"Tree-03-1", "Tree-03-2", "Tree-03-3", "Tree-03-4"}, 4},
    {"_ettree1", {"Tree-03-3", "Tree-03-4"}, 2},
    {"_ettree2", {"Tree-03-1", "Tree-03-2", "Tree-03-3", "Tree-03-4"}, 4},
    {"_ettree3", {"Tree-03-1", "Tree-03-2", "Tree-03-3", "Tree-03-4"}, 4},
    {"buske", {"Bush-01", "Bush-02", "Bush-03", "Bush-04", "Bush-05"}, 5},
}};

// The negated test sends NaN and negative values to 0, and the minimum caps the rest at 255, so
// the cast stays in range.
uint8_t nearest_byte(double v) {
  const double r = std::round(v);  // halves away from zero
  if (!(r > 0)) return 0;
  return uint8_t(std::min(r, 255.0));
}

using Mat3 = std::array<std::array<double, 3>, 3>;  // row-major

// For column vectors, so the product applies b first and then a.
Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 m{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

// The inverse transpose (cofactor matrix / determinant); identity when singular.
Mat3 normal_matrix(const Mat3& m) {
  // Cyclic indices give each cofactor its sign without a separate factor: c[0][1] comes out as m12
  // * m20 - m10 * m22, the negated minor.
  Mat3 c{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      const size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      c[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
    }
  // Expands along the first row with the cofactors just computed. Dividing by the signed
  // determinant keeps normals on the right side when a node mirrors its mesh.
  const double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (auto& row : c)
    for (double& v : row) v /= det;
  return c;
}

// Calculates in double and narrows to float once per component, at the end.
P3 apply(const Mat3& m, const std::array<double, 3>& v) {
  P3 out;
  for (size_t i = 0; i < 3; ++i) out[i] = float(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2]);
  return out;
}

// A missing direction becomes straight up, so a degenerate normal in the pack cannot bring NaN
// into the meshes.
P3 unit_or_up(const P3& n) {
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(l > 0) || !std::isfinite(l)) return {0, 1, 0};
  return {n[0] / l, n[1] / l, n[2] / l};
}

// The node's matrix without its translation: rotation times scale.
Mat3 node_matrix(const tinygltf::Node& node) {
  // A full matrix takes precedence; rotation and scale are read only without one. The values lie
  // column by column, so row i, column j is at j * 4 + i, and the translation in elements 12 to 14
  // is left out.
  if (node.matrix.size() == 16) {
    Mat3 m;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) m[i][j] = node.matrix[j * 4 + i];  // column-major
    return m;
  }
  Mat3 r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The quaternion is stored as x, y, z, w and is taken to be of unit length; it is not normalised
  // here.
  if (node.rotation.size() == 4) {
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                 w = node.rotation[3];
    r = {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
  }
  Mat3 s = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (node.scale.size() == 3)
    for (size_t i = 0; i < 3; ++i) s[i][i] = node.scale[i];
  // Scale acts first, along the mesh's own axes, and the rotation follows.
  return multiply(r, s);
}

// Reads accessor elements as doubles (normalised integers scaled to 0..1).
class Reader {
 public:
  // Each failed check returns early and leaves count_ at 0, which is how an absent or unusable
  // accessor looks to import_pack. Index -1, the answer of attribute for a missing name, takes
  // this path too.
  Reader(const tinygltf::Model& m, int index) {
    if (index < 0 || size_t(index) >= m.accessors.size()) return;
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return;
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return;
    const auto& data = m.buffers[size_t(v.buffer)].data;
    components_ = size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type)));
    const int bytes = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (bytes <= 0 || components_ == 0) return;
    component_bytes_ = size_t(bytes);
    type_ = a.componentType;
    normalized_ = a.normalized;
    // A stride of 0 means that the elements are tightly packed.
    stride_ = v.byteStride ? v.byteStride : component_bytes_ * components_;
    const size_t start = v.byteOffset + a.byteOffset;
    // The view must lie inside its buffer, since the element limit below is worked out from the
    // view's end alone.
    if (start > data.size() || v.byteOffset + v.byteLength > data.size()) return;
    base_ = data.data() + start;
    const size_t limit = v.byteOffset + v.byteLength;
    // Elements that lie wholly inside the view.
    size_t fit = 0;
    // The last element needs its own bytes but not a full stride. With 12-byte elements, stride 32
    // and 100 bytes, (100 - 12) / 32 + 1 = 3 elements fit, at 0, 32 and 64; a fourth would end at
    // 108.
    if (a.count > 0 && start + component_bytes_ * components_ <= limit)
      fit = (limit - start - component_bytes_ * components_) / stride_ + 1;
    count_ = std::min(a.count, fit);
  }
  size_t count() const { return count_; }
  size_t components() const { return components_; }
  // Does no range check: i must be below count() and c below components(). With a count of 0 base_
  // may be null, so callers test count() first.
  double get(size_t i, size_t c) const {
    const uint8_t* p = base_ + i * stride_ + c * component_bytes_;
    switch (type_) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied bytewise because the data need not be aligned for a float.
        std::memcpy(&f, p, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        // Bytes and shorts become fractions even when the accessor is not marked normalised,
        // unless integers() was called: 255 reads as 1.0 for a colour but as 255 for an index.
        return normalized_ || !integer_ ? p[0] / 255.0 : p[0];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return normalized_ || !integer_ ? u / 65535.0 : u;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
      }
      // Other component types, such as signed bytes and shorts, read as 0.
      default:
        return 0;
    }
  }
  // Index lists read integers as they are.
  Reader& integers() {
    integer_ = true;
    normalized_ = false;
    return *this;
  }

 private:
  const uint8_t* base_ = nullptr;
  size_t count_ = 0, components_ = 0, component_bytes_ = 0, stride_ = 0;
  int type_ = 0;
  bool normalized_ = false, integer_ = false;
};

// Answers -1 for a missing attribute, which Reader turns into an empty list.
int attribute(const tinygltf::Primitive& p, const std::string& name) {
  const auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

}  // namespace

// Divides weighted sums by their weight and packs red into the low byte, then green, then blue. A
// red sum of 400 at weight 2 gives 200. The floor on the weight makes empty sums come out black
// instead of NaN.
uint32_t quantise_rgb(double r, double g, double b, double weight) {
  const double k = 1 / std::max(weight, 1e-6);
  return uint32_t(nearest_byte(r * k)) | uint32_t(nearest_byte(g * k)) << 8 |
         uint32_t(nearest_byte(b * k)) << 16;
}

// Resizes a picture to TEX by TEX RGBA by averaging the source pixels under each texel. An empty
// size, a channel count other than 3 or 4, or too few pixels gives a fully transparent black
// layer.
Layer picture_layer(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                    uint32_t channels) {
  Layer out(size_t(TEX) * TEX * 4, 0);
  if (width == 0 || height == 0 || (channels != 3 && channels != 4) ||
      pixels.size() < size_t(width) * height * channels)
    return out;
  const auto span_of = [](uint32_t n, uint32_t i) {
    // The source pixels under texel i, end excluded. A picture of twice TEX gives texel 3 pixels 6
    // and 7. The a + 1 keeps at least one pixel for small pictures: at half of TEX, texels 2 and 3
    // both read pixel 1. As i stays below TEX, the range does not pass n.
    const uint64_t a = uint64_t(n) * i / TEX;
    const uint64_t b = std::max(uint64_t(n) * (i + 1) / TEX, a + 1);
    return std::pair<uint64_t, uint64_t>{a, b};
  };
  double total_r = 0, total_g = 0, total_b = 0, total_w = 0;
  for (uint32_t r = 0; r < TEX; ++r) {
    const auto [y0, y1] = span_of(height, r);
    for (uint32_t c = 0; c < TEX; ++c) {
      const auto [x0, x1] = span_of(width, c);
      double sr = 0, sg = 0, sb = 0, w = 0;
      for (uint64_t y = y0; y < y1; ++y)
        for (uint64_t x = x0; x < x1; ++x) {
          const uint8_t* p = &pixels[(y * width + x) * channels];
          const double a = channels == 4 ? p[3] / 255.0 : 1.0;
          // Colours are weighted by alpha, so the hidden colour of transparent pixels does not
          // bleed into the edges of leaves.
          sr += a * p[0], sg += a * p[1], sb += a * p[2], w += a;
        }
      uint8_t* o = &out[(size_t(r) * TEX + c) * 4];
      if (w > 0) {
        o[0] = nearest_byte(sr / w);
        o[1] = nearest_byte(sg / w);
        o[2] = nearest_byte(sb / w);
      }
      total_r += sr, total_g += sg, total_b += sb, total_w += w;
      const double n = double((y1 - y0) * (x1 - x0));
      // The mean coverage is raised by ALPHA_BOOST and capped at 255. One opaque pixel out of four
      // gives 0.25 * ALPHA_BOOST, which helps thin twigs survive the averaging.
      o[3] = nearest_byte(w / n * ALPHA_BOOST * 255.0);
    }
  }
  // Needs the totals of the whole picture, so it follows the loop. Fully transparent texels take
  // the mean opaque colour, so that filtering across an edge blends with leaf colour and not with
  // black.
  const uint32_t mean = quantise_rgb(total_r, total_g, total_b, total_w);
  for (size_t t = 0; t < size_t(TEX) * TEX; ++t)
    if (out[t * 4 + 3] == 0) {
      out[t * 4] = uint8_t(mean), out[t * 4 + 1] = uint8_t(mean >> 8);
      out[t * 4 + 2] = uint8_t(mean >> 16);
    }
  return out;
}

// Averages the texels that are at least half opaque (alpha 128 and up). With none it answers
// white, which is neutral where the result is used as a factor.
Rgb opaque_mean(std::span<const uint8_t> layer) {
  double r = 0, g = 0, b = 0;
  size_t n = 0;
  for (size_t t = 0; t + 4 <= layer.size(); t += 4)
    if (layer[t + 3] >= 128)
      r += layer[t] / 255.0, g += layer[t + 1] / 255.0, b += layer[t + 2] / 255.0, ++n;
  if (n == 0) return {1, 1, 1};
  return {float(r / double(n)), float(g / double(n)), float(b / double(n))};
}

// Cuts the name at its first dot and lowers ASCII letters, so "Tree3.tga" finds the row "tree3".
// The match is exact; a name that merely begins with a card's name gives none.
std::optional<std::span<const std::string_view>> swap_for(std::string_view texture) {
  std::string stem(texture.substr(0, texture.find('.')));
  for (char& c : stem)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (const SwapRow& row : SWAP)
    if (row.card == stem) return std::span<const std::string_view>(row.models.data(), row.count);
  return std::nullopt;
}

// Turns each named node with a mesh into one model: its triangles are unrolled into plain
// vertices, turned and scaled by the node, and set with their foot at height 0. Pictures become
// layers shared between models. Fails when the text does not parse or no model comes out.
std::expected<TreePack, std::string> import_pack(std::span<const uint8_t> gltf) {
  tinygltf::TinyGLTF loader;
  loader.SetPreserveImageChannels(true);  // an RGB picture stays RGB (opaque)
  tinygltf::Model doc;
  std::string err, warn;
  if (!loader.LoadASCIIFromString(&doc, &err, &warn, reinterpret_cast<const char*>(gltf.data()),
                                  uint32_t(std::min<size_t>(gltf.size(), UINT32_MAX)), ""))
    return std::unexpected(err.empty() ? std::string("the glTF text does not read") : err);
  TreePack pack;
  std::map<size_t, uint32_t> layer_of;  // picture -> layer
  // Runs parallel to pack.layers: means[i] belongs to layer i, so the two must grow together.
  std::vector<Rgb> means;
  for (const tinygltf::Node& node : doc.nodes) {
    // Models are looked up by node name, so a node without a name could not be found later.
    if (node.name.empty() || node.mesh < 0 || size_t(node.mesh) >= doc.meshes.size()) continue;
    const Mat3 m = node_matrix(node);
    const Mat3 nm = normal_matrix(m);
    PackModel model;
    for (const tinygltf::Primitive& prim : doc.meshes[size_t(node.mesh)].primitives) {
      // Strips, fans, lines and points are skipped, because the vertices are emitted as plain
      // triples. A mode of -1 is one left unset and counts as triangles.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
      const Reader pos(doc, attribute(prim, "POSITION"));
      if (pos.count() == 0 || pos.components() < 3) continue;
      const tinygltf::Material* mat =
          prim.material >= 0 && size_t(prim.material) < doc.materials.size()
              ? &doc.materials[size_t(prim.material)]
              : nullptr;
      std::array<double, 4> factor = {1, 1, 1, 1};
      int texture = -1, set = 0;
      if (mat) {
        const auto& f = mat->pbrMetallicRoughness.baseColorFactor;
        for (size_t k = 0; k < 4 && k < f.size(); ++k) factor[k] = f[k];
        texture = mat->pbrMetallicRoughness.baseColorTexture.index;
        // The material chooses which set of texture coordinates its picture uses; this number
        // selects the TEXCOORD attribute below.
        if (texture >= 0) set = mat->pbrMetallicRoughness.baseColorTexture.texCoord;
      }
      const Reader normal(doc, attribute(prim, "NORMAL"));
      const Reader uv(doc, attribute(prim, fmt::format("TEXCOORD_{}", set)));
      const Reader colour(doc, attribute(prim, "COLOR_0"));
      Reader index(doc, prim.indices);
      // Without this a 16-bit index 3 would read as 3 / 65535 and point at vertex 0.
      index.integers();
      // The shortest of the four attribute lists (absent ones default).
      size_t shortest = pos.count();
      // An id is checked against this one limit, so it is valid in each list that is present.
      if (normal.count()) shortest = std::min(shortest, normal.count());
      if (uv.count()) shortest = std::min(shortest, uv.count());
      if (colour.count()) shortest = std::min(shortest, colour.count());
      std::optional<uint32_t> layer;
      if (texture >= 0 && size_t(texture) < doc.textures.size()) {
        const int source = doc.textures[size_t(texture)].source;
        if (source >= 0 && size_t(source) < doc.images.size()) {
          // A picture used by several primitives or nodes is converted once; later uses get the
          // same layer number.
          const auto found = layer_of.find(size_t(source));
          if (found != layer_of.end()) {
            layer = found->second;
          } else {
            const tinygltf::Image& img = doc.images[size_t(source)];
            // Other depths and channel counts leave layer empty, and the vertices then count as
            // untextured.
            if (img.bits == 8 && (img.component == 3 || img.component == 4) && img.width > 0 &&
                img.height > 0) {
              // The size before the push is the index the new layer is about to get.
              layer = uint32_t(pack.layers.size());
              pack.layers.push_back(picture_layer(img.image, uint32_t(img.width),
                                                  uint32_t(img.height), uint32_t(img.component)));
              means.push_back(opaque_mean(pack.layers.back()));
              layer_of[size_t(source)] = *layer;
            }
          }
        }
      }
      // Without an index list the vertices are taken in stored order.
      const size_t n = prim.indices >= 0 ? index.count() : pos.count();
      for (size_t e = 0; e < n; ++e) {
        const double id = prim.indices >= 0 ? index.get(e, 0) : double(e);
        if (!(id >= 0) || id >= double(shortest)) continue;
        const size_t i = size_t(id);
        PackVertex v;
        v.pos = apply(m, {pos.get(i, 0), pos.get(i, 1), pos.get(i, 2)});
        v.normal =
            normal.count() && normal.components() >= 3
                ? unit_or_up(apply(nm, {normal.get(i, 0), normal.get(i, 1), normal.get(i, 2)}))
                : P3{0, 1, 0};
        // A texture coordinate list that is missing or has too few components leaves the vertex's
        // default uv.
        if (uv.count() && uv.components() >= 2) v.uv = {float(uv.get(i, 0)), float(uv.get(i, 1))};
        std::array<double, 4> c = {1, 1, 1, 1};
        if (colour.count())
          for (size_t k = 0; k < std::min<size_t>(4, colour.components()); ++k)
            c[k] = colour.get(i, k);
        // Vertex colour and material factor multiply, alpha included; a missing one counts as 1.
        for (size_t k = 0; k < 4; ++k) v.colour[k] = float(c[k] * factor[k]);
        v.textured = layer.has_value();
        v.layer = layer.value_or(0);
        model.vertices.push_back(v);
      }
    }
    // Also keeps the infinite starting bounds below from reaching a model's size.
    if (model.vertices.empty()) continue;
    float y0 = INFINITY, y1 = -INFINITY, x0 = INFINITY, x1 = -INFINITY, z0 = INFINITY,
          z1 = -INFINITY;
    for (const PackVertex& v : model.vertices) {
      y0 = std::min(y0, v.pos[1]), y1 = std::max(y1, v.pos[1]);
      x0 = std::min(x0, v.pos[0]), x1 = std::max(x1, v.pos[0]);
      z0 = std::min(z0, v.pos[2]), z1 = std::max(z1, v.pos[2]);
    }
    // Puts the lowest vertex at 0, so pack_meshes and place_model can stand a model on the ground
    // by adding the base height. Its x and z stay relative to the node's origin.
    for (PackVertex& v : model.vertices) v.pos[1] -= y0;
    // The floors matter because pack_meshes divides by both sizes, and a flat model would
    // otherwise have a height of 0.
    model.height = std::max(y1 - y0, 0.001f);
    model.width = std::max({x1 - x0, z1 - z0, 0.001f});
    double sum[3] = {0, 0, 0};
    for (const PackVertex& v : model.vertices) {
      // A vertex's visible colour is estimated as its own colour times its picture's mean, or
      // white without a picture. The average over the vertices is what the tints in pack_meshes
      // and colour_scale divide by.
      const Rgb mean = v.textured && v.layer < means.size() ? means[v.layer] : Rgb{1, 1, 1};
      for (size_t k = 0; k < 3; ++k) sum[k] += double(v.colour[k]) * mean[k];
    }
    for (size_t k = 0; k < 3; ++k) model.colour[k] = float(sum[k] / double(model.vertices.size()));
    // When two nodes share a name, the later one replaces the earlier.
    pack.models[node.name] = std::move(model);
  }
  if (pack.models.empty()) return std::unexpected("no tree models in the pack");
  return pack;
}

// The first caller imports the pack while other threads wait. A failure is reported once and not
// retried: later calls answer null, which pack_meshes and place_model accept. On success the
// pointer stays the same for the rest of the run.
const TreePack* pack() {
  static std::once_flag once;
  static std::optional<TreePack> loaded;
  std::call_once(once, [] {
    auto r = import_pack(embedded::bytes(embedded::Blob::Trees));
    if (r)
      loaded = std::move(*r);
    else
      kelv_data::say::err("trees: the tree pack does not load: {}", r.error());
  });
  return loaded ? &*loaded : nullptr;
}

// A copy in the order that PackVertex::layer counts in, so a caller that appends it must pass the
// position of its first layer as layer_offset. Empty when the pack did not load.
std::vector<Layer> pack_layers() {
  const TreePack* p = pack();
  return p ? p->layers : std::vector<Layer>{};
}

}  // namespace kelvview::procgen::trees
