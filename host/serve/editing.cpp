// editing.cpp - see editing.h. The session's panel text, its edits, its
// undo history, its saving, and the file changing on disk.
#include "editing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <variant>

#include "config_edit.h"
#include "files.h"
#include "json.h"
#include "module_finder.h"
#include "numbers.h"
#include "session.h"

namespace serve {

namespace fs = std::filesystem;
using host::json_number;
using host::json_string;
using host::panel::PanelEdit;

std::vector<std::string_view> words_of(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = std::min(s.find(' ', i), s.size());
        out.push_back(s.substr(i, end - i));
        i = end;
    }
    return out;
}

namespace {

// The largest place or size an edit may write, in window units (as the
// reader takes them).
constexpr double kMaxEditUnits = 1000000;
// The smallest size an edit writes, in window units: written with at most
// four decimals, a smaller one would read as 0 (a gauge that draws nothing).
constexpr double kMinEditSize = 0.01;
constexpr double kMaxScreenFraction = 16;
constexpr double kMinScreenFraction = 0.001;  // a size, written with at most four decimals
// The largest side of a virtual cockpit's sheet, in pixels (as the reader takes it).
constexpr double kMaxPixelSide = 16384;
// Modules listed in the palette, at most.
constexpr std::size_t kMaxPaletteModules = 64;

std::optional<double> number(std::string_view w, double low, double high, bool above_low = false) {
    auto v = host::parse_finite(w);
    if (!v || *v > high || *v < low || (above_low && *v <= low)) return std::nullopt;
    return v;
}

// %XX decoded; nothing when malformed.
std::optional<std::string> decoded(std::string_view w) {
    std::string out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != '%') {
            out += w[i];
            continue;
        }
        if (i + 2 >= w.size() || !std::isxdigit(static_cast<unsigned char>(w[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(w[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(w.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

struct Op {
    PanelEdit edit;
    std::size_t window = 0;  // in the configuration's order
    std::optional<std::size_t> gauge;  // in the window's gauge lines
};

// The lines name windows and gauges by where they stand in the
// configuration, which edits of places and keys do not change.
bool find_line(const host::panel::PanelConfig& c, int line, Op& op, bool gauge) {
    for (std::size_t w = 0; w < c.windows.size(); ++w) {
        if (!gauge && c.windows[w].line == line) {
            op.window = w;
            return true;
        }
        for (std::size_t g = 0; gauge && g < c.windows[w].gauges.size(); ++g)
            if (c.windows[w].gauges[g].line == line) {
                op.window = w;
                op.gauge = g;
                return true;
            }
    }
    return false;
}

// One operation of an edit line, checked; the reason when refused.
std::variant<Op, std::string> read_op(const std::vector<std::string_view>& w, const host::panel::PanelConfig& c) {
    if (w.empty()) return std::string("an empty operation");
    std::string verb(w[0]);
    Op op;
    // The line an operation names; 0 for none.
    int line = 0;
    if (w.size() > 1)
        if (auto v = number(w[1], 1, 1e9); v && *v == std::floor(*v)) line = static_cast<int>(*v);
    auto size = [&](std::size_t n) { return w.size() == n; };
    auto field = [&](std::size_t i, bool is_size) -> std::variant<std::optional<double>, std::string> {
        if (w[i] == "-") return std::optional<double>{};
        auto v = is_size ? number(w[i], kMinEditSize, kMaxEditUnits) : number(w[i], -kMaxEditUnits, kMaxEditUnits);
        if (!v) return verb + ": " + std::string(w[i]) + " is not a " + (is_size ? "size of at least 0.01" : "place") + " in window units";
        return v;
    };
    if (verb == "place" || verb == "remove") {
        if (!size(verb == "place" ? 6 : 2)) return verb + (verb == "place" ? " takes LINE X Y W H" : " takes LINE");
        if (line == 0 || !find_line(c, line, op, true)) return verb + ": no gauge line " + std::string(w[1]);
        op.edit.kind = verb == "place" ? PanelEdit::Kind::kPlace : PanelEdit::Kind::kRemove;
        std::optional<double>* to[] = {&op.edit.x, &op.edit.y, &op.edit.width, &op.edit.height};
        for (std::size_t i = 2; i < w.size(); ++i) {
            auto f = field(i, i >= 4);
            if (auto* why = std::get_if<std::string>(&f)) return *why;
            *to[i - 2] = std::get<std::optional<double>>(f);
        }
        return op;
    }
    if (line == 0 || !find_line(c, line, op, false))
        return verb + ": no window section at line " + (w.size() > 1 ? std::string(w[1]) : std::string("?"));
    op.edit.kind = verb == "add" ? PanelEdit::Kind::kAdd : verb == "set" ? PanelEdit::Kind::kSet : PanelEdit::Kind::kTitle;
    if (verb == "add") {
        if (w.size() < 5 || w.size() > 6) return std::string("add takes WINDOWLINE FILE!GAUGE X Y [W]");
        std::string gauge(w[2]);
        auto bang = gauge.find('!');
        if (bang == 0 || bang == std::string::npos || bang + 1 == gauge.size() || gauge.find_first_of(",;") != std::string::npos)
            return "add: " + gauge + " is not File!Gauge";
        op.edit.gauge = gauge;
        for (std::size_t i = 3; i < w.size(); ++i) {
            auto f = field(i, i >= 5);
            if (auto* why = std::get_if<std::string>(&f)) return *why;
            if (!std::get<std::optional<double>>(f)) return std::string("add: every field is given");
            (i == 3 ? op.edit.x : i == 4 ? op.edit.y : op.edit.width) = std::get<std::optional<double>>(f);
        }
        return op;
    }
    const bool sheet = c.windows[op.window].virtual_cockpit;
    if (verb == "title") {
        if (sheet) return std::string("title: a virtual cockpit's sheet has no title line");
        std::string text;
        for (std::size_t i = 2; i < w.size(); ++i) {
            auto d = decoded(w[i]);
            if (!d) return std::string("title: malformed %XX");
            text += (i > 2 ? " " : "") + *d;
        }
        if (text.find_first_of("\r\n") != std::string::npos || text.find("//") != std::string::npos)
            return std::string("title: a title is one line and holds no //");
        op.edit.text = text;
        return op;
    }
    if (verb != "set") return "unknown edit '" + verb + "'";
    if (!size(4)) return std::string("set takes WINDOWLINE KEY VALUE");
    std::string key(w[2]), value(w[3]);
    // A sheet is a texture, with no place on the screen: of its keys only
    // its size in pixels is set; a window has no such key.
    if (sheet != (key == "pixel_size"))
        return sheet ? "set: a virtual cockpit's sheet has no place on the screen; of its keys only pixel_size is set"
                     : std::string("set: pixel_size is a virtual cockpit's key");
    op.edit.key = key;
    if (key == "ident") {
        bool word = std::all_of(value.begin(), value.end(), [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; });
        if (value.empty() || !word) return "set: ident " + value + " is not a number or a name";
        op.edit.text = value;
        return op;
    }
    struct Shape {
        const char* key;
        std::size_t least, most;
        double low, high;
        bool above_low, whole;
    } shapes[] = {
        {"position", 1, 1, 0, 8, false, true},
        {"size_mm", 1, 2, kMinEditSize, kMaxEditUnits, false, false},
        {"window_pos", 2, 2, -kMaxScreenFraction, kMaxScreenFraction, false, false},
        {"window_size", 2, 2, kMinScreenFraction, kMaxScreenFraction, false, false},
        {"window_size_ratio", 1, 1, kMinScreenFraction, kMaxScreenFraction, false, false},
        {"visible", 1, 1, 0, 1, false, true},
        {"zorder", 1, 1, -1000000, 1000000, false, true},
        {"pixel_size", 1, 2, 0, kMaxPixelSide, true, true},
    };
    const Shape* shape = nullptr;
    for (const Shape& s : shapes)
        if (key == s.key) shape = &s;
    if (shape == nullptr) return "set: the editor does not write " + key + "=";
    std::size_t at = 0;
    while (at <= value.size()) {
        std::size_t comma = std::min(value.find(',', at), value.size());
        auto v = number(std::string_view(value).substr(at, comma - at), shape->low, shape->high, shape->above_low);
        if (!v || (shape->whole && *v != std::floor(*v))) return "set: " + value + " is not a value of " + key + "=";
        op.edit.numbers.push_back(*v);
        at = comma + 1;
    }
    if (op.edit.numbers.size() < shape->least || op.edit.numbers.size() > shape->most)
        return "set: " + key + "= takes " + std::to_string(shape->most) + " number" + (shape->most > 1 ? "s" : "");
    return op;
}

std::string shown_name(const std::string& path) { return fs::path(path).filename().string(); }

// The operations of one edit line (words, ';' between operations) made on
// the text: the new text, or why they were refused.
Edited edited_text(const std::string& text, const std::string& path, const host::panel::PanelConfig& config,
                   const std::vector<std::string_view>& words) {
    std::vector<std::vector<std::string_view>> parts(1);
    for (std::string_view w : words) {
        if (w == ";")
            parts.emplace_back();
        else
            parts.back().push_back(w);
    }
    std::vector<Op> ops;
    for (const auto& p : parts) {
        auto op = read_op(p, config);
        if (auto* why = std::get_if<std::string>(&op)) return {text, *why};
        ops.push_back(std::get<Op>(op));
    }
    // Places, keys and titles first (they move no gauge line); then removals
    // from the last gauge back, so that those before keep their places;
    // an addition last.
    auto rank = [](const Op& o) {
        return o.edit.kind == PanelEdit::Kind::kRemove ? 1 : o.edit.kind == PanelEdit::Kind::kAdd ? 2 : 0;
    };
    if (std::count_if(ops.begin(), ops.end(), [&](const Op& o) { return rank(o) == 2; }) > 1 ||
        (std::any_of(ops.begin(), ops.end(), [&](const Op& o) { return rank(o) == 2; }) &&
         std::any_of(ops.begin(), ops.end(), [&](const Op& o) { return rank(o) == 1; })))
        return {text, "an edit adds one gauge, and removes none while it adds"};
    std::stable_sort(ops.begin(), ops.end(), [&](const Op& a, const Op& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (rank(a) == 1) return a.window != b.window ? a.window > b.window : *a.gauge > *b.gauge;
        return false;
    });
    // A gauge named twice for removal goes once (the second would take the
    // line that moved up into its place).
    ops.erase(std::unique(ops.begin(), ops.end(),
                          [&](const Op& a, const Op& b) {
                              return rank(a) == 1 && rank(b) == 1 && a.window == b.window && a.gauge == b.gauge;
                          }),
              ops.end());
    std::string out = text;
    try {
        for (Op& op : ops) {
            host::panel::PanelConfig now = host::panel::parse_panel_config(out, path);
            const auto& w = now.windows.at(op.window);
            op.edit.line = op.gauge ? w.gauges.at(*op.gauge).line : w.line;
            out = host::panel::edit_panel_text(out, op.edit);
        }
    } catch (const std::exception& e) {
        return {text, e.what()};
    }
    return {std::move(out), {}};
}

}  // namespace

Edited edit_text(const std::string& text, const std::string& path, std::string_view operations) {
    return edited_text(text, path, host::panel::parse_panel_config(text, path), words_of(operations));
}

// The text becomes the panel: placed anew where only places and sizes
// changed (relayout), else loaded at the present time with the users'
// actions replayed. A text that does not load leaves the panel as it was.
std::string Session::use_text(std::string text, bool fresh) {
    host::panel::PanelConfig c = host::panel::parse_panel_config(text, path_);
    if (c.windows.empty()) return "the panel would have no window left";
    host::panel::PanelConfig old = std::move(config_);
    config_ = std::move(c);
    // Pop-ups dragged by their bars stand where the new text places them.
    auto moved = std::move(moved_);
    moved_.clear();
    try {
        if (fresh || !relayout()) rebuild(time());
    } catch (const std::exception& e) {
        config_ = std::move(old);
        moved_ = std::move(moved);
        rebuild(time());
        return e.what();
    }
    text_ = std::move(text);
    ++panel_revision_;
    ++edit_revision_;
    return {};
}

// The panel of config_ placed anew on the same host with the same gauge
// instances: the flight keeps its time and state and is not flown again;
// what was clicked stays clicked. False when it cannot be: other gauge
// lines or windows (the panel loads afresh), or another order of windows
// (the users' actions name windows by it).
bool Session::relayout() {
    auto next = host::panel::Panel::relayout(*loaded_.panel, config_);
    if (!next) return false;
    const auto &was = loaded_.panel->windows(), &now = next->windows();
    if (now.size() != was.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].config - next->config().windows.data() != was[i].config - loaded_.panel->config().windows.data())
            return false;
    if (before_reload) before_reload();
    loaded_.panel = std::move(next);
    if (timeline_) timeline_->set_panel(loaded_.panel.get());
    for (std::size_t index : shown_) loaded_.panel->show_for_editing(index, true);
    for (std::size_t index : hidden_) loaded_.panel->hide_for_editing(index, true);
    loaded_.errors = std::any_of(loaded_.panel->diagnostics().begin(), loaded_.panel->diagnostics().end(),
                                 [](const host::panel::Diagnostic& d) { return !d.warning; });
    limits_.screen_width = loaded_.panel->screen_width();
    limits_.screen_height = loaded_.panel->screen_height();
    // A click of the flight at screen coordinates made before now would
    // land where the gauges stand now if flown again: the next seek flies
    // again rather than on from here.
    if (scenario_ && timeline_)
        for (const flight::Command& c : scenario_->commands)
            if (c.kind == flight::CommandKind::kClick && c.gauge.empty() && c.time <= timeline_->time()) pristine_ = false;
    // The flight's checkpoints were taken on the panel as it stood.
    checkpoints_valid_ = false;
    ++revision_;
    ++layout_revision_;
    return true;
}

std::string Session::apply_edits(const std::vector<std::string_view>& words) {
    Edited e = edited_text(text_, path_, config_, words);
    if (!e.refusal.empty()) return e.refusal;
    if (e.text == text_) return {};
    return use_text(std::move(e.text));
}

std::string Session::edit(std::string_view message) {
    if (message.size() > kMaxEditMessageBytes) return "edit longer than " + std::to_string(kMaxEditMessageBytes) + " bytes";
    for (char c : message)
        if (c < 0x20 || c > 0x7e) return "edit with a byte that is not printable ASCII";
    auto words = words_of(message);
    if (words.size() < 3 || words[0] != "edit") return "edit takes REV and what to do";
    auto rev = number(words[1], 0, 1e18);
    if (!rev || *rev != static_cast<double>(edit_revision_))
        return "the panel changed meanwhile (revision " + std::to_string(edit_revision_) + "): the edit was not made";
    std::string_view what = words[2];
    // The text before a drag's live steps is the step undo goes back to.
    auto commit_live = [&] {
        if (live_base_ && *live_base_ != text_) {
            undo_.push_back(std::move(*live_base_));
            redo_.clear();
        }
        live_base_.reset();
    };
    auto trim_history = [&] {
        if (undo_.size() > kMaxUndoSteps) undo_.erase(undo_.begin(), undo_.begin() + static_cast<long>(undo_.size() - kMaxUndoSteps));
    };
    if (what == "undo" || what == "redo") {
        commit_live();
        auto& from = what == "undo" ? undo_ : redo_;
        auto& to = what == "undo" ? redo_ : undo_;
        if (from.empty()) return std::string("nothing to ") + std::string(what);
        std::string before = text_;
        std::string reply = use_text(from.back());
        if (!reply.empty()) return reply;
        from.pop_back();
        to.push_back(std::move(before));
        note(std::string(what) + " (" + shown_name(path_) + " " + (dirty() ? "not saved" : "as saved") + ")");
        return {};
    }
    if (what == "save") {
        commit_live();
        if (conflict_) return "the file changed on disk: keep your edits or take the file's before saving";
        if (!dirty()) return {};
        try {
            host::write_edited_file(path_, text_, path_ + ".bak");
        } catch (const std::exception& e) {
            return std::string("not saved: ") + e.what();
        }
        base_ = text_;
        ++edit_revision_;
        note("saved " + shown_name(path_) + " (the file before is " + shown_name(path_) + ".bak)");
        return {};
    }
    if (what == "keep" || what == "take") {
        if (!conflict_) return "the file has not changed on disk";
        std::string file = std::move(*conflict_);
        conflict_.reset();
        if (what == "keep") {
            // Saving now writes the edits over the file's change.
            base_ = std::move(file);
            ++edit_revision_;
            note("kept the edits; " + shown_name(path_) + " on disk is older than the page");
            return {};
        }
        commit_live();
        std::string before = text_;
        base_ = file;
        std::string reply = use_text(std::move(file));
        if (!reply.empty()) return reply;
        undo_.push_back(std::move(before));
        redo_.clear();
        trim_history();
        note("took " + shown_name(path_) + " as changed on disk (undo brings the edits back)");
        return {};
    }
    if (what == "show" || what == "hide") {
        auto index = words.size() == 5 ? number(words[3], 1, static_cast<double>(loaded_.panel->windows().size() - 1)) : std::nullopt;
        auto on = words.size() == 5 ? number(words[4], 0, 1) : std::nullopt;
        if (!index || !on || *index != std::floor(*index) || *on != std::floor(*on)) return std::string(what) + " takes WINDOW 0|1";
        auto i = static_cast<std::size_t>(*index);
        // A window is shown, hidden or as the flight has it, one at a time.
        shown_.erase(i);
        hidden_.erase(i);
        if (*on == 1) (what == "show" ? shown_ : hidden_).insert(i);
        loaded_.panel->show_for_editing(i, what == "show" && *on == 1);
        if (what == "hide") loaded_.panel->hide_for_editing(i, *on == 1);
        // A sheet shown or hidden makes the drawing taller or shorter: the
        // pages are told its new size.
        if (loaded_.panel->screen_width() != limits_.screen_width || loaded_.panel->screen_height() != limits_.screen_height) {
            limits_.screen_width = loaded_.panel->screen_width();
            limits_.screen_height = loaded_.panel->screen_height();
            ++panel_revision_;
        }
        ++edit_revision_;
        ++layout_revision_;
        ++revision_;
        return {};
    }
    bool live = what == "live";
    std::vector<std::string_view> ops(words.begin() + (live ? 3 : 2), words.end());
    std::string before = text_;
    std::string reply = apply_edits(ops);
    if (live) {
        if (!live_base_ && text_ != before) live_base_ = std::move(before);
        return reply;
    }
    // A drag's live steps and its last one are one step of undo.
    std::string base = live_base_ ? std::move(*live_base_) : std::move(before);
    live_base_.reset();
    if (text_ != base) {
        undo_.push_back(std::move(base));
        redo_.clear();
        trim_history();
    }
    return reply;
}

void Session::file_changed(bool panel_file, bool others) {
    if (others) {
        // A background or module: the panel loaded again from its text, on
        // a new host (a module's code may have changed).
        std::string reply = use_text(text_, true);
        note(reply.empty() ? "a background or module changed on disk: the panel was loaded again"
                           : "a background or module changed on disk and the panel did not load: " + reply);
    }
    if (!panel_file) return;
    host::panel::PanelConfig c = host::panel::read_panel_config(given_path_);
    std::string problem;
    auto bytes = host::read_own_file(c.path, host::kMaxTextFileBytes, problem);
    if (!bytes || c.windows.empty()) {
        file_problems_.clear();
        for (const auto& d : c.diagnostics)
            if (!d.warning) file_problems_.push_back(d);
        if (file_problems_.empty()) file_problems_.push_back({c.path, 0, problem, false});
        ++edit_revision_;
        note(shown_name(c.path) + " cannot be read as a panel: the last panel that loaded stays");
        return;
    }
    bool had_problems = !file_problems_.empty();
    file_problems_.clear();
    if (*bytes == base_ && c.path == path_) {
        conflict_.reset();
        if (had_problems) ++edit_revision_;
        return;
    }
    if (dirty()) {
        conflict_ = std::move(*bytes);
        ++edit_revision_;
        note(shown_name(c.path) + " changed on disk while the page has edits not saved");
        return;
    }
    path_ = c.path;
    base_ = *bytes;
    std::string reply = use_text(std::move(*bytes));
    note(reply.empty() ? shown_name(c.path) + " changed on disk: the panel was loaded again"
                       : shown_name(c.path) + " changed on disk and does not load: " + reply);
}

// Every module in the folders gauges are looked for in, each name once (the
// first folder's), loaded on the host so that the palette lists its gauges.
void Session::find_palette() {
    palette_.clear();
    std::set<std::string> seen;
    for (const std::string& folder : loaded_.panel->module_folders()) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == host::panel::kModuleExtension) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::string key = f.stem().string();
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (palette_.size() >= kMaxPaletteModules || !seen.insert(key).second) continue;
            try {
                palette_.push_back(&loaded_.host->load(f.string()));
            } catch (const std::exception&) {
                // A module that does not load has no gauges to offer; the
                // panel names it where a line uses it.
            }
        }
    }
}

const host::Gauge* Session::palette_instance(std::string_view file, std::string_view gauge) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return s;
    };
    const host::Module* module = nullptr;
    const frame::GaugeHeader* header = nullptr;
    for (const host::Module* m : palette_)
        if (lower(fs::path(m->path()).stem().string()) == lower(std::string(file)))
            for (const frame::GaugeHeader* h : m->gauges())
                if (h->name != nullptr && gauge == h->name && header == nullptr) {
                    module = m;
                    header = h;
                }
    if (header == nullptr) return nullptr;
    for (const auto& w : loaded_.panel->windows())
        for (const auto& g : w.gauges)
            if (g.gauge->header() == header) return g.gauge;
    if (auto it = palette_instances_.find(header); it != palette_instances_.end()) return it->second;
    if (palette_instances_.size() >= kMaxPaletteInstances) return nullptr;
    try {
        host::Gauge& placed = loaded_.host->place(loaded_.host->load(module->path()), header->name);
        // It stands as the panel's gauges do now; frames move it from here.
        placed.update(0);
        palette_instances_[header] = &placed;
        return &placed;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::vector<std::string> Session::watched_files() const {
    std::vector<std::string> out{given_path_, path_};
    std::string folder = fs::path(path_).parent_path().string();
    if (folder.empty()) folder = ".";
    for (const auto& w : config_.windows) {
        for (const std::string* name : {&w.file, &w.file_1024}) {
            if (name->empty()) continue;
            std::string found = host::panel::find_in_folder(folder, *name);
            out.push_back(!found.empty() ? found : (fs::path(folder) / *name).string());
        }
        for (const auto& g : w.gauges) {
            auto m = host::panel::find_module(loaded_.panel->module_folders(), g.file);
            if (m.kind == host::panel::ModuleKind::kModule) out.push_back(m.path);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

std::string numbers_json(const std::vector<double>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + json_number(v[i]);
    return out + "]";
}

std::string optional_json(const std::optional<double>& v) { return v ? json_number(*v) : "null"; }

std::string box_json(double x, double y, double w, double h) { return numbers_json({x, y, w, h}); }

}  // namespace

std::string edit_message(const Session& s, std::uint64_t answered) {
    const auto& p = s.panel();
    std::string out = "{\"type\":\"edit\",\"answered\":" + std::to_string(answered) + ",\"rev\":" +
                      std::to_string(s.edit_revision()) + ",\"file\":" +
                      json_string(s.panel_path()) + ",\"dirty\":" + (s.dirty() ? "true" : "false") +
                      ",\"conflict\":" + (s.conflict() ? "true" : "false") + ",\"undo\":" + std::to_string(s.undo_depth()) +
                      ",\"redo\":" + std::to_string(s.redo_depth()) + ",\"display\":" +
                      numbers_json({p.display_width(), p.display_height()}) + ",\"problems\":[";
    bool first = true;
    auto problem = [&](const host::panel::Diagnostic& d, bool on_disk) {
        out += std::string(first ? "" : ",") + "{\"line\":" + std::to_string(d.file == s.panel_path() ? d.line : 0) +
               ",\"text\":" + json_string(d.text()) + ",\"level\":\"" + (d.note ? "note" : d.warning ? "warning" : "error") +
               "\",\"disk\":" + (on_disk ? "true" : "false") + "}";
        first = false;
    };
    for (const auto& d : s.file_problems()) problem(d, true);
    for (const auto& d : p.diagnostics()) problem(d, false);
    out += "],\"windows\":[";
    for (std::size_t i = 0; i < p.windows().size(); ++i) {
        const auto& w = p.windows()[i];
        const auto& k = *w.config;
        out += std::string(i ? "," : "") + "{\"index\":" + std::to_string(i) + ",\"line\":" + std::to_string(k.line) +
               ",\"number\":" + std::to_string(k.number) + ",\"vc\":" + (k.virtual_cockpit ? "true" : "false") +
               ",\"main\":" + (w.main ? "true" : "false") + ",\"title\":" + json_string(k.title) + ",\"ident\":" +
               (k.ident ? json_string(k.ident_name.empty() ? std::to_string(*k.ident) : k.ident_name) : "null") +
               ",\"visible\":" + (k.visible ? "true" : "false") + ",\"open\":" + (p.visible(w) ? "true" : "false") +
               ",\"shown\":" + (s.shown_for_editing().count(i) ? "true" : "false") +
               ",\"hidden\":" + (s.hidden_for_editing().count(i) ? "true" : "false") + ",\"zorder\":" + std::to_string(k.zorder) +
               ",\"box\":" + box_json(w.x, w.y, w.width, w.height) + ",\"units\":" + numbers_json({w.units_x, w.units_y}) +
               ",\"size_mm\":" + (k.has_size ? (k.height > 0 ? numbers_json({k.width, k.height}) : numbers_json({k.width})) : "null") +
               ",\"position\":" + std::to_string(k.position) + ",\"window_pos\":" +
               (k.window_pos ? numbers_json({k.window_pos->x, k.window_pos->y}) : "null") + ",\"window_size\":" +
               (k.window_size ? numbers_json({k.window_size->x, k.window_size->y}) : "null") +
               ",\"ratio\":" + json_number(k.size_ratio) + ",\"pixel_size\":" +
               (k.pixel_width > 0 ? k.pixel_height > 0 ? numbers_json({static_cast<double>(k.pixel_width), static_cast<double>(k.pixel_height)})
                                                        : numbers_json({static_cast<double>(k.pixel_width)})
                                  : "null") +
               ",\"texture\":" + json_string(k.texture) + ",\"gauges\":[";
        for (std::size_t g = 0; g < k.gauges.size(); ++g) {
            const auto& line = k.gauges[g];
            std::string box = "null", missing = "null", own = "null";
            for (const auto& pg : w.gauges)
                if (pg.line == &line) {
                    box = box_json(w.x + pg.x, w.y + pg.y, pg.width, pg.height);
                    own = numbers_json({static_cast<double>(pg.gauge->header()->size_mm),
                                        static_cast<double>(pg.gauge->height()) / pg.gauge->width()});
                }
            for (const auto& m : w.missing)
                if (m.line == &line) {
                    box = box_json(w.x + m.x, w.y + m.y, m.width, m.height);
                    missing = json_string(describe(m.kind));
                }
            char key[16];
            std::snprintf(key, sizeof key, "gauge%02d", line.number);
            out += std::string(g ? "," : "") + "{\"line\":" + std::to_string(line.line) + ",\"key\":\"" + key +
                   "\",\"file\":" + json_string(line.file) + ",\"gauge\":" + json_string(line.gauge) + ",\"x\":" +
                   json_number(line.x) + ",\"y\":" + json_number(line.y) + ",\"w\":" + optional_json(line.width) +
                   ",\"h\":" + optional_json(line.height) + ",\"box\":" + box + ",\"missing\":" + missing +
                   ",\"own\":" + own + "}";
        }
        out += "]}";
    }
    out += "],\"palette\":[";
    first = true;
    for (const host::Module* m : s.palette()) {
        std::string stem = fs::path(m->path()).stem().string();
        for (const auto* h : m->gauges()) {
            out += std::string(first ? "" : ",") + "{\"file\":" + json_string(stem) + ",\"gauge\":" +
                   json_string(h->name ? h->name : "") + ",\"size\":" + std::to_string(h->size_mm) + "}";
            first = false;
        }
    }
    return out + "]}";
}

}  // namespace serve
