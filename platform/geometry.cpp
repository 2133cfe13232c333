/*
 * Turns geometry values into JSON objects, building the larger records from the overloads for
 * points, sizes and rectangles.
 */
#include "platform/geometry.hpp"

namespace vornex {

Json to_json(const PixelPoint& p) {
    return Json{{"x", p.x}, {"y", p.y}};
}
Json to_json(const PixelPointF& p) {
    return Json{{"x", p.x}, {"y", p.y}};
}
Json to_json(const PixelSize& s) {
    return Json{{"width", s.width}, {"height", s.height}};
}
Json to_json(const PixelRect& r) {
    return Json{{"position", to_json(r.position)}, {"size", to_json(r.size)}};
}

// A monitor without a name keeps its "name" key, with null as the value.
Json to_json(const MonitorInfo& m) {
    return Json{{"name", m.name ? Json(*m.name) : Json(nullptr)},
                {"size", to_json(m.size)},
                {"position", to_json(m.position)},
                {"workArea", to_json(m.work_area)},
                {"scaleFactor", m.scale_factor}};
}

// Any value other than Dark gives "light".
const char* theme_name(Theme theme) {
    return theme == Theme::Dark ? "dark" : "light";
}

}  // namespace vornex
