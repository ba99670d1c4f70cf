// layout_boxes RECORD SHOT OUT
//
// RECORD is the draw record a shot run wrote (KELVRUN_DRAW_RECORD=RECORD),
// SHOT its picture. Writes OUT: the picture with every sprite and card box in
// blue, every glyph box in green and the boxes of each layout finding in red,
// and prints the findings, one a line. The picture rules are measured too when
// RECORD.under.png lies beside the record, and the value check's findings
// follow when the shot's model RECORD.model.json does. Exit status 0, or 1
// when a file cannot be read or written.

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kelvview/png.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/image.hpp"
#include "kelvview/ui/layout_check.hpp"
#include "support/screen_values.hpp"

namespace {

using kelvview::ui::Box;
using kelvview::ui::Image;
using Rgb = std::array<uint8_t, 3>;

std::optional<std::string> read_text(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::optional<Image> read_png(const std::filesystem::path& p) {
  auto bytes = read_text(p);
  if (!bytes) return std::nullopt;
  return kelvview::ui::decode_png_any(
      {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

// The one-pixel outline of a box, blended half over the picture.
void outline(Image& img, Box b, Rgb c) {
  if (b.empty()) return;
  const auto px = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= int(img.w) || y >= int(img.h)) return;
    uint8_t* p = &img.rgba[(size_t(y) * img.w + size_t(x)) * 4];
    for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] + c[k]) / 2);
    p[3] = 255;
  };
  const int x0 = int(std::floor(b.x0)), y0 = int(std::floor(b.y0));
  const int x1 = int(std::ceil(b.x1)) - 1, y1 = int(std::ceil(b.y1)) - 1;
  for (int x = x0; x <= x1; ++x) px(x, y0), px(x, y1);
  for (int y = y0; y <= y1; ++y) px(x0, y), px(x1, y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: layout_boxes RECORD SHOT OUT\n", stderr);
    return 1;
  }
  const std::filesystem::path record_path = argv[1];
  auto text = read_text(record_path);
  auto record = text ? kelvview::ui::record_from_json(*text) : std::nullopt;
  if (!record) {
    fmt::print(stderr, "cannot read the draw record {}\n", record_path.string());
    return 1;
  }
  auto shot = read_png(argv[2]);
  if (!shot) {
    fmt::print(stderr, "cannot read the picture {}\n", argv[2]);
    return 1;
  }
  std::filesystem::path under_path = record_path;
  under_path += ".under.png";
  auto under = read_png(under_path);
  std::optional<kelvview::ui::layout::Pictures> pictures;
  if (under) pictures.emplace(kelvview::ui::layout::Pictures{*shot, *under});
  const auto findings = kelvview::ui::layout::check(*record, pictures ? &*pictures : nullptr);
  Image out = *shot;
  for (const auto& b : record->boxes) outline(out, b.box, {40, 120, 255});
  for (const auto& t : record->texts)
    for (const auto& g : t.glyphs) outline(out, g.ink, {40, 255, 80});
  for (const auto& f : findings) {
    outline(out, f.box, {255, 30, 30});
    outline(out, f.other_box, {255, 30, 30});
    fmt::print("{}\n", kelvview::ui::layout::describe(f));
  }
  std::filesystem::path model_path = record_path;
  model_path += ".model.json";
  if (const auto model = read_text(model_path))
    for (const std::string& f : kelv_test::value_findings(*record, *model)) fmt::print("{}\n", f);
  if (kelvview::png::write_rgba(argv[3], out.rgba, out.w, out.h)) {
    fmt::print(stderr, "cannot write {}\n", argv[3]);
    return 1;
  }
  return 0;
}
