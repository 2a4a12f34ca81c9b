// panel_config.cpp - fuzzes the panel.cfg reader: any bytes give a
// configuration and one-line diagnostics, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    host::panel::PanelConfig config = host::panel::parse_panel_config(text, "fuzz.cfg");
    for (const host::panel::Diagnostic& d : config.diagnostics) {
        std::string line = d.text();
        if (line.find('\n') != std::string::npos) std::abort();  // one problem, one line
    }
    return 0;
}
