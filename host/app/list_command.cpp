// list_command.cpp - `panelhost list MODULE [--json]`: the gauges a module
// holds, in the order of its gauge table: name, size, what the instrument
// is and the window idents its zoom areas toggle (found by clicking each
// area on a host of its own). MODULE is a file, or a module's name looked
// up in the module folders as a panel's gauge line is.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "inspect.h"
#include "json.h"
#include "module_finder.h"
#include "options.h"
#include "panel_command.h"
#include "steps.h"
#include "terminal.h"

namespace app {

namespace {

namespace hp = host::panel;

std::string join(const std::set<std::uint32_t>& numbers, const char* separator) {
    std::string out;
    for (std::uint32_t n : numbers) out += (out.empty() ? "" : separator) + std::to_string(n);
    return out;
}

}  // namespace

int list_command(const std::vector<std::string>& args) {
    std::string module, resources;
    std::vector<std::string> folders;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto operand = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw host::UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--json") {
            json = true;
        } else if (a == "--modules") {
            folders.push_back(operand());
        } else if (a == "--resources") {
            resources = operand();
        } else if (!a.empty() && a[0] != '-' && module.empty()) {
            module = a;
        } else {
            throw host::UsageError("unknown argument: " + a);
        }
    }
    if (module.empty()) throw host::UsageError("list needs a module: a file, or a name such as Kestrum");

    std::error_code ec;
    std::string path = module;
    if (!std::filesystem::is_regular_file(module, ec)) {
        folders.push_back(default_module_dir());
        hp::ModuleLookup found = hp::find_module(folders, module);
        if (found.kind != hp::ModuleKind::kModule)
            throw host::UsageError(module + ": no such module file, nor " + found.name + " in the module folders");
        path = found.path;
    }
    if (resources.empty()) resources = resources_beside(path);
    std::vector<host::GaugeFacts> gauges = host::inspect_module(path, resources);

    std::string out;
    std::string file = std::filesystem::path(path).filename().string();
    if (json) {
        out = "{\"module\":" + host::json_string(file) + ",\"path\":" + host::json_string(path) + ",\"gauges\":[";
        for (std::size_t i = 0; i < gauges.size(); ++i) {
            const host::GaugeFacts& g = gauges[i];
            out += std::string(i ? "," : "") + "{\"name\":" + host::json_string(g.name) +
                   ",\"size_mm\":" + std::to_string(g.size_mm) + ",\"width\":" + std::to_string(g.width) +
                   ",\"height\":" + std::to_string(g.height) + ",\"title\":" + host::json_string(g.title) +
                   ",\"windows\":[" + join(g.windows, ",") + "]}";
        }
        out += "]}\n";
    } else {
        out = host::printable(file) + ": " + std::to_string(gauges.size()) + (gauges.size() == 1 ? " gauge\n" : " gauges\n");
        for (const host::GaugeFacts& g : gauges) {
            char line[160];
            std::snprintf(line, sizeof line, "  %-12s %4u mm  %4d x %-4d ", host::printable(g.name).c_str(), g.size_mm,
                          g.width, g.height);
            out += line;
            out += g.title.empty() ? "-" : g.title;
            if (!g.windows.empty()) out += "  (windows " + join(g.windows, ", ") + ")";
            out += "\n";
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace app
