#include "fax/fax_error.h"

#include <cerrno>
#include <cstring>

namespace lks::fax {

std::string FaxErrorText(int code) {
    switch (code) {
        case fax_code::kFileNotFound:
            return "File not found";
        case fax_code::kOutOfMemory:
            return "Insufficient memory";
        case fax_code::kReadBeyondEnd:
            return "Attempt to read beyond end of file";
        case fax_code::kDiskFull:
            return "Disk is full";
        case fax_code::kDeviceWriteError:
            return "Device write error";
        case fax_code::kBadArgument:
            return "Bad argument passed to function";
        case fax_code::kQuitMessage:
            return "Got quit message";
        case fax_code::kNotFxfFile:
            return "File is not an FXF file";
        case fax_code::kBitmapFailure:
            return "CreateBitmapIndirect API failure";
        case fax_code::kNoFile:
            return "No fax file loaded";
        case fax_code::kNoMark:
            return "No area marked";
        case fax_code::kFontResourceBad:
            return "FXFAX.FNT not found, or resource bad";
        case fax_code::kFontTooLarge:
            return "Font selected for enhanced text converter too large";
        default:
            break;
    }
    if (code < 0 && code > -4096)
        return "Error " + std::to_string(code) + ": " + std::strerror(-code);
    return "Error " + std::to_string(code);
}

int FaxCodeFromErrno(int error) {
    if (error == ENOENT) return fax_code::kFileNotFound;
    if (error == ENOSPC) return fax_code::kDiskFull;
    return error > 0 ? -error : fax_code::kDeviceWriteError;
}

EFaxError::EFaxError(int code) : std::runtime_error(FaxErrorText(code)), code_(code) {}

}  // namespace lks::fax
