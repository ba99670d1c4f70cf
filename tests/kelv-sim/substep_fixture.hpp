#pragma once
// A synthetic car and flat track for the car physics tests, and one world
// step's worth of car work (substep, contact passes, resting pass, contact
// rebuild) in the order the race runs it.

#include <string_view>
#include <vector>

#include "kelv-data/col.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/body.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/world.hpp"
#include "support/col_writer.hpp"

namespace kelv_sim_test {

using kelv_sim::car::Car;
using kelv_sim::car::CarInput;
using kelv_sim::car::CarParams;
using kelv_sim::vec::Vec3;
using kelv_sim::world::World;

inline constexpr float GRAVITY = 15.81f;
inline constexpr float TICK = 1.0f / 60.0f;

// A 1200 kg car, 1.8 m wide and 4 m long, five gears.
inline constexpr std::string_view CAR_SHEET =
    "CarName Test Car\n"
    "Gears 5\n"
    "PhyGearRatio 40 60 95 130 165 200\n"
    "PhyCornerFL -0.9 0.1 2.0\n"
    "PhyCornerFR 0.9 0.1 2.0\n"
    "PhyCornerBR 0.9 0.1 -2.0\n"
    "PhyCornerBL -0.9 0.1 -2.0\n"
    "PhyWeight 1200\n"
    "PhyMinRPM 1000\n"
    "PhyMaxRPM 7000\n"
    "PhyAccForce 2500\n"
    "PhyBrakeForce 0.1\n"
    "PhyTurnForce 8000\n"
    "PhyCenterMass 0 0.3 0\n"
    "PhyWheelFL -0.8 0 1.3\n"
    "PhyWheelFR 0.8 0 1.3\n"
    "PhyWheelBR 0.8 0 -1.3\n"
    "PhyWheelBL -0.8 0 -1.3\n"
    "PhySpringLength 0.3\n"
    "PhySpringStrength 120000\n";

inline kelv_data::Sheet sheet_of(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

inline CarParams test_params() {
  return *CarParams::load(sheet_of(CAR_SHEET));
}

// Flat ground (material "road") at y = 0 over x 0..w, z 0..d, closed by
// 10 m walls (material "wall").
inline World flat_world(float w, float d) {
  World world;
  world.col = *kelv_data::col::Col::parse(kelv_test::arena_col(w, d, 10, 4).bytes());
  kelv_sim::world::Material road = kelv_sim::world::Material::default_material();
  road.name = "road";
  kelv_sim::world::Material wall = road;
  wall.name = "wall";
  wall.sparkanimid = 3;
  world.materials = {road, wall};
  world.slots = {0, 1};
  world.gravity = GRAVITY;
  world.index_casts();
  return world;
}

// Clears the events of a car as a world step does before its substeps.
inline void clear_events(Car& car) {
  car.hit.reset();
  car.hit2.reset();
  car.touch.reset();
  car.bump.reset();
  car.impact_speed = 0;
  car.touched_world = false;
  car.on_wall = false;
}

// The end of a substep's contact work: the resting pass, casting every
// segment through the world, then the contact rebuild.
inline void rest_and_finish(Car& car, const World& world, float h) {
  kelv_sim::body::Pose pose{.position = car.pos, .rotation = car.rot, .scale = {1, 1, 1}};
  auto cast = [&world](Vec3 a, Vec3 b) { return world.raycast(a, b); };
  const auto rest =
      kelv_sim::body::resting_pass(car.probe_points, car.vel, pose, car.start_pose, h, cast);
  car.pos = pose.position;
  car.rot = pose.rotation;
  if (rest && !car.touch) car.touch = *rest;
  car.finish_contacts();
}

// The contact work of one substep after Car::substep: up to three passes of
// the world contact and the car-to-car contact with every other car, the
// resting pass, then the contact rebuild.
inline void contacts(Car& car, std::vector<Car*> others, const World& world, float h) {
  for (int pass = 0; pass < 3; ++pass) {
    const bool hit = car.collide_world(world, h);
    for (Car* o : others) car.collide_car(*o);
    if (!hit) break;
  }
  rest_and_finish(car, world, h);
}

// One tick of one car alone on the track.
inline kelv_sim::car::SubstepReport tick(Car& car, const CarInput& in, const World& world) {
  clear_events(car);
  const kelv_sim::car::SubstepReport r = car.substep(TICK, in, world);
  contacts(car, {}, world, TICK);
  return r;
}

}  // namespace kelv_sim_test
