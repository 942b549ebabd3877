#pragma once

#include <filesystem>
#include <string_view>

namespace lks::platform {

// A new folder that only its owner can enter (mode 0700), made under `parent` with a unique
// name that starts with `prefix`, and removed with everything in it when the object goes.
// Throws std::filesystem::filesystem_error when the folder cannot be made.
class PrivateFolder {
  public:
    PrivateFolder(const std::filesystem::path& parent, std::string_view prefix);
    // Under the system's temporary folder ($TMPDIR, else /tmp).
    explicit PrivateFolder(std::string_view prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace lks::platform
