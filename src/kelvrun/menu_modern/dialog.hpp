#pragma once
// Modal dialogs of the modern menus: the dim layer over the whole canvas,
// the dark dialog panel, the caption, the greedy wrap of styled message runs,
// the question dialog with its row of buttons, and the one-line entry box.
// Everything is drawn each frame from the caller's data; the caller keeps
// the selected button and handles the keys.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/hints.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// 0x02050a at 0.55 over the batch's whole canvas, in a mesh of its own.
void dim_screen(Batch& batch);

// The dark panel of dialogs, entry boxes and the text requester on
// `rect` (canvas units), corner radius 12 design px.
void draw_dialog_panel(Mesh& mesh, const MenuLayout& layout, Rect rect);

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern::requester {

// A piece of message text in the plain (GlassMed) or bold (Glass) face.
// Runs are not separated: a space belongs to a run's text.
struct Run {
  std::string text;
  bool bold = false;
  bool operator==(const Run&) const = default;
};

struct DialogButton {
  char32_t icon = 0;  // Icons font; 0 for none
  std::string label;
};

// The message styles at a scale: plain GlassMed 15, bold Glass 15, both
// with 0.5 design px letter spacing.
TextStyle plain_style(float scale);
TextStyle bold_style(float scale);

// The caption box's width (canvas units): the capitals in the caption style
// less the trailing spacing, plus 82 design px with an icon, 44 without.
float measure(const Batch& batch, float scale, std::string_view text, bool with_icon);

// The caption at the panel's top-left corner (x, y).
void draw_caption(Batch& batch, float scale, float x, float y, std::string_view text,
                  std::optional<char32_t> icon);

// The greedy wrap of styled runs to `width` canvas units: words split at
// every space (repeated spaces dropped), a word may hold pieces of several
// runs; a word wider than the width stands alone on its line. At least one
// line. Draws nothing.
std::vector<std::vector<Run>> wrap_runs(const Batch& batch, const TextStyle& plain,
                                        const TextStyle& bold, std::span<const Run> runs,
                                        float width);

// Where a dialog's parts lie (canvas units).
struct DialogGeometry {
  Rect panel;
  float button_w = 0;
  std::vector<Rect> buttons;
  std::vector<std::vector<Run>> lines;
};

DialogGeometry dialog_geometry(const Batch& batch, const MenuLayout& layout,
                               std::string_view caption, std::span<const Run> runs,
                               std::span<const DialogButton> buttons, float min_width);

// One dialog over the dimmed canvas. min_width in design px; `selected` is
// the lit button; t (the time on the current screen) makes it pulse.
void draw_dialog(const front::Game& game, Batch& batch, const MenuLayout& layout,
                 char32_t caption_icon, std::string_view caption, std::span<const Run> runs,
                 std::span<const DialogButton> buttons, size_t selected, float min_width,
                 std::span<const HintItem> hints);

// The entry box's panel and caret place (canvas units).
struct EntryGeometry {
  Rect panel;
  Rect field;
  float text_x = 0;
  float caret_x = 0;
};
EntryGeometry entry_geometry(const Batch& batch, const MenuLayout& layout, std::string_view caption,
                             std::string_view text);
// Whether the caret shows at running clock T (seconds): while floor(2T) is
// even.
bool caret_on(double clock);

// The one-line entry box of a keyboard text entry.
void draw_entry_box(const front::Game& game, Batch& batch, std::string_view caption,
                    std::string_view text, std::span<const HintItem> hints, float pixel);

}  // namespace kelvrun::menu_modern::requester
