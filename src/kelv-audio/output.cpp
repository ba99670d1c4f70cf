/*
 * Lists SDL output devices under text ids and plays the shared mixer on one of them. open_stream
 * settles a configuration, fills a heap-allocated Stream::State and hands its address to SDL,
 * whose audio thread then calls data_callback for each buffer: render mixes floats into scratch
 * under the mixer lock, and convert writes them out in the device format. The State fields the
 * callback reads are filled in before the device opens. Each listing call and each open stream
 * holds its own AudioSubsystem reference, so one ending does not shut down audio for another.
 */
#include "kelv-audio/output.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "kelv-audio/driver_noise.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"

namespace kelv_audio::audio {

namespace {

// Holds one reference to SDL's audio subsystem (SDL counts them).
class AudioSubsystem {
 public:
  // The comma operator runs silence() before SDL initialises audio. A failed init takes no
  // reference, so ok_ also decides whether the destructor gives one back.
  AudioSubsystem() : ok_((driver_noise::silence(), SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)) {}
  ~AudioSubsystem() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // A copy would give back the same reference twice and could shut audio down under an open
  // stream.
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// For example "sdl:alsa:Speakers". The driver is part of the id, so call this while the audio
// subsystem is up; without a current driver the middle part is empty and no longer matches an id
// kept from before.
std::string device_id(const char* name) {
  const char* driver = SDL_GetCurrentAudioDriver();
  return fmt::format("sdl:{}:{}", driver ? driver : "", name);
}

// The driver's output devices; nothing when they cannot be listed. A device
// without a name cannot be given an id and is passed over.
std::optional<std::vector<OutputDevice>> driver_devices() {
  // The 0 here and in the name call asks for output devices, not capture ones.
  int n = SDL_GetNumAudioDevices(0);
  if (n < 0) return std::nullopt;
  std::vector<OutputDevice> out;
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (!name) continue;
    out.push_back({device_id(name), name});
  }
  return out;
}

// The SYS constants mean this machine's byte order, so a 16-bit format of the opposite order ends
// in the default case, as do 8-bit formats.
std::optional<SampleFormat> sample_format(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_F32SYS:
      return SampleFormat::F32;
    case AUDIO_S32SYS:
      return SampleFormat::I32;
    case AUDIO_S16SYS:
      return SampleFormat::I16;
    case AUDIO_U16SYS:
      return SampleFormat::U16;
    default:
      return std::nullopt;
  }
}

// Text for the error message only, such as "i16be" or "u8". Single bytes have no order, hence the
// size test.
std::string format_name(SDL_AudioFormat f) {
  const bool be = SDL_AUDIO_ISBIGENDIAN(f) && SDL_AUDIO_BITSIZE(f) > 8;
  const char* kind = SDL_AUDIO_ISFLOAT(f) ? "f" : SDL_AUDIO_ISSIGNED(f) ? "i" : "u";
  return fmt::format("{}{}{}", kind, SDL_AUDIO_BITSIZE(f), be ? "be" : "");
}

size_t bytes_per_sample(SampleFormat f) {
  return (f == SampleFormat::F32 || f == SampleFormat::I32) ? 4 : 2;
}

}  // namespace

struct Stream::State {
  // Declared first so that it is destroyed last: the destructor body closes the device, then mixer
  // and scratch go, and only then is the SDL reference given back.
  AudioSubsystem subsystem;
  SDL_AudioDeviceID device = 0;
  std::shared_ptr<mixer::SharedMixer> mixer;
  std::vector<float> scratch;  // grows only when a device buffer is larger than any before
  uint32_t rate = 0;
  uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;
  bool error_reported = false;

  ~State() {
    if (device) SDL_CloseAudioDevice(device);  // waits for a running callback
  }
};

namespace {

// len counts bytes, and n counts samples over all channels: 4096 bytes of I16 give n = 2048, which
// is 1024 stereo frames.
void SDLCALL data_callback(void* user, Uint8* out, int len) {
  auto& st = *static_cast<Stream::State*>(user);
  const size_t n = static_cast<size_t>(std::max(len, 0)) / bytes_per_sample(st.format);
  st.scratch.resize(n);
  render(*st.mixer, st.scratch, st.channels);
  convert(st.scratch, st.format, out);
}

}  // namespace

bool keep_device_id(std::string_view id) {
  constexpr std::string_view alsa = "alsa:";
  if (!id.starts_with(alsa)) return true;
  std::string_view pcm = id.substr(alsa.size());
  // Without a second ':' find returns npos and substr keeps the whole text, so "alsa:hdmi" and
  // "alsa:hdmi:CARD=0" both give "hdmi".
  pcm = pcm.substr(0, pcm.find(':'));
  return pcm == "hdmi" || pcm == "iec958" || pcm == "sysdefault";
}

std::vector<OutputDevice> filter_output_devices(std::span<const OutputDevice> devices) {
  std::vector<OutputDevice> out;
  for (const OutputDevice& d : devices) {
    if (!keep_device_id(d.id)) continue;
    // Ids are built from driver and name, so two devices of the same name share one id. Keeping
    // the first agrees with open_stream, whose search also stops at the first match.
    if (std::any_of(out.begin(), out.end(), [&](const OutputDevice& o) { return o.id == d.id; }))
      continue;
    out.push_back(d);
  }
  return out;
}

std::optional<std::string> pick_from_default(const std::optional<OutputDevice>& device) {
  if (!device || device->id == "alsa:default") return std::nullopt;
  return device->name;
}

std::vector<OutputDevice> list_output_devices() {
  AudioSubsystem sub;
  if (!sub.ok()) return {};
  auto devices = driver_devices();
  if (!devices) return {};
  return filter_output_devices(*devices);
}

std::optional<std::string> pick_device() {
  AudioSubsystem sub;
  if (!sub.ok()) return std::nullopt;
  char* name = nullptr;
  SDL_AudioSpec spec{};
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0 || !name) return std::nullopt;
  // SDL allocated the name for the caller; it is copied into d twice, as id and as name, before
  // being freed.
  OutputDevice d{device_id(name), name};
  SDL_free(name);
  return pick_from_default(d);
}

// 0.5 gives 1073741824. 1.0 scales to 2^31, one above the largest int32_t, so the saturating cast
// is what keeps full scale from overflowing.
int32_t to_i32(float x) {
  return kelv_data::num::sat_cast<int32_t>(x * 2147483648.0f);
}
int16_t to_i16(float x) {
  return kelv_data::num::sat_cast<int16_t>(x * 32768.0f);
}
// Flipping the top bit moves silence to mid-range: 0.0 gives 32768, -1.0 gives 0 and 1.0 gives
// 65535.
uint16_t to_u16(float x) {
  return static_cast<uint16_t>(static_cast<uint16_t>(to_i16(x)) ^ 0x8000u);
}

// dst must be aligned for the chosen sample type, as it is written through a pointer to that type.
void convert(std::span<const float> src, SampleFormat format, void* dst) {
  switch (format) {
    case SampleFormat::F32:
      std::memcpy(dst, src.data(), src.size_bytes());
      return;
    case SampleFormat::I32: {
      auto* d = static_cast<int32_t*>(dst);
      for (size_t k = 0; k < src.size(); ++k) d[k] = to_i32(src[k]);
      return;
    }
    case SampleFormat::I16: {
      auto* d = static_cast<int16_t*>(dst);
      for (size_t k = 0; k < src.size(); ++k) d[k] = to_i16(src[k]);
      return;
    }
    case SampleFormat::U16: {
      auto* d = static_cast<uint16_t*>(dst);
      for (size_t k = 0; k < src.size(); ++k) d[k] = to_u16(src[k]);
      return;
    }
  }
}

// Exceptions stop here because the caller is a callback run from SDL's C code, which cannot handle
// them.
void render(mixer::SharedMixer& mixer, std::span<float> scratch, uint32_t c) {
  try {
    auto guard = mixer.lock();
    if (guard.poisoned()) {
      std::fill(scratch.begin(), scratch.end(), 0.0f);
    } else {
      guard->mix(scratch, c);
    }
  } catch (...) {
    // The guard has poisoned the lock on its way out; this buffer is silent.
    std::fill(scratch.begin(), scratch.end(), 0.0f);
  }
}

Stream::Stream(std::unique_ptr<State> s) : state_(std::move(s)) {}
// Moves and the destructor are defined here, where State is complete. Assigning over a playing
// stream destroys its old State and so closes that device. A moved-from Stream has no State, and
// its other methods must not be called.
Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;
Stream::~Stream() = default;
uint32_t Stream::rate() const {
  return state_->rate;
}
uint16_t Stream::channels() const {
  return state_->channels;
}
SampleFormat Stream::format() const {
  return state_->format;
}

// error_reported makes the result true once at most. A paused device is not a stopped one and
// reports nothing.
bool Stream::poll_error() {
  if (state_->error_reported || SDL_GetAudioDeviceStatus(state_->device) != SDL_AUDIO_STOPPED) {
    return false;
  }
  state_->error_reported = true;
  kelv_data::say::err("audio stream: {}", "the output device stopped");
  return true;
}

kelv_data::Result<Stream> open_stream(const std::optional<std::string>& id,
                                      std::shared_ptr<mixer::SharedMixer> mixer) {
  auto st = std::make_unique<Stream::State>();
  if (!st->subsystem.ok()) return std::unexpected(std::string(SDL_GetError()));

  // The device's default configuration; a driver that cannot tell it (or
  // says rate 0, as SDL's dummy driver does) gets 44100 Hz stereo f32.
  SDL_AudioSpec config{};
  bool have_config = false;
  std::optional<std::string> device_name;  // none: the system default
  if (id) {
    // This is the unfiltered list, searched by id; the name found is what SDL opens by.
    auto devices = driver_devices();
    if (!devices) return std::unexpected(std::string(SDL_GetError()));
    auto it = std::find_if(devices->begin(), devices->end(),
                           [&](const OutputDevice& d) { return d.id == *id; });
    if (it == devices->end()) return std::unexpected(std::string("not connected"));
    device_name = it->name;
    int index = static_cast<int>(it - devices->begin());
    have_config = SDL_GetAudioDeviceSpec(index, 0, &config) == 0;
  } else {
    char* name = nullptr;
    have_config = SDL_GetDefaultAudioInfo(&name, &config, 0) == 0;
    SDL_free(name);
  }
  if (!have_config || config.freq <= 0) {
    // Starts from a cleared spec, so nothing from a partly filled answer survives into the
    // fallback.
    config = SDL_AudioSpec{};
    config.freq = static_cast<int>(mixer::DEFAULT_RATE);
    config.channels = 2;
    config.format = AUDIO_F32SYS;
  }
  if (config.channels == 0) config.channels = 2;
  if (config.format == 0) config.format = AUDIO_F32SYS;

  {
    // Must come before mixer is moved into the State below. The block releases the lock before the
    // device opens, so the callback does not have to wait for this thread.
    auto guard = mixer->lock();
    if (!guard.poisoned()) guard->out_rate = static_cast<uint32_t>(config.freq);
  }

  auto format = sample_format(config.format);
  if (!format) {
    return std::unexpected(fmt::format("unsupported sample format {}", format_name(config.format)));
  }
  st->mixer = std::move(mixer);
  st->rate = static_cast<uint32_t>(config.freq);
  st->channels = config.channels;
  st->format = *format;

  SDL_AudioSpec want{};
  want.freq = config.freq;
  want.format = config.format;
  want.channels = config.channels;
  want.samples = 0;  // SDL's default buffer size
  want.callback = data_callback;
  // SDL keeps this raw pointer. It stays valid when the Stream is moved, since only the unique_ptr
  // changes hands and the State stays where it is.
  want.userdata = st.get();
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // callback always sees the configuration above.
  SDL_AudioSpec got{};
  st->device = SDL_OpenAudioDevice(device_name ? device_name->c_str() : nullptr, 0, &want, &got, 0);
  if (st->device == 0) {
    // Copied first, because the device count call below may replace SDL's error text.
    std::string err = SDL_GetError();
    if (!id && SDL_GetNumAudioDevices(0) == 0)
      return std::unexpected(std::string("no output device"));
    return std::unexpected(std::move(err));
  }
  // SDL opens a device paused; callbacks with mixer data begin here.
  SDL_PauseAudioDevice(st->device, 0);
  return Stream(std::move(st));
}

}  // namespace kelv_audio::audio
