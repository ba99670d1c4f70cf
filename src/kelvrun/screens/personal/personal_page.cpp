// The Game's personal page part, complete here (see game/part.hpp).

#include "kelvrun/screens/personal/personal_page.hpp"

#include "kelvrun/game/part_impl.hpp"

namespace kelvrun::front {

template class Part<screens::personal::PersonalPage>;

}  // namespace kelvrun::front
