#include "kelvview/scene/body_passes.hpp"

// Each module wires its pass in here when it lands; until then an entry
// leaves the cage as it is or makes no part.

namespace kelvview::scene::body_passes {

void mirrors(BodyJob&) {}
void slices(BodyJob&) {}
void pushes(BodyJob&) {}
void arches(BodyJob&) {}
void foils(BodyJob&) {}
void diffuser(BodyJob&) {}
void smooth(BodyJob&) {}
void thicken(BodyJob&) {}
void chamfers(BodyJob&) {}
void panels(BodyJob&) {}
void paints(BodyJob&) {}
void carbon(BodyJob&, float) {}

std::vector<procgen::CagePoly> refine(const std::vector<procgen::CagePoly>& cage, float, bool) {
  return cage;
}
void warp_faces(std::vector<procgen::CagePoly>&, const std::vector<procgen::bodyfile::Warp>&) {}
Vec3 warp_point(const std::vector<procgen::bodyfile::Warp>&, const Vec3& p) {
  return p;
}

LampsPart lamps(const BodyJob&) {
  return {};
}
std::vector<Vertex> vents(const BodyJob&, const std::vector<uint8_t>&) {
  return {};
}
std::vector<Vertex> splitter(const BodyJob&) {
  return {};
}
std::vector<Vertex> wing(const BodyJob&) {
  return {};
}
std::vector<Vertex> fins(const BodyJob&) {
  return {};
}
std::vector<Vertex> exhaust(const BodyJob&) {
  return {};
}

}  // namespace kelvview::scene::body_passes
