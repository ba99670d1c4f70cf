#pragma once
// Writes small Smacker (version 2) streams for tests: bit-packed Huffman
// trees over chosen leaves, video data coded with them, palette records,
// raw and delta-coded audio records, and the stream head with its frame table.
//
// Trees are either balanced over the leaves given, so every code is short and
// the expected decoder output is easy to state, or Huffman trees built from
// the counts of the values a stream codes, as an encoder makes them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kelv_test::smk {

// Bits packed from the least significant bit of each byte upwards.
class BitWriter {
 public:
  void bit(uint32_t b);
  // The low n bits of v, bit 0 first.
  void bits(uint32_t v, unsigned n);
  uint64_t size_bits() const { return nbits_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t nbits_ = 0;
};

// A prefix code: len bits, the first one in bit 0.
struct Code {
  uint32_t bits = 0;
  unsigned len = 0;
};

// A small tree over distinct byte values (none: the absent tree, which
// decodes everything as 0 from no bits).
std::map<uint8_t, Code> write_small_tree(BitWriter& w, const std::vector<uint8_t>& leaves);

// A big tree over distinct 16-bit leaves. Leaves equal to an escape value
// decode as references to the recent values; by default the escapes are three
// values that are not leaves, so every leaf decodes as itself.
std::map<uint16_t, Code> write_big_tree(
    BitWriter& w, const std::vector<uint16_t>& leaves,
    std::optional<std::array<uint16_t, 3>> escapes = std::nullopt);

// Huffman trees from value counts (ties broken by value, so the same counts
// give the same tree). A big tree over a single value gets a second leaf of
// count 0, so that its one code still has a bit.
using Counts8 = std::map<uint8_t, uint64_t>;
using Counts16 = std::map<uint16_t, uint64_t>;
std::map<uint8_t, Code> write_small_huffman(BitWriter& w, const Counts8& counts);
std::map<uint16_t, Code> write_big_huffman(BitWriter& w, const Counts16& counts);

// The tree table size the head lists for a big tree: four bytes for each of
// its nodes (2 x leaves - 1) and its three recent-value slots (0 for the
// absent tree). Other players size their tree tables by it.
uint32_t tree_table_size(size_t leaves);

void put_code(BitWriter& w, const Code& c);

struct VideoLeaves {
  std::vector<uint16_t> mmap, mclr, full, type;
};
struct VideoCounts {
  Counts16 mmap, mclr, full, type;
};
struct VideoCodes {
  std::map<uint16_t, Code> mmap, mclr, full, type;
  std::array<uint32_t, 4> table_sizes{};  // for Stream::tree_table_sizes
};

// The tree block: block-map, block-colour, full-block and block-type trees,
// balanced over the leaves or Huffman trees of the counts.
std::vector<uint8_t> tree_block(const VideoLeaves& leaves, VideoCodes* codes = nullptr);
std::vector<uint8_t> huffman_tree_block(const VideoCounts& counts, VideoCodes* codes = nullptr);

// Video data: values coded with the trees, in the order the decoder reads them.
class VideoWriter {
 public:
  explicit VideoWriter(const VideoCodes& codes) : codes_(codes) {}
  VideoWriter& type(uint16_t v) { return put(codes_.type, v); }
  VideoWriter& mclr(uint16_t v) { return put(codes_.mclr, v); }
  VideoWriter& mmap(uint16_t v) { return put(codes_.mmap, v); }
  VideoWriter& full(uint16_t v) { return put(codes_.full, v); }
  std::vector<uint8_t> bytes() const { return w_.bytes(); }

 private:
  VideoWriter& put(const std::map<uint16_t, Code>& m, uint16_t v);
  const VideoCodes& codes_;
  BitWriter w_;
};

// A block-type value: kind (0 mono, 1 full, 2 unchanged, 3 solid), the index
// into the run length table, and the data byte (the colour of solid blocks).
inline uint16_t block_type(uint32_t kind, uint32_t run_index, uint32_t data = 0) {
  return static_cast<uint16_t>(kind | (run_index << 2) | (data << 8));
}

// Every distinct full-block value (pixel pair) of the images.
std::vector<uint16_t> full_leaves(const std::vector<std::vector<uint8_t>>& images);
// The image coded as full blocks, one block per block-type value.
std::vector<uint8_t> full_frame_video(const VideoCodes& codes, const std::vector<uint8_t>& image,
                                      uint32_t width, uint32_t height);

// A palette record: the length byte (records are 4-byte units) and commands,
// zero padded to the length.
std::vector<uint8_t> palette_record(const std::vector<uint8_t>& commands);
// Commands setting all 256 entries to 6-bit colours.
std::vector<uint8_t> palette_commands(const std::array<std::array<uint8_t, 3>, 256>& colours);

// An audio record: its u32 length (data + 4) and the data.
std::vector<uint8_t> audio_record(const std::vector<uint8_t>& data);
// Delta-coded audio data of interleaved samples: 16-bit values as stored
// (two's complement), 8-bit values 0..255. samples.size() is a multiple of channels.
std::vector<uint8_t> packed_audio(const std::vector<uint16_t>& samples, unsigned channels,
                                  unsigned bits);

inline uint32_t audio_rate_word(uint32_t rate, unsigned channels, unsigned bits, bool compressed) {
  return rate | (1u << 30) | (channels == 2 ? 1u << 28 : 0) | (bits == 16 ? 1u << 29 : 0) |
         (compressed ? 1u << 31 : 0);
}

struct Frame {
  Frame(uint8_t type, std::vector<uint8_t> body, uint32_t size_flags = 0,
        std::optional<uint32_t> listed_size = {})
      : type(type), body(std::move(body)), size_flags(size_flags), listed_size(listed_size) {}
  uint8_t type = 0;           // bit 0 palette, bit 1 + t audio track t
  std::vector<uint8_t> body;  // zero padded to a multiple of 4 bytes
  uint32_t size_flags = 0;    // ORed into the listed size's low two bits
  std::optional<uint32_t> listed_size;
};

struct Stream {
  std::array<char, 4> signature{'S', 'M', 'K', '2'};
  uint32_t width = 8;
  uint32_t height = 8;
  std::optional<uint32_t> frame_count;  // defaults to frames.size()
  int32_t rate = 40;
  uint32_t flags = 0;
  std::array<uint32_t, 7> audio_rates{};
  std::vector<uint8_t> trees;
  std::optional<uint32_t> tree_size;           // defaults to trees.size()
  std::array<uint32_t, 4> tree_table_sizes{};  // mmap, mclr, full, type
  std::vector<Frame> frames;

  std::vector<uint8_t> bytes() const;
};

// Frames holding video data only, coded as full blocks of each image; the tree
// block covers every image.
Stream full_block_movie(uint32_t width, uint32_t height,
                        const std::vector<std::vector<uint8_t>>& images);

}  // namespace kelv_test::smk
