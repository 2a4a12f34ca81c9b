// elf_symbols.cpp - see elf_symbols.h. Reads 64-bit little-endian ELF
// files, the native build's.
#include "elf_symbols.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "files.h"

namespace host {

namespace {

template <typename T>
bool read_at(const std::string& file, std::uint64_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// Routines that keep nothing for their caller: given the same arguments
// they leave no memory, file or other resource behind. A module that calls
// only these (and the sanitizers' and the loader's own hooks) holds in its
// variables nothing but plain values and addresses of its own records and
// of the host's.
bool keeps_nothing(std::string_view name) {
    static const std::set<std::string_view> pure = {
        "strlen", "strnlen", "strcmp", "strncmp", "strchr", "strrchr", "strstr", "strspn", "strcspn", "strpbrk",
        "strcpy", "strncpy", "strcat", "strncat", "memcpy", "memmove", "memset", "memcmp", "memchr", "snprintf",
        "vsnprintf", "sprintf", "vsprintf", "__snprintf_chk", "__vsnprintf_chk", "__sprintf_chk", "__vsprintf_chk",
        "__memcpy_chk", "__memmove_chk", "__memset_chk", "__strcpy_chk", "__strncpy_chk", "__strcat_chk",
        "__stack_chk_fail", "__cxa_finalize", "__cxa_pure_virtual", "__gmon_start__", "abs", "labs", "llabs",
        "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sinh", "cosh", "tanh", "exp", "exp2", "expm1",
        "log", "log2", "log10", "log1p", "pow", "sqrt", "cbrt", "hypot", "fabs", "floor", "ceil", "trunc", "round",
        "lround", "llround", "rint", "lrint", "nearbyint", "fmod", "remainder", "fmin", "fmax", "copysign", "modf",
        "frexp", "ldexp", "sincos"};
    static const std::string_view hooks[] = {"__asan_", "__ubsan_", "__sanitizer_", "__sancov_", "__msan_",
                                             "__tsan_", "__llvm_", "_ITM_", "_ZTVN10__cxxabiv1"};
    if (pure.count(name) != 0) return true;
    if (name.size() > 1 && name.back() == 'f' && pure.count(name.substr(0, name.size() - 1)) != 0) return true;
    for (std::string_view h : hooks)
        if (name.substr(0, h.size()) == h) return true;
    return false;
}

// Writable sections whose bytes the loader or the runtime writes once at
// load and never after, or that the sanitizers' coverage keeps for itself:
// none is the module's own state.
bool fixed_after_load(std::string_view name) {
    static const std::set<std::string_view> fixed = {
        ".init_array", ".fini_array", ".preinit_array", ".ctors", ".dtors", ".data.rel.ro", ".dynamic", ".got",
        ".got.plt", ".tm_clone_table", "__sancov_cntrs", "__sancov_bools", "__sancov_pcs", "__llvm_prf_cnts",
        "__llvm_prf_data", "__llvm_prf_bits", "__llvm_prf_vnds", "asan_globals"};
    return fixed.count(name) != 0 || name.substr(0, 13) == ".data.rel.ro.";
}

bool holds_variables(std::string_view name) {
    return name == ".data" || name == ".bss" || name.substr(0, 6) == ".data." || name.substr(0, 5) == ".bss.";
}

}  // namespace

ElfVariables read_elf_variables(const std::uint8_t* data, std::size_t size) {
    ElfVariables out;
    std::string file(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    Elf64_Ehdr eh;
    if (!read_at(file, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) {
        out.problem = "its section headers cannot be read";
        return out;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!read_at(file, eh.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) {
            out.problem = "its section headers cannot be read";
            return out;
        }
    auto name_in = [&](const Elf64_Shdr& strings, std::uint64_t at) -> std::string_view {
        if (at >= strings.sh_size || strings.sh_offset + at >= file.size()) return {};
        const char* p = file.data() + strings.sh_offset + at;
        return {p, strnlen(p, std::min<std::uint64_t>(strings.sh_size - at, file.size() - strings.sh_offset - at))};
    };
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    for (const Elf64_Shdr& sh : sections) {
        std::string_view name = name_in(names, sh.sh_name);
        if ((sh.sh_flags & SHF_ALLOC) != 0 && (sh.sh_flags & SHF_TLS) != 0) {
            out.problem = "it keeps thread-local variables";
            return out;
        }
        if ((sh.sh_flags & (SHF_ALLOC | SHF_WRITE)) == (SHF_ALLOC | SHF_WRITE) && !fixed_after_load(name)) {
            if (!holds_variables(name) || (sh.sh_type != SHT_PROGBITS && sh.sh_type != SHT_NOBITS)) {
                out.problem = "its writable section " + std::string(name) + " is of a kind not known here";
                return out;
            }
            if (sh.sh_size != 0) out.ranges.push_back({sh.sh_addr, sh.sh_size});
        }
        if (sh.sh_type == SHT_DYNSYM && sh.sh_entsize == sizeof(Elf64_Sym) && sh.sh_link < sections.size()) {
            for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= sh.sh_size; at += sizeof(Elf64_Sym)) {
                Elf64_Sym sym;
                if (!read_at(file, sh.sh_offset + at, sym)) break;
                if (sym.st_shndx != SHN_UNDEF || sym.st_name == 0) continue;
                std::string_view called = name_in(sections[sh.sh_link], sym.st_name);
                if (!called.empty() && !keeps_nothing(called)) {
                    out.problem = "it calls " + std::string(called) + ", which may keep memory or a resource for it";
                    return out;
                }
            }
        }
    }
    return out;
}

std::map<std::uint64_t, std::string> read_function_symbols(const std::string& path) {
    std::map<std::uint64_t, std::string> out;
    std::string problem;
    std::string file = read_file(path, kMaxModuleFileBytes, problem).value_or(std::string());
    Elf64_Ehdr eh;
    if (!read_at(file, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr))
        return out;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!read_at(file, eh.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return {};
    for (const Elf64_Shdr& sh : sections) {
        if (sh.sh_type != SHT_SYMTAB || sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[sh.sh_link];
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= sh.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!read_at(file, sh.sh_offset + at, sym)) break;
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strings.sh_size) continue;
            std::uint64_t from = strings.sh_offset + sym.st_name;
            if (from >= file.size()) continue;
            const char* name = file.data() + from;
            std::size_t limit = file.size() - from;
            out.emplace(sym.st_value, std::string(name, strnlen(name, limit)));
        }
    }
    return out;
}

std::string demangle(const std::string& name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || plain == nullptr) return name;
    std::string out(plain);
    std::free(plain);
    return out;
}

}  // namespace host
