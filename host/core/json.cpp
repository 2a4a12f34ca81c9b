// json.cpp - see json.h.
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "utf8.h"

namespace host {

namespace {

void unicode_escape(std::string& out, unsigned c) {
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\u%04x", c);
    out += esc;
}

}  // namespace

std::string json_number(double v) {
    // JSON has no literal for NaN or infinity, so they are written as strings.
    if (std::isnan(v)) return "\"nan\"";
    if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
    char buf[64];
    // to_chars with no format gives the shortest text that reads back exactly, so 0.1 is written
    // as 0.1, not 0.10000000000000001.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string json_string(std::string_view text) {
    std::string shown = shown_text(text);
    std::string out = "\"";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        char c = shown[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '<' || c == '>' || c == '&' || c == '\'') {
            unicode_escape(out, static_cast<unsigned char>(c));
        } else if (shown.compare(i, 3, "\u2028") == 0 || shown.compare(i, 3, "\u2029") == 0) {
            // U+2028 and U+2029 are three UTF-8 bytes that differ only in the last one (0xA8 or
            // 0xA9); after the escape, the two bytes that follow are skipped.
            unicode_escape(out, shown[i + 2] == '\xa8' ? 0x2028 : 0x2029);
            i += 2;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_bytes(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            unicode_escape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace host
