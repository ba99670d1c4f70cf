/*
 * Encodes test streams from the bit level up to the whole file image. BitWriter packs single bits;
 * the tree writers use it to store a tree and return a map from each leaf to its code, and the
 * video and audio writers then look values up in these maps. A value can therefore be coded only
 * after a tree containing it has been written, and with the codes of that same tree. Stream::bytes
 * finally joins the head, frame table, trees and padded frame bodies, and full_block_movie runs
 * the whole path for a set of images.
 */
#include "support/smk_writer.hpp"

#include <algorithm>
#include <functional>
#include <queue>
#include <set>
#include <stdexcept>

namespace kelv_test::smk {
namespace {

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes a balanced tree over leaves[lo, hi) in pre-order and records each
// leaf's code. payload writes a leaf's value after its 0 bit.
template <typename T>
void write_nodes(BitWriter& w, const std::vector<T>& leaves, size_t lo, size_t hi, Code prefix,
                 std::map<T, Code>& codes, const std::function<void(T)>& payload) {
  // The range must hold at least one leaf, as an empty one would never reach this end of the
  // recursion; callers send empty sets through the absent tree instead.
  if (hi - lo == 1) {
    w.bit(0);
    payload(leaves[lo]);
    codes[leaves[lo]] = prefix;
    return;
  }
  w.bit(1);
  // With an odd count the right half gets the extra leaf. Three leaves get the paths 0, 10 and 11,
  // held as bits 0, 1 and 3 because the first step sits in bit 0.
  size_t mid = lo + (hi - lo) / 2;
  write_nodes(w, leaves, lo, mid, Code{prefix.bits, prefix.len + 1}, codes, payload);
  write_nodes(w, leaves, mid, hi, Code{prefix.bits | (1u << prefix.len), prefix.len + 1}, codes,
              payload);
}

// Builds the Huffman tree of the counts and writes it in pre-order as
// write_nodes does; each leaf's code is recorded.
template <typename T>
void write_huffman_nodes(BitWriter& w, const std::map<T, uint64_t>& counts,
                         std::map<T, Code>& codes, const std::function<void(T)>& payload) {
  // A negative left marks a leaf; inner nodes have both children set and leave value unused.
  struct Node {
    int left = -1, right = -1;
    T value{};
  };
  std::vector<Node> nodes;
  // (weight, creation order): equal weights take the earlier node first.
  using Item = std::pair<uint64_t, size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  // The map iterates in value order, so a leaf's index, and with it the order among equal weights,
  // follows its value.
  for (const auto& [v, n] : counts) {
    queue.push({n, nodes.size()});
    nodes.push_back({-1, -1, v});
  }
  // Joins the two lightest nodes until one root is left, the lighter becoming the 0 branch. Counts
  // of 1, 1 and 5 for the values 1, 2 and 3 first join 1 and 2 into a node of weight 2, which
  // gives the paths 00, 01 and 1.
  while (queue.size() > 1) {
    const Item a = queue.top();
    queue.pop();
    const Item b = queue.top();
    queue.pop();
    queue.push({a.first + b.first, nodes.size()});
    nodes.push_back({int(a.second), int(b.second), T{}});
  }
  std::function<void(size_t, Code)> write = [&](size_t i, Code prefix) {
    const Node& n = nodes[i];
    if (n.left < 0) {
      w.bit(0);
      payload(n.value);
      codes[n.value] = prefix;
      return;
    }
    // Code keeps its path in 32 bits, and the shift by prefix.len below is defined only for
    // lengths under 32.
    if (prefix.len >= 32) throw std::logic_error("Huffman code longer than 32 bits");
    w.bit(1);
    write(size_t(n.left), Code{prefix.bits, prefix.len + 1});
    write(size_t(n.right), Code{prefix.bits | (1u << prefix.len), prefix.len + 1});
  };
  // The last node in the queue is the root. A single count skips the joining loop, so its leaf is
  // the root and has a code of length 0.
  write(queue.top().second, Code{});
}

// A tree's frame: the absent tree (one 0 bit, decoding everything as 0 from
// no bits), or a 1 bit, the nodes and the closing 0 bit.
template <typename T, typename Nodes>
std::map<T, Code> tree_frame(BitWriter& w, bool absent, Nodes&& nodes) {
  std::map<T, Code> codes;
  // The map then holds just the value 0 with an empty code, so looking up another value fails.
  if (absent) {
    w.bit(0);
    codes[0] = Code{};
    return codes;
  }
  w.bit(1);
  nodes(codes);
  w.bit(0);  // closing bit
  return codes;
}

// Returns the values sorted as well as unique. write_big_tree relies on the order for its binary
// search.
template <typename T>
std::vector<T> distinct(const std::vector<T>& v) {
  std::set<T> s(v.begin(), v.end());
  return {s.begin(), s.end()};
}

}  // namespace

void BitWriter::bit(uint32_t b) {
  // A new zero byte is opened just before its first bit, so the ninth bit starts the second byte
  // and unused high bits of the last byte stay 0.
  if (nbits_ % 8 == 0) bytes_.push_back(0);
  if (b & 1) bytes_.back() |= static_cast<uint8_t>(1u << (nbits_ % 8));
  ++nbits_;
}

void BitWriter::bits(uint32_t v, unsigned n) {
  for (unsigned i = 0; i < n; ++i) bit((v >> i) & 1);
}

void put_code(BitWriter& w, const Code& c) {
  w.bits(c.bits, c.len);
}

// A lone leaf gets a code of length 0: the tree itself tells the decoder the value, and coding it
// later adds no bits.
std::map<uint8_t, Code> write_small_tree(BitWriter& w, const std::vector<uint8_t>& leaves) {
  const auto set = distinct(leaves);
  return tree_frame<uint8_t>(w, set.empty(), [&](std::map<uint8_t, Code>& codes) {
    write_nodes<uint8_t>(w, set, 0, set.size(), Code{}, codes, [&](uint8_t v) { w.bits(v, 8); });
  });
}

std::map<uint16_t, Code> write_big_tree(BitWriter& w, const std::vector<uint16_t>& leaves,
                                        std::optional<std::array<uint16_t, 3>> escapes) {
  const auto set = distinct(leaves);
  return tree_frame<uint16_t>(w, set.empty(), [&](std::map<uint16_t, Code>& codes) {
    // Searches downwards from 0xffff: with the leaves 0xffff and 1, the escapes become 0xfffe,
    // 0xfffd and 0xfffc. Escapes passed by the caller are used as given, even when they equal
    // leaves.
    if (!escapes) {
      std::array<uint16_t, 3> e{};
      size_t found = 0;
      for (uint32_t v = 0xffff; found < 3; --v)
        if (!std::binary_search(set.begin(), set.end(), static_cast<uint16_t>(v)))
          e[found++] = static_cast<uint16_t>(v);
      escapes = e;
    }
    // Each 16-bit leaf is stored as two byte codes, so both byte trees must be in the stream
    // before the nodes. For 0x1234 the payload is the low tree's code of 0x34 followed by the high
    // tree's code of 0x12.
    std::vector<uint8_t> lows, highs;
    for (uint16_t v : set) {
      lows.push_back(static_cast<uint8_t>(v));
      highs.push_back(static_cast<uint8_t>(v >> 8));
    }
    auto low = write_small_tree(w, lows);
    auto high = write_small_tree(w, highs);
    for (uint16_t e : *escapes) w.bits(e, 16);
    write_nodes<uint16_t>(w, set, 0, set.size(), Code{}, codes, [&](uint16_t v) {
      put_code(w, low.at(static_cast<uint8_t>(v)));
      put_code(w, high.at(static_cast<uint8_t>(v >> 8)));
    });
  });
}

std::map<uint8_t, Code> write_small_huffman(BitWriter& w, const Counts8& counts) {
  return tree_frame<uint8_t>(w, counts.empty(), [&](std::map<uint8_t, Code>& codes) {
    write_huffman_nodes<uint8_t>(w, counts, codes, [&](uint8_t v) { w.bits(v, 8); });
  });
}

std::map<uint16_t, Code> write_big_huffman(BitWriter& w, const Counts16& given) {
  Counts16 counts = given;
  // The cast wraps, so a lone 0xffff is paired with 0.
  if (counts.size() == 1) counts[uint16_t(counts.begin()->first + 1)] = 0;
  return tree_frame<uint16_t>(w, counts.empty(), [&](std::map<uint16_t, Code>& codes) {
    // Escapes: the three largest values that are not leaves, so that every
    // leaf decodes as itself.
    std::array<uint16_t, 3> escapes{};
    size_t found = 0;
    for (uint32_t v = 0xffff; found < 3; --v)
      if (!counts.contains(uint16_t(v))) escapes[found++] = uint16_t(v);
    // The byte counts are sums over the leaves that share a byte. Adding a count of 0 still
    // creates the entry, which the at() lookups in the payload need for the added second leaf.
    Counts8 lows, highs;
    for (const auto& [v, n] : counts) {
      lows[uint8_t(v)] += n;
      highs[uint8_t(v >> 8)] += n;
    }
    const auto low = write_small_huffman(w, lows);
    const auto high = write_small_huffman(w, highs);
    for (uint16_t e : escapes) w.bits(e, 16);
    write_huffman_nodes<uint16_t>(w, counts, codes, [&](uint16_t v) {
      put_code(w, low.at(uint8_t(v)));
      put_code(w, high.at(uint8_t(v >> 8)));
    });
  });
}

uint32_t tree_table_size(size_t leaves) {
  // Three leaves make 5 nodes, so the size is 4 x (5 + 3) = 32 bytes.
  return leaves == 0 ? 0 : uint32_t(4 * (2 * leaves - 1 + 3));
}

std::vector<uint8_t> huffman_tree_block(const VideoCounts& counts, VideoCodes* codes) {
  BitWriter w;
  VideoCodes c;
  // The four trees follow one another in a single bit stream without alignment, so their order
  // here is part of the format, and table_sizes uses the same order.
  c.mmap = write_big_huffman(w, counts.mmap);
  c.mclr = write_big_huffman(w, counts.mclr);
  c.full = write_big_huffman(w, counts.full);
  c.type = write_big_huffman(w, counts.type);
  const Counts16* all[4] = {&counts.mmap, &counts.mclr, &counts.full, &counts.type};
  // The minimum of 2 accounts for the leaf write_big_huffman adds to a lone value; the caller's
  // counts do not contain it.
  for (size_t i = 0; i < 4; ++i)
    c.table_sizes[i] = tree_table_size(all[i]->empty() ? 0 : std::max<size_t>(all[i]->size(), 2));
  if (codes) *codes = std::move(c);
  return w.bytes();
}

std::vector<uint8_t> tree_block(const VideoLeaves& leaves, VideoCodes* codes) {
  BitWriter w;
  VideoCodes c;
  c.mmap = write_big_tree(w, leaves.mmap);
  c.mclr = write_big_tree(w, leaves.mclr);
  c.full = write_big_tree(w, leaves.full);
  c.type = write_big_tree(w, leaves.type);
  const std::vector<uint16_t>* all[4] = {&leaves.mmap, &leaves.mclr, &leaves.full, &leaves.type};
  // Repeated leaves share one node, so the size is taken from the distinct values.
  for (size_t i = 0; i < 4; ++i) c.table_sizes[i] = tree_table_size(distinct(*all[i]).size());
  if (codes) *codes = std::move(c);
  return w.bytes();
}

// Throws for a value without a leaf, as no bits could stand for it. The codes are held by
// reference and must outlive the writer.
VideoWriter& VideoWriter::put(const std::map<uint16_t, Code>& m, uint16_t v) {
  auto it = m.find(v);
  if (it == m.end()) throw std::logic_error("value not in the tree");
  put_code(w_, it->second);
  return *this;
}

std::vector<uint16_t> full_leaves(const std::vector<std::vector<uint8_t>>& images) {
  std::vector<uint16_t> out;
  // Pairs are taken straight through the image from its first byte, the left pixel in the low
  // byte. They are sure to match the pairs full_frame_video looks up when the width is even.
  for (const auto& img : images)
    for (size_t i = 0; i + 1 < img.size(); i += 2)
      out.push_back(static_cast<uint16_t>(img[i] | (img[i + 1] << 8)));
  return distinct(out);
}

std::vector<uint8_t> full_frame_video(const VideoCodes& codes, const std::vector<uint8_t>& image,
                                      uint32_t width, uint32_t height) {
  VideoWriter v(codes);
  // Covers whole 4 x 4 blocks, left to right and top to bottom; pixels beyond the last multiple of
  // 4 are not coded.
  for (uint32_t by = 0; by < height / 4; ++by) {
    for (uint32_t bx = 0; bx < width / 4; ++bx) {
      v.type(block_type(1, 0));
      for (uint32_t y = 0; y < 4; ++y) {
        const uint8_t* px = &image[(by * 4 + y) * width + bx * 4];
        // The right pair of each row goes first: the pixels 1, 2, 3, 4 are coded as 0x0403 and
        // then 0x0201.
        v.full(static_cast<uint16_t>(px[2] | (px[3] << 8)));
        v.full(static_cast<uint16_t>(px[0] | (px[1] << 8)));
      }
    }
  }
  return v.bytes();
}

std::vector<uint8_t> palette_record(const std::vector<uint8_t>& commands) {
  // One byte is added for the length byte itself and three to round up. Five command bytes need (5
  // + 1 + 3) / 4 = 2 units, so the record has 8 bytes, the last two zero.
  size_t units = (commands.size() + 1 + 3) / 4;
  if (units > 255) throw std::logic_error("palette record too long");
  std::vector<uint8_t> out{static_cast<uint8_t>(units)};
  out.insert(out.end(), commands.begin(), commands.end());
  out.resize(units * 4, 0);
  return out;
}

std::vector<uint8_t> palette_commands(const std::array<std::array<uint8_t, 3>, 256>& colours) {
  std::vector<uint8_t> out;
  // Three bytes per entry make 768 in all. The mask clears the top two bits, which would turn a
  // colour into a skip or copy command.
  for (const auto& c : colours)
    for (uint8_t v : c) out.push_back(v & 0x3f);
  return out;
}

std::vector<uint8_t> audio_record(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  // The length includes its own four bytes: 10 bytes of data are listed as 14.
  put_u32(out, static_cast<uint32_t>(data.size() + 4));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> packed_audio(const std::vector<uint16_t>& samples, unsigned channels,
                                  unsigned bits) {
  const bool wide = bits == 16;
  const uint32_t mask = wide ? 0xffff : 0xff;
  std::vector<std::vector<uint8_t>> low(channels), high(channels);
  std::vector<uint32_t> deltas;
  // A delta is taken against the previous sample of the same channel, so the first sample of each
  // channel has none. Unsigned arithmetic with the mask lets it wrap: in 8 bits, going from 250 to
  // 3 gives 9, and the decoder's wrapping addition gets back to 3.
  for (size_t i = channels; i < samples.size(); ++i) {
    uint32_t d = (samples[i] - samples[i - channels]) & mask;
    deltas.push_back(d);
    low[i % channels].push_back(static_cast<uint8_t>(d));
    high[i % channels].push_back(static_cast<uint8_t>(d >> 8));
  }
  BitWriter w;
  w.bit(1);  // samples present
  w.bit(channels == 2);
  w.bit(wide);
  std::vector<std::map<uint8_t, Code>> lo_codes, hi_codes;
  // Each channel has its own low-byte tree, followed directly by its high-byte tree when samples
  // are 16 bits wide.
  for (unsigned c = 0; c < channels; ++c) {
    lo_codes.push_back(write_small_tree(w, low[c]));
    if (wide) hi_codes.push_back(write_small_tree(w, high[c]));
  }
  // Starting values are written from the last channel to the first. A 16-bit one goes high byte
  // first, so its bytes are swapped before the low-bit-first write: 0x1234 is passed as 0x3412.
  for (unsigned c = channels; c-- > 0;) {
    uint32_t v = samples[c] & mask;
    if (wide)
      w.bits(((v & 0xff) << 8) | (v >> 8), 16);
    else
      w.bits(v, 8);
  }
  for (size_t i = channels; i < samples.size(); ++i) {
    uint32_t d = deltas[i - channels];
    put_code(w, lo_codes[i % channels].at(static_cast<uint8_t>(d)));
    if (wide) put_code(w, hi_codes[i % channels].at(static_cast<uint8_t>(d >> 8)));
  }
  std::vector<uint8_t> out;
  // The leading word is the unpacked size in bytes, not the length of the coded data.
  put_u32(out, static_cast<uint32_t>(samples.size() * (wide ? 2 : 1)));
  out.insert(out.end(), w.bytes().begin(), w.bytes().end());
  return out;
}

// The head's counts and sizes normally follow from the contents, but a set optional replaces the
// listed number without changing the data written after it.
std::vector<uint8_t> Stream::bytes() const {
  std::vector<uint8_t> out(signature.begin(), signature.end());
  uint32_t count = frame_count.value_or(static_cast<uint32_t>(frames.size()));
  put_u32(out, width);
  put_u32(out, height);
  put_u32(out, count);
  put_u32(out, static_cast<uint32_t>(rate));
  put_u32(out, flags);
  for (int i = 0; i < 7; ++i) put_u32(out, 0);  // audio sizes
  put_u32(out, tree_size.value_or(static_cast<uint32_t>(trees.size())));
  for (uint32_t n : tree_table_sizes) put_u32(out, n);
  for (uint32_t r : audio_rates) put_u32(out, r);
  put_u32(out, 0);
  // Frame sizes are multiples of 4 (their low two bits are flags): bodies are
  // zero padded.
  auto padded = [](const Frame& f) { return (f.body.size() + 3) & ~size_t(3); };
  // The table lists the padded size, so a body of 5 bytes is listed as 8, leaving the low two bits
  // free for size_flags. All sizes come first, then all the type bytes, then the trees and the
  // bodies.
  for (const Frame& f : frames)
    put_u32(out, f.listed_size.value_or(static_cast<uint32_t>(padded(f))) | f.size_flags);
  for (const Frame& f : frames) out.push_back(f.type);
  out.insert(out.end(), trees.begin(), trees.end());
  for (const Frame& f : frames) {
    out.insert(out.end(), f.body.begin(), f.body.end());
    out.insert(out.end(), padded(f) - f.body.size(), 0);
  }
  return out;
}

// The trees are built from all the images before the first frame is coded, so each pixel pair has
// a code. The block-type tree has a single leaf, so the block types take no bits in the frames.
Stream full_block_movie(uint32_t width, uint32_t height,
                        const std::vector<std::vector<uint8_t>>& images) {
  Stream s;
  s.width = width;
  s.height = height;
  VideoCodes codes;
  s.trees = tree_block(
      {.mmap = {}, .mclr = {}, .full = full_leaves(images), .type = {block_type(1, 0)}}, &codes);
  s.tree_table_sizes = codes.table_sizes;
  for (const auto& img : images)
    s.frames.push_back(Frame{0, full_frame_video(codes, img, width, height)});
  return s;
}

}  // namespace kelv_test::smk
