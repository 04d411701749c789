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

// Frees a list of texts together with its texts.
inline void free_text_list(GList* list) {
    g_list_free_full(list, g_free);
}

// Owns one reference to a GObject: give it a "transfer full" result, or see share_object.
template <typename T>
using ObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using ErrorPtr = std::unique_ptr<GError, FreeWith<g_error_free>>;
using VariantPtr = std::unique_ptr<GVariant, FreeWith<g_variant_unref>>;
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, FreeWith<g_dbus_node_info_unref>>;
using CharPtr = std::unique_ptr<gchar, FreeWith<g_free>>;
using UriPtr = std::unique_ptr<GUri, FreeWith<g_uri_unref>>;
using TextListPtr = std::unique_ptr<GList, FreeWith<free_text_list>>;

// A reference of its own to `object` (for "transfer none" results); null stays null.
template <typename T>
ObjectPtr<T> share_object(T* object) {
    if (object != nullptr) g_object_ref(object);
    return ObjectPtr<T>(object);
}

}  // namespace velmor::common
