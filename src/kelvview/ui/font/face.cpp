/*
 * Wraps a font file held in memory as a FreeType face and answers questions about it in unscaled
 * font units. Face::parse opens the face with the calling thread's library and rejects fonts that
 * cannot be scaled; the other methods query the FT_Face that Impl owns. Glyph loading writes into
 * a slot inside that face, so even const methods change shared state and must not overlap on one
 * Face. Outlines pass from that slot through the walk callbacks to an OutlineReceiver, while the
 * vertical metrics are picked from the OS/2 and hhea tables.
 */
#include "kelvview/ui/font/face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H

#include <fmt/format.h>
#include <algorithm>
#include <limits>

namespace kelvview::ui::font {

namespace {

// One FreeType library per thread, released when the thread ends.
struct ThreadLibrary {
  FT_Library lib = nullptr;
  ThreadLibrary() {
    // A failed start leaves a null handle for the rest of the thread, since the object is built
    // once; parse checks for it on each call.
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~ThreadLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

FT_Library thread_library() {
  thread_local ThreadLibrary t;
  return t.lib;
}

std::string ft_message(FT_Error e) {
  // FT_Error_String gives null when FreeType was built without its error texts, so the bare number
  // is reported instead.
  const char* s = FT_Error_String(e);
  return s ? std::string(s) : fmt::format("FreeType error {}", e);
}

// FT_LOAD_NO_SCALE keeps advances and points as whole font units. Without it they would depend on
// a pixel size, which is not set anywhere here.
constexpr FT_Int32 LOAD_FLAGS =
    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;

// Forwards FreeType's outline walk to a receiver, closing each contour before
// the next one starts and at the end.
struct Walk {
  OutlineReceiver* r;
  bool open = false;
};

int walk_move(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  // FreeType reports no end of contour, so the next move is the sign that the previous one is
  // finished. The first move finds `open` false and closes nothing.
  if (w->open) w->r->close();
  w->r->move_to(float(to->x), float(to->y));
  w->open = true;
  // Zero tells FreeType to continue; any other value from a walk callback would stop the
  // decomposition.
  return 0;
}
int walk_line(const FT_Vector* to, void* user) {
  static_cast<Walk*>(user)->r->line_to(float(to->x), float(to->y));
  return 0;
}
int walk_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<Walk*>(user)->r->quad_to(float(c->x), float(c->y), float(to->x), float(to->y));
  return 0;
}
int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Walk*>(user)->r->curve_to(float(c1->x), float(c1->y), float(c2->x), float(c2->y),
                                        float(to->x), float(to->y));
  return 0;
}

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would turn it negative.
int16_t clamp16(FT_Pos v) {
  return int16_t(std::clamp<FT_Pos>(v, std::numeric_limits<int16_t>::min(),
                                    std::numeric_limits<int16_t>::max()));
}

}  // namespace

// Sole owner of the FT_Face. The handle may still be null while parse is running, hence the check
// in the destructor.
struct Face::Impl {
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
  }
  const TT_OS2* os2() const {
    auto* t = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so both that and a null pointer
    // come back as null.
    return t && t->version != 0xFFFF ? t : nullptr;
  }
  const TT_HoriHeader* hhea() const {
    return static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  }
};

Face::Face(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;
// Defined here, where Impl is a complete type, because unique_ptr needs its destructor to delete
// it.
Face::~Face() = default;

kelv_data::Result<Face> Face::parse(std::span<const uint8_t> file) {
  FT_Library lib = thread_library();
  if (!lib) return std::unexpected("FreeType could not start");
  auto impl = std::make_unique<Impl>();
  FT_Error e = FT_New_Memory_Face(lib, file.data(), FT_Long(file.size()), 0, &impl->face);
  if (e != 0) {
    // Makes sure ~Impl does not release a face that was never opened.
    impl->face = nullptr;
    return std::unexpected(ft_message(e));
  }
  // Callers divide by units_per_em(), so a zero must not get past this point. The early return
  // still frees the face through Impl.
  if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
    return std::unexpected("not a scalable font");
  // A font without a Unicode map is still accepted; glyph_index then finds nothing for any
  // character, but the metrics and outlines by glyph number keep working.
  FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
  return Face(std::move(impl));
}

uint16_t Face::units_per_em() const {
  return impl_->face->units_per_EM;
}

std::optional<uint32_t> Face::glyph_index(char32_t c) const {
  // Another kind of map may be active, and looking up a Unicode value in it could return an
  // unrelated glyph.
  if (!impl_->face->charmap || impl_->face->charmap->encoding != FT_ENCODING_UNICODE)
    return std::nullopt;
  FT_UInt g = FT_Get_Char_Index(impl_->face, FT_ULong(c));
  // Glyph 0 is the font's missing-glyph shape, which is reported as no glyph so that callers can
  // fall back.
  if (g == 0) return std::nullopt;
  return g;
}

std::optional<uint16_t> Face::advance(uint32_t glyph) const {
  FT_Fixed a = 0;
  if (FT_Get_Advance(impl_->face, glyph, LOAD_FLAGS, &a) != 0 || a < 0) return std::nullopt;
  // Capped at the largest 16-bit value, so 70000 gives 65535 rather than wrapping to 4464.
  return uint16_t(std::min<FT_Fixed>(a, 0xFFFF));
}

std::optional<FontBox> Face::outline(uint32_t glyph, OutlineReceiver* receiver) const {
  FT_Face f = impl_->face;
  if (FT_Load_Glyph(f, glyph, LOAD_FLAGS) != 0) return std::nullopt;
  // The slot belongs to the face and is overwritten by the next glyph load, so a receiver must not
  // query the same Face during the walk.
  const FT_GlyphSlot slot = f->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  const FT_Outline& o = slot->outline;
  if (o.n_contours <= 0 || o.n_points <= 0) return std::nullopt;
  // Starts from the first point and not from zero; otherwise a glyph lying wholly to the right of
  // the origin would get a box stretched back to x = 0.
  FT_Pos x0 = o.points[0].x, x1 = x0, y0 = o.points[0].y, y1 = y0;
  for (int i = 1; i < o.n_points; ++i) {
    x0 = std::min(x0, o.points[i].x);
    x1 = std::max(x1, o.points[i].x);
    y0 = std::min(y0, o.points[i].y);
    y1 = std::max(y1, o.points[i].y);
  }
  if (receiver) {
    // The two trailing zeros are FreeType's shift and delta, leaving the coordinates unchanged.
    FT_Outline_Funcs funcs{walk_move, walk_line, walk_conic, walk_cubic, 0, 0};
    Walk w{receiver};
    // FT_Outline_Decompose takes a non-const pointer. This copies only the descriptor; the points
    // are still those in the slot.
    FT_Outline outline = o;
    FT_Outline_Decompose(&outline, &funcs, &w);
    if (w.open) receiver->close();
  }
  return FontBox{clamp16(x0), clamp16(y0), clamp16(x1), clamp16(y1)};
}

std::vector<uint8_t> Face::kern_table() const {
  FT_ULong len = 0;
  // With a zero length and no buffer, FreeType reports the table's size, which the second call
  // then uses to fill the vector.
  if (FT_Load_Sfnt_Table(impl_->face, TTAG_kern, 0, nullptr, &len) != 0 || len == 0) return {};
  std::vector<uint8_t> out(len);
  if (FT_Load_Sfnt_Table(impl_->face, TTAG_kern, 0, out.data(), &len) != 0) return {};
  return out;
}

int16_t Face::ascender() const {
  const TT_OS2* os2 = impl_->os2();
  // Bit 7 of fsSelection is USE_TYPO_METRICS. It wins even when the typographic value is 0.
  if (os2 && os2->version >= 4 && (os2->fsSelection & 0x80)) return os2->sTypoAscender;
  const TT_HoriHeader* hh = impl_->hhea();
  int16_t a = hh ? hh->Ascender : 0;
  if (a != 0 || !os2) return a;
  if (os2->sTypoAscender != 0) return os2->sTypoAscender;
  // The Windows ascent is unsigned and can exceed int16_t, hence the clamp. With hhea and
  // typographic values both 0, an ascent of 1900 gives 1900.
  return clamp16(os2->usWinAscent);
}

int16_t Face::descender() const {
  const TT_OS2* os2 = impl_->os2();
  if (os2 && os2->version >= 4 && (os2->fsSelection & 0x80)) return os2->sTypoDescender;
  const TT_HoriHeader* hh = impl_->hhea();
  int16_t d = hh ? hh->Descender : 0;
  if (d != 0 || !os2) return d;
  if (os2->sTypoDescender != 0) return os2->sTypoDescender;
  // The Windows descent is stored as a positive distance below the baseline. It is widened before
  // negation, so 500 gives -500 and 60000 saturates at -32768.
  return clamp16(-FT_Pos(os2->usWinDescent));
}

std::optional<int16_t> Face::capital_height() const {
  const TT_OS2* os2 = impl_->os2();
  // The cap height and x-height fields were added in OS/2 version 2; older tables do not contain
  // them.
  if (!os2 || os2->version < 2) return std::nullopt;
  return os2->sCapHeight;
}

std::optional<int16_t> Face::x_height() const {
  const TT_OS2* os2 = impl_->os2();
  if (!os2 || os2->version < 2) return std::nullopt;
  return os2->sxHeight;
}

}  // namespace kelvview::ui::font
