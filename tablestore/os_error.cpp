/*
 * Folds errno values into a smaller set of engine codes, with UnknownOsError for any value not
 * listed.
 */
#include "tablestore/os_error.h"

#include <cerrno>

namespace lks::tablestore {

EngineErrorCode MapOsError(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return err::InvalidPath;
        case EMFILE:
        case ENFILE:
            return err::TooManyFiles;
        case EACCES:
        case EPERM:
        case EBUSY:
        // EAGAIN has this same value on Linux, so a share lock refused because another opener
        // holds the file comes out as access denied.
        case EWOULDBLOCK:
        case EISDIR:  // what opening a folder as a file reports elsewhere
            return err::AccessDenied;
        case EBADF:
            return err::InvalidFileHandle;
        case ENOMEM:
            return err::OutOfMemory;
        case ENODEV:
        case ENXIO:
            return err::DeviceAccessDenied;
        case EXDEV:
            return err::TableMoved;
        default:
            return err::UnknownOsError;
    }
}

}  // namespace lks::tablestore
