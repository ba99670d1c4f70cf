/*
 * Flattens an AiLineFile into bytes in one pass, points first and sections second, each list led
 * by its own u32 count.
 */
#include "support/ai_line_writer.hpp"

#include "support/byte_writer.hpp"

namespace kelv_test {

std::vector<uint8_t> ai_line_bytes(const kelv_data::ai_line::AiLineFile& file) {
  ByteWriter w;
  w.u32(uint32_t(file.points.size()));
  for (const auto& p : file.points) {
    w.f32(p.x).f32(p.z).f32(p.left).f32(p.right);
    w.f32(p.dir_x).f32(p.dir_y).f32(p.dir_z).f32(p.radius).i32(p.section);
  }
  w.u32(uint32_t(file.sections.size()));
  for (const auto& s : file.sections) w.u32(0).u32(0).f32(s.radius);
  // The rvalue data() moves the buffer out instead of copying it.
  return std::move(w).data();
}

}  // namespace kelv_test
