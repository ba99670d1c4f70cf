// The help text of every option row of the graphics, HUD and camera pages,
// by row number, and the modern pages' own texts for five of them.

#include "kelvrun/front/classic/help_texts.hpp"

#include <array>

namespace kelvrun::front {
namespace {

// The index is the only link between a text and its row: row_help reads HELP[size_t(row)], so the
// entries must stay in the order of GfxRow's numbers. A new row in the middle shifts every later
// entry, and with them the case labels in modern_row_help and the number ranges in gfx_pages.cpp.
// Neighbouring literals join into one text, so a comma left out between two entries still
// compiles, moves all later texts up by one and leaves the last entry empty. More than 86 entries
// don't compile. The number comments are the quickest way to check the order.
constexpr std::array<std::string_view, 86> HELP = {{
    // 0 Render device
    "The graphics card the game draws with. Read only.",
    // 1 Primary screen
    "The screen the game opens on in fullscreen. Takes effect on Apply or OK.",
    // 2 Screen mode
    "Play in a window or fullscreen. Takes effect on Apply or OK.",
    // 3 Screen ratio
    "4:3 like the original, or 16:9 widescreen. Takes effect on Apply or OK.",
    // 4 Menu picture
    "The classic menus: Stretch fills the window like the original on its monitor, Keep shape "
    "keeps the 16:10 picture with black bars.",
    // 5 Resolution
    "The size of the window or fullscreen mode. Takes effect on Apply or OK.",
    // 6 VSync
    "Waits for the monitor's refresh: no tearing, but more input lag. Takes effect on Apply or OK.",
    // 7 Frame limit
    "Caps the frame rate to save power and heat. The race simulation does not depend on it.",
    // 8 Brightness
    "Overall brightness of the 3D view.",
    // 9 CD music
    "Plays the CD soundtrack in menus and races.",
    // 10 Detail mode
    "Presets for the options below. Changing any of them makes the mode Custom.",
    // 11 Shadows
    "Shadows of the cars on the track. Classic: the original's projected shadow. Real (Remaster): "
    "sun shadows from a shadow map, on the world and the cars.",
    // 12 Halos
    "Glows around lamps, car lights and track lights. Classic: the original halo sprites. Smooth "
    "(Remaster): computed glows with a lens starburst; with bloom they glow like other lights.",
    // 13 Fog
    "Distance fog in the track's colour; hides the far clipping plane. Enhanced (Remaster): fog in "
    "the sky's horizon colour with a start and full distance set per track, a height haze in low "
    "ground, a glow towards the sun, and the sky fogged to match. Volumetric (Remaster, HDR): the "
    "same as a 3D volume that the street lamps light up.",
    // 14 Carshading
    "Flat (Classic): every polygon one even colour, no sun shading. Gouraud: plain lit paint. "
    "Reflection: the sky and track mirrored in the paint. Enhanced (Remaster): cube-mapped "
    "reflections of the real surroundings.",
    // 15 Track detail
    "Medium leaves out the objects along the track (signs, props, moving scenery) as the original "
    "did on slow machines. Only stored for now.",
    // 16 Car detail
    "How detailed the car bodies are: Low and Medium switch to simpler meshes sooner as the cars "
    "get farther away.",
    // 17 Skid marks
    "Tyre marks left on the road when the cars slide. Classic: the original flat marks. Detailed "
    "(Remaster): soft marks with tread streaks that fade at the ends, a tread imprint on grass and "
    "gravel.",
    // 18 Name plates
    "Driver names above the other cars: none, flat, or see-through.",
    // 19 Sky image
    "The sky picture. Off draws a plain colour.",
    // 20 Motion blur
    "Blurs the view at speed. Classic: the original's frame blend. Velocity (Remaster): per-pixel "
    "blur from the camera and car motion.",
    // 21 Smoke
    "Tyre smoke when the cars slide or spin their wheels.",
    // 22 Sparks
    "Sparks when cars scrape walls or each other.",
    // 23 Lens flares
    "Lens flares when looking into the sun. Classic: the original flare textures. Smooth "
    "(Remaster): computed flares from lamps, car lights and blinkers, with streaks and ghosts.",
    // 24 Graphics mode
    "Classic draws like the 1998 original. Remaster adds modern options to this page and a modern "
    "style to some of the original ones.",
    // 25 Mode switch
    "Instant swaps the graphics mode at once. Dissolve fades the old look out over the new one for "
    "0.3 s when F9 is pressed.",
    // 26 Dynamic lights
    "Blinkers and flashing cones light up the cars and the road around them.",
    // 27 Local light
    "The cars and roadside objects take their fill light from the track around them: darker in "
    "tunnels and under bridges, tinted by lit walls and grass nearby. Off: the same sky light "
    "everywhere. The first race on a track works it out in the background: it fades in after a few "
    "seconds.",
    // 28 Texture pack
    "Your own upscaled textures, normal maps and roughness maps from remaster/textures in the game "
    "folder, drawn over the original art where you have them. Off: the original textures. Does "
    "nothing when the folder has no files.",
    // 29 Render AA
    "Anti-aliasing while the scene is drawn: MSAA smooths polygon edges, SSAA draws the whole "
    "scene at a higher resolution and shrinks it (cleanest, very costly). Combines with the "
    "post-processing method.",
    // 30 Render AA strength
    "How many samples per pixel the render-stage method takes: 2x, 4x, 8x or 16x. MSAA uses the "
    "most the graphics card supports; SSAA draws that many times the pixels (16x is four times the "
    "width and height, kept within a memory budget). Higher costs more GPU time.",
    // 31 Post AA
    "Anti-aliasing of the finished image. FXAA is the cheapest and softest, SMAA is sharper, TAA "
    "is the most stable in motion but can smear fast detail. Combines with the render-stage "
    "method.",
    // 32 Post AA strength
    "Quality in four steps, 2x to 16x. FXAA: how much sub-pixel detail is smoothed. SMAA: preset "
    "Low to Ultra. TAA: how much of the previous frame is kept.",
    // 33 Texture filter
    "Keeps textures sharp at shallow angles, like the road ahead.",
    // 34 Per-pixel car light
    "Car lighting computed per pixel instead of per vertex: smoother highlights.",
    // 35 Per-pixel fog
    "Fog computed per pixel instead of per vertex: no banding on large polygons.",
    // 36 Fog strength
    "How thick the Enhanced and Volumetric fog is. Higher: the haze in low ground gets denser and "
    "the distance fog starts and fills in closer; lower: clearer air. The far edge of the view "
    "stays hidden.",
    // 37 Clear coat
    "A glossy top layer on the car paint with a sharp sun highlight.",
    // 38 Reflective signs
    "Road signs reflect the headlights back at night and show a faint sheen of the sky by day.",
    // 39 World fill
    "Generated scenery that fills the void past the edge of the map and the holes inside it, so a "
    "long view distance shows no gaps.",
    // 40 Tree models
    "3D trees and bushes in place of the original's flat cut-out pictures, so they look solid from "
    "every side. Off: the original pictures.",
    // 41 Water
    "Animated water in place of the original's flat water texture: waves, depth you can see "
    "through, foam at the shore. Off: the original texture.",
    // 42 Water reflections
    "The water mirrors the banks, buildings and cars around it. Off: it mirrors only the sky. "
    "Needs Water. Costs GPU time where water fills the screen.",
    // 43 Grass
    "Turf with depth and a light wind sway over the grass verges, fading back to the plain texture "
    "in the distance. Short draws half the layers to half the distance. Ultra grows real blades "
    "near the car.",
    // 44 Grass range
    "How far out the grass reaches before it fades to the flat texture. At Ultra the real blades "
    "reach farther too; high values cost a lot of GPU time with Ultra.",
    // 45 View distance
    "How far the track is drawn. Over 100% shows more than the original did.",
    // 46 Colour grade
    "A film-style colour grade over the image.",
    // 47 Vignette
    "Darkens the corners of the screen.",
    // 48 Film grain
    "Adds film grain.",
    // 49 HDR lighting
    "Lights in linear high dynamic range, then tonemaps to the screen. Needed for bloom.",
    // 50 Tonemapper
    "Maps HDR to the screen: Neutral keeps colours, ACES is filmic, AgX softens bright colours.",
    // 51 Exposure
    "Brightness of the HDR image before tonemapping.",
    // 52 Bloom
    "Bright lights and highlights glow into their surroundings.",
    // 53 Ambient occlusion (SSAO)
    "Screen-space ambient occlusion: darkens corners and contact points: wheel arches, kerbs, "
    "posts and walls.",
    // 54 HUD style
    "Classic: the original HUD pictures scaled up. Modern: new fonts at the screen's resolution, "
    "set up in the race's HUD Settings.",
    // 55 Menu style
    "Classic: the original menu pictures. Modern: the redesigned front end, screen by screen (Main "
    "so far).",
    // 56 Car models
    "Original: the 1998 car meshes. Generated: smooth high-polygon wheels built at the original "
    "size.",
    // 57 Car detail distance
    "How far away other cars switch from the detailed Generated body to the original model. Higher "
    "keeps the detail out to a greater distance; lower runs faster with many cars on screen. Needs "
    "Car models: Generated.",
    // 58 Light shadows
    "Night shadows of cars from their headlights and the street lamps. Headlights: only the cars' "
    "own beams; All: the lamps too.",
    // 59 Shadow quality
    "Sharpness of the night shadows. Higher uses larger shadow maps (more video memory) and softer "
    "filtering at Ultra.",
    // 60 Info detail
    "How much race information the HUD shows: laps, positions and times.",
    // 61 Checkpoint info
    "The split times shown when passing a checkpoint.",
    // 62 Checkpoint delay
    "How long the checkpoint splits stay on screen.",
    // 63 Road map
    "The track map in the corner of the screen.",
    // 64 Start camera
    "The camera a race starts in. During a race the camera keys switch between them; the TV camera "
    "needs a track with camera stations. The camera you pick in a race is kept here.",
    // 65 Rear mirror
    "The rear view mirror at the top of the screen. The mirror key switches it during a race.",
    // 66 Free look
    "The right stick of a gamepad orbits the chase camera round the car; letting go brings it back "
    "behind.",
    // 67 Wall pull-in
    "The chase camera moves closer to the car when a wall is in the way, instead of going through "
    "it.",
    // 68 Chase follow
    "How closely the chase camera follows the car: Loose lags more in corners, Tight stays behind "
    "it.",
    // 69 Scale
    "The size of the HUD. It shrinks to fit a small window. Modern HUD only.",
    // 70 Margin
    "The gap between the HUD and the window's edges. Modern HUD only.",
    // 71 Speed and revs
    "The speed, the gear and the rev meter. Modern HUD: a big speed over a swoosh that turns red "
    "at the redline.",
    // 72 Total time
    "The race clock.",
    // 73 Lap time
    "The clock of the lap in progress.",
    // 74 Best lap
    "The best lap time so far.",
    // 75 Lap
    "The lap counter.",
    // 76 Position
    "Your place in the race.",
    // 77 Map
    "The track map in the corner. Nearby marks you and the cars just ahead and behind; All cars "
    "marks the whole field.",
    // 78 Map view
    "Circuit: the whole track. Close: the stretch around your car.",
    // 79 Map turns
    "The close map and its ring turn with the car. N marks north (best guess).",
    // 80 Map numbers
    "The place number over each car on the map.",
    // 81 Proximity arrows
    "Arrows round your car point at rivals close by. Modern HUD only.",
    // 82 Plate frame
    "The glass frame round each See-through name plate. Off leaves only the colour bar and the "
    "name. Modern HUD only.",
    // 83 Lap times on screen
    "How long BEST LAP and LAST LAP stay at the top of the screen after each lap. Modern HUD only.",
    // 84 Live gaps
    "The gap to the car ahead and the car behind, bottom left, all race, as the Checkpoint splits "
    "row says: Nearby = the cars either side of you, All cars = the whole field, Off = none. It "
    "replaces the checkpoint list in races (a chime still marks each checkpoint); Time Attack "
    "keeps its list. Modern HUD only.",
    // 85 Sector delta
    "How long the time difference stays on screen at each checkpoint and on BEST / LAP / LAST LAP, "
    "against your best earlier lap of this race: green when you are ahead of it, red when behind. "
    "From the second lap on. Off hides it. Modern HUD only.",
}};

}  // namespace

// Looks up the table text for a row. The view points into a string literal, so it stays valid for
// the whole run and callers may keep it without copying.
std::string_view row_help(GfxRow row) {
  // The row's number is used directly as the index, so Brightness, number 8, reads the ninth
  // entry.
  const size_t i = size_t(row);
  // The table ends at 85. A row numbered 86 or higher gets an empty view rather than a read past
  // the end, so a row added to the enum without a text shows no help instead of failing.
  return i < HELP.size() ? HELP[i] : std::string_view();
}

// Gives the modern pages their wording: five rows have their own text here and the others share
// the table through row_help. A table edit therefore reaches the modern pages except for rows 18,
// 54, 60, 61 and 62, which must be changed here as well if both are to agree. As in row_help, the
// result points at a literal and needs no owner.
std::string_view modern_row_help(GfxRow row) {
  // The labels are plain numbers, not enumerators, so the compiler can't tell when one no longer
  // matches its row. After any renumbering of GfxRow, check them against the numbers in the table;
  // a stale label would put one row's text on another.
  switch (size_t(row)) {
    // Replaces table entry 18. It leaves out the none choice and explains instead how the Flat and
    // See-through plates differ.
    case 18:  // Name plates
      return "Driver names above the other cars. Flat is plain text; See-through draws small glass "
             "plates (Modern HUD).";
    // Table entry 54 sends the player to the race's HUD Settings. This text names the related rows
    // instead, so it has to follow if Scale, Margin or Proximity arrows (69, 70 and 81 in the
    // table) are renamed.
    case 54:  // HUD style
      return "Classic: the original HUD pictures scaled up. Modern: new fonts at the screen's "
             "resolution; Scale, Margin and Proximity arrows work with it.";
    // Table entry 60 says only what the row covers. This one also explains that the choice sets
    // other rows, and why the value can turn to Custom without the player touching this row.
    case 60:  // Info detail
      return "How much race information shows. None, Selective and All set the pieces below; "
             "changing a piece makes it Custom.";
    // Table entry 61 doesn't name the choices; this text spells out what Nearby and All cars list.
    case 61:  // Checkpoint info
      return "The split list at each checkpoint: Nearby shows the three places round yours, All "
             "cars the whole field.";
    // The wording equals table entry 62 but is a separate literal, so editing the table leaves
    // this one as it is.
    case 62:  // Checkpoint delay
      return "How long the checkpoint splits stay on screen.";
    // Rows without a text of their own fall back to the table, and with it to the empty view for
    // numbers past its end. Since this case returns too, no value of row runs off the end of the
    // function.
    default:
      return row_help(row);
  }
}

}  // namespace kelvrun::front
