/*
 * Adds nothing to the vertex list: window_plates has an empty body whatever it receives.
 */
#include "kelvview/procgen/rimplate.hpp"

namespace kelvview::procgen::rimplate {

void window_plates(std::vector<Vertex>&, float, float, float, const Profile&, float,
                   const RimWindow&, float, float, const Vec4&) {}

}  // namespace kelvview::procgen::rimplate
