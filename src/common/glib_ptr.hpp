// Owning pointers for GLib and GObject values: each frees its value with the matching GLib call.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace velmor::common {

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* value) const {
        Free(value);
    }
};

template <typename T>
using ObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using ErrorPtr = std::unique_ptr<GError, FreeWith<g_error_free>>;
using VariantPtr = std::unique_ptr<GVariant, FreeWith<g_variant_unref>>;
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, FreeWith<g_dbus_node_info_unref>>;

}  // namespace velmor::common
