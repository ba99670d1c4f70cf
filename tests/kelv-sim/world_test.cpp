// The collision world: the material library, the track's material list,
// loading from a synthetic game folder and ray casts through a synthetic grid.
#include "kelv-sim/world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "kelv-data/sheet.hpp"
#include "support/col_writer.hpp"
#include "support/tbl_writer.hpp"
#include "support/temp_dir.hpp"

namespace world = kelv_sim::world;
namespace tune = kelv_tune::tune;
using kelv_sim::vec::Vec3;
using world::Material;
using world::World;

namespace {

kelv_data::Sheet sheet(std::string_view text) {
  return kelv_data::Sheet::parse(kelv_test::text_bytes(text));
}

// As the end of a loop range this stands for no written end: a range line ending in 100 50 gives
// {100, NO_END}, since 50 does not lie past 100.
constexpr uint64_t NO_END = std::numeric_limits<uint64_t>::max();

// A game folder with a 20 x 20 m arena (ground material 0, walls material 1).
struct GameDir {
  kelv_test::TempDir dir;
  // The list names the materials in the reverse order of the library, so the slots come out as {1,
  // 0}. Code that took a grid material for a library index would then report the wrong material
  // instead of passing by luck.
  GameDir(
      std::string_view track = "CollisionName Tracks/arena.col\nMaterialsName Tracks/arena.mat\n",
      std::string_view library = "materialname Tarmac\nmaterialname Grass\nskidmark 2\n",
      std::string_view list = "material grass\nmaterial TARMAC\n") {
    dir.write("Game/Track1.trk", track);
    dir.write_bytes("Tracks/arena.col", kelv_test::arena_col(20, 20, 3, 1).bytes());
    dir.write("Data/Material.mat", library);
    dir.write("Tracks/arena.mat", list);
  }
};

}  // namespace

TEST(Materials, LibraryValuesAndDefaults) {
  const auto ms =
      world::parse_materials(sheet("bumpy 3\n"             // before the first material: ignored
                                   "sndContact a.wav 1\n"  // likewise
                                   "MaterialName Grass\n"
                                   "bumpy 0.5\n"
                                   "XSpinFriction 0.3\n"
                                   "skidmark -3\n"
                                   "slidetype 2.9\n"
                                   "sparkanimid 1e20\n"
                                   "contactanimid 4\n"
                                   "contactanimid 7\n"   // a key given twice keeps the later value
                                   "spinrotlimit abc\n"  // not a number: ignored
                                   "wheelsize 9\n"       // unknown: ignored
                                   "materialname\n"      // a material without a name
                                   "materialname Ice Rink\n"));
  ASSERT_EQ(ms.size(), 3u);
  const Material& g = ms[0];
  EXPECT_EQ(g.name, "Grass");
  EXPECT_EQ(g.bumpy, 0.5f);
  EXPECT_EQ(g.xspinfriction, 0.3f);
  // Whole-number keys are clamped and cut, not rounded: -3 becomes 0, 2.9 becomes 2 and 1e20 stops
  // at the largest 32-bit value.
  EXPECT_EQ(g.skidmark, 0u);
  EXPECT_EQ(g.slidetype, 2u);
  EXPECT_EQ(g.sparkanimid, 4294967295u);
  EXPECT_EQ(g.contactanimid, 7u);
  // The unreadable value leaves the default in place rather than setting 0.
  EXPECT_EQ(g.spinrotlimit, 26000.0f);
  // The sound line stood before the first material name, so it must not end up on the material
  // that follows.
  EXPECT_TRUE(g.sounds.empty());
  EXPECT_EQ(ms[1].name, "");
  // Only the first word after the key counts, so a name cannot hold a space.
  EXPECT_EQ(ms[2].name, "Ice");

  Material want = Material::default_material();
  EXPECT_EQ(want.name, "default");
  want.name = "Ice";
  // Comparing the whole struct shows that nothing set on Grass carries over: each name line starts
  // again from the defaults.
  EXPECT_EQ(ms[2], want);
  EXPECT_EQ(want.zspinfriction, 0.796714f);
  EXPECT_EQ(want.nospinwheellimit, 3000.0f);
}

TEST(Materials, SurfaceSounds) {
  struct Case {
    std::string line;
    std::optional<std::pair<uint64_t, uint64_t>> range;
  };
  // After the sample come the loop flag, priority, gain, pitch and then the start and end of the
  // loop. No range results when both ends come to 0 as whole numbers, so 0.5 0.9 gives none while
  // 0 400 does. A start of 1e30 saturates, and the end 0 below it becomes NO_END as well.
  const Case cases[] = {
      {"SndContact crash.wav 1 5 0.8 1.2", std::nullopt},
      {"SndContact crash.wav 1 5 0.8 1.2 100 50", std::pair<uint64_t, uint64_t>{100, NO_END}},
      {"SndContact crash.wav 1 5 0.8 1.2 100 400", std::pair<uint64_t, uint64_t>{100, 400}},
      {"SndContact crash.wav 1 5 0.8 1.2 0 400", std::pair<uint64_t, uint64_t>{0, 400}},
      {"SndContact crash.wav 1 5 0.8 1.2 0.5 0.9", std::nullopt},
      {"SndContact crash.wav 1 5 0.8 1.2 -7 x", std::nullopt},
      {"SndContact crash.wav 1 5 0.8 1.2 1e30 0", std::pair<uint64_t, uint64_t>{NO_END, NO_END}},
  };
  for (const Case& c : cases) {
    // The name line is needed in front, because a sound line without a material above it is
    // dropped.
    const auto ms = world::parse_materials(sheet("materialname Road\n" + c.line + "\n"));
    ASSERT_EQ(ms.size(), 1u);
    ASSERT_EQ(ms[0].sounds.size(), 1u) << c.line;
    const world::MaterialSound& s = ms[0].sounds[0];
    EXPECT_EQ(s.name, "contact");
    EXPECT_EQ(s.sample, "crash.wav");
    EXPECT_TRUE(s.looped);
    EXPECT_EQ(s.priority, 5.0f);
    EXPECT_EQ(s.gain, 0.8f);
    EXPECT_EQ(s.pitch, 1.2f);
    EXPECT_EQ(s.loop_range, c.range) << c.line;
    // The lookup returns a pointer into the material's own sounds, not a copy, so it holds only as
    // long as that vector is left alone.
    EXPECT_EQ(ms[0].sound("contact"), &s);
    EXPECT_EQ(ms[0].sound("Contact"), nullptr);  // names are stored in lower case
  }

  const auto ms = world::parse_materials(
      sheet("materialname Road\nsndSpin\nsndslide s.wav 0 x\nsndSpin second.wav 2\n"));
  ASSERT_EQ(ms[0].sounds.size(), 3u);
  world::MaterialSound bare;
  bare.name = "spin";
  // A sound key without any value still makes an entry, with all but its name at the defaults.
  EXPECT_EQ(ms[0].sounds[0], bare);
  // The flag 0 means not looped, and the unreadable priority x counts as 0. The last line shows
  // that a flag of 2 loops just as 1 does.
  EXPECT_FALSE(ms[0].sounds[1].looped);
  EXPECT_EQ(ms[0].sounds[1].priority, 0.0f);
  EXPECT_TRUE(ms[0].sounds[2].looped);
  EXPECT_EQ(ms[0].sound("spin"), &ms[0].sounds[0]);  // the first of equal names
}

TEST(WorldLoad, ResolvesTheTrackListAgainstTheLibrary) {
  // Keys and the grid's path are written in another case than the files on disk, so the load has
  // to find Tracks/arena.col from tracks/ARENA.col.
  GameDir g("collisionname tracks/ARENA.col\nMATERIALSNAME Tracks/arena.mat\n",
            "materialname Tarmac\nmaterialname Grass\nskidmark 2\n",
            "material GRASS\nmaterial tarmac\nsurface Grass\nmaterial Ice\nmaterial grass\n"
            "material ICE\nmaterial\n");
  const auto w = World::load(g.dir.path(), 1);
  ASSERT_TRUE(w) << w.error();
  ASSERT_EQ(w->materials.size(), 4u);
  EXPECT_EQ(w->materials[0].name, "Tarmac");
  EXPECT_EQ(w->materials[1].name, "Grass");
  EXPECT_EQ(w->materials[1].skidmark, 2u);
  Material ice = Material::default_material();
  ice.name = "Ice";  // as the list first writes it
  // A listed name the library lacks is appended with default values. The later ICE finds this
  // entry again, whatever its case, and adds no second one.
  EXPECT_EQ(w->materials[2], ice);
  EXPECT_EQ(w->materials[3].name, "");  // a material line without a value
  // One slot for each material line, in list order; the surface line takes none. GRASS gives 1,
  // tarmac 0, Ice the new entry 2, grass 1 again, ICE 2 and the nameless line the new entry 3.
  EXPECT_EQ(w->slots, (std::vector<uint64_t>{1, 0, 2, 1, 2, 3}));
  EXPECT_EQ(w->gravity, 15.81f);
  EXPECT_EQ(w->col.faces.size(), 6u);
}

TEST(WorldLoad, EmptyLibraryAndListGiveOneDefaultMaterial) {
  GameDir g("CollisionName Tracks/arena.col\nMaterialsName Tracks/arena.mat\n", "// nothing\n",
            "surface grass\n");
  const auto w = World::load(g.dir.path(), 1);
  ASSERT_TRUE(w) << w.error();
  // The list of materials is never left empty here, so the index 0 reported by a cast with no
  // slots still names an entry.
  ASSERT_EQ(w->materials.size(), 1u);
  EXPECT_EQ(w->materials[0], Material::default_material());
  EXPECT_TRUE(w->slots.empty());
  const auto hit = w->raycast({5, 1, 5}, {5, -1, 5});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->material, 0u);
}

TEST(WorldLoad, GravityIsReadWhenTheWorldLoads) {
  GameDir g;
  const float old = tune::load_f32(world::GRAVITY);
  tune::store_f32(world::GRAVITY, 7.905f);
  const auto w = World::load(g.dir.path(), 1);
  // Put back before the first assertion, because a failed ASSERT leaves the test at once and would
  // hand 7.905 to the tests after it.
  tune::store_f32(world::GRAVITY, old);
  ASSERT_TRUE(w) << w.error();
  // The cell already holds the old value again, so this passes only if the world kept the number
  // it read while loading.
  EXPECT_EQ(w->gravity, 7.905f);
}

TEST(WorldLoad, Failures) {
  struct Case {
    const char* name;
    std::string track;
    std::string want;
  };
  const Case cases[] = {
      {"no collision line", "MaterialsName Tracks/arena.mat\n", "Track1.trk: no CollisionName"},
      {"collision line without value", "CollisionName\nMaterialsName Tracks/arena.mat\n",
       "Track1.trk: no CollisionName"},
      {"no list line", "CollisionName Tracks/arena.col\n", "Track1.trk: no MaterialsName"},
      {"missing grid", "CollisionName Tracks/none.col\nMaterialsName Tracks/arena.mat\n",
       "missing Tracks/none.col"},
      {"missing list", "CollisionName Tracks/arena.col\nMaterialsName Tracks/none.mat\n",
       "missing Tracks/none.mat"},
  };
  for (const Case& c : cases) {
    // Only the track file varies; the grid, library and list are the defaults, so the error can
    // come from the track's lines alone.
    GameDir g(c.track);
    const auto w = World::load(g.dir.path(), 1);
    ASSERT_FALSE(w) << c.name;
    EXPECT_EQ(w.error(), c.want) << c.name;
  }

  GameDir g;
  // The track number goes into the file name without padding.
  EXPECT_EQ(World::load(g.dir.path(), 12).error(), "missing Game/Track12.trk");

  std::filesystem::remove(g.dir.path() / "Data/Material.mat");
  EXPECT_EQ(World::load(g.dir.path(), 1).error(), "missing Data/Material.mat");

  // A broken grid passes the grid reader's own message on, naming the file.
  std::vector<uint8_t> col = kelv_test::arena_col(20, 20, 3, 1).bytes();
  kelv_test::poke_u16(col, 2, 16);  // shift out of range
  g.dir.write_bytes("Tracks/arena.col", col);
  EXPECT_EQ(World::load(g.dir.path(), 1).error(), "Tracks/arena.col: COL shift out of range");
}

TEST(Raycast, MapsGridMaterialsThroughTheSlots) {
  GameDir g;
  auto w = World::load(g.dir.path(), 1);
  ASSERT_TRUE(w) << w.error();
  // Ground (grid material 0) is "grass", walls (grid material 1) "TARMAC".
  const auto ground = w->raycast({5, 1, 5}, {5, -1, 5});
  ASSERT_TRUE(ground);
  // Grid material 0 goes through slots[0] = 1 to the second library entry, Grass.
  EXPECT_EQ(ground->material, 1u);
  // t is the fraction of the segment, not a distance: from y = 1 to y = -1 the ground at 0 lies
  // halfway, 1 m along a 2 m ray.
  EXPECT_NEAR(ground->t, 0.5f, 1e-6);
  EXPECT_EQ(ground->plane.n, (Vec3{0, 1, 0}));
  EXPECT_NEAR(ground->point.y, 0.0f, 1e-6);

  const auto wall = w->raycast({18, 1, 5}, {22, 1, 5});
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->material, 0u);
  EXPECT_NEAR(wall->point.x, 20.0f, 1e-5);
  // The wall's normal points back into the arena, against the ray.
  EXPECT_NEAR(wall->plane.n.x, -1.0f, 1e-6);

  EXPECT_FALSE(w->raycast({5, 2, 5}, {6, 2, 6}));   // in the air
  EXPECT_FALSE(w->raycast({5, -1, 5}, {5, 1, 5}));  // the ground's back face

  // A grid material number at or past the end of the slots reports material 0.
  w->slots = {1};
  const auto past = w->raycast({18, 1, 5}, {22, 1, 5});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->material, 0u);
}

TEST(TrackValue, FirstValueOrMessage) {
  const auto s = sheet("collisionname a.col b.col\nEmpty\n");
  EXPECT_EQ(world::track_value(s, 3, "CollisionName").value(), "a.col");
  // A key without a value gives the same error as a key that is absent.
  EXPECT_EQ(world::track_value(s, 3, "Empty").error(), "Track3.trk: no Empty");
  EXPECT_EQ(world::track_value(s, 3, "Other").error(), "Track3.trk: no Other");
}

namespace kelv_sim_test {
long allocation_count();  // substep_alloc.cpp
}

namespace {

// A cast that meets hundreds of faces over a long walk allocates nothing.
TEST(WorldRaycast, AllocatesNothing) {
  World w;
  const auto bytes = kelv_test::crowded_row_col(12, 300).bytes();
  w.col = *kelv_data::col::Col::parse(bytes);
  // Each slot maps to its own number, so the material checked at the end is the one stored in the
  // grid.
  w.slots = {0, 1};
  // Read only after the grid is parsed and the slots are filled, since both of those allocate.
  const long before = kelv_sim_test::allocation_count();
  const auto hit = w.raycast({0.5f, 0.5f, 0.5f}, {11.9f, 0.5f, 0.5f});
  EXPECT_EQ(kelv_sim_test::allocation_count(), before);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->material, 1u);
}

}  // namespace
