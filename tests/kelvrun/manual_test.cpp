// The manual page kelvrun(6) and the usage text it is made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "kelvrun/main/manual.hpp"
#include "kelvrun/main/options.hpp"
#include "support/run_process.hpp"

namespace {

using kelvrun::main::usage_entries;
using kelvrun::main::UsageEntry;

TEST(Manual, UsageEntriesFollowTheBrackets) {
  struct Case {
    std::string_view usage;
    std::vector<UsageEntry> entries;
  };
  const Case cases[] = {
      {"usage: kelvrun [installed_game] [--demo]",
       {{"installed_game", "", {}}, {"--demo", "", {}}}},
      {"[--shot SCREEN out.png [--size WxH] [--remaster [--msaa 1|2|4|8]]] [--no-fill]",
       {{"--shot", "SCREEN out.png", {}},
        {"--size", "WxH", {"--shot"}},
        {"--remaster", "", {"--shot"}},
        {"--msaa", "1|2|4|8", {"--shot", "--remaster"}},
        {"--no-fill", "", {}}}},
      // Brackets glued to a value stay in it; the group still closes after.
      {"[--hud-map circuit|close[,rotate]] [--place X,Z[,HEADING[,FROM_Y]]]",
       {{"--hud-map", "circuit|close[,rotate]", {}}, {"--place", "X,Z[,HEADING[,FROM_Y]]", {}}}},
      // Two options in one group: the second is given with the first.
      {"[--time-attack [--save-ghost out.ghl --autopilot]]",
       {{"--time-attack", "", {}},
        {"--save-ghost", "out.ghl", {"--time-attack"}},
        {"--autopilot", "", {"--time-attack", "--save-ghost"}}}},
      // An unclosed group ends with the text.
      {"[--stats FILE [--stats-page 0-3]",
       {{"--stats", "FILE", {}}, {"--stats-page", "0-3", {"--stats"}}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(usage_entries(c.usage), c.entries) << c.usage;
}

// Every option the usage shows is one the command line takes, shown once.
TEST(Manual, UsageShowsOnlyOptionsTheParserKnows) {
  const auto known = kelvrun::main::option_names();
  std::set<std::string> seen;
  for (const UsageEntry& e : usage_entries(kelvrun::main::USAGE)) {
    EXPECT_TRUE(seen.insert(e.name).second) << e.name << " shown twice";
    if (e.name == "installed_game") continue;
    EXPECT_NE(std::find(known.begin(), known.end(), e.name), known.end()) << e.name;
  }
}

// The roff text as a reader sees it: font changes dropped, escapes resolved.
std::string plain(std::string_view roff) {
  std::string out;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 == roff.size()) {
      out += roff[i];
      continue;
    }
    const char e = roff[++i];
    if (e == 'f')
      ++i;  // \fB, \fI, \fR
    else if (e == '-')
      out += '-';
    else if (e == 'e')
      out += '\\';
    else if (e != '&')
      out += std::string("\\") + e;
  }
  return out;
}

std::vector<std::string> section(const std::vector<std::string>& lines, std::string_view name) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.starts_with(".SH "))
      in = l == ".SH " + std::string(name);
    else if (in)
      out.push_back(l);
  }
  return out;
}

// The page the build installs against what the built program prints for -h:
// the same synopsis, and every option of it in the same order with the same
// values.
TEST(Manual, InstalledPageAgreesWithHelp) {
  const auto help = kelv_test::run_process(KELVRUN_EXE, {"-h"});
  ASSERT_EQ(help.code, 2);
  ASSERT_TRUE(help.err.ends_with("\n"));
  const std::string usage = help.err.substr(0, help.err.size() - 1);
  ASSERT_TRUE(usage.starts_with("usage: kelvrun "));

  std::ifstream in(KELV_MANUAL_PAGE);
  ASSERT_TRUE(in) << KELV_MANUAL_PAGE;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);

  std::string synopsis;
  for (const std::string& l : section(lines, "SYNOPSIS")) {
    if (l == ".br") break;
    if (l.starts_with(".") && !l.starts_with(".B ")) continue;
    synopsis += (synopsis.empty() ? "" : " ") + plain(l.starts_with(".B ") ? l.substr(3) : l);
  }
  EXPECT_EQ(synopsis, usage.substr(std::string_view("usage: ").size()));

  std::vector<std::string> tags;
  const auto options = section(lines, "OPTIONS");
  for (size_t i = 0; i + 1 < options.size(); ++i)
    if (options[i] == ".TP") tags.push_back(plain(options[i + 1]));
  std::vector<std::string> want = {"-h, --help", "--version"};
  for (const UsageEntry& e : usage_entries(usage))
    want.push_back(e.values.empty() ? e.name : e.name + " " + e.values);
  EXPECT_EQ(tags, want);

  // Every option word of the usage, found without the entry reader.
  std::vector<std::string> words, tag_words;
  const std::regex option(R"((^|[ \[])(--[a-z0-9-]+))");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
    words.push_back((*it)[2]);
  for (size_t i = 2; i < tags.size(); ++i)
    if (tags[i].starts_with("--")) tag_words.push_back(tags[i].substr(0, tags[i].find(' ')));
  EXPECT_EQ(tag_words, words);
}

}  // namespace
