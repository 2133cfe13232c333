#pragma once
// An HTTP header list with case-insensitive names, in arrival order.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornex {

inline bool iequals_ascii(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// A character of an HTTP token: what header names, media types and their parameters are made of.
inline bool is_token_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

class HttpHeaders {
public:
    using Entry = std::pair<std::string, std::string>;

    // A list starts with room for a few headers: growing one entry at a time from none cost a
    // call's request more than all its header checks.
    void add(std::string name, std::string value) {
        if (entries_.capacity() == 0) entries_.reserve(first_capacity);
        entries_.emplace_back(std::move(name), std::move(value));
    }
    void reserve(std::size_t count) { entries_.reserve(count); }
    // Replaces every header of that name with one.
    void set(std::string_view name, std::string value) {
        std::erase_if(entries_, [&](const Entry& e) { return iequals_ascii(e.first, name); });
        entries_.emplace_back(std::string(name), std::move(value));
    }
    // The first value under `name`.
    std::optional<std::string_view> get(std::string_view name) const {
        for (const auto& [n, v] : entries_)
            if (iequals_ascii(n, name)) return std::string_view(v);
        return std::nullopt;
    }
    const std::vector<Entry>& entries() const { return entries_; }
    bool operator==(const HttpHeaders&) const = default;

private:
    static constexpr std::size_t first_capacity = 8;
    std::vector<Entry> entries_;
};

}  // namespace vornex
