// action_words.cpp - see action_words.h.
#include "action_words.h"

#include <cctype>

#include "events.h"
#include "numbers.h"

namespace host {

std::string describe_routine(const std::string& name) {
    if (name.empty()) return "function";
    // Cut the parameter list and the return type, minding the brackets of
    // template arguments and of "(anonymous namespace)".
    int angle = 0, round = 0;
    std::size_t params = std::string::npos, space = std::string::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++angle;
        if (c == '>') --angle;
        if (c == '(' && angle == 0 && round == 0) params = i;
        if (c == '(') ++round;
        if (c == ')') --round;
        if (c == ' ' && angle == 0 && round == 0 && params == std::string::npos) space = i;
    }
    std::string qualified = name.substr(0, params);
    if (space != std::string::npos && space < qualified.size()) qualified = qualified.substr(space + 1);
    auto last_part = [](const std::string& s) {
        auto colon = s.rfind("::");
        return colon == std::string::npos ? s : s.substr(colon + 2);
    };
    auto lt = qualified.find('<');
    if (lt == std::string::npos) return last_part(qualified);
    std::string out = last_part(qualified.substr(0, lt));
    std::string args = qualified.substr(lt + 1, qualified.rfind('>') - lt - 1);
    std::size_t start = 0;
    for (;;) {
        auto comma = args.find(',', start);
        std::string a = args.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!a.empty() && a.front() == ' ') a.erase(a.begin());
        if (!a.empty() && std::isdigit(static_cast<unsigned char>(a.front()))) {
            while (!a.empty() && !std::isdigit(static_cast<unsigned char>(a.back()))) a.pop_back();
            out += ' ';
            out += a;
        } else if (a != "true" && a != "false" && !a.empty()) {
            out += ' ';
            out += last_part(a);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string area_action(const Gauge& gauge, const frame::MouseArea& a) {
    if (a.function != nullptr)
        return describe_routine(gauge.module().library().routine_name(reinterpret_cast<const void*>(a.function)));
    if (a.event != 0) return "event " + std::to_string(a.event);
    return "no action";
}

std::optional<std::uint32_t> zoom_window(const Gauge& gauge, const frame::MouseArea& area) {
    if (area.function == nullptr) return std::nullopt;
    static const std::string kZoom = "ZoomWindowAction ";
    std::string label = area_action(gauge, area);
    if (label.rfind(kZoom, 0) != 0) return std::nullopt;
    std::size_t end = kZoom.size();
    while (end < label.size() && std::isdigit(static_cast<unsigned char>(label[end]))) ++end;
    auto ident = parse_whole(label.substr(kZoom.size(), end - kZoom.size()));
    if (!ident || *ident < 0 || *ident > 0xffffffffLL) return std::nullopt;
    return static_cast<std::uint32_t>(*ident);
}

std::string event_name(std::uint32_t event) {
    const EventEffect* e = find_event_effect(event);
    return e != nullptr ? e->name : "";
}

std::string event_words(std::uint32_t event) {
    std::string name = event_name(event);
    return name.empty() ? "event " + std::to_string(event) : name + " (event " + std::to_string(event) + ")";
}

std::string click_words(const Gauge& gauge, int x, int y, const MouseHit& hit,
                        const std::map<std::uint32_t, bool>& windows_before,
                        const std::map<std::uint32_t, bool>& windows_after,
                        const std::set<std::uint32_t>* panel_windows) {
    std::string text = std::string(gauge.header()->name) + " (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
    if (hit.area == nullptr) return text + "no action there";
    text += hit.area->function == nullptr && hit.area->event != 0 ? event_words(hit.area->event)
                                                                  : area_action(gauge, *hit.area);
    for (const auto& [ident, open] : windows_after) {
        auto before = windows_before.find(ident);
        bool was = before != windows_before.end() && before->second;
        if (was == open) continue;
        if (panel_windows != nullptr && !panel_windows->count(ident))
            text += ", no window " + std::to_string(ident) + " in the panel to " + (open ? "open" : "close");
        else
            text += ", window " + std::to_string(ident) + (open ? " opened" : " closed");
    }
    return text;
}

}  // namespace host
