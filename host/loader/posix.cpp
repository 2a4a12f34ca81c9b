// posix.cpp - loads a native module with dlopen. Its bitmaps are the .bmp
// files of resources/<module>/, found from the module's directory upward,
// or in the folder the user names.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>

#include "elf_symbols.h"
#include "files.h"
#include "library.h"
#include "module_image.h"

namespace host {

namespace fs = std::filesystem;

namespace {

class PosixLibrary : public Library {
public:
    PosixLibrary(void* handle, fs::path module, fs::path resources, ElfVariables variables)
        : handle_(handle), module_(std::move(module)), resources_(std::move(resources)), variables_(std::move(variables)) {}
    ~PosixLibrary() override { dlclose(handle_); }

    void* symbol(const char* name) override { return dlsym(handle_, name); }
    std::uint32_t resource_handle() const override { return 1; }

    std::optional<std::vector<std::uint8_t>> bitmap(int id, bool& is_file) override {
        is_file = true;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path_of(id), ec))) return std::nullopt;
        std::string problem;
        auto bytes = read_file_bytes(path_of(id).string(), kMaxBitmapFileBytes, problem);
        if (!bytes) throw FileError(problem);
        return bytes;
    }

    std::string bitmap_origin(int id) const override { return path_of(id).string(); }

    std::string routine_name(const void* address) override {
        Dl_info info{};
        if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
        if (info.dli_sname != nullptr && info.dli_saddr == address) return demangle(info.dli_sname);
        // The loader knows the module by the descriptor it was opened
        // through, closed since: its symbols are read from its own name.
        if (!symbols_read_) {
            symbols_ = read_function_symbols(module_.string());
            symbols_read_ = true;
        }
        auto offset = static_cast<std::uint64_t>(static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase));
        auto it = symbols_.find(offset);
        return it == symbols_.end() ? std::string() : demangle(it->second);
    }

    std::optional<std::vector<MemoryRange>> writable_memory(std::string& problem) override {
        if (!variables_.problem.empty()) {
            problem = variables_.problem;
            return std::nullopt;
        }
        link_map* map = nullptr;
        if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_addr == 0) {
            problem = "the loader does not say where it placed the module";
            return std::nullopt;
        }
        // Every range must lie within a part of the image the module may
        // write: the loaded file is the one the section headers were read
        // from, and this keeps a mistake from copying anything else.
        struct Search {
            ElfW(Addr) base;
            std::vector<std::pair<ElfW(Addr), ElfW(Addr)>> writable;
            bool found = false;
        } search{map->l_addr, {}, false};
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto& s = *static_cast<Search*>(data);
                if (info->dlpi_addr != s.base) return 0;
                s.found = true;
                auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
                // The loader makes the part of the data that relocation
                // alone writes read-only (RELRO) once it has relocated it.
                ElfW(Addr) relro_end = 0;
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO)
                        relro_end = (s.base + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz) & ~(page - 1);
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) == 0) continue;
                    ElfW(Addr) start = std::max(s.base + ph.p_vaddr, relro_end), end = s.base + ph.p_vaddr + ph.p_memsz;
                    if (start < end) s.writable.emplace_back(start, end);
                }
                return 1;
            },
            &search);
        std::vector<MemoryRange> ranges;
        for (const ElfVariables::Range& r : variables_.ranges) {
            ElfW(Addr) start = search.base + r.offset, end = start + r.size;
            bool inside = std::any_of(search.writable.begin(), search.writable.end(),
                                      [&](const auto& w) { return w.first <= start && end <= w.second; });
            if (!inside) {
                problem = "its variables do not lie where the module may write";
                return std::nullopt;
            }
            ranges.push_back({reinterpret_cast<void*>(start), static_cast<std::size_t>(r.size)});
        }
        return ranges;
    }

private:
    fs::path path_of(int id) const { return resources_ / (std::to_string(id) + ".bmp"); }

    void* handle_;
    fs::path module_;
    fs::path resources_;
    ElfVariables variables_;  // read from the very file loaded
    std::map<std::uint64_t, std::string> symbols_;
    bool symbols_read_ = false;
};

// resources/<stem in lower case>, searched from the module's folder up.
fs::path find_resources(const fs::path& module, const std::string& given) {
    std::string stem = module.stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!given.empty()) return fs::path(given) / stem;
    std::error_code ec;
    fs::path dir = fs::absolute(module, ec).parent_path();
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
        // A checkout or build tree keeps them in resources/, an installed
        // tree (PREFIX/lib/panelhost/gauges) in PREFIX/share/panelhost/.
        for (fs::path candidate : {dir / "resources" / stem, dir / "share" / "panelhost" / "resources" / stem})
            if (fs::is_directory(candidate, ec)) return candidate;
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return fs::path("resources") / stem;
}

// The system loader takes a name it has seen for the library it loaded
// under it, without opening anything: a library once loaded as
// /proc/self/fd/N, or found under that name to be one already mapped,
// keeps the name after N was closed and given to another file. So every
// load opens the checked file under a name never given before: the
// load's number written into the path as "./" (a 0) and ".//" (a 1)
// components ("/proc/self/././/fd/N" for the second), which name the
// same file.
std::string fresh_name(int fd) {
    static std::atomic<std::uint64_t> loads{0};
    std::string name = "/proc/self/";
    for (std::uint64_t n = ++loads; n != 0; n >>= 1) name += (n & 1) ? ".//" : "./";
    return name + "fd/" + std::to_string(fd);
}

}  // namespace

std::unique_ptr<Library> open_library(const std::string& path, const std::string& resources,
                                      std::string& error) {
    auto file = open_checked_module(path, error);
    if (!file) return nullptr;
    // Each open gets the module's own fresh state; RTLD_LOCAL keeps the
    // exports of two modules apart. The loader opens the checked file
    // through its descriptor; one already mapped is known by its identity.
    std::string name = fresh_name(file->descriptor());
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's words name the descriptor; the user's name is the path.
        const char* said = dlerror();
        std::string why = said ? said : "";
        for (auto at = why.find(name); at != std::string::npos; at = why.find(name, at + path.size()))
            why.replace(at, name.size(), path);
        error = "not a module: " + path + (why.empty() ? "" : " (" + why + ")");
        return nullptr;
    }
    std::error_code ec;
    const std::vector<std::uint8_t>& bytes = *file->bytes();
    return std::make_unique<PosixLibrary>(handle, fs::absolute(path, ec), find_resources(path, resources),
                                          read_elf_variables(bytes.data(), bytes.size()));
}

}  // namespace host
