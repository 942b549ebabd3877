#include "addresses/config_store_file.h"

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/posix_io.h"

#include <fcntl.h>

namespace lks::addresses {

std::optional<std::string> ReadConfigStore(const std::filesystem::path& file) {
    const platform::UniqueFd fd = platform::OpenFile(platform::ResolveFileCase(file), O_RDONLY);
    if (!fd.IsOpen()) return std::nullopt;
    std::optional<std::string> bytes = platform::ReadToEnd(fd.Get());
    if (!bytes) throw ConfigStoreReadError("Read error on " + file.string());
    return bytes;
}

bool WriteConfigStore(const std::filesystem::path& file, std::string_view bytes,
                      platform::Dialogs& dialogs) {
    try {
        platform::WriteFileAtomically(platform::ResolveFileCase(file), bytes);
        return true;
    } catch (const platform::FileWriteError&) {
        dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "can't make " + file.string()});
        return false;
    }
}

}  // namespace lks::addresses
