#pragma once

namespace vornex {

// A window's appearance: the one a window description fixes, and the one the system reports.
enum class Theme { Light, Dark };

}  // namespace vornex
