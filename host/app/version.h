// version.h - the build's version as panelhost reports it.
#pragma once

#include <string>

namespace app {

// "1.0.0+af6ac18c2f3e", "1.0.0+af6ac18c2f3e-dirty" when built from a tree
// with changes not committed, "1.0.0" outside a git checkout
// (cmake/version.cmake).
std::string build_version();
// The commit built from, 40 hex digits, or empty.
std::string build_commit();

}  // namespace app
