// server.h - the HTTP and WebSocket server of `panelhost serve`, on
// Boost.Beast. It serves the page's built-in files and nothing else, takes
// the page's WebSocket only from the page's own origin, and runs the
// session, every page and the network on one thread, the host's, so that
// no lock is needed and nothing of the host leaves it.
//
// Every page gets frames only as fast as it draws them (it acknowledges
// each; at most kFramesInFlight wait), the state at most every
// kStateSeconds, and a page whose queue of unsent messages grows past its
// bound is disconnected: a slow or vanished browser never holds the host.
#pragma once

#include <memory>
#include <string>

#include "session.h"

namespace serve {

inline constexpr int kDefaultPort = 8080;
inline constexpr const char* kDefaultBind = "127.0.0.1";
inline constexpr double kFrameSeconds = 1.0 / 60;  // the tick while anything moves
inline constexpr int kFramesInFlight = 4;
inline constexpr double kStateSeconds = 0.1;
inline constexpr std::size_t kMaxQueuedMessages = 64;
inline constexpr std::size_t kMaxQueuedBytes = 32u << 20;
inline constexpr std::size_t kMaxReadBytes = 64u << 10;  // a longer WebSocket message closes the connection
inline constexpr std::size_t kMaxPages = 16;
inline constexpr double kHttpTimeoutSeconds = 30;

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
