// json.h - the small JSON writer of the inspection commands, the run's page
// and the live page.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Shortest text that reads back as the same double; NaN and infinities as
// the strings "nan", "inf", "-inf".
std::string json_number(double v);

// A JSON string of a text as shown_text() shows it (UTF-8, with bytes that
// are not UTF-8 and control characters as \xNN). '<', '>', '&' and '\'',
// and the line and paragraph separators, are \u escapes, so that the string
// can stand inside a page's script and nothing in it closes the script.
std::string json_string(std::string_view text);

// A JSON string of the bytes a module wrote (gauge names, readout texts,
// which are in the simulator's code page): each byte as the code point of
// the same number, so that every byte reads back as it was.
std::string json_bytes(std::string_view bytes);

}  // namespace host
