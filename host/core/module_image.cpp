// module_image.cpp - see module_image.h. The header layouts are written out
// here rather than taken from <elf.h> or <windows.h>, so that both checks
// build on both platforms (the fuzz targets run them natively).
#include "module_image.h"

namespace host {

namespace {

// Reads a little-endian integer of `bytes` bytes, with the last byte the most significant: {0x34,
// 0x12} read as 2 bytes gives 0x1234.
std::uint64_t le(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// [offset, offset + length) lies within the file, without overflow.
bool within(std::uint64_t offset, std::uint64_t length, std::size_t size) {
    // The test is length <= size - offset after offset <= size, so no sum is formed that could
    // wrap around.
    return offset <= size && length <= size - offset;
}

std::string cut_short(const char* what, std::uint64_t end, std::size_t size) {
    return "the file is cut short: " + std::string(what) + " runs to byte " + std::to_string(end) + " of a file of " +
           std::to_string(size);
}

std::optional<std::string> elf_problem(const std::uint8_t* d, std::size_t size) {
    // The sizes of the 64-bit ELF file header, program header and section header, and the only
    // entry sizes accepted.
    constexpr std::size_t kHeader = 64, kProgramHeader = 56, kSectionHeader = 64;
    // The size test comes first, so no byte is read past the end of a short or empty buffer.
    if (size < 4 || d[0] != 0x7f || d[1] != 'E' || d[2] != 'L' || d[3] != 'F') return "not an ELF file";
    if (size < kHeader) return cut_short("the ELF header", kHeader, size);
    if (d[4] != 2 || d[5] != 1) return "not a 64-bit little-endian ELF file";
    if (le(d + 16, 2) != 3) return "not a shared object";
    // The offsets and counts come from their places in the 64-bit header; the counts are 16 bits
    // wide, so count times entry size cannot overflow.
    std::uint64_t phoff = le(d + 32, 8), shoff = le(d + 40, 8);
    std::uint64_t phentsize = le(d + 54, 2), phnum = le(d + 56, 2);
    std::uint64_t shentsize = le(d + 58, 2), shnum = le(d + 60, 2);
    if (phnum == 0) return "no program headers: nothing to load";
    if (phentsize != kProgramHeader) return "program headers of an unknown size";
    if (!within(phoff, phnum * kProgramHeader, size))
        return cut_short("the program header table", phoff + phnum * kProgramHeader, size);
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::uint8_t* ph = d + phoff + i * kProgramHeader;
        std::uint64_t type = le(ph, 4), offset = le(ph + 8, 8), filesz = le(ph + 32, 8), memsz = le(ph + 40, 8);
        constexpr std::uint64_t kLoad = 1, kDynamic = 2;
        // Only loadable segments and the dynamic section must lie within the file; other segment
        // types are not checked.
        if (type != kLoad && type != kDynamic) continue;
        if (!within(offset, filesz, size))
            return cut_short(type == kLoad ? "a loadable segment" : "the dynamic section", offset + filesz, size);
        if (type == kLoad && filesz > memsz) return "a loadable segment larger in the file than in memory";
    }
    // Section headers are optional, and a table is checked only when one is present.
    if (shnum != 0) {
        if (shentsize != kSectionHeader) return "section headers of an unknown size";
        if (!within(shoff, shnum * kSectionHeader, size))
            return cut_short("the section header table", shoff + shnum * kSectionHeader, size);
    }
    return std::nullopt;
}

std::optional<std::string> pe_problem(const std::uint8_t* d, std::size_t size) {
    // kCoffHeader covers the four-byte PE signature and the file header that follows it.
    constexpr std::size_t kDosHeader = 64, kCoffHeader = 24, kSectionHeader = 40;
    if (size < 2 || d[0] != 'M' || d[1] != 'Z') return "not a Windows executable file";
    if (size < kDosHeader) return cut_short("the DOS header", kDosHeader, size);
    // The PE header's offset is the 4-byte value at 0x3c in the DOS header.
    std::uint64_t pe = le(d + 0x3c, 4);
    if (!within(pe, kCoffHeader, size)) return cut_short("the PE header", pe + kCoffHeader, size);
    const std::uint8_t* h = d + pe;
    if (h[0] != 'P' || h[1] != 'E' || h[2] != 0 || h[3] != 0) return "not a PE file";
    if (le(h + 4, 2) != 0x14c) return "not an i386 image";
    std::uint64_t sections = le(h + 6, 2), optional_size = le(h + 20, 2), flags = le(h + 22, 2);
    if ((flags & 0x2000) == 0) return "not a DLL";
    std::uint64_t opt = pe + kCoffHeader;
    // At least 64 bytes are needed, because the size of the headers is read 60 bytes into the
    // optional header.
    if (optional_size < 64 || !within(opt, optional_size, size))
        return cut_short("the optional header", opt + optional_size, size);
    if (le(d + opt, 2) != 0x10b) return "not a 32-bit PE image";
    std::uint64_t headers = le(d + opt + 60, 4);
    if (headers > size) return cut_short("the headers", headers, size);
    std::uint64_t table = opt + optional_size;
    if (!within(table, sections * kSectionHeader, size))
        return cut_short("the section table", table + sections * kSectionHeader, size);
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::uint8_t* s = d + table + i * kSectionHeader;
        std::uint64_t raw_size = le(s + 16, 4), raw_at = le(s + 20, 4);
        // A section with no raw data takes up no bytes of the file and is passed over.
        if (raw_size != 0 && !within(raw_at, raw_size, size)) return cut_short("a section", raw_at + raw_size, size);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> module_image_problem(const std::uint8_t* data, std::size_t size, ImageKind kind) {
    // A null buffer is taken as empty, so it fails the first signature test without being read.
    if (data == nullptr) size = 0;
    return kind == ImageKind::kElf ? elf_problem(data, size) : pe_problem(data, size);
}

std::unique_ptr<HeldFile> open_checked_module(const std::string& path, std::string& problem) {
    auto file = std::make_unique<HeldFile>(path, kMaxModuleFileBytes);
    if (!file->bytes()) {
        problem = file->problem();
        return nullptr;
    }
    // The file must be a module in the format this build runs (kNativeImage), and only then is the
    // HeldFile handed back to the caller.
    if (auto why = module_image_problem(file->bytes()->data(), file->bytes()->size(), kNativeImage)) {
        problem = "not a module: " + path + ": " + *why;
        return nullptr;
    }
    return file;
}

}  // namespace host
