// config_edit.h - changes to the text of a panel.cfg that rewrite only the
// lines they change, each in its own form, and keep every other byte:
// comments (in whatever encoding), order, letter case, blank lines, line
// ends (LF, CR LF or CR), a byte order mark. A gauge line keeps its
// spacing, its empty fields and its parameter; a number written where the
// file had decimals keeps as many, where it had none it is whole.
//
// Lines are named by their numbers as the reader counts them (the `line`
// of a GaugeLine or a WindowConfig), in the text the edit applies to. Each
// function is a pure function of its input: the text with no edit, or
// with edits that change nothing, is returned byte for byte.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::panel {

struct PanelEdit {
    enum class Kind {
        kPlace,  // a gauge line's x, y, width, height (those given)
        kAdd,  // a new gauge line at the end of a window's gauges, numbered next
        kRemove,  // a gauge line out; the window's later gauges renumbered down by one
        kSet,  // a window key's value (written at the section's end when absent)
        kTitle,  // the window's line in [Window Titles]
    };
    Kind kind = Kind::kPlace;
    int line = 0;  // kPlace, kRemove: the gauge line; kAdd, kSet, kTitle: the window's section header
    std::optional<double> x, y, width, height;  // kPlace, kAdd
    std::string gauge;  // kAdd: File!Gauge
    std::string key;  // kSet: the key, as written when the line is new
    std::vector<double> numbers;  // kSet: the value's numbers, comma separated
    std::string text;  // kSet when there are no numbers (ident=NAME); kTitle: the title
};

// An edit that names a line the text does not have as it says.
struct EditError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws EditError.
std::string edit_panel_text(std::string_view text, const PanelEdit& edit);
std::string edit_panel_text(std::string_view text, const std::vector<PanelEdit>& edits);

}  // namespace host::panel
