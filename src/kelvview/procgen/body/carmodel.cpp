// The walk of an imported car model's scene: node transforms, wheel and ref_
// nodes, primitives read through range-checked accessors, materials and
// pictures.
#include "kelvview/procgen/body/carmodel.hpp"

#include <fmt/format.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelv-data/text.hpp"

namespace kelvview::procgen::carmodel {

namespace {

namespace text = kelv_data::text;
using Mat4 = std::array<double, 16>;  // column-major
using D3 = std::array<double, 3>;

constexpr Mat4 IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}

// Gives a x b, so b acts on a point first. The walk relies on that order when it passes the
// parent's world matrix as a and the node's own transform as b.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 m{};
  for (size_t c = 0; c < 4; ++c)
    for (size_t r = 0; r < 4; ++r) {
      double v = 0;
      for (size_t k = 0; k < 4; ++k) v += a[k * 4 + r] * b[c * 4 + k];
      m[c * 4 + r] = v;
    }
  return m;
}

// Translation x rotation x scale, or the node's matrix.
Mat4 local_transform(const tinygltf::Node& node) {
  // A full matrix wins: translation, rotation and scale are not looked at when one is present.
  if (node.matrix.size() == 16) {
    Mat4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  // Identity defaults stand in for whatever the node leaves out, since an absent property has a
  // size other than 3 or 4.
  D3 t{0, 0, 0}, s{1, 1, 1};
  std::array<double, 4> q{0, 0, 0, 1};
  if (node.translation.size() == 3) std::copy_n(node.translation.begin(), 3, t.begin());
  if (node.scale.size() == 3) std::copy_n(node.scale.begin(), 3, s.begin());
  if (node.rotation.size() == 4) std::copy_n(node.rotation.begin(), 4, q.begin());
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // r[c] is column c, the image of axis c; the formula takes the quaternion to be of unit length.
  // A quarter turn about y, q = (0, 0.707, 0, 0.707), gives column 0 = (0, 0, -1), so x turns onto
  // -z.
  const std::array<D3, 3> r = {
      {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
       {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
       {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}}};
  // Each whole column is multiplied by its own axis scale, which makes the scale act before the
  // rotation.
  Mat4 m{};
  for (size_t c = 0; c < 3; ++c)
    for (size_t k = 0; k < 3; ++k) m[c * 4 + k] = r[c][k] * s[c];
  m[12] = t[0];
  m[13] = t[1];
  m[14] = t[2];
  m[15] = 1;
  return m;
}

D3 column(const Mat4& m, size_t c) {
  return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]};
}

D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const D3& a, const D3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The inverse transpose of the upper 3 x 3 (columns c1 x c2, c2 x c0, c0 x c1
// over the determinant) and the determinant.
struct NormalMatrix {
  std::array<D3, 3> cols;
  // Negative when the node's transform mirrors; Walk::primitive then turns the triangles round.
  double det;
};

// Normals need this matrix because the plain one tilts them under uneven scale. For scale (2, 1,
// 1) the determinant is 2 and the columns are (0.5, 0, 0), (0, 1, 0), (0, 0, 1), so a normal (1,
// 1, 0) becomes (0.5, 1, 0). A determinant of 0 yields infinities or NaN, which unit_or_up later
// replaces by the up vector.
NormalMatrix normal_matrix(const Mat4& m) {
  const D3 c0 = column(m, 0), c1 = column(m, 1), c2 = column(m, 2);
  const double d = dot(c0, cross(c1, c2));
  NormalMatrix n{{cross(c1, c2), cross(c2, c0), cross(c0, c1)}, d};
  for (D3& c : n.cols)
    for (double& v : c) v /= d;
  return n;
}

// Negating two axes is a rotation and not a mirror, so winding is unaffected and the same function
// serves both points and normals. It is also where doubles are narrowed to float.
P3 to_model(const D3& p) {
  return {float(-p[0]), float(p[1]), float(-p[2])};
}

D3 transform_point(const Mat4& m, const P3& p) {
  D3 out;
  for (size_t r = 0; r < 3; ++r)
    out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

// The single test on r covers the bad lengths: a zero vector gives infinity, an overflowing one
// gives 0 and a NaN stays NaN. Each of them returns straight up.
P3 unit_or_up(const P3& n) {
  const float r = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(std::isfinite(r) && r > 0)) return {0, 1, 0};
  return {n[0] * r, n[1] * r, n[2] * r};
}

// The sRGB transfer curve with its linear toe; 0.5 gives about 0.735. NaN is tested first because
// std::clamp would let it through.
float srgb(float linear) {
  float x = std::isnan(linear) ? 0.0f : std::clamp(linear, 0.0f, 1.0f);
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

// An accessor's elements as floats (normalised integers scaled to 0..1 or
// -1..1) or as unsigned indices, after checking that every element lies
// inside its view and the view inside its buffer.
class Accessor {
 public:
  // Each early return leaves ok() false and count() 0. A missing attribute, passed as index -1,
  // therefore needs no special case before construction.
  Accessor(const tinygltf::Model& doc, int index) {
    if (index < 0 || size_t(index) >= doc.accessors.size()) return;
    const tinygltf::Accessor& a = doc.accessors[size_t(index)];
    // Sparse accessors, and those with no buffer view, count as unreadable.
    if (a.sparse.isSparse || a.bufferView < 0 || size_t(a.bufferView) >= doc.bufferViews.size())
      return;
    const tinygltf::BufferView& v = doc.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= doc.buffers.size()) return;
    const std::vector<unsigned char>& data = doc.buffers[size_t(v.buffer)].data;
    const int comps = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    const int bytes = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    // tinygltf answers -1 for a type it does not know, so the test must come while the values are
    // still signed; widened to 64 bits, -1 would become a huge size.
    if (comps < 1 || comps > 4 || bytes < 1) return;
    const uint64_t elem = uint64_t(comps) * uint64_t(bytes);
    // A stride of 0 means tightly packed elements.
    const uint64_t stride = v.byteStride == 0 ? elem : uint64_t(v.byteStride);
    // Views and offsets in 64 bits: the view inside the buffer, then the
    // last element inside the view.
    if (uint64_t(v.byteLength) > data.size() || uint64_t(v.byteOffset) > data.size() - v.byteLength)
      return;
    if (stride < elem || stride > 255) return;
    if (a.count > 0) {
      // An element takes at least one byte, so a count above the view's length cannot fit. Testing
      // this first, with the stride capped at 255, keeps the product below from overflowing.
      if (uint64_t(a.count) > uint64_t(v.byteLength)) return;
      // The end of the last element, which needs no padding after it. Three float triples at
      // stride 16 from offset 0 end at 2 x 16 + 12 = 44, so a view of 44 bytes is enough.
      const uint64_t last = uint64_t(a.byteOffset) + (uint64_t(a.count) - 1) * stride + elem;
      // The offset is tested by itself too, because a huge one could wrap the sum in last.
      if (uint64_t(a.byteOffset) > v.byteLength || last > v.byteLength) return;
    }
    // Borrowed from the document's buffer: an Accessor must not outlive the document or a change
    // to that buffer.
    base_ = data.data() + v.byteOffset + a.byteOffset;
    count_ = a.count;
    stride_ = size_t(stride);
    comps_ = size_t(comps);
    type_ = a.componentType;
    ok_ = true;
  }

  bool ok() const { return ok_; }
  size_t count() const { return count_; }
  size_t components() const { return comps_; }
  bool is_float() const { return type_ == TINYGLTF_COMPONENT_TYPE_FLOAT; }
  bool is_index() const {
    return comps_ == 1 && (type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                           type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                           type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
  }

  // Component c of element i as a float (integers normalised when marked so,
  // and always for colours and coordinates, which glTF allows only so).
  float get(size_t i, size_t c) const {
    // Nothing is checked here. The caller keeps i below count() and c below components(), and
    // calls only when ok().
    const unsigned char* p = base_ + i * stride_;
    switch (type_) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied rather than cast, since offsets and strides from the file need not align the
        // address for the type.
        std::memcpy(&f, p + 4 * c, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return float(p[c]) / 255.0f;
      case TINYGLTF_COMPONENT_TYPE_BYTE:
        // Signed types have one value more below zero than above: -128 / 127 is about -1.008, and
        // the max brings it back to -1.
        return std::max(float(int8_t(p[c])) / 127.0f, -1.0f);
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p + 2 * c, 2);
        return float(u) / 65535.0f;
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t s;
        std::memcpy(&s, p + 2 * c, 2);
        return std::max(float(s) / 32767.0f, -1.0f);
      }
      default:
        return 0;
    }
  }

  // Element i as an unsigned index; none for a type indices cannot have.
  std::optional<uint32_t> index(size_t i) const {
    const unsigned char* p = base_ + i * stride_;
    switch (type_) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return p[0];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return u;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
      }
      default:
        return std::nullopt;
    }
  }

 private:
  const unsigned char* base_ = nullptr;
  size_t count_ = 0;
  size_t stride_ = 0;
  size_t comps_ = 0;
  int type_ = 0;
  bool ok_ = false;
};

// The -1 for an absent attribute goes straight into Accessor, which refuses it, and lets callers
// tell absent from unreadable.
int attribute(const tinygltf::Primitive& p, const std::string& name) {
  const auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

std::string_view mode_name(int mode) {
  switch (mode) {
    case TINYGLTF_MODE_POINTS:
      return "Points";
    case TINYGLTF_MODE_LINE:
      return "Lines";
    case TINYGLTF_MODE_LINE_LOOP:
      return "LineLoop";
    case TINYGLTF_MODE_LINE_STRIP:
      return "LineStrip";
    case TINYGLTF_MODE_TRIANGLE_STRIP:
      return "TriangleStrip";
    case TINYGLTF_MODE_TRIANGLE_FAN:
      return "TriangleFan";
    default:
      return "unknown";
  }
}

// "R16G16B16", "R32G32B32A32FLOAT", ...
std::string format_name(const tinygltf::Image& img) {
  static constexpr std::string_view CHANNELS = "RGBA";
  // The clamp keeps the index into CHANNELS valid for an image that was never decoded: component
  // -1 and bits -1 come out as "R0".
  const int c = std::clamp(img.component, 1, 4);
  std::string out;
  for (int k = 0; k < c; ++k)
    out += fmt::format("{}{}", CHANNELS[size_t(k)], std::max(img.bits, 0));
  if (img.pixel_type == TINYGLTF_COMPONENT_TYPE_FLOAT) out += "FLOAT";
  return out;
}

// The state that one import shares across its primitives: the result so far, the answers per image
// and the running totals that the limits are tested against. It holds the document by reference,
// so the document must outlive it.
struct Walk {
  const tinygltf::Model& doc;
  ImportedModel out;
  // Per image: not looked at (nullopt), or its answer (a texture index or -1).
  std::vector<std::optional<int64_t>> images;
  // Triangles put out, with both sides of a double-sided one counted.
  uint64_t triangles = 0;
  uint64_t vertices = 0;  // positions read, over all primitives
  // Once set, the walk stops and the import fails as a whole; lesser troubles go to out.messages
  // and the walk goes on.
  std::optional<std::string> error;

  // A refusal is remembered as -1, so an image shared by many primitives is converted once and
  // reported at most once. The caller has already checked that the image index is in range.
  std::optional<uint32_t> texture_of(int image) {
    auto& state = images[size_t(image)];
    if (!state) state = look_at(image);
    return *state < 0 ? std::nullopt : std::optional(uint32_t(*state));
  }

  int64_t look_at(int index) {
    const tinygltf::Image& img = doc.images[size_t(index)];
    if (img.bits != 8 || img.pixel_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
        img.component < 1 || img.component > 4) {
      out.messages.push_back(
          fmt::format("image {}: {} images are not read (8-bit only)", index, format_name(img)));
      return -1;
    }
    const uint64_t w = uint64_t(std::max(img.width, 0)), h = uint64_t(std::max(img.height, 0));
    const size_t c = size_t(img.component);
    // Dividing the byte count avoids a product that could overflow, and the side limit keeps w x h
    // x 4 within 64 MiB. An empty, oversized or truncated picture gives no texture and no message.
    if (w == 0 || h == 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE ||
        img.image.size() / c < w * h)
      return -1;
    ImportedTexture t;
    t.width = uint32_t(w);
    t.height = uint32_t(h);
    t.pixels.resize(size_t(w * h * 4));
    for (size_t i = 0; i < w * h; ++i) {
      const unsigned char* s = img.image.data() + i * c;
      uint8_t* d = t.pixels.data() + i * 4;
      // Widens to RGBA: one channel is grey, two are grey with alpha, and a missing alpha becomes
      // 255.
      switch (c) {
        case 1:
          d[0] = d[1] = d[2] = s[0], d[3] = 255;
          break;
        case 2:
          d[0] = d[1] = d[2] = s[0], d[3] = s[1];
          break;
        case 3:
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
          break;
        default:
          std::memcpy(d, s, 4);
      }
    }
    out.textures.push_back(std::move(t));
    // The index stays valid because textures are only ever appended.
    return int64_t(out.textures.size() - 1);
  }

  void primitive(const tinygltf::Primitive& prim, const std::string& mesh_name, const Mat4& world,
                 const NormalMatrix& nm, std::vector<ImportedTri>& tris);
};

void Walk::primitive(const tinygltf::Primitive& prim, const std::string& mesh_name,
                     const Mat4& world, const NormalMatrix& nm, std::vector<ImportedTri>& tris) {
  // tinygltf leaves the mode at -1 when unset, and glTF's default is triangles.
  const int mode = prim.mode < 0 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
  if (mode != TINYGLTF_MODE_TRIANGLES) {
    out.messages.push_back(fmt::format("mesh '{}': a {} primitive skipped (triangles only)",
                                       mesh_name, mode_name(mode)));
    return;
  }
  const Accessor positions(doc, attribute(prim, "POSITION"));
  if (!positions.ok() || !positions.is_float() || positions.components() != 3) return;
  const size_t v_count = positions.count();
  // Counted once per use, so a mesh placed by several nodes adds its positions each time. The
  // limit is tested before the position array is allocated.
  vertices += v_count;
  if (vertices > MAX_VERTICES) {
    error = fmt::format("more than {} vertices", MAX_VERTICES);
    return;
  }
  std::vector<P3> pos(v_count);
  for (size_t i = 0; i < v_count; ++i)
    pos[i] = to_model(
        transform_point(world, {positions.get(i, 0), positions.get(i, 1), positions.get(i, 2)}));

  // Stands in for a primitive without a valid material: white, untextured and single-sided. It is
  // static so that the reference below stays valid.
  static const tinygltf::Material DEFAULT_MATERIAL = [] {
    tinygltf::Material m;
    m.pbrMetallicRoughness.baseColorFactor = {1, 1, 1, 1};
    return m;
  }();
  const tinygltf::Material& mat = prim.material >= 0 && size_t(prim.material) < doc.materials.size()
                                      ? doc.materials[size_t(prim.material)]
                                      : DEFAULT_MATERIAL;
  const tinygltf::TextureInfo& base_tex = mat.pbrMetallicRoughness.baseColorTexture;
  const bool has_texture = base_tex.index >= 0;
  // Without a texture, set 0 is still read, so the corners keep their coordinates.
  const int set = has_texture ? base_tex.texCoord : 0;

  const auto skip_bad = [&](int accessor) {
    out.messages.push_back(fmt::format(
        "mesh '{}': accessor {} does not fit its buffer, primitive skipped", mesh_name, accessor));
  };
  const int uv_index = attribute(prim, fmt::format("TEXCOORD_{}", std::max(set, 0)));
  const Accessor uvs(doc, uv_index);
  // An absent attribute is fine, but one that is present and unreadable drops the whole primitive.
  // The same rule holds for colours and normals below.
  if (uv_index >= 0 && (!uvs.ok() || uvs.components() != 2)) return skip_bad(uv_index);
  const int colour_index = attribute(prim, "COLOR_0");
  const Accessor colours(doc, colour_index);
  if (colour_index >= 0 && (!colours.ok() || colours.components() < 3))
    return skip_bad(colour_index);
  const int normal_index = attribute(prim, "NORMAL");
  const Accessor normals(doc, normal_index);
  // There must be a normal for every position, because the loop below reads v_count of them.
  // Colours and coordinates may be shorter: corner() tests their counts and falls back to
  // defaults.
  if (normal_index >= 0 && (!normals.ok() || normals.components() != 3 || !normals.is_float() ||
                            normals.count() < v_count))
    return skip_bad(normal_index);

  // The picture, looked at once per model.
  std::optional<uint32_t> texture;
  // Two steps, from texture entry to image. If either index is out of range, the primitive goes on
  // untextured.
  if (has_texture && size_t(base_tex.index) < doc.textures.size()) {
    const int source = doc.textures[size_t(base_tex.index)].source;
    if (source >= 0 && size_t(source) < doc.images.size()) texture = texture_of(source);
  }

  // Indices: only whole triangles.
  std::vector<uint32_t> idx;
  if (prim.indices >= 0) {
    const Accessor ia(doc, prim.indices);
    if (!ia.ok() || !ia.is_index()) return skip_bad(prim.indices);
    // Integer division drops a trailing partial triangle: 8 indices give 6.
    const size_t n = ia.count() / 3 * 3;
    // Tested before allocating, with each triangle counted once; the extra back faces of a
    // double-sided material are caught in the output loop.
    if (triangles + n / 3 > MAX_TRIANGLES) {
      error = fmt::format("more than {} triangles", MAX_TRIANGLES);
      return;
    }
    idx.resize(n);
    // The dereference holds because is_index() admits exactly the three types for which index()
    // has a value.
    for (size_t i = 0; i < n; ++i) idx[i] = *ia.index(i);
  } else {
    const size_t n = v_count / 3 * 3;
    if (triangles + n / 3 > MAX_TRIANGLES) {
      error = fmt::format("more than {} triangles", MAX_TRIANGLES);
      return;
    }
    idx.resize(n);
    for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
  }
  // Must come before the code below, which uses these values on pos and nrm without further
  // checks.
  if (std::any_of(idx.begin(), idx.end(), [&](uint32_t i) { return i >= v_count; })) {
    out.messages.push_back(
        fmt::format("mesh '{}': an index out of range, primitive skipped", mesh_name));
    return;
  }
  // A mirroring transform reverses the winding, so two corners are swapped to restore it. This has
  // to precede the face normals, whose direction follows from the corner order.
  if (nm.det < 0)
    for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);

  // Normals: through the normal matrix, or area-weighted face normals.
  std::vector<P3> nrm(v_count, P3{0, 0, 0});
  if (normals.ok()) {
    for (size_t i = 0; i < v_count; ++i) {
      const double x = normals.get(i, 0), y = normals.get(i, 1), z = normals.get(i, 2);
      D3 n{};
      for (size_t r = 0; r < 3; ++r)
        n[r] = nm.cols[0][r] * x + nm.cols[1][r] * y + nm.cols[2][r] * z;
      nrm[i] = unit_or_up(to_model(n));
    }
  } else {
    // The cross product is twice the triangle's area long. Adding it unnormalised to its three
    // corners lets large faces weigh more.
    for (size_t t = 0; t < idx.size(); t += 3) {
      const P3 &a = pos[idx[t]], &b = pos[idx[t + 1]], &c = pos[idx[t + 2]];
      const P3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const P3 e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const P3 f{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                 e1[0] * e2[1] - e1[1] * e2[0]};
      for (size_t k = 0; k < 3; ++k)
        for (size_t j = 0; j < 3; ++j) nrm[idx[t + k]][j] += f[j];
    }
    // A position that no triangle uses still has a zero sum here and becomes the up vector.
    for (P3& n : nrm) n = unit_or_up(n);
  }

  const MaterialKind kind =
      material_kind(mat.name.empty() ? std::nullopt : std::optional<std::string_view>(mat.name));
  // Gathers the names that matched no known prefix; as a set, it holds each name once.
  if (kind.kind == Kind::Other)
    out.other_materials.insert(mat.name.empty() ? "(unnamed)" : mat.name);

  std::array<double, 3> factor{1, 1, 1};
  const auto& bcf = mat.pbrMetallicRoughness.baseColorFactor;
  if (bcf.size() >= 3) factor = {bcf[0], bcf[1], bcf[2]};
  // Vertex colour and material factor are multiplied while linear and encoded afterwards: 0.5 x
  // 0.5 = 0.25 becomes about 0.537. Missing vertex colours count as 1, and alpha is dropped from
  // both.
  const auto corner = [&](uint32_t i) {
    ImportedCorner c;
    for (size_t k = 0; k < 3; ++k) {
      const float v = i < colours.count() && colours.ok() ? colours.get(i, k) : 1.0f;
      c.colour[k] = srgb(float(double(v) * factor[k]));
    }
    if (uvs.ok() && i < uvs.count()) c.uv = {uvs.get(i, 0), uvs.get(i, 1)};
    c.pos = pos[i];
    c.normal = nrm[i];
    return c;
  };
  for (size_t t = 0; t < idx.size(); t += 3) {
    ImportedTri tri{texture, kind, {corner(idx[t]), corner(idx[t + 1]), corner(idx[t + 2])}};
    ++triangles;
    // The second side is a real triangle with corners 1 and 2 swapped and its normals negated. It
    // is built from tri, so it must be made before tri is moved into the list.
    if (mat.doubleSided) {
      ImportedTri back{texture, kind, {tri.corners[0], tri.corners[2], tri.corners[1]}};
      for (ImportedCorner& c : back.corners)
        for (float& v : c.normal) v = -v;
      tris.push_back(std::move(tri));
      tris.push_back(std::move(back));
      ++triangles;
    } else {
      tris.push_back(std::move(tri));
    }
    // Tested again per triangle because back faces double the count: 2,500,000 double-sided
    // triangles pass the earlier test and stop here.
    if (triangles > MAX_TRIANGLES) {
      error = fmt::format("more than {} triangles", MAX_TRIANGLES);
      return;
    }
  }
}

}  // namespace

MaterialKind material_kind(std::optional<std::string_view> name) {
  if (!name || name->empty()) return {};
  // Only the beginning has to match, so "Paint2_Roof" is paint slot 1. No prefix below begins
  // another, so the order of the tests does not change the answer.
  const std::string n = text::lower(*name);
  if (starts_with(n, "paint1")) return {Kind::Paint, 0};
  if (starts_with(n, "paint2")) return {Kind::Paint, 1};
  if (starts_with(n, "paint3")) return {Kind::Paint, 2};
  if (starts_with(n, "glass")) return {Kind::Glass};
  if (starts_with(n, "chrome")) return {Kind::Chrome};
  if (starts_with(n, "lamp_front")) return {Kind::Lamp, 0, LampRole::Front};
  if (starts_with(n, "lamp_rear")) return {Kind::Lamp, 0, LampRole::Rear};
  if (starts_with(n, "light_brake")) return {Kind::Lamp, 0, LampRole::Brake};
  if (starts_with(n, "caliper")) return {Kind::Caliper};
  return {};
}

// material_kind gives such names Kind::Other; this is a separate question about the same name.
bool is_trim_name(std::string_view name) {
  const std::string n = text::lower(name);
  return starts_with(n, "trim") || starts_with(n, "rubber");
}

// Walks the default scene, or the first one when the default is not valid, depth first with a
// stack of its own. Each node gets its world matrix from its parent's, is assigned to the body or
// a wheel, and passes its primitives to Walk::primitive. On an error the partial result is
// dropped.
kelv_data::Result<ImportedModel> import_meshes(const tinygltf::Model& doc) {
  const tinygltf::Scene* scene = nullptr;
  if (doc.defaultScene >= 0 && size_t(doc.defaultScene) < doc.scenes.size())
    scene = &doc.scenes[size_t(doc.defaultScene)];
  else if (!doc.scenes.empty())
    scene = &doc.scenes.front();
  if (!scene) return std::unexpected("no scene");

  // Filled in member order. The image list needs one slot per document image, since texture_of
  // indexes it directly.
  Walk walk{doc, {}, std::vector<std::optional<int64_t>>(doc.images.size()), 0, 0, std::nullopt};
  // glTF nodes form trees, so a second arrival means a shared child or a cycle. Refusing it also
  // guarantees that the loop ends.
  std::vector<bool> seen(doc.nodes.size(), false);
  struct Entry {
    // The parent's world matrix, not yet combined with the node's own.
    Mat4 world;
    int node;
    bool in_wheel;
    // Meaningful only when in_wheel is set.
    size_t wheel;
  };
  std::vector<Entry> stack;
  // Pushed in reverse so that nodes are popped in file order, which fixes the order of triangles,
  // textures and messages. The children below are pushed the same way.
  for (auto it = scene->nodes.rbegin(); it != scene->nodes.rend(); ++it)
    stack.push_back({IDENTITY, *it, false, 0});
  std::string all_wheels;
  for (std::string_view w : WHEEL_NODES)
    all_wheels += all_wheels.empty() ? "" : " ", all_wheels += w;

  while (!stack.empty() && !walk.error) {
    // A copy, because the entry is popped at once and later pushes may move the stack's storage.
    Entry e = stack.back();
    stack.pop_back();
    if (e.node < 0 || size_t(e.node) >= doc.nodes.size()) continue;
    if (seen[size_t(e.node)])
      return std::unexpected(fmt::format("node {} is reached twice", e.node));
    seen[size_t(e.node)] = true;
    const tinygltf::Node& node = doc.nodes[size_t(e.node)];
    const Mat4 world = multiply(e.world, local_transform(node));
    if (!node.name.empty()) {
      const std::string name = text::lower(node.name);
      // Skipping here also skips the children, as they are pushed only at the end of the loop
      // body.
      if (starts_with(name, "ref_")) continue;
      if (!e.in_wheel && name.size() >= 6 && starts_with(name, "wheel_")) {
        // Matched by prefix in lower case: "Wheel_BR_rim" gives 2. Below a wheel node this test is
        // not made, so a nested name cannot move parts to another wheel.
        size_t w = 0;
        while (w < WHEEL_NODES.size() && !starts_with(name, text::lower(WHEEL_NODES[w]))) ++w;
        if (w == WHEEL_NODES.size()) {
          walk.out.messages.push_back(
              fmt::format("node '{}' is not one of {}", node.name, all_wheels));
          continue;
        }
        // The world matrix's last column is the node's origin. The hub is recorded even if the
        // node itself has no mesh.
        walk.out.hubs[w] = to_model({world[12], world[13], world[14]});
        // Set on the entry so that this node's mesh and, through the pushes below, its descendants
        // land in the same wheel.
        e.in_wheel = true;
        e.wheel = w;
      }
    }
    if (node.mesh >= 0 && size_t(node.mesh) < doc.meshes.size()) {
      const tinygltf::Mesh& mesh = doc.meshes[size_t(node.mesh)];
      const NormalMatrix nm = normal_matrix(world);
      auto& list = e.in_wheel ? walk.out.wheels[e.wheel] : walk.out.body;
      for (const tinygltf::Primitive& prim : mesh.primitives) {
        walk.primitive(prim, mesh.name, world, nm, list);
        // Leaves only the primitive loop; the outer loop's condition then ends the walk.
        if (walk.error) break;
      }
    }
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.push_back({world, *it, e.in_wheel, e.wheel});
  }
  // Tested before the body, since a walk cut short may already have collected body triangles.
  if (walk.error) return std::unexpected(*walk.error);
  if (walk.out.body.empty()) return std::unexpected("no triangles outside the wheel nodes");
  // The move is written out because walk.out is a member, and a return moves implicitly only from
  // a local variable itself.
  return std::move(walk.out);
}

}  // namespace kelvview::procgen::carmodel
