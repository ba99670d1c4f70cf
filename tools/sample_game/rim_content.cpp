/*
 * Holds one wheel rim recipe as a text literal and writes it, unchanged, to the file for car 1.
 */
#include "rim_content.hpp"

#include "file_out.hpp"

namespace kelv_sample {

std::string_view sample_rim_text() {
  // The adjacent literals join into one string with static storage, so the returned view stays
  // valid after the call. Each piece needs its own \n, or two directives would run together. The #
  // lines are part of the written file. The two DishPoint lines at 0.86 share a radius on purpose:
  // their depths 0.1 and 0.05 form the step, which merging them would remove.
  return "# Kelvrun rim v2 (zorivur)\n"
         "# car 1: five twin spokes with thin split spokes between them\n"
         "Version 2\n"
         "Spokes 5\n"
         "FaceInset 0.15\n"
         "Star 0.2 0.3 0.16\n"
         "StarDepth 0.12\n"
         "Cap 0.07\n"
         "CapShape 5 0.06\n"
         "# the dish: deep at the hub, a step down at 0.86 of the rim radius\n"
         "DishPoint 0 0.34\n"
         "DishPoint 0.5 0.2\n"
         "DishPoint 0.86 0.1 1\n"
         "DishPoint 0.86 0.05 1\n"
         "DishPoint 1 0\n"
         "# main spokes: twin halves of a round section standing on the floor\n"
         "Group 1 0 1 1 0.12 0 1\n"
         "GroupPoint 0.22 0 0.035 0.09 0\n"
         "GroupPoint 0.6 0.06 0.05 0.075 0\n"
         "GroupPoint 0.95 0.12 0.06 0.07 0\n"
         "# thin crossed spokes in the gaps, ridged\n"
         "Group 1 0.5 2 2 0.07\n"
         "GroupPoint 0.32 0 0.02 0.04 0\n"
         "GroupPoint 0.94 0.18 0.035 0.035 0\n"
         "# a plate round the hub with two windows per gap\n"
         "Window 0 0.34 0.04 0.01 5 0.5 0.05 0.06\n"
         "WindowOutline\n"
         "WindowPoint 0.24 -0.22\n"
         "WindowPoint 0.31 -0.3\n"
         "WindowPoint 0.31 0.3\n"
         "WindowPoint 0.24 0.22\n"
         "WindowOutline\n"
         "WindowPoint 0.17 -0.12\n"
         "WindowPoint 0.21 -0.16\n"
         "WindowPoint 0.21 0.16\n"
         "WindowPoint 0.17 0.12\n"
         "Lugs 5 0.13 0.022 6 0.05 0.5\n"
         "Rivets 20 0.94 0.008\n"
         "Caliper 210 30 25\n";
}

// An error from write_text goes straight back to the caller.
kelv_data::Result<void> write_rim_content(const std::filesystem::path& dir) {
  return write_text(dir / "remaster/rims/car01.rim", sample_rim_text());
}

}  // namespace kelv_sample
