// serve_messages.cpp - fuzzes the messages the live page sends to
// `panelhost serve`: each line of the input is read against the default
// panel's limits as the server reads a message, carried out on the live
// session if it is accepted, and answered as the server answers. Whatever
// the page sends, no message may crash the server, convert out of range or
// hang it, and every reply stays printable.
//
// Lines that begin "edit " are the layout editor's, carried out on a copy
// of the default panel (a save writes the copy, never the checkout's).
//
// The session (the default panel and a short flight) is built once per
// process, as a server builds it once for every page that connects, so an
// input acts on what earlier inputs left: a finding that does not repeat
// on its own is repeated by running the inputs before it in order.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "editing.h"
#include "messages.h"
#include "protocol.h"
#include "session.h"

namespace {

std::unique_ptr<serve::Session> session;
std::filesystem::path copy_dir;

void remove_copy() {
    std::error_code ec;
    std::filesystem::remove_all(copy_dir, ec);
}

// A seek restores a checkpoint of the flight and flies a few steps on,
// but after a pin or a move it loads the panel again (its bitmaps decoded
// once for the process) and computes the flight anew, and a played flight
// steps at each tick: more messages an input would only be slower.
constexpr int kMaxMessagesPerInput = 8;
// Between two messages of a page one step of the flight passes (the page
// sends at most a message a frame; a step is a frame or three).
constexpr double kTickSeconds = 1.0 / 18;

// What the server last sent of the layout and the editor: as it does, they
// are written again only when they changed.
std::uint64_t layout_sent = 0, edit_sent = 0;

// A reply reaches the page as JSON text: no control byte may be in it raw.
void check_printable(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
}

}  // namespace

// Fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A seek after a pin loads the panel anew; the modules stay mapped
    // meanwhile, as the fuzzer counts what their code covers where they
    // were first mapped.
    for (const char* m : {"Kestrum", "Navrel", "Chronel"})
        if (dlopen((std::string(GAUGE_DIR) + "/" + m + ".so").c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) __builtin_trap();
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "panelhost-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    copy_dir = pattern;
    std::atexit(remove_copy);
    for (const auto& e : fs::directory_iterator(fs::path(app::default_panel_path()).parent_path()))
        fs::copy_file(e.path(), copy_dir / e.path().filename());
    app::Options o;
    o.panel = (copy_dir / "panel.cfg").string();
    o.modules = {GAUGE_DIR};
    o.resources = RESOURCES_DIR;
    o.scenario = FUZZ_DIR "/serve_messages.scenario";
    session = std::make_unique<serve::Session>(o);
    if (session->errors()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t replies = session->log_lines();
    int messages = 0;
    for (std::size_t start = 0; start <= input.size() && messages < kMaxMessagesPerInput; ++messages) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, 5) == "edit ") {
            std::string reply = session->edit(line);
            if (!reply.empty()) check_printable(serve::error_message(reply));
            session->tick(kTickSeconds);
            continue;
        }
        auto parsed = serve::parse_request(line, session->limits());
        if (auto* refusal = std::get_if<serve::Refusal>(&parsed)) {
            check_printable(serve::error_message(refusal->reason));
            continue;
        }
        std::string reply = session->apply(std::get<serve::Request>(parsed));
        if (!reply.empty()) check_printable(serve::error_message(reply));
        // A few frames pass between two messages, as they do on the page.
        session->tick(kTickSeconds);
    }
    check_printable(serve::state_message(*session));
    if (session->layout_revision() != layout_sent) {
        layout_sent = session->layout_revision();
        check_printable(serve::layout_message(*session));
    }
    if (session->edit_revision() + session->layout_revision() != edit_sent) {
        edit_sent = session->edit_revision() + session->layout_revision();
        check_printable(serve::edit_message(*session, 0));
    }
    if (session->log_lines() < replies) replies = 0;  // a seek starts the log anew
    check_printable(serve::log_message(*session, replies, replies == 0));
    return 0;
}
