// The live session's seeks: a seek restores a checkpoint of the untouched
// flight and flies on from it, and must show exactly what the flight flown
// from the start shows (what `render --at T` draws): every variable, every
// window, every element of every gauge; seeks asked for in a row are merged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include <unistd.h>

#include "options.h"
#include "protocol.h"
#include "session.h"
#include "timeline.h"

namespace {

// Everything a picture is drawn from, as text: the variables, the windows
// and each gauge's elements.
std::string picture(const host::Host& h, const host::panel::Panel& p) {
    std::string out;
    char buf[512];
    // Tokens the host set; the palette's modules add none.
    for (std::uint32_t token = 0; token < 4096; ++token) {
        host::Value v = h.variables().get(token);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(v.bytes[i]) << (8 * i);
        if (bits != 0) {
            std::snprintf(buf, sizeof buf, "v%u=%llx ", token, static_cast<unsigned long long>(bits));
            out += buf;
        }
    }
    for (const auto& [ident, open] : h.windows()) out += "w" + std::to_string(ident) + (open ? "+ " : "- ");
    for (const auto& w : p.windows())
        for (const auto& g : w.gauges)
            for (const host::ElementState& e : g.gauge->elements()) {
                std::snprintf(buf, sizeof buf, "\n%s %d%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d [", g.gauge->header()->name,
                              e.hidden, e.failed, e.value, e.angle, e.position, e.drawn_angle, e.x, e.y, e.rotation,
                              e.index, e.highlight);
                out += buf + e.text + "]";
            }
    return out;
}

app::Options options() {
    app::Options o;
    o.modules = {GAUGE_DIR};
    o.resources = RESOURCES_DIR;
    o.panel = SOURCE_DIR "/panels/default/panel.cfg";
    return o;
}

serve::Request seek(double t) {
    serve::Request r;
    r.verb = serve::Verb::kSeek;
    r.value = t;
    return r;
}

TEST(ServeSeek, ACheckpointShowsWhatTheFlightFlownFromTheStartShows) {
    // Times on a step and between two, near a checkpoint and far from one,
    // reached forward and back.
    // (The default flight of 6:10 has a checkpoint every 104 steps.)
    const double times[] = {0, 104 / 18.0 - 0.001, 104 / 18.0, 14.999, 15, 61.3, 200.25, 31.7, 359.9};
    std::vector<std::string> flown;
    flight::Scenario scenario = flight::default_scenario();
    for (double t : times) {
        app::LoadedPanel loaded = app::place_panel(options(), host::panel::read_panel_config(options().panel), false);
        flight::Timeline timeline(*loaded.host, loaded.panel.get(), scenario);
        timeline.advance_to(t);
        flown.push_back(picture(*loaded.host, *loaded.panel));
    }
    serve::Session s(options());
    for (std::size_t i = 0; i < std::size(times); ++i) {
        EXPECT_EQ(s.apply(seek(times[i])), "");
        EXPECT_DOUBLE_EQ(s.time(), times[i]);
        EXPECT_EQ(picture(s.host(), s.panel()), flown[i]) << "at " << times[i];
    }
    // Computed to its end, the flight has all its checkpoints.
    while (s.work(1).more) {
    }
    EXPECT_EQ(s.computed(), s.end());
    EXPECT_EQ(s.apply(seek(200.25)), "");
    EXPECT_EQ(picture(s.host(), s.panel()), flown[6]);
}

// Only a module whose variables are plain data is checkpointed: one that may
// own memory through them (it calls an allocator) is not, and says so.
TEST(ServeSeek, AModuleThatMayOwnMemoryHasNoCheckpoint) {
    host::Host h;
    for (const char* m : {"Kestrum", "Navrel", "Chronel"}) h.load(std::string(GAUGE_DIR) + "/" + m + ".so");
    std::string why;
    EXPECT_TRUE(h.can_save(&why)) << why;
    host::HostState state;
    h.save(state);
    EXPECT_GT(state.memory.size(), 0u);
    h.load(OWNING_MODULE);
    EXPECT_FALSE(h.can_save(&why));
    EXPECT_NE(why.find("owning_module.so: it calls "), std::string::npos) << why;  // free or malloc
    EXPECT_THROW(h.save(state), host::HostError);
}

serve::Request message(std::string_view line, const serve::Session& s) {
    auto parsed = serve::parse_request(line, s.limits());
    EXPECT_TRUE(std::holds_alternative<serve::Request>(parsed)) << line;
    return std::get<serve::Request>(parsed);
}

// A pin to the value the token is pinned to, or a window moved to where it
// stands, leaves the untouched flight as it was: its checkpoints stay, and
// a seek shows what a session given only the first pin shows. Another
// value or place computes the flight anew.
TEST(ServeSeek, APinOrAMoveThatChangesNothingKeepsTheCheckpoints) {
    std::string want;  // one host at a time
    {
        serve::Session fresh(options());
        for (const char* line : {"pin 61 100", "move 1 40 60", "seek 20"})
            EXPECT_EQ(fresh.apply(message(line, fresh)), "") << line;
        want = picture(fresh.host(), fresh.panel());
    }
    serve::Session s(options());
    for (const char* line : {"pin 61 100", "move 1 40 60", "seek 30"}) EXPECT_EQ(s.apply(message(line, s)), "") << line;
    double computed = s.computed();
    EXPECT_GE(computed, 30 - 15.0);
    for (const char* line : {"pin 61 100", "move 1 40 60"}) {
        EXPECT_EQ(s.apply(message(line, s)), "") << line;
        EXPECT_EQ(s.computed(), computed) << line;
    }
    EXPECT_EQ(s.apply(seek(20)), "");
    EXPECT_EQ(picture(s.host(), s.panel()), want);
    for (const char* line : {"pin 61 101", "move 1 40 61"}) {
        EXPECT_EQ(s.apply(seek(30)), "");
        EXPECT_GT(s.computed(), 0);
        EXPECT_EQ(s.apply(message(line, s)), "") << line;
        EXPECT_EQ(s.computed(), 0) << line;
    }
}

// A checkpoint that cannot be put back (here: a module was loaded on the
// host since it was taken, so its modules' memory no longer fits) fails the
// seek with the reason, leaves the picture where it was, and the next seek
// computes the flight anew and lands.
TEST(ServeSeek, ACheckpointThatCannotBeRestoredKeepsTheFlight) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("serve_seek_restore_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(std::string(GAUGE_DIR) + "/Kestrum.so", dir / "Another.so", fs::copy_options::overwrite_existing);
    std::string want;  // one host at a time
    {
        serve::Session fresh(options());
        EXPECT_EQ(fresh.apply(seek(10)), "");
        want = picture(fresh.host(), fresh.panel());
    }
    serve::Session s(options());
    EXPECT_EQ(s.apply(seek(30)), "");
    std::string before = picture(s.host(), s.panel());
    s.host().load((dir / "Another.so").string());
    std::string reply = s.apply(seek(10));
    EXPECT_NE(reply.find("seek: the flight cannot be shown at 0:10: a checkpoint of the flight could not be restored: "
                         "a checkpoint of other modules cannot be restored (the flight stays where it was)"),
              std::string::npos)
        << reply;
    EXPECT_FALSE(s.seek_pending());
    EXPECT_DOUBLE_EQ(s.time(), 30);
    EXPECT_EQ(picture(s.host(), s.panel()), before);
    EXPECT_EQ(s.log().back().text,
              "a checkpoint of the flight could not be restored: a checkpoint of other modules cannot be restored; "
              "the flight stays where it was");
    EXPECT_EQ(s.apply(seek(10)), "");
    EXPECT_EQ(picture(s.host(), s.panel()), want);
    fs::remove_all(dir);
}

TEST(ServeSeek, SeeksAskedForInARowAreMergedAndTheLastLands) {
    serve::Session s(options());
    s.request_seek(300);
    s.request_seek(100);
    s.request_seek(42.5);
    EXPECT_TRUE(s.seek_pending());
    serve::Session::Work w;
    int slices = 0;
    while (s.seek_pending()) {
        w = s.work(0.001);
        ++slices;
        EXPECT_TRUE(w.error.empty()) << w.error;
    }
    EXPECT_TRUE(w.landed);
    EXPECT_DOUBLE_EQ(s.time(), 42.5);
    // Only the last was carried out: the log says one seek.
    int seeks = 0;
    for (const serve::LogLine& l : s.log()) seeks += l.text.rfind("seek to", 0) == 0;
    EXPECT_EQ(seeks, 1);
    // Until it lands, the picture is the one before.
    s.request_seek(250);
    s.work(0);
    EXPECT_DOUBLE_EQ(s.time(), 42.5);
}

}  // namespace
