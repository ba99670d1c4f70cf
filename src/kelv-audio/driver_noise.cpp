#include "kelv-audio/driver_noise.hpp"

#include <alsa/asoundlib.h>

#include <mutex>

namespace kelv_audio::driver_noise {

namespace {

void ignore(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silence() {
  // SDL opens the same shared library, so the handler set here is the one
  // its probes report through.
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&ignore); });
}

}  // namespace kelv_audio::driver_noise
