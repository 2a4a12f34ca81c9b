// config_edit.cpp - see config_edit.h.
//
// The text is taken apart into lines as the reader counts them, each with
// its line end; an edit rewrites the span of the one value (or field) it
// changes, inserts a whole line, or takes one out. Everything else is
// copied.
#include "config_edit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host::panel {

namespace {

struct Line {
    std::size_t begin = 0, end = 0;  // the line's text, without its end
    std::size_t next = 0;  // where the next line begins
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A span of the text, [begin, end).
struct Span {
    std::size_t begin = 0, end = 0;
    bool empty() const { return begin == end; }
};

class Text {
public:
    explicit Text(std::string_view text) : text_(text) {
        std::size_t at = text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        while (at < text_.size()) {
            auto end = text_.find_first_of("\r\n", at);
            Line l;
            l.begin = at;
            l.end = end == std::string::npos ? text_.size() : end;
            l.next = l.end;
            if (end != std::string::npos) {
                l.next = end + 1;
                if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ++l.next;
                if (eol_.empty()) eol_ = text_.substr(end, l.next - end);
            }
            lines_.push_back(l);
            at = l.next;
        }
        if (eol_.empty()) eol_.push_back('\n');
    }

    std::string& text() { return text_; }
    char at(std::size_t i) const { return text_[i]; }
    std::size_t count() const { return lines_.size(); }
    const Line& line(int n) const {
        if (n < 1 || static_cast<std::size_t>(n) > lines_.size())
            throw EditError("line " + std::to_string(n) + " is not in the file (it has " + std::to_string(lines_.size()) + ")");
        return lines_[static_cast<std::size_t>(n - 1)];
    }
    std::string_view view(Span s) const { return std::string_view(text_).substr(s.begin, s.end - s.begin); }

    // The line's content before a `//` comment, blanks trimmed.
    Span content(int n) const {
        const Line& l = line(n);
        std::size_t end = l.end;
        auto comment = std::string_view(text_).substr(l.begin, l.end - l.begin).find("//");
        if (comment != std::string_view::npos) end = l.begin + comment;
        return trim({l.begin, end});
    }
    Span trim(Span s) const {
        while (s.begin < s.end && blank(text_[s.begin])) ++s.begin;
        while (s.end > s.begin && blank(text_[s.end - 1])) --s.end;
        return s;
    }
    bool is_section(int n) const {
        Span c = content(n);
        return !c.empty() && text_[c.begin] == '[';
    }
    // KEY=VALUE: the key and the value, trimmed; nothing for other lines.
    std::optional<std::pair<Span, Span>> entry(int n) const {
        Span c = content(n);
        if (c.empty() || text_[c.begin] == '[' || text_[c.begin] == ';') return std::nullopt;
        auto eq = view(c).find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        Span key = trim({c.begin, c.begin + eq}), value = trim({c.begin + eq + 1, c.end});
        if (key.empty()) return std::nullopt;
        return std::pair{key, value};
    }
    // The lines of the section whose header is line n, up to the next header.
    int section_end(int n) const {
        if (!is_section(n)) throw EditError("line " + std::to_string(n) + " is not a section header");
        int last = n;
        while (static_cast<std::size_t>(last) < lines_.size() && !is_section(last + 1)) ++last;
        return last;
    }
    // The last line of the section holding a key, or the header.
    int last_entry(int header) const {
        int end = section_end(header), last = header;
        for (int k = header + 1; k <= end; ++k)
            if (entry(k)) last = k;
        return last;
    }

    // Replaces a span; lines after it move, so edits go from the end.
    void replace(Span s, std::string_view with) { text_.replace(s.begin, s.end - s.begin, with); }

    // A line inserted after line n (0: first), ended as line n is (the
    // file's first line end at the start or after a last line without one).
    void insert_after(int n, const std::string& content) {
        if (n == 0) {
            std::size_t at = text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
            text_.insert(at, content + eol_);
            return;
        }
        const Line& l = line(n);
        if (l.next == l.end) {
            // The last line has no end: it gets one, and the new line ends as the file does.
            text_.insert(l.end, eol_ + content);
        } else {
            // Ended as the line before it: in a file of mixed ends, a lone CR
            // before a line that starts with LF would join them into one.
            text_.insert(l.next, content + text_.substr(l.end, l.next - l.end));
        }
    }
    void erase(int n) {
        const Line& l = line(n);
        text_.erase(l.begin, l.next - l.begin);
    }

private:
    std::string text_;
    std::vector<Line> lines_;
    std::string eol_;
};

// "gauge07" -> 7 and the digits' span; the reader's form: prefix, 1-4 digits.
std::optional<std::pair<int, Span>> numbered(const Text& t, Span key, std::string_view prefix) {
    std::string_view k = t.view(key);
    if (k.size() <= prefix.size() || k.size() > prefix.size() + 4 || lower(k.substr(0, prefix.size())) != prefix) return std::nullopt;
    int n = 0;
    for (char c : k.substr(prefix.size())) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return std::pair{n, Span{key.begin + prefix.size(), key.end}};
}

// Decimals a number's text has: 0 for a whole number.
int decimals(std::string_view number) {
    auto dot = number.find('.');
    if (dot == std::string_view::npos) return 0;
    int n = 0;
    for (std::size_t i = dot + 1; i < number.size() && std::isdigit(static_cast<unsigned char>(number[i])); ++i) ++n;
    return std::max(n, 1);
}

std::string format(double v, int places) {
    if (!std::isfinite(v)) throw EditError("a number to write is not finite");
    char buf[64];
    if (places == 0) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(v)));
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", places, v);
        // -0.00 is 0.00 in the file's eyes and the reader's.
        std::string s = buf;
        if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) return s.substr(1);
    }
    return buf;
}

// A number where the file had none: whole when it is, else up to four
// decimals without trailing zeros.
std::string format_new(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return format(v, 0);
    std::string s = format(v, 4);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Decimals enough for v, from `least` up to kMostDecimals.
constexpr int kMostDecimals = 4;
int places_for(double v, int least) {
    int most = std::max(least, kMostDecimals);
    for (int p = least; p < most; ++p)
        if (std::fabs(std::round(v * std::pow(10.0, p)) / std::pow(10.0, p) - v) < 1e-9) return p;
    return most;
}

// A number written like the one it replaces: with decimals where it had
// them (as many, or more where the value needs them), whole where it was
// whole and `whole` says so (a gauge's place), else as a new number.
std::string format_like(double v, std::string_view old, bool whole) {
    int places = decimals(old);
    if (places > 0) return format(v, places_for(v, places));
    return whole ? format(v, 0) : format_new(v);
}


// The fields of a value separated by commas, at most `limit` (the last
// keeps the rest), each trimmed.
std::vector<Span> fields(const Text& t, Span value, std::size_t limit) {
    std::vector<Span> out;
    std::size_t at = value.begin;
    for (;;) {
        std::size_t comma = out.size() + 1 < limit ? t.view({at, value.end}).find(',') : std::string_view::npos;
        std::size_t end = comma == std::string_view::npos ? value.end : at + comma;
        out.push_back(t.trim({at, end}));
        if (comma == std::string_view::npos) return out;
        at = end + 1;
    }
}

// The separator the value uses between its fields: the comma and the
// blanks after the first one, or ", " when it has one field.
std::string separator(const Text& t, const std::vector<Span>& f) {
    if (f.size() < 2) return ", ";
    std::string sep = ",";
    std::size_t comma = t.view({f[0].end, f[1].begin}).find(',');
    for (std::size_t i = f[0].end + comma + 1; i < f[1].begin; ++i) sep += t.at(i);
    return sep;
}

// Writes numbers into the fields from index `first` on, each like the one
// it replaces; fields the value lacks are appended. Replacements run from
// the last field back, so earlier spans stay valid.
// Fields from index `first_size` on are sizes: one above 0 is never
// written as 0 (a gauge of size 0 draws nothing), so a size below half a
// unit in a whole-number line keeps its decimals.
void write_fields(Text& t, Span value, std::vector<Span> f, std::size_t first, const std::vector<std::optional<double>>& numbers,
                  int new_places, bool whole, std::size_t first_size = SIZE_MAX) {
    auto above_zero = [&](std::size_t index, double v, std::string s) {
        return index >= first_size && v > 0 && std::strtod(s.c_str(), nullptr) == 0 ? format_new(v) : s;
    };
    std::string sep = separator(t, f);
    std::string tail;
    std::size_t last_present = f.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::size_t index = first + i;
        if (!numbers[i] || index < f.size()) continue;
        // Fields missing between the last one and this one stay empty.
        for (std::size_t k = last_present; k < index; ++k) tail += sep;
        tail += sep + above_zero(index, *numbers[i], new_places < 0 ? format_new(*numbers[i]) : format(*numbers[i], new_places));
        last_present = index + 1;
    }
    if (!tail.empty()) t.replace({value.end, value.end}, tail);
    for (std::size_t i = numbers.size(); i-- > 0;) {
        std::size_t index = first + i;
        if (!numbers[i] || index >= f.size()) continue;
        std::string_view old = t.view(f[index]);
        std::string now = above_zero(index, *numbers[i],
                                     old.empty() ? (new_places < 0 ? format_new(*numbers[i]) : format(*numbers[i], new_places))
                                                 : format_like(*numbers[i], old, whole));
        if (now != old) t.replace(f[index], now);
    }
}

// The window section a gauge line stands in.
int section_of(const Text& t, int line) {
    for (int k = line; k >= 1; --k)
        if (t.is_section(k)) return k;
    throw EditError("line " + std::to_string(line) + " stands in no section");
}

// The gauge lines of a section: line, number, the digits' span.
struct GaugeKey {
    int line, number;
    Span digits;
};
std::vector<GaugeKey> gauge_keys(const Text& t, int header) {
    std::vector<GaugeKey> out;
    int end = t.section_end(header);
    for (int k = header + 1; k <= end; ++k)
        if (auto e = t.entry(k))
            if (auto n = numbered(t, e->first, "gauge")) out.push_back({k, n->first, n->second});
    return out;
}

void place(Text& t, const PanelEdit& e) {
    auto entry = t.entry(e.line);
    if (!entry || !numbered(t, entry->first, "gauge")) throw EditError("line " + std::to_string(e.line) + " is not a gauge line");
    Span value = entry->second;
    auto f = fields(t, value, 6);
    // The place of a new field follows the line's own x: whole or with decimals.
    int places = f.size() > 1 && !f[1].empty() ? decimals(t.view(f[1])) : -1;
    write_fields(t, value, f, 1, {e.x, e.y, e.width, e.height}, places, true, 3);
}

void add(Text& t, const PanelEdit& e) {
    if (e.gauge.empty() || e.gauge.find_first_of("\r\n,") != std::string::npos)
        throw EditError("a gauge to add is written File!Gauge, without commas or line ends");
    auto keys = gauge_keys(t, e.line);
    int number = 0, after = t.last_entry(e.line);
    std::string prefix = "gauge", assign = "=", sep = ", ";
    int width = 2;
    for (const GaugeKey& k : keys) {
        number = std::max(number, k.number + 1);
        after = std::max(after, k.line);
    }
    if (!keys.empty()) {
        // In the form of the window's first gauge line.
        const GaugeKey& model = keys.front();
        auto entry = *t.entry(model.line);
        prefix = std::string(t.view({entry.first.begin, model.digits.begin}));
        width = static_cast<int>(model.digits.end - model.digits.begin);
        assign = std::string(t.view({entry.first.end, entry.second.begin}));
        auto f = fields(t, entry.second, 6);
        sep = separator(t, f);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", width, number);
    std::string line = prefix + digits + assign + e.gauge;
    for (const auto& v : {e.x, e.y, e.width, e.height}) {
        if (!v) break;
        line += sep + format_new(*v);
    }
    t.insert_after(after, line);
}

void remove(Text& t, const PanelEdit& e) {
    auto entry = t.entry(e.line);
    auto n = entry ? numbered(t, entry->first, "gauge") : std::nullopt;
    if (!n) throw EditError("line " + std::to_string(e.line) + " is not a gauge line");
    int header = section_of(t, e.line);
    // Later numbers move down by one, in their own width; from the end back,
    // so that the spans before stay where they are.
    auto keys = gauge_keys(t, header);
    std::sort(keys.begin(), keys.end(), [](const GaugeKey& a, const GaugeKey& b) { return a.line > b.line; });
    for (const GaugeKey& k : keys) {
        if (k.line == e.line) {
            t.erase(k.line);
        } else if (k.number > n->first) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(k.digits.end - k.digits.begin), k.number - 1);
            t.replace(k.digits, digits);
        }
    }
}

void set(Text& t, const PanelEdit& e) {
    if (e.key.empty() || e.key.find_first_of("=[];\r\n/") != std::string::npos) throw EditError("no such window key: " + e.key);
    std::string value;
    for (std::size_t i = 0; i < e.numbers.size(); ++i) {
        if (i) value += ',';
        value += format_new(e.numbers[i]);
    }
    if (e.numbers.empty()) {
        if (e.text.find_first_of("\r\n") != std::string::npos || e.text.find("//") != std::string::npos)
            throw EditError("a value is one line without a comment");
        value = e.text;
    }
    int end = t.section_end(e.line);
    for (int k = e.line + 1; k <= end; ++k) {
        auto entry = t.entry(k);
        if (!entry || lower(t.view(entry->first)) != lower(e.key)) continue;
        if (e.numbers.empty()) {
            if (t.view(entry->second) != value) t.replace(entry->second, value);
            return;
        }
        auto f = fields(t, entry->second, SIZE_MAX);
        std::vector<std::optional<double>> numbers(e.numbers.begin(), e.numbers.end());
        if (f.size() > numbers.size()) {
            // Fewer numbers than the line has: the rest of the value goes.
            Span cut{f[numbers.size() - 1].end, f.back().end};
            t.replace(cut, "");
            f.resize(numbers.size());
        }
        write_fields(t, entry->second, f, 0, numbers, -1, false);
        return;
    }
    t.insert_after(t.last_entry(e.line), e.key + "=" + value);
}

void title(Text& t, const PanelEdit& e) {
    auto window = t.is_section(e.line) ? numbered(t, t.trim({t.content(e.line).begin + 1, t.content(e.line).end - 1}), "window")
                                       : std::nullopt;
    if (!window) throw EditError("line " + std::to_string(e.line) + " is not a [WindowNN] header");
    if (e.text.find_first_of("\r\n") != std::string::npos || e.text.find("//") != std::string::npos)
        throw EditError("a title is one line without a comment");
    for (int k = 1; static_cast<std::size_t>(k) <= t.count(); ++k) {
        if (!t.is_section(k)) continue;
        Span c = t.content(k);
        if (lower(t.view(t.trim({c.begin + 1, c.end - 1}))) != "window titles") continue;
        int end = t.section_end(k);
        for (int j = k + 1; j <= end; ++j) {
            auto entry = t.entry(j);
            auto n = entry ? numbered(t, entry->first, "window") : std::nullopt;
            if (!n || n->first != window->first) continue;
            if (t.view(entry->second) != e.text) t.replace(entry->second, e.text);
            return;
        }
        char key[32];
        std::snprintf(key, sizeof key, "Window%02d=", window->first);
        t.insert_after(t.last_entry(k), key + e.text);
        return;
    }
    throw EditError("the file has no [Window Titles] section");
}

}  // namespace

std::string edit_panel_text(std::string_view text, const PanelEdit& edit) {
    Text t(text);
    switch (edit.kind) {
    case PanelEdit::Kind::kPlace:
        place(t, edit);
        break;
    case PanelEdit::Kind::kAdd:
        add(t, edit);
        break;
    case PanelEdit::Kind::kRemove:
        remove(t, edit);
        break;
    case PanelEdit::Kind::kSet:
        set(t, edit);
        break;
    case PanelEdit::Kind::kTitle:
        title(t, edit);
        break;
    }
    return std::move(t.text());
}

std::string edit_panel_text(std::string_view text, const std::vector<PanelEdit>& edits) {
    std::string out(text);
    for (const PanelEdit& e : edits) out = edit_panel_text(out, e);
    return out;
}

}  // namespace host::panel
