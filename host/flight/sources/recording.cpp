// recording.cpp - see recording.h.
#include "recording.h"

#include <algorithm>
#include <cmath>

#include "flight_log.h"
#include "numbers.h"
#include "scenario.h"

namespace flight {

namespace {

// The quoted first header cell, compared as raw text. Both is_recording and parse_recording rely
// on it.
constexpr std::string_view kFirstColumn = "\"time (s)\"";

// The header's cells, quotes taken off ("" is a quote within one).
std::vector<std::string> header_cells(std::string_view line) {
    std::vector<std::string> out;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cell += '"', ++i;
            else if (c == '"') quoted = false;
            else cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no comma after it, so it is pushed here. An empty line therefore yields
    // one empty cell.
    out.push_back(cell);
    return out;
}

}  // namespace

// substr clamps to the text's length, so a text shorter than the header prefix simply does not
// match.
bool is_recording(std::string_view text) { return text.substr(0, kFirstColumn.size()) == kFirstColumn; }

Recording parse_recording(std::string_view text, const std::string& name) {
    Recording r;
    std::size_t at = 0;
    int line_number = 0;
    // Yields each line without its "\n" or a trailing "\r", and counts lines for the error
    // messages. A last line without a newline ends the text, because at then passes size.
    auto next_line = [&](std::string_view& line) {
        if (at >= text.size()) return false;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        ++line_number;
        return true;
    };
    auto fail = [&](const std::string& what) {
        throw ScenarioError(name + ":" + std::to_string(line_number) + ": " + what);
    };
    std::string_view line;
    if (!next_line(line) || !is_recording(line)) fail("not a flight.csv: its first column is not \"time (s)\"");
    // Which column holds which variable; the other columns are not read.
    std::vector<int> column_token;
    for (const std::string& cell : header_cells(line)) {
        int token = -1;
        // Header cells are matched by exact name. A column with no logged variable keeps -1 and is
        // skipped in every row.
        for (std::size_t i = 0; i < kLoggedVariableCount; ++i)
            if (cell == kLoggedVariables[i].name) token = static_cast<int>(i);
        column_token.push_back(token);
        if (token >= 0) r.tokens.push_back(kLoggedVariables[token].token);
    }
    if (r.tokens.empty()) fail("no column of a variable the gauges read");
    // Maps each known column to its place within a row. For the header time, X, A, B, with only A
    // and B known, A goes to 0 and B to 1.
    std::vector<std::size_t> slot(column_token.size(), 0);
    for (std::size_t c = 0, n = 0; c < column_token.size(); ++c)
        if (column_token[c] >= 0) slot[c] = n++;
    while (next_line(line)) {
        if (line.empty()) continue;
        std::size_t cells = 0, start = 0;
        std::size_t base = r.values.size();
        // Each row starts as all NaN, so empty or missing cells stay empty.
        r.values.resize(base + r.tokens.size(), std::nan(""));
        for (;;) {
            std::size_t comma = line.find(',', start);
            std::string_view cell = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (cells >= column_token.size()) fail("more cells than the header's " + std::to_string(column_token.size()));
            if (cells == 0) {
                std::optional<double> t = host::parse_finite(cell);
                if (!t || *t < 0) fail("the time '" + std::string(cell.substr(0, 40)) + "' is not a time");
                // Times must rise strictly. A repeated time is refused, which keeps
                // write_recorded's binary search unambiguous.
                if (!r.times.empty() && !(*t > r.times.back())) fail("the time " + std::string(cell) + " does not come after the row before");
                r.times.push_back(*t);
            } else if (column_token[cells] >= 0 && !cell.empty()) {
                std::optional<double> v = host::parse_finite(cell);
                if (!v) fail("'" + std::string(cell.substr(0, 40)) + "' is not a number");
                r.values[base + slot[cells]] = *v;
            }
            ++cells;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (cells != column_token.size())
            fail(std::to_string(cells) + " cells, not the header's " + std::to_string(column_token.size()));
    }
    if (r.times.empty()) fail("no rows");
    return r;
}

void write_recorded(const Recording& r, double t, host::VariableStore& store) {
    // The 1e-9 makes a t a hair below a row's time pick that row. With times 0, 0.5 and 1.0, a t
    // of 0.7 finds 1.0 (index 2) and uses row 1. A t before the first time uses row 0.
    auto after = std::upper_bound(r.times.begin(), r.times.end(), t + 1e-9);
    std::size_t row = after == r.times.begin() ? 0 : static_cast<std::size_t>(after - r.times.begin()) - 1;
    const double* v = &r.values[row * r.tokens.size()];
    for (std::size_t i = 0; i < r.tokens.size(); ++i) {
        // NaN marks an empty cell: the variable keeps whatever the flight last gave it.
        if (std::isnan(v[i])) continue;
        std::uint32_t token = r.tokens[i];
        // The integer variables, in their forms; their values were written
        // from these forms, so they are whole and in range.
        if (token == token::kNav1ToFrom || token == token::kTurnFlag)
            store.set_i32(token, static_cast<std::int32_t>(std::clamp(v[i], -2147483648.0, 2147483647.0)));
        else if (token == token::kNav2ToFrom)
            store.set_u16(token, static_cast<std::uint16_t>(std::clamp(v[i], 0.0, 65535.0)));
        else
            store.set_f64(token, v[i]);
    }
}

}  // namespace flight
