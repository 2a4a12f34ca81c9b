// panel_edit.cpp - fuzzes the layout editor's edit lines on panel texts of
// every form: the input is a panel.cfg's text, then "\n%%\n", then edit
// lines as the page sends them after "edit REV" ("place 12 1 2 - - ;
// remove 14"), each made on the text the one before left (at most 8). The text is
// edited as the live session edits it (serve::edit_text), and whatever an
// edit leaves must hold:
//
// - the text it gives reads as a panel with the same windows, and the
//   lines it removes and adds are gone or there, no others;
// - an edit of places and sizes alone changes only the lines it names,
//   keeps every other byte (line ends, comments, encodings), and each
//   line reads back as the edit asked (a whole number where the line had
//   whole numbers: within half a unit; a size above 0 stays above 0);
// - a refused edit leaves the text as it was.
//
// A pure function of the input: replays give the same answer every time.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "editing.h"

namespace {

constexpr std::size_t kMaxEditLines = 8;
constexpr std::string_view kSeparator = "\n%%\n";

// Says which rule an edit broke, and stops.
[[noreturn]] void fail(const char* rule, std::string_view operations) {
    std::fprintf(stderr, "panel_edit: %s after: %.*s\n", rule, static_cast<int>(operations.size()), operations.data());
    __builtin_trap();
}

// The lines with their ends, as the reader counts them (LF, CR LF or a lone CR).
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') end += 2;
        else ++end;
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

const host::panel::GaugeLine* gauge_at(const host::panel::PanelConfig& c, int line) {
    for (const auto& w : c.windows)
        for (const auto& g : w.gauges)
            if (g.line == line) return &g;
    return nullptr;
}

// A field asked for, read back: within half a unit (a whole-number line
// rounds) and a little for the four decimals written.
bool near(std::optional<double> asked, double got) {
    return !asked || std::fabs(got - *asked) <= 0.5 + 1e-6 * std::fabs(*asked);
}

void check_edit(const std::string& before, const std::string& after, std::string_view operations) {
    const std::string path = "panel.cfg";
    host::panel::PanelConfig was = host::panel::parse_panel_config(before, path);
    host::panel::PanelConfig now = host::panel::parse_panel_config(after, path);
    if (now.windows.size() != was.windows.size()) fail("the windows changed", operations);

    // What the operations ask, by verb: the places by line (the last asked
    // wins), the gauge lines removed (each once) and added.
    std::map<int, std::vector<std::optional<double>>> places;
    std::set<int> removed;
    std::size_t added = 0, keys = 0;
    bool only_places = true;
    std::vector<std::string_view> op;
    auto take = [&] {
        if (op.empty()) return;
        if (op[0] == "place") {
            std::vector<std::optional<double>> fields;
            for (std::size_t i = 2; i < op.size(); ++i)
                fields.push_back(op[i] == "-" ? std::nullopt : std::optional<double>(std::strtod(std::string(op[i]).c_str(), nullptr)));
            places[std::atoi(std::string(op[1]).c_str())] = fields;
        } else {
            only_places = false;
            if (op[0] == "remove") removed.insert(std::atoi(std::string(op[1]).c_str()));
            if (op[0] == "add") ++added;
            if (op[0] == "set" || op[0] == "title") ++keys;
        }
        op.clear();
    };
    for (std::string_view w : serve::words_of(operations)) {
        if (w == ";")
            take();
        else
            op.push_back(w);
    }
    take();
    // A removal takes out its line, an addition adds one, a key or title
    // set adds one at most; nothing else comes or goes.
    auto a = lines_of(before), b = lines_of(after);
    std::size_t least = a.size() - removed.size() + added;
    if (b.size() < least || b.size() > least + keys) fail("lines lost or gained", operations);
    if (!only_places) return;

    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && places.count(static_cast<int>(i + 1)) == 0) fail("a line not named changed", operations);
    // A line the reader refuses (a field of junk the edit did not touch)
    // reads back as nothing in particular.
    auto refused = [](const host::panel::PanelConfig& c, int line) {
        for (const auto& d : c.diagnostics)
            if (!d.warning && d.line == line) return true;
        return false;
    };
    for (const auto& [line, fields] : places) {
        if (refused(was, line) || refused(now, line)) continue;
        const host::panel::GaugeLine* g = gauge_at(now, line);
        const host::panel::GaugeLine* old = gauge_at(was, line);
        if (g == nullptr || old == nullptr || g->file != old->file || g->gauge != old->gauge || g->parameter != old->parameter)
            fail("a placed line reads as another gauge", operations);
        if (!near(fields[0], g->x) || !near(fields[1], g->y)) fail("a place reads back otherwise", operations);
        const std::optional<double>* sizes[] = {&g->width, &g->height};
        for (std::size_t k = 0; k < 2; ++k) {
            if (!fields[2 + k]) continue;
            if (!*sizes[k] || !(**sizes[k] > 0) || !near(fields[2 + k], **sizes[k])) fail("a size reads back otherwise", operations);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find(kSeparator);
    std::string text(input.substr(0, split));
    std::string_view edits = split == std::string_view::npos ? std::string_view() : input.substr(split + kSeparator.size());
    std::size_t count = 0;
    for (std::size_t start = 0; start < edits.size() && count < kMaxEditLines; ++count) {
        std::size_t end = std::min(edits.find('\n', start), edits.size());
        std::string_view line = edits.substr(start, end - start);
        start = end + 1;
        // The session takes printable ASCII alone, as the page sends it.
        bool printable = true;
        for (char c : line) printable = printable && c >= 0x20 && c <= 0x7e;
        if (!printable) continue;
        serve::Edited e = serve::edit_text(text, "panel.cfg", line);
        if (!e.refusal.empty()) {
            if (e.text != text) fail("a refused edit changed the text", line);
            continue;
        }
        check_edit(text, e.text, line);
        text = std::move(e.text);
    }
    return 0;
}
