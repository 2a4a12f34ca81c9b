// serve_command.h - `panelhost serve` (serve_command.cpp).
#pragma once

#include <string>
#include <vector>

namespace serve {

int serve_command(const std::vector<std::string>& args);

}  // namespace serve
