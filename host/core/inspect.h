// inspect.h - what a gauge of a module is, found through the host alone:
// its size, its mouse areas and what each does, the windows and events its
// clicks reach, the variables it reads and the failure keys it lists. Used
// by `panelhost list` and the gauge pages.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

// One clickable area, its box in gauge pixels from the top left.
struct AreaFacts {
    int x = 0, y = 0, width = 0, height = 0;
    std::int32_t cursor = 0;
    std::uint32_t help_id = 0;  // the innermost parent's: the area's tooltip
    bool repeats = false;  // repeats while the button is held
    std::string action;  // the overlay's words: "ZoomWindowAction 1001", "event 65883"
    std::uint32_t event = 0;  // the event it names, or 0
    std::vector<std::uint32_t> windows;  // idents a click toggled
    std::vector<std::uint32_t> events_fired;  // events a click fired
};

// One element that lists a failure key, and the action it takes.
struct FailureUse {
    std::uint32_t key = 0;
    std::uint32_t action = 0;
    int element = 0;  // index in the walk, parents before children
    std::uint32_t kind = 0;  // frame::ElementKind
    std::int32_t bitmap = 0;
    std::vector<std::uint32_t> tokens;  // the element's own variables
};

// A variable the gauge reads: bound to elements, or looked up by a
// callback.
struct TokenUse {
    std::uint32_t token = 0;
    std::set<std::uint32_t> kinds;  // kinds of the elements it is bound to
    bool looked_up = false;
};

inline constexpr std::int32_t kServicesTried = 32;

struct GaugeFacts {
    std::string name;
    std::string title;  // what the instrument is, or empty for a gauge the host does not know
    std::uint32_t size_mm = 0;
    int width = 0, height = 0;  // background pixels
    bool has_callback = false;
    // Events its gauge callback fires, by the service number it was called
    // with (services 0 to kServicesTried - 1 are tried).
    std::map<std::int32_t, std::vector<std::uint32_t>> callback_events;
    int element_count = 0;
    std::vector<AreaFacts> areas;
    std::set<std::uint32_t> windows;  // all its areas toggle
    std::set<std::uint32_t> events;  // all its areas fire
    std::vector<TokenUse> tokens;  // by token number
    std::vector<FailureUse> failures;  // by key, then element
};

// The gauges of a module file, in the order of its gauge table. Each gauge
// is looked at on a host of its own: placed, walked, every area clicked
// once at a point that hits it, and walked again. Throws HostError.
std::vector<GaugeFacts> inspect_module(const std::string& path, const std::string& resources = "");

// The instrument a gauge name of the three modules stands for
// ("vertical speed indicator"), or empty.
std::string gauge_title(const std::string& gauge);

// A cursor's name ("up arrow", "down arrow", "hand", "none").
std::string cursor_name(std::int32_t cursor);

// An element kind's name ("needle", "string", ...).
std::string element_kind_name(std::uint32_t kind);

}  // namespace host
