// web_files.h - the page's files, built into panelhost (the build embeds
// host/serve/web/ and the plotting library). Nothing else is served.
#pragma once

#include <string_view>

namespace serve {

struct WebFile {
    std::string_view path;  // as requested: "/", "/app.js", ...
    std::string_view type;  // Content-Type
    std::string_view body;
};

// The file at a request path, or null.
const WebFile* find_web_file(std::string_view path);

}  // namespace serve
