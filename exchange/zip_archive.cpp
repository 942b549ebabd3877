/*
 * Wraps libzip for the archive code: the library is loaded on demand, open archives are owned
 * handles, and failures to open or write become ZipBackupError with libzip's own text. A bad entry
 * gives a plain false or an empty result instead.
 */
#include "exchange/zip_archive.h"

#include "platform/owner_only_file.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>

namespace lks::exchange {

const ZipFunctions& Zip() {
    try {
        // If the constructor throws, the static stays unset and the next call tries to load again.
        static const ZipFunctions functions;
        return functions;
    } catch (const platform::LibraryLoadError& error) {
        throw ZipBackupError(error.what());
    }
}

std::string ZipErrorText(zip_t* archive) {
    return Zip().zip_strerror(archive);
}

ZipArchive OpenZipArchive(const std::string& path, int flags) {
    const ZipFunctions& zip = Zip();
    int code = 0;
    zip_t* archive = zip.zip_open(path.c_str(), flags, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip.zip_error_init_with_code(&error, code);
        // The text belongs to the error object, so it is copied before zip_error_fini.
        const std::string text = zip.zip_error_strerror(&error);
        zip.zip_error_fini(&error);
        throw ZipBackupError("Cannot open " + path + ": " + text);
    }
    return ZipArchive(archive);
}

void CloseZipArchive(ZipArchive archive, const std::string& path) {
    CloseZipArchive(std::move(archive), path, path);
}

void CloseZipArchive(ZipArchive archive, const std::string& path, const std::string& shown) {
    // A failed zip_close leaves the archive open, so its error can still be read and the handle's
    // deleter discards it. A successful one has freed it, so the handle must let go without
    // discarding.
    if (Zip().zip_close(archive.get()) != 0)
        throw ZipBackupError("Cannot write " + shown + ": " + ZipErrorText(archive.get()));
    (void)archive.release();
    // libzip gives a new archive the umask's mode; it holds the user's data.
    platform::MakeFilePrivate(path);
}

std::string ZipArchiveComment(zip_t* archive) {
    int length = 0;
    const char* comment = Zip().zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
    return comment == nullptr ? std::string() : std::string(comment, static_cast<size_t>(length));
}

bool IsRegularEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (Zip().zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX) return true;
    // The Unix mode sits in the upper 16 bits: 0100600 passes, a link's 0120777 does not, and 0
    // means that no mode was stored.
    const mode_t mode = attributes >> 16;
    return mode == 0 || S_ISREG(mode);
}

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
        return false;
    std::string_view rest = name;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // Only a whole part counts: a/../b is refused at its second part, while a..b/c passes.
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

std::optional<std::string> ReadWholeEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size) {
    // libzip checks the CRC when the last byte has been read.
    zip_file_t* file = Zip().zip_fopen_index(archive, index, 0);
    if (file == nullptr) return std::nullopt;
    std::string contents(size, '\0');
    const zip_int64_t got = Zip().zip_fread(file, contents.data(), size);
    // One more byte must read as end of data, which shows that the entry is not longer than size.
    char probe = 0;
    bool intact = got == static_cast<zip_int64_t>(size) && Zip().zip_fread(file, &probe, 1) == 0;
    // The close stands first in the test so that it runs even after a failed read.
    intact = Zip().zip_fclose(file) == 0 && intact;
    if (!intact) return std::nullopt;
    return contents;
}

}  // namespace lks::exchange
