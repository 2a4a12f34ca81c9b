// module_image.h - whether a module file holds a whole shared-library image
// before the system loader maps it.
//
// The loader maps a module's segments straight from the file; a file cut
// short (a copy that stopped, a download that broke off) is mapped past
// its end, and the first touch of the missing part kills the process with
// SIGBUS. So the headers are read first, and every part that they say the
// file holds must lie within it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files.h"

namespace host {

enum class ImageKind {
    kElf,  // a 64-bit little-endian ELF shared object (the native .so files)
    kPe,  // a 32-bit PE DLL for i386 (the .gau files)
};

// The image kind this platform's loader takes.
inline constexpr ImageKind kNativeImage =
#if defined(_WIN32)
    ImageKind::kPe;
#else
    ImageKind::kElf;
#endif

// Nothing when the bytes are a complete image of that kind; else what is
// wrong, as a phrase ("the file is cut short: ...").
std::optional<std::string> module_image_problem(const std::uint8_t* data, std::size_t size, ImageKind kind);

// Opens a module file once, reads it within kMaxModuleFileBytes and checks
// that it is a whole image for this platform's loader. The loader must then
// open result->name(), not the path, while the result lives: it gets the
// file that was checked, though another file has taken the path since
// (HeldFile). Nothing, with `problem` the line to show, when it is not.
std::unique_ptr<HeldFile> open_checked_module(const std::string& path, std::string& problem);

}  // namespace host
