// The Game's results page part, complete here (see game/part.hpp).

#include "kelvrun/screens/results/results_page.hpp"

#include "kelvrun/game/part_impl.hpp"

namespace kelvrun::front {

template class Part<screens::results::ResultsPage>;

}  // namespace kelvrun::front
