/*
 * Turns solid shapes, vector meshes and distance-field tiles into vertex and index lists, and
 * hands the finished lists on as a layer. Solid shapes and meshes take a texture coordinate inside
 * the white patch, append their vertices and then report the range they filled to the draw
 * recorder, if the batch was opened with one active. The lists' storage goes round in a circle on
 * each thread: a destroyed batch or recycled layer gives it to a small pool, and the next batch
 * takes the oldest set from it.
 */
#include "kelvview/ui/batch.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/vector/append.hpp"

namespace kelvview::ui {

namespace {

using vector::vector_append::append_made;
using vector::vector_append::reserve_more;

constexpr float ATLAS_F = float(ATLAS);

// Appends one mesh layer: its vertices with the batch's constants, its indices
// moved past the vertices already in the list; every position moved by `by`
// when it is given. A layer without indices, or one whose indices could no
// longer address its vertices, adds nothing.
void append_layer(std::vector<UiVertex>& out, std::vector<uint32_t>& out_indices,
                  const std::vector<vector::MeshVertex>& verts,
                  const std::vector<uint32_t>& indices, std::array<float, 2> uv,
                  std::array<float, 4> clip, std::array<float, 4> aux,
                  std::optional<Point> by = std::nullopt) {
  if (indices.empty()) return;
  // Read before the vertices go in, because it is the offset for the layer's indices: with 6
  // vertices present, mesh indices 0, 1, 2 become 6, 7, 8. The limit is tested before either list
  // changes.
  const size_t base = out.size();
  if (base + verts.size() > size_t(UINT32_MAX)) return;
  reserve_more(out, verts.size());
  if (by)
    append_made(out, verts, [&](const vector::MeshVertex& v) {
      return UiVertex{{v.pos[0] + (*by)[0], v.pos[1] + (*by)[1]}, uv, v.colour, clip, aux};
    });
  else
    append_made(out, verts, [&](const vector::MeshVertex& v) {
      return UiVertex{v.pos, uv, v.colour, clip, aux};
    });
  reserve_more(out_indices, indices.size());
  append_made(out_indices, indices, [b = uint32_t(base)](uint32_t i) { return i + b; });
}

// The centre of the white patch: the single coordinate of every vertex of a
// triangle, line, gradient or mesh.
std::array<float, 2> patch_centre(const AtlasRect& white) {
  // Two texels in from the corner is the middle of the 4 x 4 patch. Sharing one point leaves the
  // colour to the vertices alone.
  return {(float(white.x) + 2) / ATLAS_F, (float(white.y) + 2) / ATLAS_F};
}

// The lists of finished batches and drawn layers on this thread, oldest
// first: a frame's batches are made in the order the last frame's layers were,
// so each takes over the room of its own last list.
struct Lists {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiVertex> glow;
  std::vector<uint32_t> glow_indices;
};
constexpr size_t SPARE_LISTS = 8;

std::vector<Lists>& spare_lists() {
  thread_local std::vector<Lists> spares;
  return spares;
}

void give_back(Lists&& l) {
  // A batch emptied by into_layer has no storage left when it is destroyed; keeping it would use
  // up one of the eight places for nothing.
  if (l.vertices.capacity() == 0 && l.indices.capacity() == 0 && l.glow.capacity() == 0 &&
      l.glow_indices.capacity() == 0)
    return;
  auto& spares = spare_lists();
  if (spares.size() >= SPARE_LISTS) return;
  // Clearing keeps the capacity, which is the point of the pool, and lets the constructor take the
  // lists over as they are.
  l.vertices.clear();
  l.indices.clear();
  l.glow.clear();
  l.glow_indices.clear();
  spares.push_back(std::move(l));
}

}  // namespace

void recycle_layer(UiLayer&& layer) {
  give_back({std::move(layer.vertices), std::move(layer.indices), std::move(layer.glow),
             std::move(layer.glow_indices)});
}

Batch::~Batch() {
  give_back({std::move(vertices), std::move(indices), std::move(glow), std::move(glow_indices)});
}

Batch::Batch(const Ui& u, Canvas c, float o, bool with_sdf) : ui(&u), canvas(c), opacity(o) {
  if (auto& spares = spare_lists(); !spares.empty()) {
    Lists& l = spares.front();
    vertices = std::move(l.vertices);
    indices = std::move(l.indices);
    glow = std::move(l.glow);
    glow_indices = std::move(l.glow_indices);
    spares.erase(spares.begin());
  }
  if (with_sdf) sdf = u.sdf();
  // A batch made while no recorder is active keeps id 0 and stays out of the record, even if one
  // becomes active later.
  if (DrawRecorder* r = DrawRecorder::active()) record_id_ = r->open_batch();
}

// The ranges run from the mark up to the present list sizes, so this must follow the push: a rect
// drawn first into an empty batch gives vertices 0 to 6, end excluded.
void Batch::note_box_slow(BoxKind kind, std::string_view name, Mark first) {
  if (DrawRecorder* r = DrawRecorder::active())
    r->add_box(record_id_, kind, name, {first.vertex, vertices.size()},
               {first.index, indices.size()});
}

// Must run before the text's quads are pushed, since the present vertex count marks where the text
// starts. Callers add glyphs and missing characters through the returned pointer and must cope
// with null.
TextRecord* Batch::begin_text(TextKind kind, std::string_view font, std::string_view text,
                              float size, Colour colour) {
  if (!record_id_) return nullptr;
  DrawRecorder* r = DrawRecorder::active();
  if (!r) return nullptr;
  TextRecord& t = r->add_text(record_id_, vertices.size());
  t.text = std::string(text);
  t.kind = kind;
  t.font = std::string(font);
  t.size = size;
  t.colour = colour;
  t.clip = clip;
  return &t;
}

bool Batch::hiding_text() const {
  if (!record_id_) return false;
  const DrawRecorder* r = DrawRecorder::active();
  return r && r->hide_text();
}

void note_missing(TextRecord& record, char32_t c) {
  if (record.missing.find(c) == std::u32string::npos) record.missing.push_back(c);
}

Batch Batch::create(const Ui& ui, Canvas canvas) {
  return Batch(ui, canvas, 1, true);
}

Batch Batch::with_opacity(const Ui& ui, Canvas canvas, float opacity) {
  return Batch(ui, canvas, opacity, true);
}

Batch Batch::for_hud(const Ui& ui, Canvas canvas, bool sdf) {
  return Batch(ui, canvas, 1, sdf);
}

void Batch::reserve_more(size_t vertex_count, size_t index_count) {
  vector::vector_append::reserve_more(vertices, vertex_count);
  vector::vector_append::reserve_more(indices, index_count);
}

void Batch::clear() {
  vertices.clear();
  indices.clear();
  glow.clear();
  glow_indices.clear();
  if (record_id_)
    if (DrawRecorder* r = DrawRecorder::active()) r->cleared(record_id_);
}

void Batch::push_plain(std::initializer_list<UiVertex> v) {
  reserve_more(v.size(), v.size());
  // The first new vertex's number, so it is read before the insert: with 12 vertices present a
  // quad gets indices 12 to 17.
  uint32_t next = uint32_t(vertices.size());
  vertices.insert(vertices.end(), v);
  for (size_t k = 0; k < v.size(); ++k) indices.push_back(next++);
}

void Batch::quad(const std::array<UiVertex, 4>& v) {
  push_plain({v[0], v[1], v[2], v[0], v[2], v[3]});
}

void Batch::rect(float x, float y, float w, float h, Colour colour) {
  auto white = ui->atlas_rect(atlas_key::WHITE);
  if (!white) return;
  // The inner half of the patch, well away from its edges.
  float u0 = (float(white->x) + 0.25f * float(white->w)) / ATLAS_F;
  float u1 = (float(white->x) + 0.75f * float(white->w)) / ATLAS_F;
  float v0 = (float(white->y) + 0.25f * float(white->h)) / ATLAS_F;
  float v1 = (float(white->y) + 0.75f * float(white->h)) / ATLAS_F;
  const Mark first = mark();
  quad({solid({x, y}, {u0, v0}, colour), solid({x + w, y}, {u1, v0}, colour),
        solid({x + w, y + h}, {u1, v1}, colour), solid({x, y + h}, {u0, v1}, colour)});
  note_box(BoxKind::Rect, {}, first);
}

void Batch::triangle(Point a, Point b, Point c, Colour colour) {
  auto white = ui->atlas_rect(atlas_key::WHITE);
  if (!white) return;
  auto uv = patch_centre(*white);
  const Mark first = mark();
  push_plain({solid(a, uv, colour), solid(b, uv, colour), solid(c, uv, colour)});
  note_box(BoxKind::Triangle, {}, first);
}

void Batch::rect_gradient(float x, float y, float w, float h, Colour top, Colour bottom) {
  auto white = ui->atlas_rect(atlas_key::WHITE);
  if (!white) return;
  auto uv = patch_centre(*white);
  const Mark first = mark();
  quad({solid({x, y}, uv, top), solid({x + w, y}, uv, top), solid({x + w, y + h}, uv, bottom),
        solid({x, y + h}, uv, bottom)});
  note_box(BoxKind::Rect, {}, first);
}

void Batch::line(Point a, Point b, float width, Colour colour) {
  auto white = ui->atlas_rect(atlas_key::WHITE);
  if (!white) return;
  auto uv = patch_centre(*white);
  float dx = b[0] - a[0], dy = b[1] - a[1];
  // The floor keeps the normal finite when the ends coincide.
  float k = width * 0.5f / std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
  // The segment turned by a right angle and scaled to half the width: from (0, 0) to (10, 0) at
  // width 4, k is 0.2 and the offset (0, 2), so the band covers y from -2 to 2.
  float nx = -dy * k, ny = dx * k;
  const Mark first = mark();
  quad({solid({a[0] + nx, a[1] + ny}, uv, colour), solid({b[0] + nx, b[1] + ny}, uv, colour),
        solid({b[0] - nx, b[1] - ny}, uv, colour), solid({a[0] - nx, a[1] - ny}, uv, colour)});
  note_box(BoxKind::Line, {}, first);
}

void Batch::letterbox(uint32_t window_w, uint32_t window_h, Colour colour) {
  auto [sx, ox, oy, sy] = canvas.xform(window_w, window_h);
  float W = float(window_w), H = float(window_h);
  // Bar sizes in canvas units (zero for a stretched canvas).
  float bx = ox / sx, by = oy / sy;
  if (bx > 0) {
    // Canvas units start at the canvas corner, so the left bar lies at negative x: with ox = 100
    // and sx = 2 it runs from -50 to 0. The right bar reuses bx, which suits a canvas centred in
    // the window.
    rect(-bx, -by, bx, H / sy, colour);
    rect(canvas.w, -by, bx, H / sy, colour);
  }
  if (by > 0) {
    rect(-bx, -by, W / sx, by, colour);
    rect(-bx, canvas.h, W / sx, by, colour);
  }
}

void Batch::mesh(const vector::Mesh& m) {
  auto white = ui->atlas_rect(atlas_key::WHITE);
  if (!white) return;
  auto uv = patch_centre(*white);
  std::array<float, 4> aux{0, 0, 0, sdf ? effect::MESH : 0.0f};
  const Mark first = mark();
  append_layer(vertices, indices, m.verts, m.indices, uv, clip, aux);
  note_box(BoxKind::Mesh, {}, first);
  append_layer(glow, glow_indices, m.glow_verts, m.glow_indices, uv, clip, aux);
}

void Batch::mesh_moved(const vector::Mesh& m, Point by) {
  auto white = ui->atlas_rect(atlas_key::WHITE);
  if (!white) return;
  auto uv = patch_centre(*white);
  std::array<float, 4> aux{0, 0, 0, sdf ? effect::MESH : 0.0f};
  const Mark first = mark();
  append_layer(vertices, indices, m.verts, m.indices, uv, clip, aux, by);
  note_box(BoxKind::Mesh, {}, first);
  // The glow needs the same offset, or it would stay where the mesh was built.
  append_layer(glow, glow_indices, m.glow_verts, m.glow_indices, uv, clip, aux, by);
}

void Batch::rotate_since(size_t start, Point pivot, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  // Going through vertices rather than indices turns a shared mesh vertex once only. With y down a
  // positive angle turns clockwise: a quarter turn about (0, 0) takes (1, 0) to (0, 1).
  for (size_t i = start; i < vertices.size(); ++i) {
    auto& q = vertices[i].pos;
    float dx = q[0] - pivot[0], dy = q[1] - pivot[1];
    q = {pivot[0] + c * dx - s * dy, pivot[1] + s * dx + c * dy};
  }
  if (record_id_)
    if (DrawRecorder* r = DrawRecorder::active()) r->rotated(record_id_, start, pivot, angle);
}

void Batch::sdf_quad(const sdf::SdfTile& tile, Rect r, Colour colour, std::array<float, 4> aux,
                     float baseline, float slant) {
  if (!sdf || tile.src_w == 0 || tile.src_h == 0) return;
  const float border = float(sdf::BORDER);
  float tw = float(sdf->width), th = float(sdf->height);
  // Canvas units per source pixel; the quad is the rect grown by the tile's
  // border on every side.
  float kx = r.w / float(tile.src_w), ky = r.h / float(tile.src_h);
  // A tile of 10 source pixels shown 20 units wide has kx = 2, so the quad grows by twice the
  // border on each side. The texture coordinates span the whole tile, border included, which keeps
  // the shape itself inside r.
  float left = r.x - border * kx, right = r.x + r.w + border * kx;
  float top = r.y - border * ky, bottom = r.y + r.h + border * ky;
  float u0 = float(tile.x) / tw, u1 = float(tile.x + tile.w) / tw;
  float v0 = float(tile.y) / th, v1 = float(tile.y + tile.h) / th;
  // Shear about the baseline: a positive slant leans the shape right above it.
  float st = (baseline - top) * slant, sb = (baseline - bottom) * slant;
  auto vert = [&](float x, float y, float u, float v) {
    return UiVertex{{x, y}, {u, v}, colour, clip, aux};
  };
  // With baseline 10, top 0, bottom 12 and slant 0.2 the top edge moves right by 2 and the bottom
  // edge left by 0.4.
  quad({vert(left + st, top, u0, v0), vert(right + st, top, u1, v0),
        vert(right + sb, bottom, u1, v1), vert(left + sb, bottom, u0, v1)});
}

UiLayer Batch::into_layer() && {
  // Clip is already in the vertices, and of the field atlas only its presence is passed on. The
  // batch's lists are given up here, so the batch is finished.
  return UiLayer{
      std::move(vertices), std::move(indices), std::move(glow), std::move(glow_indices), canvas,
      sdf != nullptr,      record_id_};
}

}  // namespace kelvview::ui
