#pragma once
// Smacker video, version 2 ("SMK2"), without ring frames or Y scaling.
//
// Stream head (little-endian):
//   0    4      "SMK2"
//   4    u32    width   } 4..4096, multiples of 4
//   8    u32    height  }
//   12   u32    frame count, at most 1048576
//   16   i32    frame rate: > 0 ms per frame, < 0 units of 10 us, 0 = 100 ms
//   20   u32    header flags, must be 0
//   24   7 x u32 audio sizes (not read)
//   52   u32    tree block size, at most 64 MiB
//   56   4 x u32 tree table sizes (not read)
//   72   7 x u32 audio rate words, one per track:
//                bits 0-23 rate, 26/27 other codec (refused), 28 stereo,
//                29 16-bit, 30 present, 31 compressed
//   100  u32    reserved
//   104  u32 x frame count  frame sizes; the low two bits are flags (cleared)
//        u8 x frame count   frame types; bit 0 palette, bit 1 + t audio track t
//        tree block         the block-map, block-colour, full-block and
//                           block-type trees, bit-packed
//        frames             back to back, each of its listed size
// A frame: the palette record (type bit 0), one audio record per track whose
// type bit is set, in track order, then the video data to the frame's end.
//
// Bits are taken from the least significant bit of each byte upwards.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::smk {

inline constexpr uint32_t MAX_SIDE = 4096;
inline constexpr uint32_t MAX_FRAMES = 1048576;
// Cap of the tree block, a frame and an audio record's unpacked size.
inline constexpr uint64_t MAX_BLOCK = 64ull << 20;
// Nodes of one tree beyond which every further node is a leaf of value 0.
inline constexpr uint64_t MAX_TREE_NODES = 0x20000;
inline constexpr size_t TRACKS = 7;

// Bits of a byte span, least significant bit of each byte first. Reading past
// the last byte yields 0 bits and still advances the position, so an overrun
// shows as position() > 8 * size.
class BitReader {
 public:
  explicit BitReader(Bytes data) : data_(data), end_(uint64_t(data.size()) * 8) {}

  uint32_t bit() {
    uint64_t p = pos_++;
    if (p >= end_) return 0;
    return (data_[p >> 3] >> (p & 7)) & 1;
  }
  // n bits (n <= 32), the first bit read becoming bit 0 of the result.
  uint32_t bits(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= bit() << i;
    return v;
  }
  bool overrun() const { return pos_ > end_; }
  uint64_t position() const { return pos_; }

 private:
  Bytes data_;
  uint64_t end_;
  uint64_t pos_ = 0;
};

// A node of a Huffman tree: a branch with the positions of its two children,
// a leaf with a value, or (big trees) a reference to one of the recent values.
struct HuffNode {
  enum class Kind : uint8_t { Branch, Leaf, Recent };
  Kind kind = Kind::Leaf;
  uint16_t value = 0;               // Leaf: the value; Recent: which recent value (0..2)
  std::array<uint32_t, 2> child{};  // Branch: children for bit 0 and bit 1
};

// Nodes in code order, the root first. recent holds the three last distinct
// values a big tree decoded in the current frame.
struct HuffTree {
  std::vector<HuffNode> nodes;
  std::array<uint16_t, 3> recent{};
};

// Reads the leaf of a node being built (the node's bit has been read).
using LeafReader = std::function<HuffNode(BitReader&)>;

// The nodes that follow in r (1 = branch, bit-0 subtree then bit-1 subtree;
// 0 = leaf read by leaf), built with an explicit stack. Once r has overrun or
// the tree holds more than MAX_TREE_NODES nodes, every further node is a
// leaf of value 0 read from no bits.
HuffTree build_tree(BitReader& r, const LeafReader& leaf);
// Presence bit; nodes with 8-bit leaves; closing bit. Absent: one leaf 0.
HuffTree read_small_tree(BitReader& r);
// Presence bit; low-byte and high-byte small trees; three 16-bit escapes; the
// nodes; closing bit. A leaf equal to escape k refers to recent value k.
HuffTree read_big_tree(BitReader& r);
// n small trees, one after the other.
std::vector<HuffTree> build_trees(BitReader& r, size_t n);

// Walk from the root with the bits of r. A leaf root reads no bits.
uint8_t decode_small(const HuffTree& t, BitReader& r);
// As decode_small, resolving recent references and updating the recent values.
uint16_t decode_big(HuffTree& t, BitReader& r);

// The frame size list (count u32 values) with the two flag bits cleared.
Result<std::vector<uint32_t>> frame_sizes(Bytes table, uint64_t count);

struct AudioTrack {
  uint32_t rate = 0;      // samples per second
  uint32_t channels = 1;  // 1 or 2
  uint32_t bits = 8;      // 8 or 16
  bool compressed = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

enum class FrameResult { Decoded, NoneLeft };

// An open stream, decoding one frame after the other from its file.
class Smk {
 public:
  // Reads the head, frame table and trees from file, starting at its current
  // position. The stream owns the file; on failure it is closed.
  static Result<Smk> open(File file);

  // Decodes the next frame into pixels, palette and audio. After the last
  // frame answers NoneLeft and changes nothing. On failure current stays.
  Result<FrameResult> decode_frame();

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frame_count = 0;
  uint64_t frame_us = 0;  // microseconds per frame
  uint32_t current = 0;   // index of the next frame to decode
  std::vector<uint32_t> frame_sizes;
  std::vector<uint8_t> frame_types;
  HuffTree mmap_tree, mclr_tree, full_tree, type_tree;
  std::array<std::optional<AudioTrack>, TRACKS> tracks;

  // Frame state read by the caller after each decoded frame.
  std::vector<uint8_t> pixels;                     // width x height palette indexes, row by row
  std::array<uint8_t, 256 * 3> palette{};          // red, green, blue per entry
  std::array<std::vector<int16_t>, TRACKS> audio;  // this frame's samples, channels interleaved

 private:
  Result<void> decode_body(uint32_t index, Bytes frame);
  Result<void> decode_video(Bytes data);

  File file_;
  std::vector<uint8_t> buf_;  // the frame being decoded, reused
};

}  // namespace kelv_data::smk
