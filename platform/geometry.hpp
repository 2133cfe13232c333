#pragma once
// Positions, sizes and monitors in physical pixels, and their JSON records.
#include <cstdint>
#include <optional>
#include <string>

#include "support/json.hpp"
#include "support/theme.hpp"

namespace vornex {

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};
struct PixelPointF {
    double x = 0;
    double y = 0;
    bool operator==(const PixelPointF&) const = default;
};
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};
struct PixelRect {
    PixelPoint position;
    PixelSize size;
    bool operator==(const PixelRect&) const = default;
    bool contains(double x, double y) const {
        return x >= position.x && y >= position.y && x < double(position.x) + size.width &&
               y < double(position.y) + size.height;
    }
};

struct MonitorInfo {
    std::optional<std::string> name;
    PixelSize size;
    PixelPoint position;
    PixelRect work_area;
    double scale_factor = 1.0;
    bool operator==(const MonitorInfo&) const = default;
};

// A float keeps its fraction (1.0) and a non-finite one is null: the JSON writer does both.
Json to_json(const PixelPoint& p);
Json to_json(const PixelPointF& p);
Json to_json(const PixelSize& s);
Json to_json(const PixelRect& r);
Json to_json(const MonitorInfo& m);
const char* theme_name(Theme theme);

}  // namespace vornex
