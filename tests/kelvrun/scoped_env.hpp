#pragma once
// The shared scoped environment variable (tests/support).

#include "support/scoped_env.hpp"
