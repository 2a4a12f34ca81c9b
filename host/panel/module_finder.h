// module_finder.h - finding the file of `File!Gauge` as the simulator does:
// in an ordered list of folders (the panel's own, then the module folders),
// the path as written with backslashes or slashes, `..` and folders, in any
// letter case, and never outside those folders: a panel file must not be
// able to make panelhost load a library from anywhere on the machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::panel {

// What a gauge's module path leads to.
enum class ModuleKind {
    kModule,  // a module file of this build's kind: loadable
    kNotFound,  // nothing under that name in any folder
    kOtherBuild,  // only the other build's module (.gau natively, .so under win32)
    kXmlGauge,  // a folder of that name: the simulator's XML gauges
    kCabinet,  // a .cab of that name: packed XML gauges
    kOutside,  // the path reaches outside every folder: nothing is looked at
};

struct ModuleLookup {
    ModuleKind kind = ModuleKind::kNotFound;
    // The file or folder found; a module's resolved (no symbolic link in
    // it), or for kOutside the link that leads out, if one did.
    std::string path;
    std::string name;  // the file looked for, as the diagnostics name it ("Foo.gau")
};

// Module files carry this build's extension; a name written with a dot
// ("Some.Name.v1") still gets it, as the simulator adds ".gau" to any name.
inline constexpr const char* kModuleExtension =
#if defined(_WIN32)
    ".gau";
#else
    ".so";
#endif
// The other build's extension, named when only that file is found.
inline constexpr const char* kOtherModuleExtension =
#if defined(_WIN32)
    ".so";
#else
    ".gau";
#endif

// Deeper paths than this are not looked up: no file system holds them
// within a path length a program can open.
inline constexpr std::size_t kMaxPathComponents = 256;

// Looks `written` up in each folder in order; the first folder that holds
// it wins. Linear in the length of `written`.
ModuleLookup find_module(const std::vector<std::string>& folders, std::string_view written);

// A file named in a panel (a background bitmap) in `folder`, in any letter
// case, with backslashes; empty when it is not there or lies outside, by
// its text or, through a symbolic link, once resolved (`outside` then set).
std::string find_in_folder(const std::string& folder, std::string_view written, bool* outside = nullptr);

// Whether `path` lies inside `folder` once both are resolved (symbolic
// links followed, `..` taken): the folder rule is kept on what would be
// opened, not on the text that names it.
bool resolved_inside(const std::string& path, const std::string& folder);

// The simulator's own folders when a panel lies in its aircraft tree
// (.../Aircraft/NAME/panel*/panel.cfg): its Gauges folder and its Aircraft
// folder, found in any letter case; empty strings otherwise.
struct SimulatorTree {
    std::string gauges;
    std::string aircraft;
};
SimulatorTree simulator_tree(const std::string& panel_path);

}  // namespace host::panel
