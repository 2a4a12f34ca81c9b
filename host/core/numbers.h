// numbers.h - reading numbers from command lines, panel files and scenarios:
// the whole text must be the number, nothing before or after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Any number strtod reads, "nan", "inf" and "-inf" included; a value too
// large for a double reads as an infinity.
std::optional<double> parse_real(std::string_view text);
// A finite number only; out-of-range values are refused.
std::optional<double> parse_finite(std::string_view text);
// A decimal integer that fits a long long.
std::optional<long long> parse_whole(std::string_view text);

// A number read against its range, or why the text is not one. Every
// message about a number from a command line or a file is worded here, so
// that all read alike and a number out of range names the range:
//   "4001 is above 4000", "-1 is below 0", "0 is not above 0",
//   "1.5 is not a whole number from 64 to 8192", "'x' is not a number",
//   "inf is not a finite number", "no number".
struct Ranged {
    std::optional<double> value;  // set exactly when problem is empty
    std::string problem;
};
// `above_low`: the low bound itself is out of range too. `shown`, when not
// empty, stands for the text in the problem (the text with its control
// bytes written out, for a file's line).
Ranged read_number(std::string_view text, double low, double high, bool above_low = false, std::string_view shown = {});
// A whole number: a decimal integer or a number with no fraction.
Ranged read_whole(std::string_view text, double low, double high, std::string_view shown = {});
// A bound as these messages show it: "4294967295", "0.25", "1e+09".
std::string bound_text(double v);

}  // namespace host
