#pragma once
// Which names an event may carry between the page and the shell.
#include <string_view>

namespace vornex {

// True when `utf8` is well-formed UTF-8 and every character is a letter or digit in the Unicode
// sense (Alphabetic, or general category Nd, Nl or No) or one of '-', '/', ':', '_'. The empty
// name is valid.
bool is_valid_event_name(std::string_view utf8);

}  // namespace vornex
