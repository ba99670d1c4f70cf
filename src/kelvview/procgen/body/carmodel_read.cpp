// Reading an imported car model's files with the glTF reader, under the
// limits of carmodel.hpp.
//
// GLB container (little endian):
//   0  "glTF"   4  version (2)   8  length of the whole container
//   12 chunk 0: length L0, type "JSON", L0 bytes of glTF text
//   20 + L0    optional chunk 1: length L1, type "BIN\0", L1 bytes
// The reader reaches the file system only through the callbacks below, which
// let it open regular files inside the model's folder and nothing else.
// Pictures are decoded as they arrive, after their header was read; the
// buffer views of pictures are checked before the load (the reader itself
// would hand an unchecked range to the decoder).
#include <fmt/format.h>
#include <tiny_gltf.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/carmodel.hpp"

namespace kelvview::procgen::carmodel {

namespace {

namespace fs = std::filesystem;
using kelv_data::Result;

struct ReadContext {
  fs::path folder;   // canonical
  std::string base;  // the folder as the reader joins uris to it
  uint64_t bytes_read = 0;
  uint64_t pixels = 0;
  std::string error;  // the first refusal
};

void refuse(ReadContext& ctx, std::string message) {
  if (ctx.error.empty()) ctx.error = std::move(message);
}

bool inside(const ReadContext& ctx, const fs::path& p) {
  std::error_code ec;
  const fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) return false;
  auto f = ctx.folder.begin();
  auto q = full.begin();
  for (; f != ctx.folder.end(); ++f, ++q)
    if (q == full.end() || *f != *q) return false;
  return q != full.end();
}

// The uri as written, from the path the reader built of folder and uri.
std::string uri_of(const ReadContext& ctx, const std::string& joined) {
  if (joined.starts_with(ctx.base)) return joined.substr(ctx.base.size());
  if (joined.starts_with("./")) return joined.substr(2);
  return joined;
}

std::string expand_path(const std::string& path, void*) {
  return path;
}

bool file_exists(const std::string& path, void* user) {
  auto& ctx = *static_cast<ReadContext*>(user);
  if (!inside(ctx, path)) {
    refuse(ctx, fmt::format("uri '{}' leaves the cars folder", uri_of(ctx, path)));
    return false;
  }
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// A whole file of at most `budget` bytes; `name` names it in messages.
Result<std::vector<uint8_t>> read_limited(const fs::path& path, uint64_t budget,
                                          const std::string& name) {
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  if (ec) return std::unexpected(fmt::format("cannot read {}", name));
  if (size > MAX_FILE_BYTES) return std::unexpected(fmt::format("{} is larger than 128 MiB", name));
  if (size > budget) return std::unexpected("the model's files together are larger than 128 MiB");
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
    return std::unexpected(fmt::format("cannot read {}", name));
  return bytes;
}

bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* user) {
  auto& ctx = *static_cast<ReadContext*>(user);
  if (!inside(ctx, path)) {
    refuse(ctx, fmt::format("uri '{}' leaves the cars folder", uri_of(ctx, path)));
    return false;
  }
  auto bytes = read_limited(path, MAX_FILE_BYTES - ctx.bytes_read,
                            fmt::format("uri '{}'", uri_of(ctx, path)));
  if (!bytes) {
    refuse(ctx, bytes.error());
    if (err) *err = bytes.error();
    return false;
  }
  ctx.bytes_read += bytes->size();
  *out = std::move(*bytes);
  return true;
}

bool write_whole_file(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A picture's size from its PNG or JPEG header; none for other encodings.
std::optional<std::pair<uint32_t, uint32_t>> picture_size(const uint8_t* b, size_t n) {
  static constexpr uint8_t PNG[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (n >= 24 && std::memcmp(b, PNG, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0)
    return std::pair(be32(b + 16), be32(b + 20));
  if (n < 4 || b[0] != 0xff || b[1] != 0xd8) return std::nullopt;
  // JPEG: walk the marker segments to the first frame header.
  size_t at = 2;
  while (at + 4 <= n) {
    if (b[at] != 0xff) return std::nullopt;
    const uint8_t m = b[at + 1];
    if (m == 0xff) {
      ++at;
      continue;
    }
    const size_t len = size_t(b[at + 2]) << 8 | b[at + 3];
    const bool frame = m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
    if (frame) {
      if (at + 9 > n) return std::nullopt;
      return std::pair(uint32_t(b[at + 7]) << 8 | b[at + 8], uint32_t(b[at + 5]) << 8 | b[at + 6]);
    }
    if (len < 2) return std::nullopt;
    at += 2 + len;
  }
  return std::nullopt;
}

bool decode_picture(ReadContext& ctx, tinygltf::Image* image, int index, const uint8_t* bytes,
                    size_t size) {
  const auto dims = picture_size(bytes, size);
  if (!dims) {
    refuse(ctx, fmt::format("image {}: not a PNG or JPEG picture", index));
    return false;
  }
  const auto [w, h] = *dims;
  if (w == 0 || h == 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE) {
    refuse(ctx, fmt::format("image {} is {} x {}, larger than {} x {} or empty", index, w, h,
                            MAX_IMAGE_SIDE, MAX_IMAGE_SIDE));
    return false;
  }
  ctx.pixels += uint64_t(w) * h;
  if (ctx.pixels > MAX_IMAGE_PIXELS) {
    refuse(ctx, fmt::format("the images hold more than {} pixels together", MAX_IMAGE_PIXELS));
    return false;
  }
  if (size > size_t(INT32_MAX)) return false;
  // The reader's decoder takes its options as a struct that only its
  // implementation declares: one bool, "keep the picture's own channels".
  struct {
    bool preserve_channels = true;
  } keep_channels;
  std::string err, warn;
  if (!tinygltf::LoadImageData(image, index, &err, &warn, 0, 0, bytes, int(size), &keep_channels)) {
    refuse(ctx, fmt::format("image {}: the picture does not decode", index));
    return false;
  }
  return true;
}

// The reader's picture callback, given the picture's bytes: the reader's
// copy for a uri, the range of a buffer view (checked by
// check_picture_views before the load) otherwise.
bool load_picture(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                  const unsigned char* bytes, int size, void* user) {
  auto& ctx = *static_cast<ReadContext*>(user);
  if (index < 0 || size_t(index) >= MAX_IMAGES) {
    refuse(ctx, fmt::format("more than {} images", MAX_IMAGES));
    if (err) *err = ctx.error;
    return false;
  }
  const bool ok = decode_picture(ctx, image, index, bytes, size_t(std::max(size, 0)));
  if (!ok && err) *err = ctx.error;
  return ok;
}

std::optional<uint64_t> unsigned_value(const nlohmann::json& obj, const char* key,
                                       std::optional<uint64_t> absent) {
  if (!obj.is_object() || !obj.contains(key)) return absent;
  const nlohmann::json& v = obj[key];
  if (!v.is_number_unsigned()) return std::nullopt;
  return v.get<uint64_t>();
}

// The reader hands a picture's buffer view to the decoder without checking
// its range, so the text is looked at first: at most MAX_IMAGES images, and
// every buffer view of a picture inside its buffer's declared length (which
// the reader holds the loaded buffer to).
std::optional<std::string> check_picture_views(std::string_view text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("images")) return std::nullopt;
  const nlohmann::json& images = doc["images"];
  if (!images.is_array()) return std::nullopt;
  if (images.size() > MAX_IMAGES) return fmt::format("more than {} images", MAX_IMAGES);
  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json& views = doc.contains("bufferViews") ? doc["bufferViews"] : none;
  const nlohmann::json& buffers = doc.contains("buffers") ? doc["buffers"] : none;
  for (size_t i = 0; i < images.size(); ++i) {
    if (!images[i].is_object() || !images[i].contains("bufferView")) continue;
    const std::string outside = fmt::format("image {}: its buffer view leaves its buffer", i);
    const auto vi = unsigned_value(images[i], "bufferView", std::nullopt);
    if (!vi || !views.is_array() || *vi >= views.size()) return outside;
    const nlohmann::json& view = views[size_t(*vi)];
    const auto bi = unsigned_value(view, "buffer", std::nullopt);
    if (!bi || !buffers.is_array() || *bi >= buffers.size()) return outside;
    const auto size = unsigned_value(buffers[size_t(*bi)], "byteLength", std::nullopt);
    const auto offset = unsigned_value(view, "byteOffset", 0);
    const auto length = unsigned_value(view, "byteLength", std::nullopt);
    if (!size || !offset || !length || *length > *size || *offset > *size - *length) return outside;
  }
  return std::nullopt;
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped).
size_t json_depth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The GLB container's JSON text, when its chunk lengths fit its length.
Result<std::string_view> glb_json(std::span<const uint8_t> b) {
  const auto bad = std::unexpected(std::string("GLB chunk lengths do not fit the file"));
  if (b.size() < 20) return bad;
  if (le32(&b[4]) != 2)
    return std::unexpected(fmt::format("GLB version {} (2 is read)", le32(&b[4])));
  const uint64_t length = le32(&b[8]);
  const uint64_t json_len = le32(&b[12]);
  if (length != b.size() || json_len == 0 || 20 + json_len > length ||
      std::memcmp(&b[16], "JSON", 4) != 0)
    return bad;
  const uint64_t rest = length - 20 - json_len;
  if (rest != 0) {
    if (rest < 8) return bad;
    const uint64_t bin_len = le32(&b[20 + json_len]);
    if (bin_len > rest - 8 || std::memcmp(&b[20 + json_len + 4], "BIN\0", 4) != 0) return bad;
  }
  return std::string_view(reinterpret_cast<const char*>(&b[20]), size_t(json_len));
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s.empty() ? std::string("the glTF reader failed") : s;
}

Result<tinygltf::Model> read_document(std::span<const uint8_t> bytes, ReadContext& ctx) {
  const bool glb = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  std::string_view json(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (glb) {
    auto text = glb_json(bytes);
    if (!text) return std::unexpected(text.error());
    json = *text;
  }
  if (json_depth(json) > MAX_JSON_DEPTH)
    return std::unexpected(
        fmt::format("the glTF text nests deeper than {} levels", MAX_JSON_DEPTH));
  if (auto refused = check_picture_views(json)) return std::unexpected(*refused);

  tinygltf::TinyGLTF reader;
  reader.SetFsCallbacks({&file_exists, &expand_path, &read_whole_file, &write_whole_file, &ctx});
  reader.SetImageLoader(&load_picture, &ctx);
  tinygltf::Model doc;
  std::string err, warn;
  bool ok = false;
  try {
    ok = glb ? reader.LoadBinaryFromMemory(&doc, &err, &warn, bytes.data(), unsigned(bytes.size()),
                                           ctx.base)
             : reader.LoadASCIIFromString(&doc, &err, &warn, json.data(), unsigned(json.size()),
                                          ctx.base);
  } catch (const std::exception& e) {
    return std::unexpected(ctx.error.empty() ? trimmed(e.what()) : ctx.error);
  }
  if (!ctx.error.empty()) return std::unexpected(ctx.error);
  if (!ok) return std::unexpected(trimmed(err));
  if (doc.images.size() > MAX_IMAGES)
    return std::unexpected(fmt::format("more than {} images", MAX_IMAGES));

  // A picture file that was not found leaves its image without pixels.
  for (size_t i = 0; i < doc.images.size(); ++i)
    if (doc.images[i].image.empty())
      return std::unexpected(fmt::format("image {}: '{}' was not found", i, doc.images[i].uri));
  return doc;
}

}  // namespace

std::optional<fs::path> find_model_file(const fs::path& game, uint32_t car) {
  for (const char* ext : {"glb", "gltf"}) {
    const fs::path p = bodyfile::cars_dir(game, fmt::format("car{:02}.{}", car, ext));
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

Result<ImportedModel> import_bytes(std::span<const uint8_t> bytes, const fs::path& folder) {
  if (bytes.size() > MAX_FILE_BYTES) return std::unexpected("the file is larger than 128 MiB");
  ReadContext ctx;
  std::error_code ec;
  ctx.folder = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  ctx.base = folder.string();
  if (!ctx.base.empty() && ctx.base.back() != '/') ctx.base += '/';
  ctx.bytes_read = bytes.size();
  auto doc = read_document(bytes, ctx);
  if (!doc) return std::unexpected(doc.error());
  return import_meshes(*doc);
}

Result<ImportedModel> import(const fs::path& path) {
  auto bytes = read_limited(path, MAX_FILE_BYTES, "the file");
  if (!bytes) return std::unexpected(bytes.error());
  return import_bytes(*bytes, path.parent_path());
}

}  // namespace kelvview::procgen::carmodel
