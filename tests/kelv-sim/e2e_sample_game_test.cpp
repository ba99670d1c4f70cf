// The generated sample game: the same bytes every run, and every file the
// race reads parses with the readers.
#include "sample_game.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "kelv-data/ai_line.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/world.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace game = kelv_data::game;

std::map<std::string, std::string> read_tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

TEST(E2eSampleGame, SameBytesEveryRun) {
  kelv_test::TempDir a, b;
  ASSERT_TRUE(kelv_sample::write_sample_game(a.path()));
  ASSERT_TRUE(kelv_sample::write_sample_game(b.path()));
  const auto ta = read_tree(a.path());
  EXPECT_EQ(ta, read_tree(b.path()));
  EXPECT_TRUE(ta.contains("kelv.exe"));
  EXPECT_TRUE(ta.contains("Game/Track1.trk"));
}

TEST(E2eSampleGame, FilesParse) {
  kelv_test::TempDir d;
  ASSERT_TRUE(kelv_sample::write_sample_game(d.path()));
  const auto world = kelv_sim::world::World::load(d.path(), 1);
  ASSERT_TRUE(world) << world.error();
  ASSERT_EQ(world->materials.size(), 3u);
  // The infield is grass, which throws grass from the wheels.
  const auto infield = world->raycast({100, 10, 140}, {100, -10, 140});
  ASSERT_TRUE(infield);
  EXPECT_NEAR(infield->point.y, 0.0f, 1e-4f);
  EXPECT_EQ(world->materials[infield->material].name, "grass");
  EXPECT_EQ(world->materials[infield->material].contactanimid, 2u);
  // The ground is at y = 0 inside the arena, and walls stand at its edges.
  const auto ground = world->raycast({50, 10, 140}, {50, -10, 140});
  ASSERT_TRUE(ground);
  EXPECT_NEAR(ground->point.y, 0.0f, 1e-4f);
  EXPECT_EQ(ground->material, 0u);
  const auto wall = world->raycast({10, 1, 140}, {-10, 1, 140});
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->material, 1u);

  for (int n = 1; n <= 3; ++n) {
    const auto sheet = game::read_sheet(d.path(), "Game/car0" + std::to_string(n) + ".car");
    ASSERT_TRUE(sheet) << sheet.error();
    const auto params = kelv_sim::car::CarParams::load(*sheet);
    ASSERT_TRUE(params) << params.error();
    // The springs settle where a race stands the ground: MODEL_OFFSET above
    // the physics origin.
    const float rest = params->rest_height(world->gravity);
    EXPECT_NEAR(rest, kelv_tune::tune::load_f32(kelv_sim::car::MODEL_OFFSET), 0.01f);
  }

  const auto ai = game::read_file(d.path(), "Tracks/Oval/AI/ai.dat");
  ASSERT_TRUE(ai);
  const auto line = kelv_data::ai_line::AiLineFile::parse(*ai);
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(line->points.size(), 554u);
  EXPECT_EQ(line->sections.size(), 4u);

  for (const char* m : {"Tracks/Oval/centre.mot", "Tracks/Oval/start1.mot",
                        "Tracks/Oval/start2.mot", "Tracks/Oval/tvcam.mot"}) {
    const auto bytes = game::read_file(d.path(), m);
    ASSERT_TRUE(bytes) << m;
    const auto motion = kelv_data::lightwave::Motion::parse(*bytes);
    ASSERT_TRUE(motion) << m << ": " << motion.error();
  }
}

TEST(E2eSampleGame, OvalIsClosedAndTurnsRight) {
  const float l = kelv_sample::lap_length();
  const auto a = kelv_sample::oval_at(0);
  const auto b = kelv_sample::oval_at(l);
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
  EXPECT_EQ(a.x, 50.0f);
  EXPECT_EQ(a.z, 140.0f);
  EXPECT_EQ(a.dir_z, 1.0f);
  // A quarter of the way into the far turn the heading has swung towards +x.
  const auto t = kelv_sample::oval_at(60 + 3.14159f * 25);
  EXPECT_EQ(t.section, 1);
  EXPECT_GT(t.dir_x, 0.5f);
}

}  // namespace
