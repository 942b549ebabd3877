/*
 * Turns result codes into readable text and errno values into result codes. FaxCodeFromErrno feeds
 * failed I/O calls into the one range of negative codes, FaxErrorText gives such a code its words,
 * and EFaxError carries both the number and the words up the stack.
 */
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
        case fax_code::kPortNotAssigned:
            return "ComPort component not assigned";
        case fax_code::kOutputBufferTooSmall:
            return "Output buffer too small for block";
        case fax_code::kNoTriggerSlots:
            return "No more trigger slots";
        case fax_code::kCancelRequested:
            return "Cancel requested";
        case fax_code::kFatalTimeOut:
            return "Fatal time out";
        case fax_code::kNoFileName:
            return "No filename specified in protocol receive";
        case fax_code::kFileRejected:
            return "File was rejected";
        case fax_code::kIncompatible:
            return "Fax incompatible with remote fax";
        case fax_code::kBadResponse:
            return "Bad response from modem";
        case fax_code::kFailedToTrain:
            return "Modems failed to train";
        case fax_code::kInitFailed:
            return "Error while initializing modem";
        case fax_code::kBusy:
            return "Called fax number was busy";
        case fax_code::kVoiceAnswer:
            return "Called fax number answered with voice";
        case fax_code::kIncomingDataCall:
            return "Incoming data call";
        case fax_code::kNoDialTone:
            return "No dial tone";
        case fax_code::kNoConnect:
            return "Failed to connect to remote fax";
        case fax_code::kMidSessionFailure:
            return "Fax failed in mid-session";
        case fax_code::kPageEndFailure:
            return "Fax failed at page end";
        case fax_code::kNoAnswer:
            return "Remote fax did not answer";
        case fax_code::kReceiveLimit:
            return "Received fax is over the page or size limit";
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
    // Codes without a fixed text reach this point. From -4095 to -1 they are taken as negated
    // errno numbers, so on Linux -13 becomes "Error -13: Permission denied", while 0, positive
    // codes and an unnamed -5000 give the number alone. The named codes inside that range, such as
    // -2 or -101, were already matched above.
    if (code < 0 && code > -4096)
        return "Error " + std::to_string(code) + ": " + std::strerror(-code);
    return "Error " + std::to_string(code);
}

// The result is negative for any input, so a caller can test it as a failure even when errno was
// 0: that case falls to kDeviceWriteError. ENOSPC gives -101, not its own negated number, and
// EACCES (13) gives -13.
int FaxCodeFromErrno(int error) {
    if (error == ENOENT) return fax_code::kFileNotFound;
    if (error == ENOSPC) return fax_code::kDiskFull;
    return error > 0 ? -error : fax_code::kDeviceWriteError;
}

// The text is composed once, while the base class is built, so what() stays fixed and Code() keeps
// the number for callers that branch on it.
EFaxError::EFaxError(int code) : std::runtime_error(FaxErrorText(code)), code_(code) {}

}  // namespace lks::fax
