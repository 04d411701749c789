// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes; the helper every test that writes files uses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmor::test_support {

class TempFolder {
  public:
    // `prefix` starts the folder's name (e.g. "velmor-db"); throws when no folder can be made.
    explicit TempFolder(std::string_view prefix = "velmor-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside the folder, as text.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace velmor::test_support
