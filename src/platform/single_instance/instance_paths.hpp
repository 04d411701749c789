// Where the single-instance lock and socket live: a private folder in the user's runtime folder,
// with names derived from the application identifier.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velmor::single_instance {

// The longest socket path the kernel takes (sun_path holds 108 bytes with the final NUL).
inline constexpr std::size_t max_socket_path = 107;

struct InstancePaths {
    std::string folder;     // <runtime>/<identifier>-sic
    std::string lock_file;  // <folder>/<identifier>-sim
    std::string socket;     // <folder>/<identifier>-siw
};

// Any thread. $XDG_RUNTIME_DIR when it is set to an absolute path, otherwise GLib's choice of the
// user's runtime folder.
std::string user_runtime_dir();

// Any thread. Derives the three paths; fails when the socket path is longer than
// max_socket_path bytes (the socket layer would cut it silently) or the identifier is not a
// plain name.
std::expected<InstancePaths, std::string> instance_paths(std::string_view identifier,
                                                         std::string_view runtime_dir);

// Any thread. Creates `folder` with mode 0700, or checks an existing one: it must be a real folder
// (no symbolic link) owned by this user; access for others is taken away.
std::expected<void, std::string> ensure_private_folder(const std::string& folder);

}  // namespace velmor::single_instance
