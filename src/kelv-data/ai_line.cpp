#include "kelv-data/ai_line.hpp"

namespace kelv_data::ai_line {

namespace {

constexpr uint64_t POINT_SIZE = 36;
constexpr uint64_t SECTION_SIZE = 12;

// Reads the fields in record order, so a record cut short by the end of the
// file fails at its first missing field.
Result<AiLinePoint> read_point(Bytes data, uint64_t at) {
  AiLinePoint p;
  float* fields[] = {&p.x, &p.z, &p.left, &p.right, &p.dir_x, &p.dir_y, &p.dir_z, &p.radius};
  for (uint64_t k = 0; k < 8; ++k) {
    auto v = bytes::f32_at(data, at + 4 * k);
    if (!v) return std::unexpected(std::move(v.error()));
    *fields[k] = *v;
  }
  auto section = bytes::i32_at(data, at + 32);
  if (!section) return std::unexpected(std::move(section.error()));
  p.section = *section;
  return p;
}

}  // namespace

Result<AiLineFile> AiLineFile::parse(Bytes data) {
  auto n = bytes::u32_at(data, 0);
  if (!n) return std::unexpected(std::move(n.error()));
  // n < 2^32, so every offset below stays far inside 64 bits. No space is
  // reserved from n: a count the file cannot hold fails at its first
  // missing field.
  auto points =
      bytes::read_list(*n, [&](uint64_t i) { return read_point(data, 4 + POINT_SIZE * i); });
  if (!points) return std::unexpected(std::move(points.error()));

  uint64_t m_at = 4 + POINT_SIZE * *n;
  auto m = bytes::u32_at(data, m_at);
  if (!m) return std::unexpected(std::move(m.error()));
  uint64_t sections_at = m_at + 4;
  if (sections_at + SECTION_SIZE * *m != data.size())
    return std::unexpected("ai.dat size mismatch");

  auto sections = bytes::read_list(*m, [&](uint64_t j) -> Result<AiSection> {
    auto r = bytes::f32_at(data, sections_at + SECTION_SIZE * j + 8);
    if (!r) return std::unexpected(std::move(r.error()));
    return AiSection{*r};
  });
  if (!sections) return std::unexpected(std::move(sections.error()));
  return AiLineFile{std::move(*points), std::move(*sections)};
}

}  // namespace kelv_data::ai_line
