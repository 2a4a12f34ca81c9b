// host.h - the stand-in host: loaded modules, gauge instances, the variable
// store, panel windows, fired events and the service table the modules call.
//
// Data flows one way: the variable store feeds the element walk, the walk
// leaves a draw state per element, and the renderer reads the draw state.
// Clicks enter at Gauge::click and leave as a mouse-function call or an
// event applied to the store.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap.h"
#include "library.h"
#include "mouse.h"
#include "policy.h"
#include "records.h"
#include "variables.h"

namespace host {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Host;

// One loaded module file.
class Module {
public:
    Module(std::string path, std::unique_ptr<Library> library);
    const std::string& path() const { return path_; }
    const std::vector<frame::GaugeHeader*>& gauges() const { return gauges_; }
    // The gauge of that name, in any letter case (the exact case first).
    frame::GaugeHeader* find(const std::string& name) const;
    const frame::LinkageHead* linkage() const { return linkage_; }
    frame::ImportTableRecord* imports() const { return imports_; }
    Library& library() { return *library_; }
    // The decoded bitmap, loaded on first use; throws HostError if the
    // module has no usable bitmap of that id.
    const Bitmap& bitmap(int id);
    // The module's own variables (Library::writable_memory), asked once;
    // nothing, with problem() saying why, where they cannot be copied.
    const std::optional<std::vector<Library::MemoryRange>>& variables();
    const std::string& variables_problem() const { return variables_problem_; }

private:
    std::string path_;
    std::optional<std::optional<std::vector<Library::MemoryRange>>> variables_;
    std::string variables_problem_;
    std::unique_ptr<Library> library_;
    frame::ImportTableRecord* imports_ = nullptr;
    const frame::LinkageHead* linkage_ = nullptr;
    std::vector<frame::GaugeHeader*> gauges_;
    std::map<int, std::shared_ptr<const Bitmap>> bitmaps_;  // decoded once for the process
};

// What the walk leaves for one element.
struct ElementState {
    frame::Element* element = nullptr;
    int parent = -1;  // index in the gauge's state list
    int depth = 0;
    bool hidden = false;  // the element's hide bit
    bool failed = false;  // an active failure acts on it
    FailureEffect effect = FailureEffect::kNone;
    double value = 0;  // needle, string, icon
    double angle = 0;  // needle: target angle
    double position = 0;  // needle: place along its dial after the rate limit
    double drawn_angle = 0;  // needle: angle it is drawn at
    bool drawn_once = false;
    double x = 0, y = 0, rotation = 0;  // slider, moving image, sprite
    std::int32_t index = 0;  // icon
    std::string text;  // string: the bytes written
    // string: the selected highlight record's number (0: none) and the
    // first and last character it covers
    std::int32_t highlight = 0;
    std::int32_t highlight_first = 0, highlight_last = -1;
    std::array<char, kTextBufferCapacity> buffer{};
    // What the element showed after the step before (kept by Host::frame
    // before each step's walk), so that a picture between two steps can
    // show the moving parts between the two; false until it was walked
    // once before that step.
    bool has_previous = false;
    double previous_angle = 0;  // needle: drawn_angle
    double previous_x = 0, previous_y = 0, previous_rotation = 0;  // slider, moving image, sprite
};

// One gauge placed on the panel. Instances of one gauge share the module's
// records and state; each keeps its own draw state.
class Gauge {
public:
    Gauge(Host& host, Module& module, frame::GaugeHeader* header);
    frame::GaugeHeader* header() const { return header_; }
    Module& module() const { return module_; }
    frame::Element* root() const { return header_->elements[0]; }
    const std::vector<ElementState>& elements() const { return states_; }
    // Background size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

    // Refreshes every element's variables and runs its callbacks, parents
    // before children. `seconds` is the time since the last update, for the
    // rate limits.
    void update(double seconds);
    // Keeps what every element shows now as its previous values.
    void keep_previous();
    // A left click at gauge pixels: the mouse function's result, or nothing
    // when the click ran no function.
    std::optional<std::int32_t> click(int x, int y);
    MouseHit hit(int x, int y) const;
    void call_gauge_callback(std::int32_t service, std::uint32_t extra);

private:
    friend class Host;  // checkpoints copy the draw state
    void collect(frame::Element* e, int parent, int depth);
    void install_bitmaps();
    void update_element(ElementState& s, double seconds);

    Host& host_;
    Module& module_;
    frame::GaugeHeader* header_;
    std::vector<ElementState> states_;
    int width_ = 0, height_ = 0;
};

// Everything of a host that frames, clicks and events change (Host::save).
struct HostState {
    std::uint64_t host = 0;  // the serial number of the host that saved it
    VariableStore variables;
    std::map<std::uint32_t, bool> windows;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
    std::set<std::uint32_t> failures;
    int lookups = 0;
    std::set<std::uint32_t> looked_up;
    std::int32_t highlight = 0;
    double highlight_left = 0, frame_seconds = 0;
    std::vector<std::vector<ElementState>> gauges;  // each placed gauge's draw state
    std::vector<std::uint8_t> memory;  // every module's variables, in order
    // Roughly what it takes in memory.
    std::size_t bytes() const;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads a module: writes the service table into its ImportTable, calls
    // ModuleInit and reads its gauge table. Throws HostError.
    Module& load(const std::string& path, const std::string& resources = "");
    // Places an instance of a gauge of a loaded module. Throws HostError.
    Gauge& place(Module& module, const std::string& gauge);

    VariableStore& variables() { return variables_; }
    const VariableStore& variables() const { return variables_; }

    // Runs one frame over every placed gauge. A frame that takes time is a
    // step: what every element showed before it is kept as its previous
    // values; a frame of no time (the first, or clicks replayed) changes
    // the present values only.
    void frame(double seconds);

    // Panel windows: ident -> open, for every window ever toggled.
    const std::map<std::uint32_t, bool>& windows() const { return windows_; }
    std::int32_t toggle_window(std::uint32_t ident);
    // Opens or closes a window without a toggle, as a panel declares it.
    void set_window(std::uint32_t ident, bool open) { windows_[ident] = open; }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& events() const { return events_; }
    // Records the event and applies its effect to the variables (events.h).
    void fire_event(std::uint32_t event, std::uint32_t value);
    // The highlight record a setting event selected and that is still
    // selected, or 0.
    std::int32_t selected_highlight() const { return highlight_; }
    int lookups() const { return lookups_; }
    // Every token a module refreshed through lookup_var since the host
    // started (the records bound to no element that callbacks read).
    const std::set<std::uint32_t>& looked_up() const { return looked_up_; }

    void set_failure(std::uint32_t key, bool active);
    bool failure_active(std::uint32_t key) const { return failures_.count(key) != 0; }

    // Checkpoints: save() keeps all the host's state that frames, clicks
    // and events change (its variables, windows, events, failures and
    // selection, every gauge's draw state, and each module's own
    // variables); restore() puts the host back exactly as it was then.
    // Only the host that saved a state restores it, with the same modules
    // and gauges: the modules' variables hold addresses of this load (their
    // own records, the host's services, the text buffers of its gauges,
    // which live as long as the host). can_save() is false, with `why`
    // saying so, where a module's variables cannot be told or copying them
    // would not keep its state (Library::writable_memory); save() then
    // throws HostError. save(into) reuses into's buffers.
    bool can_save(std::string* why = nullptr);
    void save(HostState& into);
    void restore(const HostState& from);

    // The services, as the modules reach them.
    static frame::HostServices* services();
    void element_list_update(frame::Element* root);
    void lookup_var(frame::SourceVariable* variable);

private:
    friend class Gauge;

    VariableStore variables_;
    std::map<std::uint32_t, bool> windows_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events_;
    std::set<std::uint32_t> failures_;
    int lookups_ = 0;
    std::set<std::uint32_t> looked_up_;
    std::int32_t highlight_ = 0;
    double highlight_left_ = 0;  // seconds of frame time
    double frame_seconds_ = 0;
    std::uint64_t serial_;  // told apart from every other host of the process
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<Gauge>> gauges_;
};

}  // namespace host
