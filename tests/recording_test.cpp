// A flight.csv played back as a flight: what a fed flight recorded comes
// back in the variables, in their forms, row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "flight_log.h"
#include "instruments.h"
#include "recording.h"
#include "scenario.h"

namespace {

using namespace flight;

TEST(Recording, WhatServeRecordsPlaysBackInTheVariablesForms) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("recording_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string csv = (dir / "flight.csv").string();
    {
        FlightLog log(csv);
        host::VariableStore store;
        for (int i = 0; i < 3; ++i) {
            store.set_f64(token::kAirspeed, 100 + i + 0.125);
            store.set_i32(token::kNav1ToFrom, i);
            store.set_u16(token::kNav2ToFrom, static_cast<std::uint16_t>(2 - i));
            store.set_f64(token::kNav1Distance, i == 1 ? NAN : 12.5);
            log.row(i * 0.5, store);
        }
        log.finish();
    }
    Scenario s = read_scenario(csv);
    ASSERT_TRUE(s.recording);
    EXPECT_DOUBLE_EQ(s.end, 1.0);
    host::VariableStore back;
    struct Case {
        double t, airspeed, to_from1, to_from2, dme;
    } cases[] = {
        {0, 100.125, 0, 2, 12.5},
        {0.49, 100.125, 0, 2, 12.5},  // between rows the earlier holds
        {0.5, 101.125, 1, 1, 12.5},   // an empty cell leaves its variable be
        {7, 102.125, 2, 0, 12.5},
    };
    for (const Case& c : cases) {
        write_recorded(*s.recording, c.t, back);
        EXPECT_DOUBLE_EQ(back.number(token::kAirspeed), c.airspeed) << c.t;
        EXPECT_EQ(back.get(token::kNav1ToFrom).form, host::Form::kInt32);
        EXPECT_EQ(back.number(token::kNav1ToFrom), c.to_from1) << c.t;
        EXPECT_EQ(back.get(token::kNav2ToFrom).form, host::Form::kUint16);
        EXPECT_EQ(back.number(token::kNav2ToFrom), c.to_from2) << c.t;
        EXPECT_DOUBLE_EQ(back.number(token::kNav1Distance), c.dme) << c.t;
    }
    std::filesystem::remove_all(dir);
}

TEST(Recording, ARunsFlightCsvPlaysByItsColumnsNames) {
    // Columns in another order, and columns of the aircraft, are fine.
    Recording r = parse_recording("\"time (s)\",\"latitude (deg)\",\"390 engine (rpm)\",\"61 airspeed (kt)\"\n"
                                  "0,36.5,2300,90\r\n0.25,36.6,2310,91\n",
                                  "f.csv");
    host::VariableStore store;
    write_recorded(r, 0.3, store);
    EXPECT_EQ(store.number(token::kRpm), 2310);
    EXPECT_EQ(store.number(token::kAirspeed), 91);
}

TEST(Recording, RefusesWhatIsNoRecordingWithItsLine) {
    const std::string head = "\"time (s)\",\"61 airspeed (kt)\"\n";
    struct Case {
        std::string text, problem;
    } cases[] = {
        {"\"time (s)\",\"x\"\n0,1\n", "f.csv:1: no column of a variable"},
        {head, "no rows"},
        {head + "0,1\n0,2\n", "f.csv:3: the time 0 does not come after"},
        {head + "x,1\n", "f.csv:2: the time 'x' is not a time"},
        {head + "-1,1\n", "is not a time"},
        {head + "0,1,2\n", "f.csv:2: more cells than the header's 2"},
        {head + "0\n", "f.csv:2: 1 cells, not the header's 2"},
        {head + "0,fast\n", "'fast' is not a number"},
        {head + "0,inf\n", "'inf' is not a number"},
    };
    for (const Case& c : cases) {
        try {
            parse_recording(c.text, "f.csv");
            ADD_FAILURE() << c.text;
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
}

}  // namespace
