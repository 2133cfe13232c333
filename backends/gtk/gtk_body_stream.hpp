#pragma once
// The stream WebKit reads a scheme reply body from.
#include <gio/gio.h>

#include "support/payload.hpp"

namespace vornex::gtk {

// Owns `body`, without copying it. A large body gives the memory of every page already read back
// to the system, so that a reply is not held twice while WebKit passes it on to the web process.
GInputStream* body_stream(Bytes body);

}  // namespace vornex::gtk
