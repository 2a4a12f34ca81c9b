// areas.cpp - see areas.h.
#include "areas.h"

#include "events.h"
#include "panel_render.h"

namespace serve {

std::string area_action(const host::Gauge& gauge, const frame::MouseArea& a) {
    if (a.function != nullptr)
        return host::describe_routine(gauge.module().library().routine_name(reinterpret_cast<const void*>(a.function)));
    if (a.event != 0) return "event " + std::to_string(a.event);
    return "no action";
}

std::string event_name(std::uint32_t event) {
    const host::EventEffect* e = host::find_event_effect(event);
    return e != nullptr ? e->name : "";
}

}  // namespace serve
