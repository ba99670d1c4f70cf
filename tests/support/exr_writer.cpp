/*
 * Writes OpenEXR images from packed RGB floats. header() declares the channels, and write_exr()
 * must then supply slices with the same names and pixel type, so a change to one needs the same
 * change in the other. Exceptions thrown while writing come back as the Result's error text.
 */
#include "support/exr_writer.hpp"

#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>

#include <exception>
#include <vector>

namespace kelv_test {

namespace {

Imf::Header header(uint32_t width, uint32_t height, const ExrOptions& o) {
  Imf::Header h(static_cast<int>(width), static_cast<int>(height));
  h.compression() = Imf::ZIP_COMPRESSION;
  const Imf::PixelType type = o.half ? Imf::HALF : Imf::FLOAT;
  const std::string prefix = o.layer.empty() ? "" : o.layer + ".";
  // The layer prefix applies to R, G, B and A; Y is written without it.
  if (o.rgb)
    for (const char* c : {"R", "G", "B"}) h.channels().insert(prefix + c, Imf::Channel(type));
  else
    h.channels().insert("Y", Imf::Channel(type));
  if (o.alpha) h.channels().insert(prefix + "A", Imf::Channel(type));
  return h;
}

}  // namespace

kelv_data::Result<void> write_exr(const std::filesystem::path& path, std::span<const float> rgb,
                                  uint32_t width, uint32_t height, const ExrOptions& o) {
  // The slices below address width x height triples by raw pointer, so a shorter span must be
  // turned away first.
  if (rgb.size() != size_t(width) * height * 3) return std::unexpected("write_exr: pixel count");
  try {
    std::error_code ec;
    // The error code is not read: if the directory is missing, opening the file throws and reports
    // it.
    std::filesystem::create_directories(path.parent_path(), ec);
    Imf::OutputFile file(path.c_str(), header(width, height, o));
    // The output's frame buffer holds the file's own pixel type.
    const Imf::PixelType type = o.half ? Imf::HALF : Imf::FLOAT;
    const size_t size = o.half ? sizeof(Imath::half) : sizeof(float);
    const size_t n = size_t(width) * height;
    std::vector<float> floats(rgb.begin(), rgb.end());
    std::vector<Imath::half> halves(rgb.begin(), rgb.end());
    if (o.alpha) {
      floats.resize(n * 4);
      halves.resize(n * 4);
      // Alpha sits as a separate plane behind the colour triples: for 2 x 2 texels, colour fills
      // samples 0 to 11 and alpha 12 to 15.
      for (size_t i = 0; i < n; ++i) floats[n * 3 + i] = 0.25f, halves[n * 3 + i] = 0.25f;
    }
    char* base =
        o.half ? reinterpret_cast<char*>(halves.data()) : reinterpret_cast<char*>(floats.data());
    // Strides are in bytes: a float image 4 texels wide steps 12 per texel and 48 per row.
    const size_t xs = 3 * size, ys = size_t(width) * xs;
    const std::string prefix = o.layer.empty() ? "" : o.layer + ".";
    Imf::FrameBuffer fb;
    if (o.rgb) {
      fb.insert(prefix + "R", Imf::Slice(type, base, xs, ys));
      fb.insert(prefix + "G", Imf::Slice(type, base + size, xs, ys));
      fb.insert(prefix + "B", Imf::Slice(type, base + 2 * size, xs, ys));
    } else {
      // With the three-sample stride kept, Y takes the first value of each triple.
      fb.insert("Y", Imf::Slice(type, base, xs, ys));
    }
    if (o.alpha)
      fb.insert(prefix + "A", Imf::Slice(type, base + n * 3 * size, size, size_t(width) * size));
    file.setFrameBuffer(fb);
    file.writePixels(int(height));
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

kelv_data::Result<void> write_exr_header_only(const std::filesystem::path& path, uint32_t width,
                                              uint32_t height) {
  try {
    Imf::Header h = header(width, height, {});
    h.compression() = Imf::NO_COMPRESSION;
    Imf::OutputFile file(path.c_str(), h);
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace kelv_test
