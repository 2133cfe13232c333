#pragma once
// Owning references to the GLib objects the backend creates: the reference is dropped once, by
// the function named in its type, when its owner goes.
#include <gio/gio.h>
#include <glib-object.h>

#include <memory>

namespace vornex::gtk {

template <auto Unref>
struct UnrefWith {
    template <typename T>
    void operator()(T* object) const {
        Unref(object);
    }
};

// A unique owner of one reference to `T`, dropped with `Unref`.
template <typename T, auto Unref>
using GOwned = std::unique_ptr<T, UnrefWith<Unref>>;

// One reference to a GObject (a pixbuf, a stream, a settings or policies object, ...).
template <typename T>
using GRef = GOwned<T, &g_object_unref>;
using GBytesRef = GOwned<GBytes, &g_bytes_unref>;
using GErrorRef = GOwned<GError, &g_error_free>;

}  // namespace vornex::gtk
