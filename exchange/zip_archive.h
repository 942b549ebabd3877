#pragma once

// Small pieces of libzip handling that every zip archive of the program shares: the owned
// archive handle, opening with a readable failure, and reading entries safely.

#include <zip.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace lks::exchange {

// A zip archive that cannot be written or read; the message says which and why.
class ZipBackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ZipArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
// An open archive; dropping it discards every change not yet written by zip_close.
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

// libzip's reason for the archive's last failure.
std::string ZipErrorText(zip_t* archive);

// Opens the archive with zip_open's flags; throws ZipBackupError naming the path and why.
ZipArchive OpenZipArchive(const std::string& path, int flags);

// Writes the archive and closes it (the handle is released either way); throws
// ZipBackupError naming the path and why.
void CloseZipArchive(ZipArchive archive, const std::string& path);

// The archive's comment; empty when it has none.
std::string ZipArchiveComment(zip_t* archive);

// Whether the entry is a plain file by the attributes it was stored with: not a link, a
// device, a pipe or a folder.
bool IsRegularEntry(zip_t* archive, zip_uint64_t index);

// Whether an entry's name may be unpacked under a folder: relative, with no ".." part and
// no backslash or drive letter that another system would take as a folder.
bool IsSafeEntryName(const std::string& name);

// The whole content of the entry of that size, read through libzip's CRC check; nothing
// when the entry is damaged or cannot be read.
std::optional<std::string> ReadWholeEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size);

}  // namespace lks::exchange
