#pragma once

#include <functional>
#include <string_view>

#include "platform/ini_file.h"

namespace lks::platform {

// A settings file that is read afresh for every access and written back whole after every
// change, so that code below the program can keep its own sections in the program's file.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // The file as it is now, for reading.
    virtual IniFile Open() const = 0;

    // Reads the file, lets `change` write to it and saves it. On any failure the file keeps
    // its previous contents, the failure is logged and the exception goes on to the caller.
    virtual void Update(std::string_view step,
                        const std::function<void(IniFile&)>& change) const = 0;
};

}  // namespace lks::platform
