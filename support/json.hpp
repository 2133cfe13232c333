#pragma once
// One JSON type for the whole program. `ordered_json` keeps members in insertion order, which
// the wire formats rely on (a monitor record lists its members in a fixed order).
#include <nlohmann/json.hpp>

namespace vornex {
using Json = nlohmann::ordered_json;
}
