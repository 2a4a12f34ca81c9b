// serve_command.cpp - `panelhost serve`: the panel live in a browser.
//
//   panelhost serve [PANEL.cfg] [OPTION]...  (app::command_spec lists the options)
#include <cstdio>

#include "options.h"
#include "serve_command.h"
#include "server.h"
#include "session.h"
#include "steps.h"
#include "utf8.h"

namespace serve {

int serve_command(const std::vector<std::string>& args) {
    app::Options o = app::parse_options(args, app::Verb::kServe);
    Session session(o);
    Server server(session, o.bind, o.port);
    std::printf("panelhost serve: %s on %s\n", host::shown_text(session.title()).c_str(), server.url().c_str());
    std::printf("panelhost serve: open %s in a browser; Ctrl-C stops the server\n", server.url().c_str());
    std::fflush(stdout);
    server.run();
    return session.errors() ? 1 : 0;
}

}  // namespace serve
