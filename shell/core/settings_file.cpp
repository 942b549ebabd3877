#include "shell/core/settings_file.h"

#include "platform/file_lock.h"
#include "platform/posix_io.h"

#include <fcntl.h>

#include <exception>
#include <iostream>

namespace lks::shell {

namespace {

// Holds an exclusive lock on the settings file's folder, so that two running instances
// do not interleave their read-change-write cycles and lose each other's changes. Without
// the folder nothing is locked; the write then fails on its own.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& file) {
        const std::filesystem::path folder = file.parent_path();
        fd_ = platform::OpenFile(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_.IsOpen()) platform::LockFile(fd_.Get(), platform::LockKind::Exclusive);
    }

  private:
    platform::UniqueFd fd_;  // closing releases the lock
};

}  // namespace

void LogToStandardError(std::string_view message) {
    std::cerr << message << std::endl;
}

SettingsFile::SettingsFile(std::filesystem::path path, SettingsLog log)
    : path_(std::move(path)), log_(log ? std::move(log) : SettingsLog(LogToStandardError)) {}

platform::IniFile SettingsFile::Open() const {
    return platform::IniFile(path_, platform::IniFile::Access::OwnerOnly);
}

void SettingsFile::Update(std::string_view step,
                          const std::function<void(platform::IniFile&)>& change) const {
    try {
        const FolderLock lock(path_);
        platform::IniFile ini(path_, platform::IniFile::Access::OwnerOnly);
        change(ini);
        ini.Save();
    } catch (const std::exception& error) {
        log_("Error in " + std::string(step) + ": " + error.what());
        throw;
    }
}

}  // namespace lks::shell
