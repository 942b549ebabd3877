#pragma once

// The small configuration stores of the address data: files of fixed-size records without a
// header, read whole and rewritten whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

// The little-endian 32-bit integer of a record at `at`, and writing one there.
std::int32_t ReadInt32LE(std::string_view record, std::size_t at);
void WriteInt32LE(std::string& record, std::size_t at, std::int32_t value);

// A store that could be opened but not read.
class ConfigStoreReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file's bytes (found without regard to the case of its name); nothing when it cannot
// be opened. Raises ConfigStoreReadError when reading fails.
std::optional<std::string> ReadConfigStore(const std::filesystem::path& file);

// Replaces the file atomically. When it cannot be made, shows "can't make " + the file name
// and returns false; the old file is left as it was.
bool WriteConfigStore(const std::filesystem::path& file, std::string_view bytes,
                      platform::Dialogs& dialogs);

// Before a store that did not load is written over: keeps the file aside under its name +
// ".bad" (".bad1"...). When it cannot be moved, shows "can't make " + the file name and
// returns false; the file must then not be written.
bool SetDamagedConfigStoreAside(const std::filesystem::path& file, platform::Dialogs& dialogs);

}  // namespace lks::addresses
