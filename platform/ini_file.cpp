#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "platform/atomic_file.h"
#include "platform/posix_io.h"

namespace lks::platform {

namespace {

// The file's bytes; nullopt with `error` clear when it does not exist.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::error_code& error) {
    const UniqueFd fd = OpenFile(path, O_RDONLY | O_CLOEXEC);
    if (!fd.IsOpen()) {
        if (errno != ENOENT) error = {errno, std::generic_category()};
        return std::nullopt;
    }
    std::optional<std::string> bytes = ReadToEnd(fd.Get());
    if (!bytes) error = {errno, std::generic_category()};
    return bytes;
}

// Whether replacing the file with `text` would leave it exactly as it is: the same bytes, a
// mode the replacement keeps (the owner-only write narrows a wider one) and a file that may be
// written (a read-only file makes the write fail).
bool RewriteChangesNothing(const std::filesystem::path& path, std::string_view text,
                           IniFile::Access access) {
    const UniqueFd fd = OpenFile(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const bool writable = (status.st_mode & S_IWUSR) != 0;
    const bool modeKept = access == IniFile::Access::Shared || (status.st_mode & 077) == 0;
    if (!writable || !modeKept || static_cast<std::uintmax_t>(status.st_size) != text.size())
        return false;
    const std::optional<std::string> bytes = ReadToEnd(fd.Get());
    return bytes && *bytes == text;
}

}  // namespace

std::string_view FirstCharacters(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t characters = 0; at < text.size() && characters < count; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

IniFile::IniFile(std::filesystem::path path, Access access)
    : path_(std::move(path)), access_(access) {
    if (auto bytes = ReadWholeFile(path_, read_error_)) document_ = IniDocument::Parse(*bytes);
}

bool IniFile::HasSection(std::string_view section) const {
    return document_.HasSection(section);
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
    return document_.Find(section, key).has_value();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const auto value = document_.Find(section, key);
    return std::string(
        FirstCharacters(value ? std::string_view(*value) : fallback, kMaxTextLength));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
    const auto value = document_.Find(section, key);
    if (!value) return fallback;
    return ParseIniInteger(*value).value_or(fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    document_.Set(section, key, value);
    modified_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::Save() {
    if (!modified_) return;
    // Never replace a file whose contents were not read: they would be lost.
    if (read_error_) throw FileWriteError(path_, read_error_, "read");
    const std::string text = document_.Serialize();
    // Values written over with what they were: the file stays as it is, with no rewrite and
    // no sync.
    if (!RewriteChangesNothing(path_, text, access_)) {
        if (access_ == Access::OwnerOnly)
            WriteFileAtomicallyOwnerOnly(path_, text);
        else
            WriteFileAtomically(path_, text);
    }
    modified_ = false;
}

}  // namespace lks::platform
