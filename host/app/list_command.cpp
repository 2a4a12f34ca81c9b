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
#include "utf8.h"

namespace app {

namespace {

namespace hp = host::panel;

std::string join(const std::set<std::uint32_t>& numbers, const char* separator) {
    std::string out;
    for (std::uint32_t n : numbers) out += (out.empty() ? "" : separator) + std::to_string(n);
    return out;
}

}  // namespace

const host::CommandSpec& list_command_spec() {
    static const host::CommandSpec kList{
        "list", "MODULE [OPTION]...", "MODULE",
        {{"--json", "", "the list as one JSON object"},
         {"--modules", "DIR", "a folder the module is looked for in, by name", true},
         {"--resources", "DIR", "the native modules' bitmaps (DIR/<module>/<id>.bmp)"}},
        ""};
    return kList;
}

int list_command(const std::vector<std::string>& args) {
    std::string module, resources;
    std::vector<std::string> folders;
    bool json = false;
    for (const host::Argument& a : host::read_arguments(args, list_command_spec())) {
        std::string_view flag = a.option ? a.option->name : "";
        if (!a.option) module = a.value;
        else if (flag == "--json") json = true;
        else if (flag == "--modules") folders.push_back(a.value);
        else resources = a.value;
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
        out = host::shown_text(file) + ": " + std::to_string(gauges.size()) + (gauges.size() == 1 ? " gauge\n" : " gauges\n");
        for (const host::GaugeFacts& g : gauges) {
            char line[160];
            std::snprintf(line, sizeof line, "  %-12s %4u mm  %4d x %-4d ", host::shown_text(g.name).c_str(), g.size_mm,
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
