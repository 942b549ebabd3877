#pragma once

// Small pieces of libzip handling that every zip archive of the program shares: the library
// itself (loaded when an archive is first made or read), the owned archive handle, opening
// with a readable failure, and reading entries safely.

#include <zip.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/shared_library.h"

namespace lks::exchange {

// A zip archive that cannot be written or read; the message says which and why.
class ZipBackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The functions of libzip the program and its tests use.
class ZipFunctions {
    platform::SharedLibrary library_{"libzip.so.4", "The zip library libzip"};

  public:
    LKS_LIBRARY_MEMBER(library_, zip_open);
    LKS_LIBRARY_MEMBER(library_, zip_close);
    LKS_LIBRARY_MEMBER(library_, zip_discard);
    LKS_LIBRARY_MEMBER(library_, zip_strerror);
    LKS_LIBRARY_MEMBER(library_, zip_error_init);
    LKS_LIBRARY_MEMBER(library_, zip_error_init_with_code);
    LKS_LIBRARY_MEMBER(library_, zip_error_set);
    LKS_LIBRARY_MEMBER(library_, zip_error_strerror);
    LKS_LIBRARY_MEMBER(library_, zip_error_to_data);
    LKS_LIBRARY_MEMBER(library_, zip_error_fini);
    LKS_LIBRARY_MEMBER(library_, zip_get_archive_comment);
    LKS_LIBRARY_MEMBER(library_, zip_set_archive_comment);
    LKS_LIBRARY_MEMBER(library_, zip_get_num_entries);
    LKS_LIBRARY_MEMBER(library_, zip_get_name);
    LKS_LIBRARY_MEMBER(library_, zip_stat_init);
    LKS_LIBRARY_MEMBER(library_, zip_stat_index);
    LKS_LIBRARY_MEMBER(library_, zip_fopen_index);
    LKS_LIBRARY_MEMBER(library_, zip_fread);
    LKS_LIBRARY_MEMBER(library_, zip_fclose);
    LKS_LIBRARY_MEMBER(library_, zip_file_add);
    LKS_LIBRARY_MEMBER(library_, zip_file_get_external_attributes);
    LKS_LIBRARY_MEMBER(library_, zip_file_set_external_attributes);
    LKS_LIBRARY_MEMBER(library_, zip_set_file_compression);
    LKS_LIBRARY_MEMBER(library_, zip_source_buffer);
    LKS_LIBRARY_MEMBER(library_, zip_source_file);
    LKS_LIBRARY_MEMBER(library_, zip_source_function);
    LKS_LIBRARY_MEMBER(library_, zip_source_free);
    LKS_LIBRARY_MEMBER(library_, zip_source_make_command_bitmap);
    LKS_LIBRARY_MEMBER(library_, zip_register_progress_callback_with_state);
    LKS_LIBRARY_MEMBER(library_, zip_register_cancel_callback_with_state);
};

// libzip, loaded on first use; throws ZipBackupError saying why when it cannot be.
const ZipFunctions& Zip();

struct ZipArchiveCloser {
    void operator()(zip_t* archive) const { Zip().zip_discard(archive); }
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
// As above, for an archive written at `path` to be put in place as `shown`, the name its
// message gives.
void CloseZipArchive(ZipArchive archive, const std::string& path, const std::string& shown);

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
