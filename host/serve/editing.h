// editing.h - the layout editor's side of the live page: the "edit" lines
// the page sends, carried out on the session's panel text, and the
// message that tells the page every window and gauge line it may edit.
//
//   edit REV OP ARGS [; OP ARGS]...   one step of undo, made on revision REV
//     place LINE X Y W H     a gauge line's place and size, window units; '-' keeps a field
//     add WINDOWLINE FILE!GAUGE X Y [W]   a gauge line at the end of a window's gauges
//     remove LINE            a gauge line out, the window's later gauges renumbered
//     set WINDOWLINE KEY V[,V]   position, size_mm, window_pos, window_size,
//                            window_size_ratio, visible, zorder (numbers), ident (a word);
//                            of a virtual cockpit's sheet only pixel_size
//     title WINDOWLINE TEXT  the window's title, %XX for bytes that are not
//                            printable ASCII, spaces or % or ; (a sheet has none)
//   edit REV live OP ...      the same, shown at once but joined into the next
//                            step that is not live (a drag's moves)
//   edit REV undo | redo | save | keep | take
//                            keep: the edits stay, the file's change is set
//                            aside; take: the file's text is taken (the
//                            edits can be had back with undo)
//   edit REV show WINDOW 0|1 a closed pop-up, or a virtual cockpit's sheet (drawn
//                            below the screen), shown for editing, or not
//   edit REV hide WINDOW 0|1 an open window hidden for editing (the gauges under
//                            it within reach), or not
//
// Lines are the lines of panel.cfg as the reader counts them, in the text
// of revision REV: an edit made on another revision is refused, since its
// lines may have moved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serve {

class Session;

// A longer edit line is refused unread.
inline constexpr std::size_t kMaxEditMessageBytes = 32u << 10;
// Undo steps kept; older ones are dropped.
inline constexpr std::size_t kMaxUndoSteps = 500;

// One edit line's operations ("place 12 1 2 - - ; remove 14", without
// "edit REV"), made on a panel's text as the session makes them: the new
// text, or the reason they were refused (the text then as it was). A pure
// function of its input.
struct Edited {
    std::string text;
    std::string refusal;
};
Edited edit_text(const std::string& text, const std::string& path, std::string_view operations);

// The words of an edit line's operation, split at spaces (runs of them
// count as one).
std::vector<std::string_view> words_of(std::string_view s);

// What the page edits: every window (shown or not) with its lines and
// keys, every gauge line placed with its fields, the problems, whether the
// text differs from the file, and the gauges of every module found.
// `answered`: how many edit lines of this page have been carried out or
// refused, so that the page sends its next one on the revision it made.
std::string edit_message(const Session& s, std::uint64_t answered);

}  // namespace serve
