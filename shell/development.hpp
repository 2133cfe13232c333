#pragma once
// The dev flavour's help for the page's developer: what the page's console and the allow-list's
// refusals look like on the dev program's terminal. The release program never turns it on; the
// page's replies are the same either way.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/router.hpp"

namespace vornex {

struct DevelopmentMode {
    // Where the lines go; the dev program writes them to standard error. Any thread.
    std::function<void(std::string line)> terminal;
};

// "<shell> dev: refused plugin:app|name from http://127.0.0.1:7391 (window main): origin not
// local; ...": the caller's origin and why. `app_origin` is the origin whose pages hold the grants.
std::string refusal_line(const RefusedCall& call, std::string_view app_origin);

// The line for one report of the page-console script ({"level", "text"}), or nothing for a text
// that is not such a report (or is larger than the script ever sends). Control characters other than line breaks and
// tabs are dropped, so that a page cannot steer the developer's terminal.
std::optional<std::string> console_line(std::string_view document_url, std::string_view report);

}  // namespace vornex
