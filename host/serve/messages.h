// messages.h - the JSON texts the server sends the page: what the panel is
// (hello), where its windows and mouse areas are (layout), the flight and
// the variables (state), what happened (log) and refusals (error).
#pragma once

#include <string>

#include "session.h"

namespace serve {

std::string hello_message(const Session& session);
std::string layout_message(const Session& session);
std::string state_message(const Session& session);
// The log's lines from `first` on (counted from the log's start); `reset`
// tells the page to start anew. A `first` no longer kept starts anew from
// the oldest line kept, with the count of those left out.
std::string log_message(const Session& session, std::size_t first, bool reset);
std::string error_message(const std::string& text);

}  // namespace serve
