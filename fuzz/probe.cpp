// probe.cpp - fuzzes probe's command line and its steps on every gauge of
// the three modules, then draws the gauge: whatever values, clicks,
// failures and services the steps give, no callback or drawing may crash or
// convert out of range, and no drawing may leave Cairo in an error state.
//
// Input: the first byte picks the gauge; the rest, split at newlines, is
// the command line after `probe --module FILE --gauge NAME`.
#include <cairo.h>
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render.h"
#include "steps.h"

namespace {

struct Target {
    const char* module;
    const char* gauge;
};
constexpr Target kGauges[] = {
    {"Kestrum", "Vsi"},  {"Kestrum", "Asi"},        {"Kestrum", "Rpm"},  {"Kestrum", "Man"}, {"Kestrum", "Altimetro"},
    {"Kestrum", "Altimetro2"}, {"Kestrum", "Turn"}, {"Kestrum", "hsi"},  {"Navrel", "Vor1"}, {"Navrel", "Vor2"},
    {"Navrel", "DME"},   {"Chronel", "Adf"},        {"Chronel", "Clock"},
};

std::string module_path(const char* module) { return std::string(GAUGE_DIR) + "/" + module + ".so"; }

}  // namespace

// Fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The modules stay mapped between inputs, so that each input's host loads
// them without the system loader's cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* m : {"Kestrum", "Navrel", "Chronel"})
        if (dlopen(module_path(m).c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Target& t = kGauges[data[0] % (sizeof kGauges / sizeof kGauges[0])];
    std::vector<std::string> args = {"--module", module_path(t.module), "--gauge", t.gauge, "--resources", RESOURCES_DIR};
    std::string arg;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    host::GaugeCommand cmd;
    try {
        cmd = host::parse_gauge_command(args, false);
    } catch (const host::UsageError&) {
        return 0;
    }
    // The steps are the input; the files are not: a --module in the input
    // must not load some other library.
    cmd.module = module_path(t.module);
    cmd.gauge = t.gauge;
    cmd.resources = RESOURCES_DIR;
    host::Host h;
    host::Gauge& gauge = h.place(h.load(cmd.module, cmd.resources), cmd.gauge);
    auto clicks = host::run_steps(h, gauge, cmd.steps);
    host::probe_json(h, gauge, clicks);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    host::draw_gauge(cr, gauge, 0, 0, 0.25);
    // Whatever an element held, the drawing ends in good order.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) __builtin_trap();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
