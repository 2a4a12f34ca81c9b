// numbers.cpp - see numbers.h.
#include "numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace host {

namespace {

// strtod on the whole text; `range_error` tells whether it overflowed.
std::optional<double> read_real(std::string_view text, bool& range_error) {
    if (text.empty()) return std::nullopt;
    std::string s(text);  // strtod needs a terminated string
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    range_error = errno != 0;
    if (end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<double> parse_real(std::string_view text) {
    bool range_error = false;
    return read_real(text, range_error);
}

std::optional<double> parse_finite(std::string_view text) {
    bool range_error = false;
    auto v = read_real(text, range_error);
    if (!v || range_error || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<long long> parse_whole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string s(text);
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

std::string bound_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

namespace {

Ranged check(const std::string& t, double v, double low, double high, bool above_low, bool whole) {
    if (v > high) return {std::nullopt, t + " is above " + bound_text(high)};
    if (v < low) return {std::nullopt, t + " is below " + bound_text(low)};
    if (above_low && v == low) return {std::nullopt, t + " is not above " + bound_text(low)};
    if (!std::isfinite(v)) return {std::nullopt, t + " is not a finite number"};
    if (whole && v != std::floor(v))
        return {std::nullopt, t + " is not a whole number from " + bound_text(low) + " to " + bound_text(high)};
    return {v, {}};
}

}  // namespace

Ranged read_number(std::string_view text, double low, double high, bool above_low, std::string_view shown) {
    if (text.empty()) return {std::nullopt, "no number"};
    std::string t(shown.empty() ? text : shown);
    auto v = parse_real(text);
    if (!v || std::isnan(*v)) return {std::nullopt, "'" + t + "' is not a number"};
    return check(t, *v, low, high, above_low, false);
}

Ranged read_whole(std::string_view text, double low, double high, std::string_view shown) {
    if (text.empty()) return {std::nullopt, "no number"};
    std::string t(shown.empty() ? text : shown);
    // A decimal integer is compared exactly, past what a double holds.
    if (auto w = parse_whole(text)) {
        if (static_cast<long double>(*w) > high) return {std::nullopt, t + " is above " + bound_text(high)};
        if (static_cast<long double>(*w) < low) return {std::nullopt, t + " is below " + bound_text(low)};
        return {static_cast<double>(*w), {}};
    }
    auto v = parse_real(text);
    if (!v || std::isnan(*v)) return {std::nullopt, "'" + t + "' is not a whole number"};
    return check(t, *v, low, high, false, true);
}

}  // namespace host
