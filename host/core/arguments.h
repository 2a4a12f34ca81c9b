// arguments.h - how every panelhost command reads its arguments, and the
// help it prints, from one table of the options it takes.
//
// An option is written `--name VALUE` or `--name=VALUE` (a switch takes no
// value); `--` ends the options, so that an operand may begin with '-'. An
// option that does not repeat may be given once. `-h` and `--help` ask for
// the command's help wherever an option may stand.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A command line, or an input it names, that cannot be used; the text
// says why.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string_view name;  // "--scenario"
    std::string_view value;  // what it takes, as the help names it ("FILE"); empty: a switch
    std::string_view help;  // one line
    bool repeats = false;  // may be given more than once, each time counting
};

// One form of a command: its synopsis and the options it takes.
struct CommandSpec {
    std::string_view name;  // "run"
    std::string_view synopsis;  // after the name: "[PANEL.cfg] [OPTION]..."
    std::string_view operand;  // the one operand it takes ("PANEL.cfg"), or empty for none
    std::vector<OptionSpec> options;
    std::string_view heading;  // its options' heading in a help of several forms
};

// An argument as read: an option of the command with its value (empty for
// a switch), or the operand (option null).
struct Argument {
    const OptionSpec* option = nullptr;
    std::string value;
};

// Reads the arguments against the command's options. Throws UsageError (one
// line) for an unknown option, a missing value, a value given to a switch,
// an option given twice that does not repeat, or an operand too many.
std::vector<Argument> read_arguments(const std::vector<std::string>& args, const CommandSpec& command);

// Whether -h or --help stands where an option may (not as an option's
// value, not after `--`).
bool wants_help(const std::vector<std::string>& args, const CommandSpec& command);

// A command's help: its usage line per form, what it does, a line for each
// option, and `after` (operands, exit statuses), each form's options under
// its own heading when there are several.
struct CommandHelp {
    std::string_view name;
    std::string_view summary;  // one line, for the list of commands
    std::string_view description;  // a paragraph under the usage
    std::vector<const CommandSpec*> forms;
    std::string_view after;
};
std::string help_text(const CommandHelp& help);

}  // namespace host
