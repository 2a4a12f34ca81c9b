// areas.h - the words the live page and its log use for a mouse area's
// action, the same the `--overlay mouse` picture prints.
#pragma once

#include <string>

#include "host.h"

namespace serve {

// "ZoomWindowAction 1001", "ReadoutFlip AsiReadoutToggle", "event 65883",
// or "no action".
std::string area_action(const host::Gauge& gauge, const frame::MouseArea& area);
// What an event does to the variables, or empty ("altimeter setting up").
std::string event_name(std::uint32_t event);

}  // namespace serve
