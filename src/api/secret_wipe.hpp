// Overwriting memory that held a password or a token before it is given back.
#pragma once

#include <string.h>

#include <cstddef>
#include <string>

namespace velmor::api {

// explicit_bzero is not removed by the optimiser the way a plain memset before free may be.
inline void wipe_secret(void* data, std::size_t size) {
    if (size != 0) explicit_bzero(data, size);
}

inline void wipe_secret(std::string& text) {
    wipe_secret(text.data(), text.capacity());
    text.clear();
}

}  // namespace velmor::api
