#pragma once
// The dev flavour of the program (the `dev` preset): the same start-up with the developer's page
// as the frontend, developer tools on, and the page's console and refused calls on standard error.
// Only this flavour reads its environment variable; the release program reads none.
#include <expected>
#include <string>

#include "src/lib/startup.hpp"

namespace vornex {

// Names the page that the dev program shows, e.g. http://localhost:5173/. Its origin is the
// application's own: the allow-list holds for it.
inline constexpr const char* dev_url_variable = "VORNEX_DEV_URL";

// The frontend location for the variable's value: the build's own when it is unset or empty, the
// value when it is an absolute http or https URL, else the error to stop start-up with.
std::expected<std::string, std::string> dev_frontend_location(const char* value);

// Turns `startup` into the dev flavour's.
void use_dev_flavour(Startup& startup);

}  // namespace vornex
