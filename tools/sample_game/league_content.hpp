#pragma once
// The sample game's league content, written after the oval's files:
//
//   Game/Track2.trk .. Track8.trk   seven more tracks on the oval's files under
//                                   their own names; with the oval (100) the
//                                   Division codes 100, 101, 200, 201, 300,
//                                   301, 310, 400
//   League/Profiles/*.adp, *.ADP    22 more computer drivers (25 with the
//                                   oval's three): one name with a Latin-1
//                                   letter, one profile in a TBL container
//   Player/                         a player folder laid out as the folder of
//                                   settings.cfg (read only when an option or
//                                   APPDATA points at it):
//     League/Oval Cup.LGF           a league in Division 3 after one race
//     League/finals.lgf             a league with the player in the Final
//     league.cfg                    names "Oval Cup" as the last league
//
// The five profiles after the oval's three in path order carry the traits of
// Ada, Bo, Cyd, Ada and Bo, so races that take drivers slot by slot from the
// listing keep their computer cars' behaviour. The leagues are made and saved
// by the program's own league code from a fixed generator state.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// Needs Game/Track1.trk and the cars written first.
kelv_data::Result<void> write_league_content(const std::filesystem::path& dir);

}  // namespace kelv_sample
