#pragma once
// Shared WGSL functions written once and spliced into the shader files that
// use them before the text reaches the compiler (at build time for the
// program's embedded sources), so every spliced text is a whole WGSL module.
//
// A shader file asks for a library with a line of its own, at column 0:
//
//   // splice: lib/cloud_depth.wgsl with CLOUDS = g.clouds; CLOUD_COUNT = n()
//
// The path is relative to the shader file's folder; "with" and its
// "KEY = VALUE" pairs (';' between them, VALUE a WGSL expression without ';')
// are there only for a library that takes parameters. The line is replaced by
// the library's body, each KEY (a whole identifier) by its VALUE.
//
// A library file opens with a comment block for its reader, then one empty
// line, then the body that is spliced. A header line "// takes: KEY..."
// names its parameters; a splice must give exactly those. A body declares no
// "const" or "override" (a shader constant belongs to the file that tunes it
// by name) and splices nothing itself.
//
// Errors: "FILE:LINE: no library PATH", "FILE:LINE: expected 'KEY = VALUE'
// after 'with'", "FILE:LINE: PATH takes {KEYS}, given {KEYS}", "PATH: no empty
// line after the header", "PATH:LINE: a library declares no constants",
// "PATH:LINE: a library splices no other library".

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gpu::wgsl {

// The text of the library at `path` (as written in the splice line), or
// nullopt when there is none.
using ReadLibrary = std::function<std::optional<std::string>(std::string_view path)>;

// `text` (named `file` in errors) with every splice line replaced. A text
// without splice lines comes back unchanged.
std::expected<std::string, std::string> splice(std::string_view text, std::string_view file,
                                               const ReadLibrary& read);

}  // namespace gpu::wgsl
