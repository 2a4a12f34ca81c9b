// host.cpp - modules, gauges, the element walk and the service table.
#include "host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>

#include "calibration.h"
#include "decoded_bitmaps.h"
#include "events.h"
#include "files.h"
#include "highlight.h"
#include "mouse.h"
#include "helpers.h"

namespace host {

namespace {

// The one host the services act on; a module call carries no context.
Host* g_host = nullptr;
// Hosts made so far, for their serial numbers.
std::atomic<std::uint64_t> g_hosts{0};

// Every service goes through here, so a module that calls back while no Host exists (before one is
// built, or after the destructor has cleared g_host) gets a HostError instead of reaching through
// a null pointer.
Host& current() {
    if (g_host == nullptr) throw HostError("a module called the host while none is running");
    return *g_host;
}

// The query, install, initialize, generate, plot and kill services do nothing. Only update, window
// toggling, key events and variable lookup reach the host.
void FRAME_API service_query(frame::Element*) {}
void FRAME_API service_install(frame::Element*, std::uint32_t) {}
void FRAME_API service_initialize(frame::Element*) {}
// The module passes the root of an element list. The host then walks every placed gauge that
// shares that root.
void FRAME_API service_update(frame::Element* root) { current().element_list_update(root); }
void FRAME_API service_generate(frame::Element*, std::uint32_t) {}
void FRAME_API service_plot(frame::Element*) {}
void FRAME_API service_kill(frame::Element*) {}
std::int32_t FRAME_API service_window_toggle(std::uint32_t ident) { return current().toggle_window(ident); }
// The event is recorded and applied by fire_event, and the module is always told that it was
// accepted.
std::int32_t FRAME_API service_key_event(std::uint32_t event, std::uint32_t value) {
    current().fire_event(event, value);
    return kEventAccepted;
}
void FRAME_API service_lookup_var(frame::SourceVariable* variable) { current().lookup_var(variable); }

// The empty braces value-initialise the table, so any service not assigned below stays a null
// pointer.
frame::HostServices make_services() {
    frame::HostServices s{};
    s.element_list_query = service_query;
    s.element_list_install = service_install;
    s.element_list_initialize = service_initialize;
    s.element_list_update = service_update;
    s.element_list_generate = service_generate;
    s.element_list_plot = service_plot;
    s.element_list_kill = service_kill;
    s.panel_window_toggle = service_window_toggle;
    s.trigger_key_event = service_key_event;
    s.lookup_var = service_lookup_var;
    return s;
}

// The table is built once, during static initialisation. Host::services hands out its address, and
// Module's constructor writes that address into each module's import record, so every module
// shares this one table.
frame::HostServices g_services = make_services();

// Guards against a gauge table or list with no end.
constexpr int kMaxGauges = 256;
// kMaxElements caps the states that collect gathers for one gauge, and kMaxListEntries caps the
// failure records read per element in update_element.
constexpr int kMaxElements = 4096;
constexpr int kMaxListEntries = 4096;

// The bitmap ids an element draws, by the numbering rules.
std::vector<int> bitmaps_of(const frame::Element* e) {
    // For example, a moving image with bitmap 40 draws ids 40 and 41. An icon with bitmap 10 and
    // icon_count 3 draws 10, 11 and 12, and it never draws more than 256 ids, however large
    // icon_count is.
    switch (e->kind) {
    case frame::kStaticImage:
    case frame::kNeedle:
        return {e->bitmap};
    case frame::kIcon: {
        std::vector<int> ids;
        auto n = reinterpret_cast<const frame::IconElement*>(e)->icon_count;
        for (std::uint32_t k = 0; k < n && k < 256; ++k) ids.push_back(e->bitmap + static_cast<int>(k));
        return ids;
    }
    case frame::kMovingImage:
    case frame::kSprite:
        return {e->bitmap, e->bitmap + 1};
    default:
        return {};
    }
}

// The source is refreshed whether or not a callback is set. A callback's result wins; otherwise a
// token of 0 reads as 0.0 and any other token reads as the store's number for it.
double axis_value(const VariableStore& store, frame::Element* e, frame::SourceVariable& source,
                  frame::ValueCallback callback) {
    store.refresh(source);
    if (callback != nullptr) return callback(e);
    return source.token == 0 ? 0.0 : store.number(source.token);
}

}  // namespace

// Any other action, 0 included, gives kNone.
FailureEffect failure_effect(std::uint32_t action) {
    switch (action) {
    case 1:
        return FailureEffect::kFreeze;
    case 2:
        return FailureEffect::kZero;
    case 3:
        return FailureEffect::kBlank;
    default:
        return FailureEffect::kNone;
    }
}

// ------------------------------------------------------------- Module

Module::Module(std::string path, std::unique_ptr<Library> library)
    : path_(std::move(path)), library_(std::move(library)) {
    // Both exported records must exist and carry the expected layout ids before anything in them
    // is used.
    imports_ = static_cast<frame::ImportTableRecord*>(library_->symbol("ImportTable"));
    linkage_ = static_cast<const frame::LinkageHead*>(library_->symbol("Linkage"));
    if (imports_ == nullptr || linkage_ == nullptr)
        throw HostError("not a module: " + path_ + " exports no ImportTable and Linkage");
    if (imports_->panels.id != frame::kImportPanelServices || linkage_->id != frame::kLinkageId)
        throw HostError("not a module: " + path_ + " has records of another layout");
    // The services are installed before the module's init runs, so any call init makes into the
    // host finds the table already filled.
    imports_->panels.services = Host::services();
    if (linkage_->init != nullptr) linkage_->init();
    frame::GaugeHeader* const* table = frame::gauge_table_of(linkage_);
    // The gauge table ends at a null entry. Up to 256 gauges are accepted; a non-null entry at
    // index 256 throws rather than reading on without end.
    for (int i = 0; table[i] != nullptr; ++i) {
        if (i == kMaxGauges) throw HostError("not a module: " + path_ + " has no end to its gauge table");
        gauges_.push_back(table[i]);
    }
}

// The simulator matches gauge names in any letter case, as it does file
// names; a name in its exact case wins over one that differs only in case.
frame::GaugeHeader* Module::find(const std::string& name) const {
    // The first pass looks only for an exact match, so "Airspeed" finds a gauge of that exact name
    // before one called "AIRSPEED".
    for (frame::GaugeHeader* g : gauges_)
        if (g->name != nullptr && name == g->name) return g;
    // Each char goes through unsigned char before tolower, which keeps bytes above 127 from
    // reaching tolower as negative values.
    auto folded = [](unsigned char c) { return std::tolower(c); };
    for (frame::GaugeHeader* g : gauges_) {
        if (g->name == nullptr) continue;
        std::string_view have(g->name);
        if (have.size() == name.size() &&
            std::equal(have.begin(), have.end(), name.begin(), [&](char a, char b) { return folded(a) == folded(b); }))
            return g;
    }
    return nullptr;
}

// Each id is fetched and decoded once, then kept in bitmaps_, and every later call returns the
// kept one. A FileError from reading is rethrown as a HostError that names the module and the id.
const Bitmap& Module::bitmap(int id) {
    auto it = bitmaps_.find(id);
    if (it != bitmaps_.end()) return *it->second;
    bool is_file = false;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = library_->bitmap(id, is_file);
    } catch (const FileError& e) {
        throw HostError(path_ + ": bitmap " + std::to_string(id) + ": " + e.what());
    }
    if (!bytes) throw HostError(path_ + ": bitmap " + std::to_string(id) + " is missing (" + library_->bitmap_origin(id) + ")");
    std::string error;
    // is_file picks whether the bytes are a whole .bmp file or a bare DIB resource. The format the
    // decoder reports is not used here.
    auto decode = [is_file](const std::vector<std::uint8_t>& b, Bitmap& out, std::string& why) {
        BitmapFormat format;
        return is_file ? decode_bmp_file(b, out, format, why) : decode_dib(b.data(), b.size(), out, format, why);
    };
    auto bmp = decode_once(is_file ? BitmapDecoder::kFile : BitmapDecoder::kResource, *bytes, decode, error);
    if (!bmp) throw HostError(path_ + ": bitmap " + std::to_string(id) + ": " + error);
    return *bitmaps_.emplace(id, std::move(bmp)).first->second;
}

// -------------------------------------------------------------- Gauge

Gauge::Gauge(Host& host, Module& module, frame::GaugeHeader* header)
    : host_(host), module_(module), header_(header) {
    // The list must hold at least its root, because collect starts from elements[0].
    if (header_->elements == nullptr || header_->elements[0] == nullptr)
        throw HostError(std::string("gauge ") + header_->name + " has no element list");
    // collect must run first, so that install_bitmaps sees every element. A missing or undecodable
    // bitmap makes the constructor throw, so such a gauge is never placed.
    collect(root(), -1, 0);
    install_bitmaps();
}

// This is a depth-first walk in preorder, so a parent's index is always lower than its children's.
// update relies on that order: its forward sweep has already set states_[s.parent].effect when a
// child reads it. A cycle in the children lists ends at kMaxElements.
void Gauge::collect(frame::Element* e, int parent, int depth) {
    if (static_cast<int>(states_.size()) >= kMaxElements)
        throw HostError(std::string("gauge ") + header_->name + " has too many elements");
    ElementState s;
    s.element = e;
    s.parent = parent;
    s.depth = depth;
    states_.push_back(s);
    // The index is taken after push_back, so it is this element's own slot, and the children
    // record it as their parent.
    int self = static_cast<int>(states_.size()) - 1;
    if (e->children == nullptr) return;
    for (int i = 0; e->children[i] != nullptr; ++i) collect(e->children[i], self, depth + 1);
}

// Every bitmap any element draws is loaded at placement, so a bad one fails here and not during a
// frame. The root's bitmap sets the gauge's width and height.
void Gauge::install_bitmaps() {
    for (const ElementState& s : states_)
        for (int id : bitmaps_of(s.element)) module_.bitmap(id);
    const Bitmap& background = module_.bitmap(root()->bitmap);
    width_ = background.width;
    height_ = background.height;
}

void Gauge::update(double seconds) {
    for (ElementState& s : states_) update_element(s, seconds);
}

// The values drawn last time become the previous ones. has_previous stays false until an element
// has been drawn once.
void Gauge::keep_previous() {
    for (ElementState& s : states_) {
        s.has_previous = s.drawn_once;
        s.previous_angle = s.drawn_angle;
        s.previous_x = s.x;
        s.previous_y = s.y;
        s.previous_rotation = s.rotation;
    }
}

void Gauge::update_element(ElementState& s, double seconds) {
    frame::Element* e = s.element;
    const VariableStore& store = host_.variables_;

    // The failure acting on this element: its own first active record, or
    // what acts on its parent.
    s.effect = s.parent >= 0 ? states_[s.parent].effect : FailureEffect::kNone;
    // The failure list ends at key 0, or after kMaxListEntries records. The first active key wins,
    // and its action replaces the inherited effect even when that action maps to kNone.
    if (e->failures != nullptr) {
        for (int i = 0; i < kMaxListEntries && e->failures[i].key != 0; ++i) {
            if (host_.failure_active(e->failures[i].key)) {
                s.effect = failure_effect(e->failures[i].action);
                break;
            }
        }
    }
    s.failed = s.effect != FailureEffect::kNone;
    // A frozen element keeps its last values, including hidden. Before its first draw it is still
    // computed, so that there is something to freeze.
    if (s.effect == FailureEffect::kFreeze && s.drawn_once) return;
    bool zero = s.effect == FailureEffect::kZero;

    switch (e->kind) {
    case frame::kNeedle: {
        auto* n = frame::as_needle(e);
        s.value = axis_value(store, e, n->source, n->callback);
        if (zero) s.value = 0;
        // A needle uses its table only when the table has rows. Otherwise the value itself is both
        // the target and the angle.
        bool tabled = n->table != nullptr && n->table_rows > 0;
        double target = s.value;
        s.angle = s.value;
        if (tabled) {
            target = table_position(n->table, n->table_rows, e->position, s.value);
            s.angle = angle_at_position(n->table, n->table_rows, target);
        }
        // The drawn place moves toward the target at the needle's rate.
        double step = n->rate_limit * kRateDegreesPerSecond * seconds;
        double& drawn = s.position;
        // With a step of 3 and drawn at 10, a target of 20 moves drawn to 13 in this frame. A
        // target of 11.5 lies within the step and is taken at once. The first draw, a zero rate
        // and non-finite values also jump straight to the target.
        if (!s.drawn_once || n->rate_limit == 0 || !std::isfinite(drawn) || !std::isfinite(target) ||
            std::fabs(target - drawn) <= step)
            drawn = target;
        else
            drawn += target > drawn ? step : -step;
        // With a table, drawn is a place along the table, and the drawn angle adds it to the first
        // row's angle.
        s.drawn_angle = tabled ? n->table[0].angle + drawn : drawn;
        break;
    }
    case frame::kString: {
        auto* t = frame::as_string(e);
        for (auto& source : t->source) store.refresh(source);
        // The element's own buffer is cleared and handed to the module every frame, so the
        // callback writes into the host's state and not into memory of its own.
        s.buffer.fill('\0');
        t->text = s.buffer.data();
        t->text_capacity = kTextBufferCapacity;
        s.value = t->callback != nullptr ? t->callback(e) : 0.0;
        s.buffer.back() = '\0';  // whatever the callback did, the text ends here
        s.text = s.buffer.data();
        s.highlight = 0;
        // A matching highlight record sets the highlighted number and range; otherwise highlight
        // stays 0.
        if (const frame::HighlightRecord* h = find_highlight(t->highlights, host_.highlight_)) {
            s.highlight = h->number;
            s.highlight_first = h->first;
            s.highlight_last = h->last;
        }
        break;
    }
    case frame::kSlider: {
        auto* sl = frame::as_slider(e);
        s.x = axis_value(store, e, sl->x.source, sl->x.callback);
        s.y = axis_value(store, e, sl->y.source, sl->y.callback);
        if (zero) s.x = s.y = 0;
        break;
    }
    case frame::kIcon: {
        auto* ic = frame::as_icon(e);
        s.value = axis_value(store, e, ic->source, ic->callback);
        // An icon has no 0 reading of its own: its picture 0 is a picture
        // like any other (TO on a course indicator). Like a readout's text,
        // it stays what its callback chose, so that a receiver without a
        // signal shows its own flag.
        s.index = frame::truncate_i32(s.value);
        break;
    }
    case frame::kMovingImage: {
        auto* m = frame::as_moving(e);
        s.x = axis_value(store, e, m->x.source, m->x.callback);
        s.y = axis_value(store, e, m->y.source, m->y.callback);
        if (zero) s.x = s.y = 0;
        break;
    }
    case frame::kSprite: {
        auto* sp = frame::as_sprite(e);
        s.x = axis_value(store, e, sp->x.source, sp->x.callback);
        s.y = axis_value(store, e, sp->y.source, sp->y.callback);
        s.rotation = axis_value(store, e, sp->rotation.source, sp->rotation.callback);
        if (zero) s.x = s.y = s.rotation = 0;
        break;
    }
    default:
        break;
    }
    // The hidden flag is read from the element's flags on every update, independent of any
    // failure.
    s.hidden = (e->image_flags & frame::ImageFlags::kHidden) != 0;
    s.drawn_once = true;
}

MouseHit Gauge::hit(int x, int y) const { return match_mouse(header_->mouse_list, x, y); }

// Only an area with the left-click flag counts. A function area returns its result; an event area
// fires its event with kMouseEventValue and returns nothing, and so does a miss.
std::optional<std::int32_t> Gauge::click(int x, int y) {
    MouseHit h = hit(x, y);
    if (h.area == nullptr || (h.area->flags & frame::MouseFlags::kLeftClick) == 0) return std::nullopt;
    if (h.area->function != nullptr) return h.area->function(x, y);
    if (h.area->event != 0) host_.fire_event(h.area->event, kMouseEventValue);
    return std::nullopt;
}

// The gauge's callback is optional, and without one the call does nothing.
void Gauge::call_gauge_callback(std::int32_t service, std::uint32_t extra) {
    if (header_->callback != nullptr) header_->callback(header_, service, extra);
}

// --------------------------------------------------------------- Host

Host::Host() : serial_(++g_hosts) {
    // The serial counter advances even when this throw follows. One host at a time is enforced
    // because a service call carries no context and reaches the host only through g_host.
    if (g_host != nullptr) throw HostError("only one host may run at a time");
    g_host = this;
}

// Gauges go first. Each module's deinit then runs while the modules and g_host still exist, so
// deinit may still call services. Only after that are the libraries released and g_host cleared.
Host::~Host() {
    gauges_.clear();
    for (auto& m : modules_)
        if (m->linkage()->deinit != nullptr) m->linkage()->deinit();
    modules_.clear();
    g_host = nullptr;
}

frame::HostServices* Host::services() { return &g_services; }

// Modules are matched by the exact path string, so the same file named another way is loaded a
// second time. A failure to open becomes a HostError carrying open_library's message.
Module& Host::load(const std::string& path, const std::string& resources) {
    for (auto& m : modules_)
        if (m->path() == path) return *m;
    std::string error;
    auto library = open_library(path, resources, error);
    if (!library) throw HostError(error);
    modules_.push_back(std::make_unique<Module>(path, std::move(library)));
    return *modules_.back();
}

// Each call places a new Gauge, even for a header that is already placed, so several instances can
// share one root.
Gauge& Host::place(Module& module, const std::string& name) {
    frame::GaugeHeader* header = module.find(name);
    if (header == nullptr) throw HostError("no such gauge: " + name + " in " + module.path());
    gauges_.push_back(std::make_unique<Gauge>(*this, module, header));
    return *gauges_.back();
}

void Host::frame(double seconds) {
    // lookups_ counts the lookups within this frame only.
    lookups_ = 0;
    // A selection ends once its time has passed; the margin keeps a run of
    // equal frames that add up to it from missing by a rounding error.
    if (highlight_ != 0) {
        highlight_left_ -= seconds;
        if (highlight_left_ <= 1e-9) highlight_ = 0;
    }
    frame_seconds_ = seconds;
    // Previous values are kept only when time advances. A zero-second frame leaves the earlier
    // previous values in place, which keeps them from being overwritten with the current ones.
    if (seconds > 0)
        for (auto& g : gauges_) g->keep_previous();
    for (auto& g : gauges_) g->update(seconds);
}

void Host::element_list_update(frame::Element* root) {
    // Instances of one gauge share a root; each gets its own walk.
    for (auto& g : gauges_)
        if (g->root() == root) g->update(frame_seconds_);
}

void Host::lookup_var(frame::SourceVariable* variable) {
    ++lookups_;
    if (variable == nullptr) return;
    // Every call is counted, even with a null variable, but token 0 is never recorded as looked
    // up.
    if (variable->token != 0) looked_up_.insert(variable->token);
    variables_.refresh(*variable);
}

std::int32_t Host::toggle_window(std::uint32_t ident) {
    // operator[] creates a missing ident as false, so the first toggle of any ident opens it.
    bool& open = windows_[ident];
    open = !open;
    return open ? kWindowOpened : kWindowClosed;
}

void Host::fire_event(std::uint32_t event, std::uint32_t value) {
    // The event is logged, applied to the variables and may then start a highlight. A later event
    // with a record restarts the timer.
    events_.emplace_back(event, value);
    apply_event(variables_, event);
    if (std::int32_t record = highlight_for_event(event); record != 0) {
        highlight_ = record;
        highlight_left_ = kHighlightSeconds;
    }
}

const std::optional<std::vector<Library::MemoryRange>>& Module::variables() {
    // The writable memory is asked for once. A failure is kept as well, as a set outer optional
    // holding an empty one, together with its problem.
    if (!variables_) variables_ = library_->writable_memory(variables_problem_);
    return *variables_;
}

namespace {

// A module's variables are copied byte by byte, by a routine the address
// sanitizer leaves alone: in an instrumented module they lie between the
// guard bytes the sanitizer places after each of its globals, which belong
// to the module's memory but which no checked access may touch. The
// volatile bytes keep the compiler from making the loop a call to memcpy,
// which the sanitizer checks too.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("address", "undefined"), noinline))
#endif
void copy_unchecked(volatile std::uint8_t* to, const volatile std::uint8_t* from, std::size_t n) {
    // The copy goes one byte at a time through volatile pointers.
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

std::size_t HostState::bytes() const {
    // The size is an estimate: every window, failure, looked-up token and pin is counted as a flat
    // 48 bytes, not measured.
    std::size_t n = sizeof *this + memory.size() + events.size() * sizeof events[0] +
                    (windows.size() + failures.size() + looked_up.size()) * 48 + variables.pins().size() * 48;
    for (const auto& g : gauges)
        for (const ElementState& e : g) n += sizeof e + e.text.capacity();
    return n;
}

// A checkpoint needs the writable memory of every loaded module. The first module that cannot
// report it is named in why.
bool Host::can_save(std::string* why) {
    for (auto& m : modules_)
        if (!m->variables()) {
            if (why != nullptr) *why = m->path() + ": " + m->variables_problem();
            return false;
        }
    return true;
}

// Module memory is laid end to end, in module order and then range order. restore reads it back in
// that same order.
void Host::save(HostState& into) {
    std::string why;
    if (!can_save(&why)) throw HostError("no checkpoint of the host: " + why);
    into.host = serial_;
    into.variables = variables_;
    into.windows = windows_;
    into.events = events_;
    into.failures = failures_;
    into.lookups = lookups_;
    into.looked_up = looked_up_;
    into.highlight = highlight_;
    into.highlight_left = highlight_left_;
    into.frame_seconds = frame_seconds_;
    into.gauges.resize(gauges_.size());
    // Each gauge's element states are copied whole, text included.
    for (std::size_t i = 0; i < gauges_.size(); ++i) into.gauges[i] = gauges_[i]->states_;
    std::size_t total = 0;
    for (auto& m : modules_)
        for (const Library::MemoryRange& r : *m->variables()) total += r.size;
    into.memory.resize(total);
    std::size_t at = 0;
    for (auto& m : modules_)
        for (const Library::MemoryRange& r : *m->variables()) {
            copy_unchecked(into.memory.data() + at, static_cast<const std::uint8_t*>(r.start), r.size);
            at += r.size;
        }
}

// Everything is checked before any field is assigned, so a rejected checkpoint leaves the host
// untouched.
void Host::restore(const HostState& from) {
    // Gauges placed since (a picture of a gauge the panel does not show)
    // keep their own draw state; modules loaded since would have state of
    // their own that the checkpoint does not hold.
    if (from.host != serial_ || from.gauges.size() > gauges_.size())
        throw HostError("a checkpoint of another host cannot be restored");
    for (std::size_t i = 0; i < from.gauges.size(); ++i)
        if (from.gauges[i].size() != gauges_[i]->states_.size())
            throw HostError("a checkpoint of another host cannot be restored");
    std::size_t total = 0;
    for (auto& m : modules_) {
        // A module loaded since whose variables cannot be told.
        if (!m->variables()) throw HostError("a checkpoint of other modules cannot be restored");
        for (const Library::MemoryRange& r : *m->variables()) total += r.size;
    }
    // Only the total byte count is compared. Matching totals are taken as matching layouts.
    if (total != from.memory.size()) throw HostError("a checkpoint of other modules cannot be restored");
    variables_ = from.variables;
    windows_ = from.windows;
    events_ = from.events;
    failures_ = from.failures;
    lookups_ = from.lookups;
    looked_up_ = from.looked_up;
    highlight_ = from.highlight;
    highlight_left_ = from.highlight_left;
    frame_seconds_ = from.frame_seconds;
    // The same number of elements: the states are assigned in place, so
    // the text buffers the modules' records point to stay where they are.
    for (std::size_t i = 0; i < from.gauges.size(); ++i) gauges_[i]->states_ = from.gauges[i];
    std::size_t at = 0;
    // The bytes go back into each module's ranges in the order save wrote them.
    for (auto& m : modules_)
        for (const Library::MemoryRange& r : *m->variables()) {
            copy_unchecked(static_cast<std::uint8_t*>(r.start), from.memory.data() + at, r.size);
            at += r.size;
        }
}

// The failures form a set, so activating a key twice or clearing an inactive one changes nothing.
void Host::set_failure(std::uint32_t key, bool active) {
    if (active)
        failures_.insert(key);
    else
        failures_.erase(key);
}

}  // namespace host
