// server.h - the HTTP and WebSocket server of `panelhost serve`, on
// Boost.Beast. It serves the page's built-in files and nothing else, takes
// the page's WebSocket only from the page's own origin, and runs every
// page and the network on one thread. The session is the serving
// thread's, but for seeks and the flight computed ahead of the picture,
// which a second thread, the worker, carries out in slices of
// kWorkSliceSeconds: each takes the session's lock, which the serving
// thread holds whenever it touches the session, and gives it up to the
// serving thread between slices. A seek never holds the serving thread.
//
// Every page gets frames only as fast as it draws them (it acknowledges
// each; at most kFramesInFlight wait), the state at most every
// kStateSeconds, and a page whose queue of unsent messages grows past its
// bound is disconnected: a slow or vanished browser never holds the host.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "session.h"

namespace serve {

inline constexpr int kDefaultPort = 8080;
inline constexpr const char* kDefaultBind = "127.0.0.1";
inline constexpr double kFrameSeconds = 1.0 / 60;  // the tick while anything moves
inline constexpr int kFramesInFlight = 4;
inline constexpr double kStateSeconds = 0.1;
// The palette's pictures (/palette/FILE/GAUGE.png): their longer side, pixels.
inline constexpr int kPalettePixels = 112;
inline constexpr std::string_view kPalettePath = "/palette/";
inline constexpr std::size_t kMaxQueuedMessages = 64;
inline constexpr std::size_t kMaxQueuedBytes = 32u << 20;
inline constexpr std::size_t kMaxReadBytes = 64u << 10;  // a longer WebSocket message closes the connection
inline constexpr std::size_t kMaxPages = 16;
inline constexpr double kHttpTimeoutSeconds = 30;
// A page that answers no ping, or asks for no picture, or leaves its
// frames unacknowledged this long gives its place up.
inline constexpr double kSilentPageSeconds = 10;
// Connections at once (HTTP and pages): at most this many, and always this
// many descriptors below the process's limit (RLIMIT_NOFILE), for the
// panel's files and the flight model's run. At the bound the oldest
// connection that has asked for nothing is closed to make room.
inline constexpr std::size_t kMaxConnections = 512;
inline constexpr double kDescriptorMargin = 64;
// After a failed accept (no descriptor left), the next is tried this much later.
inline constexpr double kAcceptRetrySeconds = 0.1;
// Pixels of all the pages' views together: each view at most the screen's
// bound (kMaxScreenPixels), all of them at most this.
inline constexpr double kMaxViewPixels = 2 * 8192.0 * 8192.0;
// The worker's slice of seeking or computing ahead, between two of which
// the serving thread may take the session.
inline constexpr double kWorkSliceSeconds = 0.01;

class Server {
public:
    // Listens at once; throws host::UsageError when the address or port
    // cannot be had.
    Server(Session& session, const std::string& bind, int port);
    ~Server();
    unsigned short port() const;
    std::string url() const;
    // Serves until SIGINT or SIGTERM.
    void run();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace serve
