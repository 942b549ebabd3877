#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/ini_document.h"

namespace lks::platform {

// One INI file on disk, read when the object is made and written back whole, atomically,
// by Save(). Reads follow the private-profile rules: a missing section or key gives the
// default; a number that is not a valid decimal integer gives the default; text is cut
// to 2047 characters. Writes change the object until Save(), which the owner must call:
// nothing is written on destruction.
class IniFile {
  public:
    static constexpr size_t kMaxTextLength = 2047;

    // Who may read the file Save() writes: everyone the creation mode allows, or its owner
    // only (see WriteFileAtomicallyOwnerOnly).
    enum class Access { Shared, OwnerOnly };

    // A missing file reads as empty. A file that exists but cannot be read also reads as
    // empty, and Save() then refuses to replace it.
    explicit IniFile(std::filesystem::path path, Access access = Access::Shared);

    const std::filesystem::path& path() const noexcept { return path_; }
    const IniDocument& document() const noexcept { return document_; }
    bool modified() const noexcept { return modified_; }
    // The error that kept an existing file from being read, if any.
    std::error_code read_error() const noexcept { return read_error_; }

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // An integer: 0 is false, any other number true; anything else gives the fallback.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
    // Written as "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Writes the file when it was changed; throws FileWriteError and leaves the file as it
    // was on failure.
    void Save();

  private:
    std::filesystem::path path_;
    Access access_;
    IniDocument document_;
    std::error_code read_error_;
    bool modified_ = false;
};

// A whole decimal integer with an optional sign that fits 32 bits; nullopt otherwise.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

// The first `count` characters of UTF-8 text (a broken sequence counts byte by byte).
std::string_view FirstCharacters(std::string_view text, size_t count);

}  // namespace lks::platform
