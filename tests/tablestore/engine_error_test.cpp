/*
 * Checks how an engine error code and up to four names become an exception and its text, and how
 * the last error is remembered. Most tests go through one helper that signals an error, catches
 * the exception and hands it back for inspection. Signalling also fills a per-thread state with
 * the code and the names, which later raises and message lookups read. That state outlives a test,
 * so the ones that look at it signal first to set it to known values.
 */
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace lks::tablestore {
namespace {

// Pairs a code with the full message expected for it, without the "Table Engine Error #" prefix
// that what() puts in front.
struct ExpectedText {
    EngineErrorCode code;
    const char* text;
};

// Every code with table PEOPLE.DAT, field LAST, index ByName and filter text "bad token".
// clang-format off
const ExpectedText kAllCodes[] = {
    {8705, "Beginning of file encountered in table 'PEOPLE.DAT'"},
    {8706, "End of file encountered in table 'PEOPLE.DAT'"},
    {8708, "Record has been changed or deleted by another user, session, or table cursor in table 'PEOPLE.DAT'"},
    {8709, "No current record in table 'PEOPLE.DAT'"},
    {8710, "Record not found in table 'PEOPLE.DAT'"},
    {8711, "End of blob data in table 'PEOPLE.DAT' reached prematurely"},
    {8961, "Header information corrupt in table 'PEOPLE.DAT'"},
    {8962, "Data record buffers corrupt in table 'PEOPLE.DAT'"},
    {8963, "BLOB block buffers corrupt in table 'PEOPLE.DAT'"},
    {8965, "Index page buffers corrupt in table 'PEOPLE.DAT'"},
    {9217, "Error reading from table 'PEOPLE.DAT'"},
    {9218, "Error writing to table 'PEOPLE.DAT'"},
    {9220, "Cannot delete table 'PEOPLE.DAT'"},
    {9221, "Error accessing header information for table 'PEOPLE.DAT'"},
    {9477, "Maximum record size exceeded in table 'PEOPLE.DAT'"},
    {9479, "The table 'PEOPLE.DAT' is full and cannot contain any more data"},
    {9482, "Too many filters defined for table 'PEOPLE.DAT'"},
    {9487, "Maximum or minimum limits on number of indexes or fields in an index exceeded in table 'PEOPLE.DAT'"},
    {9492, "Maximum or minimum limits on number of fields, auto-increment field value, or field size exceeded in table 'PEOPLE.DAT'"},
    {9494, "Too many blobs opened in table 'PEOPLE.DAT'"},
    {9498, "Too many blob fields or invalid blob block size specified for table 'PEOPLE.DAT'"},
    {9729, "Duplicate key found in index 'ByName' of table 'PEOPLE.DAT'"},
    {9730, "The value for the field 'LAST' in table 'PEOPLE.DAT' is below the minimum allowable value"},
    {9731, "The value for the field 'LAST' in table 'PEOPLE.DAT' is above the maximum allowable value"},
    {9732, "A value must be provided for the field 'LAST' in table 'PEOPLE.DAT'"},
    {9985, "Invalid field number or name 'LAST' specified for table 'PEOPLE.DAT'"},
    {9993, "A primary index is already defined for table 'PEOPLE.DAT' and cannot be added again"},
    {9998, "Invalid blob offset into table 'PEOPLE.DAT' specified"},
    {10000, "Invalid field definition specified for the field 'LAST' in table 'PEOPLE.DAT'"},
    {10006, "Invalid default, min or max validity check, or expression specified for 'LAST' in table 'PEOPLE.DAT'"},
    {10010, "The secondary index name is missing or not specified for table 'PEOPLE.DAT'"},
    {10015, "Password provided for table 'PEOPLE.DAT' is invalid"},
    {10022, "Invalid secondary index name 'ByName' specified for table 'PEOPLE.DAT'"},
    {10023, "Invalid field number 'LAST' specified in index 'ByName' for table 'PEOPLE.DAT'"},
    {10026, "Invalid key size specified in index 'ByName' for table 'PEOPLE.DAT'"},
    {10027, "The secondary index 'ByName' already exists for table 'PEOPLE.DAT'"},
    {10029, "Invalid blob length in table 'PEOPLE.DAT'"},
    {10030, "Invalid blob handle for table 'PEOPLE.DAT' specified"},
    {10031, "table 'PEOPLE.DAT' is already in use"},
    {10038, "Invalid or duplicate field name 'LAST' specified for table 'PEOPLE.DAT'"},
    {10050, "Invalid filter handle specified for table 'PEOPLE.DAT'"},
    {10051, "Filter error for table 'PEOPLE.DAT' - bad token"},
    {10055, "The primary index cannot be removed from table 'PEOPLE.DAT'"},
    {10241, "The table 'PEOPLE.DAT' is already locked by another user"},
    {10242, "Cannot unlock table or record in table 'PEOPLE.DAT'"},
    {10249, "General lock failure with table 'PEOPLE.DAT'"},
    {10253, "table 'PEOPLE.DAT' must be opened exclusively"},
    {10258, "Record in table 'PEOPLE.DAT' is in use by another user"},
    {10498, "Insufficient rights to table 'PEOPLE.DAT', a password is required"},
    {10753, "Invalid blob field 'LAST' specified for table 'PEOPLE.DAT'"},
    {10758, "Engine not initialized"},
    {11010, "Invalid path or file name for table 'PEOPLE.DAT'"},
    {11012, "Too many files open while attempting to open table 'PEOPLE.DAT'"},
    {11013, "Access denied to table 'PEOPLE.DAT'"},
    {11014, "Invalid file handle for table 'PEOPLE.DAT'"},
    {11016, "There is insufficient operating system memory available for the current operation"},
    {11017, "Invalid length for in-memory table 'PEOPLE.DAT'"},
    {11023, "Access denied to logical operating system device for table 'PEOPLE.DAT'"},
    {11025, "table 'PEOPLE.DAT' has been moved"},
    {11047, "An unknown operating system error occurred with table 'PEOPLE.DAT'"},
    {11949, "SQL error - bad token"},
    {12035, "table 'PEOPLE.DAT' is not the correct version"},
    {12292, "Invalid field type specified for index 'ByName' in table 'PEOPLE.DAT'"},
    {13060, "The table 'PEOPLE.DAT' already exists"},
    {15878, "The language driver for table 'PEOPLE.DAT' is not available or installed"},
};
// clang-format on

ELksEngineError Signalled(EngineErrorCode code, std::string_view table, std::string_view second,
                          std::string_view third, std::string_view fourth) {
    // Turns the throw into a return value, so that a test can inspect the error in a plain
    // expression. The names are passed on in the order table, second, third, fourth; the stored
    // state numbers them differently.
    try {
        SignalEngineError(code, table, second, third, fourth);
    } catch (const ELksEngineError& e) {
        // Returns a copy, because the caught object is gone once the handler ends.
        return e;
    }
    // ADD_FAILURE records the failure and goes on, where FAIL would not compile: it returns
    // without a value, and this function must return an error object.
    ADD_FAILURE() << "SignalEngineError returned";
    return ELksEngineError(code);
}

// Signals each listed code with the same four names, so a message that picks up the wrong name
// shows at once: the table, field, index and filter texts all differ.
TEST(EngineError, EveryCodeGivesItsTextWithTheNamesFilledIn) {
    // Guards the list itself: a row dropped or added by accident fails here, so a new code needs
    // both its row and this count changed.
    EXPECT_EQ(std::size(kAllCodes), 65u);
    for (const auto& [code, text] : kAllCodes) {
        // Adds the code to failure messages from the loop body, which otherwise look the same for
        // each row.
        SCOPED_TRACE(code);
        const ELksEngineError e = Signalled(code, "PEOPLE.DAT", "LAST", "ByName", "bad token");
        EXPECT_EQ(std::string(e.what()),
                  "Table Engine Error # " + std::to_string(code) + " " + text);
        // Must hold before GetError(0) is read, hence ASSERT: on a mismatch it leaves the whole
        // test, and the remaining codes are not checked.
        ASSERT_EQ(e.ErrorCount(), 1u);
        EXPECT_EQ(e.GetError(0).code, code);
        EXPECT_EQ(e.GetError(0).message, text);
        EXPECT_EQ(e.Code(), code);
    }
}

TEST(EngineError, RecordInUseNamesTheTable) {
    const ELksEngineError e = Signalled(err::RecordInUse, "PEOPLE.DAT", "", "", "");
    EXPECT_STREQ(
        e.what(),
        "Table Engine Error # 10258 Record in table 'PEOPLE.DAT' is in use by another user");
}

TEST(EngineError, UnusedAndEmptyNamesLeaveEmptyQuotes) {
    // The template for this code has a place for the index name; an empty name leaves the quotes
    // standing with nothing between them.
    EXPECT_STREQ(Signalled(err::DuplicateKey, "T", "", "", "").what(),
                 "Table Engine Error # 9729 Duplicate key found in index '' of table 'T'");
    EXPECT_STREQ(Signalled(err::ReadError, "", "", "", "").what(),
                 "Table Engine Error # 9217 Error reading from table ''");
}

// Code 1 has no row in the list above, so the general text is used, still with the table name
// filled in.
TEST(EngineError, UnknownCodeNamesTheTable) {
    EXPECT_STREQ(Signalled(1, "X.DAT", "", "", "").what(),
                 "Table Engine Error # 1 Unknown error occurred with table 'X.DAT'");
}

TEST(EngineError, LongTextIsCutTo254CharactersBeforeThePrefix) {
    // The fixed part "Filter error for table 'T' - " has 29 characters, so the whole would be 329
    // long; cutting at 254 leaves 225 of the q's.
    const std::string filterMessage(300, 'q');
    const ELksEngineError e = Signalled(err::FilterError, "T", "", "", filterMessage);
    const std::string expected = ("Filter error for table 'T' - " + filterMessage).substr(0, 254);
    EXPECT_EQ(e.GetError(0).message, expected);
    // The limit applies to the message alone: with the prefix, what() is longer than 254
    // characters.
    EXPECT_EQ(std::string(e.what()), "Table Engine Error # 10051 " + expected);
}

// Names are data, not format strings. If the finished text were run through a printf-style
// formatter again, the %s inside a name would ask for an argument that does not exist.
TEST(EngineError, NamesWithPercentSignsAreInsertedLiterally) {
    EXPECT_STREQ(
        Signalled(err::ValueRequired, "T%s", "F%S", "", "").what(),
        "Table Engine Error # 9732 A value must be provided for the field 'F%S' in table 'T%s'");
}

TEST(EngineError, StateKeepsTheLastSignalUntilCleared) {
    // The stored order is not the argument order: the second argument lands in slot 0, the table
    // in slot 1, the third in slot 2 and the fourth in slot 3.
    Signalled(err::InvalidIndexField, "T", "3", "ByName", "");
    EXPECT_EQ(GetEngineErrorCode(), err::InvalidIndexField);
    EXPECT_EQ(GetEngineErrorName(0), "3");
    EXPECT_EQ(GetEngineErrorName(1), "T");
    EXPECT_EQ(GetEngineErrorName(2), "ByName");
    EXPECT_EQ(GetEngineErrorName(3), "");
    // Raising again reuses the stored names without changing them.
    try {
        RaiseEngineError(err::InvalidBlobField);
        FAIL();
    } catch (const ELksEngineError& e) {
        // The code is the one just raised, while '3' and 'T' come from slots 0 and 1 of the
        // earlier signal.
        EXPECT_EQ(e.GetError(0).message, "Invalid blob field '3' specified for table 'T'");
    }
    // The stored code also stays that of the earlier signal, since raising does not write to the
    // state.
    EXPECT_EQ(GetEngineErrorCode(), err::InvalidIndexField);
    ClearEngineError();
    EXPECT_EQ(GetEngineErrorCode(), 0);
    EXPECT_EQ(GetEngineErrorName(1), "");
}

// Two conventions are covered. CheckEngineResult takes 0 as success and a code as failure;
// CheckNegatedResult passes a positive result such as 7 through and takes a negative one as a
// negated code.
TEST(EngineError, CheckResultsRaiseOnlyFailures) {
    EXPECT_EQ(CheckEngineResult(0), 0);
    EXPECT_THROW(CheckEngineResult(err::RecordNotFound), ELksEngineError);
    EXPECT_EQ(CheckNegatedResult(7, "T"), 7);
    try {
        // The value -11013 is turned back into 11013 before the error is built, and the table name
        // given here appears in the text.
        CheckNegatedResult(-err::AccessDenied, "A.DAT");
        FAIL();
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::AccessDenied);
        EXPECT_STREQ(e.what(), "Table Engine Error # 11013 Access denied to table 'A.DAT'");
    }
}

TEST(EngineError, NamesAreKeptToTheirRoom) {
    // A 300-character table name is cut, not refused, when it is stored; slot 1 then holds exactly
    // the maximum length.
    Signalled(err::InvalidPath, std::string(300, 'n'), "", "", "");
    EXPECT_EQ(GetEngineErrorName(1).size(), kMaxEngineNameLength);
}

TEST(EngineError, ThreadsKeepTheirOwnErrorState) {
    Signalled(err::InvalidPath, "MINE.DAT", "", "", "");
    // The exception is caught inside Signalled on the new thread. One that left the thread
    // function would end the process through std::terminate.
    std::thread other([] { Signalled(err::InvalidPath, "OTHER.DAT", "", "", ""); });
    // Joining first makes sure the other signal has happened, so a state shared between threads
    // would show OTHER.DAT below.
    other.join();
    EXPECT_EQ(GetEngineErrorMessage(err::InvalidPath),
              "Invalid path or file name for table 'MINE.DAT'");
}

}  // namespace
}  // namespace lks::tablestore
