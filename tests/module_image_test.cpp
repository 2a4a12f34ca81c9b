// A module file is loaded only when it holds its whole image: a copy cut
// short anywhere is refused before the system loader maps it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "library.h"
#include "module_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put(Bytes& b, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The smallest PE32 DLL the check accepts: headers, one section of 512
// bytes at 512.
Bytes small_dll() {
    Bytes b(1024, 0);
    b[0] = 'M', b[1] = 'Z';
    put(b, 0x3c, 64, 4);
    std::memcpy(&b[64], "PE\0\0", 4);
    put(b, 68, 0x14c, 2);  // i386
    put(b, 70, 1, 2);  // one section
    put(b, 84, 224, 2);  // optional header size
    put(b, 86, 0x2102, 2);  // a 32-bit DLL
    put(b, 88, 0x10b, 2);  // PE32
    put(b, 88 + 60, 512, 4);  // size of the headers
    std::size_t section = 88 + 224;
    put(b, section + 16, 512, 4);
    put(b, section + 20, 512, 4);
    return b;
}

std::optional<std::string> problem(const Bytes& b, std::size_t size, host::ImageKind kind) {
    return host::module_image_problem(b.data(), size, kind);
}

TEST(ModuleImage, AWholeModuleLoadsAndEveryCutIsRefused) {
    struct Case {
        Bytes image;
        host::ImageKind kind;
    } cases[] = {
        {file(std::string(GAUGE_DIR) + "/Kestrum.so"), host::ImageKind::kElf},
        {small_dll(), host::ImageKind::kPe},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.image.size(), 512u);
        EXPECT_EQ(problem(c.image, c.image.size(), c.kind), std::nullopt);
        // Cut anywhere, the file is refused: every part of it is named by a
        // header. Byte by byte near the start, then in coarser steps.
        for (std::size_t size = 0; size < c.image.size(); size += size < 4096 ? 1 : 997) {
            auto p = problem(c.image, size, c.kind);
            ASSERT_TRUE(p) << "cut at " << size << " of " << c.image.size();
        }
        EXPECT_TRUE(problem(c.image, c.image.size() - 1, c.kind));
    }
}

TEST(ModuleImage, WhatIsWrongIsNamed) {
    Bytes dll = small_dll();
    Bytes exe = dll;
    put(exe, 86, 0x0102, 2);
    Bytes far_section = dll;
    put(far_section, 88 + 224 + 20, 0xfffffff0u, 4);
    Bytes so = file(std::string(GAUGE_DIR) + "/Kestrum.so");
    Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'u', 'l', 'e', '\n'};
    struct Case {
        const Bytes* image;
        std::size_t size;
        host::ImageKind kind;
        const char* problem;
    } cases[] = {
        {&text, text.size(), host::ImageKind::kElf, "not an ELF file"},
        {&text, text.size(), host::ImageKind::kPe, "not a Windows executable file"},
        {&so, 40, host::ImageKind::kElf, "the file is cut short: the ELF header runs to byte 64 of a file of 40"},
        {&dll, dll.size(), host::ImageKind::kElf, "not an ELF file"},
        {&so, so.size(), host::ImageKind::kPe, "not a Windows executable file"},
        {&exe, exe.size(), host::ImageKind::kPe, "not a DLL"},
        {&far_section, far_section.size(), host::ImageKind::kPe,
         "the file is cut short: a section runs to byte 4294967792 of a file of 1024"},
        {&dll, 1000, host::ImageKind::kPe, "the file is cut short: a section runs to byte 1024 of a file of 1000"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::module_image_problem(c.image->data(), c.size, c.kind), c.problem);
}

// The loader opens the file that was checked, through its descriptor:
// another file put under the module's name after the check (here one cut
// short, which would kill the process once mapped) is not what it gets.
TEST(ModuleImage, TheFileCheckedIsTheFileLoaded) {
    std::string pattern = (std::filesystem::temp_directory_path() / "module_test.XXXXXX").string();
    std::filesystem::path dir = mkdtemp(pattern.data());
    Bytes whole = file(std::string(GAUGE_DIR) + "/Kestrum.so");
    std::ofstream((dir / "m.so").string(), std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), whole.size());
    std::ofstream((dir / "cut.so").string(), std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 4096);
    std::string problem;
    auto held = host::open_checked_module((dir / "m.so").string(), problem);
    ASSERT_TRUE(held) << problem;
    ASSERT_EQ(std::rename((dir / "cut.so").c_str(), (dir / "m.so").c_str()), 0);
    EXPECT_EQ(file("/proc/self/fd/" + std::to_string(held->descriptor())), whole);
    EXPECT_FALSE(host::open_checked_module((dir / "m.so").string(), problem));
    EXPECT_NE(problem.find("the file is cut short"), std::string::npos) << problem;
    held.reset();
    std::filesystem::remove_all(dir);
}

// Modules loaded and let go one after the other each get their own file,
// though the descriptor numbers they were opened through are used again
// and a module held elsewhere (here by dlopen) keeps every name it was
// found under.
TEST(ModuleImage, ModulesLoadedInTurnStayApart) {
    std::string dir = GAUGE_DIR;
    void* held = dlopen((dir + "/Kestrum.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(held);
    std::string error;
    auto kestrum = host::open_library(dir + "/Kestrum.so", "", error);
    ASSERT_TRUE(kestrum) << error;
    void* kestrum_linkage = kestrum->symbol("Linkage");
    kestrum.reset();
    auto navrel = host::open_library(dir + "/Navrel.so", "", error);
    ASSERT_TRUE(navrel) << error;
    EXPECT_NE(navrel->symbol("Linkage"), kestrum_linkage);
    auto chronel = host::open_library(dir + "/Chronel.so", "", error);
    auto again = host::open_library(dir + "/Navrel.so", "", error);
    ASSERT_TRUE(chronel && again) << error;
    EXPECT_NE(chronel->symbol("Linkage"), navrel->symbol("Linkage"));
    EXPECT_NE(chronel->symbol("Linkage"), kestrum_linkage);
    EXPECT_EQ(again->symbol("Linkage"), navrel->symbol("Linkage"));
    dlclose(held);
}

}  // namespace
