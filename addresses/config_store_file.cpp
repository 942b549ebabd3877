/*
 * Moves configuration stores between disk and memory as whole byte strings, and converts the
 * 32-bit integers inside their records. A store that cannot be opened gives an empty result, while
 * one that opens but cannot be read raises an exception, so callers can tell the two apart.
 */
#include "addresses/config_store_file.h"

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/file_move.h"
#include "platform/posix_io.h"

#include <fcntl.h>

namespace lks::addresses {

std::int32_t ReadInt32LE(std::string_view record, std::size_t at) {
    // Works from the highest byte down: the bytes 2C 01 00 00 give 0, 0, 1 and then 1 * 256 + 44 =
    // 300. The record must reach at least to at + 3, because the index is not checked.
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(record[at + i]);
    return static_cast<std::int32_t>(value);
}

void WriteInt32LE(std::string& record, std::size_t at, std::int32_t value) {
    // Shifting the unsigned form keeps the bit pattern of negative numbers: -2 is stored as FE FF
    // FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        record[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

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
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(file), bytes);
        return true;
    } catch (const platform::FileWriteError&) {
        dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "can't make " + file.string()});
        return false;
    }
}

bool SetDamagedConfigStoreAside(const std::filesystem::path& file, platform::Dialogs& dialogs) {
    if (platform::SetDamagedFileAside(file)) return true;
    dialogs.ShowMessage(
        {platform::MessageKind::Error, platform::Buttons::Ok, "can't make " + file.string()});
    return false;
}

}  // namespace lks::addresses
