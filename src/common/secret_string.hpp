// A text that holds a secret (a token): its bytes are overwritten with zeros before its memory is
// released, also when it is moved from, so no copy of the secret lingers in freed memory.
#pragma once

#include <string.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velmor::common {

// Overwrites `text` (its whole buffer) with zeros and empties it; explicit_bzero is not removed by
// the optimiser the way a plain memset before a free may be.
inline void wipe_secret(std::string& text) {
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

inline void wipe_secret(void* data, std::size_t size) {
    if (size != 0) explicit_bzero(data, size);
}

// Appends to a text that holds a secret. A std::string that outgrows its buffer frees the old one
// as it was; here the longer buffer is made first and the outgrown one wiped before it goes. The
// buffer at least doubles, so a text that arrives in pieces is still copied a bounded number of
// times.
inline void append_secret(std::string& text, std::string_view bytes) {
    if (bytes.size() > text.capacity() - text.size()) {
        std::string longer;
        longer.reserve(std::max(text.size() + bytes.size(), 2 * text.capacity()));
        longer.append(text);
        wipe_secret(text);
        text.swap(longer);
    }
    text.append(bytes);
}

class SecretString {
  public:
    SecretString() = default;
    explicit SecretString(std::string_view text) : text_(text) {}
    SecretString(const SecretString& other) : text_(other.text_) {}
    SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
    SecretString& operator=(const SecretString& other) {
        if (this != &other) {
            wipe();
            text_.assign(other.text_);
        }
        return *this;
    }
    SecretString& operator=(SecretString&& other) noexcept {
        if (this != &other) {
            wipe();
            text_.swap(other.text_);
            other.wipe();
        }
        return *this;
    }
    ~SecretString() { wipe(); }

    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    bool empty() const { return text_.empty(); }
    bool operator==(const SecretString& other) const { return text_ == other.text_; }

  private:
    // The whole buffer, not just the text: a short text lives inside the object itself, and a
    // move leaves its bytes behind there.
    void wipe() noexcept {
        explicit_bzero(text_.data(), text_.capacity());
        text_.clear();
    }

    std::string text_;
};

}  // namespace velmor::common
