#pragma once
// The manual page kelvrun(6), made from the usage text the program prints
// (USAGE), so the page and `kelvrun -h` list the same options with the same
// values. The build writes it (tools/install_files) and installs it.
//
// The usage text's grammar, as read here: after "usage: kelvrun ", a row of
// bracketed groups. A group opens with "[" at the start or after a space and
// holds words and groups; a word runs to the next space or to the "]" that
// closes its group, and keeps brackets glued inside it ("close[,rotate]").
// A word starting with "-" names an option; the words after it, up to the
// next option or group, are its values. The first word of a group heads it
// ("[installed_game]" heads one with the folder argument), and everything
// else inside the group is given only with that head.

#include <string>
#include <string_view>
#include <vector>

namespace kelvrun::main {

// One option, or the folder argument, as the usage text shows it.
struct UsageEntry {
  std::string name;                 // "--shot", or "installed_game"
  std::string values;               // "SCREEN out.png"; empty for a flag
  std::vector<std::string> within;  // the heads of the groups that hold it, outermost first
  bool operator==(const UsageEntry&) const = default;
};

// The entries of a usage text in the order they appear. The text may start
// with "usage: kelvrun "; unbalanced brackets end their groups at the end.
std::vector<UsageEntry> usage_entries(std::string_view usage);

// The roff source of kelvrun(6): name, synopsis (the usage text), what the
// program does with its folder argument, every entry of USAGE with --help and
// --version, the exit codes, the environment variables a player may set and
// the folders the program reads and writes.
std::string manual_page();

}  // namespace kelvrun::main
