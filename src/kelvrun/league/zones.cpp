#include "kelvrun/league/zones.hpp"

namespace kelvrun::league {

Zone zone_of_place_load(uint32_t division, uint32_t place) {
  switch (division) {
    case 1:  // the winner goes to the final, the bottom two go down
      return place == 0 ? Zone::Up : place >= 6 ? Zone::Down : Zone::Neither;
    case 2:  // the top two go up, the bottom two go down
      return place <= 1 ? Zone::Up : place >= 6 ? Zone::Down : Zone::Neither;
    case 3:  // the top two go up
      return place <= 1 ? Zone::Up : Zone::Neither;
    default:
      return Zone::Neither;
  }
}

Zone zone_of_place(uint32_t division, uint32_t place) {
  if (division == 0) return place == 1 ? Zone::Down : Zone::Neither;
  return zone_of_place_load(division, place);
}

}  // namespace kelvrun::league
