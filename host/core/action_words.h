// action_words.h - the words the overlay, the live page and the flight's log
// use for what a mouse area does and what a click or a knob event did, so
// that every place names an action the same way.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host.h"

namespace host {

// The label of a mouse function: its name and the window it toggles, as
// read from the module's symbol table ("ZoomWindowAction 1001",
// "ReadoutFlip AsiReadoutToggle", "DmePowerOn"), or "function" for a module
// without one.
std::string describe_routine(const std::string& demangled);

// A mouse area's action: its function's label, "event 65883", or
// "no action".
std::string area_action(const Gauge& gauge, const frame::MouseArea& area);

// The panel window a mouse area's function opens and closes, as the
// module's symbol table names it ("ZoomWindowAction 1001"); nothing for
// another function or a module without a symbol table.
std::optional<std::uint32_t> zoom_window(const Gauge& gauge, const frame::MouseArea& area);

// What an event does to the variables ("altimeter setting up 0.01 inHg"),
// or empty for an event without effect.
std::string event_name(std::uint32_t event);

// An event in words: "altimeter setting up 0.01 inHg (event 65883)", or
// "event 7" for one without effect.
std::string event_words(std::uint32_t event);

// A click on a gauge at its pixels, after it ran: "Asi (150, 200):
// ReadoutFlip AsiReadoutToggle", "Altimetro (40, 270): altimeter setting up
// 0.01 inHg (event 65883)", "Asi (3, 3): no action there", followed by the
// windows it opened or closed (", window 1001 opened"). `hit` is the match
// taken before the click, `windows_before` the host's windows then. With
// `panel_windows`, the idents the panel has a window for, a window it lacks
// is said to be missing (", no window 1001 in the panel to open").
std::string click_words(const Gauge& gauge, int x, int y, const MouseHit& hit,
                        const std::map<std::uint32_t, bool>& windows_before,
                        const std::map<std::uint32_t, bool>& windows_after,
                        const std::set<std::uint32_t>* panel_windows = nullptr);

}  // namespace host
