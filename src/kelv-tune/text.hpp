#pragma once
// The tune text: lines that set tunables and shader constants without a
// rebuild, read once from "tune.cfg" in the program's data folder at the
// interactive start.
//
// One setting per line; a line feed ends a line (a carriage return before it
// is dropped). Lines are trimmed of Unicode white space; an empty line or one
// starting with '#' is skipped. Otherwise a line is NAME, one white-space
// character and VALUE (trimmed):
//
//   kelv_sim::car::MAX_STEPS 12        a tunable by its key; only the first word
//                                      of VALUE counts ("true" = 1, "false" = 0,
//                                      or a decimal number, inf or nan)
//   shader.wgsl::SHADOW_WORLD 0.8      a shader constant (NAME up to its first
//   post/shader.wgsl::X vec3(1, 2, 3)  "::" ends in ".wgsl"); the whole VALUE is
//                                      the new value text, as it is
//
// A tunable value outside the tunable's documented range (NaN included) is not
// applied, like an unknown key: a hand-edited file must never push the
// simulation into values it was not made for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-tune/catalogue.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_tune::tune {

struct TuneReport {
  std::vector<std::string> not_applied;  // the trimmed lines not applied, in text order
  uint64_t applied = 0;                  // tunables set and shader constants stored
};

// Applies every line of text, in order, to the tunables of `tunables` and to
// the shader-constant override store. A later line for the same tunable or
// constant wins. Shader constants are stored without checking that they exist.
TuneReport apply_text(std::string_view text, Registry tunables);
// The same over the program's registry (kelv_tune::TUNABLES; see registry.hpp).
TuneReport apply_text(std::string_view text);

// <APPDATA>/Kelvrun/tune.cfg (APPDATA as kelv_data::appdata maps it); nothing
// when no data folder can be formed.
std::optional<std::filesystem::path> cfg_path();

// Reads and applies tune.cfg, drops the shader-constant overrides that the
// catalogue does not list for their file, and prints the report on standard
// output:
//   tune: {applied} tuning override(s) active from {path}
//   tune: not applied (no such tunable here, or a bad value): {line}   (per line)
// Without a data folder, or when the file is missing, unreadable or not UTF-8,
// nothing happens and nothing is printed. Never fails.
void load_overrides(Registry tunables, catalogue::Catalogue constants);
// The same over the program's TUNABLES and CONSTANTS (see registry.hpp).
void load_overrides();

// The report of load_overrides for one text, without the file: applies it,
// validates the shader constants and returns the lines to print.
std::vector<std::string> apply_cfg_text(std::string_view text, const std::filesystem::path& path,
                                        Registry tunables, catalogue::Catalogue constants);

}  // namespace kelv_tune::tune
