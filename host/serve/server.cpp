// server.cpp - see server.h.
#include "server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "editing.h"
#include "frames.h"
#include "interrupt.h"
#include "messages.h"
#include "protocol.h"
#include "steps.h"
#include "watch.h"
#include "web_files.h"

namespace serve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

double since(SteadyClock::time_point t) { return std::chrono::duration<double>(SteadyClock::now() - t).count(); }

class Page;

}  // namespace

struct Server::Impl {
    Impl(Session& s) : session(s), acceptor(io), timer(io), stop(io) {}

    Session& session;
    std::string bind;
    std::set<std::string> hosts;  // Host header values the server answers to
    // Pages unregister as the io_context lets go of them, so the set is
    // declared before (and outlives) it.
    std::set<Page*> pages;
    // Open connections (HTTP and pages), and the most there may be: below
    // the process's limit on descriptors, with room for files and the
    // flight model's. Like the pages, declared before the io_context.
    std::size_t connections = 0, max_connections = kMaxConnections;
    // HTTP connections waiting for a request, oldest first: the first to
    // go when a new connection needs the room.
    std::uint64_t next_idle = 0;
    std::map<std::uint64_t, std::function<void()>> idle_http;
    // Pixels of every page's view together.
    std::size_t view_pixels = 0;
    // The session's lock, and the worker that seeks and computes the
    // flight ahead (server.h). The serving thread counts itself in
    // `waiting` while it waits for the lock, and the worker lets it go
    // first.
    std::mutex mutex;
    std::atomic<int> waiting{0};
    std::condition_variable work_cv;
    bool work_wanted = true, stopping = false;  // under the lock
    std::thread worker;
    std::unique_lock<std::mutex> hold() {
        ++waiting;
        std::unique_lock<std::mutex> lock(mutex);
        --waiting;
        return lock;
    }
    void wake_worker() {
        work_wanted = true;
        work_cv.notify_one();
    }
    void work();
    void stop_worker();
    bool ticking = false, watching = false;
    SteadyClock::time_point last_tick = SteadyClock::now();
    SteadyClock::time_point state_at;
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer timer;
    // Readable once SIGINT or SIGTERM asked the process to stop.
    net::posix::stream_descriptor stop;
    char stop_byte = 0;
    std::unique_ptr<FileWatch> watch;
    net::steady_timer retry_accept{io}, page_timer{io};

    void accept();
    void files_changed(const std::set<std::string>& paths);  // holding the lock
    void schedule();
    void tick();
    void watch_pages();
    bool host_ok(std::string_view host) const { return hosts.count(std::string(host)) != 0; }
};

namespace {

// One page's WebSocket: what it was sent, what it asked for.
class Page : public std::enable_shared_from_this<Page> {
public:
    Page(Server::Impl& server, tcp::socket&& socket) : server_(server), ws_(std::move(socket)) { ++server_.connections; }
    ~Page() {
        server_.pages.erase(this);
        server_.view_pixels -= view_pixels_;
        --server_.connections;
    }

    void start(http::request<http::string_body> request) {
        beast::get_lowest_layer(ws_).expires_never();
        // A page that answers no ping (a browser always does) is closed.
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(static_cast<int>(kSilentPageSeconds));
        timeouts.idle_timeout = std::chrono::seconds(static_cast<int>(kSilentPageSeconds));
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(kMaxReadBytes);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            auto lock = self->server_.hold();
            self->server_.pages.insert(self.get());
            self->open_ = true;
            self->panel_sent_ = self->server_.session.panel_revision();
            self->heard_ = SteadyClock::now();
            self->server_.watch_pages();
            self->hello_sent_ = hello_message(self->server_.session);
            self->send(self->hello_sent_, false);
            self->read();
            self->server_.schedule();
        });
    }

    // Sends what the page has not seen yet; true while it wants more ticks.
    bool update(bool state_due) {
        if (!open_) return false;
        restore_view();
        Session& s = server_.session;
        if (panel_sent_ != s.panel_revision()) {
            // Another panel: its windows, tokens and failures from the start
            // (a panel placed anew often says nothing new).
            panel_sent_ = s.panel_revision();
            std::string hello = hello_message(s);
            if (hello != hello_sent_) {
                hello_sent_ = hello;
                send(std::move(hello), false);
            }
        }
        if (edit_sent_ != s.edit_revision() || edit_layout_ != s.layout_revision()) {
            edit_sent_ = s.edit_revision();
            edit_layout_ = s.layout_revision();
            send(edit_message(s, edits_), false);
        }
        if (layout_sent_ != s.layout_revision()) {
            layout_sent_ = s.layout_revision();
            send(layout_message(s), false);
        }
        // The log and the state say what is so now: while the page still
        // has messages to read they wait, and go as one once it has read
        // them, so that no other page's doings fill its queue.
        bool room = queue_.size() < kMaxQueuedMessages / 4;
        bool want = false;
        if (log_epoch_ != s.log_epoch() || log_sent_ < s.log_lines()) {
            if (room) {
                bool reset = log_epoch_ != s.log_epoch();
                send(log_message(s, reset ? 0 : log_sent_, reset), false);
                log_epoch_ = s.log_epoch();
                log_sent_ = s.log_lines();
            } else {
                want = true;
            }
        }
        if (state_revision_ != s.revision()) {
            if (!room) {
                want = true;
            } else if (state_due || state_revision_ == 0) {
                state_revision_ = s.revision();
                send(state_message(s), false);
            } else {
                want = true;
            }
        }
        if (view_ && drawn_revision_ != s.revision()) {
            if (next_frame_ - 1 - acked_ < kFramesInFlight) {
                drawn_revision_ = s.revision();
                try {
                    std::string frame = view_->frame(next_frame_, s.blend());
                    if (!frame.empty()) {
                        if (next_frame_ - 1 == acked_) unacked_since_ = SteadyClock::now();
                        send(std::move(frame), true);
                        ++next_frame_;
                    }
                } catch (const std::exception& e) {
                    send(error_message(e.what()), false);
                }
            }
            want = want || drawn_revision_ != s.revision();
        }
        return want;
    }

    // The panel is about to be loaded anew: the view draws the old one.
    // What the page shows is kept, so that the new view sends only what
    // differs from it.
    void drop_view() {
        if (view_) {
            kept_ = view_->take_kept();
            kept_generation_ = server_.session.generation();
            view_.reset();
            had_view_ = true;
        }
    }
    void restore_view() {
        if (had_view_ && !view_) {
            make_view(width_, overlay_);
            if (view_) view_->resume(std::move(kept_), kept_generation_ == server_.session.generation());
        }
        kept_ = {};
        had_view_ = false;
    }

private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->close();
                return;
            }
            self->received();
            self->read();
        });
    }

    void received() {
        heard_ = SteadyClock::now();
        auto lock = server_.hold();
        if (!ws_.got_text()) {
            buffer_.consume(buffer_.size());
            send(error_message("refused a binary message: the page speaks in text lines"), false);
            return;
        }
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        Session& s = server_.session;
        if (text.rfind("edit ", 0) == 0) {
            std::string reply;
            try {
                reply = s.edit(text);
            } catch (const std::exception& e) {
                reply = e.what();
            }
            if (!reply.empty()) send(error_message(reply), false);
            // The page learns the revision its next edit is made on.
            ++edits_;
            edit_sent_ = 0;
            server_.files_changed({});
            server_.wake_worker();
            return;
        }
        auto parsed = parse_request(text, s.limits());
        if (auto* refusal = std::get_if<Refusal>(&parsed)) {
            std::string shown = text.substr(0, 64);
            for (char& c : shown)
                if (c < 0x20 || c > 0x7e) c = '?';
            send(error_message("refused '" + shown + "': " + refusal->reason), false);
            return;
        }
        const Request& r = std::get<Request>(parsed);
        std::string reply;
        if (r.verb == Verb::kView) {
            asked_view_ = true;
            make_view(static_cast<int>(r.number), r.flag);
        } else if (r.verb == Verb::kAck) {
            if (r.number >= static_cast<std::int64_t>(next_frame_)) reply = "ack: frame " + std::to_string(r.number) + " was never sent";
            else if (static_cast<std::uint32_t>(r.number) > acked_) {
                acked_ = static_cast<std::uint32_t>(r.number);
                unacked_since_ = SteadyClock::now();  // the frames after it were sent no later
            }
        } else if (r.verb == Verb::kSeek && s.flying()) {
            // The worker carries seeks out; one asked for while another
            // waits replaces it (Session::request_seek).
            try {
                s.request_seek(r.value);
            } catch (const std::exception& e) {
                reply = e.what();
            }
        } else {
            try {
                reply = s.apply(r);
            } catch (const std::exception& e) {
                reply = e.what();
            }
        }
        if (!reply.empty()) send(error_message(reply), false);
        // A pin or a panel loaded again gives the worker the flight to compute anew.
        server_.wake_worker();
        server_.schedule();
    }

    void make_view(int width, bool overlay) {
        width_ = width;
        overlay_ = overlay;
        view_.reset();
        server_.view_pixels -= view_pixels_;
        view_pixels_ = 0;
        const host::panel::Panel& panel = server_.session.panel();
        double scale = width / panel.screen_width();
        std::size_t pixels = static_cast<std::size_t>(host::panel_image_width(panel, scale)) *
                             static_cast<std::size_t>(host::panel_image_height(panel, scale));
        if (auto problem = host::screen_pixels_problem(panel, scale)) {
            send(error_message(*problem + "; make the window narrower"), false);
            return;
        }
        if (server_.view_pixels + pixels > kMaxViewPixels) {
            send(error_message("the pages open now take all the pixels this server draws (" +
                               std::to_string(static_cast<long long>(kMaxViewPixels / 1e6)) +
                               " million); close a page or make this window smaller"),
                 false);
            return;
        }
        try {
            view_ = std::make_unique<View>(panel, width, overlay);
        } catch (const std::exception& e) {
            view_.reset();
            send(error_message(e.what()), false);
            return;
        }
        view_pixels_ = pixels;
        server_.view_pixels += pixels;
        drawn_revision_ = 0;
    }

    void send(std::string message, bool binary) {
        if (!open_) return;
        if (queue_.size() >= kMaxQueuedMessages || queued_bytes_ + message.size() > kMaxQueuedBytes) {
            // The page cannot keep up; it may come back with a fresh load.
            drop("this page fell behind: it did not read what the server sent; reload it");
            return;
        }
        queued_bytes_ += message.size();
        queue_.push_back({std::move(message), binary});
        if (!writing_) write();
    }

    void write() {
        writing_ = true;
        // The message being written stays here even if the queue is dropped.
        writing_message_ = std::move(queue_.front().first);
        queue_.front().first.clear();
        queued_bytes_ -= writing_message_.size();
        ws_.binary(queue_.front().second);
        ws_.async_write(net::buffer(writing_message_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!self->queue_.empty()) {
                self->queue_.pop_front();
            }
            self->writing_ = false;
            if (ec) {
                self->close();
                return;
            }
            if (!self->close_reason_.empty()) {
                self->send_close(self->close_reason_);
                return;
            }
            if (!self->queue_.empty() && self->open_) self->write();
        });
    }

public:
    // Whether the page has been silent too long: it never asked for a
    // picture, or left frames unacknowledged, for kSilentPageSeconds. A
    // frame is waited for from when it was sent: a page that had nothing
    // to say while nothing moved is not dropped for the first frame after.
    bool silent() const {
        if (!open_ || since(heard_) < kSilentPageSeconds) return false;
        return !asked_view_ || (next_frame_ - 1 > acked_ && since(unacked_since_) >= kSilentPageSeconds);
    }

    void tell(std::string message) { send(std::move(message), false); }

    // Closes the page's socket, telling the page why (the reason of the
    // WebSocket's close, which the page shows).
    void drop(const std::string& why) {
        if (!open_) return;
        open_ = false;
        server_.pages.erase(this);
        queue_.clear();
        queued_bytes_ = 0;
        if (writing_) {
            // The close goes once the write under way is done.
            close_reason_ = why;
            return;
        }
        send_close(why);
    }

private:
    void send_close(const std::string& why) {
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(2));
        ws_.async_close(websocket::close_reason(websocket::close_code::policy_error, why.substr(0, 120)),
                        [self = shared_from_this()](beast::error_code) { self->close(); });
    }

    void close() {
        open_ = false;
        server_.pages.erase(this);
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

    Server::Impl& server_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    bool open_ = false;
    std::deque<std::pair<std::string, bool>> queue_;
    std::size_t queued_bytes_ = 0;
    bool writing_ = false;
    std::string writing_message_, close_reason_;
    SteadyClock::time_point heard_ = SteadyClock::now();
    std::size_t view_pixels_ = 0;
    bool asked_view_ = false;

    std::unique_ptr<View> view_;
    bool had_view_ = false;
    // While the view is dropped: what the page shows, the bitmaps converted,
    // and the host they were converted on (a relayout keeps it).
    View::Kept kept_;
    std::uint64_t kept_generation_ = 0;
    std::string hello_sent_;
    int width_ = 0;
    bool overlay_ = false;
    std::uint32_t next_frame_ = 1, acked_ = 0;
    SteadyClock::time_point unacked_since_ = SteadyClock::now();  // the oldest frame not acknowledged was sent
    std::uint64_t drawn_revision_ = 0, state_revision_ = 0, layout_sent_ = 0, log_epoch_ = 0;
    std::uint64_t panel_sent_ = 0, edit_sent_ = 0, edit_layout_ = 0, edits_ = 0;
    std::size_t log_sent_ = 0;
};

// One HTTP connection: built-in files, or the upgrade to a page's WebSocket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(Server::Impl& server, tcp::socket&& socket) : server_(server), stream_(std::move(socket)) {
        ++server_.connections;
    }
    ~HttpConnection() {
        not_idle();
        if (counted_) --server_.connections;
    }

    void read() {
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(4096);
        stream_.expires_after(std::chrono::seconds(static_cast<int>(kHttpTimeoutSeconds)));
        idle_ = ++server_.next_idle;
        server_.idle_http[idle_] = [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                // Its descriptor is free now, so it counts no more.
                beast::error_code ec;
                self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
                self->stream_.socket().close(ec);
                if (self->counted_) --self->server_.connections;
                self->counted_ = false;
            }
        };
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->not_idle();
            if (ec) return self->shut();
            self->handle(self->parser_->release());
        });
    }

private:
    void not_idle() {
        if (idle_ != 0) server_.idle_http.erase(idle_);
        idle_ = 0;
    }

    void handle(http::request<http::string_body> req) {
        std::string_view host(req[http::field::host].data(), req[http::field::host].size());
        if (req.count(http::field::host) != 1)
            return reply(req, http::status::bad_request, "a request names one Host, exactly once\n");
        if (!server_.host_ok(host)) return reply(req, http::status::misdirected_request, "this server answers to its own address only\n");
        std::string_view target(req.target().data(), req.target().size());
        target = target.substr(0, target.find('?'));
        if (websocket::is_upgrade(req)) {
            std::string_view origin(req[http::field::origin].data(), req[http::field::origin].size());
            if (target != "/ws") return reply(req, http::status::not_found, "no such socket\n");
            if (origin != "http://" + std::string(host)) return reply(req, http::status::forbidden, "a page of another origin\n");
            if (server_.pages.size() >= kMaxPages) return reply(req, http::status::service_unavailable, "too many pages open\n");
            std::make_shared<Page>(server_, stream_.release_socket())->start(std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return reply(req, http::status::method_not_allowed, "only GET\n");
        if (target == "/favicon.ico") return reply(req, http::status::no_content, "");
        if (target.substr(0, kPalettePath.size()) == kPalettePath) return palette(req, host, target.substr(kPalettePath.size()));
        const WebFile* f = find_web_file(target);
        if (f == nullptr) return reply(req, http::status::not_found, "not found\n");
        auto res = std::make_shared<http::response<http::string_body>>(http::status::ok, req.version());
        res->set(http::field::content_type, std::string(f->type));
        headers(*res, host);
        if (req.method() == http::verb::get) res->body() = std::string(f->body);
        res->content_length(f->body.size());
        res->keep_alive(req.keep_alive());
        send(res);
    }

    // /palette/FILE/GAUGE.png, each name %XX-encoded: the gauge as it
    // shows now, for the editor's palette.
    void palette(const http::request<http::string_body>& req, std::string_view host, std::string_view rest) {
        std::string name;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
                name += static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                name += rest[i];
            }
        }
        std::size_t slash = name.find('/');
        constexpr std::string_view kPng = ".png";
        if (slash == std::string::npos || name.size() < slash + 1 + kPng.size() ||
            name.compare(name.size() - kPng.size(), kPng.size(), kPng) != 0)
            return reply(req, http::status::not_found, "not found\n");
        std::string picture;
        try {
            const host::Gauge* g = server_.session.palette_instance(
                std::string_view(name).substr(0, slash), std::string_view(name).substr(slash + 1, name.size() - slash - 1 - kPng.size()));
            if (g == nullptr) return reply(req, http::status::not_found, "no such gauge in the palette\n");
            picture = gauge_picture(*g, kPalettePixels);
        } catch (const std::exception& e) {
            std::string why = e.what();
            why += '\n';
            return reply(req, http::status::internal_server_error, why);
        }
        auto res = std::make_shared<http::response<http::string_body>>(http::status::ok, req.version());
        res->set(http::field::content_type, "image/png");
        headers(*res, host);
        std::size_t bytes = picture.size();
        if (req.method() == http::verb::get) res->body() = std::move(picture);
        res->content_length(bytes);
        res->keep_alive(req.keep_alive());
        send(res);
    }

    static void headers(http::response<http::string_body>& res, std::string_view host) {
        res.set(http::field::server, "panelhost");
        res.set(http::field::cache_control, "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        res.set("X-Frame-Options", "DENY");
        res.set("Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; connect-src 'self' ws://" +
                                               std::string(host));
    }

    void reply(const http::request<http::string_body>& req, http::status status, const std::string& text) {
        auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
        res->set(http::field::content_type, "text/plain; charset=utf-8");
        headers(*res, "127.0.0.1");
        res->body() = text;
        res->prepare_payload();
        res->keep_alive(false);
        send(res);
    }

    void send(std::shared_ptr<http::response<http::string_body>> res) {
        bool keep = res->keep_alive();
        http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
            if (ec || !keep) return self->shut();
            self->read();
        });
    }

    void shut() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    Server::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::uint64_t idle_ = 0;
    bool counted_ = true;
};

}  // namespace

void Server::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, or another passing fault: try again a
            // little later rather than at once and forever.
            retry_accept.expires_after(std::chrono::milliseconds(static_cast<int>(kAcceptRetrySeconds * 1000)));
            retry_accept.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        // At the bound, the oldest connection that has asked for nothing
        // makes room; with none, the new one is closed.
        if (connections >= max_connections && !idle_http.empty()) {
            auto oldest = idle_http.begin();
            auto close = std::move(oldest->second);
            idle_http.erase(oldest);
            close();
        }
        if (connections < max_connections) {
            // Frames go as soon as they are drawn: Nagle's algorithm would
            // hold a frame back until the page acknowledged the one before,
            // which a page's delayed acknowledgement makes 40 ms late.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpConnection>(*this, std::move(socket))->read();
        } else {
            beast::error_code ignored;
            socket.close(ignored);
        }
        accept();
    });
}

// Once a second while pages are open: a page silent too long gives its slot up.
void Server::Impl::watch_pages() {
    if (watching) return;
    watching = true;
    page_timer.expires_after(std::chrono::seconds(1));
    page_timer.async_wait([this](beast::error_code ec) {
        watching = false;
        if (ec) return;
        std::vector<Page*> all(pages.begin(), pages.end());
        for (Page* p : all)
            if (pages.count(p) && p->silent())
                p->drop("this page did not answer for " + std::to_string(static_cast<int>(kSilentPageSeconds)) +
                        " s and gave its place up; reload it");
        if (!pages.empty()) watch_pages();
    });
}

// Files of the panel changed on disk (or, with none, an edit may have
// changed which files the panel is made of): the session reads them, and
// the watch follows the files of the panel now shown.
void Server::Impl::files_changed(const std::set<std::string>& paths) {
    if (!paths.empty()) {
        bool panel_file = paths.count(session.panel_path()) || paths.count(session.given_path());
        bool others = std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
            return p != session.panel_path() && p != session.given_path();
        });
        try {
            session.file_changed(panel_file, others);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "panelhost: %s\n", e.what());
        }
    }
    if (watch) watch->watch(session.watched_files());
    schedule();
}

void Server::Impl::schedule() {
    if (ticking) return;
    ticking = true;
    auto due = last_tick + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(kFrameSeconds));
    timer.expires_at(std::max(due, SteadyClock::now()));
    timer.async_wait([this](beast::error_code ec) {
        ticking = false;
        if (!ec) tick();
    });
}

void Server::Impl::tick() {
    auto lock = hold();
    double wall = std::min(since(last_tick), 0.25);
    last_tick = SteadyClock::now();
    try {
        session.tick(wall);
    } catch (const std::exception& e) {
        for (Page* p : std::vector<Page*>(pages.begin(), pages.end()))
            if (pages.count(p)) p->tell(error_message(e.what()));
    }
    bool state_due = since(state_at) >= kStateSeconds;
    bool want = session.busy();
    std::vector<Page*> all(pages.begin(), pages.end());
    for (Page* p : all)
        if (pages.count(p)) want = p->update(state_due) || want;
    if (state_due) state_at = SteadyClock::now();
    if (want) schedule();
}

// The worker: slices of the session's seeking and computing ahead, the
// serving thread let in between; a seek landed or failed makes the pages
// hear of it.
void Server::Impl::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        work_cv.wait(lock, [this] { return stopping || work_wanted; });
        if (stopping) return;
        Session::Work w;
        try {
            w = session.work(kWorkSliceSeconds);
        } catch (const std::exception& e) {
            w.error = e.what();
        }
        work_wanted = w.more;
        if (w.landed || !w.error.empty()) {
            net::post(io, [this, error = w.error] {
                if (!error.empty()) {
                    auto held = hold();
                    for (Page* p : std::vector<Page*>(pages.begin(), pages.end()))
                        if (pages.count(p)) p->tell(error_message("seek: " + error));
                }
                schedule();
            });
        }
        lock.unlock();
        // The flight model has not flown that far yet: it is given a moment.
        if (w.waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (waiting.load() > 0) std::this_thread::yield();
        lock.lock();
    }
}

void Server::Impl::stop_worker() {
    if (!worker.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    work_cv.notify_one();
    worker.join();
}

Server::Server(Session& session, const std::string& bind, int port) : impl_(std::make_unique<Impl>(session)) {
    Impl& s = *impl_;
    beast::error_code ec;
    std::string address_text = bind.empty() ? kDefaultBind : bind;
    auto address = net::ip::make_address(address_text, ec);
    if (ec) throw host::UsageError("malformed --bind " + address_text + ": expected an IP address such as 127.0.0.1");
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port < 0 ? kDefaultPort : port));
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw host::UsageError("cannot listen on " + address_text + " port " + std::to_string(endpoint.port()) + ": " +
                               ec.message() + (port != 0 ? " (--port 0 takes any free port)" : ""));
    s.bind = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        double room = static_cast<double>(files.rlim_cur) - kDescriptorMargin;
        s.max_connections = static_cast<std::size_t>(std::clamp(room, 8.0, static_cast<double>(kMaxConnections)));
    }
    std::string p = std::to_string(this->port());
    s.hosts = {"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p, s.bind + ":" + p};
    session.before_reload = [&s] {
        for (Page* page : s.pages) page->drop_view();
    };
    s.watch = std::make_unique<FileWatch>(s.io, [&s](const std::set<std::string>& paths) {
        auto lock = s.hold();
        s.files_changed(paths);
        s.wake_worker();
    });
    s.watch->watch(session.watched_files());
}

Server::~Server() { impl_->stop_worker(); }

unsigned short Server::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string Server::url() const {
    std::string host = impl_->bind == "0.0.0.0" || impl_->bind == "[::]" ? "127.0.0.1" : impl_->bind;
    return "http://" + host + ":" + std::to_string(port()) + "/";
}

void Server::run() {
    Impl& s = *impl_;
    if (host::interrupted()) return;
    if (int fd = host::interrupt_fd(); fd >= 0) {
        s.stop.assign(::dup(fd));
        s.stop.async_read_some(net::buffer(&s.stop_byte, 1), [&s](beast::error_code, std::size_t) {
            s.acceptor.close();
            s.io.stop();
        });
    }
    s.accept();
    // A feed or a recording runs with no page open.
    if (s.session.busy()) s.schedule();
    s.worker = std::thread([&s] { s.work(); });
    s.io.run();
    s.stop_worker();
}

}  // namespace serve
