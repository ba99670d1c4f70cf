#pragma once
// Imported car models: a glTF 2.0 model per car ("remaster/cars/car{:02}.glb",
// else ".gltf"), read into body and wheel triangles, fitted onto the simulated
// car and turned into scene vertices.
//
// The file is the player's and untrusted. The reader refuses, with a message:
//   - a file (the model or a buffer or image file it names) larger than
//     MAX_FILE_BYTES, or all files of one model together larger than that;
//   - a buffer or image uri other than a data: uri or a relative path that
//     stays inside the model's folder: "uri '{}' leaves the cars folder";
//   - a GLB container whose chunk lengths do not fit its length
//     ("GLB chunk lengths do not fit the file"), or a glTF text nested deeper
//     than MAX_JSON_DEPTH;
//   - pictures other than PNG and JPEG, larger than MAX_IMAGE_SIDE on a side
//     (read from the header, before decoding), more than MAX_IMAGES, or more
//     than MAX_IMAGE_PIXELS together;
//   - more than MAX_TRIANGLES triangles ("more than 4000000 triangles") or
//     MAX_VERTICES positions read, and a node reached twice ("node {} is
//     reached twice").
// Accessor and buffer view ranges are checked in 64 bits before a byte is read;
// a primitive with an accessor that does not fit its buffer is skipped.
//
// Frames: the model frame is the file's (metres, y up) turned half a turn
// about y: (x, y, z) of the file is (-x, y, -z). The car frame is the scene's
// (the car's hubs, its classic body). Colours are sRGB-encoded in 0..1, like
// the classic colour bytes / 255.
//
// Threads: no state; called on the scene's loading thread, car by car.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelvview/mesh/vertex.hpp"

namespace tinygltf {
class Model;
}

namespace kelvview::procgen::carmodel {

using P3 = std::array<float, 3>;

/// The wheel node names, in the order of the scene's wheel hubs (front left,
/// front right, back right, back left).
inline constexpr std::array<std::string_view, 4> WHEEL_NODES = {"wheel_FL", "wheel_FR", "wheel_BR",
                                                                "wheel_BL"};

/// Limits of the reader (see the top of this file).
inline constexpr uint64_t MAX_FILE_BYTES = uint64_t(128) << 20;
inline constexpr uint32_t MAX_IMAGE_SIDE = 4096;
inline constexpr size_t MAX_IMAGES = 64;
inline constexpr uint64_t MAX_IMAGE_PIXELS = uint64_t(4) * 4096 * 4096;
inline constexpr uint64_t MAX_TRIANGLES = 4000000;
inline constexpr uint64_t MAX_VERTICES = 3 * MAX_TRIANGLES;  // positions read, all primitives
inline constexpr size_t MAX_JSON_DEPTH = 64;

/// A fitted track width, wheelbase, wheel radius or half-width further than
/// this fraction from the car's gets a warning.
inline constexpr float WHEEL_FIT_TOLERANCE = 0.05f;
/// An imported wheel whose tyre centre lies further than this from its node's
/// origin (m) gets a warning: it spins about the origin and would wobble.
inline constexpr float WHEEL_CENTRE_TOLERANCE = 0.005f;
/// Lamp parts whose centres are closer than this (m) give one halo.
inline constexpr float LAMP_MERGE = 0.15f;
/// Above this many triangles (body and wheels) a car model gets a warning.
inline constexpr uint64_t CAR_TRI_BUDGET = 80000;

/// Where a car's drawn model comes from, in the order the scene tries them.
enum class CarSource : uint8_t { Imported, Generated, Original };
inline constexpr std::array<CarSource, 3> ALL = {CarSource::Imported, CarSource::Generated,
                                                 CarSource::Original};

enum class LampRole : uint8_t { Front, Rear, Brake };

enum class Kind : uint8_t { Paint, Glass, Chrome, Lamp, Caliper, Other };

struct MaterialKind {
  Kind kind = Kind::Other;
  uint8_t paint_slot = 0;           // Paint: 0, 1 or 2
  LampRole lamp = LampRole::Front;  // Lamp

  bool operator==(const MaterialKind&) const = default;
};

struct ImportedCorner {
  P3 colour{1, 1, 1};  // sRGB-encoded
  std::array<float, 2> uv{};
  P3 pos{};     // model frame, m
  P3 normal{};  // model frame, unit

  bool operator==(const ImportedCorner&) const = default;
};

struct ImportedTri {
  std::optional<uint32_t> texture;  // index into ImportedModel::textures
  MaterialKind kind;
  std::array<ImportedCorner, 3> corners;

  bool operator==(const ImportedTri&) const = default;
};

struct ImportedTexture {
  std::vector<uint8_t> pixels;  // width x height x RGBA8, rows as decoded
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const ImportedTexture&) const = default;
};

struct ImportedModel {
  std::vector<ImportedTri> body;
  std::array<std::vector<ImportedTri>, 4> wheels;  // WHEEL_NODES order
  std::vector<ImportedTexture> textures;           // in order of first use
  std::vector<std::string> messages;
  std::array<std::optional<P3>, 4> hubs;  // model frame
  std::set<std::string> other_materials;  // names of kind Other ("(unnamed)")
};

/// The kind a material name gives (ASCII case ignored; by prefix).
MaterialKind material_kind(std::optional<std::string_view> name);

/// True for names that begin with "trim" or "rubber", ignoring ASCII case.
bool is_trim_name(std::string_view name);

/// The cars folder's "car{:02}.glb", else "car{:02}.gltf": the first that is
/// a regular file.
std::optional<std::filesystem::path> find_model_file(const std::filesystem::path& game,
                                                     uint32_t car);

/// Reads the model file with its buffers and pictures (only from the file's
/// folder) and imports its meshes.
kelv_data::Result<ImportedModel> import(const std::filesystem::path& path);

/// The same for a model held in memory (GLB when it starts with "glTF", else
/// glTF text); relative uris are looked for in `folder`.
kelv_data::Result<ImportedModel> import_bytes(std::span<const uint8_t> bytes,
                                              const std::filesystem::path& folder);

/// The walk of the document's scene: body and wheel triangles, textures,
/// messages. Errors: "no scene", "no triangles outside the wheel nodes",
/// "node {} is reached twice", "more than 4000000 triangles".
kelv_data::Result<ImportedModel> import_meshes(const tinygltf::Model& doc);

// ---- Fitting onto the car -------------------------------------------------

/// The car's wheels: hub positions (FL, FR, BR, BL; (0, 0, 0) = no wheel),
/// one radius, four half-widths. Car frame, m.
struct CarWheels {
  std::array<P3, 4> positions{};
  float radius = 0;
  std::array<float, 4> half_widths{};
};

/// The box of the car's classic body mesh (car frame).
struct BodyBox {
  bool present = false;
  P3 min{};
  P3 max{};
};

enum class FitKind : uint8_t { Box = 0, Hubs = 1 };

/// A model point p lands at p x scale + offset in the car frame.
struct CarFit {
  std::vector<std::string> messages;
  FitKind kind = FitKind::Box;
  float hub_error = 0;  // m, Hubs only
  float scale = 1;
  P3 offset{};
};

/// Per paint slot: colour RGBA and env code (1 gloss, 2 metallic, 1.75 pearl).
struct CarPaints {
  std::array<std::array<float, 4>, 3> colours{};
  std::array<float, 3> env{1, 1, 1};
};

struct LampHalo {
  P3 centre{};  // car frame
  LampRole role = LampRole::Front;

  bool operator==(const LampHalo&) const = default;
};

struct WheelFit {
  std::vector<mesh::Vertex> vertices;  // round the placed hub
  std::vector<std::string> messages;
};

/// A model texture index to a scene texture layer, or none.
using TextureLookup = std::function<std::optional<uint32_t>(uint32_t)>;

kelv_data::Result<CarFit> check_wheel_fit(const ImportedModel& model,
                                          const std::array<P3, 4>& car_wheels, const BodyBox& box);

/// Three vertices per triangle, positions relative to `origin` (car frame).
std::vector<mesh::Vertex> to_vertices(std::span<const ImportedTri> tris, const CarFit& fit,
                                      const P3& origin, const CarPaints& paints, const P3& tint,
                                      const TextureLookup& layer);

/// Wheel i (0..3) round its placed hub with its size and centring messages;
/// none when the model has no hub or no triangles for it.
std::optional<WheelFit> fit_wheels(const ImportedModel& model, const CarFit& fit, size_t wheel,
                                   float car_radius, float car_half_width, const CarPaints& paints,
                                   const P3& tint, const TextureLookup& layer);

/// The model's front lamps, then its rear lamps, one halo per lamp part
/// (parts closer than LAMP_MERGE merged), car frame.
std::vector<LampHalo> lamp_halos(const ImportedModel& model, const CarFit& fit);

}  // namespace kelvview::procgen::carmodel
