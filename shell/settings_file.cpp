/*
 * Opens the ini file afresh for each use and turns a change into one load, edit and save, logging
 * a failure under the caller's step name before passing it on.
 */
#include "shell/settings_file.h"

#include <exception>
#include <iostream>

namespace lks::shell {

void LogToStandardError(std::string_view message) {
    std::cerr << message << std::endl;
}

SettingsFile::SettingsFile(std::filesystem::path path, SettingsLog log)
    : path_(std::move(path)), log_(log ? std::move(log) : SettingsLog(LogToStandardError)) {}

platform::IniFile SettingsFile::Open() const {
    return platform::IniFile(path_);
}

void SettingsFile::Update(std::string_view step,
                          const std::function<void(platform::IniFile&)>& change) const {
    try {
        platform::IniFile ini(path_);
        // If change throws, Save is not reached.
        change(ini);
        ini.Save();
    } catch (const std::exception& error) {
        log_("Error in " + std::string(step) + ": " + error.what());
        throw;
    }
}

}  // namespace lks::shell
