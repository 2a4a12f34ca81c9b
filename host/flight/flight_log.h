// flight_log.h - the flight's numbers as data: flight.csv beside a run's
// frames, one row a step of the timeline. Its columns are the time, every
// variable the gauges read (in docs/host.md's units, named by token), what
// the radios received, and the aircraft's own state (for the flight model:
// position, attitude, airspeeds, engine, controls).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "files.h"
#include "timeline.h"

namespace flight {

class FlightLog {
public:
    // Opens `path`'s temporary sibling (as every output is written:
    // host::AtomicFile); finish() puts it in place. Throws host::FileError.
    explicit FlightLog(const std::string& path);
    ~FlightLog();
    FlightLog(const FlightLog&) = delete;
    FlightLog& operator=(const FlightLog&) = delete;

    // One row: the timeline's state now.
    void row(const Timeline& timeline, const host::VariableStore& store);
    // One row of a source whose aircraft panelhost does not know (a live
    // feed): the time and the variables alone. A log takes rows of one
    // kind only.
    void row(double time, const host::VariableStore& store);
    // Puts what is written so far on the disk, in the temporary file.
    void flush();
    void finish();
    bool finished() const { return finished_; }

private:
    host::AtomicFile out_;
    std::FILE* file_ = nullptr;
    bool header_ = false;
    bool finished_ = false;
};

// The gauge variables of a row, in column order: token and column name.
struct LoggedVariable {
    std::uint32_t token;
    const char* name;
};
extern const LoggedVariable kLoggedVariables[];
extern const std::size_t kLoggedVariableCount;

}  // namespace flight
