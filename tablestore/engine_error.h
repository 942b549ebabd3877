#pragma once

// The table engine's one failure report: a 16-bit code, up to four names kept
// in the engine error state, and the exception ELksEngineError whose message is
// "Table Engine Error # " + code + " " + the code's text with the names filled in.

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset_error.h"

namespace lks::tablestore {

using EngineErrorCode = std::uint16_t;

// Every code the engine raises. Routines that answer result codes instead of
// raising (file list, directories) answer these negated.
namespace err {
// 0x22: positioning and records
inline constexpr EngineErrorCode BeginningOfFile = 8705;
inline constexpr EngineErrorCode EndOfFile = 8706;
inline constexpr EngineErrorCode RecordChanged = 8708;
inline constexpr EngineErrorCode NoCurrentRecord = 8709;
inline constexpr EngineErrorCode RecordNotFound = 8710;
inline constexpr EngineErrorCode EndOfBlob = 8711;
// 0x23: damaged files
inline constexpr EngineErrorCode HeaderCorrupt = 8961;
inline constexpr EngineErrorCode RecordBuffersCorrupt = 8962;
inline constexpr EngineErrorCode BlobBuffersCorrupt = 8963;
inline constexpr EngineErrorCode IndexBuffersCorrupt = 8965;
// 0x24: reading and writing
inline constexpr EngineErrorCode ReadError = 9217;
inline constexpr EngineErrorCode WriteError = 9218;
inline constexpr EngineErrorCode CannotDeleteTable = 9220;
inline constexpr EngineErrorCode HeaderAccessError = 9221;
// 0x25: capacity limits
inline constexpr EngineErrorCode RecordSizeExceeded = 9477;
inline constexpr EngineErrorCode TableFull = 9479;
inline constexpr EngineErrorCode TooManyFilters = 9482;
inline constexpr EngineErrorCode IndexLimits = 9487;
inline constexpr EngineErrorCode FieldLimits = 9492;
inline constexpr EngineErrorCode TooManyBlobsOpen = 9494;
inline constexpr EngineErrorCode BlobFieldsOrBlockSize = 9498;
// 0x26: validity checks and keys
inline constexpr EngineErrorCode DuplicateKey = 9729;
inline constexpr EngineErrorCode BelowMinimum = 9730;
inline constexpr EngineErrorCode AboveMaximum = 9731;
inline constexpr EngineErrorCode ValueRequired = 9732;
// 0x27: definitions, indexes and BLOB handles
inline constexpr EngineErrorCode InvalidField = 9985;
inline constexpr EngineErrorCode PrimaryIndexExists = 9993;
inline constexpr EngineErrorCode InvalidBlobOffset = 9998;
inline constexpr EngineErrorCode InvalidFieldDefinition = 10000;
inline constexpr EngineErrorCode InvalidCheck = 10006;
inline constexpr EngineErrorCode IndexNameMissing = 10010;
inline constexpr EngineErrorCode InvalidPassword = 10015;
inline constexpr EngineErrorCode InvalidIndexName = 10022;
inline constexpr EngineErrorCode InvalidIndexField = 10023;
inline constexpr EngineErrorCode InvalidKeySize = 10026;
inline constexpr EngineErrorCode IndexExists = 10027;
inline constexpr EngineErrorCode InvalidBlobLength = 10029;
inline constexpr EngineErrorCode InvalidBlobHandle = 10030;
inline constexpr EngineErrorCode TableInUse = 10031;
inline constexpr EngineErrorCode InvalidFieldName = 10038;
inline constexpr EngineErrorCode InvalidFilterHandle = 10050;
inline constexpr EngineErrorCode FilterError = 10051;
inline constexpr EngineErrorCode PrimaryIndexRequired = 10055;
// 0x28: locks
inline constexpr EngineErrorCode TableLocked = 10241;
inline constexpr EngineErrorCode CannotUnlock = 10242;
inline constexpr EngineErrorCode GeneralLockFailure = 10249;
inline constexpr EngineErrorCode NeedsExclusive = 10253;
inline constexpr EngineErrorCode RecordInUse = 10258;
// 0x29: rights
inline constexpr EngineErrorCode PasswordRequired = 10498;
// 0x2A: BLOB fields and engine state
inline constexpr EngineErrorCode InvalidBlobField = 10753;
inline constexpr EngineErrorCode EngineNotInitialized = 10758;
// 0x2B: operating system
inline constexpr EngineErrorCode InvalidPath = 11010;
inline constexpr EngineErrorCode TooManyFiles = 11012;
inline constexpr EngineErrorCode AccessDenied = 11013;
inline constexpr EngineErrorCode InvalidFileHandle = 11014;
inline constexpr EngineErrorCode OutOfMemory = 11016;
inline constexpr EngineErrorCode InvalidMemoryTableLength = 11017;
inline constexpr EngineErrorCode DeviceAccessDenied = 11023;
inline constexpr EngineErrorCode TableMoved = 11025;
inline constexpr EngineErrorCode UnknownOsError = 11047;
// Standing alone
inline constexpr EngineErrorCode SqlError = 11949;
inline constexpr EngineErrorCode WrongVersion = 12035;
inline constexpr EngineErrorCode InvalidIndexFieldType = 12292;
inline constexpr EngineErrorCode TableExists = 13060;
inline constexpr EngineErrorCode LanguageNotAvailable = 15878;
}  // namespace err

// Longest message text (without the "Table Engine Error # " prefix).
inline constexpr std::size_t kMaxEngineMessageLength = 254;
// Longest name kept in the error state.
inline constexpr std::size_t kMaxEngineNameLength = 255;

// One entry of an ELksEngineError's error list.
struct TLksError {
    std::int32_t code = 0;
    std::string message;
};

class ELksEngineError : public dataset::EDatabaseError {
  public:
    // Builds the message from the calling thread's error state.
    explicit ELksEngineError(EngineErrorCode code,
                             std::source_location where = std::source_location::current());

    // Code of item 0 of the error list: what callers tell failures apart by.
    std::int32_t Code() const { return errors_.front().code; }
    std::size_t ErrorCount() const { return errors_.size(); }
    const TLksError& GetError(std::size_t index) const { return errors_.at(index); }

  private:
    std::vector<TLksError> errors_;
};

// Clears the error state, stores the code and names, and raises ELksEngineError.
// Unused names are passed empty.
[[noreturn]] void SignalEngineError(EngineErrorCode code, std::string_view tableName = {},
                                    std::string_view secondName = {},
                                    std::string_view thirdName = {},
                                    std::string_view fourthText = {},
                                    std::source_location where = std::source_location::current());

// Raises ELksEngineError for the code with the names of the current error state.
[[noreturn]] void RaiseEngineError(EngineErrorCode code,
                                   std::source_location where = std::source_location::current());

// Raises for a nonzero code; answers 0 otherwise.
int CheckEngineResult(EngineErrorCode code);

// For routines that answer a handle or 0, or a negated engine code: raises the
// code with the table name when the result is negative, else answers the result.
int CheckNegatedResult(int result, std::string_view tableName);

void ClearEngineError();
EngineErrorCode GetEngineErrorCode();

// 0 the second name, 1 the table name, 2 the third name; anything else empty.
std::string GetEngineErrorName(int which);

// The code's text with its places filled from the error state, at most 254 characters.
std::string GetEngineErrorMessage(EngineErrorCode code);

}  // namespace lks::tablestore
