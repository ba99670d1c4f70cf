/*
 * Turns the command line into an Options value, or into the one message that ends the attempt.
 * Each option is a name paired with a handler; small factories build the handlers for the common
 * kinds of value, and the grouped lists of them are joined into one table on first use. parse_args
 * walks the arguments from left to right, looks each one up in that table and lets the handler
 * take its own values from the shared Args cursor, so the order of reading matters. A handler
 * reports a problem by returning text, and the help options use the same route. An argument that
 * matches no option is the game folder, and without one the caller's finder is asked.
 */
#include "kelvrun/main/options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"

namespace kelvrun::main {

// The pieces join into one string, so each piece that ends between words needs its trailing space.
// Brackets carry meaning for the manual page: the very last "]" closes the group opened by --shot,
// so everything after --shot is listed as belonging to it. Parsing doesn't enforce this nesting;
// --size is accepted without --shot. The text is also separate from the option table, which
// accepts names not listed here, such as --bench and --keys, so a new option that players should
// see has to be added in both places.
const std::string_view USAGE =
    "usage: kelvrun [installed_game] [--demo] [--shot SCREEN out.png [--size WxH] [--attract] "
    "[--idle S] "
    "[--knockout] [--laps N] [--time-attack [--ghost run.ghl|run.krr] [--save-ghost out.ghl "
    "--autopilot]] "
    "[--threaded-load [--cancel-load] [--cancel-upload]] [--league] [--league-div 0-3] "
    "[--locked none|TRACK,TRACK] [--league-name TEXT] [--season-end 1-7] [--stats FILE "
    "[--stats-page 0-3]] "
    "[--hiscores DIR] [--player-name NAME] [--team TEAM] [--sound-devices NAME;NAME;.. "
    "[--sound-device NAME]] "
    "[--leagues DIR] [--demos DIR] [--compare A,B [--car-a C] [--car-b C] [--lap-a N] [--lap-b N]] "
    "[--analysis-overlay working|drop|keep] [--analysis-drop FILE] [--car N] [--track N] "
    "[--sim-seconds S] "
    "[--place X,Z[,HEADING[,FROM_Y]]] [--club-seen] [--frame-hz HZ] [--mirror] [--cheat "
    "tulvan,pemzotra] "
    "[--free-look X,Y] [--car-shading flat|gouraud|reflection] [--car-detail low|medium|high] "
    "[--remaster "
    "[--msaa 1|2|4|8] [--aa-render off|msaa|ssaa[:2x|4x|8x|16x]] [--aa-post "
    "off|fxaa|smaa|taa[:2x|4x|8x|16x]] "
    "[--colour-grade] [--no-hdr] [--tonemap neutral|aces|agx] [--exposure P] [--bloom P] [--ssao "
    "P] "
    "[--halos classic|smooth] [--flares classic|smooth] [--hud classic|modern] [--rev-meter "
    "G,I,A,S,B,T,D,R] "
    "[--hud-scale P] [--hud-margin P] [--hud-map circuit|close[,rotate]] "
    "[--hud-hide cluster,clocks,lap,pos,map,proximity,numbers,frame,delta] [--hud-show "
    "live|sector|sector-slow] "
    "[--name-plates off|flat|see-through] [--shadows classic|real] [--blur classic|velocity] "
    "[--skids off|on|detailed] [--car-models original|generated]] [--motion-blur] [--view-distance "
    "PERCENT] "
    "[--no-fill] [--no-intro] [--trees on|off] [--water on|off] [--water-reflect sky|scene] "
    "[--local-light on|off] [--texture-pack on|off] [--grass off|short|full|ultra] [--grass-range "
    "P] "
    "[--car-lod-distance P] [--fog-strength P] [--car-colours R,G,B/R,G,B/R,G,B] "
    "[--car-finish gloss|metallic|pearl[,F,F]]]";

const std::string_view NO_GAME =
    "no game found here: put the program next to kelv.exe, or pass the install folder as an "
    "argument";

// Puts the usage text on the line after the reason, so a player who started the program in the
// wrong folder also sees how to pass the right one.
std::string no_game_message() {
  return fmt::format("{}\n{}", NO_GAME, USAGE);
}

namespace {

using kelv_data::num::eq_ignore_ascii_case;
using Stop = std::optional<std::string>;  // a message stops parsing

// Returns a view into s, so the text behind s must outlive the result. For " ab " the first kept
// position is 1 and the last is 2, giving a length of 2.
std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\n\v\f\r";
  const size_t b = s.find_first_not_of(ws);
  // Text that is empty or all whitespace ends here; going on would call substr with npos as its
  // start, which throws.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Cut at every separator; empty items count.
std::vector<std::string_view> split(std::string_view s, char sep) {
  // The items are views into s and copy nothing. The tail is pushed even when it is empty, so
  // there is at least one item: "" gives one empty item, and "a,,b" gives "a", "" and "b". Callers
  // that don't want empty items must drop them themselves.
  std::vector<std::string_view> out;
  size_t i = 0;
  for (;;) {
    const size_t j = s.find(sep, i);
    if (j == std::string_view::npos) {
      out.push_back(s.substr(i));
      return out;
    }
    out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
}

// The position of word among words, ignoring ASCII case (or exactly).
std::optional<size_t> word_of(std::string_view value, std::initializer_list<std::string_view> words,
                              bool exact = false) {
  // The index is the result, so callers depend on the order of their word list. Reordering the
  // words changes what each one means to a switch or a cast further on.
  size_t i = 0;
  for (std::string_view w : words) {
    if (exact ? value == w : eq_ignore_ascii_case(value, w)) return i;
    ++i;
  }
  return std::nullopt;
}

using kelv_data::text::lower;

// Holds v to lo..hi with both ends included; lo must not be above hi.
template <typename T>
T held(T v, T lo, T hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// Accepts decimal digits with at most one leading "+", so "+5" is 5 while "+", "-0" and " 5" are
// refused. Callers that allow spaces around a number trim it first.
template <typename U>
Result<U> parse_unsigned_std(std::string_view s) {
  if (s.empty()) return std::unexpected("cannot parse integer from empty string");
  std::string_view digits = s[0] == '+' ? s.substr(1) : s;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::unexpected("invalid digit found in string");
  // The digits have been checked already, so a failure here can only mean a number beyond 64 bits,
  // and it shares the message for one that is too big for U. With uint8_t, "255" passes and "256"
  // doesn't.
  auto v = kelv_data::num::parse_u64(digits, false);
  if (!v || *v > std::numeric_limits<U>::max())
    return std::unexpected("number too large to fit in target type");
  return U(*v);
}

// Each option's handler: reads its values from args and fills opts, or gives
// the message that stops parsing.
using Handler = std::function<Stop(Options&, Args&, std::string_view name)>;

// One row of the option table. The name is a view, so it has to refer to text that lives as long
// as the program, as the literals below do.
struct Opt {
  std::string_view name;
  Handler run;
};

// Takes no argument, so whatever follows the option is read as the next option or as the folder.
// Giving a flag twice changes nothing.
Handler flag(bool Options::*field) {
  return [field](Options& o, Args&, std::string_view) -> Stop {
    o.*field = true;
    return std::nullopt;
  };
}

// A value option: takes the next argument and hands it to apply.
Handler value(std::function<Stop(Options&, const std::string&)> apply) {
  return [apply = std::move(apply)](Options& o, Args& args, std::string_view name) -> Stop {
    // The next argument is taken as it stands, even when it begins with a dash. That is what lets
    // "--place -5,3" work, and it also means that an option left without its value takes the
    // following option as the value.
    auto v = option_value(args, name);
    if (!v) return v.error();
    return apply(o, *v);
  };
}

// T is built from the string explicitly, so one handler serves both string and path fields. The
// text isn't checked here, and an empty argument still counts as given.
template <typename T>
Handler text(std::optional<T> Options::*field) {
  return value([field](Options& o, const std::string& v) -> Stop {
    o.*field = T(v);
    return std::nullopt;
  });
}

// Unsigned integer with the standard messages.
template <typename U, typename Field>
Handler uint_std(Field Options::*field) {
  // Field may be a plain number or an optional one, since the assignment works for both. U sets
  // the largest value accepted.
  return value([field](Options& o, const std::string& v) -> Stop {
    auto n = parse_unsigned_std<U>(v);
    if (!n) return n.error();
    o.*field = *n;
    return std::nullopt;
  });
}

// Unsigned integer held to lo..hi, standard messages.
Handler uint_held(std::optional<uint32_t> Options::*field, uint32_t lo, uint32_t hi) {
  // A number outside the limits is moved to the nearer one and isn't an error: with limits 50 and
  // 250, "300" is stored as 250 and "10" as 50. Text that isn't a number still stops parsing.
  return value([=](Options& o, const std::string& v) -> Stop {
    auto n = parse_unsigned_std<uint32_t>(v);
    if (!n) return n.error();
    o.*field = held(*n, lo, hi);
    return std::nullopt;
  });
}

// Unsigned integer within lo..hi, one message for every failure.
template <typename U>
Handler uint_range(std::optional<U> Options::*field, U lo, U hi, std::string msg) {
  return value([=](Options& o, const std::string& v) -> Stop {
    auto n = parse_unsigned_std<U>(v);
    // The test for a failed parse has to come first, because the comparisons read the number. With
    // 1 to 99, "0", "100" and "abc" all give the same message.
    if (!n || *n < lo || *n > hi) return msg;
    o.*field = *n;
    return std::nullopt;
  });
}

// For options where one fixed message says enough; float_std is the one that passes on the
// parser's own message.
template <typename Field>
Handler float_msg(Field Options::*field, std::string msg) {
  return value([=](Options& o, const std::string& v) -> Stop {
    auto f = kelv_data::num::parse_f32(v);
    if (!f) return msg;
    o.*field = *f;
    return std::nullopt;
  });
}

// The number is divided by scale before it is stored, so an option given in percent can be kept as
// a factor: with a scale of 100, "150" becomes 1.5.
Handler float_std(std::optional<float> Options::*field, float scale = 1.0f) {
  return value([=](Options& o, const std::string& v) -> Stop {
    auto f = parse_f32_std(v);
    if (!f) return f.error();
    o.*field = *f / scale;
    return std::nullopt;
  });
}

// Holds the number to 0..1, so "1.7" is stored as 1 and "-2" as 0; only text that can't be read as
// a number gives the message.
Handler float_unit(std::optional<float> Options::*field, std::string msg) {
  return value([=](Options& o, const std::string& v) -> Stop {
    auto f = kelv_data::num::parse_f32(v);
    if (!f) return msg;
    o.*field = held(*f, 0.0f, 1.0f);
    return std::nullopt;
  });
}

// A choice among words (case ignored unless exact); the index is stored.
template <typename T>
Handler choice(std::optional<T> Options::*field, std::initializer_list<std::string_view> words,
               std::vector<T> values, std::string msg_fmt, bool exact = false) {
  // Copied because the handler runs long after the braced list passed by the caller is gone. The
  // views inside remain good because the callers pass string literals.
  std::vector<std::string_view> w(words);
  return value([=](Options& o, const std::string& v) -> Stop {
    for (size_t i = 0; i < w.size(); ++i) {
      if (exact ? v == w[i] : eq_ignore_ascii_case(v, w[i])) {
        // words and values are matched by position, so values needs at least as many entries as
        // words. Two words may share one value, which is how synonyms are made.
        o.*field = values[i];
        return std::nullopt;
      }
    }
    // The format is only known at run time, hence fmt::runtime. It may leave out the {}, as the
    // --difficulty message does, since fmt ignores arguments that aren't used. The typed text goes
    // in as an argument, so braces in it are printed as they are.
    return fmt::format(fmt::runtime(msg_fmt), v);
  });
}

// A render option read by its own parser.
template <typename T>
Handler render_word(std::optional<T> Options::*field, std::optional<T> (*parse)(std::string_view),
                    std::string msg_fmt) {
  // The parser is a plain function that gives an empty optional for a word it doesn't know; which
  // words and which letter case count is up to that function.
  return value([=](Options& o, const std::string& v) -> Stop {
    auto r = parse(v);
    if (!r) return fmt::format(fmt::runtime(msg_fmt), v);
    o.*field = *r;
    return std::nullopt;
  });
}

// Leaves three states in the field: on, off, and empty when the option was never given.
Handler on_off(std::optional<bool> Options::*field, std::string msg_fmt) {
  return choice<bool>(field, {"on", "off"}, {true, false}, std::move(msg_fmt));
}

// Reads METHOD or METHOD:STRENGTH, with the words of the method left to parse. For "ssaa:4x" the
// method is "ssaa" and the strength comes from "4x"; for plain "ssaa" the strength stays empty,
// which differs from any given number.
template <typename Kind>
Handler anti_aliasing(std::optional<AaChoice<Kind>> Options::*field,
                      std::optional<Kind> (*parse)(std::string_view)) {
  return value([=](Options& o, const std::string& v) -> Stop {
    std::string_view method = v;
    std::optional<uint32_t> strength;
    if (const size_t colon = method.find(':'); colon != std::string_view::npos) {
      // The strength is cut out before method is shortened below, because both are views of the
      // same argument and the colon's position counts from its start. A bad strength is therefore
      // reported ahead of an unknown method.
      const std::string_view s = method.substr(colon + 1);
      strength = render::aa_factor_parse(s);
      if (!strength)
        return fmt::format("bad anti-aliasing strength {} (2x, 4x, 8x, 16x or a percent)", s);
      method = method.substr(0, colon);
    }
    auto kind = parse(method);
    if (!kind) return fmt::format("unknown anti-aliasing method {}", method);
    o.*field = AaChoice<Kind>{*kind, strength};
    return std::nullopt;
  });
}

// Word lists of the HUD: items applied in order, the first unknown one stops.
Handler hud_list(std::string msg_fmt, std::function<bool(Options&, std::string_view)> apply) {
  return value([=](Options& o, const std::string& v) -> Stop {
    // Items before an unknown one have already changed o when the message is returned. That does
    // no harm in parse_args, which gives up the whole Options on any message. An empty item, as in
    // "lap,", counts as unknown unless apply accepts it.
    for (std::string_view item : split(v, ','))
      if (!apply(o, item)) return fmt::format(fmt::runtime(msg_fmt), item);
    return std::nullopt;
  });
}

bool hud_hide(Options& o, std::string_view item) {
  HudOptions& h = o.hud_opts;
  static const std::initializer_list<std::string_view> words = {
      "cluster", "clocks", "lap", "pos", "map", "proximity", "numbers", "frame", "delta"};
  auto w = word_of(item, words);
  if (!w) return false;
  // The case numbers are positions in words above, so the two must change together. The default
  // stands for the last word, "delta"; a word added after it would fall into the same case unless
  // it gets its own.
  switch (*w) {
    // clang-format off
    case 0: h.cluster = false; break;
    // One word turns off all three clocks.
    case 1: h.clocks = {false, false, false}; break;
    case 2: h.lap = false; break;
    case 3: h.pos = false; break;
    case 4: h.map = false; break;
    case 5: h.proximity = false; break;
    case 6: h.numbers = false; break;
    case 7: h.frame = false; break;
    // This field is a number and not a switch, so hiding it means setting 0.
    default: h.delta = 0; break;
      // clang-format on
  }
  return true;
}

// The --keys names and the keys they press.
struct ShotKey {
  std::string_view name;
  controls::KeyCode key;
};
constexpr ShotKey SHOT_KEYS[] = {
    // clang-format off
    {"up", controls::KeyCode::ArrowUp},      {"down", controls::KeyCode::ArrowDown},
    {"left", controls::KeyCode::ArrowLeft},  {"right", controls::KeyCode::ArrowRight},
    {"enter", controls::KeyCode::Enter},     {"esc", controls::KeyCode::Escape},
    {"backspace", controls::KeyCode::Backspace}, {"delete", controls::KeyCode::Delete},
    {"apply", controls::KeyCode::Space},     {"reset", controls::KeyCode::KeyR},
    {"watch", controls::KeyCode::KeyX},      {"tabl", controls::KeyCode::PageUp},
    {"tabr", controls::KeyCode::PageDown},   {"difl", controls::KeyCode::KeyZ},
    {"difr", controls::KeyCode::KeyC},       {"padx", controls::KeyCode::F6},
    {"pady", controls::KeyCode::F5},       {"E", controls::KeyCode::KeyE},
    // clang-format on
    {"Q", controls::KeyCode::KeyQ},
};

// Hands the usage text back as a stopping message, so parse_args returns it as its error and
// doesn't look at the arguments after it. A mistake earlier on the line is reported in place of
// the help.
Stop help(Options&, Args&, std::string_view) {
  return std::string(USAGE);
}

// The options: help, the run modes and the race basics.
std::vector<Opt> run_options() {
  using O = Options;
  return {
      {"-h", help},
      {"--help", help},
      {"--demo", flag(&O::demo)},
      {"--no-intro", flag(&O::no_intro)},
      {"--record-audio", text(&O::record_audio)},
      {"--rev-meter-sheet", text(&O::rev_meter_sheet)},
      {"--font-specimen", text(&O::font_specimen)},
      {"--shot",
       [](Options& o, Args& args, std::string_view name) -> Stop {
         // The only handler in the table that takes two arguments. The screen name is checked
         // before the second is taken, so a wrong name is reported even when the file is missing
         // too. If only the file is missing, the message is "--shot needs a value".
         auto s = option_value(args, name);
         if (!s) return s.error();
         auto screen = screen_from_name(*s);
         if (!screen) return fmt::format("unknown screen {}", *s);
         auto png = option_value(args, name);
         if (!png) return png.error();
         o.shot = Shot{*screen, fs::path(*png)};
         return std::nullopt;
       }},
      {"--size", value([](Options& o, const std::string& v) -> Stop {
         // Splits at the first "x", which must be lower case: "640x480" gives 640 and 480, while
         // "640x480x2" leaves "480x2" as the height and is refused. Both numbers are read before
         // either is stored.
         const size_t x = v.find('x');
         if (x == std::string::npos) return "--size WxH";
         auto w = parse_unsigned_std<uint32_t>(std::string_view(v).substr(0, x));
         if (!w) return "bad width";
         auto h = parse_unsigned_std<uint32_t>(std::string_view(v).substr(x + 1));
         if (!h) return "bad height";
         o.width = *w;
         o.height = *h;
         return std::nullopt;
       })},
      {"--car", value([](Options& o, const std::string& v) -> Stop {
         auto n = parse_unsigned_std<uint64_t>(v);
         if (!n) return "bad --car";
         o.car = *n;
         // Records that the option was present, which the number alone need not show.
         o.car_given = true;
         return std::nullopt;
       })},
      {"--track", value([](Options& o, const std::string& v) -> Stop {
         auto n = parse_unsigned_std<uint64_t>(v);
         if (!n) return "bad --track";
         o.track = *n;
         o.track_given = true;
         return std::nullopt;
       })},
      {"--engine-sound", value([](Options& o, const std::string& v) -> Stop {
         auto w = word_of(v, {"classic", "simulated"});
         if (!w) return fmt::format("--engine-sound: classic or simulated, not {}", lower(v));
         o.engine_sound_simulated = *w == 1;
         return std::nullopt;
       })},
      {"--sim-seconds", float_msg(&O::sim_seconds, "bad --sim-seconds")},
      {"--rev-meter", value([](Options& o, const std::string& v) -> Stop {
         auto list = parse_u32_list(v);
         if (!list) return list.error();
         // The count must be checked before the copy, since the array has room for exactly eight
         // values and starts out unset. Values out of range are then clamped, not refused.
         if (list->size() != 8) return rev_meter_error();
         std::array<uint32_t, 8> a;
         std::copy(list->begin(), list->end(), a.begin());
         o.rev_meter = clamp_rev_meter(a);
         return std::nullopt;
       })},
  };
}

// The options: race set-up and recordings.
std::vector<Opt> race_options() {
  using O = Options;
  return {
      {"--attract", flag(&O::attract)},
      {"--knockout", flag(&O::knockout)},
      {"--time-attack", flag(&O::time_attack)},
      {"--autopilot", flag(&O::autopilot)},
      {"--threaded-load", flag(&O::threaded_load)},
      {"--cancel-load", flag(&O::cancel_load)},
      {"--cancel-upload", flag(&O::cancel_upload)},
      {"--club-seen", flag(&O::club_seen)},
      {"--mirror", flag(&O::mirror)},
      {"--bench-move", flag(&O::bench_move)},
      {"--prefetch", flag(&O::prefetch)},
      {"--ghost", text(&O::ghost)},
      {"--save-ghost", text(&O::save_ghost)},
      {"--replay", text(&O::replay)},
      {"--save-replay", text(&O::save_replay)},
      {"--ghost-demo", text(&O::ghost_demo)},
      {"--save-demo", text(&O::save_demo)},
      {"--playback", text(&O::playback)},
      {"--cheat", text(&O::cheat)},
      {"--idle", float_msg(&O::idle, "bad --idle")},
      {"--laps", uint_range<uint32_t>(&O::laps, 1, 99, "--laps needs 1-99")},
      {"--place", value([](Options& o, const std::string& v) -> Stop {
         auto list = parse_f32_list(v);
         // The upper limit keeps the copy below inside the four-element array; the lower one makes
         // sure both X and Z were given.
         if (!list || list->size() < 2 || list->size() > 4)
           return "bad --place X,Z[,HEADING[,FROM_Y]]";
         // Starts with the values for the parts that may be left out, and the copy overwrites as
         // many as were typed: "10,20" gives 10, 20, 0, 100 and "10,20,90" gives 10, 20, 90, 100.
         std::array<float, 4> p = {0.0f, 0.0f, 0.0f, 100.0f};
         std::copy(list->begin(), list->end(), p.begin());
         o.place = p;
         return std::nullopt;
       })},
      {"--frame-hz", value([](Options& o, const std::string& v) -> Stop {
         auto f = kelv_data::num::parse_f32(v);
         // Written as a negated range so that a value that isn't a number fails too; testing for
         // below 1 or above 1000 would let NaN through, because every such comparison is false.
         if (!f || !(*f >= 1.0f && *f <= 1000.0f)) return "bad --frame-hz";
         o.frame_hz = *f;
         return std::nullopt;
       })},
      {"--free-look", value([](Options& o, const std::string& v) -> Stop {
         const size_t comma = v.find(',');
         if (comma == std::string::npos) return "--free-look X,Y";
         // Each half is trimmed, so a quoted "10, 20" works as well as "10,20".
         auto x = kelv_data::num::parse_f32(trim(std::string_view(v).substr(0, comma)));
         auto y = kelv_data::num::parse_f32(trim(std::string_view(v).substr(comma + 1)));
         if (!x || !y) return "bad --free-look";
         o.free_look = std::array<float, 2>{*x, *y};
         return std::nullopt;
       })},
      {"--bench", uint_std<uint64_t>(&O::bench)},
      {"--difficulty",
       choice<uint8_t>(&O::difficulty, {"easy", "medium", "hard", "beginner"}, {0, 1, 2, 3},
                       "--difficulty easy|medium|hard|beginner", true)},
  };
}

// The options: league, profile and files.
std::vector<Opt> league_options() {
  using O = Options;
  return {
      {"--league", flag(&O::league)},
      {"--locked", text(&O::locked)},
      {"--league-name", text(&O::league_name)},
      {"--player-name", text(&O::player_name)},
      {"--team", text(&O::team)},
      {"--stats", text(&O::stats)},
      {"--hiscores", text(&O::hiscores)},
      {"--leagues", text(&O::leagues)},
      {"--demos", text(&O::demos)},
      {"--league-div", uint_range<uint64_t>(&O::league_div, 0, 3, "--league-div needs 0-3")},
      {"--season-end", uint_range<uint32_t>(&O::season_end, 1, 7, "--season-end needs 1-7")},
      {"--stats-page", value([](Options& o, const std::string& v) -> Stop {
         auto n = parse_unsigned_std<uint64_t>(v);
         if (!n) return "--stats-page needs 0-3";
         o.stats_page = *n;
         return std::nullopt;
       })},
  };
}

// The options: sound.
std::vector<Opt> sound_options() {
  using O = Options;
  return {
      {"--sound-devices", value([](Options& o, const std::string& v) -> Stop {
         // Replaces any list given earlier. A value with no names in it still stores an empty
         // list, so the option can stand for having no devices at all.
         o.sound_devices = parse_name_list(v);
         return std::nullopt;
       })},
      {"--sound-device", text(&O::sound_device)},
  };
}

// The options: lap analysis.
std::vector<Opt> analysis_options() {
  using O = Options;
  return {
      {"--car-a", text(&O::car_a)},
      {"--car-b", text(&O::car_b)},
      {"--analysis-drop", text(&O::analysis_drop)},
      {"--compare", value([](Options& o, const std::string& v) -> Stop {
         const size_t comma = v.find(',');
         if (comma == std::string::npos) return "--compare takes A,B";
         // Cut at the first comma only: "a,b,c" gives "a" and "b,c". Either side may be empty.
         o.compare = std::pair{v.substr(0, comma), v.substr(comma + 1)};
         return std::nullopt;
       })},
      {"--lap-a", uint_range<uint32_t>(&O::lap_a, 0, UINT32_MAX, "bad --lap-a")},
      {"--lap-b", uint_range<uint32_t>(&O::lap_b, 0, UINT32_MAX, "bad --lap-b")},
      {"--analysis-overlay",
       choice<std::string>(&O::analysis_overlay, {"working", "drop", "keep"},
                           {"working", "drop", "keep"},
                           "--analysis-overlay: unknown overlay {} (working, drop, keep)", true)},
  };
}

// The options: picture.
std::vector<Opt> picture_options() {
  using O = Options;
  using render::parse_car_detail, render::parse_car_shading, render::parse_tonemap;
  return {
      {"--remaster", flag(&O::remaster)},
      {"--colour-grade", flag(&O::colour_grade)},
      {"--no-hdr", flag(&O::no_hdr)},
      {"--motion-blur", flag(&O::motion_blur)},
      {"--no-fill", flag(&O::no_fill)},
      {"--no-sky-sun", flag(&O::no_sky_sun)},
      {"--no-sky-ambient", flag(&O::no_sky_ambient)},
      {"--no-msaa",
       [](Options& o, Args&, std::string_view) -> Stop {
         // Writes the same field as --msaa, so when both are given the later one on the command
         // line decides.
         o.msaa = 1;
         return std::nullopt;
       }},
      {"--msaa", uint_std<uint32_t>(&O::msaa)},
      {"--aa-render", anti_aliasing(&O::aa_render, render::parse_render_aa)},
      {"--aa-post", anti_aliasing(&O::aa_post, render::parse_post_aa)},
      {"--car-shading", render_word(&O::car_shading, parse_car_shading, "unknown car shading {}")},
      {"--car-detail", render_word(&O::car_detail, parse_car_detail, "unknown car detail {}")},
      {"--tonemap", render_word(&O::tonemap, parse_tonemap, "unknown tonemapper {}")},
      {"--fog", render_word(&O::fog, render::parse_fog_style, "unknown fog style {}")},
      {"--light-shadows",
       render_word(&O::light_shadows, render::parse_light_shadows, "unknown light shadows {}")},
      {"--halos",
       choice<uint8_t>(&O::halos, {"classic", "smooth"}, {0, 1}, "unknown halo style {}")},
      {"--flares",
       choice<uint8_t>(&O::flares, {"classic", "smooth"}, {0, 1}, "unknown flare style {}")},
      {"--shadows",
       choice<uint8_t>(&O::shadows, {"classic", "real"}, {0, 1}, "unknown shadow style {}")},
      {"--blur",
       choice<uint8_t>(&O::blur, {"classic", "velocity"}, {0, 1}, "unknown motion blur style {}")},
      {"--skids", choice<SkidMarks>(&O::skids, {"off", "on", "classic", "detailed"},
                                    {{false, false}, {true, false}, {true, false}, {true, true}},
                                    "unknown skid marks {}")},
      {"--car-models",
       choice<uint8_t>(&O::car_models, {"original", "generated"}, {0, 1}, "unknown car models {}")},
      {"--sky", choice<uint8_t>(&O::sky, {"classic", "band", "hdri", "dome"}, {0, 0, 1, 1},
                                "unknown sky {} (classic or hdri)")},
      {"--signs", on_off(&O::signs, "unknown signs value {}")},
      {"--exposure", uint_std<uint32_t>(&O::exposure)},
      {"--bloom", uint_std<uint32_t>(&O::bloom)},
      {"--ssao", uint_std<uint32_t>(&O::ssao)},
      {"--grass-range", uint_held(&O::grass_range, 50, 250)},
      {"--car-lod-distance", uint_held(&O::car_lod_distance, 25, 400)},
      {"--fog-strength", uint_held(&O::fog_strength, 20, 200)},
      {"--view-distance", float_std(&O::view_distance, 100.0f)},
      {"--sky-exposure", float_std(&O::sky_exposure)},
      {"--sky-ambient-tint", float_std(&O::sky_ambient_tint)},
      {"--sky-yaw", float_std(&O::sky_yaw)},
      {"--fog-tune", value([](Options& o, const std::string& v) -> Stop {
         // Only the presence of an equals sign is checked here; the pairs are kept as one piece of
         // text, and their keys and numbers aren't examined at this point.
         if (v.find('=') == std::string::npos)
           return fmt::format(
               "--fog-tune takes key=value pairs (start=20,full=120,density=0.5,colour=sky; the "
               "keys of "
               "remaster/fog/trackNN.fog), got {}",
               v);
         o.fog_tune = v;
         return std::nullopt;
       })},
      {"--car-colours", value([](Options& o, const std::string& v) -> Stop {
         auto colours = parse_colours(v);
         if (!colours) return colours.error();
         // parse_colours accepts any number of colours, so the count is settled here, before the
         // three are picked out by index.
         if (colours->size() != 3) return "--car-colours needs 3 colours";
         o.car_colours = std::array<Rgb, 3>{(*colours)[0], (*colours)[1], (*colours)[2]};
         return std::nullopt;
       })},
      {"--grass", render_word(&O::grass, render::parse_grass_level,
                              "unknown grass level {} (off|short|full|ultra)")},
      {"--shadow-quality", render_word(&O::shadow_quality, render::parse_shadow_quality,
                                       "unknown shadow quality {} (low|medium|high|ultra)")},
      {"--water-reflect", choice<uint8_t>(&O::water_reflect, {"sky", "scene"}, {0, 1},
                                          "unknown water reflections {} (sky|scene)")},
      {"--trees", on_off(&O::trees, "unknown trees {} (on|off)")},
      {"--water", on_off(&O::water, "unknown water {} (on|off)")},
      {"--local-light", on_off(&O::local_light, "unknown local light {} (on|off)")},
      {"--texture-pack", on_off(&O::texture_pack, "unknown texture pack {} (on|off)")},
      {"--car-finish", value([](Options& o, const std::string& v) -> Stop {
         auto f = parse_finishes(v);
         if (!f) return f.error();
         if (f->size() == 1) {
           // A single finish is used for all three places, so "pearl" means the same as
           // "pearl,pearl,pearl". Two finishes are refused because nothing says where the third
           // would come from.
           o.car_finish = std::array<PaintFinish, 3>{(*f)[0], (*f)[0], (*f)[0]};
         } else if (f->size() == 3) {
           o.car_finish = std::array<PaintFinish, 3>{(*f)[0], (*f)[1], (*f)[2]};
         } else {
           return "--car-finish needs 1 or 3 finishes";
         }
         return std::nullopt;
       })},
  };
}

// The options: HUD.
std::vector<Opt> hud_options() {
  using O = Options;
  return {
      {"--hud", choice<uint8_t>(&O::hud, {"classic", "modern"}, {0, 1}, "unknown HUD style {}")},
      {"--hud-scale", value([](Options& o, const std::string& v) -> Stop {
         auto n = parse_unsigned_std<uint32_t>(v);
         if (!n) return n.error();
         o.hud_opts.scale = *n;
         return std::nullopt;
       })},
      {"--hud-margin", value([](Options& o, const std::string& v) -> Stop {
         auto n = parse_unsigned_std<uint32_t>(v);
         if (!n) return n.error();
         // Larger margins are cut to 100 without a message, unlike the scale above, which is
         // stored as typed.
         o.hud_opts.margin = std::min<uint32_t>(*n, 100);
         return std::nullopt;
       })},
      {"--hud-map", hud_list("unknown --hud-map value {}",
                             [](Options& o, std::string_view item) {
                               auto w = word_of(item, {"circuit", "close", "rotate"});
                               if (!w) return false;
                               // The first two words choose the map mode, 0 or 1, and the third is
                               // a separate switch. "close,rotate" therefore sets mode 1 and turns
                               // rotation on, and "rotate" alone leaves the mode as it was.
                               if (*w == 2)
                                 o.hud_opts.map_rotate = true;
                               else
                                 o.hud_opts.map_mode = uint8_t(*w);
                               return true;
                             })},
      {"--hud-hide", hud_list("unknown --hud-hide element {}", hud_hide)},
      {"--hud-show", hud_list("unknown --hud-show element {}",
                              [](Options& o, std::string_view item) {
                                auto w = word_of(item, {"live", "sector", "sector-slow"});
                                if (!w) return false;
                                // "live" has its own switch; the other two move down by one, so
                                // "sector" is stored as 0 and "sector-slow" as 1. A list with both
                                // keeps the later one.
                                if (*w == 0)
                                  o.hud_opts.live = true;
                                else
                                  o.hud_sector = uint8_t(*w - 1);
                                return true;
                              })},
      {"--name-plates",
       choice<uint8_t>(&O::name_plates, {"off", "none", "flat", "see-through", "transparent"},
                       {0, 0, 1, 2, 2}, "unknown name plates {}")},
  };
}

// The options: front end.
std::vector<Opt> front_end_options() {
  using O = Options;
  return {
      {"--confirm-exit", flag(&O::confirm_exit)},
      {"--keep-display", flag(&O::keep_display)},
      {"--type", text(&O::type)},
      {"--save-requester", text(&O::save_requester)},
      {"--menu-style",
       choice<uint8_t>(&O::menu_style, {"classic", "modern"}, {0, 1}, "unknown menu style {}")},
      {"--menu-picture",
       choice<uint8_t>(&O::menu_picture, {"keep", "stretch"}, {0, 1}, "unknown menu picture {}")},
      {"--glyphs", render_word(&O::glyphs, controls::parse_pad_family, "unknown glyph set {}")},
      {"--keys", value([](Options& o, const std::string& v) -> Stop {
         for (std::string_view item : split(v, ',')) {
           // Names are compared exactly, so "E" is a key and "e" is unknown.
           auto k = std::find_if(std::begin(SHOT_KEYS), std::end(SHOT_KEYS),
                                 [&](const ShotKey& s) { return s.name == item; });
           if (k == std::end(SHOT_KEYS)) return fmt::format("--keys: unknown key {}", item);
           // Keys are added in the order typed, repeats included, and a second --keys continues
           // the list where most other options would replace their value.
           o.keys.push_back(k->key);
         }
         return std::nullopt;
       })},
      {"--menu-time", float_msg(&O::menu_time, "bad --menu-time")},
      {"--leave-time", float_msg(&O::leave_time, "bad --leave-time")},
      {"--pause-hold", float_unit(&O::pause_hold, "bad --pause-hold")},
      {"--load-progress", float_unit(&O::load_progress, "bad --load-progress")},
      {"--mode-dissolve", float_unit(&O::mode_dissolve, "bad --mode-dissolve")},
  };
}

// Built once, on the first call, and never changed afterwards, so pointers to its rows stay good
// until the program ends. A new group of options has to be added to the list of functions here or
// its names won't be recognised.
const std::vector<Opt>& option_table() {
  static const std::vector<Opt> table = [] {
    std::vector<Opt> t;
    for (auto part : {run_options, race_options, league_options, sound_options, analysis_options,
                      picture_options, hud_options, front_end_options}) {
      std::vector<Opt> p = part();
      t.insert(t.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
    }
    return t;
  }();
  return table;
}

// Matches the whole name with exact letter case and returns null for anything else. If two rows
// had the same name, the first would win.
const Opt* find_option(std::string_view arg) {
  // A quick way out for arguments that can't be options. The longest names, such as
  // "--analysis-overlay", have exactly 18 characters, so a longer option needs this limit raised
  // or it would be taken for the game folder.
  if (arg.size() < 2 || arg.size() > 18) return nullptr;
  for (const Opt& o : option_table())
    if (o.name == arg) return &o;
  return nullptr;
}

}  // namespace

// Moves past up to n arguments and returns how many were lacking: with 2 left, skip(5) moves by 2
// and returns 3. The inner min keeps the unsigned subtraction from wrapping if the position were
// ever past the end.
size_t Args::skip(size_t n) {
  const size_t left = args_.size() - std::min(pos_, args_.size());
  const size_t taken = std::min(n, left);
  pos_ += taken;
  return n - taken;
}

// Must be called before anything else is taken from args, since it removes whatever comes next.
// The name is only used for the message.
Result<std::string> option_value(Args& args, std::string_view name) {
  if (args.empty()) return std::unexpected(fmt::format("{} needs a value", name));
  return args.take();
}

// Gives the names in table order, synonyms such as -h and --help separately. The views point at
// string literals, so they outlast the vector.
std::vector<std::string_view> option_names() {
  std::vector<std::string_view> names;
  for (const Opt& o : option_table()) names.push_back(o.name);
  return names;
}

// Takes argv by value and uses it up. The first argument is already treated as an option or the
// folder, so the program's own name must not be among them.
Result<Options> parse_args(std::vector<std::string> argv, GameFinder find_game) {
  Options opts;
  std::optional<fs::path> folder;
  Args args(std::move(argv));
  while (!args.empty()) {
    std::string arg = args.take();
    if (const Opt* o = find_option(arg)) {
      // The optional decides, not its text, so even an empty message would stop here. The partly
      // filled opts is dropped, and the caller never sees half a command line.
      if (Stop stop = o->run(opts, args, o->name)) return std::unexpected(std::move(*stop));
      continue;
    }
    // Only one folder is allowed, and the usage text is added because the extra argument is often
    // a misspelt option or a value too many.
    if (folder) return std::unexpected(fmt::format("unexpected argument {}\n{}", arg, USAGE));
    folder = fs::path(arg);
  }
  // The finder runs only when no folder was typed, so a typed folder always wins, and it isn't
  // checked here for holding a game.
  if (!folder) folder = find_game();
  if (!folder) return std::unexpected(no_game_message());
  opts.game_dir = std::move(*folder);
  return opts;
}

// Gives other files the integer parser with its messages, while the template itself stays private
// to this one.
Result<uint32_t> parse_u32_std(std::string_view s) {
  return parse_unsigned_std<uint32_t>(s);
}
Result<uint64_t> parse_u64_std(std::string_view s) {
  return parse_unsigned_std<uint64_t>(s);
}

// Empty text gets its own message, so it has to be tested before the parser, which reports no
// reason for a failure.
Result<float> parse_f32_std(std::string_view s) {
  if (s.empty()) return std::unexpected("cannot parse float from empty string");
  auto f = kelv_data::num::parse_f32(s);
  if (!f) return std::unexpected("invalid float literal");
  return *f;
}

// All or nothing: one bad item loses the whole list, and the caller supplies the message. Spaces
// around items are allowed.
std::optional<std::vector<float>> parse_f32_list(std::string_view text) {
  std::vector<float> out;
  for (std::string_view item : split(text, ',')) {
    auto f = kelv_data::num::parse_f32(trim(item));
    if (!f) return std::nullopt;
    out.push_back(*f);
  }
  return out;
}

// Stops at the first bad item and passes on its message. Empty text is one empty item, so it is an
// error and not an empty list.
Result<std::vector<uint32_t>> parse_u32_list(std::string_view text) {
  std::vector<uint32_t> out;
  for (std::string_view item : split(text, ',')) {
    auto n = parse_unsigned_std<uint32_t>(trim(item));
    if (!n) return std::unexpected(n.error());
    out.push_back(*n);
  }
  return out;
}

// Items that can't be read, or are above 255, are left out and don't stop the list: "1,300,3"
// gives two values. The length can thus be smaller than the number of items typed.
std::vector<uint8_t> parse_u8_list(std::string_view text) {
  std::vector<uint8_t> out;
  for (std::string_view item : split(text, ',')) {
    auto n = parse_unsigned_std<uint8_t>(trim(item));
    if (n) out.push_back(*n);
  }
  return out;
}

Result<std::vector<Rgb>> parse_colours(std::string_view text) {
  std::vector<Rgb> out;
  for (std::string_view item : split(text, '/')) {
    const std::vector<uint8_t> b = parse_u8_list(item);
    // This is also what catches most bad numbers, because parse_u8_list drops them: "255,300,0"
    // arrives with two values and is refused.
    if (b.size() != 3) return std::unexpected("--car-colours R,G,B/R,G,B/R,G,B");
    out.push_back({b[0], b[1], b[2]});
  }
  return out;
}

// Returns as many finishes as were typed, and it is the --car-finish handler that decides which
// counts are allowed.
Result<std::vector<PaintFinish>> parse_finishes(std::string_view text) {
  std::vector<PaintFinish> out;
  for (std::string_view item : split(text, ',')) {
    auto f = kelvview::procgen::parse_paint_finish(trim(item));
    if (!f) return std::unexpected("--car-finish gloss|metallic|pearl[,F,F]");
    out.push_back(*f);
  }
  return out;
}

// Skips empty names, so "A;;B;" gives "A" and "B". Names aren't trimmed, so a space after a
// semicolon becomes part of the name. They are copied, and the result doesn't depend on text.
std::vector<std::string> parse_name_list(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view item : split(text, ';'))
    if (!item.empty()) out.emplace_back(item);
  return out;
}

// The names follow the order of the limits in clamp_rev_meter, so a change to one has to be made
// in the other.
std::string rev_meter_error() {
  return "--rev-meter wants 8 values: glow,inner,alpha,spec,bloom,thickness,depth,roundness";
}

// Holds each value to its own pair of limits, matched by position. Eight zeros become 0, 0, 0, 0,
// 0, 25, 1, 110, because the last three have lower limits above zero.
std::array<uint32_t, 8> clamp_rev_meter(std::array<uint32_t, 8> v) {
  static constexpr uint32_t lo[8] = {0, 0, 0, 0, 0, 25, 1, 110};
  static constexpr uint32_t hi[8] = {400, 400, 200, 400, 400, 200, 200, 1000};
  for (size_t i = 0; i < 8; ++i) v[i] = held(v[i], lo[i], hi[i]);
  return v;
}

}  // namespace kelvrun::main
