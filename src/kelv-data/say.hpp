#pragma once
// The program's lines on standard output and standard error. Every line is
// made printable (text::printable) on its way out, whole: the names and texts
// a message carries come from files and file names (a demo's name, a garbled
// track file, a path holding any bytes), and none of them may reach the
// terminal as a control sequence, a bell or invalid UTF-8. A line feed inside
// a message is escaped as well, so a name cannot start a line of its own; the
// line feed that ends the line is the sink's.
//
//   say::err("replay {}: {}", path.string(), error);
//
// One line is one write, so lines of several threads do not interleave. A
// text of several lines that the program makes itself goes out as lines.

#include <cstdio>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace kelv_data::say {

// text made printable and a line feed, written to `to` (stdout, stderr).
void line(std::FILE* to, std::string_view text);
// A text of several lines (the command line's message and its usage): each
// line made printable, the line feeds between them kept, and a line feed.
void lines(std::FILE* to, std::string_view text);

// One formatted line on standard error.
template <typename... Args>
void err(fmt::format_string<Args...> f, Args&&... args) {
  line(stderr, fmt::format(f, std::forward<Args>(args)...));
}

// One formatted line on standard output.
template <typename... Args>
void out(fmt::format_string<Args...> f, Args&&... args) {
  line(stdout, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace kelv_data::say
