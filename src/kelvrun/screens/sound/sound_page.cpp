// The Game's sound page part, complete here (see game/part.hpp).

#include "kelvrun/screens/sound/sound_page.hpp"

#include "kelvrun/game/part_impl.hpp"

namespace kelvrun::front {

template class Part<screens::sound::SoundPage>;

}  // namespace kelvrun::front
