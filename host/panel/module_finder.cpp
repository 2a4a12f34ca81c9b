// module_finder.cpp - see module_finder.h.
//
// A written path is first reduced to its components without touching the
// file system (`.` dropped, `..` taking one away), so that whether it stays
// inside the folders is decided on the text alone; only then is each
// component looked for, exactly first and then in any letter case, and the
// lookup stops at the first one that is missing.
#include "module_finder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace host::panel {

namespace fs = std::filesystem;

namespace {

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool ends_with_letters(std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && same_letters(s.substr(s.size() - tail.size()), tail);
}

struct Components {
    std::vector<std::string_view> parts;
    std::size_t ups = 0;  // `..` beyond the start
    bool absolute = false;  // "/x", "\x" or "C:..."
};

Components components(std::string_view written) {
    Components c;
    if (!written.empty() && (written.front() == '/' || written.front() == '\\')) c.absolute = true;
    if (written.size() >= 2 && written[1] == ':') c.absolute = true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= written.size(); ++i) {
        if (i < written.size() && written[i] != '/' && written[i] != '\\') continue;
        std::string_view part = written.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (c.parts.empty())
                ++c.ups;
            else
                c.parts.pop_back();
            continue;
        }
        c.parts.push_back(part);
    }
    return c;
}

// A folder as lexical components of its absolute, normal form, the first
// its root ("/" or "C:\\").
std::vector<std::string> folder_parts(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec).lexically_normal();
    std::vector<std::string> parts{p.root_path().string()};
    for (const fs::path& part : p.relative_path())
        if (!part.empty()) parts.push_back(part.string());
    return parts;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) out += (i > 1 ? "/" : "") + parts[i];
    return out;
}

// The entry of `dir` named `name`, exactly or in other letter case.
std::optional<std::string> entry(const std::string& dir, std::string_view name) {
    std::error_code ec;
    std::string exact = dir + "/" + std::string(name);
    if (fs::exists(exact, ec)) return exact;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (same_letters(it->path().filename().string(), name)) return it->path().string();
    return std::nullopt;
}

// The folders of `parts` but the last, looked up one by one from `base`.
std::optional<std::string> walk(std::string dir, const std::vector<std::string_view>& parts) {
    std::error_code ec;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = entry(dir, parts[i]);
        if (!next || !fs::is_directory(*next, ec)) return std::nullopt;
        dir = *next;
    }
    return dir;
}

}  // namespace

ModuleLookup find_module(const std::vector<std::string>& folders, std::string_view written) {
    ModuleLookup result;
    Components c = components(written);
    std::string stem = c.parts.empty() ? std::string() : std::string(c.parts.back());
    // A name written with the simulator's extension is the same module.
    if (ends_with_letters(stem, ".gau")) stem.resize(stem.size() - 4);
    result.name = stem + kModuleExtension;
    if (c.absolute || c.parts.empty() || stem.empty()) {
        result.kind = c.parts.empty() || stem.empty() ? ModuleKind::kNotFound : ModuleKind::kOutside;
        return result;
    }
    if (c.parts.size() > kMaxPathComponents) return result;

    std::vector<std::vector<std::string>> roots;
    for (const std::string& f : folders) roots.push_back(folder_parts(f));
    bool inside_any = false;
    // The first finding of a lesser kind is kept while better ones are sought.
    std::optional<ModuleLookup> fallback;
    for (const auto& root : roots) {
        if (c.ups >= root.size()) continue;
        std::vector<std::string> base(root.begin(), root.end() - static_cast<std::ptrdiff_t>(c.ups));
        // Inside when one of the folders is a prefix of base + parts.
        bool inside = std::any_of(roots.begin(), roots.end(), [&](const std::vector<std::string>& r) {
            if (r.size() > base.size() + c.parts.size()) return false;
            for (std::size_t i = 0; i < r.size(); ++i) {
                std::string_view have = i < base.size() ? std::string_view(base[i]) : c.parts[i - base.size()];
                if (!same_letters(have, r[i])) return false;
            }
            // The module itself is a file below the folder, not the folder.
            return r.size() < base.size() + c.parts.size();
        });
        if (!inside) continue;
        inside_any = true;
        auto dir = walk(joined(base), c.parts);
        if (!dir) continue;
        std::error_code ec;
        if (auto file = entry(*dir, stem + kModuleExtension); file && fs::is_regular_file(*file, ec)) {
            // A symbolic link is followed only to a file inside the folders;
            // the resolved path is the one loaded.
            if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return resolved_inside(*file, f); })) {
                if (!fallback) fallback = ModuleLookup{ModuleKind::kOutside, *file, result.name};
                continue;
            }
            result.kind = ModuleKind::kModule;
            result.path = fs::canonical(*file, ec).string();
            if (ec) result.path = *file;
            return result;
        }
        if (fallback) continue;
        auto other = entry(*dir, stem + kOtherModuleExtension);
        auto folder = entry(*dir, stem);
        auto cab = entry(*dir, stem + ".cab");
        if (other && fs::is_regular_file(*other, ec))
            fallback = ModuleLookup{ModuleKind::kOtherBuild, *other, result.name};
        else if (folder && fs::is_directory(*folder, ec))
            fallback = ModuleLookup{ModuleKind::kXmlGauge, *folder, result.name};
        else if (cab && fs::is_regular_file(*cab, ec))
            fallback = ModuleLookup{ModuleKind::kCabinet, *cab, result.name};
    }
    if (fallback) return *fallback;
    result.kind = inside_any ? ModuleKind::kNotFound : ModuleKind::kOutside;
    return result;
}

bool resolved_inside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    fs::path file = fs::canonical(path, ec);
    if (ec) return false;
    fs::path root = fs::canonical(folder.empty() ? std::string(".") : folder, ec);
    if (ec) return false;
    // Windows keeps the letter case a path was written in, and its file
    // systems ignore it.
    auto same = [](const fs::path& a, const fs::path& b) {
#if defined(_WIN32)
        return same_letters(a.string(), b.string());
#else
        return a == b;
#endif
    };
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f)
        if (f == file.end() || !same(*f, *r)) return false;
    return f != file.end();
}

std::string find_in_folder(const std::string& folder, std::string_view written, bool* outside) {
    Components c = components(written);
    if (c.absolute || c.ups > 0 || c.parts.empty() || c.parts.size() > kMaxPathComponents) return {};
    std::string base = folder.empty() ? std::string(".") : folder;
    auto dir = walk(base, c.parts);
    if (!dir) return {};
    auto file = entry(*dir, c.parts.back());
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec)) return {};
    if (!resolved_inside(*file, base)) {
        if (outside != nullptr) *outside = true;
        return {};
    }
    fs::path resolved = fs::canonical(*file, ec);
    return ec ? *file : resolved.string();
}

SimulatorTree simulator_tree(const std::string& panel_path) {
    SimulatorTree tree;
    std::error_code ec;
    fs::path p = fs::absolute(panel_path, ec).lexically_normal();
    fs::path panel_dir = p.parent_path(), aircraft_dir = panel_dir.parent_path(), aircraft = aircraft_dir.parent_path();
    std::string panel_name = panel_dir.filename().string();
    if (!same_letters(panel_name.substr(0, 5), "panel") || !same_letters(aircraft.filename().string(), "aircraft"))
        return tree;
    tree.aircraft = aircraft.string();
    if (auto gauges = entry(aircraft.parent_path().string(), "Gauges"); gauges && fs::is_directory(*gauges, ec))
        tree.gauges = *gauges;
    return tree;
}

}  // namespace host::panel
