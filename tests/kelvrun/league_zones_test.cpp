/*
 * Checks which places rise, fall or stay in each division, for the league table and for the load
 * panel.
 */
#include <gtest/gtest.h>

#include "kelvrun/league/zones.hpp"

using namespace kelvrun::league;

TEST(LeagueZones, TableAndLoadPanel) {
  constexpr Zone D = Zone::Down, U = Zone::Up, N = Zone::Neither;
  struct Case {
    uint32_t division, place;
    Zone table, load;
  } cases[] = {
      {0, 0, N, N}, {0, 1, D, N}, {1, 0, U, U}, {1, 1, N, N}, {1, 5, N, N}, {1, 6, D, D},
      {1, 7, D, D}, {2, 0, U, U}, {2, 1, U, U}, {2, 2, N, N}, {2, 6, D, D}, {3, 1, U, U},
      {3, 2, N, N}, {3, 7, N, N}, {4, 0, N, N}, {9, 7, N, N},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zone_of_place(c.division, c.place), c.table) << c.division << " " << c.place;
    // The two differ here only at the Final's second seat: Down in the table, Neither in the load
    // panel.
    EXPECT_EQ(zone_of_place_load(c.division, c.place), c.load) << c.division << " " << c.place;
  }
}
