// The release watch: under AddressSanitizer its free hook sees every block before the sanitizer
// takes it back; elsewhere this file replaces free, realloc and every operator delete, so that
// blocks released by the C++ library, libcurl and OpenSSL pass through it as well.
#include "released_blocks.hpp"

#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELMOR_WATCH_THROUGH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_WATCH_THROUGH_SANITIZER 1
#endif
#endif

namespace velmor::freed_secrets {

namespace {
constexpr std::size_t max_secret_bytes = 512;
constexpr std::size_t kept_block_sizes = 8;
}  // namespace

struct ReleasedBlockScan::State {
    struct Watched {
        std::string_view text;
        std::size_t blocks = 0;
        std::array<std::size_t, kept_block_sizes> block_sizes{};
        std::size_t longest_run = 0;
        std::array<bool, max_secret_bytes> covered{};
    };
    // Sized before the watch starts and never resized during it: the search must not allocate.
    std::vector<Watched> watched;
};

namespace {

// The scan of this thread, if one is on. A replaced free has no other way to reach it.
thread_local ReleasedBlockScan::State* watching = nullptr;

// Marks every run of at least min_run_bytes of `secret` that the block holds; true when any.
bool search_block(ReleasedBlockScan::State::Watched& secret, const unsigned char* block,
                  std::size_t size) {
    const auto* wanted = reinterpret_cast<const unsigned char*>(secret.text.data());
    const std::size_t length = secret.text.size();
    const unsigned char* end = block + size;
    bool held = false;
    for (std::size_t start = 0; start + min_run_bytes <= length; ++start) {
        const unsigned char* from = block;
        while (from < end) {
            const void* hit =
                memmem(from, static_cast<std::size_t>(end - from), wanted + start, min_run_bytes);
            if (hit == nullptr) break;
            const auto* at = static_cast<const unsigned char*>(hit);
            std::size_t run = min_run_bytes;
            while (start + run < length && at + run < end && at[run] == wanted[start + run]) ++run;
            std::fill_n(secret.covered.begin() + static_cast<std::ptrdiff_t>(start), run, true);
            secret.longest_run = std::max(secret.longest_run, run);
            held = true;
            from = at + 1;
        }
    }
    return held;
}

void note_release(const volatile void* address, std::size_t size) {
    ReleasedBlockScan::State* state = watching;
    if (state == nullptr || address == nullptr) return;
    watching = nullptr;  // whatever the search itself might release is not searched
    const auto* block = static_cast<const unsigned char*>(const_cast<const void*>(address));
    for (auto& secret : state->watched) {
        if (!search_block(secret, block, size)) continue;
        if (secret.blocks < kept_block_sizes) secret.block_sizes[secret.blocks] = size;
        ++secret.blocks;
    }
    watching = state;
}

}  // namespace

std::string SecretTrace::text() const {
    std::string out = name + ": " + std::to_string(blocks) + " freed blocks";
    if (!block_sizes.empty()) {
        out += " (";
        for (std::size_t i = 0; i < block_sizes.size(); ++i) {
            out += (i == 0 ? "" : ", ") + std::to_string(block_sizes[i]);
        }
        out += blocks > block_sizes.size() ? ", ... bytes)" : " bytes)";
    }
    out += ", " + std::to_string(bytes_found) + " of " + std::to_string(secret_bytes) +
           " bytes, longest run " + std::to_string(longest_run);
    return out;
}

ReleasedBlockScan::ReleasedBlockScan(std::vector<Secret> secrets) : state_(new State) {
    for (const Secret& secret : secrets) {
        if (secret.text.size() > max_secret_bytes) std::abort();
        state_->watched.push_back({.text = secret.text});
    }
    names_.reserve(secrets.size());
    for (Secret& secret : secrets) names_.push_back(std::move(secret.name));
    watching = state_;
}

ReleasedBlockScan::~ReleasedBlockScan() {
    if (watching == state_) watching = nullptr;
    delete state_;
}

std::vector<SecretTrace> ReleasedBlockScan::stop() {
    if (watching == state_) watching = nullptr;
    std::vector<SecretTrace> traces;
    for (std::size_t i = 0; i < state_->watched.size(); ++i) {
        const State::Watched& secret = state_->watched[i];
        SecretTrace trace;
        trace.name = names_[i];
        trace.secret_bytes = secret.text.size();
        trace.blocks = secret.blocks;
        trace.block_sizes.assign(
            secret.block_sizes.begin(),
            secret.block_sizes.begin() +
                static_cast<std::ptrdiff_t>(std::min(secret.blocks, kept_block_sizes)));
        trace.bytes_found = static_cast<std::size_t>(
            std::count(secret.covered.begin(), secret.covered.end(), true));
        trace.longest_run = secret.longest_run;
        traces.push_back(std::move(trace));
    }
    return traces;
}

}  // namespace velmor::freed_secrets

#if defined(VELMOR_WATCH_THROUGH_SANITIZER)

// The sanitizer owns free and operator delete; its hooks run before a block is taken back, while
// its bytes are still readable.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
int __sanitizer_get_ownership(const volatile void* address);
std::size_t __sanitizer_get_allocated_size(const volatile void* address);
}

namespace {

void on_allocation(const volatile void*, std::size_t) {}

void on_release(const volatile void* address) {
    if (address == nullptr || __sanitizer_get_ownership(address) == 0) return;
    velmor::freed_secrets::note_release(address, __sanitizer_get_allocated_size(address));
}

// Before main: the hooks take no block that was handed out earlier for granted.
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_allocation, on_release);

}  // namespace

#else

// Without the sanitizer: glibc's own entry points do the work, the replacements watch. realloc
// always moves, so that the block it gives up is released here, where it is seen.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
}

extern "C" void free(void* block) {
    if (block == nullptr) return;
    velmor::freed_secrets::note_release(block, malloc_usable_size(block));
    __libc_free(block);
}

extern "C" void* realloc(void* block, std::size_t size) {
    if (block == nullptr) return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    void* moved = __libc_malloc(size);
    if (moved == nullptr) return nullptr;
    memcpy(moved, block, std::min(size, malloc_usable_size(block)));
    free(block);
    return moved;
}

void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    free(block);
}

#endif
