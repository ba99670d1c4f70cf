#pragma once
// Glass framing on the cage: the faces of one colour tag become set-in glass
// behind a rubber strip, with whole panes flattened inside FlatGlass boxes;
// and the vent re-tagging that the vents part relies on.

#include <cstdint>
#include <vector>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::body {

// Frames the faces tagged `pane.tag`: a rubber strip `frame` wide round the
// border of every connected pane (and a wall down to the glass), the glass
// set in by `inset` along the outward normal and its colours times `tint`;
// a pane whose mean lies in a box is replaced by one flat polygon. The
// rubber carries RUBBER_RGB. False, with the cage untouched, when no tagged
// face keeps three corners or the border is not a set of simple loops.
bool frame_pane(std::vector<CagePoly>& cage, const bodyfile::Pane& pane,
                const std::vector<bodyfile::FlatGlass>& boxes);

// Re-tags, for every Vent line in order, the faces tagged `from` whose mean
// corner lies in its box (|x| tested) with the vent's own tag, then frames
// every vent (frame_vents). One byte per Vent line: 1 framed, 0 not.
std::vector<uint8_t> vent_tags(std::vector<CagePoly>& cage,
                               const std::vector<bodyfile::Vent>& vents);
std::vector<uint8_t> frame_vents(std::vector<CagePoly>& cage,
                                 const std::vector<bodyfile::Vent>& vents);

}  // namespace kelvview::procgen::body
