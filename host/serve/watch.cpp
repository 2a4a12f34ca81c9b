// watch.cpp - see watch.h. One inotify descriptor read on the server's
// io_context; a watch per folder, since editors replace files rather than
// write them (a watch on the file would follow the old one).
#include "watch.h"

#include <utility>  // Boost 1.74's Asio under C++20

#include <boost/asio.hpp>

#include <cerrno>
#include <filesystem>

#include <sys/inotify.h>
#include <unistd.h>

namespace serve {

namespace fs = std::filesystem;

struct FileWatch::Impl {
    Impl(boost::asio::io_context& io, std::function<void(const std::set<std::string>&)> changed)
        : stream(io), timer(io), changed(std::move(changed)) {}

    boost::asio::posix::stream_descriptor stream;
    boost::asio::steady_timer timer;
    std::function<void(const std::set<std::string>&)> changed;
    int fd = -1;
    std::map<int, std::string> folders;  // watch -> folder
    std::map<std::string, std::map<std::string, std::string>> files;  // folder -> name -> path as given
    std::set<std::string> pending;
    bool waiting = false;
    alignas(inotify_event) char buffer[16384];

    void read() {
        stream.async_read_some(boost::asio::buffer(buffer), [this](boost::system::error_code ec, std::size_t n) {
            if (ec) return;
            for (std::size_t at = 0; at + sizeof(inotify_event) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += sizeof(inotify_event) + e->len;
                auto folder = folders.find(e->wd);
                if (folder == folders.end() || e->len == 0) continue;
                auto names = files.find(folder->second);
                if (names == files.end()) continue;
                auto file = names->second.find(e->name);
                if (file != names->second.end()) pending.insert(file->second);
            }
            if (!pending.empty()) quiet();
            read();
        });
    }

    // Reports once nothing more has come for kWatchQuietSeconds.
    void quiet() {
        timer.expires_after(std::chrono::milliseconds(static_cast<int>(kWatchQuietSeconds * 1000)));
        timer.async_wait([this](boost::system::error_code ec) {
            if (ec) return;
            std::set<std::string> done = std::move(pending);
            pending.clear();
            if (!done.empty()) changed(done);
        });
    }
};

FileWatch::FileWatch(boost::asio::io_context& io, std::function<void(const std::set<std::string>&)> changed)
    : impl_(std::make_unique<Impl>(io, std::move(changed))) {
    impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl_->fd < 0) return;
    impl_->stream.assign(impl_->fd);
    impl_->read();
}

FileWatch::~FileWatch() {
    boost::system::error_code ec;
    impl_->timer.cancel();
    impl_->stream.close(ec);
}

bool FileWatch::working() const { return impl_->fd >= 0; }

void FileWatch::watch(const std::vector<std::string>& files) {
    Impl& s = *impl_;
    if (s.fd < 0) return;
    std::map<std::string, std::map<std::string, std::string>> wanted;
    for (const std::string& f : files) {
        fs::path p(f);
        std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
        wanted[folder][p.filename().string()] = f;
    }
    for (auto it = s.folders.begin(); it != s.folders.end();) {
        if (wanted.count(it->second)) {
            ++it;
            continue;
        }
        inotify_rm_watch(s.fd, it->first);
        it = s.folders.erase(it);
    }
    // A folder watched already keeps its watch (the same number comes back).
    for (const auto& entry : wanted) {
        const std::string& folder = entry.first;
        int wd = inotify_add_watch(s.fd, folder.c_str(),
                                   IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB);
        if (wd >= 0) s.folders[wd] = folder;
    }
    s.files = std::move(wanted);
}

}  // namespace serve
