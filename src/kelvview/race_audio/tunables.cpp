// The race sounds' tunables.
#include "kelv-tune/tune.hpp"

namespace kelvview::race_audio {

// The mixer's master gain once the front end takes the audio over; leaves
// headroom for sample volumes up to 1.8.
// range: 0..1.5
// applies: restart
KELV_TUNABLE_F32(MASTER, 0.45f);

// Classic engine pitch slope: pitch = rpm x this + PITCH_BASE.
// range: 0..0.001
// area: Audio/Engine
KELV_TUNABLE_F32(PITCH_PER_RPM, 0.00017f);

// Classic engine pitch at 0 rpm; also the base of the other cars' engine pitch.
// range: 0..1
// area: Audio/Engine
KELV_TUNABLE_F32(PITCH_BASE, 0.31746f);

// Boost of the four side loops of the classic engine.
// range: 0..4
// area: Audio/Engine
KELV_TUNABLE_F32(LOOP_GAIN, 1.8f);

// Level of the simulated engine's loops (the loops peak at 0.9).
// range: 0..3
// area: Audio/Engine
KELV_TUNABLE_F32(SIM_VOLUME, 1.0f);

// Pitch slope of the other cars' engines.
// range: 0..0.001
KELV_TUNABLE_F32(AI_PITCH_PER_RPM, 0.00016512f);

// Impulse from which a world hit plays "hardimpulse" instead of "weakimpulse".
// range: 1000..60000
// unit: kg m/s
KELV_TUNABLE_F32(HARD_IMPULSE, 16500.0f);

// Level factor of the impact sounds.
// range: 0..2
KELV_TUNABLE_F32(HIT_GAIN, 0.7f);

// Extra level of the prop-attached ambience over the fixed points.
// range: 0..4
KELV_TUNABLE_F32(OBJECT_GAIN, 1.0f);

// Stereo offset of a scrape at the left or right of the car.
// range: 0..1
KELV_TUNABLE_F32(SCRAPE_PAN, 0.7f);

// Cinematic listener: distance inside which a source is in focus. Not read yet.
// range: 0..100
// unit: m
// area: Audio/Cine
KELV_TUNABLE_F32(FOCUS_NEAR, 10.0f);

// Cinematic listener: distance beyond which a source is out of focus. Not read yet.
// range: 1..500
// unit: m
// area: Audio/Cine
KELV_TUNABLE_F32(FOCUS_FAR, 150.0f);

// Cinematic listener: level of a source straight ahead. Not read yet.
// range: 0.05..1
// area: Audio/Cine
KELV_TUNABLE_F32(AHEAD_LEVEL, 0.6f);

// Speed of sound for the Doppler shift. Not read yet.
// range: 50..1000
// unit: m/s
// area: Audio/Cine
KELV_TUNABLE_F32(SOUND_SPEED, 343.0f);

// Smoothing time of the Doppler shift. Not read yet.
// range: 0.001..1
// unit: s
// area: Audio/Cine
KELV_TUNABLE_F32(DOPPLER_SMOOTH, 0.05f);

// Least Doppler pitch factor. Not read yet.
// range: 0.1..1
// area: Audio/Cine
KELV_TUNABLE_F32(DOPPLER_MIN, 0.5f);

// Greatest Doppler pitch factor. Not read yet.
// range: 1..4
// area: Audio/Cine
KELV_TUNABLE_F32(DOPPLER_MAX, 2.0f);

}  // namespace kelvview::race_audio
