// recording.h - a flight.csv read back as a flight's source: the variables
// of each row written at its time, so that a flight recorded from a live
// feed (serve --record) plays again in render, run and serve, given as
// their --scenario.
//
// A recording is recognised by its first line, the header flight.csv
// starts with; its columns are found by name, so a run's flight.csv (with
// the aircraft's columns after the variables) plays too. Between two rows
// the earlier one holds: the numbers are shown as they were recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "variables.h"

namespace flight {

// Recordings may be far larger than a scenario: an hour is about 30 MB.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{512} << 20;

struct Recording {
    std::vector<std::uint32_t> tokens;  // the variables' columns found, in order
    std::vector<double> times;          // a row's time, rising
    std::vector<double> values;         // row after row, tokens.size() a row; NaN where empty
};

// Whether a file's text is a flight.csv rather than a scenario.
bool is_recording(std::string_view text);
// Reads flight.csv's text; throws ScenarioError naming the file and line.
Recording parse_recording(std::string_view text, const std::string& name);
// Writes the variables of the last row at or before t (the first row
// before it), each in its form; an empty cell leaves its variable be.
void write_recorded(const Recording& r, double t, host::VariableStore& store);

}  // namespace flight
