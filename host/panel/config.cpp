// config.cpp - see config.h.
//
// The simulator reads panel.cfg as an ini file: sections and keys in any
// letter case, the first of two equal keys wins, gauges are read from
// gauge00 upward until a number is missing, a value is read as far as it
// makes sense (`0,0,` is a place without a size). panelhost reads every
// line, keeps the simulator's choices, and says where a file departs from
// them: an error where something cannot be shown, a warning where the
// simulator would quietly read less than the designer wrote, a note (once
// per key) for what panelhost does not use.
#include "config.h"

#include "numbers.h"
#include "utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace host::panel {

const NamedIdent kNamedIdents[] = {
    {"MAIN_PANEL", kMainPanelIdent},
    {"THROTTLE_PANEL", 10},
    {"RADIO_STACK_PANEL", 50},
    {"COMPASS_PANEL", 75},
    {"MINI_CONTROLS_PANEL", 100},
    {"MINIPANEL", 100},
    {"ANNUNCIATOR_PANEL", 125},
    {"ANNUNCIATOR2_PANEL", 150},
    {"IFR_MAIN_PANEL", 175},
    {"COLLECTIVE_PANEL", 200},
    {"GPS_PANEL", 225},
    {"OVERHEAD_PANEL", 250},
    {"PARKING_BRAKE_PANEL", 275},
    {"FUEL_PANEL", 300},
    {"ELECTRICAL_PANEL", 325},
};
const std::size_t kNamedIdentCount = std::size(kNamedIdents);

namespace {

// The largest position or size a gauge line may give, in window units.
constexpr double kMaxUnits = 1000000;
// window_pos, window_size and window_size_ratio: a window at most this many
// screens away or across.
constexpr double kMaxScreenFraction = 16;
constexpr double kMaxPixelSide = 16384;
constexpr long long kMaxZorder = 1000000;
// Keys of windows that the simulator reads and panelhost does not use:
// each is named once as a note.
constexpr const char* kUnusedWindowKeys[] = {
    "transparent", "nomenu", "sizeable", "child_3d", "render_3d_window", "file_night",
    "file_1024_night", "file_640", "file_800", "file_1280", "file_1600", "type", "no_luminous", "hidden",
};
// Sections the simulator reads for its 3D views and lighting.
constexpr const char* kUnusedSections[] = {"views", "default view", "color", "colors"};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\v' || s.front() == '\f'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\v' || s.back() == '\f'))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// "window07" -> 7, for a prefix followed by one to four digits only.
std::optional<int> numbered(std::string_view key, std::string_view prefix) {
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 4 || lower(key.substr(0, prefix.size())) != prefix)
        return std::nullopt;
    int n = 0;
    for (char c : key.substr(prefix.size())) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Splits at each separator, at most `limit` parts: the last part keeps the
// rest of the text, separators included.
std::vector<std::string_view> split(std::string_view s, char sep, std::size_t limit = SIZE_MAX) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = parts.size() + 1 < limit ? s.find(sep) : std::string_view::npos;
        parts.push_back(trim(s.substr(0, at)));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// A number's text in a problem: the line's value is shown in full before
// it, so a long one is cut here.
constexpr std::size_t kNumberEchoLimit = 32;

std::string number_shown(std::string_view text) {
    return text.size() > kNumberEchoLimit ? shown(text.substr(0, kNumberEchoLimit)) + "..." : shown(text);
}

// A number of a line against its range, its text shown as messages show it.
Ranged ranged(std::string_view text, double low, double high, bool above_low = false) {
    return read_number(trim(text), low, high, above_low, number_shown(trim(text)));
}

Ranged ranged_whole(std::string_view text, double low, double high) {
    return read_whole(trim(text), low, high, number_shown(trim(text)));
}

std::optional<long long> whole(std::string_view text) { return parse_whole(trim(text)); }

std::string two_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string lines_list(const std::vector<int>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + std::to_string(lines[i]);
    return out;
}

class Reader {
public:
    explicit Reader(PanelConfig& config) : config_(config) {}

    void error(int line, std::string message) { config_.diagnostics.push_back({config_.path, line, std::move(message), false}); }
    void warning(int line, std::string message) { config_.diagnostics.push_back({config_.path, line, std::move(message), true}); }

    void read(std::string_view text) {
        // A UTF-8 byte order mark, as editors on Windows write it.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        int line_number = 0;
        while (!text.empty()) {
            // Lines end at LF, CR LF or a lone CR.
            auto end = text.find_first_of("\r\n");
            std::string_view line = text.substr(0, end);
            std::size_t skip = end == std::string_view::npos ? text.size() : end + 1;
            if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++skip;
            text.remove_prefix(skip);
            ++line_number;
            if (auto comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
            line = trim(line);
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[')
                section(line_number, line);
            else
                entry(line_number, line);
        }
        finish();
    }

private:
    enum class Section { kNone, kTitles, kWindow, kFltsim, kSkipped };

    void section(int n, std::string_view line) {
        keys_.clear();
        window_ = nullptr;
        section_ = Section::kSkipped;
        if (line.back() != ']') {
            error(n, "malformed section header " + shown(line) + ": expected [NAME]; the lines up to the next section are skipped");
            return;
        }
        std::string_view name = trim(line.substr(1, line.size() - 2));
        std::string l = lower(name);
        auto w = numbered(name, "window");
        auto vc = numbered(name, "vcockpit");
        if (l == "window titles") {
            if (titles_seen_) {
                warning(n, "a second [Window Titles]: the simulator reads only the first (line " + std::to_string(titles_line_) + ")");
                return;
            }
            section_ = Section::kTitles;
            titles_seen_ = true;
            titles_line_ = n;
        } else if (w || vc) {
            auto& map = w ? windows_ : cockpits_;
            int number = w ? *w : *vc;
            if (auto first = map.find(number); first != map.end()) {
                warning(n, "a second [" + shown(name) + "] (first on line " + std::to_string(first->second.line) +
                               "): the simulator reads only the first; these lines are skipped");
                return;
            }
            section_ = Section::kWindow;
            window_ = &map[number];
            window_->number = number;
            window_->line = n;
            window_->virtual_cockpit = vc.has_value();
        } else if (l == "fltsim") {
            section_ = Section::kFltsim;
        } else if (std::find(std::begin(kUnusedSections), std::end(kUnusedSections), l) != std::end(kUnusedSections)) {
            note_once("[" + l + "]", n, "[" + shown(name) + "] is not used by panelhost (the simulator's 3D views and lighting)");
        } else {
            warning(n, "unknown section [" + shown(name) + "]: the simulator ignores it");
        }
    }

    void entry(int n, std::string_view line) {
        if (section_ == Section::kSkipped) return;
        auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty()) {
            error(n, "malformed line " + shown(line) + ": expected KEY=VALUE");
            return;
        }
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (section_ == Section::kNone) {
            error(n, shown(key) + "= stands before any section: put it under the [WindowNN] it belongs to");
            return;
        }
        std::string k = lower(key);
        if (auto first = keys_.find(k); first != keys_.end()) {
            warning(n, "a second " + shown(key) + "= (first on line " + std::to_string(first->second) +
                           "): the simulator uses the first and ignores this line");
            return;
        }
        keys_[k] = n;
        if (section_ == Section::kTitles)
            title(n, key, value);
        else if (section_ == Section::kFltsim)
            fltsim(n, k, key, value);
        else
            window_key(n, key, k, value);
    }

    void title(int n, std::string_view key, std::string_view value) {
        auto w = numbered(key, "window");
        if (!w) {
            warning(n, "[Window Titles]: " + shown(key) + " names no window (expected WindowNN=Title); the simulator ignores it");
            return;
        }
        titles_[*w] = {std::string(value), n};
    }

    void fltsim(int n, const std::string& k, std::string_view key, std::string_view value) {
        if (k != "alias") {
            note_once("fltsim." + k, n, "[fltsim] " + shown(key) + "= is not used by panelhost");
            return;
        }
        if (value.empty()) {
            error(n, "alias= names no panel folder: write alias=AIRCRAFT\\panel");
            return;
        }
        config_.alias = std::string(value);
        config_.alias_line = n;
    }

    void warning_once(const std::string& what, int n, std::string message) { note_once(what, n, std::move(message), false); }

    void note_once(const std::string& what, int n, std::string message, bool note = true) {
        auto [it, fresh] = notes_.try_emplace(what, config_.diagnostics.size());
        if (fresh) {
            config_.diagnostics.push_back({config_.path, n, std::move(message), true, note});
            note_lines_[what] = {};
        } else {
            note_lines_[what].push_back(n);
        }
    }

    // Two numbers A,B, or with `one` also A alone (B is then nullopt),
    // each from low to high; otherwise `problem` says why.
    std::optional<std::pair<double, std::optional<double>>> pair_of(std::string_view value, double low, double high,
                                                                    bool above_low, std::string& problem, bool one = false) {
        auto parts = split(value, ',');
        if (parts.size() != 2 && !(one && parts.size() == 1)) return std::nullopt;
        Ranged a = ranged(parts[0], low, high, above_low);
        Ranged b = parts.size() == 2 ? ranged(parts[1], low, high, above_low) : Ranged{0.0, {}};
        problem = !a.value ? a.problem : b.problem;
        if (!a.value || !b.value) return std::nullopt;
        return std::pair{*a.value, parts.size() == 2 ? b.value : std::nullopt};
    }

    void window_key(int n, std::string_view key, const std::string& k, std::string_view value) {
        WindowConfig& w = *window_;
        auto bad = [&](const std::string& expected) { error(n, "malformed " + shown(key) + "=" + shown(value) + ": " + expected); };
        if (auto g = numbered(key, "gauge")) {
            gauge(n, *g, key, value);
        } else if (k == "file" || k == "file_1024") {
            if (value.empty()) {
                bad("expected the name of a bitmap in the panel's folder");
                return;
            }
            (k == "file" ? w.file : w.file_1024) = std::string(value);
            (k == "file" ? w.file_line : w.file_1024_line) = n;
        } else if (k == "size_mm") {
            // One number: the height follows from the background's proportions.
            auto parts = split(value, ',');
            if (parts.size() > 2) {
                bad("expected WIDTH or WIDTH,HEIGHT, above 0");
                return;
            }
            Ranged wd = ranged(parts[0], 0, kMaxUnits, true);
            Ranged ht = parts.size() == 2 ? ranged(parts[1], 0, kMaxUnits, true) : Ranged{0.0, {}};
            if (!wd.value || !ht.value) {
                bad(!wd.value ? wd.problem : ht.problem);
                return;
            }
            w.width = *wd.value;
            w.height = *ht.value;
            w.has_size = true;
            w.size_line = n;
        } else if ((k == "pixel_size" || k == "texture") && !w.virtual_cockpit) {
            warning(n, shown(key) + "= belongs to a [VCockpitNN] texture sheet: the simulator ignores it in a [WindowNN]");
        } else if (k == "pixel_size") {
            std::string problem;
            auto p = pair_of(value, 1, kMaxPixelSide, false, problem, true);
            if (!p) {
                bad(problem.empty() ? "expected WIDTH,HEIGHT in pixels, from 1 to " + bound_text(kMaxPixelSide) : problem);
                return;
            }
            w.pixel_width = static_cast<int>(p->first);
            w.pixel_height = p->second ? static_cast<int>(*p->second) : 0;
            if (!p->second)
                warning(n, "pixel_size=" + shown(value) + " gives one number: read as the width, the height following "
                                                         "the proportions of size_mm= (write WIDTH,HEIGHT to be sure)");
        } else if (k == "texture") {
            w.texture = std::string(value);
        } else if (k == "position") {
            Ranged p = ranged_whole(value, 0, kPositionAnchors - 1);
            if (!p.value) {
                bad(p.problem);
                return;
            }
            w.position = static_cast<int>(*p.value);
        } else if (k == "visible") {
            auto p = whole(value);
            if (!p || (*p != 0 && *p != 1)) {
                bad("expected 0 or 1");
                return;
            }
            w.visible = *p == 1;
        } else if (k == "ident") {
            ident(n, w, value);
        } else if (k == "window_pos" || k == "window_size") {
            // The second number may be left out: window_pos's y is then 0,
            // window_size's height follows the window's proportions.
            bool size = k == "window_size";
            std::string problem;
            auto p = pair_of(value, size ? 0 : -kMaxScreenFraction, kMaxScreenFraction, size, problem, true);
            if (!p) {
                if (problem.empty())
                    problem = size ? "expected WIDTH[,HEIGHT] as fractions of the screen, above 0"
                                   : "expected X[,Y] as fractions of the screen";
                bad(problem);
                return;
            }
            (size ? w.window_size : w.window_pos) = Fraction{p->first, p->second.value_or(0), !p->second};
            if (!p->second)
                warning(n, shown(key) + "=" + shown(value) + " gives one number: read as the " +
                               (size ? "width, the height keeping the window's proportions"
                                     : "x, the window's top at the top of the screen (y 0)") +
                               "; write both numbers to be sure");
        } else if (k == "window_size_ratio" || k == "windowsize_ratio") {
            Ranged r = ranged(value, 0, kMaxScreenFraction, true);
            if (!r.value) {
                bad(r.problem);
                return;
            }
            w.size_ratio = *r.value;
        } else if (k == "zorder") {
            Ranged z = ranged_whole(value, -kMaxZorder, kMaxZorder);
            if (!z.value) {
                bad(z.problem);
                return;
            }
            w.zorder = static_cast<int>(*z.value);
        } else if (k == "background_color") {
            auto parts = split(value, ',');
            Rgb c;
            std::uint8_t* channel[] = {&c.r, &c.g, &c.b};
            std::string problem = parts.size() == 3 ? "" : "expected R,G,B from 0 to 255";
            for (std::size_t i = 0; problem.empty() && i < 3; ++i) {
                Ranged p = ranged_whole(parts[i], 0, 255);
                problem = p.problem;
                if (p.value) *channel[i] = static_cast<std::uint8_t>(*p.value);
            }
            if (!problem.empty()) {
                bad(problem);
                return;
            }
            w.background = c;
            // Black is the colour that is not drawn, in a window's colour
            // as in its bitmap: the window shows what lies beneath it.
            if (c.r == 0 && c.g == 0 && c.b == 0)
                warning_once("black", n, "background_color=0,0,0: black is not drawn, so where no bitmap covers the "
                                         "window it shows what lies beneath (a window meant to be seen through)");
        } else if (k == "alpha_blend") {
            Ranged a = ranged(value, 0, 1);
            if (!a.value) {
                bad(a.problem);
                return;
            }
            w.alpha_blend = *a.value;
            warning_once("alpha_blend", n, "alpha_blend= is not applied: panelhost draws the window as it is, its black "
                                           "parts not drawn; how the simulator blends it is not written down");
        } else if (std::find(std::begin(kUnusedWindowKeys), std::end(kUnusedWindowKeys), k) != std::end(kUnusedWindowKeys)) {
            note_once(k, n, shown(key) + "= is not used by panelhost");
        } else {
            warning(n, "unknown key " + shown(key) + "=: the simulator ignores it (a misspelt key?)");
        }
    }

    void ident(int n, WindowConfig& w, std::string_view value) {
        if (auto p = whole(value)) {
            if (*p < 0 || *p > 0xffffffffLL) {
                error(n, "malformed ident=" + shown(value) + ": expected a number from 0 to 4294967295 or a name such as GPS_PANEL");
                return;
            }
            w.ident = static_cast<std::uint32_t>(*p);
            return;
        }
        std::string name = upper(value);
        for (const NamedIdent& named : kNamedIdents)
            if (name == named.name) {
                w.ident = named.ident;
                w.ident_name = named.name;
                return;
            }
        warning(n, "ident=" + shown(value) + " is neither a number nor a name the simulator knows (MAIN_PANEL, "
                                               "GPS_PANEL, ...): no gauge can open or close this window");
    }

    void gauge(int n, int gauge_number, std::string_view key, std::string_view value) {
        gauge_numbers_[window_].push_back({gauge_number, n});
        std::string name = shown(key);
        auto fields = split(value, ',', 6);
        std::string_view head = fields[0];
        // Without '!' the line names a file of one gauge, as the older
        // simulators wrote it: the file's first gauge is placed.
        auto bang = head.find('!');
        GaugeLine g;
        g.line = n;
        g.number = gauge_number;
        g.named = bang != std::string_view::npos;
        g.file = std::string(trim(head.substr(0, bang)));
        if (g.named) g.gauge = std::string(trim(head.substr(bang + 1)));
        if (g.file.empty() || (g.named && g.gauge.empty())) {
            error(n, "malformed " + name + "=" + shown(value) + ": " + (g.file.empty() ? "no module file" : "no gauge name") +
                         " in File!Gauge");
            window_->refused_gauge_lines.push_back(n);
            return;
        }
        // x, y, width, height: each may be empty, and a field after the
        // height is the gauge's parameter text.
        const char* names[] = {"x", "y", "width", "height"};
        std::optional<double> values[4];
        for (std::size_t i = 1; i < fields.size() && i <= 4; ++i) {
            if (fields[i].empty()) continue;
            // A size of 0 is a gauge that draws nothing; below 0 is refused.
            bool size = i >= 3;
            Ranged r = ranged(fields[i], size ? 0 : -kMaxUnits, kMaxUnits);
            if (!r.value) {
                error(n, "malformed " + name + ": " + names[i - 1] + " " + r.problem);
                window_->refused_gauge_lines.push_back(n);
                return;
            }
            values[i - 1] = r.value;
        }
        if (values[0].has_value() != values[1].has_value())
            warning(n, name + " gives " + (values[0] ? "x but no y" : "y but no x") + ": the simulator places it at 0 there");
        g.x = values[0].value_or(0);
        g.y = values[1].value_or(0);
        g.width = values[2];
        g.height = values[3];
        if (fields.size() == 6) g.parameter = std::string(fields[5]);
        window_->gauges.push_back(std::move(g));
    }

    void finish() {
        for (auto& [number, w] : windows_) {
            auto t = titles_.find(number);
            if (t == titles_.end()) {
                error(w.line, "[Window" + two_digits(number) + "] has no Window" + two_digits(number) +
                                  "= line in [Window Titles]: the simulator does not load it; add the line");
                w.created = false;
            } else {
                w.title = t->second.first;
            }
        }
        // The simulator creates windows from Window00 up to the first
        // number missing in [Window Titles]; the later ones are not created.
        int expected = 0;
        for (auto& [number, t] : titles_) {
            if (number != expected) {
                error(t.second, "Window" + two_digits(number) + " follows " +
                                    (expected == 0 ? std::string("no Window00") : "Window" + two_digits(expected - 1)) +
                                    ": the simulator stops creating windows at the first missing number, so this "
                                    "window and those after it are not created; renumber them");
                for (auto& [later, w] : windows_)
                    if (later >= number) w.created = false;
                break;
            }
            ++expected;
        }
        for (auto& [number, t] : titles_)
            if (!windows_.count(number))
                error(t.second, "Window" + two_digits(number) + " has a title but no [Window" + two_digits(number) +
                                    "] section: add the section or remove the line");
        for (auto* map : {&windows_, &cockpits_})
            for (auto& [number, w] : *map) {
                gauge_order(w);
                config_.windows.push_back(std::move(w));
            }
        for (auto& [what, index] : notes_) {
            const std::vector<int>& more = note_lines_[what];
            if (!more.empty())
                config_.diagnostics[index].message +=
                    more.size() <= 8 ? " (also on line" + std::string(more.size() > 1 ? "s " : " ") + lines_list(more) + ")"
                                     : " (also on " + std::to_string(more.size()) + " more lines)";
        }
        if (config_.windows.empty() && config_.alias.empty())
            error(0, "no [WindowNN] or [VCockpitNN] section: this is not a panel configuration");
    }

    // Gauges in number order; the first gap is named once, and the lines
    // after it are marked as never read. Lines that were malformed still
    // count as present, so one bad line is one problem.
    void gauge_order(WindowConfig& w) {
        std::stable_sort(w.gauges.begin(), w.gauges.end(), [](const GaugeLine& a, const GaugeLine& b) { return a.number < b.number; });
        auto numbers = gauge_numbers_[&w];
        std::sort(numbers.begin(), numbers.end());
        int expected = 0;
        for (auto [number, line] : numbers) {
            if (number == expected - 1) continue;  // a second line of one number: already a warning
            if (number != expected) {
                error(line, "gauge" + two_digits(number) + " follows " +
                                (expected == 0 ? std::string("no gauge00") : "gauge" + two_digits(expected - 1)) +
                                ": the simulator stops reading gauges at the first missing number, so this gauge and "
                                "those after it are not loaded; renumber them");
                for (GaugeLine& g : w.gauges)
                    if (g.number >= number) g.after_gap = true;
                return;
            }
            ++expected;
        }
    }

    PanelConfig& config_;
    Section section_ = Section::kNone;
    bool titles_seen_ = false;
    int titles_line_ = 0;
    std::map<std::string, int> keys_;  // of the current section: key -> line
    std::map<int, WindowConfig> windows_, cockpits_;
    WindowConfig* window_ = nullptr;
    std::map<const WindowConfig*, std::vector<std::pair<int, int>>> gauge_numbers_;  // (number, line)
    std::map<int, std::pair<std::string, int>> titles_;  // window -> (title, line)
    std::map<std::string, std::size_t> notes_;  // what -> index of its note
    std::map<std::string, std::vector<int>> note_lines_;  // what -> later lines
};

}  // namespace

std::string shown(std::string_view text) { return host::shown_text(text, {.max_characters = kEchoLimit}); }

std::string Diagnostic::text() const {
    std::string where = file;
    if (line > 0) where += ":" + std::to_string(line);
    return where + ": " + (note ? "note: " : warning ? "warning: " : "") + message;
}

bool PanelConfig::has_errors() const {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return !d.warning; });
}

PanelConfig parse_panel_config(std::string_view text, const std::string& path) {
    PanelConfig config;
    config.path = path;
    Reader(config).read(text);
    std::stable_sort(config.diagnostics.begin(), config.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return config;
}

}  // namespace host::panel
