#pragma once
// Greedy word wrap over any width measure: the screens pass the width of a
// text in their font and style, so one breaking rule serves every font.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-sim/fn_ref.hpp"

namespace kelvview::ui {

// The width of a text in the caller's units (canvas units on the screens).
using TextMeasure = kelv_sim::fn_ref::FnRef<float(std::string_view)>;

// The lines of text broken at single spaces. The words are the pieces
// between spaces (two spaces in a row hold an empty word). A line grows by
// " word" while measure() of the grown line stays within width; else the
// word starts the next line. The first word of a line is taken unmeasured, so
// a word wider than the width stands alone, unbroken. Spaces are kept as
// written inside and at the end of a line; an empty word opening a line
// leaves nothing. An empty text gives one empty line. The last of max_lines
// lines (at least one) takes every remaining word.
std::vector<std::string> wrap_words(std::string_view text, float width, TextMeasure measure,
                                    size_t max_lines = std::numeric_limits<size_t>::max());

}  // namespace kelvview::ui
