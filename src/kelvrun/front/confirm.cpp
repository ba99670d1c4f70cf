/*
 * Builds the two looks of a yes/no question from one table of texts. The modern path puts the
 * seconds into the message and hands title, buttons and key hints to the shared dialog drawer,
 * while the classic path lays out a fixed box on a 640 x 400 canvas. When modern menus are off or
 * no UI resources are loaded, the modern entry point falls back to the classic one, which then
 * copes with the missing resources itself. Nothing is kept between calls, so the caller supplies
 * the highlighted button and the remaining seconds each time.
 */
#include "kelvrun/front/confirm.hpp"

#include <fmt/format.h>

#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/menu_modern/dialog.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Colour;
namespace icon = kelvview::ui::font::icon;

namespace {

// Indexed by the numeric value of ConfirmKind, so the rows must stay in the enum's order; a new
// kind needs its row at the same position and a larger array size.
constexpr std::array<ConfirmText, 6> TEXTS = {{
    {"Exit to system?",
     "The game closes and you return to the system.",
     {"Exit to system.", "Are you sure?"},
     {"Yes, please", "No way!"},
     {icon::LOG_OUT, icon::X}},
    {"Delete demo file?",
     "The recorded race is removed for good.",
     {"Delete demo file.", "Are you sure?"},
     {"Yes", "NO!"},
     {icon::TRASH, icon::X}},
    {"Create this league?",
     "A new league starts under a name of your choice.",
     {"Create this league.", "Are you sure?"},
     {"Yes, keep it!", "No way!"},
     {icon::CHECK, icon::X}},
    {"Delete this league?",
     "The league and its standings are removed for good.",
     {"Delete this league.", "Are you sure?"},
     {"Yes, delete", "Keep it!"},
     {icon::TRASH, icon::X}},
    {"Save the recorded race?",
     "Keeps a replay of this race that you can watch again.",
     {"Save the recorded race?", ""},
     {"Yes, please", "No way!"},
     {icon::SAVE, icon::X}},
    {"Keep these settings?",
     "The screen settings changed. They revert in {} s unless you keep them.",
     {"Keep these settings?", "Reverting in {} s"},
     {"Keep", "Revert"},
     {icon::CHECK, icon::RESTART}},
}};

constexpr Colour MENU_ORANGE{1.0f, 100.0f / 255.0f, 0.0f, 1.0f};
constexpr Colour WHITE{1, 1, 1, 1};
constexpr Colour BLACK{0, 0, 0, 1};
constexpr float MID_X = 340.0f, BUTTON_Y = 234.0f, GAP = 16.0f;

// The classic font draws "No way!" with one leading space.
std::string shown_label(const std::string& label) {
  // Both the measuring and the drawing of a label go through this, so the extra space counts in
  // the width and the bar under the button fits the text.
  return label == "No way!" ? " No way!" : label;
}

// Replaces the first "{}" only and returns a text without one unchanged. With "Reverting in {} s"
// and 7 seconds the mark is at 13, so the result joins "Reverting in ", 7 and the rest from 15, "
// s". Splicing by hand avoids using a table text as a format string at run time.
std::string with_seconds(std::string_view text, uint32_t seconds) {
  const auto at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  return fmt::format("{}{}{}", text.substr(0, at), seconds, text.substr(at + 2));
}

}  // namespace

const ConfirmText& confirm_text(ConfirmKind kind) {
  // A value past the table gets row 0, the exit question, instead of reading out of bounds.
  return TEXTS[size_t(kind) < TEXTS.size() ? size_t(kind) : 0];
}

std::array<std::string, 2> confirm_lines(ConfirmKind kind, uint32_t seconds) {
  const ConfirmText& t = confirm_text(kind);
  return {with_seconds(t.lines[0], seconds), with_seconds(t.lines[1], seconds)};
}

std::string confirm_message(ConfirmKind kind, uint32_t seconds) {
  return with_seconds(confirm_text(kind).message, seconds);
}

// Both labels count with one GAP each, and half of that sum, rounded down, is the step left from
// MID_X. With widths 80 and 48 the sum is 160, so the labels start at 260 and 260 + 80 + 16 = 356.
// Anything that needs the button positions should ask here, as the drawing does.
std::array<float, 2> confirm_button_x(const Batch& batch,
                                      const std::array<std::string, 2>& labels) {
  const float w0 = batch.classic_menu_text_width(shown_label(labels[0]), 1.0f);
  const float w1 = batch.classic_menu_text_width(shown_label(labels[1]), 1.0f);
  const float h = std::floor((w0 + GAP + w1 + GAP) / 2.0f);
  const float x0 = MID_X - h;
  return {x0, x0 + w0 + GAP};
}

kelvview::ui::UiLayer confirm_buttons(const Game& game, const std::array<std::string, 2>& lines,
                                      const std::array<std::string, 2>& labels, size_t selected) {
  const Canvas canvas{640.0f, 400.0f, game.prefs->settings.menu_stretch};
  // Without UI resources there is nothing to draw with, but the layer still carries the canvas, so
  // its coordinate space is set.
  if (!game.ui) {
    kelvview::ui::UiLayer empty;
    empty.canvas = canvas;
    return empty;
  }
  Batch b = Batch::for_hud(*game.ui, canvas, false);
  b.rect(0, 0, 640, 400, {0, 0, 0.05f, 0.45f});         // veil
  // Painted before the box and set 12 units right and down from it, so only a strip at the right
  // and bottom stays visible: the shadow ends at 480 x 288, the box at 456 x 260.
  b.rect(180, 170, 300, 118, {0, 0, 0, 0.9f});          // shadow
  b.rect(168, 158, 288, 102, {0.04f, 0.04f, 0.2f, 1});  // box
  b.menu_sprite("req", 0, 160, 150);
  for (size_t i = 0; i < 2; ++i) {
    // Each line is centred by its own measured width; the floor keeps its start on a whole canvas
    // unit.
    const float w = b.classic_menu_text_width(lines[i], 1.0f);
    b.classic_menu_text(lines[i], MID_X - std::floor(w / 2.0f), i == 0 ? 166.0f : 190.0f, 1.0f,
                        MENU_ORANGE);
  }
  const auto x = confirm_button_x(b, labels);
  for (size_t i = 0; i < 2; ++i) {
    const std::string label = shown_label(labels[i]);
    const bool lit = i == selected;
    // The bar has to come before the label, which is then drawn black on it. It reaches 4 units
    // past the text on both sides, and drawn later it would cover the text.
    if (lit) {
      const float w = b.classic_menu_text_width(label, 1.0f);
      b.rect(x[i] - 4.0f, BUTTON_Y - 1.0f, w + 8.0f, 12.0f, WHITE);
    }
    b.classic_menu_text(label, x[i], BUTTON_Y, 1.0f, lit ? BLACK : WHITE);
  }
  return std::move(b).into_layer();
}

kelvview::ui::UiLayer confirm_texts(const Game& game, uint32_t width, uint32_t height,
                                    ConfirmKind kind, uint32_t seconds, size_t selected) {
  const ConfirmText& t = confirm_text(kind);
  // This test must stay ahead of the code below, which dereferences game.ui without asking again.
  if (!game.modern_menus() || !game.ui)
    return confirm_buttons(game, confirm_lines(kind, seconds),
                           {std::string(t.buttons[0]), std::string(t.buttons[1])}, selected);
  namespace mm = menu_modern;
  const Canvas canvas = Canvas::for_window(width, height);
  const mm::MenuLayout l = mm::MenuLayout::for_window(width, height);
  Batch b = Batch::with_opacity(*game.ui, canvas, 1);
  const std::array<mm::requester::Run, 1> runs{{{confirm_message(kind, seconds), false}}};
  // The order yes, no matches the meaning of `selected`, which is passed on as an index into this
  // array.
  const std::array<mm::requester::DialogButton, 2> buttons{{
      {t.icons[0], std::string(t.buttons[0])},
      {t.icons[1], std::string(t.buttons[1])},
  }};
  using mm::HintKey;
  const std::array<mm::HintItem, 3> hints{{
      {{HintKey::Left, HintKey::Right}, "CHOOSE"},
      {{HintKey::Confirm}, "CONFIRM"},
      {{HintKey::Back}, "CANCEL"},
  }};
  mm::requester::draw_dialog(game, b, l, icon::ALERT, t.title, runs, buttons, selected, 460, hints);
  return std::move(b).into_layer();
}

}  // namespace kelvrun::front
