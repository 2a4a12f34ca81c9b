// run_folder.h - the folder a run writes into, and what it may touch there.
//
// A run writes its frames and its page into a folder that may hold other
// files: an earlier run's, or the user's own. It keeps a manifest
// (kRunManifest) of the files it writes, and so:
//   - it replaces or removes only files that an earlier run listed there;
//   - it refuses, before anything is written, a name it would write that
//     is taken by a file no run wrote, or by one of its inputs;
//   - it lists what it will write before it writes its first file, so
//     that a run stopped at any point leaves nothing unlisted;
//   - it removes the earlier run's files that this run does not write
//     again only once this run has started (its first frame is drawn);
//   - it holds the folder for itself while it lives: a second run into
//     the same folder is refused, not interleaved, and the temporary
//     files of a run that was killed are removed by the next.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "files.h"

namespace app {

inline constexpr const char* kRunManifest = ".panelhost-run";

class RunFolder {
public:
    // Makes the folder if need be, claims it and reads its manifest.
    // Throws host::UsageError naming the problem.
    explicit RunFolder(std::string dir);

    // The names this run writes. Throws host::UsageError, before anything
    // is written, if one of them is a file that no earlier run wrote or is
    // an input.
    void claim(const std::vector<std::string>& names);

    // Lists the claimed names beside the earlier run's; before the first
    // file is written.
    void begin();

    // The run has started: removes what an earlier run wrote and this one
    // does not, and lists only the claimed names.
    void start();

    // The run stopped before it started: the earlier run's files stand,
    // and the list names those of its names that are there.
    void abandon();

    // The run has ended, having written `written` of the names it claimed:
    // an earlier run's file under a claimed name this run did not write
    // goes too, and the list names what this run left.
    void finish(const std::set<std::string>& written);

    std::string path(const std::string& name) const;
    const std::string& dir() const { return dir_; }

private:
    void write_manifest(const std::set<std::string>& names) const;

    std::string dir_;
    host::OutputLock lock_;
    std::set<std::string> earlier_;  // listed by an earlier run
    std::set<std::string> claimed_;
};

}  // namespace app
