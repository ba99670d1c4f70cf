#pragma once
// The embedded vector fonts: the eleven HudFont slots, one metrics record per
// slot (glyph advances and pixel bounds, kerning pairs, ascent, descent, the
// capital height that defines a text size), the character set each slot
// carries, character lookup with fallback, and the scanline rasteriser that
// turns one glyph outline into a 0/1 coverage mask.
//
// Units: source pixels, the font's design space scaled to SRC = 16 pixels per
// em, y pointing down for positions and bounds (relative to the pen on the
// baseline). A text of size S draws a font scaled by S / cap_height.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelvview/ui/font/face.hpp"

namespace kelvview::ui::font {

enum class HudFont : uint8_t {
  Label,
  Caption,
  Clock,
  Arrow,
  Speed,
  Title,
  Glyphs,
  Glass,
  GlassMed,
  Orbitron,
  Icons,
};

// Every slot in table order.
inline constexpr std::array<HudFont, 11> ALL = {
    HudFont::Label,    HudFont::Caption,  HudFont::Clock,  HudFont::Arrow,
    HudFont::Speed,    HudFont::Title,    HudFont::Glyphs, HudFont::Glass,
    HudFont::GlassMed, HudFont::Orbitron, HudFont::Icons};

inline constexpr float SRC = 16.0f;               // field source pixels per em
inline constexpr uint32_t TEXELS = 4;             // texels per source pixel in the field atlas
inline constexpr uint32_t FINE = 2;               // scanline cells per texel (2 x 2 averaged)
inline constexpr uint32_t CELLS = TEXELS * FINE;  // mask cells per source pixel
inline constexpr uint8_t NO_FONT = 255;           // glyph(): no font supplies the character

// The controller-prompt codepoints of the Glyphs slot, in character-set order.
extern const std::array<char32_t, 155> GLYPHS;

// Icon codepoints of the Icons slot.
namespace icon {
inline constexpr char32_t FLAG = 0xE0D1, MONITOR = 0xE11D, VOLUME = 0xE1AB, GAMEPAD = 0xE0DF,
                          CAMERA = 0xE064, GAUGE = 0xE1BF, PLAY = 0xE13C, RESTART = 0xE148,
                          LOG_OUT = 0xE10E, ALERT = 0xE193, X = 0xE1B2, CHECK = 0xE06C,
                          TRASH = 0xE18E, SAVE = 0xE14D, USER = 0xE19F;
inline constexpr char32_t PAINT_BUCKET = 0xE2E6, MESSAGE_SQUARE = 0xE117, TROPHY = 0xE373,
                          BAR_CHART = 0xE06A, CAR = 0xE1D5, DELETE = 0xE0AE, KEYBOARD = 0xE284,
                          TIMER = 0xE1E0, ROUTE = 0xE53E, LIST_ORDERED = 0xE1D1,
                          TRENDING_UP = 0xE191, TRENDING_DOWN = 0xE190, LOCK_OPEN = 0xE10C,
                          FILM = 0xE0D0, CHEVRON_UP = 0xE070;
inline constexpr char32_t CHEVRON_DOWN = 0xE06D, ACTIVITY = 0xE038, MAP_PIN = 0xE111,
                          GHOST = 0xE20E, EYE = 0xE0BA, LOCK = 0xE10B, USERS = 0xE1A4,
                          DISC = 0xE494, MUSIC = 0xE122, SQUARE = 0xE167, VIDEO = 0xE1A5,
                          FOLDER_OPEN = 0xE247, CIRCLE_X = 0xE084;
// The icons read down each column of three, left to right.
// clang-format off
inline constexpr std::array<char32_t, 43> ALL = {
    FLAG,         MONITOR,        VOLUME,      GAMEPAD,   CAMERA,     GAUGE,
    PLAY,         RESTART,        LOG_OUT,     ALERT,     X,          CHECK,
    TRASH,        SAVE,           USER,        PAINT_BUCKET, MESSAGE_SQUARE, TROPHY,
    BAR_CHART,    CAR,            DELETE,      KEYBOARD,  TIMER,      ROUTE,
    LIST_ORDERED, TRENDING_UP,    TRENDING_DOWN, LOCK_OPEN, FILM,     CHEVRON_UP,
    CHEVRON_DOWN, ACTIVITY,       MAP_PIN,     GHOST,     EYE,        LOCK,
    USERS,        DISC,           MUSIC,       SQUARE,    VIDEO,      FOLDER_OPEN,
    CIRCLE_X};
// clang-format on
}  // namespace icon

// Glyph bounds (x0, y0, x1, y1) in whole source pixels, y down, relative to
// the pen on the baseline.
using Bounds = std::array<int32_t, 4>;

struct HudGlyph {
  float advance = 0;  // source pixels; 0 when the font gives none
  // Absent without an outline, or when the outline's box is less than one
  // font unit wide or high.
  std::optional<Bounds> bounds;
};

struct CharPairHash {
  size_t operator()(const std::pair<char32_t, char32_t>& p) const {
    return std::hash<uint64_t>{}((uint64_t(p.first) << 32) | p.second);
  }
};

struct HudFontFace {
  std::unordered_map<char32_t, HudGlyph> glyphs;
  // (left, right) -> source pixels; only nonzero pairs.
  std::unordered_map<std::pair<char32_t, char32_t>, float, CharPairHash> kerning;
  float ascent = 0;   // up, positive
  float descent = 0;  // negative below the baseline
  float cap_height = 0;

  // 0 for a pair without an entry.
  float kern(char32_t left, char32_t right) const {
    auto it = kerning.find({left, right});
    return it == kerning.end() ? 0.0f : it->second;
  }
};

// The characters the slot is built with, in order (the space is not among
// them; the table build adds it).
std::span<const char32_t> charset(HudFont font);

// The slot's embedded font file.
std::span<const uint8_t> font_file(HudFont font);

// The metrics record of a font file for the given characters (then the
// space), by the rules of the slot table build. Fails with the parser's error.
kelv_data::Result<HudFontFace> load_face(std::span<const uint8_t> file,
                                         std::span<const char32_t> chars);

// load_face of the slot's embedded file and character set; a font that does
// not parse stops the program ("embedded HUD font ..."): only a broken build
// can cause that.
HudFontFace load_font(HudFont font);

// load_font for every slot of ALL in order.
std::vector<HudFontFace> build_fonts();

// The slot's record in the process-wide table, built once on first use by
// any thread (others wait), read without locks afterwards.
const HudFontFace& font(HudFont font);

// The font that supplies ch (the slot itself, or Speed as the fallback of
// Clock, Arrow, Glass, GlassMed and Orbitron) and its glyph; (NO_FONT,
// nullptr) when none does.
std::pair<uint8_t, const HudGlyph*> glyph(HudFont font, char32_t ch);

// A 0/1 cell mask of one glyph: CELLS cells per source pixel, the glyph's
// bounds grown by a border of B source pixels on every side.
struct GlyphMask {
  std::vector<uint8_t> cells;  // row-major, width x height
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t per_pixel = CELLS;
};

// Receives one glyph outline in font units (y up) and flattens it into
// directed segments in mask cells (y down, origin at the mask's top-left).
class OutlineSink : public OutlineReceiver {
 public:
  // scale: cells per font unit; offset: the mask origin in cells.
  OutlineSink(float scale, float offset_x, float offset_y)
      : scale_(scale), offset_x_(offset_x), offset_y_(offset_y) {}

  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float x1, float y1, float x, float y) override;
  void curve_to(float x1, float y1, float x2, float y2, float x, float y) override;
  void close() override;

  // [x0, y0, x1, y1] per segment, in the order made.
  const std::vector<std::array<float, 4>>& segments() const { return segments_; }

 private:
  using P = std::array<float, 2>;
  P map(float x, float y) const { return {x * scale_ - offset_x_, -y * scale_ - offset_y_}; }
  void to(P p);

  std::vector<std::array<float, 4>> segments_;
  P start_{};
  P current_{};
  float scale_, offset_x_, offset_y_;
};

// Fills a W x H mask from directed segments by the nonzero rule, scanning
// each row at its centre line.
GlyphMask fill_segments(const std::vector<std::array<float, 4>>& segments, uint32_t w, uint32_t h);

// The mask of ch in the slot's own font (no fallback) with a border of B
// source pixels; nothing when the slot lacks the character or its bounds, or
// the outline cannot be read.
std::optional<GlyphMask> rasterize_glyphs(HudFont font, char32_t ch, int32_t border);

// rasterize_glyphs on a face record and its file (the slot-free form).
std::optional<GlyphMask> rasterize_glyph(std::span<const uint8_t> file, const HudFontFace& face,
                                         char32_t ch, int32_t border);

}  // namespace kelvview::ui::font
