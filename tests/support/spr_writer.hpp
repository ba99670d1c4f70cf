#pragma once
// Builds SPR sprite sheets for the sprite reader's tests: a row-code
// assembler for the accepted instruction forms, an encoder from pixel rows to
// such code, and the sheet layout (directory, palette, sprites, frames).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv_test {

// Assembles row code. Displacements pick the shortest ModRM form unless one
// is forced: 0x00 (none, disp must be 0), 0x40 (signed byte), 0x80 (32-bit).
class SprCode {
 public:
  SprCode& add(int32_t d);
  SprCode& byte(int32_t disp, uint8_t b, std::optional<uint8_t> modrm = std::nullopt);
  SprCode& word(int32_t disp, uint8_t b0, uint8_t b1, std::optional<uint8_t> modrm = std::nullopt);
  SprCode& dword(int32_t disp, std::array<uint8_t, 4> b,
                 std::optional<uint8_t> modrm = std::nullopt);
  SprCode& ret() { return raw({0xC3}); }
  SprCode& raw(std::vector<uint8_t> b);
  const std::vector<uint8_t>& bytes() const { return code_; }

 private:
  void modrm_disp(int32_t disp, std::optional<uint8_t> modrm);
  std::vector<uint8_t> code_;
};

// One row of pixels: an index per pixel, or nothing where transparent.
using SprRow = std::vector<std::optional<uint8_t>>;

// Code that stores exactly the row's opaque pixels, using dword, word and
// byte stores and position adds, ending with ret.
std::vector<uint8_t> encode_spr_row(const SprRow& row);

struct SprFrameFile {
  std::vector<std::vector<uint8_t>> rows;  // each row's code
};

struct SprSpriteFile {
  std::string name;  // written as 8 bytes, NUL-padded or cut
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<SprFrameFile> frames = {};
  std::optional<uint32_t> frame_count = {};  // the count field, when it is to lie
};

// Header, directory, optional palette (768 bytes), then each sprite with its
// frame table, frames and row code.
std::vector<uint8_t> write_spr(const std::vector<SprSpriteFile>& sprites,
                               const std::optional<std::vector<uint8_t>>& palette);

// 768 palette bytes with entry i = (i, 255 - i, i / 2).
std::vector<uint8_t> spr_test_palette();

}  // namespace kelv_test
