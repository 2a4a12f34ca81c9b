// arguments.cpp - see arguments.h.
#include "arguments.h"

#include <algorithm>
#include <map>

#include "utf8.h"

namespace host {

namespace {

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }

const OptionSpec* find_option(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& o : command.options)
        if (o.name == name) return &o;
    return nullptr;
}

std::string help_hint(const CommandSpec& command) {
    return " ('panelhost " + std::string(command.name) + " --help' lists the options)";
}

}  // namespace

std::vector<Argument> read_arguments(const std::vector<std::string>& args, const CommandSpec& command) {
    std::vector<Argument> out;
    std::map<const OptionSpec*, std::string> given;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!options_end && arg == "--") {
            options_end = true;
            continue;
        }
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            bool taken = std::any_of(out.begin(), out.end(), [](const Argument& a) { return !a.option; });
            if (command.operand.empty() || taken)
                throw UsageError("unknown argument: " + shown_text(arg) +
                                 (command.operand.empty() ? " (" + std::string(command.name) + " takes no operand)"
                                                          : " (one " + std::string(command.operand) + " only)"));
            out.push_back({nullptr, arg});
            continue;
        }
        auto eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        const OptionSpec* option = name.rfind("--", 0) == 0 ? find_option(command, name) : nullptr;
        if (!option) throw UsageError("unknown argument: " + shown_text(name) + help_hint(command));
        Argument a{option, {}};
        if (option->value.empty()) {
            if (eq != std::string::npos) throw UsageError(name + " takes no value: " + shown_text(arg));
        } else if (eq != std::string::npos) {
            a.value = arg.substr(eq + 1);
        } else {
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value (" + std::string(option->value) + ")");
            a.value = args[++i];
        }
        if (!option->repeats) {
            auto [at, first] = given.emplace(option, a.value);
            if (!first) {
                std::string twice = option->value.empty()
                                        ? name + " is given twice"
                                        : name + " is given twice (" + shown_text(at->second) + ", then " + shown_text(a.value) + ")";
                throw UsageError(twice + ": give it once");
            }
        }
        out.push_back(std::move(a));
    }
    return out;
}

bool wants_help(const std::vector<std::string>& args, const CommandSpec& command) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return false;
        if (is_help(arg)) return true;
        const OptionSpec* option = find_option(command, arg);
        if (option && !option->value.empty()) ++i;  // its value, whatever it reads
    }
    return false;
}

// Appended piece by piece: GCC 12 misreads some string sums on MinGW.
std::string help_text(const CommandHelp& help) {
    std::string out;
    for (std::size_t f = 0; f < help.forms.size(); ++f) {
        const CommandSpec& form = *help.forms[f];
        out += f == 0 ? "usage: panelhost " : "       panelhost ";
        out += form.name;
        out += ' ';
        out += form.synopsis;
        out += '\n';
    }
    out += '\n';
    out += help.description;
    out += '\n';
    // One column for the option names of every form.
    auto label = [](const OptionSpec& o) {
        std::string s(o.name);
        if (!o.value.empty()) {
            s += ' ';
            s += o.value;
        }
        return s;
    };
    std::size_t width = 10;  // "-h, --help"
    for (const CommandSpec* form : help.forms)
        for (const OptionSpec& o : form->options) width = std::max(width, label(o).size());
    auto line = [&](const std::string& left, std::string_view text, bool repeats = false) {
        out += "  ";
        out += left;
        out.append(width - left.size() + 2, ' ');
        out += text;
        if (repeats) out += "; may repeat";
        out += '\n';
    };
    for (const CommandSpec* form : help.forms) {
        if (form->options.empty()) continue;
        out += '\n';
        out += help.forms.size() > 1 ? form->heading : "Options:";
        out += '\n';
        for (const OptionSpec& o : form->options) line(label(o), o.help, o.repeats);
    }
    out += '\n';
    line("-h, --help", "this help");
    out += "\nAn option's value follows it (--out DIR) or an '=' (--out=DIR); an option\n"
           "that does not repeat is given once. '--' ends the options.\n";
    if (!help.after.empty()) {
        out += '\n';
        out += help.after;
    }
    return out;
}

}  // namespace host
