#pragma once
// The page a web view shows in place of the engine's error when its application cannot be
// reached: the program's name and icon, why in the user's words, a "Try again" button and the
// technical detail folded away. The page is the program's own (resources/unreachable/), needs no
// network and asks nothing of the shell: its button navigates to the start URL.
#include <optional>
#include <string>
#include <string_view>

namespace vornex {

// Why a main-frame load failed, in terms every engine can be mapped to. A backend translates its
// engine's error into one of these and leaves every decision to the core.
enum class LoadError {
    HostNotFound,        // the host name did not resolve
    NoNetwork,           // the system has no route to the network at all
    Refused,             // nothing answered at the host (refused, unreachable server)
    TimedOut,            // the server did not answer in time
    ConnectionLost,      // the connection broke or the answer was not HTTP
    InsecureConnection,  // the certificate or the secure handshake was refused
    Other,               // any other failure of the load itself
    // Not a failure of reaching the application: the load was stopped or replaced by another,
    // handed elsewhere (a download), or the server answered with a page of its own.
    Interrupted,
};

// What the page tells the user.
enum class UnreachableReason { NoNetwork, ServerNotAnswering, NotSecure };

// The reason a load error is shown with; nothing for an error that gets no page.
std::optional<UnreachableReason> unreachable_reason(LoadError error);

struct UnreachablePageInputs {
    std::string app_name;
    UnreachableReason reason = UnreachableReason::ServerNotAnswering;
    std::string url;         // the address that failed
    std::string error_text;  // the engine's own words
    std::string start_url;   // where "Try again" goes
    int retry_seconds = 0;   // when the shell tries again by itself; 0: it does not
};

// The whole document, styles, script and icon inline: it is shown without a base to load from.
std::string render_unreachable_page(const UnreachablePageInputs& inputs);

// Text for an HTML element's content or a quoted attribute value.
std::string html_escaped(std::string_view text);

}  // namespace vornex
