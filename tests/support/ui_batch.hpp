#pragma once
// The UI assets the drawing tests share, made once per test program and kept
// (building the atlas is slow), a plain batch on the 16:9 HUD canvas, and
// hand-made triangle lists for the renderer.

#include <cstdint>
#include <utility>
#include <vector>

#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelv_test {

inline const kelvview::ui::Ui& shared_ui() {
  static const auto* ui = new kelvview::ui::Ui();
  return *ui;
}

// A batch on the 853.333 x 480 canvas of a 16:9 window, without
// distance-field text.
inline kelvview::ui::Batch hud_batch() {
  return kelvview::ui::Batch::for_hud(shared_ui(), kelvview::ui::Canvas{853.333f, 480, false},
                                      false);
}

// A triangle list whose vertices are each their own (one index each, in
// order), as a test writes it by hand; hands the renderer its UiTriangles.
struct PlainList {
  std::vector<kelvview::ui::UiVertex> vertices;
  std::vector<uint32_t> indices;
  explicit PlainList(std::vector<kelvview::ui::UiVertex> v) : vertices(std::move(v)) {
    for (uint32_t i = 0; i < vertices.size(); ++i) indices.push_back(i);
  }
  operator kelvview::ui::UiTriangles() const { return {vertices, indices}; }
};

// The batch's main list as plain triangles, three vertices each, in the order
// drawn: the form in which a test reasons about covered points.
inline std::vector<kelvview::ui::UiVertex> triangle_list(const kelvview::ui::Batch& b) {
  std::vector<kelvview::ui::UiVertex> out;
  out.reserve(b.indices.size());
  for (uint32_t i : b.indices) out.push_back(b.vertices.at(i));
  return out;
}

}  // namespace kelv_test
