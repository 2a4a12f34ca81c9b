// jsbsim_fixture.h - what the flight model's tests share: the c172p's
// engine start and take-off on Monterey's runway 28L, and reading a file
// whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace jsbsim_fixture {

// Monterey, runway 28L; standard air, so that the altimeter at 29.92 reads
// the pressure altitude. The engine started, full power, a climb to 1,500
// ft; a test adds what it flies after and the end.
inline constexpr const char* kMontereyTakeOff = R"(panelhost-scenario 1
aircraft c172p
variation 14
qnh 29.92
temperature 15
start 36.58306 -121.83275 165 279.6
at 0 master on ; altimeter 29.92
at 1 starter on
at 4 starter off ; rpm 1000 over 1
at 6 rpm 2700 over 3 ; altitude 1500 rate 800
)";

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace jsbsim_fixture
