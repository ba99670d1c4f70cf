#pragma once
// The viewer's race: a race view (drive::Session) playing a recording, its
// cars placed from the recording after every sub-step (race car i is car i
// of the records).
// Borrows the session and the recording for as long as it lives; main thread.

#include <cstddef>
#include <memory>

#include "kelv-data/qde.hpp"
#include "kelv-sim/session.hpp"
#include "kelvrun/playback/playback.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::playback {

// A race keyframe with the memory it holds.
struct RaceKeyframe final : Snapshot {
  kelv_sim::session::RaceSnapshot race;
  size_t size = 0;
  size_t bytes() const override { return size; }
};

// The bytes a race snapshot holds: the record and every list it owns.
size_t snapshot_bytes(const kelv_sim::session::RaceSnapshot& snap);

class SessionRace final : public ReplayRace {
 public:
  SessionRace(kelvview::drive::Session& session, const kelv_data::qde::Qde& demo)
      : session_(session), demo_(demo) {}

  double clock() const override;
  std::unique_ptr<Snapshot> snapshot() const override;
  void restore(const Snapshot& snap) override;
  void advance(double s, bool with_view) override;
  void place_recorded(double s) override;
  void camera_tick(float dt) override;
  void reset_effects() override;

 private:
  kelvview::drive::Session& session_;
  const kelv_data::qde::Qde& demo_;
  bool with_view_ = false;  // the last advance moved the view
};

}  // namespace kelvrun::playback
