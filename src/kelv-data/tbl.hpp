#pragma once
// TBL containers: a wrapper that can scramble and compress a file's body.
//
//   offset 0  3 bytes  "TBL"
//   offset 3  1 byte   flags: bit 0 scrambled, bit 1 packed (others ignored)
//   offset 4  rest     body
//
// Only a file longer than 4 bytes that starts with "TBL" is a container.
//
// Packed body:
//   offset 0  u32   bits 0-26 unpacked size, bits 27-30 method, bit 31 delta
//   offset 4  rest  payload
// Methods: 0 stored, 1 run-length, 2-8 Huffman with a per-symbol extra code.
//
// Huffman payload:
//   offset 0  u32   bits 0-21 bit-stream offset, bits 22-29 symbol base,
//                   bits 30-31 entry width - 1
//   offset 4  tree entries (width bytes each, (offset - 4) / width of them)
//   bit-stream offset: bits, most significant first
// An odd entry is a leaf with symbol (entry / 2 + base) mod 256; an even entry
// is a jump added to the running tree index.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::tbl {

inline constexpr uint8_t FLAG_SCRAMBLED = 0x01;
inline constexpr uint8_t FLAG_PACKED = 0x02;

struct Unpacked {
  std::vector<uint8_t> data;
  std::optional<uint8_t> flags;  // the container's flags; nothing for a plain file
};

// Opens a container (or copies a plain file). A scrambled container is refused
// with "TBL container is scrambled (descrambling keys unknown)": the keys the
// installed game's files were scrambled with are not known to this program.
Result<Unpacked> unpack(Bytes file, std::optional<Bytes> seed = std::nullopt);

// A packed body to exactly its unpacked size.
Result<std::vector<uint8_t>> decompress(Bytes body);

// The per-symbol extra code of methods 2-8.
enum class ExtraCode { None, Repeat, Delta, Run };

Result<std::vector<uint8_t>> huffman_decode(Bytes payload, uint32_t size, ExtraCode extra,
                                            uint32_t extra_width);

// Expands seed bytes into len keystream bytes.
using Keystream = std::function<std::vector<uint8_t>(Bytes seed, size_t len)>;

// The keystream in use. Its expansion rule and the two built-in seeds are not
// known; this placeholder repeats the seed (zeros for an empty one) so that the
// two descrambling passes can be exercised.
std::vector<uint8_t> keystream(Bytes seed, size_t len);

// The two descrambling passes over body, in place: the forward pass subtracts
// two keystreams (233 bytes from the first seed, 227 from the second) and
// undoes a running difference; the backward pass subtracts each byte's
// successor as it stood before the pass.
void descramble_with(std::vector<uint8_t>& body, Bytes first_seed, Bytes second_seed,
                     const Keystream& ks);
// descramble_with using keystream(), the built-in first seed and, for an
// absent or empty seed, the built-in second seed.
void descramble(std::vector<uint8_t>& body, std::optional<Bytes> seed);

}  // namespace kelv_data::tbl
