// files.cpp - see files.h.
#include "files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <map>

#include "spin_lock.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <process.h>
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

// The inputs read so far: by (device, inode) where the system has them,
// with the name each was read by, since a file deleted since then may have
// passed its inode on to another; else by absolute path, compared with
// fs::equivalent.
// (A spin lock: see spin_lock.h.)
SpinLock g_read_mutex;
#if defined(_WIN32)
std::vector<fs::path> g_read;
// Listed once however often it is read, so that the list stays bounded.
void note_read(fs::path path) {
    if (std::find(g_read.begin(), g_read.end(), path) == g_read.end()) g_read.push_back(std::move(path));
}
#else
std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> g_read;
#endif

std::string why(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "no such file";
    case EACCES:
    case EPERM:
        return "cannot be read: permission denied";
    case EISDIR:
        return "is a folder, not a file";
    case ENAMETOOLONG:
        return "the path is too long";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return "cannot be read: " + text;
    }
    }
}

std::string too_large(std::uintmax_t size, std::size_t limit) {
    return "is " + std::to_string(size) + " bytes, above the " + std::to_string(limit) + " this input may have";
}

#if !defined(_WIN32)

std::string kind_problem(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    return "is not a regular file";
}

// Opens without waiting (a FIFO would block an ordinary open until a
// writer comes); what is read is then checked from the descriptor, not
// from what the name pointed at a moment before.
int open_input(const std::string& path, std::string& problem) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) problem = path + ": " + why(errno);
    return fd;
}

template <typename Bytes>
std::optional<Bytes> read_open(int fd, const std::string& path, std::size_t limit, std::string& problem, bool input) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = path + ": " + why(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = path + ": " + kind_problem(st.st_mode);
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        problem = path + ": " + too_large(static_cast<std::uintmax_t>(st.st_size), limit);
        return std::nullopt;
    }
    Bytes out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    // The file may grow while it is read: one byte past the bound is enough
    // to know it is too large.
    for (;;) {
        if (have == out.size()) {
            if (out.size() > limit) break;
            out.resize(std::min(limit + 1, out.size() + 65536));
        }
        ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + have, out.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = path + ": " + why(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > limit) {
        problem = path + ": " + too_large(have, limit);
        return std::nullopt;
    }
    out.resize(have);
    if (!input) return out;
    std::lock_guard<SpinLock> lock(g_read_mutex);
    // A file read again under the same name (a panel loaded anew on each
    // seek of the live page) is listed once: the list stays bounded.
    std::vector<std::string>& names = g_read[{st.st_dev, st.st_ino}];
    if (std::find(names.begin(), names.end(), path) == names.end()) names.push_back(path);
    return out;
}

template <typename Bytes>
std::optional<Bytes> read_bounded(const std::string& path, std::size_t limit, std::string& problem, bool input = true) {
    int fd = open_input(path, problem);
    if (fd < 0) return std::nullopt;
    auto out = read_open<Bytes>(fd, path, limit, problem, input);
    ::close(fd);
    return out;
}

#else

template <typename Bytes>
std::optional<Bytes> read_bounded(const std::string& path, std::size_t limit, std::string& problem, bool input = true) {
    if (auto p = check_regular_file(path, limit)) {
        problem = *p;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = path + ": " + why(errno);
        return std::nullopt;
    }
    Bytes out(limit + 1, 0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    std::size_t have = static_cast<std::size_t>(in.gcount());
    if (have > limit) {
        problem = path + ": " + too_large(have, limit);
        return std::nullopt;
    }
    if (in.bad()) {
        problem = path + ": cannot be read";
        return std::nullopt;
    }
    out.resize(have);
    if (!input) return out;
    std::error_code ec;
    std::lock_guard<SpinLock> lock(g_read_mutex);
    note_read(fs::absolute(path, ec));
    return out;
}

#endif

std::atomic<unsigned> g_temp_counter{0};

int process_id() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

// A name no other writer uses at the same time, in the file's own folder
// so that the rename cannot cross file systems.
std::string temp_name(const std::string& path) {
    fs::path p(path);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", process_id(), g_temp_counter.fetch_add(1));
    std::string name = ".";
    name += p.filename().string();
    name += suffix;
    return (p.parent_path() / name).string();
}

}  // namespace

std::string write_problem(const std::string& path, int error) {
    switch (error) {
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return "cannot write " + path + ": the disk is full";
#if defined(EFBIG)
    case EFBIG:
        return "cannot write " + path + ": the file would be larger than this process may write (ulimit -f)";
#endif
    case ENOENT:
    case ENOTDIR:
        return "cannot write " + path + ": no such folder";
    case EACCES:
    case EPERM:
    case EROFS:
        return "cannot write " + path + ": permission denied";
    case EISDIR:
        return "cannot write " + path + ": it is a folder";
    default:
        return "cannot write " + path + ": " + std::strerror(error);
    }
}

std::optional<std::string> read_file(const std::string& path, std::size_t limit, std::string& problem) {
    return read_bounded<std::string>(path, limit, problem);
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::size_t limit,
                                                         std::string& problem) {
    return read_bounded<std::vector<std::uint8_t>>(path, limit, problem);
}

std::optional<std::string> read_own_file(const std::string& path, std::size_t limit, std::string& problem) {
    return read_bounded<std::string>(path, limit, problem, false);
}

std::string read_file(const std::string& path, std::size_t limit) {
    std::string problem;
    auto text = read_file(path, limit, problem);
    if (!text) throw FileError(problem);
    return std::move(*text);
}

std::optional<std::string> check_regular_file(const std::string& path, std::size_t limit) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return path + ": " + why(ec ? ec.value() : ENOENT);
    switch (st.type()) {
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        return path + ": is a folder, not a file";
    case fs::file_type::fifo:
        return path + ": is a pipe, not a file";
    case fs::file_type::socket:
        return path + ": is a socket, not a file";
    case fs::file_type::character:
    case fs::file_type::block:
        return path + ": is a device, not a file";
    default:
        return path + ": is not a regular file";
    }
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return path + ": " + why(ec.value());
    if (size > limit) return path + ": " + too_large(size, limit);
    return std::nullopt;
}

#if defined(_WIN32)

HeldFile::HeldFile(const std::string& path, std::size_t limit) : path_(path) {
    if (auto p = check_regular_file(path, limit)) {
        problem_ = *p;
        return;
    }
    // Shared for reading only: while it is held, no one may write, rename
    // or delete the file, and the name keeps meaning these bytes.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        problem_ = path + (error == ERROR_SHARING_VIOLATION ? ": is being written by another program" : ": cannot be read");
        return;
    }
    handle_ = h;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || static_cast<std::uint64_t>(size.QuadPart) > limit) {
        problem_ = path + ": " + too_large(static_cast<std::uintmax_t>(size.QuadPart), limit);
        return;
    }
    // One byte more than the file had: enough to see it grow past the bound.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size.QuadPart) + 1, 0);
    std::size_t have = 0;
    while (have < out.size()) {
        DWORD n = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - have, 1u << 20));
        if (!ReadFile(h, out.data() + have, want, &n, nullptr)) {
            problem_ = path + ": cannot be read";
            return;
        }
        if (n == 0) break;
        have += n;
    }
    if (have > limit || have == out.size()) {
        problem_ = path + ": is being written by another program";
        return;
    }
    out.resize(have);
    bytes_ = std::move(out);
    std::error_code ec;
    std::lock_guard<SpinLock> lock(g_read_mutex);
    note_read(fs::absolute(path, ec));
}

HeldFile::~HeldFile() {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

#else

HeldFile::HeldFile(const std::string& path, std::size_t limit) : path_(path) {
    fd_ = open_input(path, problem_);
    if (fd_ >= 0) bytes_ = read_open<std::vector<std::uint8_t>>(fd_, path, limit, problem_, true);
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
}

#endif

bool was_read(const std::string& path) {
    std::lock_guard<SpinLock> lock(g_read_mutex);
#if defined(_WIN32)
    std::error_code ec;
    for (const fs::path& p : g_read)
        if (fs::equivalent(p, path, ec)) return true;
    return false;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    auto it = g_read.find({st.st_dev, st.st_ino});
    if (it == g_read.end()) return false;
    for (const std::string& name : it->second) {
        struct stat now {};
        if (::stat(name.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) return true;
    }
    return false;
#endif
}

void write_file(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        throw FileError(write_problem(path, errno));
    file.commit();
}

void write_edited_file(const std::string& path, std::string_view bytes, const std::string& backup) {
    std::error_code ec;
    std::string target = std::filesystem::is_symlink(path, ec) ? std::filesystem::canonical(path, ec).string() : path;
    if (ec) throw FileError(path + ": " + ec.message());
    std::string problem;
    if (auto before = read_own_file(target, kMaxTextFileBytes, problem)) write_file(backup, *before);
    AtomicFile file(target, true);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        throw FileError(write_problem(target, errno));
    file.commit();
}

AtomicFile::AtomicFile(std::string path, bool edits_input) : path_(std::move(path)) {
    if (!edits_input && was_read(path_)) throw FileError("cannot write " + path_ + ": it is one of the inputs");
    temp_ = temp_name(path_);
#if defined(_WIN32)
    int fd = ::_open(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) file_ = ::_fdopen(fd, "wb");
#else
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) file_ = ::fdopen(fd, "wb");
#endif
    if (fd < 0) throw FileError(write_problem(path_, errno));
    if (file_ == nullptr) {
        int error = errno;
#if defined(_WIN32)
        ::_close(fd);
#else
        ::close(fd);
#endif
        std::remove(temp_.c_str());
        throw FileError(write_problem(path_, error));
    }
}

AtomicFile::~AtomicFile() { discard(); }

int AtomicFile::descriptor() const {
#if defined(_WIN32)
    return file_ != nullptr ? ::_fileno(file_) : -1;
#else
    return file_ != nullptr ? ::fileno(file_) : -1;
#endif
}

void AtomicFile::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

void AtomicFile::commit() {
    if (file_ == nullptr) throw FileError("cannot write " + path_ + ": the file was already closed");
    int error = 0;
    if (std::ferror(file_) || std::fflush(file_) != 0) error = errno ? errno : EIO;
#if !defined(_WIN32)
    // The data on the disk before the name points at it, so that a crash
    // leaves either the old file or the new one.
    if (error == 0 && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) error = errno;
#endif
    if (std::fclose(file_) != 0 && error == 0) error = errno ? errno : EIO;
    file_ = nullptr;
    if (error != 0) {
        discard();
        throw FileError(write_problem(path_, error));
    }
#if defined(_WIN32)
    bool moved = ::MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) error = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
    bool moved = std::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!moved) error = errno;
#endif
    if (!moved) {
        discard();
        throw FileError(write_problem(path_, error));
    }
    temp_.clear();
}

#if !defined(_WIN32)

OutputLock OutputLock::folder(const std::string& dir, const std::string& busy) {
    OutputLock lock;
    lock.fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd_ < 0) throw FileError(write_problem(dir, errno));
    if (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) throw FileError(dir + ": " + busy);
    return lock;
}

OutputLock OutputLock::file(const std::string& path, const std::string& busy) {
    fs::path p(path);
    std::string name = (p.parent_path() / ("." + p.filename().string() + ".lock")).string();
    // A lock file that its holder removes while a second process has it
    // open: that second process's lock is on a file no longer under the
    // name, so it opens the name again.
    for (;;) {
        OutputLock lock;
        lock.fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (lock.fd_ < 0) throw FileError(write_problem(path, errno));
        if (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) throw FileError(path + ": " + busy);
        struct stat held {}, named {};
        if (::fstat(lock.fd_, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            lock.remove_ = name;
            return lock;
        }
    }
}

OutputLock::~OutputLock() {
    if (fd_ < 0) return;
    if (!remove_.empty()) ::unlink(remove_.c_str());
    ::close(fd_);
}

void remove_stale_temporaries(const std::string& dir, const std::vector<std::string>& names) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        // ".NAME.PID.N.tmp"
        if (file.size() < 8 || file[0] != '.' || file.compare(file.size() - 4, 4, ".tmp") != 0) continue;
        std::string rest = file.substr(1, file.size() - 5);
        std::size_t n_dot = rest.rfind('.');
        if (n_dot == std::string::npos || n_dot == 0) continue;
        std::size_t pid_dot = rest.rfind('.', n_dot - 1);
        if (pid_dot == std::string::npos) continue;
        std::string pid = rest.substr(pid_dot + 1, n_dot - pid_dot - 1), counter = rest.substr(n_dot + 1);
        auto digits = [](const std::string& t) {
            return !t.empty() && t.size() < 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (!digits(pid) || !digits(counter)) continue;
        if (std::find(names.begin(), names.end(), rest.substr(0, pid_dot)) == names.end()) continue;
        pid_t owner = static_cast<pid_t>(std::stol(pid));
        if (owner == ::getpid() || owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        if (fs::is_regular_file(fs::symlink_status(it->path(), rm))) fs::remove(it->path(), rm);
    }
}

#else

// The win32 build writes no run and serves nothing: a claim always holds.
OutputLock OutputLock::folder(const std::string&, const std::string&) { return OutputLock(); }
OutputLock OutputLock::file(const std::string&, const std::string&) { return OutputLock(); }
OutputLock::~OutputLock() = default;
void remove_stale_temporaries(const std::string&, const std::vector<std::string>&) {}

#endif

OutputLock::OutputLock(OutputLock&& other) noexcept : fd_(other.fd_), remove_(std::move(other.remove_)) {
    other.fd_ = -1;
    other.remove_.clear();
}

}  // namespace host
