#pragma once
// Body recipes: the text that tells the body generator how to turn a car's
// classic model (its cage of colour-tagged faces) into a detailed body, the
// records it parses to, and the loader that finds a car's recipe.
//
// Text, UTF-8, one record a line (lines end with LF; a CR before it is part
// of the line end; lines are numbered from 1 counting every line):
//   - everything from the first '#' of a line is a comment;
//   - the rest is trimmed and cut at runs of white space into words; a blank
//     remainder is skipped;
//   - the first word is the record's keyword (exact, case matters); every
//     further word is key=value, cut at its first '=' (either side may be
//     empty, the value may hold more '=');
//   - by convention the first line is HEADER, ": " and a description.
// Value kinds: number (a decimal float, inf and nan let through), count (an
// unsigned decimal, optionally after one '+'), flag (1 yes true 0 no false,
// exact), pair "a,b", triple "x,y,z", colour "r,g,b" (each clamped to 0..255
// and cut toward zero), word (the text as is), and ';'-separated lists of
// numbers, pairs or triples.
//
// Units: metres in the car's game frame (x right, y up, z forward) measured
// about the Body line's `centre`, before the Body `drop`; angles in degrees
// where the key ends in `_deg`, is `max_deg`, or is a Vent's `tilt`.
//
// Messages (the first problem ends the parse; nothing is printed here), all
// but "no Body line" wrapped as "line {}: {}: {}" (line, keyword, message):
//   "'{}' is not key=value", "{} given twice" (a key), "unknown record",
//   "unknown key '{}'" (the leftover key first by bytes), "needs {}=",
//   "bad number '{}' for {}", "bad flag '{}' for {} (0 or 1)",
//   "{} needs {} numbers", "{}={}: texture-name tags are not supported yet
//   (#171 G0)", "given twice" (a second Body), "needs a Lamp line before it",
//   "needs a Thicken line before it", "{}= needs rising coordinates",
//   "bad axis '{}' (x, y or z)", "Smooth: lo lists {} boxes, hi {}",
//   "Smooth: round lists {} values for {} boxes", "Smooth: max_deg lists {}
//   values for {} boxes", "unknown kind '{}' (projectors, reflector, leds)",
//   "unknown kind '{}' (plain, slats, hex, louvres)", "unknown style '{}'
//   (dots, bar, rim)", and the limits below: "{}={} is more than {}" (key,
//   the count read or a list's piece count, the limit) and "{}={} is below
//   0.01" (key, the step read).
//
// Limits: recipes are outside input and the generator's work grows with
// these values, so each has a bound (see the constants).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelvview::procgen::bodyfile {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Tag = std::array<uint8_t, 3>;

inline constexpr std::string_view HEADER = "# Kelvrun body v1";

// Largest Body `segments`.
inline constexpr uint64_t MAX_SEGMENTS = 16;
// Largest Lamp `count` and `rows` (projector pods, reflector bulbs).
inline constexpr uint64_t MAX_LAMP_COUNT = 32;
// Largest Led `repeat`.
inline constexpr uint64_t MAX_LED_REPEAT = 64;
// Largest Splitter `nose`.
inline constexpr uint64_t MAX_NOSE = 32;
// Largest Vent `blades` (slats and hex).
inline constexpr uint64_t MAX_BLADES = 64;
// Largest louvre `count` and `ribs`.
inline constexpr uint64_t MAX_LOUVRES = 64;
inline constexpr uint64_t MAX_RIBS = 16;
// Most pieces of any list value.
inline constexpr size_t MAX_LIST = 256;
// Smallest subdividing `step` above 0 (Refine, Smooth, Diffuser, Foil), m.
inline constexpr float MIN_STEP = 0.01f;
// Largest recipe or fix file that is read, bytes.
inline constexpr uint64_t MAX_FILE_BYTES = 1 << 20;

struct Refine {
  float step = 0;  // longest edge after refining; the pass runs when above 0
  bool seams = false;
};
struct Push {
  Vec3 lo{}, hi{}, by{};
};
struct Warp {
  Vec3 by{};
  std::vector<Vec2> x, y, z;  // (coordinate, weight) profiles over |x|, y, z
};
enum class SliceAxis : uint8_t { X, Y, Z };
struct Slice {
  Vec3 lo{}, hi{};
  SliceAxis axis = SliceAxis::X;
  float at = 0;
};
struct MirrorBox {
  Vec3 lo{}, hi{};
};
struct Split {
  Vec3 a{}, b{}, c{};
};
struct Thicken {
  Vec3 lo{}, hi{};
  float thickness = 0;
  bool legs = false;
  std::vector<Split> splits;
};
struct Smooth {
  std::vector<Vec3> lo, hi;
  std::vector<float> round;            // one value, or one per box
  float max_deg = 0;                   // the first value of max_deg
  std::vector<float> max_deg_per_box;  // empty when max_deg held one value
  std::vector<Tag> level;
  std::vector<Tag> from;
  float step = 0;
  bool loose = false;
};
struct Paint {
  Tag from{};
  Vec3 lo{}, hi{};
  Tag like{};
};
struct Carbon {
  Tag from{};
  Vec3 lo{}, hi{};
};
struct Panel {
  Tag from{};
  Vec3 lo{}, hi{};
  float frame = 0;
  Tag rgb{};
};
struct Chamfer {
  Tag from{};
  Vec3 corner{};
  float across = 0, along = 0;
};
struct Diffuser {
  Vec3 lo{}, hi{};
  float width = 0, wall = 0;
  std::vector<Vec2> roof, keel;  // (z, y) points
  float keel_bottom = 0, keel_top = 0, keel_round = 0, step = 0;
};

// The look of a framed pane: glass, a lamp lens or a vent's own faces.
struct Pane {
  Tag tag{};
  float frame = 0, inset = 0, tint = 0;
};
struct FlatGlass {
  Vec3 lo{}, hi{};
};

struct Projectors {
  uint64_t count = 0;
  float radius = 0;
  uint64_t rows = 0;
  float span = 0;
  Tag floor{};
};
struct Reflector {
  uint64_t count = 0, rows = 0;
  float pitch = 0, bulb = 0;
};
struct Leds {};
using LampKind = std::variant<Projectors, Reflector, Leds>;

struct Dots {
  float dot = 0, pitch = 0;
};
struct Bar {
  float width = 0;
};
struct Rim {
  float width = 0, gap = 0;
  bool closed = false;
};
using LedStyle = std::variant<Dots, Bar, Rim>;

struct Led {
  std::vector<Vec2> pts;  // in lens widths, the lamp's edge frame
  uint64_t repeat = 0;
  Vec2 step{};
  LedStyle style;
  float margin = 0, clip = 0;
  bool halo = false;
};
struct Lamp {
  Pane pane;  // its tag is the Lamp's `from`
  LampKind kind;
  float led_inset = 0;
  std::vector<Led> leds;
};

struct Plain {};
struct Slats {
  float pitch = 0, width = 0;
  uint64_t blades = 0;
  float spine = 0, tilt = 0;
  bool level = false;
};
struct Hex {
  float radius = 0, wall = 0;
  uint64_t blades = 0;
};
struct Louvres {
  uint64_t count = 0, ribs = 0;
  float width = 0, low = 0;
};
using VentKind = std::variant<Plain, Slats, Hex, Louvres>;

struct Vent {
  Tag from{};
  Vec3 lo{}, hi{};
  Pane pane;  // its tag is the Vent's `rgb`
  VentKind kind;
};
struct Splitter {
  std::vector<Vec3> edge;
  float reach = 0, depth = 0, thickness = 0;
  uint64_t nose = 0;
  float taper = 0;
  bool carbon = false;
};
struct Foil {
  std::vector<Tag> from;
  Vec3 lo{}, hi{};
  std::vector<Vec3> le, te;
  float thickness = 0, camber = 0, step = 0;
  std::vector<Vec2> struts;
  float strut_chord = 0, strut_width = 0;
};
struct Wing {
  float span = 0, chord = 0, thickness = 0, y = 0, z = 0, angle_deg = 0, plate = 0, pylon_x = 0,
        pylon_width = 0, pylon_thickness = 0;
  bool carbon = false;
};
struct Fins {
  std::vector<float> xs;
  float z0 = 0, z1 = 0, depth = 0, thickness = 0;
  bool carbon = false;
};
struct Exhaust {
  float x = 0, y = 0, z = 0, width = 0, height = 0, chamfer = 0, slant = 0, round = 0, lip = 0,
        pipe = 0, depth = 0;
  bool centre = false;
};

// One car's parsed recipe; read-only once parsed. Lists keep file order.
struct BodyRecipe {
  float bevel = 0;
  uint64_t segments = 0;
  float bevel_tol = 0, smooth_deg = 0, arch_step_deg = 0, arch_clearance = 0, arch_lip = 0,
        drop = 0, centre = 0;
  Refine refine;
  std::vector<Push> pushes;
  std::vector<Warp> warps;
  std::vector<Slice> slices;
  std::vector<MirrorBox> mirrors;
  std::vector<Thicken> thickens;
  std::vector<Smooth> smooth;
  std::vector<Paint> paints;
  std::vector<Carbon> carbon;
  std::vector<Panel> panels;
  std::vector<Chamfer> chamfers;
  std::vector<Diffuser> diffusers;
  std::vector<Foil> foils;
  std::vector<FlatGlass> flat_glass;
  std::vector<Lamp> lamps;
  std::vector<Vent> vents;
  std::optional<Pane> glass;
  std::optional<Tag> mirror_glass;
  std::optional<Splitter> splitter;
  std::optional<Wing> wing;
  std::optional<Fins> fins;
  std::optional<Exhaust> exhaust;

  // Whether a record asks for the carbon weave: Carbon lines, or a Splitter,
  // Wing or Fins with its carbon flag.
  bool wants_carbon() const;
};

// One record line while it is read: its keyword, number and key=value map.
// Every reader takes its key out of the map and answers the value or the
// message already wrapped as "line {}: {}: {}".
class RecipeLine {
 public:
  using Read = kelv_data::Result<void>;
  template <class T>
  using R = kelv_data::Result<T>;

  RecipeLine(std::string keyword, uint64_t line, std::map<std::string, std::string> values)
      : keyword_(std::move(keyword)), line_(line), values_(std::move(values)) {}

  const std::string& keyword() const { return keyword_; }
  uint64_t line() const { return line_; }

  std::string error(std::string_view message) const;
  bool has(std::string_view key) const;
  std::optional<std::string> take(std::string_view key);

  R<float> num(std::string_view key);
  R<float> num_or_zero(std::string_view key);
  R<uint64_t> count(std::string_view key);
  // A count with its limit: "{}={} is more than {}" above it.
  R<uint64_t> count_max(std::string_view key, uint64_t limit);
  // A subdividing step: "{}={} is below 0.01" when above 0 and below MIN_STEP.
  R<float> step(std::string_view key);
  R<bool> flag(std::string_view key);
  R<Vec3> triple(std::string_view key);
  R<Tag> colour(std::string_view key);
  R<std::string> word(std::string_view key);
  R<std::vector<float>> num_list(std::string_view key);
  R<std::vector<Vec2>> pair_list(std::string_view key);
  R<std::vector<Vec3>> triple_list(std::string_view key);
  R<Pane> pane(std::string_view tag_key);

  R<float> one_from(std::string_view key, std::string_view value) const;
  R<Vec2> pair_from(std::string_view key, std::string_view value) const;
  R<Vec3> triple_from(std::string_view key, std::string_view value) const;
  R<float> number_from(std::string_view key, std::string_view piece) const;

  // The first leftover key by bytes, if any.
  std::optional<std::string> leftover() const;

 private:
  R<std::string> need(std::string_view key);

  std::string keyword_;
  uint64_t line_ = 0;
  std::map<std::string, std::string> values_;
};

// Colour tags of a triple list: each number clamped to 0..255 and cut toward
// zero, in list order.
std::vector<Tag> colour_tags(const std::vector<Vec3>& triples);
Tag colour_tag(const Vec3& v);

// The whole recipe of a text, or its first problem.
kelv_data::Result<BodyRecipe> parse(std::string_view text);

// The game folder joined with "remaster/cars" and the file name.
std::filesystem::path cars_dir(const std::filesystem::path& game, std::string_view file);

// The text of a file in the cars folder: none (silently) when it is missing,
// unreadable or not UTF-8; an error "{path}: larger than 1048576 bytes" when
// it is larger than MAX_FILE_BYTES.
kelv_data::Result<std::optional<std::string>> read_text(const std::filesystem::path& path);

// The built-in recipe text of car 1..10, or none.
std::optional<std::string_view> builtin_text(uint32_t car);

// Car n's recipe: "remaster/cars/car{:02}.body" when it reads and parses
// (printing "car{:02}: body recipe from {}"), else the built-in recipe of cars
// 1..10 (a file with a problem is reported as "{}: {}" first), else none. A
// built-in text that does not parse stops the program with
// "embedded car{:02}.body: {}". With `print` false (a later car of a scene
// load that drives the same model) nothing is printed.
std::optional<BodyRecipe> load(const std::filesystem::path& game, uint32_t car, bool print = true);

}  // namespace kelvview::procgen::bodyfile
