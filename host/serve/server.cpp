// server.cpp - see server.h.
#include "server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdio>
#include <deque>
#include <set>

#include "editing.h"
#include "frames.h"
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
    Impl(Session& s) : session(s), acceptor(io), timer(io), signals(io, SIGINT, SIGTERM) {}

    Session& session;
    std::string bind;
    std::set<std::string> hosts;  // Host header values the server answers to
    // Pages unregister as the io_context lets go of them, so the set is
    // declared before (and outlives) it.
    std::set<Page*> pages;
    bool ticking = false;
    SteadyClock::time_point last_tick = SteadyClock::now();
    SteadyClock::time_point state_at;
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer timer;
    net::signal_set signals;
    std::unique_ptr<FileWatch> watch;

    void accept();
    void files_changed(const std::set<std::string>& paths);
    void schedule();
    void tick();
    bool host_ok(std::string_view host) const { return hosts.count(std::string(host)) != 0; }
};

namespace {

// One page's WebSocket: what it was sent, what it asked for.
class Page : public std::enable_shared_from_this<Page> {
public:
    Page(Server::Impl& server, tcp::socket&& socket) : server_(server), ws_(std::move(socket)) {}
    ~Page() { server_.pages.erase(this); }

    void start(http::request<http::string_body> request) {
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kMaxReadBytes);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->server_.pages.insert(self.get());
            self->open_ = true;
            self->panel_sent_ = self->server_.session.panel_revision();
            self->send(hello_message(self->server_.session), false);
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
            // Another panel: its windows, tokens and failures from the start.
            panel_sent_ = s.panel_revision();
            send(hello_message(s), false);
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
        if (log_epoch_ != s.log_epoch()) {
            log_epoch_ = s.log_epoch();
            log_sent_ = s.log().size();
            send(log_message(s, 0, true), false);
        } else if (log_sent_ < s.log().size()) {
            send(log_message(s, log_sent_, false), false);
            log_sent_ = s.log().size();
        }
        bool want = false;
        if (state_revision_ != s.revision()) {
            if (state_due || state_revision_ == 0) {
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
    void drop_view() {
        if (view_) {
            view_.reset();
            had_view_ = true;
        }
    }
    void restore_view() {
        if (had_view_ && !view_) make_view(width_, overlay_);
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
            make_view(static_cast<int>(r.number), r.flag);
        } else if (r.verb == Verb::kAck) {
            if (r.number >= static_cast<std::int64_t>(next_frame_)) reply = "ack: frame " + std::to_string(r.number) + " was never sent";
            else if (static_cast<std::uint32_t>(r.number) > acked_) acked_ = static_cast<std::uint32_t>(r.number);
        } else {
            try {
                reply = s.apply(r);
            } catch (const std::exception& e) {
                reply = e.what();
            }
        }
        if (!reply.empty()) send(error_message(reply), false);
        server_.schedule();
    }

    void make_view(int width, bool overlay) {
        width_ = width;
        overlay_ = overlay;
        try {
            view_ = std::make_unique<View>(server_.session.panel(), width, overlay);
        } catch (const std::exception& e) {
            view_.reset();
            send(error_message(e.what()), false);
            return;
        }
        drawn_revision_ = 0;
    }

    void send(std::string message, bool binary) {
        if (!open_) return;
        if (queue_.size() >= kMaxQueuedMessages || queued_bytes_ + message.size() > kMaxQueuedBytes) {
            // The page cannot keep up; it may come back with a fresh load.
            close();
            return;
        }
        queued_bytes_ += message.size();
        queue_.push_back({std::move(message), binary});
        if (!writing_) write();
    }

    void write() {
        writing_ = true;
        ws_.binary(queue_.front().second);
        ws_.async_write(net::buffer(queue_.front().first), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->queued_bytes_ -= self->queue_.front().first.size();
            self->queue_.pop_front();
            self->writing_ = false;
            if (ec) {
                self->close();
                return;
            }
            if (!self->queue_.empty() && self->open_) self->write();
        });
    }

    void close() {
        if (!open_) return;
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

    std::unique_ptr<View> view_;
    bool had_view_ = false;
    int width_ = 0;
    bool overlay_ = false;
    std::uint32_t next_frame_ = 1, acked_ = 0;
    std::uint64_t drawn_revision_ = 0, state_revision_ = 0, layout_sent_ = 0, log_epoch_ = 0;
    std::uint64_t panel_sent_ = 0, edit_sent_ = 0, edit_layout_ = 0, edits_ = 0;
    std::size_t log_sent_ = 0;
};

// One HTTP connection: built-in files, or the upgrade to a page's WebSocket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(Server::Impl& server, tcp::socket&& socket) : server_(server), stream_(std::move(socket)) {}

    void read() {
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(4096);
        stream_.expires_after(std::chrono::seconds(static_cast<int>(kHttpTimeoutSeconds)));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->shut();
            self->handle(self->parser_->release());
        });
    }

private:
    void handle(http::request<http::string_body> req) {
        std::string_view host(req[http::field::host].data(), req[http::field::host].size());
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
};

}  // namespace

void Server::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (!ec) std::make_shared<HttpConnection>(*this, std::move(socket))->read();
        if (acceptor.is_open()) accept();
    });
}

// Files of the panel changed on disk (or, with none, an edit may have
// changed which files the panel is made of): the session reads them, and
// the watch follows the files of the panel now shown.
void Server::Impl::files_changed(const std::set<std::string>& paths) {
    if (!paths.empty()) {
        bool panel_file = paths.count(session.panel_path()) || paths.count(session.given_path());
        try {
            session.file_changed(panel_file);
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
    double wall = std::min(since(last_tick), 0.25);
    last_tick = SteadyClock::now();
    session.tick(wall);
    bool state_due = since(state_at) >= kStateSeconds;
    bool want = session.busy();
    std::vector<Page*> all(pages.begin(), pages.end());
    for (Page* p : all)
        if (pages.count(p)) want = p->update(state_due) || want;
    if (state_due) state_at = SteadyClock::now();
    if (want) schedule();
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
    std::string p = std::to_string(this->port());
    s.hosts = {"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p, s.bind + ":" + p};
    session.before_reload = [&s] {
        for (Page* page : s.pages) page->drop_view();
    };
    s.watch = std::make_unique<FileWatch>(s.io, [&s](const std::set<std::string>& paths) { s.files_changed(paths); });
    s.watch->watch(session.watched_files());
}

Server::~Server() = default;

unsigned short Server::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string Server::url() const {
    std::string host = impl_->bind == "0.0.0.0" || impl_->bind == "[::]" ? "127.0.0.1" : impl_->bind;
    return "http://" + host + ":" + std::to_string(port()) + "/";
}

void Server::run() {
    Impl& s = *impl_;
    s.signals.async_wait([&s](beast::error_code, int) {
        s.acceptor.close();
        s.io.stop();
    });
    s.accept();
    s.io.run();
}

}  // namespace serve
