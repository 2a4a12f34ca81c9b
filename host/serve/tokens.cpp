// tokens.cpp - see tokens.h.
#include "tokens.h"

namespace serve {

namespace {

using host::Form;

constexpr TokenInfo kTokens[] = {
    {3, Form::kFloat64, "clock hours, local time", "h", "Clock", 0, 23},
    {4, Form::kFloat64, "clock minutes", "min", "Clock", 0, 59},
    {5, Form::kFloat64, "clock seconds", "s", "Clock", 0, 59},
    {22, Form::kFloat64, "ADF card setting", "deg", "Adf", 0, 360},
    {31, Form::kFloat64, "NAV1 DME slant distance (-1: no reply)", "nm", "DME", -1, 200},
    {32, Form::kFloat64, "NAV1 DME ground speed (-1: no reply)", "kt", "DME", -1, 300},
    {35, Form::kFloat64, "NAV2 DME slant distance (-1: no reply)", "nm", "DME", -1, 200},
    {36, Form::kFloat64, "NAV2 DME ground speed (-1: no reply)", "kt", "DME", -1, 300},
    {39, Form::kFloat64, "ADF bearing from the nose (90: no signal)", "deg", "Adf", 0, 360},
    {40, Form::kFloat64, "NAV1 deviation for the HSI bar, full scale 80.6, right of course positive", "units", "hsi", -100, 100},
    {43, Form::kInt32, "NAV1 TO/FROM: 0 neither, 1 TO, 2 FROM", "", "hsi Vor1", 0, 2},
    {44, Form::kFloat64, "NAV1 glideslope received: 1, else 0", "", "hsi Vor1", 0, 1},
    {45, Form::kFloat64, "NAV1 course (HSI knob and readout)", "deg", "hsi", 0, 360},
    {50, Form::kFloat64, "NAV2 deviation, full scale 127, course to the right positive", "units", "Vor2", -127, 127},
    {52, Form::kUint16, "NAV2 TO/FROM: 0 neither, 1 TO, 2 FROM", "", "Vor2", 0, 2},
    {54, Form::kFloat64, "NAV2 course", "deg", "Vor2", 0, 360},
    {61, Form::kFloat64, "indicated airspeed", "kt", "Asi", 0, 220},
    {65, Form::kFloat64, "vertical speed (0.769 of it is ft/min)", "1/256 m/s", "Vsi", -3000, 3000},
    {69, Form::kFloat64, "ball displacement, right positive, 115 at the tube's end", "units", "Turn", -130, 130},
    {70, Form::kFloat64, "turn rate, right positive, 546 standard rate", "units", "Turn", -1200, 1200},
    {74, Form::kFloat64, "indicated altitude", "ft", "Altimetro Altimetro2", -1000, 20000},
    {76, Form::kFloat64, "altimeter setting", "inHg", "Altimetro Altimetro2", 28.1, 31.5},
    {84, Form::kFloat64, "heading, magnetic", "deg", "hsi", 0, 360},
    {107, Form::kFloat64, "heading bug (HSI knob and readout)", "deg", "hsi", 0, 360},
    {137, Form::kFloat64, "fuel flow", "US gal/h", "Man", 0, 30},
    {279, Form::kInt32, "turn coordinator flag: 1 while the gyro has no power", "", "Turn", 0, 1},
    {335, Form::kFloat64, "clock temperature unit: 0 Fahrenheit, 1 Celsius", "", "Clock", 0, 1},
    {350, Form::kFloat64, "outside air temperature", "deg C / 256", "Clock", -0.2, 0.2},
    {390, Form::kFloat64, "engine speed", "rpm", "Rpm", 0, 3500},
    {391, Form::kFloat64, "manifold pressure (70.7262 to the inHg)", "lb/ft2", "Man", 0, 2500},
    {607, Form::kFloat64, "engine running time", "s", "Rpm", 0, 36000000},
    {752, Form::kFloat64, "bus voltage", "V", "Clock", 0, 32},
    {831, Form::kFloat64, "NAV1 signal: 1 received, -1 none", "", "hsi", -1, 1},
    {848, Form::kFloat64, "NAV1 receiver without power: 1, working: 0", "", "hsi Vor1", 0, 1},
    {849, Form::kFloat64, "NAV1 deviation, full scale 1, course to the right positive", "", "Vor1", -1, 1},
    {850, Form::kFloat64, "NAV1 glideslope deviation, full scale 1, above the path positive", "", "hsi Vor1", -1, 1},
    {854, Form::kFloat64, "NAV1 course (CDI card, HSI course pointer)", "deg", "hsi Vor1", 0, 360},
    {855, Form::kFloat64, "heading bug", "deg", "hsi", 0, 360},
};

}  // namespace

std::span<const TokenInfo> token_table() { return kTokens; }

const TokenInfo* find_token(std::uint32_t token) {
    for (const TokenInfo& t : kTokens)
        if (t.token == token) return &t;
    return nullptr;
}

}  // namespace serve
