// serve_command.cpp - `panelhost serve`: the panel live in a browser.
//
//   panelhost serve [PANEL.cfg] [--scenario FILE|none] [--port N] [--bind ADDR]
//                   [--fail KEY[@SECONDS]] [--pin TOKEN=VALUE] [--modules DIR] [--resources DIR]
#include <cstdio>

#include "options.h"
#include "serve_command.h"
#include "server.h"
#include "session.h"
#include "steps.h"

namespace serve {

int serve_command(const std::vector<std::string>& args) {
    app::Options o = app::parse_options(args, app::Verb::kServe);
    if (!o.out.empty() || o.width != 0 || o.mouse_overlay)
        throw host::UsageError("serve draws at the page's own size and shows the overlay from the page: "
                               "--out, --width and --overlay are for render and run");
    Session session(o);
    Server server(session, o.bind, o.port);
    std::printf("panelhost serve: %s on %s\n", session.title().c_str(), server.url().c_str());
    std::printf("panelhost serve: open %s in a browser; Ctrl-C stops the server\n", server.url().c_str());
    std::fflush(stdout);
    server.run();
    return session.errors() ? 1 : 0;
}

}  // namespace serve
