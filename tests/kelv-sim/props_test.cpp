// Loading a track's props from its scene and moving them along their motions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelv-data/sheet.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-sim/props.hpp"
#include "support/col_writer.hpp"
#include "support/lw_writer.hpp"
#include "support/myo_writer.hpp"
#include "support/tbl_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace lw = kelv_data::lightwave;
using kelv_sim::props::Prop;
using kelv_sim::props::Props;
using kelv_sim::vec::Vec3;

kelv_data::Sheet sheet(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

lw::MotionKey key(float frame, std::vector<float> values) {
  return lw::MotionKey{.values = std::move(values), .frame = frame};
}

// The motion is declared with nine channels however few values its keys carry; a pose fills the
// absent ones with position 0, angle 0 and scale 1.
lw::LwMotion inline_motion(std::vector<lw::MotionKey> keys) {
  return lw::LwMotion{.value = lw::LwMotion::Inline{
                          lw::Motion{.keys = std::move(keys), .version = 1, .channels = 9}}};
}

// A scene object; the tests set the other fields they need.
lw::LwObject object(std::string name, lw::LwMotion motion) {
  lw::LwObject o;
  o.name = std::move(name);
  o.motion = std::move(motion);
  return o;
}

// An object with two vertices spanning min..max.
std::vector<uint8_t> myo(Vec3 min, Vec3 max, float radius) {
  // Each vertex mixes low and high coordinates, so neither is a corner at min or max: the bounds
  // come out right only when taken axis by axis.
  kelv_data::myo::Myo m;
  m.vertices = {{max.x, min.y, max.z}, {min.x, max.y, min.z}};
  m.radius = radius;
  // Deliberately not the middle of the box (the cone's would be 0, 1.5, 0), so a centre computed
  // from the vertices would show up as a difference.
  m.centre = {0.5f, 0.5f, 0.5f};
  return kelv_test::myo_file(m);
}

// Gives each test its own temporary folder with the object files but no scene; a test calls
// write_scene before load unless it wants the failure. File names differ in case from the scene's
// object names, so finding them must not depend on case.
class PropsLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write_bytes("Base/Objects/cone.myo", myo({-1, 0, -2}, {1, 3, 2}, 1));
    dir.write_bytes("Base/Objects/Barrel.myo", myo({0, 0, 0}, {2, 2, 2}, 2));
    dir.write_bytes("Base/Objects/Gate.myo", myo({0, 0, 0}, {1, 1, 1}, 0.5f));
    // Present but unreadable, in contrast to an object with no file: neither may fail the whole
    // load.
    dir.write("Base/Objects/Broken.myo", "not a mesh");
    // The barrel has its own collision file: one face of the arena's ground.
    dir.write_bytes("Base/Objects/barrel.col", kelv_test::arena_col(4, 4, 1, 1).bytes());
  }

  void write_scene(const lw::LwScene& scene) {
    dir.write("Base/scene.lws", kelv_test::scene_text(scene));
  }

  // The scene path is relative to the folder's root, while object files are looked up in Objects
  // under BasePath.
  kelv_data::Result<Props> load() {
    return Props::load(dir.path(), sheet("SceneName Base/scene.lws\nBasePath Base\n"));
  }

  kelv_test::TempDir dir;
};

// One scene covers the ways an object can turn into a prop or drop out. The fields set below each
// show up in a particular prop further down.
TEST_F(PropsLoad, ObjectsPropsBodiesAndMasses) {
  lw::LwScene scene;
  scene.fps = 25;
  scene.objects = {
      object("Cone", inline_motion({key(0, {1, 2, 3, 0, 0, 0, 2, 2, 2})})),
      object("CONE", inline_motion({})),
      object("Barrel", inline_motion({key(0, {0}), key(10, {5})})),
      object("Gate", inline_motion({key(0, {0}), key(10, {5})})),
      object("Sign", inline_motion({key(0, {0})})),  // no object file
      object("Broken", inline_motion({key(0, {0})})),
      object("Cone", lw::LwMotion{.value = lw::LwMotion::File{"cone.lwm"}}),
  };
  // The two numbers go to different places: 7 becomes the shape's impact id and 9 the prop's edge
  // colour.
  scene.objects[0].edge_color = {7, 9};
  scene.objects[1].polygon_size = 0.5f;
  scene.objects[1].end_behavior = 2;
  scene.objects[2].polygon_size = 0;
  scene.objects[2].end_behavior = 3;
  // Leaves the gate without shape and mass, though it still moves.
  scene.objects[3].unseen_by_rays = true;
  write_scene(scene);
  const kelv_data::Result<Props> got = load();
  ASSERT_TRUE(got) << got.error();
  const Props& p = *got;

  EXPECT_EQ(p.fps, 25);
  EXPECT_EQ(p.time, 0);
  ASSERT_EQ(p.objects.size(), 3u);  // Cone (shared by CONE), Barrel, Gate
  EXPECT_EQ(p.objects[0].name, "Cone");
  EXPECT_EQ(p.objects[0].min, (Vec3{-1, 0, -2}));
  EXPECT_EQ(p.objects[0].max, (Vec3{1, 3, 2}));
  EXPECT_EQ(p.objects[0].centre, (Vec3{0.5f, 0.5f, 0.5f}));
  // Sign has no object file and Broken does not parse, so they drop out too: seven scene objects
  // less three leaves four.
  ASSERT_EQ(p.props.size(), 4u);  // the file motion makes no prop
  // The scene's objects all, in scene order, also those that make no prop.
  EXPECT_EQ(p.scene_objects,
            (std::vector<std::string>{"Cone", "CONE", "Barrel", "Gate", "Sign", "Broken", "Cone"}));

  const Prop& cone = p.props[0];
  EXPECT_EQ(cone.object, 0u);
  EXPECT_FALSE(cone.motion);  // one key: placed there, no motion
  EXPECT_EQ(cone.pose.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(cone.pose.scale, (Vec3{2, 2, 2}));
  EXPECT_EQ(cone.base_pose, cone.pose);
  EXPECT_EQ(cone.prev_pose, cone.pose);
  ASSERT_TRUE(cone.shape && cone.mass);
  // The mass of a ball of radius 1 at 1000 per unit of volume: 4.18879 x 1 x 1000. The pose's
  // scale of 2 does not enter; it would make the mass eight times as large.
  EXPECT_FLOAT_EQ(*cone.mass, 4188.79f);
  EXPECT_EQ(cone.shape->impact_id, 7);
  EXPECT_EQ(cone.edge_color, 9);
  // Without a collision file the shape is the bounding box, one plane per side.
  EXPECT_EQ(cone.shape->planes.size(), 6u);
  EXPECT_FALSE(cone.body.awake);
  EXPECT_FALSE(cone.looped);

  const Prop& cone2 = p.props[1];
  EXPECT_EQ(cone2.object, 0u);
  EXPECT_EQ(cone2.pose.position, (Vec3{0, 0, 0}));  // no keys: the origin, scale 1
  EXPECT_EQ(cone2.pose.scale, (Vec3{1, 1, 1}));
  // A PolygonSize of 0.5 replaces the ball mass, which would be 4188.79 as for the first cone.
  EXPECT_FLOAT_EQ(*cone2.mass, 50);
  EXPECT_TRUE(cone2.looped);

  const Prop& barrel = p.props[2];
  EXPECT_TRUE(barrel.motion);
  EXPECT_TRUE(barrel.looped);
  EXPECT_FLOAT_EQ(*barrel.mass, 4.1887903f * 8 * 1000);  // PolygonSize 0 keeps the ball mass
  // The collision file's face planes replace the box.
  const kelv_data::col::Col col =
      *kelv_data::col::Col::parse(kelv_test::arena_col(4, 4, 1, 1).bytes());
  ASSERT_EQ(barrel.shape->planes.size(), col.faces.size());
  EXPECT_EQ(kelv_sim::vec::to_array(barrel.shape->planes[0]), col.faces[0].plane);

  const Prop& gate = p.props[3];
  EXPECT_TRUE(gate.motion);
  EXPECT_FALSE(gate.shape);
  EXPECT_FALSE(gate.mass);
}

TEST_F(PropsLoad, AnimateFollowsMotionUntilReleased) {
  lw::LwScene scene;
  scene.fps = 10;
  scene.objects = {
      object("Gate", inline_motion({key(0, {0, 0, 0}), key(10, {10, 0, 0})})),
      object("Barrel", inline_motion({key(0, {0, 0, 0}), key(10, {10, 0, 0})})),
  };
  write_scene(scene);
  Props p = *load();
  // A released prop no longer follows its motion, so its pose stays where loading put it.
  p.props[1].released = true;
  p.animate(0.5f);  // frame 5
  EXPECT_EQ(p.time, 0.5f);
  EXPECT_FLOAT_EQ(p.props[0].pose.position.x, 5);
  EXPECT_EQ(p.props[1].pose.position.x, 0);
  // The argument is a time step that adds up: 0.5 + 1.0 = 1.5 s, at 10 frames a second frame 15.
  p.animate(1.0f);  // frame 15: held at the last key
  EXPECT_EQ(p.props[0].pose.position.x, 10);
  // Animating moves pose only; base_pose keeps the placement from loading.
  EXPECT_EQ(p.props[0].base_pose.position.x, 0);
}

// No scene file is written here, so success also shows that the file is not looked for unless the
// sheet gives both values. An fps of 0 then marks the absence of a scene, since a loaded one has
// at least 1.
TEST_F(PropsLoad, NoSceneNoProps) {
  for (const char* text :
       {"BasePath Base\n", "SceneName Base/scene.lws\n", "SceneName\nBasePath Base\n"}) {
    const kelv_data::Result<Props> p = Props::load(dir.path(), sheet(text));
    ASSERT_TRUE(p) << text;
    EXPECT_TRUE(p->props.empty() && p->objects.empty());
    EXPECT_EQ(p->fps, 0);
  }
}

// The steps share one path, each write replacing the last, and the first check needs the folder
// still without a scene.
TEST_F(PropsLoad, SceneFailures) {
  EXPECT_EQ(load().error(), "missing Base/scene.lws");
  dir.write("Base/scene.lws", "LWXX\n");
  EXPECT_EQ(load().error(), "Base/scene.lws: not an LWSC scene");
  dir.write_bytes("Base/scene.lws",
                  kelv_test::tbl_container(kelv_data::tbl::FLAG_SCRAMBLED, {1, 2, 3}));
  EXPECT_EQ(load().error(),
            "Base/scene.lws: TBL container is scrambled (descrambling keys unknown)");
}

// Frames are seconds times this rate, so a rate of 0 would hold motions at frame 0.
TEST_F(PropsLoad, FpsIsAtLeastOne) {
  lw::LwScene scene;
  scene.fps = 0;
  write_scene(scene);
  EXPECT_EQ(load()->fps, 1);
}

}  // namespace
