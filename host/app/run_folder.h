// run_folder.h - the folder a run writes into, and what it may touch there.
//
// A run writes its frames and its page into a folder that may hold other
// files: an earlier run's, or the user's own. It keeps a manifest
// (kRunManifest) of the files it writes, and so:
//   - it replaces or removes only files that an earlier run listed there;
//   - it refuses, before anything is written, a name it would write that
//     is taken by a file no run wrote, or by one of its inputs;
//   - it removes the earlier run's files that this run does not write
//     again only once this run has started (its first frame is drawn).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kRunManifest = ".panelhost-run";

class RunFolder {
public:
    // Makes the folder if need be and reads its manifest. Throws
    // host::UsageError naming the problem.
    explicit RunFolder(std::string dir);

    // The names this run writes. Throws host::UsageError, before anything
    // is written, if one of them is a file that no earlier run wrote or is
    // an input.
    void claim(const std::vector<std::string>& names);

    // The run has started: records the claimed names in the manifest, then
    // removes what an earlier run wrote and this one does not.
    void start();

    // The run has ended, having written `written` of the names it claimed:
    // an earlier run's file under a claimed name this run did not write
    // goes too, and the list names what this run left.
    void finish(const std::set<std::string>& written);

    std::string path(const std::string& name) const;
    const std::string& dir() const { return dir_; }

private:
    void write_manifest(const std::set<std::string>& names) const;

    std::string dir_;
    std::set<std::string> earlier_;  // listed by an earlier run
    std::set<std::string> claimed_;
};

}  // namespace app
