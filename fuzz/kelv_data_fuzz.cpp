// One fuzz target for every reader of the installed game's files. The first
// byte picks the reader; the rest is the file. Readers must never crash, hang,
// read out of bounds or allocate without bound, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kelv-data/ai_line.hpp"
#include "kelv-data/col.hpp"
#include "kelv-data/fnt.hpp"
#include "kelv-data/iff.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-data/lob.hpp"
#include "kelv-data/myo.hpp"
#include "kelv-data/myw.hpp"
#include "kelv-data/pak.hpp"
#include "kelv-data/pdi.hpp"
#include "kelv-data/qde.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-data/smk.hpp"
#include "kelv-data/spr.hpp"
#include "kelv-data/sprpos.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-data/tga.hpp"

using namespace kelv_data;
using ai_line::AiLineFile;
using col::Col;
using iff::Ilbm;
using lightwave::LwScene;
using lightwave::Motion;
using lob::Lob;
using myw::Myw;
using pak::Pak;
using pdi::Pdi;
using pdi::PdiEntry;
using qde::Qde;
using spr::Spr;
using spr::SprSprite;
using sprpos::SpritePos;
using tga::Tga;

namespace {

template <typename T>
void parse(Bytes b) {
  auto r = T::parse(b);
  (void)r;
}

void col(Bytes b) {
  auto c = Col::parse(b);
  if (!c) return;
  // A few casts through and around the grid.
  const Vec3 pts[] = {{0, 0, 0}, {100, 50, -100}, {-3000, 10, 2500}, {c->offset[0], c->offset[1], c->offset[2]}};
  for (const Vec3& a : pts)
    for (const Vec3& z : pts) (void)c->cast(a, z);
  // Diagonals of the grid itself, so casts reach its leaves and faces.
  auto world = [&](float gx, float gy, float gz) {
    return Vec3{gx / c->scale - c->offset[0], gy / c->scale - c->offset[1], gz / c->scale - c->offset[2]};
  };
  const float sx = c->size[0], sy = c->size[1], sz = c->size[2];
  (void)c->cast(world(0.5f, sy - 0.5f, 0.5f), world(sx - 0.5f, 0.5f, sz - 0.5f));
  (void)c->cast(world(sx - 0.5f, sy - 0.5f, sz - 0.5f), world(0.5f, 0.5f, 0.5f));
}

void ilbm(Bytes b) {
  auto i = Ilbm::parse(b);
  if (i) (void)i->to_rgba();
}

// A demo that reads must write and read back.
void qde(Bytes b) {
  auto q = Qde::parse(b);
  if (!q) return;
  auto again = Qde::parse(q->to_bytes());
  if (!again || again->records.size() != q->records.size()) __builtin_trap();
  if (q->records.size() >= 2 && q->car_count > 0)
    (void)qde::QdeCar::lerp(q->records[0].cars[0], q->records[1].cars[0], 0.5f);
}

void myw(Bytes b) {
  auto w = Myw::parse(b);
  if (!w) return;
  for (const auto& o : w->objects)
    for (const auto& p : o.polygons) (void)myo::poly_texture(w->texture_table, w->texture_names, o.texels, p);
}

void spr(Bytes b) {
  auto s = Spr::parse(b);
  if (!s) return;
  for (const SprSprite& sprite : s->sprites)
    for (uint64_t f = 0; f < sprite.frame_count && f < 4; ++f) (void)s->frame_rgba(sprite, f);
}

void pdi(Bytes b) {
  auto p = Pdi::parse(b);
  if (!p) return;
  for (const PdiEntry& e : p->entries) (void)p->entry_bytes(e);
}

void tbl_sheet(Bytes b) {
  auto u = tbl::unpack(b);
  if (u) (void)Sheet::parse(u->data);
}

void fnt(Bytes b) {
  if (b.empty()) return;
  (void)fnt::FntFont::parse(b.subspan(1), b[0] % 5);
}

void myo(Bytes b) {
  auto m = myo::load_object(b);
  if (!m) return;
  for (const auto& p : m->polygons) (void)myo::poly_texture(*m, p);
}

// The video reader takes a stream; the first 64 frames are decoded.
void smk(Bytes b) {
  if (b.empty()) return;
  std::FILE* f = fmemopen(const_cast<uint8_t*>(b.data()), b.size(), "rb");
  if (!f) return;
  auto s = smk::Smk::open(smk::File(f));
  for (int i = 0; s && i < 64; ++i) {
    auto r = s->decode_frame();
    if (!r || *r == smk::FrameResult::NoneLeft) break;
  }
}

void pak(Bytes b) { (void)Pak::parse(b, b.size()); }

using Reader = void (*)(Bytes);
constexpr Reader READERS[] = {
    tbl_sheet, parse<Motion>, parse<LwScene>, pdi, parse<Lob>, parse<AiLineFile>, col,
    parse<Tga>, ilbm, spr, parse<SpritePos>, qde, pak, fnt, myo, myw, smk,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr size_t n = sizeof(READERS) / sizeof(READERS[0]);
  READERS[data[0] % n](Bytes(data + 1, size - 1));
  return 0;
}
