#pragma once
// The yes/no questions: leaving the game, deleting a recorded race, creating
// and deleting a league, saving the race just recorded, and keeping changed
// screen settings. Drawn anew every frame over whatever the frame shows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

struct Game;

enum class ConfirmKind : uint8_t {
  Exit,
  DeleteDemo,
  CreateLeague,
  DeleteLeague,
  SaveRecording,
  KeepDisplay
};

// A question's texts. "{}" in the message and the second classic line takes
// the whole seconds left (KeepDisplay). Button 0 answers yes, button 1 no.
struct ConfirmText {
  std::string_view title, message;
  std::array<std::string_view, 2> lines;
  std::array<std::string_view, 2> buttons;
  std::array<char32_t, 2> icons;  // Icons font glyphs of the buttons
};

const ConfirmText& confirm_text(ConfirmKind kind);
// The classic look's two lines and the modern message with the seconds put in.
std::array<std::string, 2> confirm_lines(ConfirmKind kind, uint32_t seconds);
std::string confirm_message(ConfirmKind kind, uint32_t seconds);

// The question's layer for a window of width x height pixels; `selected` is
// the highlighted button (0 or 1), `seconds` is read by KeepDisplay only.
// In the modern look it is the modern dialog over the dimmed window.
kelvview::ui::UiLayer confirm_texts(const Game& game, uint32_t width, uint32_t height,
                                    ConfirmKind kind, uint32_t seconds, size_t selected);

// The classic requester box on the 640 x 400 menu canvas with two lines and
// two button labels, a white bar under the selected one.
kelvview::ui::UiLayer confirm_buttons(const Game& game, const std::array<std::string, 2>& lines,
                                      const std::array<std::string, 2>& labels, size_t selected);

// Where confirm_buttons puts the labels: the left x of each on y 234.
std::array<float, 2> confirm_button_x(const kelvview::ui::Batch& batch,
                                      const std::array<std::string, 2>& labels);

}  // namespace kelvrun::front
