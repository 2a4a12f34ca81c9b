// utf8.h - the one text policy: how panelhost shows text it did not write
// itself (file and folder names, panel titles, scenario titles and lines,
// command-line arguments) on the terminal, in the run's page, in the live
// page and in JSON.
//
// Text is UTF-8 everywhere it is shown. A byte that does not begin a whole
// UTF-8 character, and every control character, is shown as \xNN (the
// byte's number in hex): the C0 controls and DEL, and the C1 controls as
// UTF-8 encodes them (C2 80 to C2 9F), which a terminal would take as
// commands (ESC starts a sequence that can move the cursor, retitle the
// window or rewrite what was printed). A backslash stays a backslash.
//
// The bytes a gauge writes into its text buffers are not such text: they
// are the simulator's code page, which the renderer reads as such.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The length of the UTF-8 character at s[i], 1 to 4, or 0 where the bytes
// there are not one: a stray continuation byte, a cut sequence, an overlong
// form, a surrogate or a number past U+10FFFF.
std::size_t utf8_length(std::string_view s, std::size_t i);

struct ShownText {
    bool keep_lines = false;  // a line break stays one (a list of problems, one a line)
    std::size_t max_characters = std::string_view::npos;  // then "..." ends the text
};

// The text as it is shown: always valid UTF-8 with no control character
// but the line breaks kept.
std::string shown_text(std::string_view text, ShownText how = {});

}  // namespace host
