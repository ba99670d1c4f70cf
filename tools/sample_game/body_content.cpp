/*
 * Writes three text files into remaster/cars under the given folder: a body recipe for car 1, one
 * for car 2, and a point fix for car 1. They are written in that order and the first failure is
 * returned at once, so later files are not attempted and earlier ones stay in place. Nothing is
 * computed here: the colour tags and boxes in the text follow, by hand, the faces that car_cage()
 * builds. A change to a cage dimension or tag there needs the same change in these strings, as no
 * shared constant ties them together.
 */
#include "body_content.hpp"

#include "file_out.hpp"

namespace kelv_sample {

// The body recipes of cars 1 and 2; together they use every record, vent
// kind (slats; honeycomb, louvres, plain) and lamp kind (projectors,
// reflector; LEDs). Tags of car 1's cage: paint 200,30,30 (Colour1), trim 30,30,30, roof
// 220,220,220, glass 40,50,60, mirror glass 70,82,96, head lenses
// 200,200,190, tail lenses 180,20,10, grille 5,5,5, underside 20,20,20, wing
// 45,45,50.
kelv_data::Result<void> write_body_content(const std::filesystem::path& dir) {
  // The literals join into one string, so a record split over two of them needs the space before
  // the break, or two keys would fuse. Boxes sit slightly outside their target: the Mirror box
  // starts at -1.13,0.85,0.49, 1 cm beyond the cage mirror's corner at -1.12,0.86,0.5. The Mirror,
  // Thicken and Foil boxes enclose shapes that car_cage() makes in this form only with `wing` set.
  // Panel gives its rgb 60,60,60 to the Vent further down, which names that colour in from= and
  // repeats the box, so edit the two together. Car 2 pairs 61,61,61 and 62,62,62 likewise.
  if (auto r = write_text(
          dir / "remaster/cars/car01.body",
          "# Kelvrun body v1: Red Arrow (car 01), the sample car with every record kind\n"
          "# frame: metres, x to the right, y up, z forward, about the car's middle\n"
          "# colours are the face colour tags of the classic model\n"
          "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
          "arch_clearance=0.035 arch_lip=0.02 drop=0\n"
          "Refine step=0.04 seams=1\n"
          "# The nose corners pulled in; the flanks flared toward the tail.\n"
          "Push lo=0.9,0.75,2 hi=1,0.85,2.2 by=-0.02,-0.01,0\n"
          "Warp by=0.03,0,0 x=0.7,0;0.98,1 z=-2.1,1;0,0.3;2.1,0\n"
          "# The doors' shut line across the side panels.\n"
          "Slice lo=0.97,0.35,-1 hi=1,1,1 axis=z at=0.35\n"
          "# The left mirror's shape copied to the right.\n"
          "Mirror lo=-1.13,0.85,0.49 hi=-0.89,1.01,0.67\n"
          "# The roof spoiler made a solid plate on legs, its outer edges drawn out.\n"
          "Thicken lo=-0.6,1.4,-0.9 hi=0.6,1.44,-0.7 thickness=0.012 legs=1\n"
          "Split a=0.55,1.42,-0.88 b=0.55,1.42,-0.72 c=0.6,1.42,-0.8\n"
          "# Rounded bonnet and boot, keeping the trim's level edges.\n"
          "Smooth from=200,30,30 lo=0,0.8,1.2;0,0.8,-2.1 hi=0.98,0.95,2.1;0.98,0.95,-1.5 "
          "round=0.1;0.15 max_deg=50 level=30,30,30 step=0.025 loose=0\n"
          "# Rounded shoulders along the front wings, softer towards the nose.\n"
          "Smooth from=200,30,30 lo=0.85,0.3,0.35;0.85,0.3,0.7 hi=0.99,0.95,0.5;0.99,0.95,1.2 "
          "round=0.08;0.12 max_deg=95 step=0.03 loose=0\n"
          "Paint from=30,30,30 lo=0,0.35,2 hi=0.98,0.6,2.2 like=200,30,30\n"
          "Carbon from=20,20,20 lo=0,0.3,-2.2 hi=0.8,0.4,-1.6\n"
          "Panel from=5,5,5 lo=0,0.42,2.08 hi=0.4,0.62,2.11 frame=0.015 rgb=60,60,60\n"
          "Chamfer from=30,30,30 corner=0.98,0.35,2.1 across=0.04 along=0.04\n"
          "Diffuser lo=-0.78,0.3,-2.15 hi=0.78,0.4,-1.7 width=0.7 wall=0.02 "
          "roof=-1.7,0.35;-2.1,0.45 keel=-1.8,0.35;-2.1,0.38 keel_bottom=0.01 keel_top=0.02 "
          "keel_round=0.005 step=0.05\n"
          "Foil from=45,45,50 lo=0,1.07,-2.09 hi=0.86,1.13,-1.77 "
          "le=0,1.1,-1.78;0.85,1.1,-1.78 te=0,1.1,-2.08;0.85,1.1,-2.08 thickness=0.12 "
          "camber=-0.04 step=0.05 struts=0.47,0.5 strut_chord=0.14 strut_width=0.08\n"
          "Glass rgb=40,50,60 frame=0.02 inset=0.015 tint=0.6\n"
          "FlatGlass lo=-0.78,0.9,0.1 hi=0.78,1.36,0.7\n"
          "MirrorGlass rgb=70,82,96\n"
          "Lamp from=200,200,190 frame=0.008 inset=0.03 tint=0.45 kind=projectors count=2 "
          "radius=0.03 rows=1 span=0.6 floor=10,10,10 led_inset=0.01\n"
          "Led pts=0,0;1,0 repeat=1 step=0,0 style=bar width=0.02 margin=0 clip=0 halo=1\n"
          "Lamp from=180,20,10 frame=0.01 inset=0.02 tint=0.55 kind=reflector count=3 rows=1 "
          "pitch=0.03 bulb=0.012 led_inset=0.02\n"
          "Led pts=0,0 repeat=1 step=0,0 style=rim width=0.02 gap=0.03 closed=1 margin=0 clip=0 "
          "halo=1\n"
          "Led pts=0.1,0.1;0.9,0.1 repeat=2 step=0,0.15 style=dots dot=0.015 pitch=0.05 margin=0 "
          "clip=0 halo=0\n"
          "Vent from=60,60,60 lo=0,0.42,2.08 hi=0.4,0.62,2.11 rgb=3,3,3 frame=0.01 inset=0.02 "
          "tint=0.5 kind=slats pitch=0.02 width=0.01 blades=2 spine=0.01 tilt=10 level=1\n"
          "Splitter edge=0,0.35,2.1;0.5,0.35,2.1;0.9,0.35,2.06 reach=0.05 depth=0.02 "
          "thickness=0.01 nose=4 taper=0.2 carbon=1\n"
          "Wing span=0.8 chord=0.25 thickness=0.03 y=1.3 z=-1.98 angle_deg=8 plate=0.15 "
          "pylon_x=0.3 pylon_width=0.06 pylon_thickness=0.015 carbon=0\n"
          "Fins xs=0.3;0.6 z0=-2.1 z1=-1.75 depth=0.08 thickness=0.01 carbon=1\n"
          "Exhaust x=0.45 y=0.4 z=-2.1 width=0.1 height=0.05 chamfer=0.01 slant=0.005 "
          "round=0.01 lip=0.005 pipe=0.04 depth=0.05\n");
      !r)
    return r;
  // Car 2 (the same cage without the wing, paint 40,70,200): the vent kinds
  // and the lamp kind car 1 leaves out: a honeycomb grille, louvres and a
  // plain recess carved into the tail, LED head and tail lamps; the exhaust a
  // single centre outlet.
  if (auto r = write_text(
          dir / "remaster/cars/car02.body",
          "# Kelvrun body v1: Blue Comet (car 02), honeycomb, louvred and plain vents, LED lamps\n"
          "# frame: metres, x to the right, y up, z forward, about the car's middle\n"
          "# colours are the face colour tags of the classic model\n"
          "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
          "arch_clearance=0.035 arch_lip=0.02 drop=0\n"
          "Refine step=0.04\n"
          "# Two recesses in the tail below the lamps, beside the exhaust.\n"
          "Panel from=30,30,30 lo=0.12,0.42,-2.11 hi=0.42,0.62,-2.09 frame=0.012 rgb=61,61,61\n"
          "Panel from=30,30,30 lo=0.5,0.42,-2.11 hi=0.85,0.6,-2.09 frame=0.012 rgb=62,62,62\n"
          "Glass rgb=40,50,60 frame=0.02 inset=0.015 tint=0.6\n"
          "MirrorGlass rgb=70,82,96\n"
          "Lamp from=200,200,190 frame=0.008 inset=0.03 tint=0.45 kind=leds led_inset=0.015\n"
          "Led pts=0,0.2;1,0.2 repeat=1 step=0,0 style=bar width=0.02 margin=0 clip=0 halo=1\n"
          "Led pts=0.1,0.65;0.9,0.65 repeat=1 step=0,0 style=dots dot=0.015 pitch=0.04 margin=0 "
          "clip=0 halo=0\n"
          "Lamp from=180,20,10 frame=0.01 inset=0.02 tint=0.55 kind=leds led_inset=0.02\n"
          "Led pts=0,0 repeat=1 step=0,0 style=rim width=0.015 gap=0.02 closed=0 margin=0 clip=0 "
          "halo=1\n"
          "Vent from=5,5,5 lo=0,0.42,2.08 hi=0.4,0.62,2.11 rgb=3,3,3 frame=0.01 inset=0.02 "
          "tint=0.5 kind=hex radius=0.012 wall=0.003 blades=1\n"
          "Vent from=61,61,61 lo=0.12,0.42,-2.11 hi=0.42,0.62,-2.09 rgb=4,4,4 frame=0.01 "
          "inset=0.025 tint=0.5 kind=louvres count=4 ribs=2 width=0.01 low=0.3\n"
          "Vent from=62,62,62 lo=0.5,0.42,-2.11 hi=0.85,0.6,-2.09 rgb=6,6,6 frame=0.01 "
          "inset=0.02 tint=0.5 kind=plain\n"
          "Exhaust x=0 y=0.4 z=-2.1 width=0.14 height=0.06 chamfer=0.01 slant=0.005 round=0.01 "
          "lip=0.005 pipe=0.05 depth=0.05 centre=1\n");
      !r)
    return r;
  // The point is tied to the recipe above. The cage's nose corner lies at 0.98,0.82,2.1, inside
  // the Push box; moved by -0.02,-0.01,0 it comes to 0.96,0.81,2.1, and the fix names a point
  // about 3 mm from there, which it raises by 4 mm. Changing the Push, the bevel or the cage's
  // deck height can shift the generated points by more than the 2 mm the text allows, so take a
  // new position from the generated body after such an edit. The result of this last write is the
  // result of the whole function.
  return write_text(dir / "remaster/cars/car01.fix",
                    "# Kelvrun body fixes of car 01, written by an outside editing tool\n"
                    "# frame: game car-local metres before the ride-height drop; at = where the "
                    "point is, by = how far it moved\n"
                    "# a fix moves the nearest generated point within 2 mm; '# stale' lines "
                    "matched no point at the last import\n"
                    "at=0.958074,0.810354,2.097971 by=0,0.004,0\n");
}

}  // namespace kelv_sample
