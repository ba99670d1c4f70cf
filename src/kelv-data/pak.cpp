/*
 * Reads the directory of a movie archive and works out how long each entry is. parse checks the
 * magic and the entry count, reads the fixed-size entries, then makes a second pass for the sizes,
 * which the directory does not store. It sees just the archive's head, so file_len has to supply
 * the end of the last entry.
 */
#include "kelv-data/pak.hpp"

#include <fmt/format.h>

namespace kelv_data::pak {
namespace {
// "QOBA" read as a little-endian u32.
constexpr uint32_t MAGIC = 'Q' | ('O' << 8) | ('B' << 16) | (uint32_t('A') << 24);
constexpr uint64_t DIR_OFF = 12;
constexpr uint64_t ENTRY_LEN = 12;
}  // namespace

Result<Pak> Pak::parse(Bytes head, uint64_t file_len) {
  auto magic = bytes::u32_at(head, 0);
  if (!magic) return std::unexpected(std::move(magic.error()));
  if (*magic != MAGIC) return std::unexpected(std::string("not a QOBA pak"));
  auto count = bytes::u32_at(head, 4);
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count > MAX_ENTRIES)
    return std::unexpected(
        fmt::format("pak lists {} entries, the directory holds {}", *count, MAX_ENTRIES));

  auto entries = bytes::read_list(*count, [&](uint64_t i) -> Result<PakEntry> {
    uint64_t off = DIR_OFF + ENTRY_LEN * i;
    PakEntry e{.index = i};
    auto word0 = bytes::u32_at(head, off);
    if (!word0) return std::unexpected(std::move(word0.error()));
    auto start = bytes::u32_at(head, off + 4);
    if (!start) return std::unexpected(std::move(start.error()));
    auto flags = bytes::u32_at(head, off + 8);
    if (!flags) return std::unexpected(std::move(flags.error()));
    e.word0 = *word0;
    e.start = *start;
    e.flags = *flags;
    return e;
  });
  if (!entries) return std::unexpected(std::move(entries.error()));

  Pak pak{std::move(*entries)};
  for (size_t k = 0; k < pak.entries.size(); ++k) {
    PakEntry& e = pak.entries[k];
    // Starts 0x300 and 0x500 in a file of 0x900 bytes give sizes 0x200 and 0x400.
    uint64_t end = k + 1 < pak.entries.size() ? pak.entries[k + 1].start : file_len;
    // Once each entry passes, start <= end <= file_len holds throughout, so the subtraction below
    // cannot wrap. Two equal starts are accepted and give the first one size 0.
    if (end > file_len || end < e.start)
      return std::unexpected(
          fmt::format("pak entry {} ends at {:#x}, before it starts at {:#x}", k, end, e.start));
    e.size = end - e.start;
  }
  return pak;
}

}  // namespace kelv_data::pak
