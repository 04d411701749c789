// Deriving and preparing the single-instance paths.
#include "platform/single_instance/instance_paths.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velmor::single_instance {

std::string user_runtime_dir() {
    const char* configured = std::getenv("XDG_RUNTIME_DIR");
    // Only a leading slash is checked, so an empty or relative value such as "run" falls through
    // to GLib's choice.
    if (configured != nullptr && configured[0] == '/') return configured;
    return g_get_user_runtime_dir();
}

std::expected<InstancePaths, std::string> instance_paths(std::string_view identifier,
                                                         std::string_view runtime_dir) {
    // A slash would put the derived folder somewhere other than directly inside the runtime
    // folder, so names with one are refused.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
        return std::unexpected("single instance: \"" + std::string(identifier) +
                               "\" is not a usable identifier");
    }
    std::string base(runtime_dir);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string name(identifier);
    InstancePaths paths;
    paths.folder = base + "/" + name + "-sic";
    paths.lock_file = paths.folder + "/" + name + "-sim";
    paths.socket = paths.folder + "/" + name + "-siw";
    // The socket is about 2 × identifier + 10 bytes longer than the base. With the 14-byte
    // "/run/user/1000", a 40-byte identifier gives 104 bytes and passes, and a 42-byte one gives
    // 108 and fails.
    if (paths.socket.size() > max_socket_path) {
        return std::unexpected("single instance: the socket path " + paths.socket + " has " +
                               std::to_string(paths.socket.size()) + " bytes, at most " +
                               std::to_string(max_socket_path) + " are possible");
    }
    return paths;
}

std::expected<void, std::string> ensure_private_folder(const std::string& folder) {
    // The runtime folder normally exists; GLib's fallback for it may not exist yet.
    gchar* parent = g_path_get_dirname(folder.c_str());
    const int made_parent = g_mkdir_with_parents(parent, 0700);
    // errno is saved at once, since building the string and calling g_free may change it before it
    // is reported.
    const int parent_errno = errno;
    std::string parent_path(parent);
    g_free(parent);
    if (made_parent != 0) {
        return std::unexpected("single instance: cannot create " + parent_path + ": " +
                               g_strerror(parent_errno));
    }
    // EEXIST is accepted here because the existing entry, which may be a file or a link, is judged
    // by the checks below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected("single instance: cannot create " + folder + ": " +
                               g_strerror(errno));
    }
    struct stat info {};
    // lstat reports a symbolic link as itself, so a link at this path fails the S_ISDIR test
    // instead of its target being checked.
    if (lstat(folder.c_str(), &info) != 0) {
        return std::unexpected("single instance: cannot inspect " + folder + ": " +
                               g_strerror(errno));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        return std::unexpected("single instance: " + folder +
                               " is not a folder owned by this user");
    }
    // Only the permission bits are compared, so 0755 is tightened to 0700, while set-id and sticky
    // bits alone never trigger chmod.
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected("single instance: cannot make " + folder +
                               " private: " + g_strerror(errno));
    }
    return {};
}

}  // namespace velmor::single_instance
