#pragma once
// Writes LightWave motion ("LWMO") and scene ("LWSC") texts. Numbers are
// written in their shortest exact form, so reading the text back gives the
// same values.

#include <string>

#include "kelv-data/lightwave.hpp"

namespace kelv_test {

// "LWMO", version, channels, key count, then two lines per key.
std::string motion_text(const kelv_data::lightwave::Motion& m);

// "LWSC" and, per object, a LoadObject line naming "Objects\<name>.lwo"
// followed by its settings; FramesPerSecond last. An inline motion is written
// after "ObjectMotion (unnamed)" with its channel and key counts.
std::string scene_text(const kelv_data::lightwave::LwScene& s);

}  // namespace kelv_test
