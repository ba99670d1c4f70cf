/*
 * Builds the manual page as roff source in one string. usage_entries flattens the bracketed usage
 * text into a list that keeps the nesting as names in `within`, and append_entries turns that
 * nesting back into indented lists. The synopsis and most option headings therefore follow USAGE,
 * while described adds wording for chosen names. Words from the usage are escaped by roff; the
 * section texts already hold markup and are appended as they are.
 */
#include "kelvrun/main/manual.hpp"

#include <fmt/format.h>

#include <optional>

#include "kelv-data/appdata.hpp"
#include "kelvrun/main/options.hpp"
#include "kelvrun/main/shot.hpp"
#include "kelvrun/screen.hpp"
#include "kelvrun/version.hpp"

namespace kelvrun::main {

namespace {

constexpr std::string_view USAGE_START = "usage: kelvrun ";

// Text for roff: backslashes and minus signs escaped, and a line that would
// start with a control character ("." or "'") guarded.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // Done after the escaping, so the backslash of "\&" is not escaped itself. Just the first
  // character is guarded, so the text must be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string bold(std::string_view text) {
  return fmt::format("\\fB{}\\fR", roff(text));
}

// One word at `pos` (not a space, "[" or "]"): up to the next space or the
// "]" that closes its group; brackets opened inside the word stay in it.
std::string_view word_at(std::string_view s, size_t& pos) {
  const size_t start = pos;
  int depth = 0;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c == ' ' && depth == 0) break;
    if (c == '[') ++depth;
    // A "]" at depth 0 closes the caller's group and is left unread. In "a[b]c]" the first "]"
    // takes depth from 1 to 0 and the second ends the word as "a[b]c".
    if (c == ']' && depth-- == 0) break;
  }
  return s.substr(start, pos - start);
}

// The player-facing text of the few entries the usage cannot explain by
// where it stands; nothing for the others.
std::optional<std::string> described(std::string_view name) {
  // Names must match the usage's spelling; an entry without a match prints its heading alone.
  // These texts are plain, since append_entry escapes them.
  if (name == "installed_game")
    return "The classic game's folder, the one that holds kelv.exe. Without it the program "
           "looks for kelv.exe in its own folder, then in the current folder.";
  if (name == "--demo") return "Every car of a race is driven by the computer.";
  if (name == "--no-intro") return "Starts the game without the intro movie.";
  if (name == "--shot") {
    std::string screens;
    // Built from SCREEN_NAMES, so the list follows that table.
    for (std::string_view s : SCREEN_NAMES)
      screens += fmt::format("{}{}", screens.empty() ? "" : ", ", s);
    return fmt::format(
        "Renders the screen SCREEN without a window into the PNG file out.png and ends; exit "
        "status 1 when that fails. SCREEN is one of: {}. The options below it set up this run.",
        screens);
  }
  if (name == "--size") return "The picture's width and height in pixels (1280x800).";
  if (name == "--remaster") return "The remaster look instead of the classic one.";
  return std::nullopt;
}

void append_entry(std::string& page, const UsageEntry& e) {
  const bool option = e.name.starts_with("-");
  page += ".TP\n";
  page += option ? bold(e.name) : fmt::format("\\fI{}\\fR", roff(e.name));
  if (!e.values.empty()) page += fmt::format(" \\fI{}\\fR", roff(e.values));
  page += "\n";
  if (auto text = described(e.name)) page += roff(*text) + "\n";
}

// Every entry, those given only with another one indented below it in a
// list without blank lines.
void append_entries(std::string& page, const std::vector<UsageEntry>& entries) {
  // The number of lists open now; an entry wants as many as it has names in `within`. Depths 0, 1,
  // 2, 0 open one list before the second entry, one before the third, and close both before the
  // fourth.
  size_t depth = 0;
  for (const UsageEntry& e : entries) {
    for (; depth < e.within.size(); ++depth) page += depth == 0 ? ".RS\n.sp\n.PD 0\n" : ".RS\n";
    // Closing the outermost list also restores the paragraph distance that its opening set to 0.
    for (; depth > e.within.size(); --depth) page += depth == 1 ? ".RE\n.PD\n" : ".RE\n";
    append_entry(page, e);
  }
  for (; depth > 0; --depth) page += depth == 1 ? ".RE\n.PD\n" : ".RE\n";
}

// The usage text's groups one to a line, after the program's name.
std::string synopsis(std::string_view usage) {
  std::string out = ".B kelvrun\n";
  int depth = 0;
  std::string line;
  for (char c : usage) {
    // A space inside brackets stays in its group: "[A B] [C]" gives the lines "[A B]" and "[C]".
    // Repeated spaces add no empty line.
    if (c == ' ' && depth == 0) {
      if (!line.empty()) out += roff(line) + "\n";
      line.clear();
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']') --depth;
    line += c;
  }
  if (!line.empty()) out += roff(line) + "\n";
  return out;
}

std::string_view after_start(std::string_view usage) {
  if (usage.starts_with(USAGE_START)) usage.remove_prefix(USAGE_START.size());
  return usage;
}

// Already roff: a line starting with "." is a request, and backslashes or minus signs added here
// must be escaped by hand.
constexpr std::string_view DESCRIPTION = R"(.SH DESCRIPTION
Kelvrun is a racing game that plays the content of an installed copy of the
classic Kelvrun game: its tracks, cars, sounds, movies and menus. The program
carries none of that content. It reads the classic game's files from the
folder that holds
.IR kelv.exe ,
runs the races with its own simulation, renderer, menus and sound, and opens
one window.
.PP
Without a mode option the program is the interactive game. When no game folder
is given and none is found, it prints
.RS
no game found here: put the program next to kelv.exe, or pass the install folder as an argument
.RE
and the usage on standard error, shows the same message in a message box when
it was started on a desktop, and ends with exit status 2.
)";

constexpr std::string_view EXIT_STATUS = R"(.SH EXIT STATUS
.TP
.B 0
The game was closed, the version was printed or a mode finished.
.TP
.B 1
The \fB\-\-shot\fR run failed.
.TP
.B 2
The command line was rejected, help was asked for, or no game folder was found.
)";

std::string environment() {
  // The text is a fmt pattern, so a literal brace added to it must be doubled.
  return fmt::format(R"(.SH ENVIRONMENT
.TP
.B APPDATA
The folder that holds the player folder {0}; taken as it is given.
.TP
.B XDG_CONFIG_HOME
The same when \fBAPPDATA\fR is not set (an absolute path).
.TP
.B LOCALAPPDATA
The folder that holds the cache folder {0}; taken as it is given.
.TP
.B XDG_CACHE_HOME
The same when \fBLOCALAPPDATA\fR is not set (an absolute path).
.TP
.B HOME
Holds \fI.config\fR and \fI.cache\fR, used when the variables above are not set.
An empty variable counts as not set.
.TP
.B KELV_LOADER_THREADS
How many threads a race load uses, 1 to 1024; the hardware's thread count when
not set.
.TP
.B KELV_PASS_PROFILE
A file: every render pass of every frame is timed and the table is written to
it (tab\-separated: frame, pass, GPU ms, host ms).
.TP
.B {1}
A file: a \fB\-\-shot\fR run also writes the draw record of its frame there as
JSON (every text, sprite and card box), and the frame drawn without its texts
as \fIFILE\fR.under.png.
.PP
SDL's own variables, such as \fBSDL_VIDEODRIVER\fR and \fBSDL_AUDIODRIVER\fR,
choose the window system and the sound output.
)",
                     kelv_data::appdata::PROGRAM_FOLDER, DRAW_RECORD_ENV);
}

std::string files() {
  // .IR alternates italic and roman, which sets the quoted separators upright between the italic
  // paths.
  return fmt::format(R"(.SH FILES
.TP
.IR $APPDATA/{0} ", " $XDG_CONFIG_HOME/{0} ", or " ~/.config/{0}
The player folder (the first of these whose variable is set):
.IR settings.cfg ,
.IR stats.cfg ,
.IR tune.cfg ,
.I league.cfg
and the
.I League
folder, the hiscore tables in
.IR HiScores ,
the recordings in
.IR Ghosts ,
.I Replays
and
.IR Demos ,
and the screenshots
.I {0}0000.png
and on. The interactive game reads and writes it; the \fB\-\-shot\fR run
leaves it alone.
.TP
.IR $LOCALAPPDATA/{0} ", " $XDG_CACHE_HOME/{0} ", or " ~/.cache/{0}
Files the program can make again: the baked light probes in
.IR cache/probes .
.TP
.I installed_game
The classic game's files, read by the game and by every mode.
)",
                     kelv_data::appdata::PROGRAM_FOLDER);
}

}  // namespace

// Keeps a stack of open bracket groups. A group's first word becomes its head, which later entries
// in it, or in groups inside it, list in `within`. "[--shot SCREEN out.png [--size WxH]]" gives
// --shot with values "SCREEN out.png" and an empty `within`, then --size with "WxH" and --shot in
// `within`.
std::vector<UsageEntry> usage_entries(std::string_view usage) {
  usage = after_start(usage);
  std::vector<UsageEntry> out;
  struct Group {
    std::optional<std::string> head;
    std::optional<size_t> current;  // the entry that takes the next values
  };
  // The bottom group stands for text outside brackets. It gets no head and is never popped, so
  // groups.back() stays valid after an unmatched "]".
  std::vector<Group> groups = {Group{}};
  size_t pos = 0;
  while (pos < usage.size()) {
    const char c = usage[pos];
    if (c == ' ') {
      ++pos;
    } else if (c == '[') {
      groups.push_back(Group{});
      ++pos;
    } else if (c == ']') {
      if (groups.size() > 1) groups.pop_back();
      ++pos;
    } else {
      const std::string word(word_at(usage, pos));
      Group& g = groups.back();
      // Once the group has an entry, a word without "-" is a value of it; as a group's first word
      // it is an entry itself.
      if (g.current && !word.starts_with("-")) {
        std::string& values = out[*g.current].values;
        values += values.empty() ? word : " " + word;
        continue;
      }
      UsageEntry e{word, "", {}};
      // Collected before this group's head is set, so a head does not list itself.
      for (const Group& outer : groups)
        if (outer.head) e.within.push_back(*outer.head);
      if (!g.head && groups.size() > 1) g.head = word;
      // An index stays valid when out grows, where a pointer would not.
      g.current = out.size();
      out.push_back(std::move(e));
    }
  }
  return out;
}

std::string manual_page() {
  std::string page;
  page += ".\\\" The manual page of kelvrun, written by the build from the program's usage text.\n";
  page += fmt::format(".TH KELVRUN 6 \"\" \"kelvrun {}\" \"Games\"\n", version::VERSION);
  page += ".SH NAME\nkelvrun \\- racing game on an installed copy of the classic Kelvrun game\n";
  // Hyphenation and justification are turned off so option names are neither split nor spread out;
  // .ad below turns adjustment back on.
  page += ".SH SYNOPSIS\n.nh\n.ad l\n";
  page += synopsis(after_start(USAGE));
  page += ".br\n.B kelvrun \\-\\-version\n.ad\n";
  page += DESCRIPTION;
  page += ".SH OPTIONS\n";
  page +=
      "Options and the folder may come in any order. An option shown below another one, "
      "as inside its brackets in the synopsis, is given only with it.\n";
  page += ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n";
  page += "Prints the usage on standard error and ends with exit status 2.\n";
  page += ".TP\n\\fB\\-\\-version\\fR\n";
  page +=
      fmt::format("Prints \"kelvrun {}\" and ends, whatever else is given.\n", version::VERSION);
  append_entries(page, usage_entries(USAGE));
  page += EXIT_STATUS;
  page += environment();
  page += files();
  return page;
}

}  // namespace kelvrun::main
