// A run's folder: only files an earlier run listed are replaced or
// removed, and only once the new run has started; a name taken by a file
// no run wrote, or by an input, stops the run before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files.h"
#include "run_folder.h"
#include "steps.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "run_folder_test.XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
    void put(const std::string& name, const std::string& bytes) const { std::ofstream(path / name) << bytes; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

using Names = std::vector<std::string>;

TEST(RunFolder, OnlyWhatAnEarlierRunListedGivesWay) {
    Folder outside;
    outside.put("precious", "keep");
    Folder dir;
    dir.put(app::kRunManifest, "panelhost-run 1\nframe_00000.png\nframe_00001.png\nframe_00002.png\n../" +
                                   outside.path.filename().string() + "/precious\n..\nindex.html\n");
    for (const char* n : {"frame_00000.png", "frame_00001.png", "frame_00002.png", "notes.txt", "frame_00009.png"})
        dir.put(n, "old");
    app::RunFolder folder(dir.path.string());
    folder.claim({"frame_00000.png", "frame_00001.png", "index.html"});
    // Nothing changes before the run starts.
    EXPECT_EQ(dir.names(), (Names{app::kRunManifest, "frame_00000.png", "frame_00001.png", "frame_00002.png",
                                  "frame_00009.png", "notes.txt"}));
    folder.start();
    // The earlier run's third frame goes; the user's files stay, and no
    // name in the list reaches outside the folder.
    EXPECT_EQ(dir.names(),
              (Names{app::kRunManifest, "frame_00000.png", "frame_00001.png", "frame_00009.png", "notes.txt"}));
    EXPECT_EQ(outside.names(), (Names{"precious"}));
    std::ifstream in(dir.path / app::kRunManifest);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "panelhost-run 1\nframe_00000.png\nframe_00001.png\nindex.html\n");
}

TEST(RunFolder, ANameNoRunWroteOrAnInputStopsTheRun) {
    Folder dir;
    dir.put("frame_00001.png", "the user's own picture");
    dir.put("panel.cfg", "[Window00]");
    host::read_file((dir.path / "panel.cfg").string(), 100);
    Folder listed;
    listed.put(app::kRunManifest, "panelhost-run 1\npanel.cfg\n");
    listed.put("panel.cfg", "[Window00]");
    host::read_file((listed.path / "panel.cfg").string(), 100);
    struct Case {
        const Folder* dir;
        std::string name;
        std::string problem;
    } cases[] = {
        {&dir, "frame_00001.png", "is there already and no earlier run wrote it"},
        {&dir, "panel.cfg", "panel.cfg is one of the inputs"},
        {&listed, "panel.cfg", "panel.cfg is one of the inputs"},  // listed, yet read now
        {&dir, "../x.png", "a run cannot write '../x.png'"},
    };
    for (const Case& c : cases) {
        app::RunFolder folder(c.dir->path.string());
        try {
            folder.claim({"frame_00000.png", c.name});
            ADD_FAILURE() << c.name << " was claimed";
        } catch (const host::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(dir.names(), (Names{"frame_00001.png", "panel.cfg"}));
}

TEST(RunFolder, AManifestThatIsNotOneIsNamed) {
    Folder dir;
    dir.put(app::kRunManifest, "rm -rf /\n");
    Folder fifo;
    mkfifo((fifo.path / app::kRunManifest).c_str(), 0600);
    Folder file;
    file.put("out", "");
    struct Case {
        std::string dir;
        std::string problem;
    } cases[] = {
        {dir.path.string(), "is not a panelhost run's list"},
        {fifo.path.string(), "is a pipe, not a file"},
        {(file.path / "out").string(), "cannot make this folder"},
    };
    for (const Case& c : cases) {
        try {
            app::RunFolder folder(c.dir);
            ADD_FAILURE() << c.dir;
        } catch (const host::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
}

}  // namespace
