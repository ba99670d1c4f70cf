#pragma once
// Keys, pad buttons and the mouse over the replay viewer's transport card,
// turned into the viewer's actions and at most one seek a frame. Called by the
// race tick in this order: transport_actions, pointer_target, playback_keys;
// a seek of pointer_target wins over one of playback_keys.
//
//   action      keys                 pad buttons              card target
//   PlayPause   Space                South                    2
//   Rewind      ArrowLeft            LeftTrigger2, DPadLeft   1
//   Forward     ArrowRight           RightTrigger2, DPadRight 3
//   PrevLap     KeyQ, PageUp         LeftTrigger              0
//   NextLap     KeyE, PageDown       RightTrigger             4
//   Faster      ArrowUp              DPadUp
//   Slower      ArrowDown            DPadDown
//   Telemetry   KeyT                 West                     7
//   Restart     Home                 Select
//   Confirm     Enter, NumpadEnter                            10
//   CycleSpeed                                                5
//   NextCamera                                                6
// Targets 8 (time bar) and 9 (speed diagram) are dragged, not pressed.

#include <functional>
#include <optional>
#include <set>
#include <span>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/playback/playback.hpp"

namespace kelvrun::playback {

// A seek the frame asks for (ms, file time).
using Seek = std::optional<double>;

ActionSet transport_actions(const std::set<controls::KeyCode>& keys,
                            const std::function<bool(controls::PadButton)>& pad_held);

Seek pointer_target(Playback& pb, std::span<const HitTarget> targets, Pointer pointer,
                    bool left_held, ActionSet& actions);

// dt in s; t the current file time (ms).
Seek playback_keys(Playback& pb, ActionSet actions, float dt, double t);

}  // namespace kelvrun::playback
