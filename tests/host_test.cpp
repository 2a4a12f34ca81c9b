// The host's own rules on small fixtures: needle angles from calibration
// tables, mouse matching with nested parents, variable forms, and the
// probe's step reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "arguments.h"
#include "calibration.h"
#include "helpers.h"
#include "host.h"
#include "mouse.h"
#include "numbers.h"
#include "options.h"
#include "steps.h"
#include "utf8.h"

namespace {

// Quiet NaN and infinity shared by the cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes the rows by value, so table_angle writes its angles into a copy and the caller's rows stay
// as they were.
double angle(std::vector<frame::CalibrationPoint> rows, frame::Point pivot, double v) {
    return host::table_angle(rows.data(), static_cast<std::uint32_t>(rows.size()), pivot, v);
}

TEST(Calibration, InterpolatesOnTheClockwiseArc) {
    // Three o'clock, six o'clock, nine o'clock around (100, 100).
    std::vector<frame::CalibrationPoint> rows = {{200, 100, 0}, {100, 200, 10}, {0, 100, 20}};
    struct Case {
        double v, want;
    } cases[] = {
        {0, 0},     {5, 45},      {10, 90},     {15, 135},  {20, 180},
        {-5, 315},  {25, 225},    {kNaN, 0},    {kInf, 180}, {-kInf, 0},
    };
    // Angles run clockwise from three o'clock with y growing downward: 5 lies halfway between 0°
    // and 90°, giving 45. Past the ends the end row pairs extend: -5 gives 315 and 25 gives 225.
    // NaN takes the first row's angle, and each infinity the end row on its side instead of
    // extending.
    for (auto c : cases) EXPECT_NEAR(angle(rows, {100, 100}, c.v), c.want, 1e-9) << c.v;
    // The host writes each row's angle into the row.
    host::table_angle(rows.data(), 3, {100, 100}, 0);
    EXPECT_NEAR(rows[1].angle, 90, 1e-12);
}

TEST(Calibration, DecreasingTablesAndNearlyWholeTurns) {
    // Falling values run clockwise too.
    std::vector<frame::CalibrationPoint> falling = {{100, 0, 1}, {200, 100, -1}};
    // Row (100,0), straight above the pivot, is 270° and (200,100) is 360°; value 0, halfway from
    // 1 to -1, gives 315.
    EXPECT_NEAR(angle(falling, {100, 100}, 0), 315, 1e-9);
    EXPECT_NEAR(angle(falling, {100, 100}, 1), 270, 1e-9);
    // One turn less half a degree in one row pair: 500 of 999 points near the
    // bottom, not the top.
    std::vector<frame::CalibrationPoint> alt = {{156, 41, 0}, {155, 41, 999}};
    // (156,41) is dx 1, dy -115 from the pivot, about 270.498°; (155,41) is straight up, 270°.
    // Clockwise from the first to the second sweeps 360 - 0.498 = 359.502°, not the 0.498° back.
    double a0 = angle(alt, {155, 156}, 0);
    EXPECT_NEAR(a0, 270.498, 1e-3);
    EXPECT_NEAR(angle(alt, {155, 156}, 999), 270, 1e-9);
    double span = 360 - (a0 - 270);
    EXPECT_NEAR(angle(alt, {155, 156}, 500), std::fmod(a0 + span * 500 / 999, 360), 1e-9);
    // 500 is just over half of 999, about 179.9° past 270.498, near 90 at the bottom; 250 points
    // below the first row the needle turns back span * 250/999, about 89.97°, to about 180.53.
    EXPECT_NEAR(angle(alt, {155, 156}, 500), 90, 0.5);
    // Below the first row the needle goes on counter-clockwise.
    EXPECT_NEAR(angle(alt, {155, 156}, -250), a0 - span * 250 / 999, 1e-9);
}

// A list like a knob gauge's: a whole-gauge parent, a knob parent with two
// halves, then areas that belong again to the whole gauge.
std::int32_t FRAME_API area_a(std::int32_t, std::int32_t) { return 11; }
std::int32_t FRAME_API area_b(std::int32_t, std::int32_t) { return 22; }

// Field 6 carries the help id, 100 for the whole gauge and 200 for the knob parent. Children sit
// relative to their parent's corner, so record 2 covers x 200 to 229 and y 200 to 239 on the
// gauge.
const frame::MouseArea kList[] = {
    {frame::kMouseParent, 0, 0, 0, 0, -1, 100, 0, 0, nullptr, 0},
    {frame::kMouseParent, 200, 200, 60, 40, -1, 200, 0, 0, nullptr, 0},
    {frame::kMouseChild, 0, 0, 30, 40, 2, 0, 0x20200000, 65001, nullptr, 0},
    {frame::kMouseChild, 30, 0, 30, 40, 1, 0, 0x20200000, 65002, nullptr, 0},
    {frame::kMouseEndParent, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, 0},
    {frame::kMouseChild, 0, 0, 300, 100, 5, 0, 0x20000000, 0, area_a, 0},
    {frame::kMouseChild, 0, 120, 300, 50, 5, 0, 0x20000000, 0, area_b, 0},
    {frame::kMouseEndParent, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, 0},
    {frame::kMouseEnd, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, 0},
};

TEST(Mouse, NestedBoxesAndRecordsAfterAnEndOfParent) {
    struct Case {
        int x, y;
        int want;  // index of the record hit, or -1
        std::uint32_t help;
    } cases[] = {
        {10, 10, 5, 100},    {299, 99, 5, 100},  {300, 50, -1, 100}, {150, 110, -1, 100},
        {150, 120, 6, 100},  {205, 210, 2, 200}, {235, 210, 3, 200}, {259, 239, 3, 200},
        {260, 239, -1, 100}, {-1, 5, -1, 100},
    };
    for (auto c : cases) {
        // Boxes are half-open: (259,239) is the last pixel of record 3, and (260,239) falls
        // outside the knob parent, leaving the whole gauge's help 100. y 100 to 119 lies between
        // records 5 and 6 and hits nothing. Records 5 and 6 follow an end of parent yet still
        // count under the outer parent.
        host::MouseHit hit = host::match_mouse(kList, c.x, c.y);
        // The hit record becomes an index by pointer difference from the start of the list.
        int got = hit.area ? static_cast<int>(hit.area - kList) : -1;
        EXPECT_EQ(got, c.want) << c.x << "," << c.y;
        EXPECT_EQ(hit.help_id, c.help) << c.x << "," << c.y;
    }
    // A null list gives no area.
    EXPECT_EQ(host::match_mouse(nullptr, 1, 1).area, nullptr);
}

TEST(Variables, EachTokenKeepsItsForm) {
    host::VariableStore store;
    store.set_f64(65, -1.5);
    store.set_i32(279, -2);
    store.set_u16(52, 65535);
    frame::SourceVariable f{.token = 65}, i{.token = 279}, u{.token = 52}, none{.token = 0}, unset{.token = 9};
    // refresh copies each token's stored value into its SourceVariable in the stored form; token 0
    // and never-set token 9 get nothing.
    for (auto* v : {&f, &i, &u, &none, &unset}) store.refresh(*v);
    double d;
    std::memcpy(&d, f.value, 8);
    EXPECT_EQ(d, -1.5);
    std::int32_t n;
    std::memcpy(&n, i.value, 4);
    EXPECT_EQ(n, -2);
    // An INT32 fills only four of the eight value bytes; the other four must be zero.
    EXPECT_EQ(i.value[4] | i.value[5] | i.value[6] | i.value[7], 0);
    std::uint16_t w;
    std::memcpy(&w, u.value, 2);
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(store.number(52), 65535);
    EXPECT_EQ(store.number(279), -2);
    // The never-set token leaves every value byte zero.
    for (auto b : unset.value) EXPECT_EQ(b, 0);
    // The old value moves to the previous field.
    store.set_f64(65, 3.0);
    // refresh moves the value it last gave into previous before writing the new one, so previous
    // reads -1.5.
    store.refresh(f);
    std::memcpy(&d, f.previous, 8);
    EXPECT_EQ(d, -1.5);
}

TEST(Variables, APinHoldsItsValueInTheWritersForm) {
    host::VariableStore store;
    store.set_i32(43, 1);
    store.pin(61, 120);  // never set: pinned as a FLOAT64
    store.pin(43, -2.7);  // an integer token keeps its form, truncated
    store.pin(52, 70000);  // beyond 16 bits: held at the top
    store.pin(279, std::nan(""));
    struct Case {
        std::uint32_t token;
        host::Form form;
        double reads;
    } cases[] = {{61, host::Form::kFloat64, 120}, {43, host::Form::kInt32, -2}};
    // Only 61 and 43 are checked here; 52 and 279 are read after a write gives them a form.
    for (const Case& c : cases) {
        EXPECT_EQ(store.get(c.token).form, c.form) << c.token;
        EXPECT_EQ(store.number(c.token), c.reads) << c.token;
    }
    // Writers cannot move a pinned token; each write keeps its own form.
    store.set_f64(61, 80);
    store.set_i32(43, 2);
    store.set_u16(52, 1);
    store.set_i32(279, 5);
    // A pinned token ignores the written number but takes the write's form: 52 becomes UINT16 and
    // reads 65535, 70000 held at the top.
    EXPECT_EQ(store.number(61), 120);
    EXPECT_EQ(store.number(43), -2);
    EXPECT_EQ(store.get(52).form, host::Form::kUint16);
    EXPECT_EQ(store.number(52), 65535);
    // NaN has no integer: the 32-bit form takes the x86 conversion's result.
    EXPECT_EQ(store.number(279), frame::kTruncationInvalid);
    // After unpin the next write sets the value, and pins() no longer lists the token.
    store.unpin(61);
    store.set_f64(61, 80);
    EXPECT_EQ(store.number(61), 80);
    EXPECT_EQ(store.pins().count(61), 0u);
}

TEST(Steps, MalformedStepsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--gauge", "Vsi"}, "--module"},
        {{"--module", "m"}, "--gauge"},
        {{"--module", "m", "--gauge", "Vsi", "--set", "65"}, "TOKEN=VALUE"},
        {{"--module", "m", "--gauge", "Vsi", "--set", "x=1"}, "TOKEN 'x' is not a whole number"},
        {{"--module", "m", "--gauge", "Vsi", "--set", "0=1"}, "--set 0=1: TOKEN 0 is below 1"},
        {{"--module", "m", "--gauge", "Vsi", "--set", "1"}, "expected TOKEN=VALUE"},
        {{"--module", "m", "--gauge", "Vsi", "--set", "65="}, "no value"},
        {{"--module", "m", "--gauge", "Vsi", "--set", "65=1x"}, "not a number"},
        {{"--module", "m", "--gauge", "Vsi", "--set-int", "65=2147483648"}, "2147483648 is above 2147483647"},
        {{"--module", "m", "--gauge", "Vsi", "--set-int", "65=-2147483649"}, "-2147483649 is below -2147483648"},
        {{"--module", "m", "--gauge", "Vsi", "--set-int", "65=1.5"}, "1.5 is not a whole number from -2147483648"},
        {{"--module", "m", "--gauge", "Vsi", "--set-u16", "52=65536"}, "65536 is above 65535"},
        {{"--module", "m", "--gauge", "Vsi", "--fail", "0"}, "--fail 0: 0 is below 1"},
        {{"--module", "m", "--gauge", "Vsi", "--service", "x"}, "'x' is not a whole number"},
        {{"--module", "m", "--gauge", "Vsi", "--click", "150"}, "X,Y"},
        {{"--module", "m", "--gauge", "Vsi", "--click", "a,b"}, "'a' is not a whole number"},
        {{"--module", "m", "--gauge", "Vsi", "--click", "1,100001"}, "100001 is above 100000"},
        {{"--module", "m", "--gauge", "Vsi", "--service"}, "needs a value"},
        {{"--module", "m", "--gauge", "Vsi", "--bogus"}, "unknown argument"},
    };
    // Each case must throw UsageError with the phrase in its text; an accepted case counts as a
    // failure.
    for (auto& c : cases) {
        try {
            host::parse_gauge_command(c.args, false);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const host::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // --set reads nan and -inf as values, and the five steps keep the arguments' order.
    auto ok = host::parse_gauge_command({"--module", "m", "--gauge", "Vsi", "--set", "65=nan", "--set", "1=-inf",
                                         "--set-int", "279=-2", "--click", "150,100", "--frame"},
                                        false);
    ASSERT_EQ(ok.steps.size(), 5u);
    EXPECT_TRUE(std::isnan(ok.steps[0].value));
    EXPECT_EQ(ok.steps[1].value, -kInf);
    EXPECT_EQ(ok.steps[2].integer, -2);
    EXPECT_EQ(ok.steps[3].x, 150);
    // --frame takes no value and becomes a step of kind kFrame.
    EXPECT_EQ(ok.steps[4].kind, host::Step::kFrame);
}

}  // namespace

namespace {

// Text from files and command lines is shown as UTF-8 wherever it goes;
// what is not UTF-8, and every control character, is written out as \xNN,
// so that it can neither command a terminal nor break a page.
TEST(ShownText, UTF8StaysAndTheRestIsWrittenOut) {
    struct Case {
        std::string text;
        host::ShownText how;
        std::string shown;
    } cases[] = {
        {"plain title, caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9B\xA9", {}, "plain title, caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9B\xA9"},
        {"\x1B]0;owned\x07title", {}, "\\x1B]0;owned\\x07title"},
        {"a\nb\tc\rd\x7F", {}, "a\\x0Ab\\x09c\\x0Dd\\x7F"},
        {"a\nb\r", {.keep_lines = true}, "a\nb\\x0D"},
        {std::string("nul\0here", 8), {}, "nul\\x00here"},
        {"csi \xC2\x9B" "2J", {}, "csi \\xC2\\x9B2J"},
        {"back\\slash", {}, "back\\slash"},
        // Latin-1 bytes, a cut sequence, a stray continuation, an overlong
        // slash, a surrogate, a number past U+10FFFF.
        {"Caf\xE9 Z\xFCrich", {}, "Caf\\xE9 Z\\xFCrich"},
        {"cut \xC2", {}, "cut \\xC2"},
        {"\x80x\xE2\x82y", {}, "\\x80x\\xE2\\x82y"},
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", {}, "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", {.max_characters = 3}, "\xC3\xA9\xC3\xA9\xC3\xA9..."},
        {"\x01\x02\x03", {.max_characters = 3}, "\\x01\\x02\\x03"},
    };
    // Each byte written out is \x with two uppercase hex digits. C2 9B is valid UTF-8 for U+009B,
    // yet is written out byte by byte as a control character. keep_lines keeps the newline but
    // still writes out the carriage return. With max_characters 3, four é are cut to three plus
    // "...", while three control bytes, each written as four characters, are not cut, so the limit
    // counts source characters.
    for (const Case& c : cases) EXPECT_EQ(host::shown_text(c.text, c.how), c.shown) << c.shown;
}

// Every command reads its arguments one way: --name VALUE or --name=VALUE,
// a switch with no value, an option that does not repeat given once, '--'
// ending the options.
TEST(Arguments, OneWayForEveryCommand) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        app::Verb verb;
        const char* says;
    } refused[] = {
        {{"--out", "a", "--out=b"}, app::Verb::kRun, "--out is given twice (a, then b): give it once"},
        {{"--scenario=a", "--scenario=a"}, app::Verb::kServe, "--scenario is given twice"},
        {{"--allow-large", "--allow-large"}, app::Verb::kRun, "--allow-large is given twice: give it once"},
        {{"--allow-large=yes"}, app::Verb::kRun, "--allow-large takes no value"},
        {{"--fps"}, app::Verb::kRun, "--fps needs a value"},
        {{"--width", "800"}, app::Verb::kCheck, "unknown argument: --width ('panelhost check --help'"},
        {{"--width=800"}, app::Verb::kServe, "unknown argument: --width ("},
        {{"--at", "3"}, app::Verb::kRun, "unknown argument: --at"},
        {{"-x"}, app::Verb::kCheck, "unknown argument: -x"},
        {{"a.cfg", "b.cfg"}, app::Verb::kCheck, "unknown argument: b.cfg (one PANEL.cfg only)"},
        {{"--bad\x1B[2J"}, app::Verb::kCheck, "unknown argument: --bad\\x1B[2J"},
    };
    // Each refused list must throw UsageError holding the phrase; an escape character in an
    // unknown argument is written out as \x1B in the message.
    for (const Case& c : refused) {
        try {
            app::parse_options(c.args, c.verb);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const host::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The same options both ways, the repeating ones counting each time.
    for (const Args& args : {Args{"p.cfg", "--out", "o", "--fps", "2", "--fail", "5@1", "--fail", "6", "--modules", "m1",
                                  "--modules", "m2", "--allow-large"},
                             Args{"--out=o", "--fps=2", "--fail=5@1", "--fail=6", "--modules=m1", "--modules=m2",
                                  "--allow-large", "p.cfg"}}) {
        // Spaced and '=' forms must give the same Options; --fail and --modules repeat and keep
        // their order, the first failure being 5@1, so the second's key is 6.
        app::Options o = app::parse_options(args, app::Verb::kRun);
        EXPECT_EQ(o.panel, "p.cfg");
        EXPECT_EQ(o.out, "o");
        EXPECT_EQ(o.fps, 2);
        ASSERT_EQ(o.failures.size(), 2u);
        EXPECT_EQ(o.failures[1].key, 6u);
        EXPECT_EQ(o.modules, (std::vector<std::string>{"m1", "m2"}));
        EXPECT_TRUE(o.allow_large);
    }
    // A value is the next argument whatever it reads; after '--' every
    // argument is an operand; an '=' value may hold '=' and be empty.
    EXPECT_EQ(app::parse_options({"--out", "--fps"}, app::Verb::kRun).out, "--fps");
    EXPECT_EQ(app::parse_options({"--", "-odd.cfg"}, app::Verb::kCheck).panel, "-odd.cfg");
    // Only the first '=' separates name and value, so --pin receives 65=-1 and reads value -1.
    EXPECT_EQ(app::parse_options({"--pin=65=-1"}, app::Verb::kServe).pins.at(0).value, -1);
    EXPECT_EQ(app::parse_options({"--out="}, app::Verb::kRun).out, "");
    // Gauge commands take both forms too: --set=65=2 and --set 65=3 each become a set step, step 1
    // holding 3.
    auto steps = host::parse_gauge_command({"--module=m", "--gauge=Vsi", "--set=65=2", "--set", "65=3", "--frame"}, false);
    EXPECT_EQ(steps.module, "m");
    ASSERT_EQ(steps.steps.size(), 3u);
    EXPECT_EQ(steps.steps[1].value, 3);

    // Help is asked for where an option may stand, not as a value or after '--'.
    const host::CommandSpec& run = app::command_spec(app::Verb::kRun);
    // --help counts where an option may stand, after --fps 2 or as -h; as --out's value or after
    // '--' it is an operand.
    EXPECT_TRUE(host::wants_help({"--fps", "2", "--help"}, run));
    EXPECT_TRUE(host::wants_help({"-h"}, run));
    EXPECT_FALSE(host::wants_help({"--out", "--help"}, run));
    EXPECT_FALSE(host::wants_help({"--", "--help"}, run));
}

// Every number refused on a command line or in a file reads alike: the
// range it passes, or what it is not.
TEST(Numbers, ProblemsNameTheRange) {
    struct Case {
        const char* text;
        bool whole, above_low;
        double low, high;
        const char* problem;  // empty: read
    } cases[] = {
        {"4001", true, false, 0, 4000, "4001 is above 4000"},
        {"-1", true, false, 0, 4000, "-1 is below 0"},
        {"4000", true, false, 0, 4000, ""},
        {"1e3", true, false, 0, 4000, ""},
        {"640.5", true, false, 64, 8192, "640.5 is not a whole number from 64 to 8192"},
        {"4000.5", true, false, 0, 4000, "4000.5 is above 4000"},
        {"99999999999999999999", true, false, 1, 4294967295.0, "99999999999999999999 is above 4294967295"},
        {"9223372036854775807", true, false, 0, 65535, "9223372036854775807 is above 65535"},
        {"x", true, false, 0, 1, "'x' is not a whole number"},
        {"nan", true, false, 0, 1, "'nan' is not a whole number"},
        {"", true, false, 0, 1, "no number"},
        {"0.1", false, false, 0.25, 8, "0.1 is below 0.25"},
        {"0", false, true, 0, 60, "0 is not above 0"},
        {"1e999", false, false, 0, 60, "1e999 is above 60"},
        {"-inf", false, false, 0, std::numeric_limits<double>::infinity(), "-inf is below 0"},
        {"inf", false, false, 0, std::numeric_limits<double>::infinity(), "inf is not a finite number"},
        {"nan", false, false, 0, 1, "'nan' is not a number"},
        {"12 ", false, false, 0, 100, "'12 ' is not a number"},
        {"0.25", false, false, 0.25, 8, ""},
    };
    // read_whole checks the range before wholeness: 4000.5 is reported above 4000, while 640.5,
    // inside 64 to 8192, is reported not whole; 1e3 reads as the whole number 1000. With above_low
    // the low bound itself is refused. A value is present exactly when the problem is empty.
    for (const Case& c : cases) {
        host::Ranged r = c.whole ? host::read_whole(c.text, c.low, c.high) : host::read_number(c.text, c.low, c.high, c.above_low);
        EXPECT_EQ(r.problem, c.problem) << c.text;
        EXPECT_EQ(r.value.has_value(), r.problem.empty()) << c.text;
    }
}

TEST(Options, NumbersOutOfRangeNameTheRange) {
    struct Case {
        std::vector<std::string> args;
        app::Verb verb;
        const char* says;
    } cases[] = {
        {{"--width", "8193", "--out", "x.png"}, app::Verb::kRender, "malformed --width 8193: 8193 is above 8192"},
        {{"--width", "63", "--out", "x.png"}, app::Verb::kRender, "63 is below 64"},
        {{"--width", "640.5", "--out", "x.png"}, app::Verb::kRender, "640.5 is not a whole number from 64 to 8192"},
        {{"--at", "-1", "--out", "x.png"}, app::Verb::kRender, "malformed --at -1: -1 is below 0"},
        {{"--at", "soon", "--out", "x.png"}, app::Verb::kRender, "'soon' is not a number"},
        {{"--fps", "0"}, app::Verb::kRun, "malformed --fps 0: 0 is not above 0"},
        {{"--fps", "61"}, app::Verb::kRun, "61 is above 60"},
        {{"--port", "65536"}, app::Verb::kServe, "malformed --port 65536: 65536 is above 65535"},
        {{"--screen", "10x768"}, app::Verb::kCheck, "malformed --screen 10x768: 10 is below 64"},
        {{"--screen", "1024x9000"}, app::Verb::kCheck, "9000 is above 8192"},
        {{"--screen", "1024"}, app::Verb::kCheck, "expected WIDTHxHEIGHT"},
        {{"--pin", "0=1"}, app::Verb::kServe, "malformed --pin 0=1: 0 is below 1"},
        {{"--pin", "65=1e999"}, app::Verb::kServe, "1e999 is above"},
        {{"--pin", "65"}, app::Verb::kServe, "expected TOKEN=VALUE"},
        {{"--fail", "4294967296"}, app::Verb::kServe, "malformed --fail 4294967296: 4294967296 is above 4294967295"},
        {{"--fail", "5@-2"}, app::Verb::kServe, "malformed --fail 5@-2: -2 is below 0"},
    };
    // Each message starts "malformed --NAME VALUE:" and then gives the range reading; the accepted
    // edges below show the bounds are inclusive.
    for (const Case& c : cases) {
        try {
            app::parse_options(c.args, c.verb);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const host::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The smallest and largest screen sides, 64 and 8192, are accepted, a failure time after '@'
    // may be fractional, and port 0 is allowed.
    app::Options o = app::parse_options({"--screen", "64x8192", "--fail", "5@2.5", "--pin", "65=-1e9", "--port", "0"},
                                        app::Verb::kServe);
    EXPECT_EQ(o.screen_width, 64);
    EXPECT_EQ(o.screen_height, 8192);
    EXPECT_EQ(o.failures.at(0).key, 5u);
    EXPECT_EQ(o.failures.at(0).time, 2.5);
    EXPECT_EQ(o.pins.at(0).value, -1e9);
    EXPECT_EQ(o.port, 0);
}

}  // namespace
