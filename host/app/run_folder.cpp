// run_folder.cpp - see run_folder.h.
#include "run_folder.h"

#include <filesystem>

#include "files.h"
#include "steps.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestHeader = "panelhost-run 1";

// Only plain names within the folder are ever touched, whatever a manifest
// says: no separators, no "..".
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name != kRunManifest &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

namespace {

std::string made(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) throw host::UsageError("--out " + dir + ": cannot make this folder");
    return dir;
}

host::OutputLock lock_folder(const std::string& dir) {
    try {
        return host::OutputLock::folder(dir, "another panelhost run is writing into this folder");
    } catch (const host::FileError& e) {
        throw host::UsageError(std::string("--out ") + e.what());
    }
}

}  // namespace

RunFolder::RunFolder(std::string dir) : dir_(made(dir)), lock_(lock_folder(dir_)) {
    std::error_code ec;
    host::remove_stale_temporaries(dir_, {kRunManifest});
    fs::path manifest = fs::path(dir_) / kRunManifest;
    if (!fs::exists(fs::symlink_status(manifest, ec))) return;
    std::string problem;
    auto text = host::read_own_file(manifest.string(), host::kMaxTextFileBytes, problem);
    if (!text) throw host::UsageError("--out " + dir_ + ": " + problem);
    std::size_t pos = 0;
    bool header = true;
    while (pos < text->size()) {
        std::size_t end = text->find('\n', pos);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            if (line != kManifestHeader)
                throw host::UsageError("--out " + dir_ + ": " + manifest.string() + " is not a panelhost run's list");
            header = false;
        } else if (plain_name(line)) {
            earlier_.insert(line);
        }
    }
}

std::string RunFolder::path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

void RunFolder::claim(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!plain_name(name)) throw host::UsageError("a run cannot write '" + name + "'");
        std::string p = path(name);
        std::error_code ec;
        if (host::was_read(p)) throw host::UsageError("--out " + dir_ + ": " + p + " is one of the inputs");
        if (fs::exists(fs::symlink_status(p, ec)) && earlier_.count(name) == 0)
            throw host::UsageError("--out " + dir_ + ": " + p +
                                   " is there already and no earlier run wrote it; move it away or choose another folder");
        claimed_.insert(name);
    }
    std::vector<std::string> all(claimed_.begin(), claimed_.end());
    all.insert(all.end(), earlier_.begin(), earlier_.end());
    host::remove_stale_temporaries(dir_, all);
}

void RunFolder::begin() {
    // Listed first, so that a run stopped half way still leaves every file
    // it may have written on the list.
    std::set<std::string> all = claimed_;
    all.insert(earlier_.begin(), earlier_.end());
    write_manifest(all);
}

void RunFolder::start() {
    for (const std::string& name : earlier_) {
        if (claimed_.count(name)) continue;
        std::error_code ec;
        fs::file_status st = fs::symlink_status(path(name), ec);
        if (fs::is_regular_file(st) || fs::is_symlink(st)) fs::remove(path(name), ec);
    }
    write_manifest(claimed_);
    earlier_ = claimed_;
}

void RunFolder::abandon() {
    std::set<std::string> there;
    for (const std::set<std::string>* names : {&earlier_, &claimed_})
        for (const std::string& name : *names) {
            std::error_code ec;
            if (fs::exists(fs::symlink_status(path(name), ec))) there.insert(name);
        }
    try {
        write_manifest(there);
    } catch (const std::exception&) {
        // The longer list stands: it names nothing that is not this run's.
    }
}

void RunFolder::finish(const std::set<std::string>& written) {
    std::set<std::string> left;
    for (const std::string& name : claimed_) {
        if (written.count(name)) {
            left.insert(name);
            continue;
        }
        std::error_code ec;
        fs::file_status st = fs::symlink_status(path(name), ec);
        if (fs::is_regular_file(st) || fs::is_symlink(st)) fs::remove(path(name), ec);
    }
    write_manifest(left);
    claimed_ = earlier_ = left;
}

void RunFolder::write_manifest(const std::set<std::string>& names) const {
    std::string text = std::string(kManifestHeader) + "\n";
    for (const std::string& n : names) text += n + "\n";
    try {
        host::write_file(path(kRunManifest), text);
    } catch (const host::FileError& e) {
        throw host::HostError(e.what());
    }
}

}  // namespace app
