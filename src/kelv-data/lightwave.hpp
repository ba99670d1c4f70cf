#pragma once
// LightWave motions ("LWMO") and scenes ("LWSC") in their text forms, read
// into plain data; nothing here evaluates a motion.
//
// A motion file:
//   LWMO
//   <version>            unsigned 32-bit
//   <channels>           unsigned 32-bit
//   <key count>          unsigned 32-bit
//   then per key two lines: the channel values (any number of floats), and
//   the spline line: frame linear tension continuity bias [ignored...]
// A scene lists objects ("LoadObject <path>") each followed by its settings;
// only the keys LwScene::parse names are read, every other line is skipped.
//
// Text is Latin-1. Carriage returns are dropped everywhere, lines end at line
// feeds, and tokens are separated by the sheet blank set (is_blank).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::lightwave {

struct MotionKey {
  std::vector<float> values;  // the value line's numbers, not checked against channels
  float frame = 0;
  float linear = 0;
  float tension = 0;
  float continuity = 0;
  float bias = 0;

  bool operator==(const MotionKey&) const = default;
};

struct Motion {
  std::vector<MotionKey> keys;  // file order
  uint32_t version = 0;         // 1 for a motion given inline in a scene
  uint32_t channels = 0;        // as declared

  bool operator==(const Motion&) const = default;

  // Fails with "not an LWMO motion", "bad LWMO header {line}" or a message of
  // parse_keys.
  static Result<Motion> parse(Bytes data);

  struct KeysRead {
    std::vector<MotionKey> keys;
    size_t next = 0;  // index of the line after the last key
  };
  // Reads count keys, two lines each, from lines[first]. lines are the file's
  // lines as Latin-1 bytes with carriage returns removed. Fails with
  // "LWMO truncated", "bad number {token} in LWMO" or
  // "LWMO key spline line too short".
  static Result<KeysRead> parse_keys(std::span<const std::string_view> lines, size_t first,
                                     uint64_t count);
};

// An object's motion: a reference to a motion file (as written in the scene,
// resolved by the caller) or a motion stored in the scene itself.
struct LwMotion {
  struct File {
    std::string path;
    bool operator==(const File&) const = default;
  };
  struct Inline {
    Motion motion;
    bool operator==(const Inline&) const = default;
  };
  std::variant<File, Inline> value = File{};

  bool operator==(const LwMotion&) const = default;

  const File* file() const { return std::get_if<File>(&value); }
  const Motion* inline_motion() const {
    const Inline* m = std::get_if<Inline>(&value);
    return m ? &m->motion : nullptr;
  }
};

struct LwObject {
  std::string name;  // the object file's base name without extension
  LwMotion motion;
  std::optional<float> polygon_size;
  uint32_t end_behavior = 1;
  std::array<uint16_t, 2> edge_color{0, 0};
  bool unseen_by_rays = false;

  bool operator==(const LwObject&) const = default;
};

struct LwScene {
  std::vector<LwObject> objects;  // file order
  float fps = 30;

  bool operator==(const LwScene&) const = default;

  // Fails with "not an LWSC scene", "bad ObjectMotion header" or a message of
  // Motion::parse_keys for an inline motion. Unknown keys and unreadable
  // optional values are not failures: they keep their defaults.
  static Result<LwScene> parse(Bytes data);
};

}  // namespace kelv_data::lightwave
