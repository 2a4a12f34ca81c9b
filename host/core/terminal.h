// terminal.h - text from files and command lines made safe to print.
//
// A panel title, a file name or a line of a scenario may hold bytes that a
// terminal takes as commands (ESC starts a sequence that can move the
// cursor, retitle the window or rewrite what was printed). Everything
// panelhost prints that it did not write itself goes through printable().
#pragma once

#include <string>
#include <string_view>

namespace host {

// The text with every control character written as \xNN: the C0 controls
// and DEL, and the C1 controls as UTF-8 encodes them (C2 80 to C2 9F).
// Line breaks are kept where `keep_lines` is set (a list of problems, one
// a line); a backslash stays a backslash.
std::string printable(std::string_view text, bool keep_lines = false);

}  // namespace host
