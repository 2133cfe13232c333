#pragma once
// The dev flavour's extras on WebView2: the page's console reports, which arrive on the web
// message channel behind a marker, and the terminal the dev program writes to. Only web views set
// up with `page_console` (the dev flavour's) use either.
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace vornex::win32 {

// The console report in a web message, for a web view set up with `page_console`: the message is
// the page-console handler's name, a colon and the report, from a document of the web view's own
// origin. Nothing for any other message, or for any message of a web view set up without it, which
// then goes on as a call.
std::optional<std::string> page_console_report(const WebviewSetup& setup, std::string_view document_url,
                                               std::string_view message);

// A GUI program has no console: when the dev program's standard error leads nowhere, its lines go
// to the console of the program that started it (a terminal's shell), if there is one. Once per
// process; a standard error that leads somewhere (a pipe, a file) is kept.
void write_to_parent_console();

}  // namespace vornex::win32
