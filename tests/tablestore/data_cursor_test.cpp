/*
 * Exercises a table cursor against tables written to a scratch directory: cracks at both ends,
 * ranges, key searches, filters, read-ahead, natural order, passwords and deleted records. A test
 * builds a table with CreateTable, opens a cursor on it through the session or directly, moves the
 * cursor and compares the names or physical record numbers it hands back. First and Last place the
 * cursor outside the records, so a walk begins with GetNextRecord or GetPriorRecord and ends at a
 * nonzero code. Where records are deleted, the writing cursor sits in a scope of its own and is
 * closed before the reading one opens. The closing part repeats the navigation on random tables
 * and checks it against a plainly sorted list of keys.
 */
#include "tablestore/data_cursor.h"

#include "cursor_support.h"
#include "files_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineCode;
using testing::EngineSession;
using testing::IndexSpec;
using testing::Row;
using testing::ScratchDir;
using testing::Value;

// Goes to CreateTable as the table's language and is the second parameter of OracleTest, beside 0.
constexpr std::uint16_t kGerman = 0x0407;

using testing::PeopleFields;
// Field numbers count from 1, while the positions in a Row count from 0: kN is 4, and the same
// value is row[3].
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4 };

// The physical record numbers a cursor visits from First on.
std::vector<std::uint32_t> ScanForward(TDataCursor& cursor) {
    // The cursor must be open, because the buffer takes its size from it. The numbers are read out
    // of the record image, so they are physical numbers even when an index sets the order;
    // GetRecordNumber would give the position in that order instead.
    std::vector<std::uint32_t> seen;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    cursor.First();
    while (cursor.GetNextRecord(record) == 0)
        seen.push_back(static_cast<std::uint32_t>(ReadInt32(record.data() + kRecordNumberOffset)));
    return seen;
}

std::vector<std::uint32_t> ScanBackward(TDataCursor& cursor) {
    // Last stands behind the final record, so the first GetPriorRecord yields that record itself.
    // For the same index and range the result is ScanForward's list reversed.
    std::vector<std::uint32_t> seen;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    cursor.Last();
    while (cursor.GetPriorRecord(record) == 0)
        seen.push_back(static_cast<std::uint32_t>(ReadInt32(record.data() + kRecordNumberOffset)));
    return seen;
}

// The names of the records of the key n in the cursor's index, found with
// FindKey and walked with GetNextRecordOfKey.
std::vector<std::string> NamesOfKey(TDataCursor& cursor, int n) {
    // Only N is filled in the key record, and the 1 in the key source limits the comparison to the
    // first field of the index. The current index must therefore begin with N.
    std::vector<std::uint8_t> out(cursor.GetRecordSize());
    const auto key = testing::RecordOf(cursor, {0, "", "", n});
    std::vector<std::string> names;
    for (bool found = cursor.FindKey({key, false, 1}, false, out); found;
         found = cursor.GetNextRecordOfKey({key, false, 1}, out))
        names.push_back(testing::TextField(cursor, kName, out).value_or(""));
    return names;
}

// Each test gets a new directory and session, so table names such as T can be used again from test
// to test.
class CursorTest : public ::testing::Test {
  protected:
    // Records of a table of people that one read ahead takes.
    int PeopleReadAheadLimit() {
        // The probe has the same fields as the tables under test, so its limit holds for them too.
        // It has a name of its own so that the test can still create T afterwards.
        CreateTable(engine_, "PROBE", PeopleFields(), {}, {});
        return engine_.OpenCursor("PROBE")->Table().DataFile().ReadAheadLimit();
    }

    // Must stay declared before engine_: members are initialised in this order, and engine_ is
    // built from dir_.Path(). Destruction runs the other way, so the session ends before its
    // directory object.
    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
};

// With no records the two cracks coincide: the cursor is at the beginning and at the end at once,
// and asking for the current record gives a code different from that of either crack.
TEST_F(CursorTest, AnEmptyTableHasNoCurrentRecord) {
    CreateTable(engine_, "EMPTY", PeopleFields(), {{"", {kId}}, {"ByName", {kName}}});
    auto cursor = engine_.OpenCursor("EMPTY");
    // The fill of 0xEE makes the later check for zeros mean something: it passes only if the
    // failed GetNextRecord cleared the buffer.
    std::vector<std::uint8_t> record(cursor->GetRecordSize(), 0xEE);
    cursor->First();
    EXPECT_TRUE(cursor->AtBeginning());
    EXPECT_TRUE(cursor->AtEnd());
    EXPECT_EQ(cursor->GetNextRecord(record), err::EndOfFile);
    EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(cursor->GetCurrentRecord(record), err::NoCurrentRecord);
    EXPECT_EQ(cursor->GetRecordCount(), 0);
    // The index was created as ByName, so this also shows that index names are found without
    // regard to letter case. An unknown name would raise an error here.
    cursor->SetIndexName("byname");
    EXPECT_EQ(cursor->GetRecordCount(), 0);
    EXPECT_EQ(cursor->GetPriorRecord(record), err::BeginningOfFile);
}

// After First or Last the cursor is on a crack and not on a record, so GetCurrentRecord answers
// with the code of that end until a step is made.
TEST_F(CursorTest, FirstThenNextGivesTheFirstRecordAndCracksAnswerTheirCodes) {
    // The names are not in alphabetical order, so b at the front and c at the back show that the
    // walk follows the primary index on ID.
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}}, {{0, "b"}, {0, "a"}, {0, "c"}});
    auto cursor = engine_.OpenCursor("T");
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    EXPECT_EQ(cursor->GetCurrentRecord(record), err::BeginningOfFile);
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*cursor, kName, record), "b");
    EXPECT_EQ(cursor->GetRecordNumber(), 1);
    cursor->Last();
    EXPECT_EQ(cursor->GetCurrentRecord(record), err::EndOfFile);
    ASSERT_EQ(cursor->GetPriorRecord(record), 0);
    EXPECT_EQ(testing::TextField(*cursor, kName, record), "c");
    EXPECT_EQ(cursor->GetRecordNumber(), 3);
}

// Table name and exclusive mode are fixed from Open to Close, while the index may be changed on an
// open cursor and fails only for a name the table lacks.
TEST_F(CursorTest, SettingsCannotChangeWhileOpenAndNamesGetTheDataExtension) {
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}});
    TDataCursor cursor(engine_.Directory());
    cursor.SetTableName("t");
    EXPECT_EQ(cursor.TableName(), "t.DAT");
    cursor.Open();
    EXPECT_EQ(EngineCode([&] { cursor.SetExclusive(true); }), err::TableInUse);
    EXPECT_EQ(EngineCode([&] { cursor.SetTableName("U"); }), err::TableInUse);
    EXPECT_EQ(EngineCode([&] { cursor.SetIndexName("Nothing"); }), err::InvalidIndexName);
    cursor.Close();
    // The same call that raised TableInUse above is accepted once the cursor is closed, and takes
    // effect with the next Open.
    cursor.SetExclusive(true);
    cursor.Open();
    EXPECT_EQ(cursor.GetRecordCount(), 0);
}

TEST_F(CursorTest, ARangeHoldsTheKeysBetweenItsEnds) {
    // NAME is indexed without uniqueness: equal names differ by record ID.
    std::vector<Row> rows;
    for (const char* name : {"d", "a", "c", "b", "c", "e", "c"}) rows.push_back({0, name});
    CreateTable(engine_, "T", PeopleFields(),
                {{"", {kId}}, {"ByName", {kName}}, {"Down", {kName}, true, true}}, rows);
    // The second argument picks the index by its position in the list given to CreateTable: 0 is
    // the primary index, 1 is ByName.
    auto cursor = engine_.OpenCursor("T", 1);
    const auto key = [&](const char* name) { return testing::RecordOf(*cursor, {0, name}); };
    // Starts with First on each call, so it lists the whole of whatever range is set at that
    // moment, wherever the cursor stood before.
    const auto names = [&] {
        std::vector<std::string> seen;
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        cursor->First();
        while (cursor->GetNextRecord(record) == 0)
            seen.push_back(*testing::TextField(*cursor, kName, record));
        return seen;
    };
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        std::vector<std::string> names;
    };
    // In ByName the seven rows stand as a, b, c, c, c, d, e. Both ends are inclusive: from b to d
    // gives b, the three c and d, five records. A start behind the end is not an error but an
    // empty range.
    const Case cases[] = {
        {"start above end", "d", "b", {}},
        {"start only", "c", nullptr, {"c", "c", "c", "d", "e"}},
        {"end only", nullptr, "b", {"a", "b"}},
        {"one name of three records", "c", "c", {"c", "c", "c"}},
        {"between", "b", "d", {"b", "c", "c", "c", "d"}},
    };
    for (const Case& c : cases) {
        // The key buffers are declared in the loop body and not inside the ifs, so they are still
        // there when SetRange reads the key sources.
        const auto start = c.start ? key(c.start) : std::vector<std::uint8_t>{};
        const auto end = c.end ? key(c.end) : std::vector<std::uint8_t>{};
        // An optional left empty means that the range is open on that side.
        std::optional<KeySource> from, to;
        if (c.start) from = KeySource{start};
        if (c.end) to = KeySource{end};
        // A new range replaces the one before without a CancelRange between them: the first case
        // leaves nothing visible, and the second still finds its five records.
        cursor->SetRange(from, to);
        EXPECT_EQ(names(), c.names) << c.what;
        // The record count follows the range, not the table, so the case of one name gives 3
        // although the table holds 7 records.
        EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(c.names.size())) << c.what;
    }
    cursor->CancelRange();
    EXPECT_EQ(names().size(), rows.size());

    // A descending index takes the higher key as its start.
    cursor->SetIndexName("Down");
    EXPECT_EQ(names(), (std::vector<std::string>{"e", "d", "c", "c", "c", "b", "a"}));
    const auto d = key("d");
    const auto b = key("b");
    // Start and end follow the order of the index. Down runs e, d, c, c, c, b, a, so d comes
    // before b and the range holds five records.
    cursor->SetRange(KeySource{d}, KeySource{b});
    EXPECT_EQ(names(), (std::vector<std::string>{"d", "c", "c", "c", "b"}));
    // An open end reaches the last entry of the index, which is the lowest name here, so a joins
    // the records and e stays out.
    cursor->SetRange(KeySource{d}, std::nullopt);
    EXPECT_EQ(names(), (std::vector<std::string>{"d", "c", "c", "c", "b", "a"}));
}

// The primary index on NAME and N orders the rows as jones 2, smalley 1, smith 1, smith 3. The
// expected results below follow from this order.
TEST_F(CursorTest, FindKeyByLeadingFieldsAndPartialText) {
    std::vector<Row> rows = {{0, "smith", "paris", 3},
                             {0, "smalley", "rome", 1},
                             {0, "jones", "oslo", 2},
                             {0, "smith", "bern", 1}};
    CreateTable(engine_, "T", PeopleFields(), {{"", {kName, kN}}, {"ByCity", {kCity}, true}}, rows);
    auto cursor = engine_.OpenCursor("T");
    std::vector<std::uint8_t> out(cursor->GetRecordSize());

    // One field of a two-field primary index: the first record of that name.
    const auto smith = testing::RecordOf(*cursor, {0, "smith"});
    // A field count of 1 leaves N out of the comparison. Two records match smith, and the one with
    // N 1 comes first in the index, so the city is bern and not paris.
    EXPECT_TRUE(cursor->FindKey({smith, false, 1}, false, out));
    EXPECT_EQ(testing::TextField(*cursor, kCity, out), "bern");

    // Three characters of the name.
    const auto sma = testing::RecordOf(*cursor, {0, "sma"});
    // The last number limits the comparison to that many characters of text; the field count stays
    // 0. A search for the whole text sma would match no row.
    EXPECT_TRUE(cursor->FindKey({sma, false, 0, 3}, false, out));
    EXPECT_EQ(testing::TextField(*cursor, kName, out), "smalley");

    // A failed exact search leaves the position alone.
    const auto exact = testing::RecordOf(*cursor, {0, "jones", 0, 2});
    // Without a count the key takes in all fields of the index, so both the name and N must match:
    // jones with 2 exists, jones with 7 does not.
    ASSERT_TRUE(cursor->FindKey({exact}, false, out));
    const auto missing = testing::RecordOf(*cursor, {0, "jones", 0, 7});
    EXPECT_FALSE(cursor->FindKey({missing}, false, out));
    EXPECT_EQ(testing::TextField(*cursor, kCity, out), "oslo");
    // ... except at the end crack, which moves to the last record.
    cursor->Last();
    // Same failed search as above, but started from the end crack: the buffer now holds the last
    // entry, smith 3 from paris.
    EXPECT_FALSE(cursor->FindKey({missing}, false, out));
    EXPECT_EQ(testing::TextField(*cursor, kCity, out), "paris");
    // Nearest lands on the next key.
    EXPECT_FALSE(cursor->FindKey({missing}, true, out));
    EXPECT_EQ(testing::TextField(*cursor, kName, out), "smalley");

    // In natural order nothing is searched.
    cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
    // This key was found under the primary index, and even nearest mode gives false here, since
    // natural order has no keys to compare.
    EXPECT_FALSE(cursor->FindKey({exact}, true, out));
}

// GetNextRecordOfKey steps only if the next visible entry still has the given key. A false result
// leaves the cursor on the last matching record, so an ordinary GetNextRecord can go on from
// there.
TEST_F(CursorTest, NextRecordOfKeyWalksOneKeyAndStopsWithoutReadingTheNext) {
    // A default-constructed Value stands for NULL.
    const Value null;
    std::vector<Row> rows = {{0, "a", "", 2},    {0, "b", "", 5}, {0, "c", "", 2},
                             {0, "d", "", null}, {0, "e", "", 2}, {0, "f", "", 7},
                             {0, "g", "", null}};
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}, {"ByN", {kN}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    cursor->SetIndexName("ByN");
    std::vector<std::uint8_t> out(cursor->GetRecordSize());
    const auto name = [&] { return testing::TextField(*cursor, kName, out).value_or(""); };
    // Counts the reads of the data file so far; the difference between two calls is what the steps
    // between them cost.
    const auto reads = [&] { return cursor->Table().DataFile().Counts().reads; };

    const auto two = testing::RecordOf(*cursor, {0, "", "", 2});
    ASSERT_TRUE(cursor->FindKey({two, false, 1}, false, out));
    EXPECT_EQ(name(), "a");
    ASSERT_TRUE(cursor->GetNextRecordOfKey({two, false, 1}, out));
    EXPECT_EQ(name(), "c");
    ASSERT_TRUE(cursor->GetNextRecordOfKey({two, false, 1}, out));
    EXPECT_EQ(name(), "e");
    // The next key's record is not read, and the cursor stays on the last of the key.
    const auto before = reads();
    EXPECT_FALSE(cursor->GetNextRecordOfKey({two, false, 1}, out));
    EXPECT_EQ(reads(), before);
    ASSERT_EQ(cursor->GetCurrentRecord(out), 0);
    EXPECT_EQ(name(), "e");
    // Going on from e gives b, the entry with the next higher N. Had the failed step moved the
    // cursor, b would have been skipped.
    ASSERT_EQ(cursor->GetNextRecord(out), 0);
    EXPECT_EQ(name(), "b");

    // NULL keys match NULL; the last key ends at the end of the index.
    const auto none = testing::RecordOf(*cursor, {0, "", "", null});
    ASSERT_TRUE(cursor->FindKey({none, false, 1}, false, out));
    EXPECT_EQ(name(), "d");
    ASSERT_TRUE(cursor->GetNextRecordOfKey({none, false, 1}, out));
    EXPECT_EQ(name(), "g");
    EXPECT_FALSE(cursor->GetNextRecordOfKey({none, false, 1}, out));
    const auto seven = testing::RecordOf(*cursor, {0, "", "", 7});
    ASSERT_TRUE(cursor->FindKey({seven, false, 1}, false, out));
    EXPECT_FALSE(cursor->GetNextRecordOfKey({seven, false, 1}, out));

    // Hidden records are passed over; without a current record nothing moves.
    TDataCursor::FilterOptions options;
    // Of the three records with N 2, a, c and e, the filter hides c, so one step leads from a
    // straight to e.
    options.text = "NAME <> 'c'";
    cursor->ActivateFilter(cursor->AddFilter(std::move(options)));
    ASSERT_TRUE(cursor->FindKey({two, false, 1}, false, out));
    ASSERT_TRUE(cursor->GetNextRecordOfKey({two, false, 1}, out));
    EXPECT_EQ(name(), "e");
    // First puts the cursor on the crack before the records. The key has matches, but there is no
    // record to step on from, so the call returns false.
    cursor->First();
    EXPECT_FALSE(cursor->GetNextRecordOfKey({two, false, 1}, out));
}

// The key is taken from the argument on each call and not remembered from the search before, and
// it is built for the index that is current at that moment.
TEST_F(CursorTest, NextRecordOfKeySearchesTheKeyItIsGivenEachTime) {
    std::vector<Row> rows = {{0, "a", "", 2}, {0, "b", "", 2}, {0, "c", "", 2}, {0, "d", "", 5}};
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}, {"ByN", {kN}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    cursor->SetIndexName("ByN");
    std::vector<std::uint8_t> out(cursor->GetRecordSize());
    const auto name = [&] { return testing::TextField(*cursor, kName, out).value_or(""); };

    // One buffer holds the key and changes in place between the calls.
    auto key = testing::RecordOf(*cursor, {0, "", "", 2});
    ASSERT_TRUE(cursor->FindKey({key, false, 1}, false, out));
    EXPECT_EQ(name(), "a");
    ASSERT_TRUE(cursor->GetNextRecordOfKey({key, false, 1}, out));
    EXPECT_EQ(name(), "b");
    key = testing::RecordOf(*cursor, {0, "", "", 5});
    // The cursor is on b, and the next entry, c, has N 2, which is not the 5 now asked for. A step
    // that went on with the old key would have moved to c. The call does not search ahead for d
    // either; that takes a FindKey.
    EXPECT_FALSE(cursor->GetNextRecordOfKey({key, false, 1}, out));
    ASSERT_EQ(cursor->GetCurrentRecord(out), 0);
    EXPECT_EQ(name(), "b");
    ASSERT_TRUE(cursor->FindKey({key, false, 1}, false, out));
    EXPECT_EQ(name(), "d");

    // The same bytes searched in another index give that index's key.
    key = testing::RecordOf(*cursor, {0, "", "", 2});
    ASSERT_TRUE(cursor->FindKey({key, false, 1}, false, out));
    cursor->SetIndexNumber(0);
    // Under the primary index the first key field is ID, so the same record now asks for ID 0,
    // which matches nothing. An answer carried over from ByN would be true.
    EXPECT_FALSE(cursor->FindKey({key, false, 1}, false, out));
}

// The cost of a key walk should follow the number of blocks it touches and not the number of
// records it returns.
TEST_F(CursorTest, WalkingTheRecordsOfAKeyReadsTheirBlocksOnce) {
    const int limit = PeopleReadAheadLimit();
    // Six blocks of records; each key's records spread over all of them.
    constexpr int kKeys = 50;
    const int count = 6 * limit;
    std::vector<Row> rows;
    // Row i has N equal to i modulo 50, so the records of one key lie 50 apart through the whole
    // file.
    for (int i = 0; i < count; ++i) rows.push_back({0, "n" + std::to_string(i), "", i % kKeys});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}, {"ByN", {kN}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    cursor->SetIndexName("ByN");
    const TDataFile& data = cursor->Table().DataFile();
    // The names of the key's records; the file reads taken through reads.
    const auto walk = [&](int n, std::uint64_t& reads) {
        // Counts only grow, so the cost of a walk is the difference around it. The result goes out
        // through the reference because the return value carries the names.
        const std::uint64_t before = data.Counts().reads;
        std::vector<std::string> names = NamesOfKey(*cursor, n);
        reads = data.Counts().reads - before;
        return names;
    };
    // Steps through the rows of one key in the order they were added: for 7 these are n7, n57,
    // n107 and so on. Records with equal N are expected in that order.
    const auto expected = [&](int n) {
        std::vector<std::string> names;
        for (int i = n; i < count; i += kKeys) names.push_back("n" + std::to_string(i));
        return names;
    };

    // Each record of the key that the cache lacks brings its block: a few
    // reads (with the header reads of the operations), not one a record.
    std::uint64_t reads = 0;
    EXPECT_EQ(walk(7, reads), expected(7));
    // Allows at most one read for ten records of the key. Were the limit 1000, there would be 6000
    // records, 120 for each key, and at most 12 reads for the six blocks and the headers.
    EXPECT_LE(reads, static_cast<std::uint64_t>(count / kKeys / 10));
    // The blocks hold every other key's records too.
    EXPECT_EQ(data.CachedRecordCount(), count);
    EXPECT_EQ(walk(8, reads), expected(8));
    EXPECT_EQ(data.CachedRecordCount(), count);
}

// A key whose records lie far apart but for one close pair: each record
// is read alone, none brings the block around it.
TEST_F(CursorTest, AKeyWalkScatteredButForOneClosePairReadsNoBlock) {
    const int limit = PeopleReadAheadLimit();
    // Keeps the final check meaningful: it allows seven cached records, and a block of more than
    // eight would exceed that at once.
    ASSERT_GT(limit, 8);
    const int count = 6 * limit;
    // Positions counted from 0. With a limit of 100 they are 0, 200, 300, 302, 500 and 599: only
    // 300 and 302 are close, and the other neighbours lie 98 records or more apart.
    const std::vector<int> keyed = {0, 2 * limit, 3 * limit, 3 * limit + 2, 5 * limit, count - 1};
    std::vector<Row> rows;
    // Rows at the listed positions get N 1 and all others N 2, so the walk over key 1 meets
    // exactly those six.
    for (int i = 0; i < count; ++i)
        rows.push_back({0, "n" + std::to_string(i), "", std::ranges::count(keyed, i) != 0 ? 1 : 2});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}, {"ByN", {kN}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    cursor->SetIndexName("ByN");
    std::vector<std::string> expected;
    for (const int i : keyed) expected.push_back("n" + std::to_string(i));
    EXPECT_EQ(NamesOfKey(*cursor, 1), expected);
    // The key's records and the first record of the file, read at the open.
    EXPECT_LE(cursor->Table().DataFile().CachedRecordCount(), static_cast<int>(keyed.size()) + 1);
}

// The open reads the first record alone: what its user reads next depends
// on the order and range set after it.
TEST_F(CursorTest, AnOpenReadsTheFirstRecordAlone) {
    const int limit = PeopleReadAheadLimit();
    std::vector<Row> rows;
    // Three times the limit makes the table too large for a single read ahead to take it whole.
    for (int i = 0; i < 3 * limit; ++i) rows.push_back({0, "n" + std::to_string(i), "", i});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    EXPECT_EQ(cursor->Table().DataFile().CachedRecordCount(), 1);
    // The walk from there reads ahead as before.
    std::vector<std::uint8_t> out(cursor->GetRecordSize());
    ASSERT_EQ(cursor->GetNextRecord(out), 0);
    EXPECT_EQ(testing::TextField(*cursor, kName, out), "n0");
    ASSERT_EQ(cursor->GetNextRecord(out), 0);
    EXPECT_EQ(testing::TextField(*cursor, kName, out), "n1");
    // Two records have been handed out by now, so a count above 2 means that the walk brought in
    // records nobody had asked for yet.
    EXPECT_GT(cursor->Table().DataFile().CachedRecordCount(), 2);
}

// Records added in a transaction lie beyond the end of the file until it
// ends: a key walk reading the last block finds the older records in the
// file and the added ones in the cache.
TEST_F(CursorTest, AKeyWalkReadsOnlyTheBlockTheFileHolds) {
    const int limit = PeopleReadAheadLimit();
    constexpr int kKeys = 50;
    // Ends the file in the middle of a block. With a limit of 100 there are 250 records: two full
    // blocks and half of a third, behind which the added records follow.
    const int count = 2 * limit + limit / 2;
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) rows.push_back({0, "n" + std::to_string(i), "", i % kKeys});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}, {"ByN", {kN}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    cursor->SetIndexName("ByN");
    engine_.Directory().StartTransaction();
    std::vector<std::string> expected;
    for (int i = 0; i < count; i += kKeys) expected.push_back("n" + std::to_string(i));
    for (int i = 0; i < 3; ++i) {
        // N 0 puts the new record under the key that is walked below. It comes after the older
        // ones of that key, so its name goes to the end of the expected list.
        auto added = testing::RecordOf(*cursor, {0, "added" + std::to_string(i), "", 0});
        cursor->InsertRecord(added, false);
        expected.push_back("added" + std::to_string(i));
    }
    EXPECT_EQ(NamesOfKey(*cursor, 0), expected);
    // Comes after the walk, because the added records exist only inside the transaction.
    engine_.Directory().Rollback();
}

// A table without indexes opens in natural order, the order of physical record numbers with the
// deleted ones skipped.
TEST_F(CursorTest, NaturalOrderShowsActiveRecordsOnly) {
    std::vector<Row> rows;
    for (int i = 0; i < 6; ++i) rows.push_back({0, "n" + std::to_string(i)});
    CreateTable(engine_, "T", PeopleFields(), {}, rows);
    {
        // The scope closes this exclusive cursor before the table is opened again below.
        TDataCursor cursor(engine_.Directory());
        cursor.SetTableName("T");
        cursor.SetExclusive(true);
        cursor.Open();
        testing::TableWriter writer(cursor.Table());
        writer.Delete(2);
        writer.Delete(5);
        writer.Commit();
    }
    auto cursor = engine_.OpenCursor("T");
    EXPECT_EQ(cursor->GetIndexNumber(), TDataCursor::kNaturalOrder);
    EXPECT_EQ(cursor->GetRecordCount(), 4);
    EXPECT_EQ(ScanForward(*cursor), (std::vector<std::uint32_t>{1, 3, 4, 6}));
    EXPECT_EQ(ScanBackward(*cursor), (std::vector<std::uint32_t>{6, 4, 3, 1}));
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    // Record numbers count what is visible. With 2 and 5 deleted, the third visible record is
    // physical record 4, which holds n3 because the names count from 0.
    cursor->SetRecordNumber(3);
    ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
    EXPECT_EQ(testing::TextField(*cursor, kName, record), "n3");
    EXPECT_EQ(cursor->GetRecordNumber(), 3);
    // In natural order the key is the record number itself, encoded in four bytes. Record 5 is
    // deleted, so GotoKey reports false and leaves the cursor on the next active record, 6.
    std::vector<std::uint8_t> key(4);
    EncodeInt32Key(5, key.data());
    EXPECT_FALSE(cursor->GotoKey(key));
    EXPECT_EQ(cursor->CurrentPhysicalRecord(), 6u);
}

// Record n holds N equal to n, so the marked numbers can be read directly as the values that
// passed the condition.
TEST_F(CursorTest, ConditionsUnmarkTheRecordsThatFailThem) {
    std::vector<Row> rows;
    for (int i = 1; i <= 8; ++i) rows.push_back({0, "n" + std::to_string(i), "", i});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}}, rows);
    auto cursor = engine_.OpenCursor("T");
    // The value is dereferenced unchecked, which holds because every row of this table sets N.
    const auto even = [&](std::span<const std::uint8_t> record, std::uint32_t) {
        return *testing::IntField(*cursor, kN, record) % 2 == 0;
    };
    const auto marked = [](const TRecordsBitmap& bitmap) {
        std::vector<std::int32_t> records;
        for (std::int32_t n = 1; n <= bitmap.RecordCount(); ++n)
            if (bitmap.IsMarked(n)) records.push_back(n);
        return records;
    };
    TRecordsBitmap bitmap;
    // With false the bitmap may start out empty: all records are tested and those that pass are
    // marked.
    cursor->EvaluateIntoBitmap(bitmap, even, false);
    EXPECT_EQ(marked(bitmap), (std::vector<std::int32_t>{2, 4, 6, 8}));
    // Under a top-level AND only what an index selected is tested.
    bitmap.ClearAll();
    bitmap.Mark(3);
    bitmap.Mark(4);
    // With true, marks are only taken away. Of 3 and 4 the odd one is dropped, and 2, 6 and 8 stay
    // unmarked although they are even.
    cursor->EvaluateIntoBitmap(bitmap, even, true);
    EXPECT_EQ(marked(bitmap), (std::vector<std::int32_t>{4}));
}

// The new index file lacks the primary index on ID, so the cursor falls back to natural order.
// Record 4, deleted earlier, must not return with the rebuild.
TEST_F(CursorTest, AMissingIndexFileIsMadeAnewAndTheCursorReadsInNaturalOrder) {
    std::vector<Row> rows;
    for (int i = 0; i < 5; ++i) rows.push_back({0, "n" + std::to_string(i)});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}}, rows);
    {
        TDataCursor cursor(engine_.Directory());
        cursor.SetTableName("T");
        cursor.SetExclusive(true);
        cursor.Open();
        testing::TableWriter writer(cursor.Table());
        writer.Delete(4);
        writer.Commit();
    }
    // Both earlier users of the table are closed by now. An assertion, because the rest of the
    // test means nothing while the old index file is still there.
    ASSERT_EQ(std::remove(dir_.File("T.IDX").c_str()), 0);
    auto cursor = engine_.OpenCursor("T");
    EXPECT_TRUE(cursor->Table().IndexRecreated());
    EXPECT_TRUE(cursor->GetNoPrimaryIndex());
    EXPECT_EQ(cursor->GetTableRecordCount(), 4);
    EXPECT_EQ(ScanForward(*cursor), (std::vector<std::uint32_t>{1, 2, 3, 5}));
    // Closes the table, so that the next open has to read the index file from disk.
    cursor.reset();
    // The rebuilt file serves the next open as it is.
    auto again = engine_.OpenCursor("T");
    EXPECT_FALSE(again->Table().IndexRecreated());
    EXPECT_EQ(again->GetRecordCount(), 4);
}

// A query source opens in natural order; its record set and first record
// wait for its first use, and an index chosen first starts on its first key.
TEST_F(CursorTest, AQuerySourceReadsInNaturalOrder) {
    CreateTable(engine_, "T", PeopleFields(), {{"", {kName}}},
                {{0, "b"}, {0, "a"}, {0, "d"}, {0, "c"}});
    {
        auto writing = engine_.OpenCursor("T");
        testing::TableWriter writer(writing->Table());
        // Physical record 3 is d. What remains is b, a and c as records 1, 2 and 4, or 2, 1, 4 in
        // the order of the names.
        writer.Delete(3);
        writer.Commit();
    }
    // SetQuerySource comes before Open, since it decides what the open does. Each call gives a new
    // cursor, so that each block below can make a different operation the first use.
    const auto source = [&] {
        auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
        cursor->SetTableName("T");
        cursor->SetQuerySource(true);
        cursor->Open();
        return cursor;
    };
    auto natural = source();
    EXPECT_EQ(natural->GetIndexNumber(), TDataCursor::kNaturalOrder);
    EXPECT_EQ(natural->GetRecordCount(), 3);
    EXPECT_EQ(ScanForward(*natural), (std::vector<std::uint32_t>{1, 2, 4}));
    std::vector<std::uint8_t> record(natural->GetRecordSize());
    // A new cursor, so that a step is its first use, without First or a count to prepare it.
    auto walked = source();
    ASSERT_EQ(walked->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*walked, kName, record), "b");
    EXPECT_EQ(walked->GetRecordCount(), 3);

    auto indexed = source();
    indexed->SetIndexNumber(0);
    EXPECT_EQ(indexed->GetCurrentRecord(record), err::BeginningOfFile);
    ASSERT_EQ(indexed->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*indexed, kName, record), "a");
    EXPECT_EQ(ScanForward(*indexed), (std::vector<std::uint32_t>{2, 1, 4}));

    // A key sought first places the cursor itself; the walk goes on from there.
    auto sought = source();
    sought->SetIndexNumber(0);
    const auto key = testing::RecordOf(*sought, {0, "b"});
    ASSERT_TRUE(sought->FindKey({key}, false, record));
    EXPECT_EQ(testing::TextField(*sought, kName, record), "b");
    ASSERT_EQ(sought->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*sought, kName, record), "c");
    // c was the last visible name, since d is deleted, so the walk has to end here.
    EXPECT_NE(sought->GetNextRecord(record), 0);
    // One not found leaves it where the open would have: before the first key.
    auto missed = source();
    missed->SetIndexNumber(0);
    // bb would stand between b and c. Without nearest the cursor does not move there, and the next
    // step gives a, the first key.
    EXPECT_FALSE(missed->FindKey({testing::RecordOf(*missed, {0, "bb"})}, false));
    EXPECT_EQ(missed->GetCurrentRecord(record), err::BeginningOfFile);
    ASSERT_EQ(missed->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*missed, kName, record), "a");
}

// The records a cursor shows in natural order, listed from its record set:
// the same as a walk reads, deleted and filtered records left out.
TEST_F(CursorTest, VisibleRecordsAreTheOnesANaturalWalkReads) {
    std::vector<Row> rows;
    for (int i = 1; i <= 200; ++i) rows.push_back({0, "n" + std::to_string(i % 7)});
    CreateTable(engine_, "T", PeopleFields(), {{"", {kId}}}, rows);
    {
        auto writing = engine_.OpenCursor("T");
        testing::TableWriter writer(writing->Table());
        // Takes out four of the 200 records, the last one among them, which leaves 196. Records 64
        // and 65 lie on either side of a boundary between groups of 64.
        for (std::uint32_t n : {3U, 64U, 65U, 200U}) writer.Delete(n);
        writer.Commit();
    }
    TDataCursor cursor(engine_.Directory());
    cursor.SetTableName("T");
    cursor.SetQuerySource(true);
    cursor.Open();
    const std::optional<std::vector<std::uint32_t>> all = cursor.VisibleRecords();
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 196U);
    EXPECT_EQ(*all, ScanForward(cursor));
    TDataCursor::FilterOptions options;
    // Matches records 1, 8, 15 and so on to 197, 29 in all. Record 64 is one of them but deleted,
    // so 28 remain: both rules have to apply together.
    options.text = "NAME = 'n1'";
    cursor.ActivateFilter(cursor.AddFilter(std::move(options)));
    const std::optional<std::vector<std::uint32_t>> filtered = cursor.VisibleRecords();
    ASSERT_TRUE(filtered.has_value());
    EXPECT_EQ(*filtered, ScanForward(cursor));
    EXPECT_EQ(filtered->front(), 1U);
    cursor.SetIndexNumber(0);
    // The list exists in natural order only; under an index there is no value at all, which is not
    // the same as an empty list.
    EXPECT_FALSE(cursor.VisibleRecords().has_value());
}

// Without a handler the open fails and the cursor stays closed. With one, the open asks again as
// long as the handler returns true and the password still does not fit.
TEST_F(CursorTest, AnEncryptedTableAsksForItsPasswordUntilTheSessionHasIt) {
    CreateTable(engine_, "SECRET", PeopleFields(), {{"", {kId}}}, {{0, "hidden"}}, 0, "Sesame");
    TDataCursor cursor(engine_.Directory());
    cursor.SetTableName("SECRET");
    EXPECT_EQ(EngineCode([&] { cursor.Open(); }), err::PasswordRequired);
    EXPECT_FALSE(cursor.IsOpen());
    int asked = 0;
    cursor.SetPasswordHandler([&] {
        ++asked;
        // The first answer differs from the right one only in letter case, so a second call is
        // needed to open the table.
        engine_.Session().AddPassword(asked == 1 ? "sesame" : "Sesame");
        return true;
    });
    cursor.Open();
    EXPECT_EQ(asked, 2) << "passwords compare with their letter case";
    EXPECT_TRUE(cursor.GetEncrypted());
    EXPECT_EQ(cursor.GetPassword(), "Sesame");
    EXPECT_EQ(cursor.GetRecordCount(), 1);
    cursor.Close();
    // The session knows it now: the header of the closed table is read without asking.
    EXPECT_EQ(cursor.GetPassword(), "Sesame");
    engine_.Session().RemoveAllPasswords();
    // A handler that returns false gives up. With the passwords forgotten, even reading the
    // description of the closed table raises PasswordRequired.
    cursor.SetPasswordHandler([] { return false; });
    EXPECT_EQ(EngineCode([&] { cursor.GetDescription(); }), err::PasswordRequired);
}

// ---- Randomised agreement with a naive oracle ----

struct OracleEntry {
    // The key as BuildKey encodes it for the current index, paired with the physical number of its
    // record.
    std::vector<std::uint8_t> key;
    std::uint32_t record;
};

// The parameter is the table's language. The class does not derive from CursorTest, so the test
// makes its own directory and session.
class OracleTest : public ::testing::TestWithParam<std::uint16_t> {};

// The expected order comes from sorting keys with the cursor's own BuildKey and CompareKeys. What
// is tested is therefore the navigation over the index, not the encoding or comparison of keys.
TEST_P(OracleTest, NavigationAgreesWithASortedCopy) {
    const std::uint16_t language = GetParam();
    ScratchDir dir;
    EngineSession engine(dir.Path());
    // A fixed seed for each language makes a failure repeatable. A draw added or removed anywhere
    // below changes all data that follows it.
    std::mt19937 random(20261212 + language);
    // Gives 0 to n - 1, so n must be above zero. Taking the remainder keeps the numbers the same
    // with every standard library, which the library's own distributions do not promise.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* letters[] = {"a", "A", "b", "B", "\xe4", "c"};
    std::vector<Row> rows;
    const int count = 300 + pick(200);
    for (int i = 0; i < count; ++i) {
        std::string name;
        // The length is drawn once, when the loop starts, and is 0 to 3. That allows only 1 + 6 +
        // 36 + 216 = 259 names for at least 300 rows, so duplicates are certain.
        for (int k = pick(4); k > 0; --k) name += letters[pick(6)];
        std::string city = pick(5) == 0 ? "" : std::string(1, static_cast<char>('k' + pick(4)));
        Row row{0, name, city, Value{}};
        // About one row in six keeps N as NULL; the others get -5 to 5, so negative keys are
        // sorted too.
        if (pick(6) != 0) row[3].emplace<std::int32_t>(pick(11) - 5);
        rows.push_back(std::move(row));
    }
    // The position in this list is the index number: the loop below uses slot both for
    // SetIndexNumber and to look up the fields here.
    const std::vector<IndexSpec> indexes = {
        {"", {kId}},
        {"ByName", {kName}},
        {"ByCityN", {kCity, kN}, false, true},
        {"ByNameCI", {kName}, false, false, true},
        {"MixedDown", {kN, kName}, false, false, false, {true, false}},
    };
    CreateTable(engine, "R", PeopleFields(), indexes, rows, language);
    {
        TDataCursor writerCursor(engine.Directory());
        writerCursor.SetTableName("R");
        writerCursor.SetExclusive(true);
        writerCursor.Open();
        testing::TableWriter writer(writerCursor.Table());
        for (int i = 0; i < count / 10; ++i) {
            const auto n = static_cast<std::uint32_t>(1 + pick(count));
            TDataFile& data = writerCursor.Table().DataFile();
            TRecord* stored = data.FetchRecord(nullptr, n);
            // The flag is copied before the record is released. The same number can be drawn
            // twice, and the check keeps a record from being deleted a second time.
            const bool deleted = stored->GetDeleted();
            data.ReleaseRecord(stored);
            if (!deleted) writer.Delete(n);
        }
        writer.Commit();
    }

    auto cursor = engine.OpenCursor("R");
    // The records as stored, read in natural order.
    cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    while (cursor->GetNextRecord(record) == 0) images.push_back(record);
    // Stops the test if the walk missed a record, since the images are the basis of all expected
    // results below.
    ASSERT_EQ(static_cast<std::int32_t>(images.size()), cursor->GetTableRecordCount());

    for (int slot = 0; slot < static_cast<int>(indexes.size()); ++slot) {
        SCOPED_TRACE("index " + std::to_string(slot));
        cursor->SetIndexNumber(slot);
        const int keySize = cursor->GetKeySize();
        std::vector<OracleEntry> oracle;
        for (const auto& image : images) {
            std::vector<std::uint8_t> key(static_cast<std::size_t>(keySize));
            // Builds the key for the current index, so the oracle has to be made anew after each
            // SetIndexNumber.
            cursor->BuildKey(image, key);
            oracle.push_back({key, static_cast<std::uint32_t>(ReadInt32(image.data() + 1))});
        }
        // std::sort promises no order among equal elements. The result is definite because entries
        // with equal fields still differ by their record ID in the key.
        std::sort(oracle.begin(), oracle.end(), [&](const auto& a, const auto& b) {
            return cursor->CompareKeys(a.key.data(), b.key.data()) < 0;
        });
        std::vector<std::uint32_t> expected;
        for (const auto& e : oracle) expected.push_back(e.record);
        EXPECT_EQ(ScanForward(*cursor), expected);
        std::vector<std::uint32_t> reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(ScanBackward(*cursor), reversed);
        EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(expected.size()));

        for (int probe = 0; probe < 20; ++probe) {
            // Record numbers run from 1 to the count, so position k is element k - 1 of the
            // expected list.
            const int k = 1 + pick(static_cast<int>(expected.size()));
            cursor->SetRecordNumber(k);
            EXPECT_EQ(cursor->CurrentPhysicalRecord(), expected[static_cast<std::size_t>(k - 1)]);
            EXPECT_EQ(cursor->GetRecordNumber(), k);
        }

        // Leading-field searches and ranges over the first key field.
        for (int probe = 0; probe < 15; ++probe) {
            // The two records are drawn independently, so a may stand behind b in the index; the
            // range from a to b is then expected to be empty.
            const auto& a = images[static_cast<std::size_t>(pick(static_cast<int>(images.size())))];
            const auto& b = images[static_cast<std::size_t>(pick(static_cast<int>(images.size())))];
            std::vector<std::uint8_t> ka(static_cast<std::size_t>(keySize));
            std::vector<std::uint8_t> kb(static_cast<std::size_t>(keySize));
            cursor->BuildKey(a, ka);
            cursor->BuildKey(b, kb);
            const auto& fields = indexes[static_cast<std::size_t>(slot)].fields;
            // The length of the first field's key part.
            const FieldDescriptor& first = cursor->GetTableFieldDef(fields[0]);
            // The end of the first field's bytes in the key. The fill calls below overwrite what
            // comes after it.
            const std::size_t d =
                first.IsAutoIncrement() ? 5 : static_cast<std::size_t>(first.physicalSize + 1);
            // Slot 0 is searched with its whole key, where a field count of 0 means all fields.
            // The other indexes are searched by their first field only.
            const bool unique = slot == 0;
            const int fieldCount = unique ? 0 : 1;
            const std::size_t length = unique ? static_cast<std::size_t>(keySize) : d;

            // Leading parts filled low and high in the order of the index.
            const bool descending = indexes[static_cast<std::size_t>(slot)].descending;
            // Bounds for the oracle: lo has to stand before all entries that share a's first
            // field, hi behind all that share b's. In a descending index high bytes come first, so
            // the two fills change places.
            std::vector<std::uint8_t> lo(ka), hi(kb);
            if (length < static_cast<std::size_t>(keySize)) {
                if (descending) {
                    cursor->FillKeyHigh(lo, length);
                    cursor->FillKeyLow(hi, length);
                } else {
                    cursor->FillKeyLow(lo, length);
                    cursor->FillKeyHigh(hi, length);
                }
            }

            // FindKey with nearest: the first entry at or above a's leading part.
            std::vector<std::uint8_t> out(cursor->GetRecordSize());
            // The key comes from a stored, active record, so a match always exists and the result
            // is true even in nearest mode.
            EXPECT_TRUE(cursor->FindKey({a, false, fieldCount}, true, out));
            const auto firstAtOrAbove = std::find_if(
                oracle.begin(), oracle.end(),
                [&](const auto& e) { return cursor->CompareKeys(e.key.data(), lo.data()) >= 0; });
            // An assertion, because the iterator is dereferenced on the next line.
            ASSERT_NE(firstAtOrAbove, oracle.end());
            EXPECT_EQ(cursor->CurrentPhysicalRecord(), firstAtOrAbove->record);

            // A range from a's to b's leading part.
            cursor->SetRange(KeySource{a, false, fieldCount}, KeySource{b, false, fieldCount});
            // Both ends are inclusive, as in SetRange. The list keeps the order of the sorted
            // oracle, so it can be compared with the walk directly.
            std::vector<std::uint32_t> inRange;
            for (const auto& e : oracle)
                if (cursor->CompareKeys(e.key.data(), lo.data()) >= 0 &&
                    cursor->CompareKeys(e.key.data(), hi.data()) <= 0)
                    inRange.push_back(e.record);
            EXPECT_EQ(ScanForward(*cursor), inRange);
            EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(inRange.size()));
            if (!inRange.empty()) {
                // Inside a range, record numbers count from the first record of the range and not
                // of the index.
                const int k = 1 + pick(static_cast<int>(inRange.size()));
                cursor->SetRecordNumber(k);
                EXPECT_EQ(cursor->CurrentPhysicalRecord(),
                          inRange[static_cast<std::size_t>(k - 1)]);
            }
            // The next probe searches the whole index, so the range must be gone before its
            // FindKey.
            cursor->CancelRange();
        }
    }
}

// Runs the whole comparison once for each language, with different random data because the
// language is part of the seed.
INSTANTIATE_TEST_SUITE_P(Languages, OracleTest, ::testing::Values(0, kGerman));

}  // namespace
}  // namespace lks::tablestore
