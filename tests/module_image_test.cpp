// A module file is loaded only when it holds its whole image: a copy cut
// short anywhere is refused before the system loader maps it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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

}  // namespace
