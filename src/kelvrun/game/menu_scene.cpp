#include "kelvrun/game/menu_scene.hpp"

#include <cmath>

namespace kelvrun::front {

kelvview::render::Mat4 car_body_matrix(float x, float y, float z, float o, float hx, float hz) {
  const float t = std::atan2(-hx, -hz);
  const float c = std::cos(t), s = std::sin(t);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, y - o, z, 1};
}

}  // namespace kelvrun::front
