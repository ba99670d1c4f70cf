// The gamepad service over SDL2's GameController API.
//
// Events: an SDL event watch copies the controller events into this service's
// own queue as SDL produces them, so the window shell may take every event
// from SDL's queue without starving the pads. Triggers (SDL axes 0..32767)
// become the analog buttons LeftTrigger2 and RightTrigger2 with a press above
// half way. Stick y is negated (SDL's y points down).
//
// Rumble: SDL drives a pad's two motors with one timed call, so the effects
// only keep their gains here; every pad's strong and weak levels are summed
// over the live effects and sent with a length of RUMBLE_MS, renewed while a
// level is above 0.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "kelvrun/controls/pads.hpp"

namespace kelvrun::controls {

namespace {

using Clock = std::chrono::steady_clock;

/// How long one SDL rumble call runs; renewed every RUMBLE_MS / 2.
constexpr uint32_t RUMBLE_MS = 1000;
/// An analog trigger counts as pressed above this value.
constexpr float TRIGGER_PRESS = 0.5f;

// Maps an SDL button to the controls' name for it. The shoulder buttons become LeftTrigger and
// RightTrigger, while the analog triggers arrive as axes and never pass through here. A button
// without a case gives none, and its event is still queued without a name.
std::optional<PadButton> named_button(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::North;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftTrigger;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightTrigger;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Select;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Mode;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftThumb;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightThumb;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DPadRight;
    default:
      return std::nullopt;
  }
}

float axis_value(int16_t v) {
  // The clamp matters at one end: -32768 / 32767 is slightly below -1, so it becomes exactly -1.
  return std::clamp(float(v) / 32767.0f, -1.0f, 1.0f);
}

struct RumbleLevels {
  std::map<uint64_t, std::pair<RumbleKind, float>> gains;  // effect -> kind, magnitude x gain
  std::vector<uint32_t> pads;
};

class SdlPads;

// A handle holding only an id: the kind, magnitude, gain and pads sit in the owner's effects_. The
// owner must outlive it, because both set_gain() and the destructor call into it. start() has
// nothing to do, since a gain above 0 is what makes the motors run.
class SdlRumble : public RumbleEffect {
 public:
  SdlRumble(SdlPads* owner, uint64_t id) : owner_(owner), id_(id) {}
  ~SdlRumble() override;
  std::expected<void, std::string> start() override { return {}; }
  void set_gain(float gain) override;

 private:
  SdlPads* owner_;
  uint64_t id_;
};

class SdlPads : public PadService {
 public:
  // SDL gets a raw pointer to this object, so it must stay at one address until the destructor
  // removes the watch.
  SdlPads() { SDL_AddEventWatch(&SdlPads::watch, this); }
  ~SdlPads() override {
    // The watch goes first so that no callback reaches a service being torn down, and the
    // controllers are closed while their subsystem is still up.
    SDL_DelEventWatch(&SdlPads::watch, this);
    for (auto& [id, c] : open_) SDL_GameControllerClose(c);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // Opens the pads already plugged in without queueing Connected for them; callers find these
  // through pads().
  void open_present() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_index(i);
  }

  std::vector<PadInfo> pads() override {
    std::vector<PadInfo> out;
    for (auto& [id, c] : open_) {
      PadInfo p;
      p.id = id;
      const char* name = SDL_GameControllerName(c);
      if (!name) name = SDL_JoystickName(SDL_GameControllerGetJoystick(c));
      p.name = name ? name : "";
      // SDL reports 0 for an unknown vendor, which leaves the field empty.
      if (const uint16_t v = SDL_GameControllerGetVendor(c)) p.vendor = v;
      p.rumble = SDL_GameControllerHasRumble(c) == SDL_TRUE;
      out.push_back(std::move(p));
    }
    return out;
  }

  // Hands out one event per call and pumps SDL only when the queue has run dry. That is also the
  // only place where running rumble is renewed, so callers must keep draining the queue until it
  // gives none.
  std::optional<PadEvent> next_event() override {
    std::unique_lock lock(mutex_);
    if (events_.empty()) {
      // Pumping runs the watch, which ends in push() and takes the same mutex; holding it here
      // would lock the thread against itself.
      lock.unlock();
      SDL_PumpEvents();
      renew_rumble(false);
      lock.lock();
    }
    if (events_.empty()) return std::nullopt;
    PadEvent e = events_.front();
    events_.pop_front();
    return e;
  }

  // Reads SDL's current state, not the queue, so the value can be newer than Axis events still
  // waiting. An unknown or unplugged pad reads as 0.
  float axis(uint32_t pad, PadAxis a) override {
    SDL_GameController* c = find(pad);
    if (!c) return 0.0f;
    switch (a) {
      case PadAxis::LeftStickX:
        return axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
      case PadAxis::LeftStickY:
        return -axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
      case PadAxis::RightStickX:
        return axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
      case PadAxis::RightStickY:
        return -axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
      case PadAxis::LeftZ:
        return 0.0f;
    }
    return 0.0f;
  }

  // Only the two analog triggers have a value; other buttons and pads that are not open give none,
  // which differs from a trigger at rest at 0.
  std::optional<float> button_value(uint32_t pad, PadButton b) override {
    SDL_GameController* c = find(pad);
    if (!c) return std::nullopt;
    if (b == PadButton::LeftTrigger2)
      return std::max(0.0f,
                      axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    if (b == PadButton::RightTrigger2)
      return std::max(0.0f,
                      axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    return std::nullopt;
  }

  std::expected<std::unique_ptr<RumbleEffect>, std::string> build_rumble(
      const std::vector<uint32_t>& pads, RumbleKind kind, uint16_t magnitude, uint32_t) override {
    // One pad that is not open fails the whole build, before an id is used or anything is stored.
    for (uint32_t p : pads)
      if (!find(p)) return std::unexpected(std::string("no such gamepad"));
    const uint64_t id = next_effect_++;
    // The magnitude is kept as a fraction of full scale, so 32768 becomes about 0.5. The gain
    // starts at 0 and nothing is sent until set_gain(). The tick count is ignored: the effect
    // lasts until it is dropped.
    effects_[id] = {kind, float(magnitude) / 65535.0f, 0.0f, pads};
    return std::make_unique<SdlRumble>(this, id);
  }

  void set_gain(uint64_t id, float gain) {
    auto it = effects_.find(id);
    if (it == effects_.end()) return;
    // Only the lower end is limited here; renew_rumble() clamps the summed level.
    it->second.gain = std::max(gain, 0.0f);
    renew_rumble(true);
  }
  void drop(uint64_t id) {
    // Erased before the levels are sent, so the sum no longer holds this effect and its pads fall
    // back to what the others ask for, or stop.
    effects_.erase(id);
    renew_rumble(true);
  }

 private:
  struct Effect {
    RumbleKind kind;
    float magnitude, gain;
    std::vector<uint32_t> pads;
  };

  // SDL ignores what a watch returns, so the event still reaches SDL's own queue.
  static int SDLCALL watch(void* self, SDL_Event* e) {
    static_cast<SdlPads*>(self)->take(*e);
    return 0;
  }

  void open_index(int index) {
    if (!SDL_IsGameController(index)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // Pads are keyed by instance id because device indices shift as devices come and go. SDL
    // counts opens per controller, so opening one twice would need two closes.
    if (id < 0 || open_.contains(uint32_t(id))) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(index)) open_[uint32_t(id)] = c;
  }

  SDL_GameController* find(uint32_t pad) {
    const auto it = open_.find(pad);
    return it == open_.end() ? nullptr : it->second;
  }

  void push(PadEvent e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
  }

  // Runs inside SDL's event pump, on the thread that pumps.
  void take(const SDL_Event& e) {
    switch (e.type) {
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        push({e.type == SDL_CONTROLLERBUTTONDOWN ? PadEvent::Kind::Pressed
                                                 : PadEvent::Kind::Released,
              uint32_t(e.cbutton.which), named_button(e.cbutton.button)});
        break;
      case SDL_CONTROLLERAXISMOTION: {
        const uint32_t pad = uint32_t(e.caxis.which);
        const float v = axis_value(e.caxis.value);
        switch (e.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
            push({PadEvent::Kind::Axis, pad, {}, PadAxis::LeftStickX, v});
            break;
          case SDL_CONTROLLER_AXIS_LEFTY:
            push({PadEvent::Kind::Axis, pad, {}, PadAxis::LeftStickY, -v});
            break;
          case SDL_CONTROLLER_AXIS_RIGHTX:
            push({PadEvent::Kind::Axis, pad, {}, PadAxis::RightStickX, v});
            break;
          case SDL_CONTROLLER_AXIS_RIGHTY:
            push({PadEvent::Kind::Axis, pad, {}, PadAxis::RightStickY, -v});
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            const PadButton b = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                    ? PadButton::LeftTrigger2
                                    : PadButton::RightTrigger2;
            const float t = std::max(v, 0.0f);
            // A trigger seen for the first time starts as not pressed. The state is kept per pad
            // and trigger so that a press or release is queued only on a change: 0.3, 0.6, 0.9
            // gives one press, and falling to exactly 0.5 releases it.
            bool& down = triggers_[{pad, b}];
            push({PadEvent::Kind::ButtonValue, pad, b, PadAxis::LeftStickX, t});
            if (t > TRIGGER_PRESS && !down) push({PadEvent::Kind::Pressed, pad, b});
            if (t <= TRIGGER_PRESS && down) push({PadEvent::Kind::Released, pad, b});
            down = t > TRIGGER_PRESS;
            break;
          }
          default:
            break;
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: {
        // For an added device SDL gives the device index, for a removed one the instance id; hence
        // the lookup here and none below.
        const int index = e.cdevice.which;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        // Pads present at the start were opened then: no second connection.
        if (id < 0 || open_.contains(uint32_t(id))) break;
        open_index(index);
        // Connected is queued only if the open succeeded, so a pad that is announced can be
        // polled.
        if (open_.contains(uint32_t(id))) push({PadEvent::Kind::Connected, uint32_t(id)});
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        const uint32_t pad = uint32_t(e.cdevice.which);
        if (auto it = open_.find(pad); it != open_.end()) {
          SDL_GameControllerClose(it->second);
          open_.erase(it);
        }
        // Forgets held triggers without queueing a release; the Disconnected event is the only
        // sign that they are no longer down.
        std::erase_if(triggers_, [pad](const auto& t) { return t.first.first == pad; });
        push({PadEvent::Kind::Disconnected, pad});
        break;
      }
      default:
        break;
    }
  }

  // Sends every pad's summed motor levels: at once when `changed`, else again
  // when half the length of the last call has passed and a level is above 0.
  void renew_rumble(bool changed) {
    const auto now = Clock::now();
    if (!changed && now - last_rumble_ < std::chrono::milliseconds(RUMBLE_MS / 2)) return;
    // One stamp serves all pads, and a change moves it too: with a gain set at 300 ms, the next
    // renewal is due at 800 ms, well before that call runs out at 1300 ms.
    last_rumble_ = now;
    std::map<uint32_t, std::array<float, 2>> levels;
    for (const auto& [id, e] : effects_)
      for (uint32_t p : e.pads)
        levels[p][e.kind == RumbleKind::Strong ? 0 : 1] += e.magnitude * e.gain;
    // Walks the open pads rather than the levels, so a pad whose last effect was just dropped is
    // sent zeros.
    for (auto& [pad, c] : open_) {
      const auto it = levels.find(pad);
      const std::array<float, 2> l = it == levels.end() ? std::array<float, 2>{0, 0} : it->second;
      // Effects add up, so two strong ones at 0.75 each make 1.5, which is cut to 1 and sent as
      // 65535. Unclamped, the value would not fit the 16-bit conversion.
      const auto low = uint16_t(std::clamp(l[0], 0.0f, 1.0f) * 65535.0f);
      const auto high = uint16_t(std::clamp(l[1], 0.0f, 1.0f) * 65535.0f);
      // A silent pad needs no renewal, but after a change its zeros must go out, or the previous
      // call would run on to its end.
      if (!changed && low == 0 && high == 0) continue;
      SDL_GameControllerRumble(c, low, high, low == 0 && high == 0 ? 0 : RUMBLE_MS);
    }
  }

  // Guards events_, which push() fills and next_event() drains.
  std::mutex mutex_;
  std::deque<PadEvent> events_;
  std::map<uint32_t, SDL_GameController*> open_;
  std::map<std::pair<uint32_t, PadButton>, bool> triggers_;
  std::map<uint64_t, Effect> effects_;
  uint64_t next_effect_ = 1;
  Clock::time_point last_rumble_{};
};

SdlRumble::~SdlRumble() {
  owner_->drop(id_);
}
void SdlRumble::set_gain(float gain) {
  owner_->set_gain(id_, gain);
}

}  // namespace

std::expected<std::unique_ptr<PadService>, std::string> open_sdl_pads() {
  // The subsystem must be up before the service exists, because the SdlPads destructor shuts it
  // down; on failure none is built and nothing needs undoing.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    return std::unexpected(std::string(SDL_GetError()));
  auto pads = std::make_unique<SdlPads>();
  pads->open_present();
  return pads;
}

}  // namespace kelvrun::controls
