// files.h - how panelhost reads its inputs and writes its outputs.
//
// Reading: a file is read only if it is a regular file (not a folder, a
// FIFO, a device such as /dev/zero or a socket) and holds at most a stated
// number of bytes. The size is checked before anything is read, and the
// reading stops at the bound, so no input can make panelhost wait or grow
// without end.
//
// Writing: the bytes go to a temporary file in the same folder, are flushed
// to the disk, and only a complete file is renamed over the name asked
// for. A failed write (a full disk, a missing folder) leaves whatever stood
// under that name untouched and no temporary file behind.
//
// Every problem is one line, "PATH: problem".
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How large each kind of input may be. A real panel.cfg or scenario is a
// few kilobytes; a bitmap holds at most 8192 x 8192 8-bit pixels and its
// headers; a module file is a few hundred kilobytes.
inline constexpr std::size_t kMaxTextFileBytes = 4u << 20;  // panel.cfg, scenarios
inline constexpr std::size_t kMaxBitmapFileBytes = (8192u * 8192u) + (1u << 16);  // .bmp
inline constexpr std::size_t kMaxModuleFileBytes = 256u << 20;  // .so, .gau

// The contents of the file, or nothing with `problem` set to "PATH: why".
std::optional<std::string> read_file(const std::string& path, std::size_t limit, std::string& problem);
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::size_t limit,
                                                         std::string& problem);
// The same, throwing FileError.
std::string read_file(const std::string& path, std::size_t limit);
// A file panelhost keeps for itself and writes again (a run's list of its
// files): read the same way, but not counted as an input.
std::optional<std::string> read_own_file(const std::string& path, std::size_t limit, std::string& problem);

// An input opened once and held open while it lives: it is checked and read
// through that one opening and can be opened again as that same file, so that
// a later reader (the system loader) gets the very bytes that were checked,
// even if the name has meanwhile been given to another file. On Linux it
// is opened again through /proc/self/fd/N of its descriptor; on Windows
// the file is shared for reading only: nobody can write, rename or delete
// it while it is held.
class HeldFile {
public:
    // Reads the file as read_file_bytes does; on a problem, bytes() is
    // empty and problem() says "PATH: why".
    HeldFile(const std::string& path, std::size_t limit);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const std::optional<std::vector<std::uint8_t>>& bytes() const { return bytes_; }
    const std::string& problem() const { return problem_; }
#if defined(_WIN32)
    // The path, which the held file keeps from being replaced.
    std::string name() const { return path_; }
#else
    // The open file: "/proc/self/fd/N" opens it again.
    int descriptor() const { return fd_; }
#endif

private:
    std::string path_;
    std::optional<std::vector<std::uint8_t>> bytes_;
    std::string problem_;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Nothing when `path` names a regular file no larger than `limit`; else
// the problem, "PATH: why". Nothing is read.
std::optional<std::string> check_regular_file(const std::string& path, std::size_t limit);

// Whether `path` is a file that this process has read as an input (the
// same file, by identity, under any name). No output may replace one.
bool was_read(const std::string& path);

// Writes `bytes` as the file `path`, atomically. Throws FileError, also
// when `path` is a file that was read as an input.
void write_file(const std::string& path, std::string_view bytes);

// Writes `bytes` over a file that was read to be edited (a panel.cfg saved
// from the live page), atomically, after keeping the file as it was under
// `backup` (itself written atomically). The only writer allowed to replace
// an input. A symbolic link is followed: the file it names is replaced.
// Throws FileError; on a failure the file is as it was.
void write_edited_file(const std::string& path, std::string_view bytes, const std::string& backup);

// A file written in pieces (by a library that wants a FILE*), put in place
// by commit() only. Destroyed uncommitted, it leaves no trace.
class AtomicFile {
public:
    // Creates the temporary file beside `path`. Throws FileError, also when
    // `path` is a file that was read as an input.
    explicit AtomicFile(std::string path, bool edits_input = false);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* stream() { return file_; }
    // The temporary file's descriptor, for a writer that wants one.
    int descriptor() const;
    const std::string& path() const { return path_; }
    // Flushes, closes and renames the file into place. Throws FileError
    // (and removes the temporary file) if any of it fails.
    void commit();

private:
    void discard();

    std::string path_;
    std::string temp_;
    std::FILE* file_ = nullptr;
};

// An exclusive claim on a folder or a file's name, held while it lives, so
// that two panelhost processes never write the same outputs at once. A
// second claim (in this process or another) throws FileError with
// `busy` ("PATH: busy"). The claim ends with the process, however it ends.
class OutputLock {
public:
    // Claims the folder `dir` itself (nothing is created in it).
    static OutputLock folder(const std::string& dir, const std::string& busy);
    // Claims the name `path` through a lock file beside it, ".NAME.lock",
    // removed again when the claim ends.
    static OutputLock file(const std::string& path, const std::string& busy);
    OutputLock(OutputLock&& other) noexcept;
    OutputLock& operator=(OutputLock&&) = delete;
    ~OutputLock();

private:
    OutputLock() = default;
    int fd_ = -1;
    std::string remove_;  // the lock file, when there is one
};

// Removes the temporary files (".NAME.PID.N.tmp") that writers of `names`
// in `dir` left when they were killed: only those of processes that no
// longer run. The caller holds the folder's or the names' OutputLock.
void remove_stale_temporaries(const std::string& dir, const std::vector<std::string>& names);

// A write error's words, "cannot write PATH: why", for `error` (an errno).
std::string write_problem(const std::string& path, int error);

}  // namespace host
