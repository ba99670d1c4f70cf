/*
 * Opens TBL containers and unpacks their bodies. unpack looks at the four header bytes, copies
 * plain files and bodies that are not packed, and hands a packed body to decompress, which takes
 * size, method and delta bit from the first word and picks one decoder. A decoder gives exactly
 * the requested size or an error, and the delta sum runs last, over the finished bytes. The
 * descrambling passes stand apart: unpack refuses a scrambled container and does not call them.
 */
#include "kelv-data/tbl.hpp"

#include <fmt/format.h>

namespace kelv_data::tbl {
namespace {

// 27 bits, so an unpacked size is at most 134,217,727 bytes.
constexpr uint32_t SIZE_MASK = (1u << 27) - 1;

// Placeholder seeds: the installed game's real ones are not known.
constexpr uint8_t BUILTIN_FIRST_SEED[9] = {};
constexpr uint8_t BUILTIN_SECOND_SEED[2] = {};

// Reads bits most significant first from a byte offset of a buffer onward.
class BitReader {
 public:
  // The position counts bits. A start past the end of the data is no error here; the first read
  // fails instead.
  BitReader(Bytes data, uint64_t start_byte) : data_(data), pos_(start_byte * 8) {}

  // One bit; false when the buffer has run out.
  bool bit(uint32_t& out) {
    if (pos_ >= uint64_t(data_.size()) * 8) return false;
    // Bit position 10 is in byte 1, shifted right by 7 - 2 = 5.
    out = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
    ++pos_;
    return true;
  }
  // The first bit read ends up highest: 1, 0, 1 gives 5. On failure out holds only part of the
  // value, so callers must test the result first.
  bool bits(uint32_t count, uint32_t& out) {
    out = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t b;
      if (!bit(b)) return false;
      out = (out << 1) | b;
    }
    return true;
  }

 private:
  Bytes data_;
  uint64_t pos_;
};

std::string truncated() {
  return "compressed bitstream truncated";
}

// The first payload byte is the escape. Other bytes stand for themselves, a doubled escape is one
// literal escape byte, and escape, v, n is a run of v.
Result<std::vector<uint8_t>> rle_decode(Bytes payload, uint32_t size) {
  if (payload.empty()) return std::unexpected("RLE truncated");
  const uint8_t esc = payload[0];
  std::vector<uint8_t> out;
  out.reserve(size);
  size_t i = 1, n = payload.size();
  while (out.size() < size) {
    if (i >= n) return std::unexpected("RLE truncated");
    uint8_t b = payload[i++];
    if (b != esc) {
      out.push_back(b);
      continue;
    }
    if (i >= n) return std::unexpected("RLE truncated");
    uint8_t v = payload[i++];
    if (v == esc) {
      out.push_back(esc);
      continue;
    }
    if (i >= n) return std::unexpected("RLE truncated");
    // n + 4 copies: a count byte of 0 gives 4 and 255 gives 259.
    out.insert(out.end(), size_t(payload[i++]) + 4, v);
  }
  // The last run may overshoot by up to 258 bytes, which are cut off here.
  out.resize(size);
  return out;
}

}  // namespace

// Each bit picks one of two neighbouring entries, at jump or jump + 1. With base 0 and entries 83
// 02 85 87 (hex), bit 0 gives symbol 41; bit 1 meets the jump 2, after which 0 gives 42 and 1
// gives 43.
Result<std::vector<uint8_t>> huffman_decode(Bytes payload, uint32_t size, ExtraCode extra,
                                            uint32_t extra_width) {
  auto word = bytes::u32_at(payload, 0);
  if (!word) return std::unexpected(std::move(word.error()));
  const uint32_t stream_off = *word & 0x3FFFFF;
  const uint32_t base = (*word >> 22) & 0xFF;
  const uint32_t width = (*word >> 30) + 1;
  // The test keeps stream_off - 4 from wrapping below zero. With no entries, the first symbol
  // fails as out of the tree.
  const uint64_t count = stream_off >= 4 + width ? (stream_off - 4) / width : 0;

  // Leaves keep their odd form with the symbol base already applied:
  // (symbol << 1) | 1. Jumps stay as stored.
  std::vector<uint32_t> tree;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t off = 4 + i * width;
    if (off + width > payload.size())
      return std::unexpected(bytes::past_end(width, off, payload.size()));
    uint32_t e = 0;
    for (uint32_t k = 0; k < width; ++k) e |= uint32_t(payload[off + k]) << (8 * k);
    // Only the symbol is rebased, modulo 256: entry 1FF (hex) with base 2 becomes symbol 1, kept
    // as 3.
    if (e & 1) e = ((((e >> 1) + base) & 0xFF) << 1) | 1;
    tree.push_back(e);
  }

  BitReader in(payload, stream_off);
  std::vector<uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    // 64 bits wide, so that adding a large jump cannot wrap round to a valid index.
    uint64_t jump = 0;
    uint8_t sym;
    for (;;) {  // every step consumes a bit, so this ends with the stream
      uint32_t b;
      if (!in.bit(b)) return std::unexpected(truncated());
      const uint64_t idx = jump + b;
      if (idx >= tree.size()) return std::unexpected("huffman index out of tree");
      const uint32_t e = tree[idx];
      if (e & 1) {
        sym = uint8_t(e >> 1);
        break;
      }
      jump += e;
    }
    // The extra code follows every symbol, even the one that fills the output, so a stream ending
    // before it counts as truncated.
    out.push_back(sym);
    uint32_t v;
    switch (extra) {
      case ExtraCode::None:
        break;
      case ExtraCode::Repeat:
        // Each 0 bit adds a copy and a 1 bit stops: 0 0 1 makes three in all.
        for (;;) {
          if (!in.bit(v)) return std::unexpected(truncated());
          if (v) break;
          out.push_back(sym);
        }
        break;
      case ExtraCode::Delta:
        if (!in.bits(extra_width, v)) return std::unexpected(truncated());
        // Odd values step up and even ones down: 3 is +1, 2 is -1, and 1 is +0, a plain repeat. 0
        // adds no byte.
        if (v != 0) {
          const int d = (v & 1) ? int(v / 2) : -int(v / 2);
          out.push_back(uint8_t(sym + d));
        }
        break;
      case ExtraCode::Run:
        if (!in.bit(v)) return std::unexpected(truncated());
        if (v) {
          if (!in.bits(extra_width, v)) return std::unexpected(truncated());
          // v + 1 further copies: v = 3 makes five with the symbol itself.
          out.insert(out.end(), size_t(v) + 1, sym);
        }
        break;
    }
  }
  out.resize(size);
  return out;
}

Result<std::vector<uint8_t>> decompress(Bytes body) {
  auto word = bytes::u32_at(body, 0);
  if (!word) return std::unexpected(std::move(word.error()));
  const uint32_t size = *word & SIZE_MASK;
  const uint32_t method = (*word >> 27) & 0xF;
  const bool delta = (*word >> 31) != 0;
  if (method > 8)
    return std::unexpected(fmt::format("TBL compression method {} does not exist", method));

  const Bytes payload = body.subspan(4);
  Result<std::vector<uint8_t>> out;
  switch (method) {
    case 0:
      if (payload.size() < size) return std::unexpected("stored data truncated");
      out = std::vector<uint8_t>(payload.begin(), payload.begin() + size);
      break;
    case 1:
      out = rle_decode(payload, size);
      break;
    // clang-format off
    case 2: out = huffman_decode(payload, size, ExtraCode::None, 0); break;
    case 3: out = huffman_decode(payload, size, ExtraCode::Repeat, 0); break;
    case 4: out = huffman_decode(payload, size, ExtraCode::Delta, 2); break;
    case 5: out = huffman_decode(payload, size, ExtraCode::Delta, 3); break;
    case 6: out = huffman_decode(payload, size, ExtraCode::Run, 2); break;
    case 7: out = huffman_decode(payload, size, ExtraCode::Run, 3); break;
    // Only method 8 gets here, as larger numbers were refused above.
    default: out = huffman_decode(payload, size, ExtraCode::Run, 4); break;
      // clang-format on
  }
  if (out && delta) {
    std::vector<uint8_t>& d = *out;
    // Runs front to back because each byte needs its predecessor already summed: 5, 1, 255 becomes
    // 5, 6, 5.
    for (size_t i = 1; i < d.size(); ++i) d[i] = uint8_t(d[i] + d[i - 1]);
  }
  return out;
}

std::vector<uint8_t> keystream(Bytes seed, size_t len) {
  std::vector<uint8_t> out(len, 0);
  if (!seed.empty())
    for (size_t i = 0; i < len; ++i) out[i] = seed[i % seed.size()];
  return out;
}

void descramble_with(std::vector<uint8_t>& body, Bytes first_seed, Bytes second_seed,
                     const Keystream& ks) {
  // ks must return at least the length asked for, since the loop below indexes both streams
  // without a check.
  const std::vector<uint8_t> first = ks(first_seed, 233);
  const std::vector<uint8_t> second = ks(second_seed, 227);
  uint8_t prev_y = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const uint8_t y = uint8_t(body[i] - uint8_t(first[i % 233] + second[i % 227]));
    body[i] = uint8_t(y - prev_y);
    // Keeps y itself, not the difference just stored: y values 5, 7, 10 leave 5, 2, 3.
    prev_y = y;
  }
  uint8_t next_before = 0;
  // The last byte has no successor and stays: 5, 2, 3 becomes 3, 255, 3.
  for (size_t i = body.size(); i-- > 0;) {
    const uint8_t cur = body[i];
    body[i] = uint8_t(cur - next_before);
    next_before = cur;
  }
}

void descramble(std::vector<uint8_t>& body, std::optional<Bytes> seed) {
  const Bytes second = (seed && !seed->empty()) ? *seed : Bytes(BUILTIN_SECOND_SEED);
  descramble_with(body, Bytes(BUILTIN_FIRST_SEED), second, keystream);
}

Result<Unpacked> unpack(Bytes file, std::optional<Bytes> seed) {
  (void)seed;  // only a scrambled container would use it
  // A file of exactly four bytes is plain, even if it starts with the magic.
  const bool container = file.size() > 4 && file[0] == 'T' && file[1] == 'B' && file[2] == 'L';
  if (!container) return Unpacked{{file.begin(), file.end()}, std::nullopt};
  const uint8_t flags = file[3];
  if (flags & FLAG_SCRAMBLED)
    return std::unexpected("TBL container is scrambled (descrambling keys unknown)");
  const Bytes body = file.subspan(4);
  if (!(flags & FLAG_PACKED)) return Unpacked{{body.begin(), body.end()}, flags};
  auto data = decompress(body);
  if (!data) return std::unexpected(std::move(data.error()));
  return Unpacked{std::move(*data), flags};
}

}  // namespace kelv_data::tbl
