// A pointer that owns one reference to a GObject and drops it when it goes.
#pragma once

#include <glib-object.h>

#include <utility>

namespace velmor::shell::gtk {

template <typename T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" result).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference of its own (for "transfer none" results).
    static GObjectPtr share(T* object) {
        if (object != nullptr) g_object_ref(object);
        return GObjectPtr(object);
    }

    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives the reference to the caller.
    T* release() { return std::exchange(object_, nullptr); }
    void reset(T* object = nullptr) {
        if (object_ != nullptr) g_object_unref(object_);
        object_ = object;
    }

  private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace velmor::shell::gtk
