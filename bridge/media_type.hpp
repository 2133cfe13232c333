#pragma once
// The media type of a Content-Type header: type and subtype, compared without regard to case.
// Parameters are allowed and ignored.
#include <optional>
#include <string>
#include <string_view>

namespace vornex {

struct MediaType {
    std::string type;     // lower case
    std::string subtype;  // lower case
    std::string essence() const { return type + "/" + subtype; }
};

std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace vornex
