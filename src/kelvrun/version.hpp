#pragma once
// The program's version, as --version prints it and the window title and the
// classic main menu show it.

namespace kelvrun::version {

inline constexpr const char* VERSION = "0.9.2";

}  // namespace kelvrun::version
