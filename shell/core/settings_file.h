#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace lks::shell {

// Where failures of settings writes are reported.
using SettingsLog = std::function<void(std::string_view message)>;

// Writes the message and a line end to standard error.
void LogToStandardError(std::string_view message);

// The settings file "Larkspur.INI". It is read afresh for every access and written back
// whole, atomically, after every change; nothing keeps it open between accesses. It may hold
// the master password's hash, so only its owner may read it.
class SettingsFile : public platform::SettingsStore {
  public:
    explicit SettingsFile(std::filesystem::path path, SettingsLog log = LogToStandardError);

    const std::filesystem::path& path() const noexcept { return path_; }

    // The file as it is now, for reading.
    platform::IniFile Open() const override;

    // Reads the file, lets `change` write to it and saves it. On any failure the file
    // keeps its previous contents, "Error in " + step + ": " + the reason is logged, and
    // the exception goes on to the caller.
    void Update(std::string_view step,
                const std::function<void(platform::IniFile&)>& change) const override;

    // Reports a problem where failed writes are reported.
    void Log(std::string_view message) const { log_(message); }

  private:
    std::filesystem::path path_;
    SettingsLog log_;
};

}  // namespace lks::shell
