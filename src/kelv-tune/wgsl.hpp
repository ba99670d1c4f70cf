#pragma once
// Applies the shader-constant overrides of the store to a WGSL source before
// it is compiled.
//
// A declaration matches when a line, after its leading white space, starts
// with "const " or "override " (exactly one space), then (after any further
// white space) the constant's name, followed by a tab, a space, ':' or '='.
// The first matching line's value, everything strictly between the first '='
// after the name and the first ';' after that '=', becomes " " + the override
// value. Only the first matching declaration of a name changes; a match whose
// '=' would lie beyond its own ';' (an override declared without a value) is
// left alone. Lines keep their carriage returns.

#include <string>
#include <string_view>

namespace kelv_tune::wgsl {

// The source to compile for `file` (a path is allowed: only its last component
// names the overrides). When no override names the file, returns `source`
// itself: no copy is made and `scratch` is untouched. Otherwise the patched
// text is built in `scratch` and the result views it.
std::string_view apply_overrides(std::string_view file, std::string_view source,
                                 std::string& scratch);

// Rewrites the first declaration of `constant` in `text` to hold `value`;
// whether one was rewritten.
bool patch_constant(std::string& text, std::string_view constant, std::string_view value);

}  // namespace kelv_tune::wgsl
