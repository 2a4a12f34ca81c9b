// page.h - the HTML page that plays a run: its frames (or its video) with a
// time slider, the flight's values beside the picture, and the log of what
// happened, which follows playback.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct PageFrame {
    std::string file;  // relative to the page; empty when the run is a video
    double time = 0;
    std::vector<double> values;  // one per PageData::columns
};

struct PageEvent {
    double time = 0;
    std::string text;
};

// A further file of the run, linked from the page.
struct PageLink {
    std::string file;  // relative to the page
    std::string label;
};

struct PageData {
    std::string title;
    std::string video;  // the run's video relative to the page, or empty when it wrote frames
    int width = 0, height = 0;  // of the frames
    double fps = 0;
    std::vector<std::string> columns;  // names of the values shown beside the picture
    std::vector<PageFrame> frames;
    std::vector<PageEvent> events;
    std::vector<PageLink> files;
    // Why the run ended before the flight's end ("stopped by SIGINT at
    // 12.0 s of 56.0 s"), shown at the top; empty for a whole run.
    std::string partial;
};

// The page's text. Every text of the data is escaped where it lands.
std::string page_html(const PageData& data);
// Writes DIR/index.html. Throws host::HostError if it cannot.
void write_page(const std::string& dir, const PageData& data);

// The escapes the page uses, on the text as host::shown_text() shows it
// (bytes that are not UTF-8 and control characters as \xNN).
// Text for HTML content or a quoted attribute.
std::string html_text(const std::string& s);
// A quoted JSON string that is also safe inside a script element.
std::string script_string(const std::string& s);
// Replaces each @NAME@ of `values` in one pass: inserted text is not
// searched again, and an @ that starts no known name stays as it is.
std::string fill_template(std::string_view text, const std::map<std::string, std::string>& values);

}  // namespace app
