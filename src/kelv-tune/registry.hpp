#pragma once
// The program's registry of tunables and its constant catalogue.
//
// Both are generated when the program is built from the sources of the
// libraries it is made of: kelv_registry(<target> LIBS ...) in CMake scans
// them and adds one generated source to <target> that defines TUNABLES and
// CONSTANTS as constant-initialised tables (readable before main runs). That
// source names every cell by its qualified name, so the linker keeps every
// object file that declares a tunable, even inside a static library.
//
// Only an executable made with kelv_registry() may use these two names (or the
// tune::apply_text / tune::load_overrides overloads that take no registry);
// elsewhere they are undefined at link time.

#include "kelv-tune/catalogue.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_tune {

// Every tunable of the program, in no meaningful order; each key once.
extern const tune::Registry TUNABLES;

// Every named constant of the program's sources: by library, files in path
// order, declarations in line order.
extern const catalogue::Catalogue CONSTANTS;

}  // namespace kelv_tune
