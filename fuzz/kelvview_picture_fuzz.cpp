// Fuzz target for the pictures a remaster folder and the installed game feed
// the program, and for its sound files. The first byte picks the reader: the
// PNG decoders (8-bit RGBA only, or any PNG widened to it), the TGA reader,
// the WAV reader and the OpenEXR sky (read from a file, as the sky reads it).
// Readers must never crash, hang or allocate without bound; a decoded picture
// has exactly its width x height pixels.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "kelv-audio/wav.hpp"
#include "kelv-data/tga.hpp"
#include "kelvview/scene/sky.hpp"
#include "kelvview/ui/image.hpp"

namespace fs = std::filesystem;

namespace {

void check(const std::optional<kelvview::ui::Image>& img) {
  if (img && img->rgba.size() != size_t(img->w) * img->h * 4) std::abort();
}

// The sky of track 1 in a scratch game folder of this process.
void exr(std::span<const uint8_t> b) {
  static const fs::path game = [] {
    const fs::path g = fs::temp_directory_path() / ("kelv-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(g / "remaster" / "sky");
    return g;
  }();
  std::ofstream(game / "remaster" / "sky" / "track01.exr", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  (void)kelvview::scene::Sky::load(game, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> b(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: check(kelvview::ui::decode_png(b)); break;
    case 1: check(kelvview::ui::decode_png_any(b)); break;
    case 2: {
      const auto tga = kelv_data::tga::Tga::parse(b);
      if (tga && tga->rgba.size() != size_t(tga->width) * tga->height * 4) std::abort();
      break;
    }
    case 3: (void)kelv_audio::wav::read(b); break;
    default: exr(b); break;
  }
  return 0;
}
