// elf_symbols.h - the names of a shared object's routines, read from its
// own symbol table: the mouse functions a module keeps to itself have no
// exported name, but an unstripped file still lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

// Offsets from the object's load base -> mangled names of its functions.
// Empty when the file cannot be read or carries no symbol table.
std::map<std::uint64_t, std::string> read_function_symbols(const std::string& path);

// Where a shared object keeps its own variables, as its section headers
// say, and what it calls in other libraries: what a checkpoint of a module
// copies, and whether the copy is the module's whole state.
struct ElfVariables {
    struct Range {
        std::uint64_t offset = 0;  // from the load base
        std::uint64_t size = 0;
    };
    std::vector<Range> ranges;  // its .data and .bss sections
    // Why copying the ranges would not keep the module's state, or empty:
    // a writable section of a kind not known here, thread-local storage,
    // or a routine it calls that may keep memory or a resource (an
    // allocator, a file) for it, whose owning pointer a copy would put
    // back after the memory was freed or handed out again.
    std::string problem;
};
ElfVariables read_elf_variables(const std::uint8_t* data, std::size_t size);

// A C++ name demangled, or the name as it is.
std::string demangle(const std::string& name);

}  // namespace host
