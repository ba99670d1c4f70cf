/*
 * Decodes a Smacker stream one frame at a time into palette indexes, a palette and 16-bit samples.
 * Smk::open checks the head and builds four Huffman trees that serve the whole stream, leaving the
 * file at the first frame. Each decode_frame call then reads the next frame's bytes and
 * decode_body works through them in fixed order: palette, audio, video. Pixels and palette carry
 * over between frames, so frames must be decoded in sequence. Bit reading never fails by itself:
 * an overrun yields zeros and stays visible in the BitReader, and the decoders turn it into an
 * error at their checkpoints.
 */
#include "kelv-data/smk.hpp"

#include <sys/types.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelv_data::smk {
namespace {

constexpr size_t HEAD_LEN = 104;
constexpr size_t H_WIDTH = 4, H_HEIGHT = 8, H_FRAMES = 12, H_RATE = 16, H_FLAGS = 20;
constexpr size_t H_TREE_SIZE = 52, H_AUDIO_RATES = 72;

constexpr uint32_t RATE_MASK = 0x00ffffff;
constexpr uint32_t AUDIO_OTHER_CODEC = (1u << 26) | (1u << 27);
constexpr uint32_t AUDIO_STEREO = 1u << 28;
constexpr uint32_t AUDIO_16BIT = 1u << 29;
constexpr uint32_t AUDIO_PRESENT = 1u << 30;
constexpr uint32_t AUDIO_COMPRESSED = 1u << 31;

constexpr uint8_t TYPE_PALETTE = 1;

// Blocks covered by one block-type value, indexed by its bits 2-7.
constexpr std::array<uint32_t, 64> RUN_LENGTHS = [] {
  std::array<uint32_t, 64> t{};
  for (uint32_t i = 0; i < 59; ++i) t[i] = i + 1;
  t[59] = 128;
  t[60] = 256;
  t[61] = 512;
  t[62] = 1024;
  t[63] = 2048;
  return t;
}();

enum BlockType : uint32_t { MONO = 0, FULL = 1, UNCHANGED = 2, SOLID = 3 };

// An errno of 0 would print as a success message, so EIO stands in for it.
std::string io_error(int e) {
  return fmt::format("smk: {}", std::strerror(e ? e : EIO));
}

// Reads exactly n bytes; a stream that ends first fails like a short read.
Result<void> read_exact(std::FILE* f, uint8_t* out, size_t n) {
  size_t got = n ? std::fread(out, 1, n, f) : 0;
  if (got == n) return {};
  if (std::ferror(f)) return std::unexpected(io_error(errno));
  return std::unexpected(std::string("smk: failed to fill whole buffer"));
}

// Reads exactly n bytes into out (resized to n), a chunk at a time, so a size
// claimed by a broken stream costs memory only for the bytes that exist.
Result<void> read_sized(std::FILE* f, std::vector<uint8_t>& out, uint64_t n) {
  constexpr uint64_t CHUNK = 1 << 20;
  out.clear();
  while (out.size() < n) {
    size_t at = out.size();
    size_t len = static_cast<size_t>(std::min<uint64_t>(CHUNK, n - at));
    out.resize(at + len);
    if (auto r = read_exact(f, out.data() + at, len); !r) return r;
  }
  return {};
}

uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// A 6-bit palette component widened to 8 bits: 63 gives 255.
uint8_t widen(uint8_t v) {
  v &= 0x3f;
  return static_cast<uint8_t>(v * 4 + v / 16);
}

// Rewrites the palette from runs until all 256 entries are accounted for. The scan starts at byte
// 1 because byte 0 is the record's length, already used by decode_body. A failure partway leaves
// the entries written so far in pal.
Result<void> apply_palette(Bytes rec, std::array<uint8_t, 768>& pal) {
  // Copies must read the previous frame's colours; reading from pal would pick up entries this
  // record has already replaced.
  const std::array<uint8_t, 768> old = pal;
  auto early = [] { return std::unexpected(std::string("palette record ends early")); };
  size_t idx = 0, p = 1;
  while (idx < 256) {
    if (p >= rec.size()) return early();
    uint8_t b = rec[p++];
    if (b & 0x80) {
      // Skipped entries keep their colours: 0x83 skips 4.
      size_t n = (b & 0x7f) + 1;
      if (idx + n > 256) return std::unexpected(std::string("palette skip out of range"));
      idx += n;
    } else if (b >= 0x40) {
      // 0x41 followed by 10 copies old entries 10 and 11 to idx and idx + 1.
      size_t n = (b & 0x3f) + 1;
      if (p >= rec.size()) return early();
      size_t src = rec[p++];
      if (src + n > 256 || idx + n > 256)
        return std::unexpected(std::string("palette copy out of range"));
      std::memcpy(&pal[idx * 3], &old[src * 3], n * 3);
      idx += n;
    } else {
      // b is itself the red component, so only two more bytes are needed.
      if (p + 2 > rec.size()) return early();
      pal[idx * 3] = widen(b);
      pal[idx * 3 + 1] = widen(rec[p]);
      pal[idx * 3 + 2] = widen(rec[p + 1]);
      p += 2;
      ++idx;
    }
  }
  return {};
}

// Both widths end up as signed 16-bit samples. 8-bit input is unsigned around 128, so 128 becomes
// 0 and 0 becomes -32768. An odd last byte of 16-bit data is ignored.
void append_raw(Bytes data, const AudioTrack& t, std::vector<int16_t>& out) {
  if (t.bits == 16) {
    for (size_t i = 0; i + 1 < data.size(); i += 2)
      out.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    for (uint8_t b : data) out.push_back(static_cast<int16_t>((int(b) - 128) * 256));
  }
}

// Compressed audio record: u32 unpacked size in bytes, then bits: presence,
// stereo, 16-bit, one small tree per channel and byte, the channels' first
// values (last channel first), then per sample and channel a delta code.
Result<void> append_packed(uint32_t track, Bytes data, const AudioTrack& t,
                           std::vector<int16_t>& out) {
  auto unpacked = bytes::u32_at(data, 0);
  if (!unpacked) return std::unexpected(std::move(unpacked.error()));
  if (*unpacked > MAX_BLOCK)
    return std::unexpected(fmt::format("audio record unpacks to {} bytes", *unpacked));
  BitReader r(data.subspan(4));
  auto early = [] { return std::unexpected(std::string("audio data ends early")); };
  bool present = r.bit();
  // Must come before the test of present: a record with no bits reads as 0 and would otherwise
  // pass as a silent one.
  if (r.overrun()) return early();
  if (!present) return {};
  bool stereo = r.bit();
  bool wide = r.bit();
  // The two bits decide how many trees follow and how samples are laid out, so they have to agree
  // with the track the caller will play.
  if (stereo != (t.channels == 2) || wide != (t.bits == 16))
    return std::unexpected(
        fmt::format("audio record format differs from the header of track {}", track));
  size_t channels = stereo ? 2 : 1;
  size_t per_channel = wide ? 2 : 1;
  // Tree c * per_channel serves channel c's low byte, and the one after it the high byte when
  // samples are 16-bit.
  std::vector<HuffTree> trees = build_trees(r, channels * per_channel);
  std::array<uint32_t, 2> value{};
  for (size_t c = channels; c-- > 0;) {
    if (wide) {
      uint32_t v = r.bits(16);
      // 16-bit first values are stored high byte first, while bits() puts the first byte read
      // lowest, hence the swap: 0x3412 becomes 0x1234.
      value[c] = ((v & 0xff) << 8) | (v >> 8);
    } else {
      value[c] = r.bits(8);
    }
  }
  if (r.overrun()) return early();
  auto push = [&](uint32_t v) {
    out.push_back(wide ? static_cast<int16_t>(static_cast<uint16_t>(v))
                       : static_cast<int16_t>((int(v) - 128) * 256));
  };
  for (size_t c = 0; c < channels; ++c) push(value[c]);
  // Counts samples over all channels together, and the first values pushed above are part of it.
  // 4096 bytes of 16-bit stereo make 2048 samples, 1024 per channel.
  uint64_t target = wide ? *unpacked / 2 : *unpacked;
  uint64_t appended = channels;
  const uint32_t mask = wide ? 0xffff : 0xff;
  while (appended < target) {
    for (size_t c = 0; c < channels; ++c) {
      uint32_t delta = decode_small(trees[c * per_channel], r);
      if (wide) delta |= uint32_t(decode_small(trees[c * per_channel + 1], r)) << 8;
      // Deltas wrap at the sample width, which is how a sum can go down: in 8 bits, 250 + 10 gives
      // 4.
      value[c] = (value[c] + delta) & mask;
      push(value[c]);
    }
    appended += channels;
    // Checked once per round, so a truncated record stops here and does not run on to target with
    // zero bits.
    if (r.overrun()) return early();
  }
  return {};
}

HuffNode leaf(uint16_t v) {
  return HuffNode{.kind = HuffNode::Kind::Leaf, .value = v, .child = {}};
}

}  // namespace

// Numbers the nodes in the order their bits arrive. The bits 1, 0, 0 give a branch at 0 with its
// bit-0 leaf at 1 and its bit-1 leaf at 2. An explicit stack keeps a deep tree from exhausting the
// call stack.
HuffTree build_tree(BitReader& r, const LeafReader& read_leaf) {
  constexpr uint32_t ROOT = UINT32_MAX;
  HuffTree t;
  // Child slots still to fill, as (parent, side); the top is filled next, so
  // pushing side 1 before side 0 yields the bit-0 subtree first.
  std::vector<std::pair<uint32_t, uint32_t>> pending{{ROOT, 0}};
  while (!pending.empty()) {
    auto [parent, side] = pending.back();
    pending.pop_back();
    uint32_t idx = static_cast<uint32_t>(t.nodes.size());
    // Links are indexes, since push_back may move the nodes. A child always has a higher index
    // than its parent, so a walk cannot loop.
    if (parent != ROOT) t.nodes[parent].child[side] = idx;
    // Open slots are still filled with leaves after an overrun or at the cap, so each branch ends
    // up with two valid children and the loop terminates.
    if (r.overrun() || t.nodes.size() > MAX_TREE_NODES) {
      t.nodes.push_back(leaf(0));
    } else if (r.bit()) {
      t.nodes.push_back(HuffNode{.kind = HuffNode::Kind::Branch, .value = 0, .child = {}});
      pending.push_back({idx, 1});
      pending.push_back({idx, 0});
    } else {
      HuffNode n = read_leaf(r);
      t.nodes.push_back(n);
    }
  }
  return t;
}

HuffTree read_small_tree(BitReader& r) {
  // An absent tree takes just this one bit; there is no closing bit to skip.
  if (!r.bit()) return HuffTree{.nodes = {leaf(0)}, .recent = {}};
  HuffTree t = build_tree(r, [](BitReader& br) { return leaf(static_cast<uint16_t>(br.bits(8))); });
  r.bit();  // closing bit
  return t;
}

HuffTree read_big_tree(BitReader& r) {
  if (!r.bit()) return HuffTree{.nodes = {leaf(0)}, .recent = {}};
  HuffTree low = read_small_tree(r);
  HuffTree high = read_small_tree(r);
  // The escapes lie between the byte trees and the nodes, and must be known before the first leaf
  // is read.
  std::array<uint16_t, 3> escape;
  for (auto& e : escape) e = static_cast<uint16_t>(r.bits(16));
  // Each leaf is coded as two bytes through the small trees, low byte first. A value equal to an
  // escape becomes a reference: with escape[1] = 0x1234, a leaf 0x1234 stands for recent[1] at
  // decoding time. If escapes are equal, the lowest k wins.
  HuffTree t = build_tree(r, [&](BitReader& br) {
    uint16_t lo = decode_small(low, br);
    uint16_t v = static_cast<uint16_t>(lo | (decode_small(high, br) << 8));
    for (uint16_t k = 0; k < 3; ++k)
      if (v == escape[k]) return HuffNode{.kind = HuffNode::Kind::Recent, .value = k, .child = {}};
    return leaf(v);
  });
  r.bit();  // closing bit
  return t;
}

std::vector<HuffTree> build_trees(BitReader& r, size_t n) {
  std::vector<HuffTree> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(read_small_tree(r));
  return out;
}

namespace {
// The leaf reached from the root. Once the reader has overrun, the walk stops
// at the branch it is on (decoded as 0): every caller fails on the overrun,
// and a deep tree fed with endless 0 bits would only waste time.
const HuffNode& walk(const HuffTree& t, BitReader& r) {
  static const HuffNode zero{};  // a tree with no nodes decodes as the absent tree
  if (t.nodes.empty()) return zero;
  const HuffNode* n = &t.nodes[0];
  while (n->kind == HuffNode::Kind::Branch && !r.overrun()) n = &t.nodes[n->child[r.bit()]];
  return *n;
}
}  // namespace

uint8_t decode_small(const HuffTree& t, BitReader& r) {
  const HuffNode& n = walk(t, r);
  // A walk cut short by an overrun ends on a branch, which gives 0 here.
  return n.kind == HuffNode::Kind::Leaf ? static_cast<uint8_t>(n.value) : 0;
}

uint16_t decode_big(HuffTree& t, BitReader& r) {
  const HuffNode& n = walk(t, r);
  uint16_t v = 0;
  if (n.kind == HuffNode::Kind::Leaf)
    v = n.value;
  else if (n.kind == HuffNode::Kind::Recent)
    v = t.recent[n.value];
  // v is already a copy, so the shift cannot disturb it. With recent {5, 7, 9}, a reference to
  // entry 2 yields 9 and leaves {9, 5, 7}. Repeating the newest value changes nothing.
  if (v != t.recent[0]) {
    t.recent[2] = t.recent[1];
    t.recent[1] = t.recent[0];
    t.recent[0] = v;
  }
  return v;
}

Result<std::vector<uint32_t>> frame_sizes(Bytes table, uint64_t count) {
  return bytes::read_list(count, [&](uint64_t i) -> Result<uint32_t> {
    auto v = bytes::u32_at(table, 4 * i);
    if (!v) return std::unexpected(std::move(v.error()));
    return *v & ~3u;
  });
}

Result<Smk> Smk::open(File file) {
  std::FILE* f = file.get();
  // Asking for the position and seeking back to it moves nothing, but fails on a stream that
  // cannot seek, such as a pipe.
  off_t start = ::ftello(f);
  if (start < 0 || ::fseeko(f, start, SEEK_SET) != 0) return std::unexpected(io_error(errno));
  std::array<uint8_t, HEAD_LEN> head;
  if (auto r = read_exact(f, head.data(), HEAD_LEN); !r) return std::unexpected(r.error());

  if (std::memcmp(head.data(), "SMK4", 4) == 0)
    return std::unexpected(std::string("smk: SMK4 is not supported"));
  if (std::memcmp(head.data(), "SMK2", 4) != 0)
    return std::unexpected(std::string("smk: not a Smacker file"));
  uint32_t flags = le32(&head[H_FLAGS]);
  if (flags != 0)
    return std::unexpected(
        fmt::format("smk: header flags {:#x} (ring frame / Y scaling) are not supported", flags));
  uint32_t width = le32(&head[H_WIDTH]), height = le32(&head[H_HEIGHT]);
  auto bad_side = [](uint32_t s) { return s == 0 || s % 4 != 0 || s > MAX_SIDE; };
  if (bad_side(width) || bad_side(height))
    return std::unexpected(
        fmt::format("smk: size {}x{} (multiples of 4 up to 4096 are supported)", width, height));
  uint32_t frames = le32(&head[H_FRAMES]);
  if (frames > MAX_FRAMES) return std::unexpected(fmt::format("smk: {} frames", frames));

  Smk s;
  s.width = width;
  s.height = height;
  s.frame_count = frames;
  int32_t rate = static_cast<int32_t>(le32(&head[H_RATE]));
  // Rate 40 gives 40000 us and rate -6667 gives 66670 us. Negating in 64 bits keeps the lowest
  // int32_t from overflowing.
  s.frame_us = rate > 0 ? uint64_t(rate) * 1000 : rate < 0 ? uint64_t(-int64_t(rate)) * 10 : 100000;
  uint32_t tree_size = le32(&head[H_TREE_SIZE]);
  for (uint32_t t = 0; t < TRACKS; ++t) {
    uint32_t w = le32(&head[H_AUDIO_RATES + 4 * t]);
    // A track is left undeclared only if both its present bit and its rate are zero.
    if (!(w & AUDIO_PRESENT) && !(w & RATE_MASK)) continue;
    if (w & AUDIO_OTHER_CODEC)
      return std::unexpected(
          fmt::format("smk: audio track {} uses Bink audio (flags {:#x})", t, w >> 24));
    s.tracks[t] = AudioTrack{.rate = w & RATE_MASK,
                             .channels = (w & AUDIO_STEREO) ? 2u : 1u,
                             .bits = (w & AUDIO_16BIT) ? 16u : 8u,
                             .compressed = (w & AUDIO_COMPRESSED) != 0};
  }

  std::vector<uint8_t> table;
  // Five bytes per frame: first all the 4-byte sizes, then all the type bytes.
  if (auto r = read_sized(f, table, uint64_t(frames) * 5); !r) return std::unexpected(r.error());
  s.frame_sizes =
      *smk::frame_sizes(table, frames);  // the table holds exactly 4 x frames bytes first
  s.frame_types.assign(table.begin() + 4 * uint64_t(frames), table.end());

  if (tree_size > MAX_BLOCK)
    return std::unexpected(fmt::format("smk: tree block of {} bytes", tree_size));
  std::vector<uint8_t> trees;
  if (auto r = read_sized(f, trees, tree_size); !r) return std::unexpected(r.error());
  BitReader br(trees);
  // The trees are packed without padding, so this order is fixed by the stream; each read starts
  // at the bit where the last one stopped.
  s.mmap_tree = read_big_tree(br);
  s.mclr_tree = read_big_tree(br);
  s.full_tree = read_big_tree(br);
  s.type_tree = read_big_tree(br);
  // One check covers all four trees because the reader's position only grows.
  if (br.overrun()) return std::unexpected(std::string("smk: tree block ends early"));

  // The first frame may contain UNCHANGED blocks, which then show index 0.
  s.pixels.assign(uint64_t(width) * height, 0);
  // Until this move the parameter owns the file, so each earlier return closes it.
  s.file_ = std::move(file);
  return s;
}

Result<FrameResult> Smk::decode_frame() {
  if (current == frame_count) return FrameResult::NoneLeft;
  uint32_t size = frame_sizes[current];
  if (size > MAX_BLOCK)
    return std::unexpected(fmt::format("smk: frame {} of {} bytes", current, size));
  auto r = read_sized(file_.get(), buf_, size);
  if (r) r = decode_body(current, buf_);
  if (!r) return std::unexpected(fmt::format("frame {}: {}", current, r.error()));
  // Reached only on success. The frame's bytes have been consumed in full, so the file stands at
  // the next frame.
  ++current;
  return FrameResult::Decoded;
}

Result<void> Smk::decode_body(uint32_t index, Bytes frame) {
  uint8_t type = frame_types[index];
  uint64_t off = 0;
  if (type & TYPE_PALETTE) {
    if (frame.empty()) return std::unexpected(std::string("empty frame"));
    // The first byte gives the record's length in units of 4 bytes, itself included: 5 means 20
    // bytes.
    auto rec = bytes::slice_at(frame, 0, uint64_t(frame[0]) * 4);
    if (!rec) return std::unexpected(std::move(rec.error()));
    if (auto p = apply_palette(*rec, palette); !p) return p;
    off = rec->size();
  }
  // Clears all tracks, so one without a record in this frame ends up empty and does not repeat old
  // samples.
  for (auto& a : audio) a.clear();
  for (uint32_t t = 0; t < TRACKS; ++t) {
    if (!(type & (2u << t))) continue;
    auto len = bytes::u32_at(frame, off);
    if (!len) return std::unexpected(std::move(len.error()));
    // The length counts its own 4 bytes; a smaller value would make the subtraction below wrap.
    if (*len < 4) return std::unexpected(fmt::format("audio record {} of {} bytes", t, *len));
    auto data = bytes::slice_at(frame, off + 4, *len - 4);
    if (!data) return std::unexpected(std::move(data.error()));
    if (!tracks[t])
      return std::unexpected(
          fmt::format("audio record for track {}, which the header does not declare", t));
    if (tracks[t]->compressed) {
      if (auto a = append_packed(t, *data, *tracks[t], audio[t]); !a) return a;
    } else {
      append_raw(*data, *tracks[t], audio[t]);
    }
    off += *len;
  }
  // off cannot exceed the frame size, as each record added to it was sliced from the frame first.
  return decode_video(frame.subspan(off));
}

Result<void> Smk::decode_video(Bytes data) {
  // Recent values belong to one frame; the nodes stay as open built them.
  for (HuffTree* t : {&mmap_tree, &mclr_tree, &full_tree, &type_tree}) t->recent = {};
  BitReader r(data);
  const uint64_t bw = width / 4, total = bw * (height / 4);
  uint64_t block = 0;
  while (block < total && !r.overrun()) {
    // One word describes a run of blocks: bits 0-1 the kind, bits 2-7 the run length index, bits
    // 8-15 the colour for SOLID. 0x2A07 means two solid blocks of colour 0x2A.
    uint16_t v = decode_big(type_tree, r);
    // The clamp keeps a run that reaches past the last block inside pixels.
    uint64_t run = std::min<uint64_t>(RUN_LENGTHS[(v >> 2) & 0x3f], total - block);
    uint32_t kind = v & 3;
    uint8_t solid = static_cast<uint8_t>(v >> 8);
    for (uint64_t end = block + run; block < end; ++block) {
      // Blocks go left to right, then down. At width 16, block 5 is in row 1, column 1, so it
      // starts at 4 * 16 + 4 = 68.
      uint8_t* px = pixels.data() + (block / bw) * 4 * width + (block % bw) * 4;
      if (kind == MONO) {
        // Colours come before the map in the stream. Map bit y * 4 + x picks the high colour byte
        // when set, so a map of 1 puts it in the top left pixel only.
        uint16_t colours = decode_big(mclr_tree, r);
        uint16_t map = decode_big(mmap_tree, r);
        uint8_t c[2] = {static_cast<uint8_t>(colours), static_cast<uint8_t>(colours >> 8)};
        for (int y = 0; y < 4; ++y, px += width)
          for (int x = 0; x < 4; ++x) px[x] = c[(map >> (y * 4 + x)) & 1];
      } else if (kind == FULL) {
        for (int y = 0; y < 4; ++y, px += width) {
          // Each row stores its right-hand pair of pixels first.
          uint16_t right = decode_big(full_tree, r);
          uint16_t left = decode_big(full_tree, r);
          px[2] = static_cast<uint8_t>(right);
          px[3] = static_cast<uint8_t>(right >> 8);
          px[0] = static_cast<uint8_t>(left);
          px[1] = static_cast<uint8_t>(left >> 8);
        }
      } else if (kind == SOLID) {
        for (int y = 0; y < 4; ++y, px += width) std::memset(px, solid, 4);
      }
      // A reader past its data means the frame fails; stop spending time on it.
      if (r.overrun()) break;
    }
  }
  // Blocks are written in place, so on this failure pixels already holds part of the new frame.
  if (r.overrun()) return std::unexpected(std::string("video data ends early"));
  return {};
}

}  // namespace kelv_data::smk
