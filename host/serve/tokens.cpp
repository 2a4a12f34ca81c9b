// tokens.cpp - see tokens.h.
#include "tokens.h"

namespace serve {

namespace {

using host::Form;

// One row per token, in rising order of token number with no number repeated; each row opens with
// the token's number, which find_token matches on. The rows hold a host::Form, which is kFloat64
// for most of them but kInt32 for tokens 43 and 279 and kUint16 for token 52, so a reader of a
// token's value must go by the row's form rather than assume a double. The 38 rows are the only
// tokens these functions know.
constexpr TokenInfo kTokens[] = {
    {3, Form::kFloat64, "clock hours, local time", "h", "Clock", 0, 23},
    {4, Form::kFloat64, "clock minutes", "min", "Clock", 0, 59},
    {5, Form::kFloat64, "clock seconds", "s", "Clock", 0, 59},
    {22, Form::kFloat64, "ADF card: the heading at the card's top", "deg", "Adf", 0, 360},
    {31, Form::kFloat64, "DME distance on NAV1, slant; -1 while the DME has no reply", "nm", "DME", -1, 200},
    {32, Form::kFloat64, "DME ground speed on NAV1; -1 while the DME has no reply", "kt", "DME", -1, 300},
    {35, Form::kFloat64, "DME distance on NAV2, slant; -1 while the DME has no reply", "nm", "DME", -1, 200},
    {36, Form::kFloat64, "DME ground speed on NAV2; -1 while the DME has no reply", "kt", "DME", -1, 300},
    {39, Form::kFloat64, "ADF needle: the station's bearing from the nose; 90 without a signal", "deg", "Adf", 0, 360},
    {40, Form::kFloat64, "HSI course bar: positive when the course lies to the right; 80.6 is full scale", "units", "hsi", -100, 100},
    {43, Form::kInt32, "NAV1 TO/FROM: 0 neither, 1 TO, 2 FROM", "", "hsi Vor1", 0, 2},
    {44, Form::kFloat64, "NAV1 glideslope signal: 1 received, 0 none", "", "hsi Vor1", 0, 1},
    {45, Form::kFloat64, "NAV1 course as the HSI's knob and readout set it", "deg", "hsi", 0, 360},
    {50, Form::kFloat64, "NAV 2 needle: positive when the course lies to the right; 127 is full scale", "units", "Vor2", -127, 127},
    {52, Form::kUint16, "NAV2 TO/FROM: 0 neither, 1 TO, 2 FROM", "", "Vor2", 0, 2},
    {54, Form::kFloat64, "NAV2 course", "deg", "Vor2", 0, 360},
    {61, Form::kFloat64, "indicated airspeed", "kt", "Asi", 0, 220},
    {65, Form::kFloat64, "vertical speed, climbing positive; 100 ft/min is 130", "1/256 m/s", "Vsi", -3000, 3000},
    {69, Form::kFloat64, "turn coordinator's ball: positive right of centre; 115 is the tube's end", "units", "Turn", -130, 130},
    {70, Form::kFloat64, "turn rate, positive turning right; 546 is a standard-rate turn (360° in 2 minutes)", "units", "Turn", -1200, 1200},
    {74, Form::kFloat64, "indicated altitude", "ft", "Altimetro Altimetro2", -1000, 20000},
    {76, Form::kFloat64, "altimeter setting", "inHg", "Altimetro Altimetro2", 28.1, 31.5},
    {84, Form::kFloat64, "heading, magnetic", "deg", "hsi", 0, 360},
    {107, Form::kFloat64, "heading bug as the HSI's knob and readout set it", "deg", "hsi", 0, 360},
    {137, Form::kFloat64, "fuel flow", "US gal/h", "Man", 0, 30},
    {279, Form::kInt32, "turn coordinator flag: 1 while the gyro has no power", "", "Turn", 0, 1},
    {335, Form::kFloat64, "clock temperature unit: 0 Fahrenheit, 1 Celsius", "", "Clock", 0, 1},
    {350, Form::kFloat64, "outside air temperature; 1 is 256 °C, so 20 °C is 0.078", "256 °C", "Clock", -0.2, 0.2},
    {390, Form::kFloat64, "engine speed", "rpm", "Rpm", 0, 3500},
    {391, Form::kFloat64, "manifold pressure; 1 inHg is 70.73, so 30 inHg is 2122", "lb/ft²", "Man", 0, 2500},
    {607, Form::kFloat64, "engine running time (the hour meter)", "s", "Rpm", 0, 36000000},
    {752, Form::kFloat64, "bus voltage", "V", "Clock", 0, 32},
    {831, Form::kFloat64, "NAV1 signal: 1 received, -1 none", "", "hsi", -1, 1},
    {848, Form::kFloat64, "NAV1 receiver: 1 without power (the NAV flag shows), 0 working", "", "hsi Vor1", 0, 1},
    {849, Form::kFloat64, "NAV 1 needle: positive when the course lies to the right; 1 is full scale", "", "Vor1", -1, 1},
    {850, Form::kFloat64, "glideslope needle: positive when the aircraft is above the path; 1 is full scale", "", "hsi Vor1", -1, 1},
    {854, Form::kFloat64, "NAV1 course as NAV 1's card and the HSI's course pointer show it", "deg", "hsi Vor1", 0, 360},
    {855, Form::kFloat64, "heading bug", "deg", "hsi", 0, 360},
};

}  // namespace

// The span views the static constexpr array, so it stays valid for the whole run and cannot be
// used to change a row; it also gives the rows in the table's order, rising by token number.
std::span<const TokenInfo> token_table() { return kTokens; }

// Finds a token's row by a linear scan over the 38 rows, so a lookup costs at most 38 comparisons.
// The pointer it returns is into the static table, so it never dangles and may be kept.
const TokenInfo* find_token(std::uint32_t token) {
    // The scan does not use the table's sorted order, and since no number repeats, the first row
    // that matches is the only one.
    for (const TokenInfo& t : kTokens)
        if (t.token == token) return &t;
    // No row has this number, so callers must check for null before reading a row, for example for
    // token 6, which the table leaves out between 5 and 22.
    return nullptr;
}

}  // namespace serve
