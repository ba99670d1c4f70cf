#pragma once
// The layout check: the rules a drawn 2D frame must keep, measured on its draw
// record (draw_record.hpp) and, for the rules that need the picture, on the
// frame as drawn and as drawn without its texts (the "under" picture).
//
// Each rule has a tolerance in its own unit (RULES). check() runs them all in
// table order and returns what breaks them, less what an allowance covers.
// Findings carry window pixels and the texts' strings so a report can say
// where to look without the picture.
//
// Geometric rules (need only the record):
//   overlap      two texts of one layer whose glyph boxes meet by more than
//                the tolerance both ways (px)
//   over-card    a text over an earlier sprite or card (a primitive that
//                covers CARD_FILL of its box) that it is not inside: it lies
//                across the card's edge (px); not when a card drawn after
//                that one and before the text holds all of the text (the
//                text's own card, a question's box over the screen, lies
//                over that edge)
//   covered      an opaque card drawn after a text in its own layer over any
//                of it (px); an opaque card of a later layer (a question
//                over the screen) hides what it covers: a text wholly under
//                one is checked only for missing and empty, one partly under
//                one is left out of the picture rules, and so is a text under
//                a veil of a later layer (a card of at least VEIL_ALPHA: the
//                dimming over a screen behind a question)
//   outside      a glyph outside the window (px)
//   sprite-out   a sprite (a menu sprite or an image at natural size) outside
//                the window (px)
//   clipped      a glyph cut by the clip ellipse or the cut line in force (px)
//   missing      a character that no font of the text has (count)
//   empty        a text with no visible character (count)
// Picture rules (need both pictures; a shadow or glow pass, the same string
// drawn again later in its layer over most of it, is measured in its copy):
//   lost-ink     a glyph with no pixel that its drawing changed by at least
//                INK_STEP in some channel (count of changed pixels)
//   contrast     a text whose ink, the changed pixels that changed most,
//                stands from the picture under it by a luminance contrast
//                ratio below the tolerance (ratio, (L1 + 0.05) / (L2 + 0.05))

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/image.hpp"

namespace kelvview::ui::layout {

enum class Rule : uint8_t {
  Overlap,
  OverCard,
  Covered,
  Outside,
  SpriteOutside,
  Clipped,
  Missing,
  Empty,
  LostInk,
  Contrast,
};

struct RuleInfo {
  Rule rule;
  std::string_view name;
  float tolerance;
};

// The smallest change of a channel (of 255) that counts as drawn ink.
inline constexpr int INK_STEP = 12;
// The contrast ratio a text must reach against what lies under it, as
// measured here (the ink's most-changed half against the mean under the
// glyph boxes): 2:1. The glass panels' lit labels measure 2.2 to 3 and read
// clearly; text that fades into its ground measures below 1.8.
inline constexpr float MIN_CONTRAST = 2.0f;
// The least part of its box a primitive covers to count as a card.
inline constexpr float CARD_FILL = 0.7f;
// The least opacity of a card of a later layer that veils what lies under it.
inline constexpr float VEIL_ALPHA = 0.3f;
// "Any colour" in a finding or an allowance.
inline constexpr uint32_t ANY_COLOUR = 0xffffffffu;

inline constexpr std::array<RuleInfo, 10> RULES = {{
    {Rule::Overlap, "overlap", 1.0f},
    {Rule::OverCard, "over-card", 1.0f},
    {Rule::Covered, "covered", 1.0f},
    {Rule::Outside, "outside", 1.0f},
    {Rule::SpriteOutside, "sprite-out", 1.0f},
    {Rule::Clipped, "clipped", 1.0f},
    {Rule::Missing, "missing", 0.0f},
    {Rule::Empty, "empty", 0.0f},
    {Rule::LostInk, "lost-ink", 0.0f},
    {Rule::Contrast, "contrast", MIN_CONTRAST},
}};

const RuleInfo& rule_info(Rule r);

struct Finding {
  Rule rule;
  std::string text;   // the text's string (a sprite's name for sprite-out)
  Box box;            // its ink (or the sprite's box)
  std::string other;  // the other text's string, the card's kind and name, or ""
  Box other_box;
  float amount = 0;              // what the rule measured (px, count or ratio)
  std::string detail;            // the glyphs or characters concerned
  uint32_t colour = ANY_COLOUR;  // the text's fill colour, 0xRRGGBB (texts only)
};

// "overlap: \"LAP\" #ffffff [x0 y0 x1 y1] with \"GEAR\" [..]: 3 px (A, P)"
std::string describe(const Finding& f);

// Leaves findings out of a report. An allowance matches a finding of its rule
// when `where` is empty or a part of the check's context, `text` is empty or
// the finding's text (or, ending in '*', a beginning of it; "?" is any one
// character), and `other` likewise; with same_text it matches only when the
// finding's text and other are the same string (a text over a copy of itself:
// its shadow); with a colour only texts of that fill colour. Every allowance
// says why the layout is as it stands, in `reason`.
struct Allowance {
  Rule rule;
  std::string_view where;
  std::string_view text;
  std::string_view other;
  std::string_view reason;
  bool same_text = false;
  uint32_t colour = ANY_COLOUR;  // 0xRRGGBB
};

bool matches(const Allowance& a, const Finding& f, std::string_view context);

// The frame as drawn and as drawn without texts, each record.width x
// record.height RGBA.
struct Pictures {
  const Image& shot;
  const Image& under;
};

// Every rule over the record (the picture rules only with pictures), less the
// findings an allowance matches in this context.
std::vector<Finding> check(const DrawRecord& record, const Pictures* pictures,
                           std::span<const Allowance> allowed = {}, std::string_view context = {});

}  // namespace kelvview::ui::layout
