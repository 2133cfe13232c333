#pragma once
// Shell-style wildcard patterns for window and web view labels: `?` one character, `*` any run,
// `[abc]`, `[a-z]` and `[!abc]` one character of (or outside) a class. A pattern must match the
// whole label; matching is case-sensitive and works on code points.
#include <string>
#include <string_view>

namespace vornex {

class LabelPattern {
public:
    explicit LabelPattern(std::string pattern);
    bool matches(std::string_view label) const;
    const std::string& text() const { return pattern_; }
    bool operator==(const LabelPattern&) const = default;

private:
    std::string pattern_;
    // An ASCII pattern without wildcards is the label itself: no other byte sequence decodes to
    // the same code points, so it is compared as bytes.
    bool literal_;
};

}  // namespace vornex
