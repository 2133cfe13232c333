#pragma once
// The media type of a Content-Type header: type and subtype, compared without regard to case.
// Parameters are allowed and ignored.
#include <optional>
#include <string_view>

namespace vornex {

// Views into the header text it was read from.
struct MediaType {
    std::string_view type;
    std::string_view subtype;
    // Whether this is `essence` ("type/subtype", lower case), in any letter case.
    bool is(std::string_view essence) const;
};

std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace vornex
