#pragma once
// Output devices and the playing stream, over SDL2 audio. A device is chosen
// by its id text "sdl:<driver>:<device name>", which stays the same from one
// start to the next and is what the settings keep. The stream's data callback
// runs on SDL's audio thread and renders the shared mixer in the device's
// sample format.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-audio/mixer.hpp"
#include "kelv-data/bytes.hpp"

namespace kelv_audio::audio {

struct OutputDevice {
  std::string id;    // stable identifier text
  std::string name;  // human-readable name
};

// Whether a device id stays in the output list: every id except the ALSA
// ones ("alsa:<pcm>[:<args>]") whose PCM is other than "hdmi", "iec958" or
// "sysdefault".
bool keep_device_id(std::string_view id);
// The devices kept by keep_device_id, in order, the first of each id only.
std::vector<OutputDevice> filter_output_devices(std::span<const OutputDevice> devices);
// The default device's name, unless there is none or its id is "alsa:default".
std::optional<std::string> pick_from_default(const std::optional<OutputDevice>& device);

// The output devices of the running audio driver (filtered as above); empty
// when they cannot be listed.
std::vector<OutputDevice> list_output_devices();
// The human-readable name of the system default output device, when the
// driver can name one.
std::optional<std::string> pick_device();

enum class SampleFormat { F32, I32, I16, U16 };

// Device sample conversions of mixer output (x within -1..1).
int32_t to_i32(float x);   // x * 2^31, truncated, saturating; NaN gives 0
int16_t to_i16(float x);   // x * 2^15, clamped to -32768..32767, truncated
uint16_t to_u16(float x);  // to_i16 with its top bit flipped
// Converts the mixed samples into a device buffer of that format, which holds
// at least src.size() samples.
void convert(std::span<const float> src, SampleFormat format, void* dst);

// Renders n = scratch.size() samples of c channels for a device buffer: the
// mixer under its lock, or silence when the lock is poisoned. The conversion
// happens after the lock is released.
void render(mixer::SharedMixer& mixer, std::span<float> scratch, uint32_t c);

// An open, playing output stream. Releasing it stops the callbacks (waiting
// for one in progress) before its state goes.
class Stream {
 public:
  struct State;
  Stream(Stream&&) noexcept;
  Stream& operator=(Stream&&) noexcept;
  ~Stream();

  uint32_t rate() const;
  uint16_t channels() const;
  SampleFormat format() const;

  // SDL reports a failing device (unplugged, lost) by stopping the stream
  // rather than through a callback. The window shell calls this once a frame:
  // the first time it finds the stream stopped it prints "audio stream: {}"
  // to standard error and returns true; nothing else changes.
  bool poll_error();

 private:
  friend kelv_data::Result<Stream> open_stream(const std::optional<std::string>&,
                                               std::shared_ptr<mixer::SharedMixer>);
  explicit Stream(std::unique_ptr<State> s);
  std::unique_ptr<State> state_;
};

// Opens a stream on the device with that id (byte-for-byte match: "not
// connected" when none has it), or on the system default without one ("no
// output device" when there is none). The device's default configuration is
// used; when the driver tells none, or a rate of 0, 44100 Hz stereo f32. The
// mixer's out_rate becomes the stream's rate unless its lock is poisoned.
kelv_data::Result<Stream> open_stream(const std::optional<std::string>& id,
                                      std::shared_ptr<mixer::SharedMixer> mixer);

}  // namespace kelv_audio::audio
