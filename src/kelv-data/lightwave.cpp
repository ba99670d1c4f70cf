#include "kelv-data/lightwave.hpp"

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-data/text.hpp"

namespace kelv_data::lightwave {

namespace {

// The file's bytes without carriage returns, cut into lines at line feeds.
// The views point into text; an empty piece after a final line feed is a line.
struct Lines {
  std::string text;
  std::vector<std::string_view> lines;
};

Lines prepare(Bytes data) {
  Lines out;
  out.text.reserve(data.size());
  for (uint8_t b : data)
    if (b != '\r') out.text.push_back(char(b));
  std::string_view rest = out.text;
  for (;;) {
    size_t lf = rest.find('\n');
    out.lines.push_back(rest.substr(0, lf));
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return out;
}

std::string decode(std::string_view latin1) {
  return bytes::latin1_string(
      Bytes(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size()));
}

size_t blank_at(std::string_view s, size_t i) {
  return is_blank(uint8_t(s[i])) ? 1 : 0;
}

// White space for trimming: the blank set without 0x1C-0x1F.
bool is_space_byte(char c) {
  uint8_t b = uint8_t(c);
  return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0x85 || b == 0xA0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space_byte(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space_byte(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> tokens(std::string_view line) {
  return text::words(line, blank_at);
}

// The number parsers work on ASCII; a token with a byte above 0x7f is not a
// number either way, so parsing the Latin-1 bytes directly is exact.
std::optional<float> to_f32(std::string_view tok) {
  return num::parse_f32(tok);
}
std::optional<uint32_t> to_u32(std::string_view tok) {
  return num::parse_u32(tok, true);
}
std::optional<uint16_t> to_u16(std::string_view tok) {
  auto v = num::parse_u64(tok, true);
  if (!v || *v > UINT16_MAX) return std::nullopt;
  return uint16_t(*v);
}

Result<std::vector<float>> numbers(std::string_view line) {
  std::vector<float> out;
  for (std::string_view tok : tokens(line)) {
    auto v = to_f32(tok);
    if (!v) return std::unexpected(fmt::format("bad number {} in LWMO", decode(tok)));
    out.push_back(*v);
  }
  return out;
}

// The object name of a LoadObject value: after the last backslash, before
// the first dot. Forward slashes are kept.
std::string object_name(std::string_view value) {
  size_t slash = value.rfind('\\');
  if (slash != std::string_view::npos) value.remove_prefix(slash + 1);
  return decode(value.substr(0, value.find('.')));
}

}  // namespace

Result<Motion::KeysRead> Motion::parse_keys(std::span<const std::string_view> lines, size_t first,
                                            uint64_t count) {
  KeysRead out;
  size_t i = first;
  // One key per two lines: a count beyond the lines left ends at "LWMO truncated".
  for (uint64_t k = 0; k < count; ++k) {
    if (i >= lines.size()) return std::unexpected("LWMO truncated");
    auto values = numbers(lines[i]);
    if (!values) return std::unexpected(std::move(values.error()));
    if (i + 1 >= lines.size()) return std::unexpected("LWMO truncated");
    auto spline = numbers(lines[i + 1]);
    if (!spline) return std::unexpected(std::move(spline.error()));
    if (spline->size() < 5) return std::unexpected("LWMO key spline line too short");
    const std::vector<float>& s = *spline;
    out.keys.push_back(MotionKey{std::move(*values), s[0], s[1], s[2], s[3], s[4]});
    i += 2;
  }
  out.next = i;
  return out;
}

Result<Motion> Motion::parse(Bytes data) {
  Lines prep = prepare(data);
  const auto& lines = prep.lines;
  if (lines.size() < 4 || trim(lines[0]) != "LWMO") return std::unexpected("not an LWMO motion");
  uint32_t header[3];  // version, channels, key count
  for (size_t k = 0; k < 3; ++k) {
    auto v = to_u32(trim(lines[1 + k]));
    if (!v) return std::unexpected(fmt::format("bad LWMO header {}", decode(lines[1 + k])));
    header[k] = *v;
  }
  auto keys = parse_keys(lines, 4, header[2]);
  if (!keys) return std::unexpected(std::move(keys.error()));
  return Motion{std::move(keys->keys), header[0], header[1]};
}

namespace {

// The inline motion after an "ObjectMotion (unnamed)" line at index at:
// channel count, key count, then the keys. Gives the motion and the index of
// the line after its last key.
Result<std::pair<Motion, size_t>> inline_motion(std::span<const std::string_view> lines,
                                                size_t at) {
  std::optional<uint64_t> counts[2];  // channels, keys
  for (size_t k = 0; k < 2; ++k) {
    size_t i = at + 1 + k;
    if (i < lines.size()) counts[k] = num::parse_u64(trim(lines[i]), true);
    if (!counts[k]) return std::unexpected("bad ObjectMotion header");
  }
  auto keys = Motion::parse_keys(lines, at + 3, *counts[1]);
  if (!keys) return std::unexpected(std::move(keys.error()));
  // A channel count beyond 32 bits keeps its low 32 bits.
  Motion m{std::move(keys->keys), 1, uint32_t(*counts[0])};
  return std::pair{std::move(m), keys->next};
}

}  // namespace

Result<LwScene> LwScene::parse(Bytes data) {
  Lines prep = prepare(data);
  const auto& lines = prep.lines;
  if (trim(lines[0]) != "LWSC") return std::unexpected("not an LWSC scene");

  LwScene scene;
  bool open = false;  // the object section: closed by ShadowOptions, opened by LoadObject
  size_t i = 1;
  while (i < lines.size()) {
    std::vector<std::string_view> tok = tokens(lines[i]);
    size_t next = i + 1;
    if (!tok.empty()) {
      std::string_view key = tok[0];
      std::string_view value = tok.size() > 1 ? tok[1] : std::string_view{};
      LwObject* obj = open && !scene.objects.empty() ? &scene.objects.back() : nullptr;
      if (key == "LoadObject") {
        scene.objects.emplace_back().name = object_name(value);
        open = true;
      } else if (key == "ShadowOptions") {
        open = false;
      } else if (key == "FramesPerSecond") {
        scene.fps = to_f32(value).value_or(30.0f);
      } else if (obj && key == "EndBehavior") {
        obj->end_behavior = to_u32(value).value_or(1);
      } else if (obj && key == "PolygonSize") {
        obj->polygon_size = to_f32(value);
      } else if (obj && key == "UnseenByRays") {
        obj->unseen_by_rays = true;
      } else if (obj && key == "ObjEdgeColor") {
        obj->edge_color[0] = to_u16(value).value_or(0);
        obj->edge_color[1] = tok.size() > 2 ? to_u16(tok[2]).value_or(0) : 0;
      } else if (obj && key == "ObjectMotion") {
        if (value == "(unnamed)") {
          auto m = inline_motion(lines, i);
          if (!m) return std::unexpected(std::move(m.error()));
          obj->motion.value = LwMotion::Inline{std::move(m->first)};
          next = m->second;
        } else {
          obj->motion.value = LwMotion::File{decode(value)};
        }
      }
    }
    i = next;
  }
  return scene;
}

}  // namespace kelv_data::lightwave
