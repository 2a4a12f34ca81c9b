// version.cpp - see version.h. The only unit that reads the generated
// header, so that a new commit recompiles this file alone.
#include "version.h"

#include "build_version.h"

namespace app {

std::string build_version() { return PANEL_BUILD_VERSION; }
std::string build_commit() { return PANEL_COMMIT; }

}  // namespace app
