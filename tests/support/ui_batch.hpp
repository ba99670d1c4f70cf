#pragma once
// The UI assets the drawing tests share, made once per test program and kept
// (building the atlas is slow), and a plain batch on the 16:9 HUD canvas.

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

}  // namespace kelv_test
