#pragma once
// The sound system's own messages. The audio library under SDL prints its
// errors on standard error as it probes for a device (a machine without a
// sound card gets several lines of them); the program reports the outcome
// in one line of its own ("audio: ... (continuing without sound)"), so those
// messages are switched off before the first probe.

namespace kelv_audio::driver_noise {

// Switches the sound library's error messages off; safe to call more than
// once and from any thread.
void silence();

}  // namespace kelv_audio::driver_noise
