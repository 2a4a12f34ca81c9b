// messages.cpp - see messages.h.
#include "messages.h"

#include <set>

#include "action_words.h"
#include "helpers.h"
#include "json.h"
#include "log_words.h"
#include "tokens.h"

namespace serve {

namespace {

using host::json_number;
using host::json_string;

// Returns the word for a failure action's effect as host::failure_effect reads it. kNone, and any
// value the switch does not list, falls through to "none".
const char* action_word(std::uint32_t action) {
    switch (host::failure_effect(action)) {
    case host::FailureEffect::kFreeze:
        return "freeze";
    case host::FailureEffect::kZero:
        return "zero";
    case host::FailureEffect::kBlank:
        return "blank";
    case host::FailureEffect::kNone:
        break;
    }
    return "none";
}

// Names an element's kind for the failure targets in the hello message. kSprite is called "card",
// and every kind not listed here is called "image".
const char* kind_word(const frame::Element& e) {
    switch (e.kind) {
    case frame::kNeedle:
        return "needle";
    case frame::kString:
        return "readout";
    case frame::kSlider:
        return "slider";
    case frame::kIcon:
        return "icon";
    case frame::kMovingImage:
        return "moving image";
    case frame::kSprite:
        return "card";
    default:
        return "image";
    }
}

// A box as a JSON array [x, y, w, h]. Windows, gauges and blanked readouts all use this form.
std::string box(double x, double y, double w, double h) {
    return "[" + json_number(x) + "," + json_number(y) + "," + json_number(w) + "," + json_number(h) + "]";
}

// Every area of one gauge's mouse list in screen units, nested as the host
// matches them: [kind, x, y, w, h, cursor, help, action, repeats, depth].
std::string gauge_areas(const host::panel::Window& w, const host::panel::PlacedGauge& g) {
    std::string out = "[";
    // A gauge without a mouse list gives an empty array "[]".
    const frame::MouseArea* list = g.gauge->header()->mouse_list;
    struct Open {
        double x, y;
    };
    // The open parent areas, innermost last, each holding its origin already in gauge units from
    // the gauge's corner. A child's x and y count from the innermost open parent, so nested
    // offsets add up.
    std::vector<Open> parents;
    // Gauge units become screen units by dividing by the gauge's scale. With scale_x() of 2, an
    // area 40 units from the gauge's left edge lands 20 screen units from it.
    double sx = 1 / g.scale_x(), sy = 1 / g.scale_y();
    // Bounds the walk for a list whose end marker never comes.
    constexpr int kMaxEntries = 4096;
    bool first = true;
    for (int i = 0; list != nullptr && i < kMaxEntries && list[i].kind != frame::kMouseEnd; ++i) {
        const frame::MouseArea& a = list[i];
        // An end-parent closes the innermost open parent. One with nothing open is skipped rather
        // than popping an empty stack.
        if (a.kind == frame::kMouseEndParent) {
            if (!parents.empty()) parents.pop_back();
            continue;
        }
        double ox = parents.empty() ? 0 : parents.back().x, oy = parents.empty() ? 0 : parents.back().y;
        // An area with both width and height 0 stands for the whole gauge, so it takes the gauge's
        // own width and height.
        bool whole = a.width == 0 && a.height == 0;
        double x = ox + a.x, y = oy + a.y;
        double bw = whole ? g.gauge->width() : a.width, bh = whole ? g.gauge->height() : a.height;
        bool parent = a.kind == frame::kMouseParent;
        // The depth is taken before a parent is pushed. A parent sits at its own level and its
        // children sit one deeper: a top-level parent is 0 and its children are 1.
        int depth = static_cast<int>(parents.size());
        if (parent) parents.push_back({x, y});
        // Parents carry no action of their own. An area that only sends an event, with no
        // function, gets the event's name appended when the host knows one.
        std::string action = parent ? "" : host::area_action(*g.gauge, a);
        if (!parent && a.event != 0 && a.function == nullptr) {
            std::string name = host::event_name(a.event);
            if (!name.empty()) action += " (" + name + ")";
        }
        // Repeats only when every bit of kLeftClickRepeat is set.
        bool repeats = (a.flags & frame::MouseFlags::kLeftClickRepeat) == frame::MouseFlags::kLeftClickRepeat;
        if (!first) out += ",";
        first = false;
        // Kind is 1 for a parent and 2 for any other area. The position is the window's origin
        // plus the gauge's origin plus the scaled offset, so every box is in screen units.
        out += "[" + std::string(parent ? "1" : "2") + "," + json_number(w.x + g.x + x * sx) + "," +
               json_number(w.y + g.y + y * sy) + "," + json_number(bw * sx) + "," + json_number(bh * sy) + "," +
               std::to_string(a.cursor) + "," + std::to_string(a.help_id) + "," + json_string(action) + "," +
               (repeats ? "1" : "0") + "," + std::to_string(depth) + "]";
    }
    return out + "]";
}

}  // namespace

// Lists only the tokens that find_token knows, in the ascending token order of the limits map. A
// token is marked integer unless its form is kFloat64.
std::string hello_message(const Session& s) {
    const auto& p = s.panel();
    std::string out = "{\"type\":\"hello\",\"title\":" + json_string(s.title()) + ",\"screen\":[" +
                      json_number(p.screen_width()) + "," + json_number(p.screen_height()) + "],\"flight\":" +
                      (s.flying() ? "true" : "false") + ",\"end\":" + json_number(s.end()) + ",\"tokens\":[";
    bool first = true;
    for (const auto& [token, form] : s.limits().tokens) {
        const TokenInfo* t = find_token(token);
        if (t == nullptr) continue;
        if (!first) out += ",";
        first = false;
        out += "{\"token\":" + std::to_string(token) + ",\"integer\":" + (form == host::Form::kFloat64 ? "false" : "true") +
               ",\"meaning\":" + json_string(t->meaning) + ",\"unit\":" + json_string(t->unit) +
               ",\"gauges\":" + json_string(t->gauges) + ",\"low\":" + json_number(t->low) +
               ",\"high\":" + json_number(t->high) + "}";
    }
    // Each key: what it does to which gauge, and the screen boxes of the
    // main window's readouts it blanks.
    out += "],\"failures\":[";
    first = true;
    for (std::uint32_t key : s.limits().failures) {
        // A set drops repeated target lines and sorts them, so each gauge-kind-action line appears
        // once per key.
        std::set<std::string> targets;
        std::string boxes;
        for (const auto& w : p.windows())
            for (const auto& g : w.gauges)
                for (const host::ElementState& e : g.gauge->elements()) {
                    const frame::FailureRecord* f = e.element->failures;
                    // Reads at most 64 failure records per element and stops early at a record
                    // whose key is 0.
                    for (int i = 0; f != nullptr && i < 64 && f[i].key != 0; ++i) {
                        if (f[i].key != key) continue;
                        targets.insert(std::string(g.gauge->header()->name) + " " + kind_word(*e.element) + ": " +
                                       action_word(f[i].action));
                        // Boxes come only from readouts in the first window (the main one) whose
                        // failure blanks them. Each box is the readout's position and its text box
                        // size, scaled to screen units like the mouse areas.
                        if (&w == &p.windows().front() && e.element->kind == frame::kString &&
                            host::failure_effect(f[i].action) == host::FailureEffect::kBlank) {
                            const auto* t = frame::as_string(e.element);
                            double sx = 1 / g.scale_x(), sy = 1 / g.scale_y();
                            if (!boxes.empty()) boxes += ",";
                            boxes += box(w.x + g.x + e.element->position.x * sx, w.y + g.y + e.element->position.y * sy,
                                         t->box_width * sx, t->box_height * sy);
                        }
                        // Only the first record matching this key counts for each element.
                        break;
                    }
                }
        if (!first) out += ",";
        first = false;
        out += "{\"key\":" + std::to_string(key);
        // The unit and the name are added only when the flight side knows the key.
        if (const char* unit = flight::failure_unit(key)) out += ",\"unit\":" + json_string(unit);
        if (const char* name = flight::failure_name(key)) out += ",\"name\":" + json_string(name);
        out += ",\"targets\":[";
        bool ft = true;
        for (const std::string& t : targets) {
            out += (ft ? "" : ",") + json_string(t);
            ft = false;
        }
        out += "],\"blanks\":[" + boxes + "]}";
    }
    return out + "]}";
}

// Only visible windows are listed. "index" is the window's place in the full list, so the numbers
// may skip hidden ones. "ident" is null for a window whose config has none.
std::string layout_message(const Session& s) {
    const auto& p = s.panel();
    std::string out = "{\"type\":\"layout\",\"windows\":[";
    bool first = true;
    for (std::size_t i = 0; i < p.windows().size(); ++i) {
        const auto& w = p.windows()[i];
        if (!p.visible(w)) continue;
        if (!first) out += ",";
        first = false;
        out += "{\"index\":" + std::to_string(i) + ",\"ident\":" +
               (w.config->ident ? std::to_string(*w.config->ident) : std::string("null")) +
               ",\"title\":" + json_string(w.config->title) + ",\"box\":" + box(w.x, w.y, w.width, w.height) +
               ",\"gauges\":[";
        for (std::size_t k = 0; k < w.gauges.size(); ++k) {
            const auto& g = w.gauges[k];
            // Gauge boxes are the window's origin plus the gauge's offset, with the gauge's own
            // width and height.
            out += (k ? "," : "") + std::string("{\"name\":") + json_string(g.gauge->header()->name) +
                   ",\"box\":" + box(w.x + g.x, w.y + g.y, g.width, g.height) + ",\"areas\":" + gauge_areas(w, g) + "}";
        }
        out += "]}";
    }
    return out + "]}";
}

// Gives "values" one entry per token in the limits, read from the variable store. "pins" lists the
// held variables, and "failed" lists only the failure keys that are switched on.
std::string state_message(const Session& s) {
    std::string out = "{\"type\":\"state\",\"time\":" + json_number(s.time()) + ",\"playing\":" +
                      (s.playing() ? "true" : "false") + ",\"speed\":" + json_number(s.speed()) + ",\"values\":{";
    bool first = true;
    const host::VariableStore& store = s.variables();
    for (const auto& [token, form] : s.limits().tokens) {
        out += (first ? "\"" : ",\"") + std::to_string(token) + "\":" + json_number(store.number(token));
        first = false;
    }
    out += "},\"pins\":{";
    first = true;
    for (const auto& [token, v] : store.pins()) {
        out += (first ? "\"" : ",\"") + std::to_string(token) + "\":" + json_number(v);
        first = false;
    }
    out += "},\"failed\":[";
    first = true;
    for (const auto& [key, on] : s.user_failures()) {
        if (!on) continue;
        out += (first ? "" : ",") + std::to_string(key);
        first = false;
    }
    out += "]";
    // The feed block appears only when the session has a feed. Its state is written as the word at
    // index h.state of kStates.
    if (const flight::feed::FlightGearFeed* feed = s.feed()) {
        const flight::feed::FeedHealth& h = feed->state().health();
        static const char* const kStates[] = {"waiting", "live", "dead"};
        out += ",\"feed\":{\"state\":\"" + std::string(kStates[h.state]) + "\",\"words\":" + json_string(h.words()) +
               ",\"packets\":" + std::to_string(h.packets) + ",\"dropped\":" + std::to_string(h.dropped) +
               ",\"malformed\":" + std::to_string(h.malformed) + ",\"problem\":" + json_string(h.last_problem) + "}";
    }
    // The hand-flying block needs both hand mode and a timeline, since the aircraft's figures come
    // from the timeline.
    if (s.hand() && s.timeline() != nullptr) {
        // Flown by hand: the controls as set, the autopilot's axes, and the
        // aircraft as the flight model has it.
        const flight::Aircraft& a = s.timeline()->aircraft();
        out += ",\"hand\":{\"controls\":{";
        bool comma = false;
        for (const auto& [name, v] : s.controls()) {
            out += comma ? ",\"" : "\"";
            out += name;
            out += "\":";
            out += json_number(v);
            comma = true;
        }
        out += "},\"lateral\":";
        out += s.autopilot_lateral() ? "true" : "false";
        out += ",\"vertical\":";
        out += s.autopilot_vertical() ? "true" : "false";
        out += ",\"ils\":" + json_string(s.approach_ils());
        out += ",\"start\":" + std::to_string(s.starts());
        out += ",\"ias\":" + json_number(a.ias_kt()) + ",\"altitude\":" + json_number(a.position().alt_ft) +
               ",\"height\":" + json_number(a.agl_ft()) + ",\"heading\":" + json_number(a.heading_mag()) +
               ",\"vs\":" + json_number(a.vertical_fpm()) + ",\"rpm\":" + json_number(a.rpm());
        out += ",\"ground\":";
        out += a.on_ground() ? "true" : "false";
        out += "}";
    }
    return out + "}";
}

std::string log_message(const Session& s, std::size_t from, bool reset) {
    // Lines no longer kept: the page starts again from the oldest kept,
    // told how many came before it.
    if (from < s.log_left_out()) {
        from = s.log_left_out();
        reset = true;
    }
    std::string out = std::string("{\"type\":\"log\",\"reset\":") + (reset ? "true" : "false");
    if (reset) out += ",\"left_out\":" + std::to_string(s.log_left_out());
    out += ",\"lines\":[";
    const auto& log = s.log();
    // A `from` at or past log_lines() sends an empty list.
    for (std::size_t i = from; i < s.log_lines(); ++i) {
        const LogLine& line = log[i - s.log_left_out()];
        out += (i > from ? "," : "") + std::string("[") + json_number(line.time) + "," + json_string(line.text) + "]";
    }
    return out + "]}";
}

// The reason is escaped by json_string.
std::string error_message(const std::string& text) {
    return "{\"type\":\"error\",\"message\":" + json_string(text) + "}";
}

}  // namespace serve
