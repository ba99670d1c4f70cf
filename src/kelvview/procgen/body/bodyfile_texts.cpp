// The built-in body recipes of cars 1 to 10 (CRLF line ends).
#include "kelvview/procgen/body/bodyfile.hpp"

namespace kelvview::procgen::bodyfile {

namespace {

// Adjacent string literals join into one text, so a record ends only where a piece ends in \r\n.
// The Body record spans two pieces: the first ends in a space and no line end, and without that
// space two words would run together as "arch_step_deg=7.5arch_clearance=0.035". The lines that
// start with # are stored as part of the text.
constexpr std::string_view CAR01 =
    "# Kelvrun body v1: (car 01)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "Refine step=0.04 seams=1\r\n";

// Differs from car 01 only in the number in its first line and in a Refine record without seams.
// The key is left out rather than written as seams=0, so the reader's value for an absent key
// applies.
constexpr std::string_view CAR02 =
    "# Kelvrun body v1: (car 02)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "Refine step=0.04\r\n";

// Same records as car 01, seams=1 included. Each text is complete in itself and refers to no
// other, so a change meant for the whole group has to be repeated in cars 01, 03, 04 and 05.
constexpr std::string_view CAR03 =
    "# Kelvrun body v1: (car 03)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "Refine step=0.04 seams=1\r\n";

constexpr std::string_view CAR04 =
    "# Kelvrun body v1: (car 04)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "Refine step=0.04 seams=1\r\n";

// The last of the four texts that share car 01's records.
constexpr std::string_view CAR05 =
    "# Kelvrun body v1: (car 05)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "Refine step=0.04 seams=1\r\n";

// Keeps car 01's Refine record but has its own Body: arch_clearance is 0.025 instead of 0.035,
// drop is -0.025 instead of 0, and centre is set, which no other text here does. By the frame note
// in the text, record positions are measured about that centre and before the drop, so a new
// centre would call for new box numbers and a new drop would not.
constexpr std::string_view CAR06 =
    "# Kelvrun body v1: (car 06)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.025 arch_lip=0.02 drop=-0.025 centre=0.003\r\n"
    "Refine step=0.04 seams=1\r\n";

// Same records as car 02, so again no seams key.
constexpr std::string_view CAR07 =
    "# Kelvrun body v1: (car 07)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "Refine step=0.04\r\n";

constexpr std::string_view CAR08 =
    "# Kelvrun body v1: (car 08)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# The records after the Body line are tuned to this car's classic cage: its\r\n"
    "# glass, lamp, vent and paint tags and boxes about its middle.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=10 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=0\r\n"
    "MirrorGlass rgb=255,255,255\r\n"
    "Glass rgb=25,26,38 frame=0.02 inset=0.015 tint=0.6\r\n"
    "Lamp from=127,127,127 frame=0.008 inset=0.03 tint=0.45 kind=reflector count=3 rows=1 pitch=0 "
    "bulb=0.011 led_inset=0.03\r\n"
    "Led pts=0,0;0.95,0 repeat=1 step=0,0 style=bar width=0.025 margin=0 clip=0 halo=1\r\n"
    "Lamp from=123,9,0 frame=0.01 inset=0.02 tint=0.55 kind=leds led_inset=0.03\r\n"
    "Led pts=0,0 repeat=1 step=0,0 style=rim width=0.015 gap=0.015 closed=1 margin=0 clip=0 "
    "halo=0\r\n"
    "Led pts=0.05,0.23;0.95,0.23 repeat=1 step=0,0 style=bar width=0.025 margin=0 clip=0 halo=1\r\n"
    "Vent from=1,1,1 lo=0,0.33,-1.95 hi=0.6,0.52,-1.75 rgb=3,3,3 frame=0.01 inset=0.025 tint=0.5 "
    "kind=hex radius=0.012 wall=0.003 blades=0\r\n"
    "Smooth from=112,136,10 lo=0.65,0.48,0.9 hi=1.0,0.95,1.8 max_deg=50 step=0.025 loose=0 "
    "round=0.1\r\n"
    "Smooth from=112,136,10 lo=0.6,0.6,-1.9 hi=1.0,0.97,-0.5 max_deg=50 step=0.025 loose=0 "
    "round=0.1\r\n"
    "Refine step=0.04\r\n";

// Has no Refine record, so a reader must accept a recipe that stops after Body. Against car 01,
// bevel is 0.02 for 0.015, smooth_deg 12 for 10, arch_clearance 0.04 for 0.035 and drop 0.016 for
// 0.
constexpr std::string_view CAR09 =
    "# Kelvrun body v1: (car 09)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.02 segments=3 bevel_tol=0.001 smooth_deg=12 arch_step_deg=7.5 "
    "arch_clearance=0.04 arch_lip=0.02 drop=0.016\r\n";

// Car 02's records with two Body values changed: smooth_deg is 9 for 10 and drop is -0.024 for 0.
constexpr std::string_view CAR10 =
    "# Kelvrun body v1: (car 10)\r\n"
    "# frame: metres in the car's game frame, x to the right, y up, z forward,\r\n"
    "# measured about the Body line's centre and before its drop.\r\n"
    "# colours in the records are the face colour tags of the classic model.\r\n"
    "# Records tuned to this car's cage (tags, boxes, lamps, vents) belong below\r\n"
    "# the Body and Refine lines; each one needs the classic cage at hand.\r\n"
    "Body bevel=0.015 segments=3 bevel_tol=0.001 smooth_deg=9 arch_step_deg=7.5 "
    "arch_clearance=0.035 arch_lip=0.02 drop=-0.024\r\n"
    "Refine step=0.04\r\n";

// The order is the lookup: slot 7 holds CAR08. Another car needs the bound here and the range test
// in builtin_text raised together; a slot without an initialiser would compile and hold an empty
// view.
constexpr std::string_view TEXTS[10] = {CAR01, CAR02, CAR03, CAR04, CAR05,
                                        CAR06, CAR07, CAR08, CAR09, CAR10};

}  // namespace

// The view points at string literals, which last as long as the program, so a caller may keep it
// without a copy.
std::optional<std::string_view> builtin_text(uint32_t car) {
  // car is unsigned, so without this test car 0 would wrap to index 4294967295, far outside TEXTS.
  if (car < 1 || car > 10) return std::nullopt;
  return TEXTS[car - 1];
}

}  // namespace kelvview::procgen::bodyfile
