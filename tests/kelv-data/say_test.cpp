// The program's printed lines: whatever a message carries, only printable
// text and the line's own line feed reach the terminal.
#include "kelv-data/say.hpp"

#include <gtest/gtest.h>

#include <string>

namespace say = kelv_data::say;

TEST(Say, ALineCarriesOnlyPrintableText) {
  const std::string name = "\x1b[2J\a\xff\xfe.QDE";
  testing::internal::CaptureStderr();
  say::err("replay {}: {}", name, "not a demo\nforged line");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "replay \\x1b[2J\\x07\\xff\\xfe.QDE: not a demo\\x0aforged line\n");
  testing::internal::CaptureStdout();
  say::out("wrote {}", name);
  say::line(stdout, "J\xc3\xb6rg");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "wrote \\x1b[2J\\x07\\xff\\xfe.QDE\nJ\xc3\xb6rg\n");
  // The program's own text of several lines keeps its lines.
  testing::internal::CaptureStderr();
  say::lines(stderr, "unexpected argument \x1b[2J\nusage: kelvrun");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "unexpected argument \\x1b[2J\nusage: kelvrun\n");
}
