// module_image.cpp - fuzzes the check that a module file holds a whole ELF
// or PE image before the loader maps it.
#include <cstdint>
#include <vector>

#include "module_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    host::module_image_problem(image.data(), image.size(), host::ImageKind::kElf);
    host::module_image_problem(image.data(), image.size(), host::ImageKind::kPe);
    return 0;
}
