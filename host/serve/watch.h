// watch.h - the files a served panel is made of, watched on disk (inotify):
// a change to one of them, however an editor writes it (in place, by a
// rename over it, by deleting and writing it again), is reported once the
// folder has been quiet for kWatchQuietSeconds, so that a save in several
// steps is one change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace serve {

inline constexpr double kWatchQuietSeconds = 0.1;

class FileWatch {
public:
    // `changed` gets the paths (as given to watch()) that changed.
    FileWatch(boost::asio::io_context& io, std::function<void(const std::set<std::string>&)> changed);
    ~FileWatch();
    // Watches these files from now on, and no others. Files that do not
    // exist yet are watched for their coming.
    void watch(const std::vector<std::string>& files);
    // False where the system offers no watching; nothing is then reported.
    bool working() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace serve
