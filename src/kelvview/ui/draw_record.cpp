/*
 * Gathers notes on what each batch draws and turns them into a frame record in window pixels,
 * which can be written as JSON and read back. A batch gets an id from open_batch, and its boxes
 * and texts then share one z counter in a pending entry. Turning or clearing the batch amends
 * those notes. When the batch is drawn, its notes are measured against the final triangles, mapped
 * by the canvas and moved into the record. Notes of a batch that isn't drawn stay pending and
 * don't reach the record.
 */
#include "kelvview/ui/draw_record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "kelvview/ui/utf8.hpp"

namespace kelvview::ui {

namespace {

// The least vertex alpha of the triangles that make a primitive's box.
constexpr float SOLID_ALPHA = 0.3f;

// A plain pointer without a lock, set and restored by the recorder's constructor and destructor.
DrawRecorder* g_active = nullptr;  // main thread only

// Both tables are indexed by enum value, so their order must follow TextKind and BoxKind. The
// strings are also the JSON values, and renaming one makes records written earlier unreadable.
constexpr std::array<std::string_view, 5> TEXT_KINDS = {"text", "title", "menu", "hud", "digits"};
constexpr std::array<std::string_view, 8> BOX_KINDS = {"sprite", "image", "rect",  "triangle",
                                                       "line",   "mesh",  "meter", "glyph3d"};

// Canvas point -> window pixel by the layer's mapping.
struct Mapping {
  // Same order as the array from Canvas::xform: scale x, offset x, offset y, scale y.
  float sx, ox, oy, sy;
  float x(float cx) const { return cx * sx + ox; }
  float y(float cy) const { return cy * sy + oy; }
  Box box(Box b) const { return {x(b.x0), y(b.y0), x(b.x1), y(b.y1)}; }
  std::array<float, 4> clip(std::array<float, 4> c) const {
    // Radius x 0 means no clip. Mapping it would move the centre and leave meaningless numbers in
    // the record.
    if (c[2] == 0) return c;
    // Radii are scaled but not shifted, and a positive scale keeps the minus sign that marks an
    // outside clip.
    return {x(c[0]), y(c[1]), c[2] * sx, c[3] * sy};
  }
};

nlohmann::json box_json(Box b) {
  return {b.x0, b.y0, b.x1, b.y1};
}

template <size_t N>
nlohmann::json array_json(const std::array<float, N>& a) {
  return nlohmann::json(std::vector<float>(a.begin(), a.end()));
}

// at() throws on a missing element and get() on a wrong type; record_from_json catches both.
Box box_of(const nlohmann::json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}

std::array<float, 4> four_of(const nlohmann::json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}

template <size_t N>
size_t kind_index(const std::array<std::string_view, N>& names, const std::string& s) {
  auto it = std::find(names.begin(), names.end(), s);
  // Ends up in the handler of record_from_json, so one unknown kind refuses the whole record.
  if (it == names.end()) throw std::out_of_range("kind");
  return size_t(it - names.begin());
}

}  // namespace

Box intersect(Box a, Box b) {
  Box r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  // Boxes that don't meet give the default box rather than an inverted one. Boxes that merely
  // touch, such as x 0 to 10 and 10 to 20, count as not meeting.
  return r.empty() ? Box{} : r;
}

// Skipping empty boxes lets a union start from a default Box without pulling in the point (0, 0).
Box unite(Box a, Box b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::string_view text_kind_name(TextKind k) {
  return TEXT_KINDS[size_t(k)];
}
std::string_view box_kind_name(BoxKind k) {
  return BOX_KINDS[size_t(k)];
}

// previous_ takes the old pointer before the body replaces it. Nested recorders must therefore be
// destroyed in reverse order of creation.
DrawRecorder::DrawRecorder(bool hide_text) : hide_text_(hide_text), previous_(g_active) {
  g_active = this;
}

DrawRecorder::~DrawRecorder() {
  g_active = previous_;
}

DrawRecorder* DrawRecorder::active() {
  return g_active;
}

uint32_t DrawRecorder::open_batch() {
  pending_.push_back(Pending{next_batch_, 0, {}, {}});
  return next_batch_++;
}

// The pointer is into pending_, so it holds until the next entry is added there.
DrawRecorder::Pending* DrawRecorder::find(uint32_t batch) {
  // Batches are few and mostly drawn in the order made: search from the back.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (it->batch == batch) return &*it;
  return nullptr;
}

void DrawRecorder::add_box(uint32_t batch, BoxKind kind, std::string_view name, Span vertices,
                           Span indices) {
  Pending* p = find(batch);
  // A note for an unknown batch, or one that pushed no vertices, is dropped before it takes a z.
  if (!p || vertices.end <= vertices.first) return;
  p->boxes.push_back(PendingBox{kind, std::string(name), vertices, indices, p->next_z++});
}

TextRecord& DrawRecorder::add_text(uint32_t batch, size_t first_vertex) {
  Pending* p = find(batch);
  // Unlike add_box, this has to return a record to fill in, so a missing entry is created. The
  // pointer is taken after push_back, which may move the entries.
  if (!p) {
    pending_.push_back(Pending{batch, 0, {}, {}});
    p = &pending_.back();
  }
  p->texts.push_back(PendingText{{}, p->next_z++, first_vertex});
  // The reference is into a vector: the caller should finish filling it before another text is
  // added to the batch.
  return p->texts.back().text;
}

// Changes the glyph boxes of texts alone. Boxes of other primitives are measured in drawn() from
// the vertices, which have been turned by then.
void DrawRecorder::rotated(uint32_t batch, size_t first_vertex, std::array<float, 2> pivot,
                           float angle) {
  Pending* p = find(batch);
  if (!p) return;
  const float c = std::cos(angle), s = std::sin(angle);
  const auto turn = [&](Box b) {
    // A flat box would gain an area when turned at a slant, so a glyph without ink stays as it is.
    if (b.empty()) return b;
    constexpr float inf = std::numeric_limits<float>::infinity();
    Box out{inf, inf, -inf, -inf};
    for (const float x : {b.x0, b.x1})
      for (const float y : {b.y0, b.y1}) {
        // Each corner turns about the pivot and the result is their bounds. A quarter turn about
        // (0, 0) takes the box 0, 0, 2, 1 to -1, 0, 0, 2.
        const float dx = x - pivot[0], dy = y - pivot[1];
        const float tx = pivot[0] + c * dx - s * dy, ty = pivot[1] + s * dx + c * dy;
        out = {std::min(out.x0, tx), std::min(out.y0, ty), std::max(out.x1, tx),
               std::max(out.y1, ty)};
      }
    return out;
  };
  for (PendingText& t : p->texts)
    if (t.first_vertex >= first_vertex)
      for (GlyphInk& g : t.text.glyphs) g.ink = turn(g.ink);
}

// next_z isn't reset, so later notes go on counting from where the dropped ones ended.
void DrawRecorder::cleared(uint32_t batch) {
  if (Pending* p = find(batch)) {
    p->boxes.clear();
    p->texts.clear();
  }
}

void DrawRecorder::drawn(uint32_t batch, uint32_t layer, const Canvas& canvas, uint32_t width,
                         uint32_t height, UiTriangles triangles) {
  const auto vertices = triangles.vertices;
  const auto indices = triangles.indices;
  Pending* p = find(batch);
  if (!p) return;
  auto [sx, ox, oy, sy] = canvas.xform(width, height);
  const Mapping m{sx, ox, oy, sy};
  record_.width = width;
  record_.height = height;
  for (const PendingBox& b : p->boxes) {
    // A note whose range runs past the lists handed in can't be measured, and the loops below
    // would read beyond their end.
    if (b.vertices.end > vertices.size() || b.indices.end > indices.size()) continue;
    // The box of the solid part (triangles whose corners all reach
    // SOLID_ALPHA: no soft shadow's or fringe's fading rings), or of every
    // vertex when nothing is solid.
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Inside out at first, so the first point grown into a box sets all four sides.
    Box box{inf, inf, -inf, -inf}, solid = box;
    const auto grow = [](Box& a, const std::array<float, 2>& p) {
      a = {std::min(a.x0, p[0]), std::min(a.y0, p[1]), std::max(a.x1, p[0]), std::max(a.y1, p[1])};
    };
    for (size_t i = b.vertices.first; i < b.vertices.end; ++i) grow(box, vertices[i].pos);
    double area = 0;
    const UiVertex* first_solid = nullptr;
    for (size_t i = b.indices.first; i + 2 < b.indices.end; i += 3) {
      const UiVertex& v0 = vertices[indices[i]];
      const UiVertex& v1 = vertices[indices[i + 1]];
      const UiVertex& v2 = vertices[indices[i + 2]];
      // The faintest corner decides: alphas 1, 1 and 0.2 leave the triangle out.
      if (std::min({v0.color[3], v1.color[3], v2.color[3]}) < SOLID_ALPHA) continue;
      const auto &p0 = v0.pos, &p1 = v1.pos, &p2 = v2.pos;
      // Half the cross product of two edges; the absolute value makes the winding irrelevant.
      area += std::abs(double(p1[0] - p0[0]) * (p2[1] - p0[1]) -
                       double(p2[0] - p0[0]) * (p1[1] - p0[1])) /
              2;
      grow(solid, p0), grow(solid, p1), grow(solid, p2);
      if (!first_solid) first_solid = &v0;
    }
    // With no solid area, solid may still be infinite, so the box of all vertices stands.
    if (area > 0) box = solid;
    const double box_area = double(box.w()) * box.h();
    // A 10 x 10 quad adds two triangles of 50 and gets 100 / 100 = 1. Overlaps can push the sum
    // higher, hence the cap, and a box without area gets 0.
    const float fill = box_area > 0 ? float(std::min(area / box_area, 1.0)) : 0.0f;
    // Effect and clip are read from the first vertex and taken to hold for the whole primitive.
    const UiVertex& v = vertices[b.vertices.first];
    // These effects carry other data in the clip slot.
    const float e = v.aux[3];
    const bool clipped =
        e != effect::FILTERED && e != effect::GLASS_GLYPH && e != effect::REV_METER;
    record_.boxes.push_back(
        BoxRecord{b.kind, b.name, m.box(box), first_solid ? first_solid->color : v.color,
                  clipped ? m.clip(v.clip) : std::array<float, 4>{}, fill, layer, b.z});
  }
  for (PendingText& t : p->texts) {
    // Moved out, not copied: the pending text is spent and is cleared below.
    TextRecord r = std::move(t.text);
    for (GlyphInk& g : r.glyphs) {
      g.ink = m.box(g.ink);
      // The union is made after mapping, from glyph boxes that already include any turn.
      r.ink = unite(r.ink, g.ink);
    }
    // Text size and outline width follow the vertical scale, which differs from the horizontal one
    // on a stretched canvas.
    r.size *= sy;
    r.outline[3] *= sy;
    r.clip = m.clip(r.clip);
    if (r.cut_above) r.cut_above = m.y(*r.cut_above);
    r.layer = layer;
    r.z = t.z;
    record_.texts.push_back(std::move(r));
  }
  // Drawing the batch again without new notes adds nothing. The entry itself stays, so its z goes
  // on rising.
  p->boxes.clear();
  p->texts.clear();
}

std::string to_json(const DrawRecord& record) {
  nlohmann::json texts = nlohmann::json::array();
  for (const TextRecord& t : record.texts) {
    nlohmann::json glyphs = nlohmann::json::array();
    for (const GlyphInk& g : t.glyphs)
      glyphs.push_back({{"ch", uint32_t(g.ch)}, {"ink", box_json(g.ink)}});
    // Characters are written as code point numbers, not as strings.
    std::vector<uint32_t> missing(t.missing.begin(), t.missing.end());
    nlohmann::json j = {{"text", t.text},
                        {"kind", text_kind_name(t.kind)},
                        {"font", t.font},
                        {"size", t.size},
                        {"colour", array_json(t.colour)},
                        {"outline", array_json(t.outline)},
                        {"glyphs", glyphs},
                        {"missing", missing},
                        {"ink", box_json(t.ink)},
                        {"clip", array_json(t.clip)},
                        {"layer", t.layer},
                        {"z", t.z}};
    // The key is present only when a cut is set, and the reader tests for it in the same way.
    if (t.cut_above) j["cut_above"] = *t.cut_above;
    texts.push_back(std::move(j));
  }
  nlohmann::json boxes = nlohmann::json::array();
  for (const BoxRecord& b : record.boxes)
    boxes.push_back({{"kind", box_kind_name(b.kind)},
                     {"name", b.name},
                     {"box", box_json(b.box)},
                     {"colour", array_json(b.colour)},
                     {"clip", array_json(b.clip)},
                     {"fill", b.fill},
                     {"layer", b.layer},
                     {"z", b.z}});
  nlohmann::json doc = {
      {"width", record.width}, {"height", record.height}, {"texts", texts}, {"boxes", boxes}};
  // Invalid UTF-8 in a text is written replaced rather than refused.
  return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<DrawRecord> record_from_json(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which the next line tests.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  // A missing key, a wrong type or an unknown kind throws in here, and the caller gets nothing
  // instead of a half-filled record.
  try {
    DrawRecord r;
    r.width = doc.at("width").get<uint32_t>();
    r.height = doc.at("height").get<uint32_t>();
    for (const auto& j : doc.at("texts")) {
      TextRecord t;
      t.text = j.at("text").get<std::string>();
      t.kind = TextKind(kind_index(TEXT_KINDS, j.at("kind").get<std::string>()));
      t.font = j.at("font").get<std::string>();
      t.size = j.at("size").get<float>();
      t.colour = four_of(j.at("colour"));
      t.outline = four_of(j.at("outline"));
      for (const auto& g : j.at("glyphs"))
        t.glyphs.push_back({char32_t(g.at("ch").get<uint32_t>()), box_of(g.at("ink"))});
      for (const auto& c : j.at("missing")) t.missing.push_back(char32_t(c.get<uint32_t>()));
      t.ink = box_of(j.at("ink"));
      t.clip = four_of(j.at("clip"));
      if (j.contains("cut_above")) t.cut_above = j.at("cut_above").get<float>();
      t.layer = j.at("layer").get<uint32_t>();
      t.z = j.at("z").get<uint32_t>();
      r.texts.push_back(std::move(t));
    }
    for (const auto& j : doc.at("boxes")) {
      BoxRecord b;
      b.kind = BoxKind(kind_index(BOX_KINDS, j.at("kind").get<std::string>()));
      b.name = j.at("name").get<std::string>();
      b.box = box_of(j.at("box"));
      b.colour = four_of(j.at("colour"));
      b.clip = four_of(j.at("clip"));
      b.fill = j.at("fill").get<float>();
      b.layer = j.at("layer").get<uint32_t>();
      b.z = j.at("z").get<uint32_t>();
      r.boxes.push_back(std::move(b));
    }
    return r;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace kelvview::ui
