/*
 * Turns the text of the settings file into a Settings and back. Reading splits the text into lines
 * and words, and read_line offers each key to the remaster reader, then to tables of switches,
 * word lists and capped numbers, and last to a chain of special cases. A value that cannot be used
 * mostly leaves the field as it was, so the Settings passed in supplies the defaults. Writing
 * appends one line a setting through SettingsLines, in a fixed order. The keys and words of the
 * two halves have to agree, so a change to one needs the matching change in the other.
 */
#include "kelvrun/game/settings_file.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/white.hpp"
#include "kelvrun/game/settings_words.hpp"

namespace kelvrun::front {

namespace num = kelv_data::num;
namespace render = kelvview::render;
namespace ctl = controls;

namespace {

// ---- UTF-8 text, cut the way the file's lines are cut ----

// The code point at s[i] and its byte length; the text is valid UTF-8.
std::pair<uint32_t, size_t> decode(std::string_view s, size_t i) {
  // The lead byte gives the length and its low bits start the code point. C3 A9 has length 2: 0xC3
  // & 0x1F is 3, and 3 << 6 with 0x29 added gives 0xE9.
  const auto c = uint8_t(s[i]);
  if (c < 0x80) return {c, 1};
  size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  // Keeps the loop below inside the text when a sequence is cut off at the end.
  n = std::min(n, s.size() - i);
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
  return {cp, n};
}

// The Unicode White_Space characters.
bool is_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The tokens own their text, so they do not depend on the line they came from.
std::vector<std::string> split_tokens(std::string_view line) {
  const auto words = kelv_tune::white::words(line);
  return {words.begin(), words.end()};
}

// Returns a view into s, which must outlive it. Text that is all white space gives an empty view.
std::string_view trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    auto [cp, n] = decode(s, b);
    if (!is_space(cp)) break;
    b += n;
  }
  // Going backwards, the start of the last character has to be found first: continuation bytes
  // (10xxxxxx) are stepped over until the lead byte, and only then can the character be decoded
  // and tested.
  size_t e = s.size();
  while (e > b) {
    size_t k = e - 1;
    while (k > b && (uint8_t(s[k]) & 0xC0) == 0x80) --k;
    if (!is_space(decode(s, k).first)) break;
    e = k;
  }
  return s.substr(b, e - b);
}

// The first n characters.
std::string_view first_chars(std::string_view s, size_t n) {
  // Counts characters but cuts at a byte position, so a multi-byte character is kept whole or
  // dropped whole.
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) i += decode(s, i).second;
  return s.substr(0, i);
}

// The text after an ASCII key of key_len bytes: the line trimmed, the key
// dropped, the rest trimmed.
std::string_view rest_of_line(std::string_view line, size_t key_len) {
  // Used for values that may hold spaces, which the tokens would split. For "CameraStart Far
  // chase" with key_len 11 the result is "Far chase". The length must be that of the key as
  // spelled in the file.
  std::string_view t = trim(line);
  // The min keeps substr from throwing when the line is shorter than the key.
  return trim(t.substr(std::min(key_len, t.size())));
}

using kelv_data::text::lower;

// ---- the reader ----

using Tokens = std::vector<std::string>;

// Clamps while still in 64 bits and narrows afterwards, so a negative or huge number cannot wrap:
// with hi 100, -5 gives 0 and 5000 gives 100.
uint32_t at_most(int64_t n, uint32_t hi) {
  return uint32_t(std::clamp<int64_t>(n, 0, hi));
}

// Turns a car or track number from the file into its position in the table: with numbers 3, 7, 9
// the number 7 gives 1. The comparison is in 64 bits, so a negative number matches nothing.
std::optional<size_t> position_of(std::span<const uint32_t> numbers, int64_t n) {
  for (size_t i = 0; i < numbers.size(); ++i)
    if (int64_t(numbers[i]) == n) return i;
  return std::nullopt;
}

// Finds the bool a 0/1 key stands for, as a pointer into s, or null when the key is not a switch.
// Keys in the table are lower case because k already is. A new switch needs a row here and a sw
// line in the writer.
bool* switch_field(Settings& s, std::string_view k) {
  struct Row {
    std::string_view key;
    bool Settings::*field;
  };
  static constexpr std::array<Row, 22> ROWS = {{
      {"catchup", &Settings::catchup},
      {"cdmusic", &Settings::cd_music},
      {"fullscreen", &Settings::fullscreen},
      {"vsync", &Settings::vsync},
      {"recordrace", &Settings::record_race},
      {"ghostcar", &Settings::ghost_car},
      {"customcarcolours", &Settings::custom_car_colours},
      {"skidmarks", &Settings::skid_marks},
      {"hudcluster", &Settings::hud_cluster},
      {"hudlap", &Settings::hud_lap},
      {"hudpos", &Settings::hud_pos},
      {"hudmap", &Settings::hud_map},
      {"hudproximity", &Settings::hud_proximity},
      {"hudmaprotate", &Settings::hud_map_rotate},
      {"hudmapnumbers", &Settings::hud_map_numbers},
      {"hudplateframe", &Settings::hud_plate_frame},
      {"hudlivegaps", &Settings::hud_live_gaps},
      {"intro", &Settings::intro},
      {"cdloop", &Settings::cd_loop},
      {"cameramirror", &Settings::camera_mirror},
      {"camerafreelook", &Settings::camera_free_look},
      {"camerapullin", &Settings::camera_pull_in},
  }};
  for (const Row& r : ROWS)
    if (r.key == k) return &(s.*r.field);
  return nullptr;
}

// Keys read as a word of a list into an index.
struct WordRow {
  std::string_view key;
  size_t Settings::*field;
  // Views of the constant lists in settings.hpp, which last for the whole run. The field receives
  // the position of the word in this list.
  std::span<const std::string_view> words;
};
const std::array<WordRow, 10> WORD_ROWS = {{
    {"infodetail", &Settings::info_detail, INFO_LEVELS},
    {"checkpointinfo", &Settings::checkpoint_info, LEVELS},
    {"roadmap", &Settings::road_map, LEVELS},
    {"detailmode", &Settings::detail_mode, DETAIL_MODES},
    {"nameplates", &Settings::name_plates, PLATES},
    {"trackdetail", &Settings::track_detail, TRACK_DETAILS},
    {"perspectiveon", &Settings::perspective_on, PERSPECTIVE_ON},
    {"perspective", &Settings::perspective, PERSPECTIVES},
    {"menuconfirmation", &Settings::menu_confirmation, CONFIRMATIONS},
    {"camerafollow", &Settings::camera_follow, CAM_FOLLOWS},
}};

// Numbers held to 0..max.
struct CapRow {
  std::string_view key;
  uint32_t Settings::*field;
  uint32_t max;
};
// The lower bound is 0 for all rows; numbers with another minimum, such as HudScale or
// MenuCDTrack, are handled in read_line.
constexpr std::array<CapRow, 7> CAP_ROWS = {{
    {"sfxvolume", &Settings::sfx_volume, 100},
    {"musicvolume", &Settings::music_volume, 100},
    {"ambientvolume", &Settings::ambient_volume, 100},
    {"checkpointdelay", &Settings::checkpoint_delay, DELAY_MAX},
    {"hudmargin", &Settings::hud_margin, 100},
    {"hudlapdelay", &Settings::hud_lap_delay, 10},
    {"hudsectordelay", &Settings::hud_sector_delay, 10},
}};

// The position is also the index into PAD_TUNE_RANGE and pad_tune, and write_controls writes the
// four values in this same order.
constexpr std::array<std::string_view, 4> PAD_TUNE_KEYS = {"padstickdeadzone", "padtriggerdeadzone",
                                                           "padsteersensitivity", "padvibration"};

// A car task named after a prefix ("custom", "pad"), ignoring ASCII case.
std::optional<size_t> car_task_after(std::string_view k, std::string_view prefix) {
  // When k is shorter than the prefix, substr returns what there is and the comparison fails, so
  // no length check is needed.
  if (k.substr(0, prefix.size()) != prefix) return std::nullopt;
  auto t = ctl::task_index(k.substr(prefix.size()));
  // Only indices below CAR_TASKS pass; write_controls writes pad bindings for that same range.
  if (!t || *t >= ctl::CAR_TASKS) return std::nullopt;
  return t;
}

// Creates the layout's entry on first use and returns the existing one afterwards, so the lines of
// one layout add up. A map reference stays valid when other layouts are added.
ctl::TaskBindings& override_entry(Settings& s, const std::string& key) {
  return s.bind_overrides.try_emplace(key).first->second;
}

void read_bind(Settings& s, const Tokens& tok) {
  // The form is Bind, layout, task, key, so four tokens are needed.
  if (tok.size() < 4) return;
  auto task = ctl::task_index(tok[2]);
  auto key = ctl::parse_key(tok[3]);
  // Checked before override_entry is called, so a line with an unknown task or key does not leave
  // an empty entry for its layout.
  if (!task || !key) return;
  // The name is lowered to match the keys of bind_overrides, so "Keyboard" and "keyboard" share
  // one entry. A later line for the same task replaces the earlier one.
  override_entry(s, lower(tok[1]))[*task] = *key;
}

void read_short_key(Settings& s, size_t i, std::string_view line) {
  std::string out;
  // 9 is the length of "ShortKey" and its digit.
  for (char c : rest_of_line(line, 9)) {
    // Where char is signed those bytes are negative and fail the first test; where it is unsigned
    // they fail the second.
    if (c < ' ' || c > '~') continue;  // bytes of multi-byte characters are above 0x7f
    if (out.size() < SHORT_KEY_MAX) out.push_back(c);
  }
  s.short_keys[i] = out;
}

// One line with a key and a value (k is the key in ASCII lower case).
void read_line(Settings& s, std::string_view line, const Tokens& tok, const SettingsTables& t) {
  // The caller guarantees at least two tokens, so tok[0] and tok[1] exist and rest may be empty
  // but never starts past the end.
  const std::string k = lower(tok[0]);
  const std::string_view v = tok[1];
  const std::span<const std::string> rest(tok.data() + 2, tok.size() - 2);
  // The view's settings come first; a true result means the key has been dealt with and nothing
  // below may look at it.
  if (read_remaster_setting(s.view, tok[0], v, rest)) return;

  // Parsed once for all numeric keys. Without a number n is empty, and the branches that need one
  // leave their field alone.
  const std::optional<int64_t> n = num::parse_i64(v, true);
  if (bool* sw = switch_field(s, k)) {
    // Any number other than 0 turns the switch on.
    if (n) *sw = *n != 0;
    return;
  }
  for (const WordRow& w : WORD_ROWS) {
    if (w.key == k) {
      // An unknown word keeps the old index, but the key still counts as handled.
      if (auto i = word_index(v, w.words)) s.*w.field = *i;
      return;
    }
  }
  for (const CapRow& c : CAP_ROWS) {
    if (c.key == k) {
      if (n) s.*c.field = at_most(*n, c.max);
      return;
    }
  }
  for (size_t i = 0; i < PAD_TUNE_KEYS.size(); ++i) {
    if (PAD_TUNE_KEYS[i] == k) {
      // Unlike the capped numbers, each pad value has its own lower bound too. These keys are
      // tested before the "pad" prefix further down, which looks for task names.
      const auto [lo, hi] = ctl::PAD_TUNE_RANGE[i];
      if (n) s.pad_tune[i] = uint32_t(std::clamp<int64_t>(*n, lo, hi));
      return;
    }
  }
  if (k == "car") {
    // A number that is not in the table keeps the current car; the track works the same way.
    if (n) s.car = position_of(t.cars, *n).value_or(s.car);
  } else if (k == "track") {
    if (n) s.track = position_of(t.tracks, *n).value_or(s.track);
  } else if (k == "laps") {
    // Held to 1..99: 0 and -5 become 1, 150 becomes 99.
    if (n) s.laps = std::max<uint32_t>(at_most(*n, 99), 1);
  } else if (k == "difficulty") {
    // Any other word, "medium" included, gives 1. The match is exact, so "Easy" also ends up as
    // medium.
    s.difficulty = v == "easy" ? 0 : v == "hard" ? 2 : v == "beginner" ? 3 : 1;
  } else if (k == "horn") {
    // An empty horn table needs its own case, since std::clamp with an upper bound of -1 below the
    // lower bound of 0 is undefined.
    if (n) s.horn = t.horns == 0 ? 0 : size_t(std::clamp<int64_t>(*n, 0, int64_t(t.horns) - 1));
  } else if (k == "framelimit") {
    // 0 is a real choice (unlimited), so has_value is passed along to tell it from a value that is
    // no number.
    if (valid_frame_limit(n.has_value(), n.value_or(0))) s.frame_limit = uint32_t(*n);
  } else if (k == "enginesound") {
    s.engine_simulated = num::eq_ignore_ascii_case(v, "Simulated");
  } else if (k == "sounddevice") {
    // Device names can hold spaces, so the whole rest of the line is taken. The id serves as the
    // display name until a SoundDeviceName line gives a better one.
    const std::string_view dev = rest_of_line(line, 11);
    if (dev.empty() || dev == "default")
      s.sound_device.reset();
    else
      s.sound_device = SoundDevice{std::string(dev), std::string(dev)};
  } else if (k == "sounddevicename") {
    const std::string_view name = rest_of_line(line, 15);
    // Counts only after a SoundDevice line or when s already had a device, which is why the writer
    // puts the id first.
    if (s.sound_device && !name.empty()) s.sound_device->name = name;
  } else if (k == "monitor") {
    // The file counts monitors from 1: 1 gives 0, 3 gives 2, and 20 is held to 15. Values of 1 and
    // below are caught first, so the subtraction cannot overflow.
    if (n) s.monitor = *n <= 1 ? 0 : size_t(std::min<int64_t>(*n - 1, 15));
  } else if (k == "screenratio") {
    s.wide = v != "4:3";
  } else if (k == "menupicture") {
    s.menu_stretch = v != "keep";
  } else if (k == "resolution") {
    // Any size that parses is taken for now; read_settings_text checks it against the offered list
    // once the ratio is known.
    if (auto r = parse_size(v)) s.resolution = *r;
  } else if (k == "transmission") {
    s.manual = num::eq_ignore_ascii_case(v, "manual");
  } else if (k == "control") {
    s.control = v;
  } else if (k == "playername") {
    s.player_name = first_chars(rest_of_line(line, 10), PLAYER_NAME_MAX);
  } else if (k == "teamname") {
    s.team_name = first_chars(v, TEAM_MAX);
  } else if (k == "playercolour") {
    // A colour is three numbers, so the parser gets the first value and the remaining tokens.
    if (auto c = parse_number(v, rest)) s.player_colour = *c;
  } else if (k.size() == 10 && k.substr(0, 9) == "carcolour" && k[9] >= '1' && k[9] <= '3') {
    if (auto c = parse_number(v, rest)) s.car_colours[size_t(k[9] - '1')] = *c;
  } else if (k.size() == 10 && k.substr(0, 9) == "carfinish" && k[9] >= '1' && k[9] <= '3') {
    if (auto f = kelvview::procgen::parse_paint_finish(v)) s.car_finish[size_t(k[9] - '1')] = *f;
  } else if (k == "graphicsmodeswitch") {
    s.mode_dissolve = num::eq_ignore_ascii_case(v, "Dissolve");
  } else if (k == "hudclocks") {
    if (rest.size() < 2) return;
    auto b = num::parse_i64(rest[0], true), c = num::parse_i64(rest[1], true);
    // All three numbers must parse, otherwise none of the clocks changes.
    if (n && b && c) s.hud_clocks = {*n != 0, *b != 0, *c != 0};
  } else if (k == "hudscale") {
    // Clamped first, then rounded down to a step of 10: 87 gives 80, 30 gives 50, 205 gives 200.
    if (n) s.hud_scale = uint32_t(std::clamp<int64_t>(*n, 50, 200)) / 10 * 10;
  } else if (k == "hudmapmode") {
    if (auto i = word_index(v, MAP_MODES)) s.hud_map_close = *i == 1;
  } else if (k == "menucdtrack") {
    if (n) s.menu_cd_track = uint32_t(std::clamp<int64_t>(*n, 2, 99));
  } else if (k == "camerastart") {
    // "Far chase" has a space, so the token v would hold just "Far".
    if (auto i = word_index(rest_of_line(line, 11), CAM_STARTS)) s.camera_start = *i;
  } else if (k.size() == 9 && k.substr(0, 8) == "shortkey" && k[8] >= '0' && k[8] <= '9') {
    read_short_key(s, size_t(k[8] - '0'), line);
  } else if (k == "trackcdtrack") {
    auto cd = rest.empty() ? std::nullopt : num::parse_i64(rest[0], true);
    // The track is held to 1..99 and the CD track to 2..99; a second line for a track replaces the
    // first.
    if (n && cd)
      s.track_cd_tracks[uint32_t(std::clamp<int64_t>(*n, 1, 99))] =
          uint32_t(std::clamp<int64_t>(*cd, 2, 99));
  } else if (k == "bind") {
    read_bind(s, tok);
  } else if (auto task = car_task_after(k, "custom")) {
    if (auto b = ctl::parse_key(v)) override_entry(s, "custom")[*task] = *b;
  } else if (auto task = car_task_after(k, "pad")) {
    if (auto p = ctl::parse_pad_name(v)) s.pad_binds[*task] = *p;
  }
}

// ---- the writer ----

// Text values lose their control characters (C0, DEL and C1).
std::string clean(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    auto [cp, n] = decode(s, i);
    // The test is on code points because continuation bytes also lie in 0x80..0x9F: É is C3 89,
    // and a byte test would break it. Dropping line breaks also keeps a value on its own line, so
    // it cannot begin another setting.
    if (!(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))) out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

// The reverse of position_of. A position outside the table is written as position + 1, so with an
// empty table 0 becomes 1.
uint32_t number_at(std::span<const uint32_t> numbers, size_t pos) {
  return pos < numbers.size() ? numbers[pos] : uint32_t(pos + 1);
}

std::string rgb(const Rgb& c) {
  return fmt::format("{} {} {}", c.r, c.g, c.b);
}

// Indexed by the value of PaintFinish, so the order has to follow that enum.
constexpr std::array<std::string_view, 3> FINISH_WORDS = {"gloss", "metallic", "pearl"};

template <size_t N>
std::string_view word(const std::array<std::string_view, N>& words, size_t i) {
  // An index past the end writes the last word: detail_mode 9 would give "Custom". The list must
  // not be empty.
  return i < N ? words[i] : words[N - 1];
}

// The word for false comes first. Swapping the two words at a call would store the opposite
// choice.
std::string_view two(bool second, std::string_view a, std::string_view b) {
  return second ? b : a;
}

std::string anisotropy_word(uint16_t level) {
  // 0 and 1 both mean no filtering; 8 gives "8x".
  if (level <= 1) return "Off";
  return fmt::format("{}x", level);
}

}  // namespace

uint32_t percent_of(float factor) {
  // Rounding absorbs the small error of float factors: 0.8 gives 80 even if the product is not
  // exact.
  const float p = std::round(factor * 100.0f);
  // Written as a negated test so that NaN, for which every comparison is false, also gives 0,
  // along with zero and negative factors.
  if (!(p > 0.0f)) return 0;
  return num::sat_cast<uint32_t>(p);
}

void read_settings_text(Settings& s, std::string_view text, const SettingsTables& tables) {
  for (const kelv_data::text::Line& line : kelv_data::text::lines(text)) {
    const Tokens tok = split_tokens(line.text);
    // Blank lines and keys without a value are skipped. Lines apply in file order, so the last one
    // for a key wins.
    if (tok.size() >= 2) read_line(s, line.text, tok, tables);
  }
  if (s.player_name.empty()) s.player_name = "Player";
  // Done after the loop because ScreenRatio may follow Resolution. A size not offered for the
  // ratio becomes the first of its list: 1024x768 on a wide screen turns into 1280x720.
  const auto list = resolutions(s.wide);
  if (std::find(list.begin(), list.end(), s.resolution) == list.end()) s.resolution = list.front();
}

namespace {

// The text being written: one "Key value" line a setting.
struct SettingsLines {
  std::string o;

  void line(std::string_view key, const auto& value) { o += fmt::format("{} {}\n", key, value); }
  // Writes 1 or 0, as fmt would print a bool as true or false, which the reader does not take as a
  // number.
  void sw(std::string_view key, bool on) { line(key, on ? 1 : 0); }
};

// The race, sound, display and classic picture settings.
void write_game(SettingsLines& w, const Settings& s, std::span<const uint32_t> cars,
                std::span<const uint32_t> tracks) {
  const RemasterView& v = s.view;
  // Car and track go out as their numbers from the tables, not as positions, so the choice
  // survives a table whose order changes.
  w.line("Car", number_at(cars, s.car));
  w.line("Track", number_at(tracks, s.track));
  w.line("Laps", s.laps);
  w.sw("Catchup", s.catchup);
  w.line("Difficulty", word(DIFFICULTIES, s.difficulty));
  // The horn is stored as its position; the reader clamps it to the table instead of looking it
  // up.
  w.line("Horn", s.horn);
  w.sw("CDMusic", s.cd_music);
  w.line("FrameLimit", s.frame_limit);
  w.line("SFXVolume", s.sfx_volume);
  w.line("MusicVolume", s.music_volume);
  w.line("AmbientVolume", s.ambient_volume);
  w.line("EngineSound", two(s.engine_simulated, "Classic", "Simulated"));
  // Without a chosen device both lines are left out, and reading the text back leaves the device
  // of the Settings it starts from.
  if (s.sound_device) {
    w.line("SoundDevice", clean(s.sound_device->id));
    w.line("SoundDeviceName", clean(s.sound_device->name));
  }
  w.sw("Shadows", v.shadows);
  w.sw("Halos", v.halos);
  w.sw("Fog", v.fog);
  w.line("CarShading", word(render::CAR_SHADING_NAMES, size_t(v.car_shading)));
  w.line("ViewDistance", percent_of(v.view_distance));
  // Undoes the reader's subtraction: positions 0..15 are stored as 1..16.
  w.line("Monitor", s.monitor + 1);
  w.sw("Fullscreen", s.fullscreen);
  w.line("ScreenRatio", two(s.wide, "4:3", "16:9"));
  w.line("MenuPicture", two(s.menu_stretch, "keep", "stretch"));
  w.line("Resolution", fmt::format("{}x{}", s.resolution.width, s.resolution.height));
  w.sw("VSync", s.vsync);
  w.line("Transmission", two(s.manual, "auto", "manual"));
  w.sw("RecordRace", s.record_race);
  w.sw("GhostCar", s.ghost_car);
  w.line("Control", clean(s.control));
  w.line("PlayerName", clean(s.player_name));
  w.line("TeamName", clean(s.team_name));
  w.line("PlayerColour", rgb(s.player_colour));
  w.sw("CustomCarColours", s.custom_car_colours);
  for (size_t i = 0; i < 3; ++i) w.line(fmt::format("CarColour{}", i + 1), rgb(s.car_colours[i]));
  for (size_t i = 0; i < 3; ++i)
    w.line(fmt::format("CarFinish{}", i + 1), word(FINISH_WORDS, size_t(s.car_finish[i])));
  const uint32_t bright = percent_of(v.brightness);
  // The view holds one brightness factor, written three times: 1.0 gives "100 100 100".
  w.line("Brightness", fmt::format("{} {} {}", bright, bright, bright));
  w.line("InfoDetail", word(INFO_LEVELS, s.info_detail));
  w.line("CheckpointInfo", word(LEVELS, s.checkpoint_info));
  w.line("CheckpointDelay", s.checkpoint_delay);
  w.line("RoadMap", word(LEVELS, s.road_map));
  w.line("DetailMode", word(DETAIL_MODES, s.detail_mode));
  w.sw("SkidMarks", s.skid_marks);
  w.line("NamePlates", word(PLATES, s.name_plates));
  w.sw("SkyImage", v.sky_image);
  w.sw("MotionBlur", v.motion_blur);
  w.sw("LensFlares", v.lens_flares);
  w.sw("Sparks", v.sparks);
  w.sw("Smoke", v.smoke);
  w.line("TrackDetail", word(TRACK_DETAILS, s.track_detail));
  w.line("CarDetail", word(render::CAR_DETAIL_NAMES, size_t(v.car_detail)));
  w.line("PerspectiveOn", word(PERSPECTIVE_ON, s.perspective_on));
  w.line("Perspective", word(PERSPECTIVES, s.perspective));
  w.line("GraphicsMode", word(render::GRAPHICS_MODE_NAMES, size_t(v.graphics_mode)));
  w.line("GraphicsModeSwitch", two(s.mode_dissolve, "Instant", "Dissolve"));
}

// The remaster look's settings.
void write_remaster(SettingsLines& w, const RemasterView& v) {
  // These keys are not known to read_line itself; it passes them to read_remaster_setting, so a
  // new one has to be added there.
  w.sw("RemasterCarPaint", v.car_paint);
  w.sw("RemasterDynamicLights", v.dynamic_lights);
  w.line("RemasterRenderAA", render::name(v.render_aa));
  w.line("RemasterRenderAAStrength", v.render_aa_strength);
  w.line("RemasterPostAA", render::name(v.post_aa));
  w.line("RemasterPostAAStrength", v.post_aa_strength);
  w.line("RemasterAnisotropy", anisotropy_word(v.anisotropy));
  w.sw("RemasterPixelLight", v.pixel_light);
  w.sw("RemasterPixelFog", v.pixel_fog);
  w.line("RemasterFogStyle", word(render::FOG_STYLE_NAMES, size_t(v.fog_style)));
  w.line("RemasterFogStrength", v.fog_strength);
  w.sw("RemasterSkyHDRI", v.sky_hdri);
  w.sw("RemasterClearCoat", v.clear_coat);
  w.sw("RemasterSigns", v.signs);
  w.sw("RemasterWorldFill", v.world_fill);
  w.sw("RemasterTreeModels", v.tree_models);
  w.sw("RemasterWater", v.water);
  w.sw("RemasterWaterReflections", v.water_reflections);
  w.sw("RemasterLocalLight", v.local_light);
  w.sw("RemasterTexturePack", v.texture_pack);
  w.line("RemasterGrass", word(render::GRASS_LEVEL_NAMES, size_t(v.grass)));
  w.line("RemasterGrassRange", v.grass_range);
  w.line("RemasterColourGrade", v.colour_grade);
  w.line("RemasterVignette", v.vignette);
  w.line("RemasterGrain", v.grain);
  w.sw("RemasterHDR", v.hdr);
  w.line("RemasterTonemap", word(render::TONEMAP_NAMES, size_t(v.tonemap)));
  w.line("RemasterExposure", v.exposure);
  w.line("RemasterBloom", v.bloom);
  w.line("RemasterSSAO", v.ssao);
  w.line("RemasterHalos", two(v.smooth_halos, "Classic", "Smooth"));
  w.line("RemasterFlares", two(v.smooth_flares, "Classic", "Smooth"));
  w.line("RemasterShadows", two(v.real_shadows, "Classic", "Real"));
  w.line("RemasterHud", two(v.modern_hud, "Classic", "Modern"));
  w.line("RemasterMenu", two(v.modern_menu, "Classic", "Modern"));
  w.line("RemasterMotionBlur", two(v.velocity_blur, "Classic", "Velocity"));
  w.line("RemasterSkidMarks", two(v.detailed_skids, "Classic", "Detailed"));
  w.line("RemasterCarModels", two(v.generated_cars, "Original", "Generated"));
  w.line("RemasterCarLodDistance", v.car_lod_distance);
  w.line("RemasterLightShadows", word(render::LIGHT_SHADOWS_NAMES, size_t(v.light_shadows)));
  w.line("RemasterShadowQuality", word(render::SHADOW_QUALITY_NAMES, size_t(v.shadow_quality)));
  // All values share one line, separated by spaces, and reach the remaster reader as the value and
  // the tokens after it.
  w.line("RemasterRevMeter", fmt::format("{}", fmt::join(v.rev_meter, " ")));
}

// The HUD, front end and camera settings.
void write_hud_and_front(SettingsLines& w, const Settings& s) {
  w.sw("HudCluster", s.hud_cluster);
  // The casts to int give 1 and 0 instead of true and false, which parse_i64 needs when the line
  // is read.
  w.line("HudClocks",
         fmt::format("{} {} {}", int(s.hud_clocks[0]), int(s.hud_clocks[1]), int(s.hud_clocks[2])));
  w.sw("HudLap", s.hud_lap);
  w.sw("HudPos", s.hud_pos);
  w.sw("HudMap", s.hud_map);
  w.sw("HudProximity", s.hud_proximity);
  w.line("HudScale", s.hud_scale);
  w.line("HudMargin", s.hud_margin);
  // Must stay the words of MAP_MODES, because the reader looks the word up there and takes index 1
  // as Close.
  w.line("HudMapMode", two(s.hud_map_close, "Circuit", "Close"));
  w.sw("HudMapRotate", s.hud_map_rotate);
  w.sw("HudMapNumbers", s.hud_map_numbers);
  w.sw("HudPlateFrame", s.hud_plate_frame);
  w.line("HudLapDelay", s.hud_lap_delay);
  w.sw("HudLiveGaps", s.hud_live_gaps);
  w.line("HudSectorDelay", s.hud_sector_delay);
  w.sw("Intro", s.intro);
  w.sw("CDLoop", s.cd_loop);
  w.line("MenuConfirmation", word(CONFIRMATIONS, s.menu_confirmation));
  w.line("MenuCDTrack", s.menu_cd_track);
  w.line("CameraStart", word(CAM_STARTS, s.camera_start));
  w.sw("CameraMirror", s.camera_mirror);
  w.sw("CameraFreeLook", s.camera_free_look);
  w.sw("CameraPullIn", s.camera_pull_in);
  w.line("CameraFollow", word(CAM_FOLLOWS, s.camera_follow));
}

// The key and pad bindings, the short keys and the songs of the tracks.
void write_controls(SettingsLines& w, const Settings& s) {
  for (const auto& [layout, keys] : s.bind_overrides) {
    // The name goes into the text directly and not through line, so it is cleaned here, once for
    // all the layout's tasks.
    const std::string name = clean(layout);
    // A task for which write_bind_line returns nothing gets no line.
    for (size_t i = 0; i < ctl::TASK_COUNT; ++i)
      if (auto l = ctl::write_bind_line(name, keys[i], ctl::TASKS[i])) w.o += *l;
  }
  // Same order as PAD_TUNE_KEYS: index 0 is the stick dead zone and index 3 the vibration.
  w.line("PadStickDeadZone", s.pad_tune[0]);
  w.line("PadTriggerDeadZone", s.pad_tune[1]);
  w.line("PadSteerSensitivity", s.pad_tune[2]);
  w.line("PadVibration", s.pad_tune[3]);
  for (size_t i = 0; i < ctl::CAR_TASKS; ++i)
    if (auto l = ctl::write_pad_line(s.pad_binds[i], ctl::TASKS[i])) w.o += *l;
  // Empty short keys are left out, so reading the text back does not clear a short key that the
  // starting Settings already holds.
  for (size_t i = 0; i < s.short_keys.size(); ++i)
    if (!s.short_keys[i].empty()) w.line(fmt::format("ShortKey{}", i), clean(s.short_keys[i]));
  // The map is sorted by track number, so equal settings give the same lines in the same order.
  for (const auto& [track, cd] : s.track_cd_tracks)
    w.o += fmt::format("TrackCDTrack {} {}\n", track, cd);
}

}  // namespace

// Only builds the text; storing it is left to the caller. The cars and tracks must be the tables
// that s.car and s.track index, or other numbers are written.
std::string settings_text(const Settings& s, std::span<const uint32_t> cars,
                          std::span<const uint32_t> tracks) {
  // The heading passes through the reader like any other line; "//" matches no key that read_line
  // handles itself.
  SettingsLines w{.o = "// Kelvrun settings (written by the game)\n"};
  write_game(w, s, cars, tracks);
  write_remaster(w, s.view);
  write_hud_and_front(w, s);
  write_controls(w, s);
  return w.o;
}

}  // namespace kelvrun::front
