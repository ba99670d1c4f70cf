#pragma once
// Stopping a submission between its passes. A program that must end soon
// (a termination request) gives the device a test; a submission asks it
// before each render or compute pass and, when it answers true, leaves the
// rest of its commands undone: the frame is abandoned, never presented
// whole. Asked on the thread that submits; it should only read a flag.

#include <functional>

#include "kelv-gpu/device.hpp"

namespace gpu {

// Replaces the device's test (an empty function: none).
void set_interrupt(const Device& device, std::function<bool()> stop);

}  // namespace gpu
