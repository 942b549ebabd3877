/*
 * Finds the default data folder by running the ordinary folder resolution with LARKSPUR_HOME
 * hidden and other variables passed through to env.
 */
#include "platform/data_folder_marker.h"

#include <optional>
#include <string_view>

namespace lks::platform {

std::string DefaultDataFolder(const Environment& env) {
    const Environment without_home = [&env](std::string_view name) -> std::optional<std::string> {
        if (name == "LARKSPUR_HOME") return std::nullopt;
        return env(name);
    };
    return ResolveProgramFolders(std::nullopt, without_home).data;
}

}  // namespace lks::platform
