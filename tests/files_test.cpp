// Reading inputs only when they are regular files within a bound, and
// writing outputs so that a failed write leaves the old file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files.h"

namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "files_test.XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }
    // Every name in the folder, to see that nothing was left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path path_;
};

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadFile, RefusesWhatIsNotARegularFileWithinItsBound) {
    Folder dir;
    put(dir / "ten", "0123456789");
    put(dir / "empty", "");
    mkfifo((dir / "fifo").c_str(), 0600);
    struct Case {
        std::string path;
        std::size_t limit;
        const char* problem;  // nullptr: read
    } cases[] = {
        {dir / "ten", 10, nullptr},
        {dir / "empty", 10, nullptr},
        {dir / "ten", 9, ": is 10 bytes, above the 9 this input may have"},
        {dir / "missing", 10, ": no such file"},
        {dir.path().string(), 10, ": is a folder, not a file"},
        {dir / "fifo", 10, ": is a pipe, not a file"},
        {"/dev/zero", 1 << 20, ": is a device, not a file"},
        {dir / "ten/below", 10, ": no such file"},
    };
    for (const Case& c : cases) {
        std::string problem;
        auto text = host::read_file(c.path, c.limit, problem);
        auto bytes = host::read_file_bytes(c.path, c.limit, problem);
        auto checked = host::check_regular_file(c.path, c.limit);
        if (c.problem == nullptr) {
            ASSERT_TRUE(text && bytes) << c.path << ": " << problem;
            EXPECT_EQ(*text, get(c.path));
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *text);
            EXPECT_FALSE(checked) << *checked;
        } else {
            EXPECT_FALSE(text) << c.path;
            EXPECT_FALSE(bytes) << c.path;
            // One line: the path, then the problem.
            EXPECT_EQ(problem, c.path + c.problem);
            ASSERT_TRUE(checked) << c.path;
            EXPECT_EQ(*checked, c.path + c.problem);
            EXPECT_THROW(host::read_file(c.path, c.limit), host::FileError);
        }
    }
}

TEST(ReadFile, SaysWhenAFileCannotBeRead) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Folder dir;
    put(dir / "secret", "x");
    chmod((dir / "secret").c_str(), 0);
    std::string problem;
    EXPECT_FALSE(host::read_file(dir / "secret", 10, problem));
    EXPECT_EQ(problem, dir / "secret" + ": cannot be read: permission denied");
}

TEST(WriteFile, ReplacesTheFileWhole) {
    Folder dir;
    put(dir / "out.txt", "an older and longer text");
    host::write_file(dir / "out.txt", "new");
    EXPECT_EQ(get(dir / "out.txt"), "new");
    host::write_file(dir / "fresh.txt", "");
    EXPECT_EQ(get(dir / "fresh.txt"), "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fresh.txt", "out.txt"}));
}

TEST(WriteFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    Folder dir;
    put(dir / "keep.txt", "old");
    fs::create_directory(dir / "folder");
    struct Case {
        std::string path;
        const char* problem;
    } cases[] = {
        {dir / "none/x.txt", ": no such folder"},
        {dir / "folder", ": it is a folder"},
    };
    for (const Case& c : cases) {
        try {
            host::write_file(c.path, "bytes");
            ADD_FAILURE() << c.path << " was written";
        } catch (const host::FileError& e) {
            EXPECT_EQ(e.what(), "cannot write " + c.path + c.problem);
        }
    }
    // An AtomicFile that is not committed leaves the old file alone.
    {
        host::AtomicFile f(dir / "keep.txt");
        std::fputs("partial", f.stream());
    }
    EXPECT_EQ(get(dir / "keep.txt"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder", "keep.txt"}));
}

TEST(WriteFile, AFullDiskLeavesTheOldFile) {
    // The file size limit stands in for a full disk: writes past it fail
    // as they would on one.
    Folder dir;
    put(dir / "frame.png", "the old frame");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        host::write_file(dir / "frame.png", std::string(1 << 20, 'x'));
    } catch (const host::FileError& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find("cannot write " + dir / "frame.png"), std::string::npos) << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(get(dir / "frame.png"), "the old frame");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"frame.png"}));
}

}  // namespace

namespace {

// A file read as an input is never replaced by an output, under whatever
// name the output reaches it.
TEST(WriteFile, AnInputIsNeverAnOutput) {
    Folder dir;
    put(dir / "panel.cfg", "[Window00]");
    put(dir / "other.cfg", "x");
    fs::create_symlink(dir / "panel.cfg", dir / "link.cfg");
    fs::create_hard_link(dir / "panel.cfg", dir / "hard.cfg");
    EXPECT_FALSE(host::was_read(dir / "panel.cfg"));
    host::read_file(dir / "panel.cfg", 100);
    for (std::string name : {"panel.cfg", "link.cfg", "hard.cfg", "./panel.cfg"}) {
        EXPECT_TRUE(host::was_read(dir / name)) << name;
        try {
            host::write_file(dir / name, "a picture");
            ADD_FAILURE() << name << " was written";
        } catch (const host::FileError& e) {
            EXPECT_EQ(e.what(), "cannot write " + dir / name + ": it is one of the inputs");
        }
    }
    EXPECT_EQ(get(dir / "panel.cfg"), "[Window00]");
    EXPECT_FALSE(host::was_read(dir / "other.cfg"));
    host::write_file(dir / "other.cfg", "y");
    EXPECT_EQ(get(dir / "other.cfg"), "y");
}

}  // namespace
