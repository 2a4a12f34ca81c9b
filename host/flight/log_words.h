// log_words.h - how the flight's log says what the pilot did: each command
// of a scenario as a line a pilot reads ("engine to 2700 rpm over 4 s",
// "turn right to heading 100", "NAV1 course set to 060").
#pragma once

#include <string>

#include "scenario.h"

namespace flight {

// A command in words. `altitude_ft` and `on_ground` are the aircraft's at
// the moment, which tell a climb from a descent and a take-off. Tuning,
// clicks and knob events are worded where they run (they depend on what
// they meet), the others here.
std::string command_words(const Command& c, double altitude_ft, bool on_ground);

// The radio or instrument a failure key stands for ("NAV1 receiver"), whose
// signal the flight takes away while it is active, or null for a key that
// acts only through the gauges' failure actions.
const char* failure_unit(std::uint32_t key);

// A failure key's name as a designer knows it: the unit's for a key that
// stands for one, else what the gauges' failure actions on it amount to
// ("pitot-static system"); null for a key no gauge of this project uses.
const char* failure_name(std::uint32_t key);

// A failure made active or repaired, in words: "NAV1 receiver failed
// (failure 14)", "pitot-static system repaired (failure 3)"; "failure 9 on"
// for a key without a name.
std::string failure_words(std::uint32_t key, bool failed);

// A receiver's name: "NAV1", "NAV2", "ADF".
std::string radio_name(Radio radio);

}  // namespace flight
