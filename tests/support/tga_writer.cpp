/*
 * Emits the 18-byte header, then id, map, pixels and footer as given, so header fields can
 * disagree with the data they describe.
 */
#include "support/tga_writer.hpp"

#include "support/byte_writer.hpp"

namespace kelv_test {

std::vector<uint8_t> write_tga(const TgaFile& f) {
  ByteWriter w;
  w.u8(uint8_t(f.id.size())).u8(f.map_type).u8(f.image_type);
  w.u16(f.first_index).u16(f.map_length).u8(f.entry_size);
  w.zeros(4).u16(f.width).u16(f.height).u8(f.depth).u8(f.descriptor);
  w.bytes(f.id).bytes(f.map).bytes(f.pixels).bytes(f.footer);
  return std::move(w).data();
}

}  // namespace kelv_test
