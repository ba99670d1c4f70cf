#pragma once
// A track's props: the objects of its LightWave scene. Some follow a recorded
// motion (moving scenery), some are loose bodies that the cars knock about,
// some both until a car hits them. Also the evaluation of a LightWave motion
// at a frame, which the start camera and the race view use too.
//
// Motion channels, in LightWave order: 0..2 position x, y, z (m), 3..5
// heading, pitch and bank (degrees), 6..8 scale x, y, z. A channel a key does
// not carry is 0 for position and angles and 1 for scale.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/body.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::props {

using kelv_data::lightwave::Motion;
using vec::Vec3;

// Mass of a prop per unit of its scene PolygonSize, kg; read when props load.
extern kelv_tune::tune::F32Cell MASS_PER_POLYGON_SIZE;

// What a prop needs of its object file.
struct PropObject {
  std::string name;  // as the scene first names it; matched ignoring ASCII case
  Vec3 min, max;     // vertex bounds as stored (all 0 without vertices)
  Vec3 centre;       // as the object file states it
  float radius = 0;  // as the object file states it

  bool operator==(const PropObject&) const = default;
};

struct Prop {
  // Present only for an inline scene motion of at least two keys.
  std::optional<Motion> motion;
  // Present when the prop is a rigid body (the object is seen by rays).
  std::optional<body::PropShape> shape;
  std::optional<float> mass;  // kg, present exactly when shape is
  body::Body body;            // simulated only when shape is present
  uint64_t object = 0;        // index into Props::objects
  body::Pose base_pose;       // the loaded pose; the grid reset returns here
  body::Pose pose;            // current pose
  body::Pose prev_pose;       // pose at the start of the current substep
  uint16_t edge_color = 0;    // second number of the object's ObjEdgeColor
  uint16_t object_type = 0;   // first number of ObjEdgeColor: the sounds' object type
  bool released = false;      // a car hit it: it no longer follows its motion
  bool looped = false;        // end behaviour repeat or loop: the motion wraps
};

struct Props {
  std::vector<PropObject> objects;  // one per distinct object file, first use first
  std::vector<Prop> props;          // scene order
  // Every object the scene names, in scene order, also those that make no
  // prop (the track scene draws them all).
  std::vector<std::string> scene_objects;
  float fps = 0;   // frames per second of the motions, at least 1
  float time = 0;  // s advanced by animate since load

  // The props of the scene named by the track sheet's SceneName under its
  // BasePath. A sheet without either has no props (fps 0). Fails with the
  // file access's message when the scene cannot be read, or "{SceneName}:
  // {message}" when it does not unpack or parse. Object files that are missing
  // or broken skip their object; a broken collision file keeps the box planes.
  static kelv_data::Result<Props> load(const std::filesystem::path& game_dir,
                                       const kelv_data::Sheet& track_sheet);

  // Advances the clock by dt seconds and moves every prop that follows its
  // motion and has not been released. Allocates nothing.
  void animate(float dt);
};

// The motion's channel values at a frame: wrapped into the key range when
// looped, else held at the first or last key; between keys a Kochanek-Bartels
// (tension, continuity, bias) Hermite segment, or a straight line when the
// later key is linear. Writes min(channels of the segment, out.size()) values
// and returns that count (0 for a motion without keys). Allocates nothing.
size_t sample(const Motion& motion, float frame, bool looped, std::span<float> out);
// The same into a list of all the segment's channels.
std::vector<float> sample(const Motion& motion, float frame, bool looped);

// The pose of channel values (missing channels take their defaults); the
// angles are heading, pitch and bank in degrees.
body::Pose pose_of(std::span<const float> channels);

}  // namespace kelv_sim::props
