// config_file.cpp - reading a panel.cfg from disk (see config.h): a bounded
// read of a regular file, and [fltsim] alias= followed to the panel it
// names, among the aircraft folders beside this one.
#include "config.h"

#include <filesystem>
#include <set>

#include "files.h"
#include "module_finder.h"

namespace host::panel {

namespace fs = std::filesystem;

namespace {

// An alias may name a panel that is itself an alias, this many times.
constexpr int kMaxAliasDepth = 8;

PanelConfig unreadable(const std::string& path, std::string message) {
    PanelConfig config;
    config.path = path;
    config.diagnostics.push_back({path, 0, std::move(message), false});
    return config;
}

PanelConfig read_one(const std::string& path) {
    std::string problem;
    auto text = read_file(path, kMaxTextFileBytes, problem);
    if (!text) {
        // The diagnostic names the file itself: keep only the reason.
        if (problem.rfind(path + ": ", 0) == 0) problem.erase(0, path.size() + 2);
        return unreadable(path, problem);
    }
    return parse_panel_config(*text, path);
}

}  // namespace

PanelConfig read_panel_config(const std::string& path) {
    PanelConfig config = read_one(path);
    std::set<std::string> seen{fs::weakly_canonical(path).string()};
    std::vector<Diagnostic> earlier;
    for (int depth = 0; !config.alias.empty(); ++depth) {
        // alias=NAME\panel is read among the aircraft folders: the
        // simulator's Aircraft folder, or the folder two above this file.
        SimulatorTree tree = simulator_tree(config.path);
        std::string base = !tree.aircraft.empty() ? tree.aircraft
                                                  : fs::absolute(config.path).parent_path().parent_path().parent_path().string();
        std::string target = find_in_folder(base, config.alias + "/panel.cfg");
        Diagnostic at{config.path, config.alias_line, "", false};
        earlier.insert(earlier.end(), config.diagnostics.begin(), config.diagnostics.end());
        if (target.empty()) {
            at.message = "alias=" + shown(config.alias) + " names no panel.cfg in " + base +
                         ": the simulator finds aliased panels there; correct the folder name";
        } else if (depth >= kMaxAliasDepth || !seen.insert(fs::weakly_canonical(target).string()).second) {
            at.message = "alias=" + shown(config.alias) + " leads back to a panel already read: the aliases form a loop";
            target.clear();
        }
        if (target.empty()) {
            earlier.push_back(at);
            config.windows.clear();
            config.alias.clear();
            break;
        }
        at.message = "the panel is read from " + target + " (alias=)";
        at.warning = at.note = true;
        earlier.push_back(at);
        config = read_one(target);
    }
    earlier.insert(earlier.end(), config.diagnostics.begin(), config.diagnostics.end());
    config.diagnostics = std::move(earlier);
    return config;
}

}  // namespace host::panel
