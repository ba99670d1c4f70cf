/*
 * Implements the fake service and the driver that feeds it, both working on one shared State. The
 * driver's calls change the pads, axes and buttons the service reports and append matching events,
 * which next_event() hands out oldest first. The polled values are already new while their events
 * still wait in the queue. Building an effect leaves a FakeRumble record in the State, and the
 * effect writes its progress there.
 */
#include "kelvrun/controls/pads_fake.hpp"

#include <algorithm>

namespace kelvrun::controls {

namespace {

// Shares the record with State::effects, so the gain and flags can still be read after the effect
// itself is gone.
class FakeEffect : public RumbleEffect {
 public:
  FakeEffect(std::shared_ptr<FakeRumble> r, std::optional<std::string> start_error)
      : r_(std::move(r)), start_error_(std::move(start_error)) {}
  ~FakeEffect() override { r_->alive = false; }
  std::expected<void, std::string> start() override {
    if (start_error_) return std::unexpected(*start_error_);
    r_->started = true;
    return {};
  }
  void set_gain(float gain) override { r_->gain = std::max(gain, 0.0f); }

 private:
  std::shared_ptr<FakeRumble> r_;
  std::optional<std::string> start_error_;
};

}  // namespace

std::optional<PadEvent> FakePads::next_event() {
  if (s_->events.empty()) return std::nullopt;
  PadEvent e = s_->events.front();
  s_->events.pop_front();
  return e;
}

float FakePads::axis(uint32_t pad, PadAxis axis) {
  const auto it = s_->axes.find({pad, axis});
  return it == s_->axes.end() ? 0.0f : it->second;
}

std::optional<float> FakePads::button_value(uint32_t pad, PadButton button) {
  const auto it = s_->buttons.find({pad, button});
  if (it == s_->buttons.end()) return std::nullopt;
  return it->second;
}

std::expected<std::unique_ptr<RumbleEffect>, std::string> FakePads::build_rumble(
    const std::vector<uint32_t>& pads, RumbleKind kind, uint16_t magnitude, uint32_t ticks) {
  // A set build_error fails before any record is made, so effects lists only successful builds. A
  // start_error is copied into the effect and fails its start() instead.
  if (s_->build_error) return std::unexpected(*s_->build_error);
  auto r = std::make_shared<FakeRumble>(FakeRumble{pads, kind, magnitude, ticks});
  s_->effects.push_back(r);
  return std::make_unique<FakeEffect>(r, s_->start_error);
}

void FakePadDriver::connect(PadInfo pad) {
  state->pads.push_back(pad);
  state->events.push_back({PadEvent::Kind::Connected, pad.id});
}

void FakePadDriver::disconnect(uint32_t pad) {
  // The stored axes and analog values go too, so a later poll of this id reads 0 or nothing.
  std::erase_if(state->pads, [pad](const PadInfo& p) { return p.id == pad; });
  std::erase_if(state->axes, [pad](const auto& a) { return a.first.first == pad; });
  std::erase_if(state->buttons, [pad](const auto& b) { return b.first.first == pad; });
  state->events.push_back({PadEvent::Kind::Disconnected, pad});
}

void FakePadDriver::press(uint32_t pad, std::optional<PadButton> b) {
  state->events.push_back({PadEvent::Kind::Pressed, pad, b});
}

void FakePadDriver::release(uint32_t pad, std::optional<PadButton> b) {
  state->events.push_back({PadEvent::Kind::Released, pad, b});
}

void FakePadDriver::trigger(uint32_t pad, PadButton b, float value) {
  float& v = state->buttons[{pad, b}];
  // Compares with the stored value before overwriting it, so only a crossing queues a press or
  // release: 0.4, 0.6, 0.8 gives one press, and a later 0.5 one release.
  const bool was = v > 0.5f, now = value > 0.5f;
  v = value;
  state->events.push_back({PadEvent::Kind::ButtonValue, pad, b, PadAxis::LeftStickX, value});
  if (now && !was) press(pad, b);
  if (was && !now) release(pad, b);
}

void FakePadDriver::move(uint32_t pad, PadAxis axis, float value) {
  state->axes[{pad, axis}] = value;
  state->events.push_back({PadEvent::Kind::Axis, pad, std::nullopt, axis, value});
}

}  // namespace kelvrun::controls
