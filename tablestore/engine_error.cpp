/*
 * Turns numeric engine codes into exceptions whose text names the table, field or index concerned.
 * SignalEngineError stores the code and names in a per-thread state and throws; the exception's
 * constructor then builds its message from that state and a list of text templates.
 * RaiseEngineError throws with the state as it stands. The state outlives the exception, until the
 * next signal or ClearEngineError on the same thread, and the getters read it from there.
 */
#include "tablestore/engine_error.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace lks::tablestore {
namespace {

// Which name of the error state fills a "%s" place.
enum class Slot : std::uint8_t { None, Table, Second, Third, Fourth };

// One code's message template. The slots are listed per text because the word order differs: 9729
// names the index before the table, so it lists Third, then Table. Slots left out are zero, which
// is None, so a text with one place needs just one entry.
struct CodeText {
    EngineErrorCode code;
    std::string_view text;
    std::array<Slot, 3> slots;  // in order of the places; None ends the list
};

using enum Slot;

// clang-format off
const std::array kCodeTexts = {
    CodeText{8705, "Beginning of file encountered in table '%s'", {Table}},
    CodeText{8706, "End of file encountered in table '%s'", {Table}},
    CodeText{8708, "Record has been changed or deleted by another user, session, or table cursor in table '%s'", {Table}},
    CodeText{8709, "No current record in table '%s'", {Table}},
    CodeText{8710, "Record not found in table '%s'", {Table}},
    CodeText{8711, "End of blob data in table '%s' reached prematurely", {Table}},
    CodeText{8961, "Header information corrupt in table '%s'", {Table}},
    CodeText{8962, "Data record buffers corrupt in table '%s'", {Table}},
    CodeText{8963, "BLOB block buffers corrupt in table '%s'", {Table}},
    CodeText{8965, "Index page buffers corrupt in table '%s'", {Table}},
    CodeText{9217, "Error reading from table '%s'", {Table}},
    CodeText{9218, "Error writing to table '%s'", {Table}},
    CodeText{9220, "Cannot delete table '%s'", {Table}},
    CodeText{9221, "Error accessing header information for table '%s'", {Table}},
    CodeText{9477, "Maximum record size exceeded in table '%s'", {Table}},
    CodeText{9479, "The table '%s' is full and cannot contain any more data", {Table}},
    CodeText{9482, "Too many filters defined for table '%s'", {Table}},
    CodeText{9487, "Maximum or minimum limits on number of indexes or fields in an index exceeded in table '%s'", {Table}},
    CodeText{9492, "Maximum or minimum limits on number of fields, auto-increment field value, or field size exceeded in table '%s'", {Table}},
    CodeText{9494, "Too many blobs opened in table '%s'", {Table}},
    CodeText{9498, "Too many blob fields or invalid blob block size specified for table '%s'", {Table}},
    CodeText{9729, "Duplicate key found in index '%s' of table '%s'", {Third, Table}},
    CodeText{9730, "The value for the field '%s' in table '%s' is below the minimum allowable value", {Second, Table}},
    CodeText{9731, "The value for the field '%s' in table '%s' is above the maximum allowable value", {Second, Table}},
    CodeText{9732, "A value must be provided for the field '%s' in table '%s'", {Second, Table}},
    CodeText{9985, "Invalid field number or name '%s' specified for table '%s'", {Second, Table}},
    CodeText{9993, "A primary index is already defined for table '%s' and cannot be added again", {Table}},
    CodeText{9998, "Invalid blob offset into table '%s' specified", {Table}},
    CodeText{10000, "Invalid field definition specified for the field '%s' in table '%s'", {Second, Table}},
    CodeText{10006, "Invalid default, min or max validity check, or expression specified for '%s' in table '%s'", {Second, Table}},
    CodeText{10010, "The secondary index name is missing or not specified for table '%s'", {Table}},
    CodeText{10015, "Password provided for table '%s' is invalid", {Table}},
    CodeText{10022, "Invalid secondary index name '%s' specified for table '%s'", {Third, Table}},
    CodeText{10023, "Invalid field number '%s' specified in index '%s' for table '%s'", {Second, Third, Table}},
    CodeText{10026, "Invalid key size specified in index '%s' for table '%s'", {Third, Table}},
    CodeText{10027, "The secondary index '%s' already exists for table '%s'", {Third, Table}},
    CodeText{10029, "Invalid blob length in table '%s'", {Table}},
    CodeText{10030, "Invalid blob handle for table '%s' specified", {Table}},
    CodeText{10031, "table '%s' is already in use", {Table}},
    CodeText{10038, "Invalid or duplicate field name '%s' specified for table '%s'", {Second, Table}},
    CodeText{10050, "Invalid filter handle specified for table '%s'", {Table}},
    CodeText{10051, "Filter error for table '%s' - %s", {Table, Fourth}},
    CodeText{10055, "The primary index cannot be removed from table '%s'", {Table}},
    CodeText{10241, "The table '%s' is already locked by another user", {Table}},
    CodeText{10242, "Cannot unlock table or record in table '%s'", {Table}},
    CodeText{10249, "General lock failure with table '%s'", {Table}},
    CodeText{10253, "table '%s' must be opened exclusively", {Table}},
    CodeText{10258, "Record in table '%s' is in use by another user", {Table}},
    CodeText{10498, "Insufficient rights to table '%s', a password is required", {Table}},
    CodeText{10753, "Invalid blob field '%s' specified for table '%s'", {Second, Table}},
    CodeText{10758, "Engine not initialized", {}},
    CodeText{11010, "Invalid path or file name for table '%s'", {Table}},
    CodeText{11012, "Too many files open while attempting to open table '%s'", {Table}},
    CodeText{11013, "Access denied to table '%s'", {Table}},
    CodeText{11014, "Invalid file handle for table '%s'", {Table}},
    CodeText{11016, "There is insufficient operating system memory available for the current operation", {}},
    CodeText{11017, "Invalid length for in-memory table '%s'", {Table}},
    CodeText{11023, "Access denied to logical operating system device for table '%s'", {Table}},
    CodeText{11025, "table '%s' has been moved", {Table}},
    CodeText{11047, "An unknown operating system error occurred with table '%s'", {Table}},
    CodeText{11949, "SQL error - %s", {Fourth}},
    CodeText{12035, "table '%s' is not the correct version", {Table}},
    CodeText{12292, "Invalid field type specified for index '%s' in table '%s'", {Third, Table}},
    CodeText{13060, "The table '%s' already exists", {Table}},
    CodeText{15878, "The language driver for table '%s' is not available or installed", {Table}},
};
// clang-format on

const CodeText kUnknownCode{0, "Unknown error occurred with table '%S'", {Table}};

// Kept per thread, so that two threads failing at once never mix their names.
struct ErrorState {
    EngineErrorCode code = 0;
    std::string tableName;
    std::string secondName;
    std::string thirdName;
    std::string fourthText;
};

// An error signalled on one thread is invisible to the getters on another, which there answer from
// that thread's own state.
thread_local ErrorState tState;

// Cuts a name to the length limit, counted in bytes; a shorter or empty text passes unchanged.
std::string Bounded(std::string_view text) {
    return std::string(text.substr(0, kMaxEngineNameLength));
}

// Searches from the front, so the list needs no particular order. An unlisted code gets the
// unknown-error text, which means every code has a message. The reference points at static data
// and stays valid.
const CodeText& FindCodeText(EngineErrorCode code) {
    const auto* found = std::find_if(kCodeTexts.begin(), kCodeTexts.end(),
                                     [code](const CodeText& entry) { return entry.code == code; });
    return found == kCodeTexts.end() ? kUnknownCode : *found;
}

const std::string& NameOf(Slot slot) {
    switch (slot) {
        case Table:
            return tState.tableName;
        case Second:
            return tState.secondName;
        case Third:
            return tState.thirdName;
        case Fourth:
        // None shares the answer of Fourth only to complete the switch; GetEngineErrorMessage
        // stops before it reaches a None.
        case None:
            break;
    }
    return tState.fourthText;
}

}  // namespace

// The names are read from the thread's state during construction, so they must be stored before
// the throw. With table ORDERS and index ByDate stored, code 9729 gives "Table Engine Error # 9729
// Duplicate key found in index 'ByDate' of table 'ORDERS'".
ELksEngineError::ELksEngineError(EngineErrorCode code, std::source_location where)
    : dataset::EDatabaseError(
          "Table Engine Error # " + std::to_string(code) + " " + GetEngineErrorMessage(code),
          where) {
    // The list entry carries the bare message, without the prefix and number that the exception's
    // own text starts with.
    errors_.push_back(TLksError{code, GetEngineErrorMessage(code)});
}

// Replaces the whole error state before throwing, so a name the caller leaves empty shows as empty
// and not as one from an earlier error. The views passed in must not point into this thread's
// state, because it is cleared before they are copied.
void SignalEngineError(EngineErrorCode code, std::string_view tableName,
                       std::string_view secondName, std::string_view thirdName,
                       std::string_view fourthText, std::source_location where) {
    ClearEngineError();
    tState.code = code;
    tState.tableName = Bounded(tableName);
    tState.secondName = Bounded(secondName);
    tState.thirdName = Bounded(thirdName);
    tState.fourthText = Bounded(fourthText);
    RaiseEngineError(code, where);
}

// Leaves the error state untouched: the message takes the names already stored, and
// GetEngineErrorCode keeps answering with the last signalled code.
void RaiseEngineError(EngineErrorCode code, std::source_location where) {
    throw ELksEngineError(code, where);
}

// Code 0 means success and is the only value that returns; any other throws with the names
// currently stored.
int CheckEngineResult(EngineErrorCode code) {
    if (code != 0) RaiseEngineError(code);
    return 0;
}

// For results that carry an error as a negated code: -9217 signals code 9217 for the table, while
// zero and positive results come back unchanged.
int CheckNegatedResult(int result, std::string_view tableName) {
    if (result < 0) SignalEngineError(static_cast<EngineErrorCode>(-result), tableName);
    return result;
}

// Assigning a fresh state empties the names along with the code, which goes back to 0.
void ClearEngineError() {
    tState = ErrorState{};
}

EngineErrorCode GetEngineErrorCode() {
    return tState.code;
}

// The numbering differs from the order of the state's fields: 0 is the second name, 1 the table
// and 2 the third. The fourth text has no number, and other values give an empty string. The
// result is a copy, so it survives a later clear.
std::string GetEngineErrorName(int which) {
    switch (which) {
        case 0:
            return tState.secondName;
        case 1:
            return tState.tableName;
        case 2:
            return tState.thirdName;
        default:
            return {};
    }
}

// Fills the template in one pass, taking the next slot at each place. Names are appended without
// being scanned, so a "%s" inside a table name stays as it is. The names come from the current
// thread's state, whatever code is asked for.
std::string GetEngineErrorMessage(EngineErrorCode code) {
    const CodeText& entry = FindCodeText(code);
    std::string message;
    auto slot = entry.slots.begin();
    // The used slots end at the first None, or at the end of the array when all three are taken,
    // as for code 10023.
    const auto slotsEnd = std::find(entry.slots.begin(), entry.slots.end(), None);
    for (std::size_t i = 0; i < entry.text.size(); ++i) {
        const char c = entry.text[i];
        // The length test keeps a percent sign at the very end from reading past the text. The
        // capital letter counts too because the unknown-error text uses it.
        const bool place = c == '%' && i + 1 < entry.text.size() &&
                           (entry.text[i + 1] == 's' || entry.text[i + 1] == 'S');
        // Once the slots run out, a further place is copied literally and no name is read past the
        // list.
        if (place && slot != slotsEnd) {
            message += NameOf(*slot++);
            // Skips the letter after the percent sign; the loop's own step moves past the sign.
            ++i;
        } else {
            message += c;
        }
    }
    // The limit applies after the names are filled in, since several long names together can
    // exceed it even though each was bounded.
    if (message.size() > kMaxEngineMessageLength) message.resize(kMaxEngineMessageLength);
    return message;
}

}  // namespace lks::tablestore
