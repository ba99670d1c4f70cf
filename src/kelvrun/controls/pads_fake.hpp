#pragma once
// A gamepad service driven by its owner: pads are added and removed, buttons
// and axes set, and each change queues the event the SDL service would give.
// Rumble effects are recorded so their gains can be read back. Used by the
// tests and by headless runs that want pads without a device.

#include <deque>
#include <map>
#include <memory>

#include "kelvrun/controls/pads.hpp"

namespace kelvrun::controls {

struct FakeRumble {
  std::vector<uint32_t> pads;
  RumbleKind kind;
  uint16_t magnitude;
  uint32_t ticks;
  float gain = 0.0f;
  bool started = false;
  bool alive = true;  // false once the effect was dropped
};

class FakePads : public PadService {
 public:
  // Shared state: the test keeps a handle after the service moves into the
  // controls.
  struct State {
    std::vector<PadInfo> pads;
    std::map<std::pair<uint32_t, PadAxis>, float> axes;
    std::map<std::pair<uint32_t, PadButton>, float> buttons;  // analog values
    std::deque<PadEvent> events;
    std::vector<std::shared_ptr<FakeRumble>> effects;  // every effect built
    std::optional<std::string> build_error, start_error;
  };

  explicit FakePads(std::shared_ptr<State> s) : s_(std::move(s)) {}

  std::vector<PadInfo> pads() override { return s_->pads; }
  std::optional<PadEvent> next_event() override;
  float axis(uint32_t pad, PadAxis axis) override;
  std::optional<float> button_value(uint32_t pad, PadButton button) override;
  std::expected<std::unique_ptr<RumbleEffect>, std::string> build_rumble(
      const std::vector<uint32_t>& pads, RumbleKind kind, uint16_t magnitude,
      uint32_t ticks) override;

 private:
  std::shared_ptr<State> s_;
};

// Drives a FakePads state the way a player would.
struct FakePadDriver {
  std::shared_ptr<FakePads::State> state = std::make_shared<FakePads::State>();

  std::unique_ptr<PadService> service() const { return std::make_unique<FakePads>(state); }
  void connect(PadInfo pad);
  void disconnect(uint32_t pad);
  void press(uint32_t pad, std::optional<PadButton> b);
  void release(uint32_t pad, std::optional<PadButton> b);
  // Analog triggers: the value and, crossing 0.5, a press or release.
  void trigger(uint32_t pad, PadButton b, float value);
  void move(uint32_t pad, PadAxis axis, float value);
};

}  // namespace kelvrun::controls
