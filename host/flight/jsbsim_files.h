// jsbsim_files.h - panelhost's own JSBSim system files (host/flight/jsbsim/),
// compiled in by CMake, so that the run tree needs nothing of panelhost's
// on disk.
#pragma once

#include <string_view>

namespace flight {

std::string_view jsbsim_autopilot_xml();
std::string_view jsbsim_simulator_properties_xml();
std::string_view jsbsim_pilot_xml();

}  // namespace flight
