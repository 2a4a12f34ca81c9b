// inspect.cpp - see inspect.h.
#include "inspect.h"

#include <algorithm>
#include <memory>

#include "action_words.h"
#include "helpers.h"
#include "host.h"
#include "mouse.h"

namespace host {

namespace {

// Guards against lists with no end record.
constexpr int kMaxRecords = 4096;
// The bits that the repeat flag sets beyond the plain left-click bit, so an area that only takes
// single clicks is not counted as repeating.
constexpr std::uint32_t kRepeatBit = frame::MouseFlags::kLeftClickRepeat & ~frame::MouseFlags::kLeftClick;

// A child area and its box in gauge pixels; `area` points into the gauge's own mouse list.
struct Box {
    const frame::MouseArea* area;
    int x, y, width, height;
};

// Every child area with its box in gauge pixels, in list order.
std::vector<Box> child_boxes(const frame::MouseArea* list) {
    std::vector<Box> out;
    // A stack of the origins of the open parents, where each parent's offset is added to the
    // origin of the parent around it, so a child at (5, 5) inside a parent at (10, 20) gets its
    // box at (15, 25).
    std::vector<std::pair<int, int>> open;
    // The loop stops at the end record, on a null list, or after kMaxRecords records; an
    // end-parent record with no parent open is passed over.
    for (int i = 0; list != nullptr && i < kMaxRecords && list[i].kind != frame::kMouseEnd; ++i) {
        const frame::MouseArea& a = list[i];
        int ox = open.empty() ? 0 : open.back().first, oy = open.empty() ? 0 : open.back().second;
        if (a.kind == frame::kMouseParent) open.push_back({ox + a.x, oy + a.y});
        if (a.kind == frame::kMouseEndParent && !open.empty()) open.pop_back();
        if (a.kind == frame::kMouseChild) out.push_back({&a, ox + a.x, oy + a.y, a.width, a.height});
    }
    return out;
}

// A point of the box that the host matches to this area (an earlier area
// may cover part of it), the centre when it does; none when it is hidden.
bool point_hitting(const frame::MouseArea* list, const Box& b, int& px, int& py) {
    // An empty or negative box has no point and is never clicked.
    if (b.width <= 0 || b.height <= 0) return false;
    px = b.x + b.width / 2;
    py = b.y + b.height / 2;
    // The centre is tried first; failing that, the box is scanned row by row from its top left
    // with one match_mouse call per pixel, and the first pixel that matches this area is taken.
    if (match_mouse(list, px, py).area == b.area) return true;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            if (match_mouse(list, x, y).area == b.area) {
                px = x;
                py = y;
                return true;
            }
    return false;
}

void add_token(std::map<std::uint32_t, TokenUse>& tokens, std::uint32_t token, std::uint32_t kind) {
    // Token 0 stands for no variable and is not counted; a token seen again only adds its element
    // kind to the entry it already has.
    if (token == 0) return;
    TokenUse& t = tokens[token];
    t.token = token;
    t.kinds.insert(kind);
}

std::vector<std::uint32_t> element_tokens(frame::Element* e) {
    std::vector<std::uint32_t> out;
    // Each token is kept once per element, in the order it is first read, so a slider whose x and
    // y read one variable lists that variable once.
    auto add = [&](const frame::SourceVariable& v) {
        if (v.token != 0 && std::find(out.begin(), out.end(), v.token) == out.end()) out.push_back(v.token);
    };
    switch (e->kind) {
    case frame::kNeedle:
        add(frame::as_needle(e)->source);
        break;
    case frame::kString:
        for (const auto& v : frame::as_string(e)->source) add(v);
        break;
    case frame::kSlider:
        add(frame::as_slider(e)->x.source);
        add(frame::as_slider(e)->y.source);
        break;
    case frame::kIcon:
        add(frame::as_icon(e)->source);
        break;
    case frame::kMovingImage:
        add(frame::as_moving(e)->x.source);
        add(frame::as_moving(e)->y.source);
        break;
    case frame::kSprite:
        add(frame::as_sprite(e)->x.source);
        add(frame::as_sprite(e)->y.source);
        add(frame::as_sprite(e)->rotation.source);
        break;
    // Other kinds are taken to read no variable.
    default:
        break;
    }
    return out;
}

GaugeFacts inspect_gauge(const std::string& path, const std::string& resources, const std::string& name) {
    // Each gauge gets a host of its own, so one gauge's clicks, windows and events cannot turn up
    // among another gauge's facts.
    Host h;
    Module& module = h.load(path, resources);
    Gauge& g = h.place(module, name);
    const frame::GaugeHeader* header = g.header();
    GaugeFacts f;
    f.name = header->name;
    f.title = gauge_title(f.name);
    f.size_mm = header->size_mm;
    f.width = g.width();
    f.height = g.height();
    f.has_callback = header->callback != nullptr;
    // A frame of no time runs the walk and the callbacks once, so every element's state and the
    // lookups exist before anything is read.
    h.frame(0);

    std::map<std::uint32_t, TokenUse> tokens;
    const auto& states = g.elements();
    f.element_count = static_cast<int>(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        frame::Element* e = states[i].element;
        std::vector<std::uint32_t> own = element_tokens(e);
        for (std::uint32_t t : own) add_token(tokens, t, e->kind);
        // A failure list ends at key 0 or after kMaxRecords entries; each entry keeps the
        // element's walk index and that element's own tokens.
        for (int k = 0; e->failures != nullptr && k < kMaxRecords && e->failures[k].key != 0; ++k)
            f.failures.push_back({e->failures[k].key, e->failures[k].action, static_cast<int>(i), e->kind, e->bitmap, own});
    }
    // The sort is stable, so entries with the same key stay in walk order.
    std::stable_sort(f.failures.begin(), f.failures.end(),
                     [](const FailureUse& a, const FailureUse& b) { return a.key < b.key; });

    // Each area clicked once, in list order, and the gauge walked after
    // each click, so that reads behind a flag a click sets are seen too.
    const frame::MouseArea* list = header->mouse_list;
    for (const Box& b : child_boxes(list)) {
        const frame::MouseArea& a = *b.area;
        AreaFacts area;
        area.x = b.x;
        area.y = b.y;
        area.width = b.width;
        area.height = b.height;
        area.cursor = a.cursor;
        area.repeats = (a.flags & kRepeatBit) != 0;
        // An area with a mouse function reports no event even if its record names one; only an
        // area with no function and a non-zero event is described by event words.
        area.event = a.function == nullptr ? a.event : 0;
        area.action = a.function == nullptr && a.event != 0 ? event_words(a.event) : area_action(g, a);
        int px = 0, py = 0;
        // An area that no pixel reaches is still listed, with its box and action, but with help_id
        // 0 and nothing toggled or fired.
        if (point_hitting(list, b, px, py)) {
            area.help_id = match_mouse(list, px, py).help_id;
            auto windows_before = h.windows();
            std::size_t events_before = h.events().size();
            g.click(px, py);
            // A window missing before the click counts as closed, so a window the click opened is
            // listed, while one the click only recorded as closed is not.
            for (const auto& [ident, open] : h.windows()) {
                auto was = windows_before.find(ident);
                if ((was == windows_before.end() ? false : was->second) != open) area.windows.push_back(ident);
            }
            // Events are appended, so the ones from index events_before onward are the ones this
            // click fired.
            for (std::size_t k = events_before; k < h.events().size(); ++k) area.events_fired.push_back(h.events()[k].first);
            // Clicks are not undone: the next area is clicked on the state this one left, walked
            // once more.
            h.frame(0);
        }
        f.windows.insert(area.windows.begin(), area.windows.end());
        f.events.insert(area.events_fired.begin(), area.events_fired.end());
        f.areas.push_back(std::move(area));
    }
    if (f.has_callback) {
        // Each service number is called with extra 0; a service gets an entry in callback_events
        // only when it fired at least one event.
        for (std::int32_t service = 0; service < kServicesTried; ++service) {
            std::size_t before = h.events().size();
            g.call_gauge_callback(service, 0);
            for (std::size_t k = before; k < h.events().size(); ++k) {
                f.callback_events[service].push_back(h.events()[k].first);
                f.events.insert(h.events()[k].first);
            }
        }
    }
    // A token that is only looked up gets an entry with no element kinds.
    for (std::uint32_t t : h.looked_up()) {
        tokens[t].token = t;
        tokens[t].looked_up = true;
    }
    // The map holds tokens in number order, and f.tokens keeps that order.
    for (auto& [token, use] : tokens) f.tokens.push_back(use);
    return f;
}

}  // namespace

std::vector<GaugeFacts> inspect_module(const std::string& path, const std::string& resources) {
    std::vector<std::string> names;
    {
        // This host is used only to read the gauge names and is destroyed before each gauge is
        // inspected on a host of its own.
        Host h;
        for (const frame::GaugeHeader* header : h.load(path, resources).gauges()) names.push_back(header->name);
    }
    std::vector<GaugeFacts> out;
    for (const std::string& n : names) out.push_back(inspect_gauge(path, resources, n));
    return out;
}

std::string gauge_title(const std::string& gauge) {
    static const std::map<std::string, std::string> kTitles = {
        {"Vsi", "vertical speed indicator"},
        {"Asi", "airspeed indicator with switchable digital readout"},
        {"Rpm", "tachometer with engine hour meter"},
        {"Man", "manifold pressure and fuel flow"},
        {"Altimetro", "altimeter with barometric setting card"},
        {"Altimetro2", "second altimeter with barometric setting card"},
        {"Turn", "turn coordinator"},
        {"hsi", "horizontal situation indicator"},
        {"Vor1", "course deviation indicator, NAV 1, with glideslope"},
        {"Vor2", "course deviation indicator, NAV 2"},
        {"DME", "distance, speed and time-to-station readout"},
        {"Adf", "ADF bearing indicator"},
        {"Clock", "digital clock with air temperature and voltmeter"},
    };
    // Only these exact names match, letter case included; any other name gets an empty title.
    auto it = kTitles.find(gauge);
    return it == kTitles.end() ? "" : it->second;
}

std::string cursor_name(std::int32_t cursor) {
    switch (cursor) {
    case frame::Cursor::kUpArrow:
        return "up arrow";
    case frame::Cursor::kDownArrow:
        return "down arrow";
    case frame::Cursor::kHand:
        return "hand";
    case frame::Cursor::kNone:
    // Both kNone and 0 are reported as no cursor.
    case 0:
        return "none";
    default:
        return "cursor " + std::to_string(cursor);
    }
}

std::string element_kind_name(std::uint32_t kind) {
    static const char* kNames[] = {"static image", "needle", "string", "slider", "icon", "moving image", "sprite"};
    // Kind numbers index the table from 0, so any kind past its end is named by number, for
    // example kind 9 becomes "element of kind 9".
    return kind < std::size(kNames) ? kNames[kind] : "element of kind " + std::to_string(kind);
}

}  // namespace host
