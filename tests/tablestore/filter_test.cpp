/*
 * Checks that filters on a table cursor show the right records whether an index serves the
 * condition or the records are tested one by one. Tables are filled from Person values in a fixed
 * order, so the record with ID i + 1 is element i of the vector, and a hand-written predicate over
 * that vector gives the expected IDs. Many tests run the same text on a table with many indexes
 * and on one with the ID index alone and compare the two. Others cover index ratings, bitmaps,
 * navigation, changes while a filter is active, ranges, callbacks, errors and memos. A filter has
 * to be dropped before the next text is tried, because active filters combine.
 */
#include "tablestore/filter.h"

#include "cursor_support.h"
#include "files_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineSession;
using testing::IndexSpec;
using testing::ScratchDir;

// Field numbers count from 1 in the order of PersonFields; a field added or moved there has to be
// moved here too.
enum Field { kId = 1, kName, kCity, kN, kBorn, kActive, kPrice };

// NAME holds 12 characters and CITY 8, so the values in People must fit. ID is filled by the
// engine, which is why Person has no member for it.
std::vector<testing::FieldSpec> PersonFields() {
    return {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 12},
        {"CITY", FieldType::String, 8},
        {"N", FieldType::Integer},
        {"BORN", FieldType::Date},
        {"ACTIVE", FieldType::Boolean},
        {"PRICE", FieldType::Float},
    };
}

// Every index a condition of the tests could use.
std::vector<IndexSpec> AllIndexes() {
    return {{"", {kId}},
            {"ByName", {kName}},
            {"ByNameCI", {kName}, false, false, true},
            {"ByCity", {kCity}},
            {"ByN", {kN}},
            {"ByBorn", {kBorn}},
            {"ByActive", {kActive}},
            {"ByPrice", {kPrice}}};
}

// An empty optional stands for NULL. The predicates lean on how std::optional compares: an empty
// one is unequal to any value, so p.n != 4 accepts NULL while p.n == 4 rejects it.
struct Person {
    std::optional<std::string> name;
    std::optional<std::string> city;
    std::optional<std::int32_t> n;
    std::optional<std::int32_t> born;
    std::optional<bool> active;
    std::optional<double> price;
};

// The span points into the caller's object and copies nothing. A temporary passed in lives until
// the end of the full expression, which is long enough for the SetTableFieldValue calls here but
// not for storing the span.
template <typename T>
std::span<const std::uint8_t> BytesOf(const T& value) {
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

// Builds a record image without inserting it, so it can also serve as a range bound. Members
// without a value are skipped and keep what ClearRecordBuffer left, which the tests count as NULL.
std::vector<std::uint8_t> BufferOf(TDataCursor& cursor, const Person& p) {
    std::vector<std::uint8_t> buffer(cursor.GetRecordSize());
    cursor.ClearRecordBuffer(buffer);
    // Tests for the presence of a value, not for a length, so an empty string would still be set.
    // The bytes go in without a terminator.
    const auto text = [&](int field, const std::optional<std::string>& value) {
        if (value)
            cursor.SetTableFieldValue(
                field, buffer,
                std::span(reinterpret_cast<const std::uint8_t*>(value->data()), value->size()));
    };
    text(kName, p.name);
    text(kCity, p.city);
    if (p.n) cursor.SetTableFieldValue(kN, buffer, BytesOf(*p.n));
    if (p.born) cursor.SetTableFieldValue(kBorn, buffer, BytesOf(*p.born));
    // A boolean column takes a 16-bit value, so the bool is widened to 0 or 1 before its bytes are
    // taken.
    if (p.active) cursor.SetTableFieldValue(kActive, buffer, BytesOf(std::int16_t{*p.active}));
    if (p.price) cursor.SetTableFieldValue(kPrice, buffer, BytesOf(*p.price));
    return buffer;
}

// The record ID (its place in insertion order, from 1).
std::int32_t Insert(TDataCursor& cursor, const Person& p) {
    std::vector<std::uint8_t> buffer = BufferOf(cursor, p);
    cursor.InsertRecord(buffer);
    // Read after the insert, from the same buffer: InsertRecord has put the new record's ID there.
    return ReadInt32(buffer.data() + kRecordIdOffset);
}

std::int32_t IdOf(std::span<const std::uint8_t> record) {
    return ReadInt32(record.data() + kRecordIdOffset);
}

// The record IDs the cursor shows, in its order.
std::vector<std::int32_t> Shown(TDataCursor& cursor) {
    std::vector<std::int32_t> ids;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    // First stands before the first record, so the first GetNextRecord returns it. A nonzero code
    // ends the walk.
    cursor.First();
    while (cursor.GetNextRecord(record) == 0) ids.push_back(IdOf(record));
    return ids;
}

// Drops the order, so cursors that walk in different orders can be compared by content alone.
std::set<std::int32_t> ShownSet(TDataCursor& cursor) {
    const auto ids = Shown(cursor);
    return {ids.begin(), ids.end()};
}

// A deterministic population with NULLs, letter-case variants and repeats.
std::vector<Person> People(int count, std::uint32_t seed) {
    static const std::vector<std::optional<std::string>> names{
        std::nullopt, "Smith", "smith", "SMITH", "Smythe", "Sm*",  "Adams",   "adams",
        "Baker",      "Brown", "Zed",   "S",     "Sam",    "Bell", "O'Brien", "Smithers"};
    static const std::vector<std::optional<std::string>> cities{std::nullopt, "Boston", "Austin",
                                                                "austin", "Denver"};
    // A fixed seed gives the same people on each run, so two calls with equal arguments in one
    // test fill two tables alike.
    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must be positive.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Person> people;
    for (int i = 0; i < count; ++i) {
        Person p;
        p.name = names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))];
        p.city = cities[static_cast<std::size_t>(pick(static_cast<int>(cities.size())))];
        // One person in six gets NULL on average, the others -3 to 12. The case texts use both
        // edges: N < -3 and N > 12 match nobody.
        if (pick(6) != 0) p.n = pick(16) - 3;
        // Days stop at 28, which exists in each month, so DateFromCivil has a value to
        // dereference. Years run from 1970 to 2009, on both sides of the 1990 date in the cases.
        if (pick(5) != 0) p.born = *DateFromCivil(1970 + pick(40), 1 + pick(12), 1 + pick(28));
        if (pick(4) != 0) p.active = pick(2) == 1;
        // Gives -2.5 to 9.75 in steps of a quarter. Quarters are exact in binary, so comparing
        // with 2.5 or 3 has no rounding doubt.
        if (pick(5) != 0) p.price = (pick(50) - 10) / 4.0;
        people.push_back(p);
    }
    return people;
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values other than EOF, and a plain char above 0x7F may be
    // negative, hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The engine's strings: a NULL text orders as the empty text.
std::string TextOr(const std::optional<std::string>& text) {
    return text.value_or("");
}

bool StartsWith(const std::optional<std::string>& text, std::string_view prefix) {
    // rfind with position 0 can match at the very start alone, so it tests the prefix without
    // searching the rest. NULL has no prefix, not even an empty one.
    return text && text->rfind(prefix, 0) == 0;
}

// One filter text with the answer worked out by hand. accepts may be left empty where two plans
// are compared with each other and no predicate is called; the two flags are passed on to the
// filter's options.
struct FilterCase {
    std::string text;
    std::function<bool(const Person&)> accepts;
    bool noPartialCompare = false;
    bool caseInsensitive = false;
};

// The list is built once and outlives the call, so the lambdas that use between, inList or day1990
// capture copies; a reference to these locals would dangle on the next call.
const std::vector<FilterCase>& FilterCases() {
    const auto between = [](const Person& p) { return p.n && *p.n >= 2 && *p.n <= 6; };
    const auto inList = [](const Person& p) {
        return p.n && (*p.n == 1 || *p.n == 3 || *p.n == 5);
    };
    const std::int32_t day1990 = *DateFromCivil(1990, 1, 1);
    // The predicates spell out the NULL rules the engine is held to. With numbers, NULL fails <, >
    // and BETWEEN but passes <> and a negated condition; with text, NULL takes part in < and > as
    // the empty string, yet fails BETWEEN and LIKE. So NAME < 'B' shows records without a name,
    // and N < 5 shows none without a number.
    static const std::vector<FilterCase> cases{
        {"N < 5", [](const Person& p) { return p.n && *p.n < 5; }},
        {"5 > N", [](const Person& p) { return p.n && *p.n < 5; }},
        {"5 >= N", [](const Person& p) { return p.n && *p.n <= 5; }},
        {"N >= 3", [](const Person& p) { return p.n && *p.n >= 3; }},
        {"N > 12", [](const Person& p) { return p.n && *p.n > 12; }},
        {"N < -3", [](const Person& p) { return p.n && *p.n < -3; }},
        {"N = 4", [](const Person& p) { return p.n == 4; }},
        // NULL differs from 4.
        {"N <> 4", [](const Person& p) { return p.n != 4; }},
        {"N IS NULL", [](const Person& p) { return !p.n; }},
        {"N IS NOT NULL", [](const Person& p) { return p.n.has_value(); }},
        {"N = NULL", [](const Person& p) { return !p.n; }},
        {"N BETWEEN 2 AND 6", between},
        {"N NOT BETWEEN 2 AND 6", [=](const Person& p) { return !between(p); }},
        {"N BETWEEN 6 AND 2", [](const Person&) { return false; }},
        {"N IN (1, 3, 5)", inList},
        {"N NOT IN (1, 3, 5)", [=](const Person& p) { return !inList(p); }},
        {"NOT (N = 4)", [](const Person& p) { return p.n != 4; }},
        {"NOT N > 4", [](const Person& p) { return !(p.n && *p.n > 4); }},
        {"N > 1 AND 5 > N", [](const Person& p) { return p.n && *p.n > 1 && *p.n < 5; }},
        {"N < 0 OR N > 9", [](const Person& p) { return p.n && (*p.n < 0 || *p.n > 9); }},
        {"N < 0 OR NAME = 'Baker'",
         [](const Person& p) { return (p.n && *p.n < 0) || p.name == "Baker"; }},
        {"N + 1 > 5", [](const Person& p) { return p.n && *p.n + 1 > 5; }},
        // Numbers the column's type cannot hold exactly are compared as they are.
        {"N >= 0.25", [](const Person& p) { return p.n && *p.n >= 0.25; }},
        {"N < 2.5", [](const Person& p) { return p.n && *p.n < 2.5; }},
        {"N = 2.5", [](const Person&) { return false; }},
        {"N <> 2.5", [](const Person&) { return true; }},
        {"N > -0.5", [](const Person& p) { return p.n && *p.n > -0.5; }},
        {"N IN (2.5, 3)", [](const Person& p) { return p.n == 3; }},
        {"N BETWEEN 0.5 AND 3.5", [](const Person& p) { return p.n && *p.n >= 1 && *p.n <= 3; }},
        {"N = 4294967300", [](const Person&) { return false; }},
        {"N < 4294967300", [](const Person& p) { return p.n.has_value(); }},
        {"N = 4.0", [](const Person& p) { return p.n == 4; }},
        {"NAME = 'Smith'", [](const Person& p) { return p.name == "Smith"; }},
        {"NAME <> 'Smith'", [](const Person& p) { return p.name != "Smith"; }},
        {"NAME = 'Sm*'", [](const Person& p) { return StartsWith(p.name, "Sm"); }},
        {"NAME <> 'Sm*'", [](const Person& p) { return !StartsWith(p.name, "Sm"); }},
        {"NAME = 'Sm*'", [](const Person& p) { return p.name == "Sm*"; }, true},
        {"NAME = 'smith'", [](const Person& p) { return p.name && Upper(*p.name) == "SMITH"; },
         false, true},
        {"NAME = 'sm*'",
         [](const Person& p) { return p.name && Upper(*p.name).rfind("SM", 0) == 0; }, false, true},
        {"NAME LIKE 'S%'", [](const Person& p) { return StartsWith(p.name, "S"); }},
        {"NAME NOT LIKE 'Sm%'", [](const Person& p) { return !StartsWith(p.name, "Sm"); }},
        {"NAME LIKE '%h'", [](const Person& p) { return p.name && p.name->back() == 'h'; }},
        {"UPPER(NAME) = 'SMITH'",
         [](const Person& p) { return p.name && Upper(*p.name) == "SMITH"; }},
        {"UPPER(NAME) = 'smith'", [](const Person&) { return false; }},
        {"UPPER(NAME) >= 'S'", [](const Person& p) { return p.name && Upper(*p.name) >= "S"; }},
        {"UPPER(NAME) IN ('ADAMS', 'ZED')",
         [](const Person& p) {
             // The constants are in capitals because UPPER changes the column's value and not the
             // constant: the same test against 'smith' above accepts nobody.
             return p.name && (Upper(*p.name) == "ADAMS" || Upper(*p.name) == "ZED");
         }},
        {"NAME < 'B'", [](const Person& p) { return TextOr(p.name) < "B"; }},
        {"NAME <= 'Baker'", [](const Person& p) { return TextOr(p.name) <= "Baker"; }},
        {"NAME >= 'B'", [](const Person& p) { return TextOr(p.name) >= "B"; }},
        {"NAME > 'Smith'", [](const Person& p) { return TextOr(p.name) > "Smith"; }},
        {"NAME BETWEEN 'B' AND 'Sm'",
         [](const Person& p) { return p.name && *p.name >= "B" && *p.name <= "Sm"; }},
        {"NAME IS NULL", [](const Person& p) { return !p.name; }},
        {"NAME = 'A name too long for the field'", [](const Person&) { return false; }},
        {"CITY = 'Austin' AND N > 3",
         [](const Person& p) { return p.city == "Austin" && p.n && *p.n > 3; }},
        {"CITY = 'Austin' OR CITY = 'Denver'",
         [](const Person& p) { return p.city == "Austin" || p.city == "Denver"; }},
        {"CITY IN ('Austin', 'Denver') AND NOT ACTIVE",
         [](const Person& p) {
             // active != true holds for false and for NULL, so NOT ACTIVE shows records in which
             // the field was not set.
             return (p.city == "Austin" || p.city == "Denver") && p.active != true;
         }},
        {"BORN > '1990-01-01'", [=](const Person& p) { return p.born && *p.born > day1990; }},
        {"BORN <= '1990-01-01' OR BORN IS NULL",
         [=](const Person& p) { return !p.born || *p.born <= day1990; }},
        {"ACTIVE", [](const Person& p) { return p.active == true; }},
        {"NOT ACTIVE", [](const Person& p) { return p.active != true; }},
        {"ACTIVE = FALSE", [](const Person& p) { return p.active == false; }},
        {"PRICE <= 2.5", [](const Person& p) { return p.price && *p.price <= 2.5; }},
        {"PRICE > -1 AND PRICE < 3",
         [](const Person& p) { return p.price && *p.price > -1 && *p.price < 3; }},
        {"NOT (N BETWEEN 2 AND 6) AND NAME LIKE 'S%'",
         [=](const Person& p) { return !between(p) && StartsWith(p.name, "S"); }},
        {"(N = 1 OR N = 2) AND (CITY = 'Boston' OR PRICE > 5)",
         [](const Person& p) {
             // Equality with an empty optional is simply false, so n and city need no test of
             // their own; price is dereferenced and therefore does.
             return (p.n == 1 || p.n == 2) && (p.city == "Boston" || (p.price && *p.price > 5));
         }},
    };
    return cases;
}

// Declaring dir_ before engine_ is required: the session is opened on the folder's path, and
// reverse destruction ends the session before the folder goes.
class FilterTest : public ::testing::Test {
  protected:
    // The predicates compare strings byte by byte, so language and sort order are set to 0 before
    // a test creates its tables. The test with a language passes one to CreateTable itself.
    void SetUp() override {
        engine_.Session().LanguageID = 0;
        engine_.Session().SortID = 0;
    }

    std::unique_ptr<TDataCursor> Create(std::string_view name,
                                        const std::vector<IndexSpec>& indexes,
                                        const std::vector<Person>& people) {
        CreateTable(engine_, name, PersonFields(), indexes);
        auto cursor = engine_.OpenCursor(name);
        // One insert after another into a new table gives the IDs 1, 2, 3 and so on, which
        // Expected relies on.
        for (const Person& p : people) Insert(*cursor, p);
        return cursor;
    }

    // Adds and activates a text filter.
    TFilter* Filter(TDataCursor& cursor, std::string_view text, bool noPartialCompare = false,
                    bool caseInsensitive = false, bool countRanges = false) {
        TDataCursor::FilterOptions options;
        options.text = text;
        options.noPartialCompare = noPartialCompare;
        options.caseInsensitive = caseInsensitive;
        options.countRanges = countRanges;
        // Adding and activating are separate steps, and the filter takes effect with the second.
        // The returned pointer is the handle for DropFilter and DeactivateFilter, not something
        // for the caller to delete.
        TFilter* filter = cursor.AddFilter(std::move(options));
        cursor.ActivateFilter(filter);
        return filter;
    }

    // The reference answer: person 0 has ID 1, so an accepted index i adds i + 1. A record deleted
    // in the table must keep its place in the vector, or the IDs after it would shift.
    static std::set<std::int32_t> Expected(const std::vector<Person>& people,
                                           const std::function<bool(const Person&)>& accepts) {
        std::set<std::int32_t> ids;
        for (std::size_t i = 0; i < people.size(); ++i)
            if (accepts(people[i])) ids.insert(static_cast<std::int32_t>(i) + 1);
        return ids;
    }

    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
};

TEST_F(FilterTest, ServedAndScannedPlansShowExactlyTheRecordsANaiveEvaluationAccepts) {
    const std::vector<Person> people = People(300, 7);
    auto indexed = Create("INDEXED", AllIndexes(), people);
    // Without an index on the tested columns, this table has to answer by testing records.
    auto plain = Create("PLAIN", {{"", {kId}}}, people);
    for (const FilterCase& c : FilterCases()) {
        SCOPED_TRACE(c.text);
        const std::set<std::int32_t> expected = Expected(people, c.accepts);
        for (TDataCursor* cursor : {indexed.get(), plain.get()}) {
            // Four runs for one text: two tables, with countRanges off and on. The records shown
            // must not depend on either.
            for (const bool countRanges : {false, true}) {
                TFilter* filter =
                    Filter(*cursor, c.text, c.noPartialCompare, c.caseInsensitive, countRanges);
                EXPECT_EQ(ShownSet(*cursor), expected) << cursor->TableName() << countRanges;
                // The count is checked apart from the walk, since it can be wrong while the
                // records shown are right.
                EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(expected.size()));
                // Left in place, this filter would combine with the next one and hide records from
                // it.
                cursor->DropFilter(filter);
            }
        }
    }
}

// With a language, strings order by its locale: the served plan still shows
// what testing every record shows.
TEST_F(FilterTest, OnATableWithALanguageServedAndScannedPlansAgree) {
    constexpr std::uint16_t kGerman = 0x0407;
    std::vector<Person> people = People(200, 15);
    // The escape ends at r, which is no hex digit, so the name is the byte C4 followed by "rger".
    for (std::size_t i = 0; i < people.size(); i += 7) people[i].name = "\xC4rger";
    // The second loop runs over the first where they meet: index 14 is a multiple of 7 and also 3
    // + 11, and ends with byte E4.
    for (std::size_t i = 3; i < people.size(); i += 11) people[i].name = "\xE4rger";
    const auto create = [&](std::string_view name, const std::vector<IndexSpec>& indexes) {
        CreateTable(engine_, name, PersonFields(), indexes, {}, kGerman);
        auto cursor = engine_.OpenCursor(name);
        for (const Person& p : people) Insert(*cursor, p);
        return cursor;
    };
    auto indexed = create("INDEXED", AllIndexes());
    auto plain = create("PLAIN", {{"", {kId}}});
    // The shared cases are copied so that more can be added. Their predicates are not called here,
    // because they compare bytes and a locale may order names in another way; the scanned table
    // gives the reference.
    std::vector<FilterCase> cases = FilterCases();
    cases.push_back({"NAME = '\xC4rger'", {}});
    cases.push_back({"NAME > 'Adams' AND NAME < 'Brown'", {}});
    cases.push_back({"UPPER(NAME) = '\xC4RGER'", {}});
    cases.push_back({"NAME = '\xE4r*'", {}, false, true});
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.text);
        TFilter* served = Filter(*indexed, c.text, c.noPartialCompare, c.caseInsensitive);
        TFilter* scanned = Filter(*plain, c.text, c.noPartialCompare, c.caseInsensitive);
        EXPECT_EQ(ShownSet(*indexed), ShownSet(*plain));
        indexed->DropFilter(served);
        plain->DropFilter(scanned);
    }
}

// Numbers of every width, times, timestamps and BCD values keep their order
// in index keys: the served plan shows what testing every record shows.
TEST_F(FilterTest, ServedAndScannedPlansAgreeForEveryOrderedType) {
    // Starts at 2 because ID is field 1 of this table. The order must follow the field list below.
    enum { kS = 2, kW, kT, kTs, kA };
    const std::vector<testing::FieldSpec> fields{
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"S", FieldType::SmallInt},
        {"W", FieldType::Word},
        {"T", FieldType::Time},
        {"TS", FieldType::Timestamp},
        {"A", FieldType::Bcd, 0, FieldSubtype::None, 2},
    };
    const auto create = [&](std::string_view name, const std::vector<IndexSpec>& indexes) {
        CreateTable(engine_, name, fields, indexes);
        auto cursor = engine_.OpenCursor(name);
        // Created inside the lambda with a fixed seed, so both calls draw the same values and the
        // two tables hold the same records.
        std::mt19937 random(21);
        for (int i = 0; i < 200; ++i) {
            std::vector<std::uint8_t> buffer(cursor->GetRecordSize());
            cursor->ClearRecordBuffer(buffer);
            const auto pick = [&](int n) {
                return static_cast<int>(random() % static_cast<unsigned>(n));
            };
            if (pick(6) != 0)
                cursor->SetTableFieldValue(kS, buffer,
                                           BytesOf(static_cast<std::int16_t>(pick(400) - 200)));
            if (pick(6) != 0)
                cursor->SetTableFieldValue(kW, buffer,
                                           BytesOf(static_cast<std::uint16_t>(pick(65536))));
            if (pick(6) != 0)
                cursor->SetTableFieldValue(kT, buffer,
                                           BytesOf(*TimeFromParts(pick(24), pick(60), 0, 0)));
            if (pick(6) != 0)
                cursor->SetTableFieldValue(
                    kTs, buffer,
                    BytesOf(MakeTimestamp(*DateFromCivil(1995 + pick(10), 1 + pick(12), 1),
                                          pick(86400) * 1000)));
            if (pick(6) != 0) {
                const std::int64_t cents = pick(2000) - 1000;
                // The last decimal digit is to be 2 for both signs, so the sum is made from the
                // absolute value and negated afterwards: 150 gives 1502 and -150 gives -1502,
                // where -150 * 10 + 2 would be -1498.
                const std::int64_t raw = cents < 0 ? -(-cents * 10 + 2) : cents * 10 + 2;
                cursor->SetTableFieldValue(kA, buffer, BytesOf(raw));
            }
            cursor->InsertRecord(buffer);
        }
        return cursor;
    };
    // One index for each tested type, so that each text below has an index to be served by.
    auto indexed = create(
        "INDEXED",
        {{"", {kId}}, {"ByS", {kS}}, {"ByW", {kW}}, {"ByT", {kT}}, {"ByTs", {kTs}}, {"ByA", {kA}}});
    auto plain = create("PLAIN", {{"", {kId}}});
    for (const std::string text :
         {"S < 0", "S >= -50 AND S <= 50", "S IN (1, 2, 3) OR S IS NULL", "W > 30000",
          "W BETWEEN 10 AND 20000", "NOT W < 30000", "T < '10:30 AM'", "T >= '1:15 PM'",
          "TS > '2000-01-01'", "TS <= '1997-06-30'", "A > 1.5", "A <= -2", "A >= 0 AND A < 0.5",
          "A NOT BETWEEN -1 AND 1"}) {
        SCOPED_TRACE(text);
        TFilter* served = Filter(*indexed, text);
        TFilter* scanned = Filter(*plain, text);
        // Without this check the test could pass with both tables being scanned, and the keys'
        // order would go untested.
        EXPECT_EQ(served->IndexRating(), 2);
        const auto shown = ShownSet(*indexed);
        EXPECT_EQ(shown, ShownSet(*plain));
        // Two empty or two complete results would agree whatever the order of the keys, so the
        // shown set must lie strictly between none and all 200.
        EXPECT_FALSE(shown.empty());
        EXPECT_LT(shown.size(), 200u);
        indexed->DropFilter(served);
        plain->DropFilter(scanned);
    }
}

// Ranges that start, end and span leaves anywhere in an index of many leaves:
// the served plan shows what testing every record shows, whichever way it
// collects the range (its keys, or those outside it).
TEST_F(FilterTest, ServedRangesOverManyLeavesShowWhatTheScanShows) {
    // N has 16 values besides NULL, so 2000 records put about a hundred equal keys behind each
    // value, and runs of equal keys cross from one leaf to the next.
    const std::vector<Person> people = People(2000, 31);
    auto indexed = Create("INDEXED", {{"", {kId}}, {"ByN", {kN}}}, people);
    auto plain = Create("PLAIN", {{"", {kId}}}, people);
    // The texts cover both ends of the values (-3 and 12), ranges beyond them that match nothing,
    // a BETWEEN with its bounds reversed, and a range over the unique IDs.
    for (const std::string text :
         {"N BETWEEN 0 AND 5", "N >= 2 AND N < 3", "N = 7", "N >= 11", "N <= -3", "N > 12",
          "N < -3", "N BETWEEN 5 AND 0", "N IS NOT NULL", "ID >= 234 AND ID < 1456"}) {
        SCOPED_TRACE(text);
        for (const bool countRanges : {false, true}) {
            TFilter* served = Filter(*indexed, text, false, false, countRanges);
            TFilter* scanned = Filter(*plain, text, false, false, countRanges);
            EXPECT_EQ(served->IndexRating(), 2);
            EXPECT_EQ(ShownSet(*indexed), ShownSet(*plain)) << countRanges;
            // Both cursors count for themselves, so a range collected with a key too many or too
            // few shows here as well.
            EXPECT_EQ(indexed->GetRecordCount(), plain->GetRecordCount());
            indexed->DropFilter(served);
            plain->DropFilter(scanned);
        }
    }
}

TEST_F(FilterTest, ServedPlansAreRatedAndTheUnservedOnesAreNot) {
    auto indexed = Create("INDEXED", AllIndexes(), People(20, 1));
    auto plain = Create("PLAIN", {{"", {kId}}}, People(20, 1));
    // The numbers are the expected ratings: 2 when indexes answer the whole condition, 1 when they
    // answer part of an AND, 0 when none helps. An OR with one unserved side rates 0, since that
    // side needs the whole table anyway. N > 1 AND 5 > N gets 1, as the comparison with its
    // constant on the left is not served.
    const std::vector<std::pair<std::string, int>> ratings{
        {"N < 5", 2},
        {"N BETWEEN 1 AND 2", 2},
        {"N IN (1, 2)", 2},
        {"NOT N = 1", 2},
        {"N = 1 OR CITY = 'Austin'", 2},
        {"N = 1 OR N + 1 = 3", 0},
        {"N > 1 AND 5 > N", 1},
        {"N + 1 = 3", 0},
        {"NAME LIKE 'S%'", 2},
        {"NAME LIKE '%s'", 0},
        {"UPPER(NAME) = 'A'", 2},
    };
    for (const auto& [text, rating] : ratings) {
        SCOPED_TRACE(text);
        TFilter* served = Filter(*indexed, text);
        EXPECT_EQ(served->IndexRating(), rating);
        // Both filters of a round are dropped before the next text, so each rating is taken on a
        // cursor without other filters.
        indexed->DropFilter(served);
        TFilter* scanned = Filter(*plain, text);
        // The ID index does not help here, as none of the texts mentions ID.
        EXPECT_EQ(scanned->IndexRating(), 0);
        plain->DropFilter(scanned);
    }
}

TEST_F(FilterTest, AnAndPutsTheServedOperandFirst) {
    // N has no index in this table and CITY has one, so just the second operand of the text below
    // can be served.
    auto cursor = Create("T", {{"", {kId}}, {"ByCity", {kCity}}}, People(20, 2));
    TFilter* filter = Filter(*cursor, "N = 1 AND CITY > 'B'");
    EXPECT_EQ(filter->IndexRating(), 1);
    const TExpToken& tree = *filter->Tree();
    // Stops the test before the lines below follow these pointers. Under the AND, first and second
    // are the two comparisons, and the first child of each is its column.
    ASSERT_TRUE(tree.first && tree.first->first);
    // The text has N first; finding CITY here shows that rating the filter has swapped the
    // operands. The swap does not change the result, since AND gives the same answer either way
    // round.
    EXPECT_EQ(tree.first->first->columnName, "CITY");
    EXPECT_EQ(tree.second->first->columnName, "N");
}

TEST_F(FilterTest, ACaseSensitiveConditionIsNotServedByACaseInsensitiveIndex) {
    auto cursor =
        Create("T", {{"", {kId}}, {"ByNameCI", {kName}, false, false, true}}, People(60, 3));
    TFilter* exact = Filter(*cursor, "NAME = 'Smith'");
    // The index treats Smith, smith and SMITH as one key, so by itself it cannot tell which
    // records match exactly.
    EXPECT_EQ(exact->IndexRating(), 0);
    cursor->DropFilter(exact);
    // With caseInsensitive set, the condition folds letters as the index does, and the same index
    // now serves it.
    TFilter* folded = Filter(*cursor, "NAME = 'smith'", false, true);
    EXPECT_EQ(folded->IndexRating(), 2);
    // UPPER over the column asks for the same folding inside the text, without the filter option.
    TFilter* upper = Filter(*cursor, "UPPER(NAME) = 'SMITH'");
    EXPECT_EQ(upper->IndexRating(), 2);
}

TEST_F(FilterTest, TheNinetyPercentRuleLeavesAnAlmostEverywhereConditionToTheScan) {
    std::vector<Person> people(50);
    // 48 of 50 records have N = 1, which is 96 percent, and the last two have N = 2, which is 4
    // percent. PRICE stays NULL throughout.
    for (std::size_t i = 0; i < people.size(); ++i) people[i].n = i < 48 ? 1 : 2;
    auto cursor = Create("T", {{"", {kId}}, {"ByN", {kN}}, {"ByPrice", {kPrice}}}, people);
    ExpTokenPtr tree = cursor->CompileFilter("N = 1 AND PRICE > 0");
    // The types are checked before the tree is rated or evaluated; the other tests that compile a
    // tree themselves keep this order too.
    cursor->CheckFilterTypes(*tree);
    // Filters never estimate; the SQL engine does, below the root only.
    EXPECT_EQ(cursor->RateIndexUse(ExpOp::None, *tree, false), 2);
    // With estimates allowed, N = 1 matches 96 percent of the records and is left to the scan.
    // Only PRICE still uses its index, so the AND falls from 2 to 1.
    EXPECT_EQ(cursor->RateIndexUse(ExpOp::None, *tree, true), 1);
    // PRICE was written second; as the served operand it now stands first, and N, with index use
    // 0, follows it.
    EXPECT_EQ(tree->first->first->columnName, "PRICE");
    EXPECT_EQ(tree->second->indexUse, 0);
    ExpTokenPtr rare = cursor->CompileFilter("N = 2 AND PRICE > 0");
    cursor->CheckFilterTypes(*rare);
    // N = 2 matches 4 percent, well under the limit, so both operands keep their indexes although
    // estimating is on.
    EXPECT_EQ(cursor->RateIndexUse(ExpOp::None, *rare, true), 2);
}

TEST_F(FilterTest, EstimateMatchesCountsTheKeysOfTheConditionOnTheCurrentIndex) {
    std::vector<Person> people(30);
    // Indexes divisible by 3 stay NULL, ten of the thirty; the rest get their last digit. N = 5 is
    // thus left to indexes 5 and 25, as 15 is divisible by 3.
    for (std::size_t i = 0; i < people.size(); ++i)
        if (i % 3 != 0) people[i].n = static_cast<std::int32_t>(i % 10);
    auto cursor = Create("T", {{"", {kId}}, {"ByN", {kN}}}, people);
    // The estimate counts keys in the current index, so the one on N has to be selected first.
    cursor->SetIndexName("ByN");
    ExpTokenPtr tree = cursor->CompileFilter("N >= 5");
    cursor->CheckFilterTypes(*tree);
    // References into the tree: it must stay alive, and its operands in place, while they are used
    // below.
    const TExpToken& column = *tree->first;
    const TExpToken& five = *tree->second;
    // Counts the people themselves, so the expected numbers do not pass through the engine. They
    // are 10 for N >= 5, 10 for N < 5 and 2 for N = 5.
    const auto count = [&](auto accepts) {
        return static_cast<std::int32_t>(std::count_if(people.begin(), people.end(), accepts));
    };
    EXPECT_EQ(cursor->EstimateMatches(ExpOp::GreaterOrEqual, column, 0, &five),
              count([](const Person& p) { return p.n && *p.n >= 5; }));
    EXPECT_EQ(cursor->EstimateMatches(ExpOp::Less, column, 0, &five),
              count([](const Person& p) { return p.n && *p.n < 5; }));
    EXPECT_EQ(cursor->EstimateMatches(ExpOp::Equal, column, 0, &five),
              count([](const Person& p) { return p.n == 5; }));
    // Without a constant, Equal counts the NULL keys: the ten indexes divisible by 3.
    EXPECT_EQ(cursor->EstimateMatches(ExpOp::Equal, column, 0, nullptr),
              count([](const Person& p) { return !p.n; }));
    // NotLike without a constant is the opposite count, the twenty keys that are not NULL.
    EXPECT_EQ(cursor->EstimateMatches(ExpOp::NotLike, column, 0, nullptr),
              count([](const Person& p) { return p.n.has_value(); }));
}

TEST_F(FilterTest, EvaluateIntoBitmapWithAnExpressionTestsTheMarkedRecordsUnderAnAnd) {
    const std::vector<Person> people = People(40, 4);
    auto cursor = Create("T", {{"", {kId}}}, people);
    ExpTokenPtr tree = cursor->CompileFilter("N > 3");
    cursor->CheckFilterTypes(*tree);
    TRecordsBitmap bitmap;
    // With false as last argument the condition is evaluated for the table as a whole and fills
    // the empty bitmap.
    cursor->EvaluateIntoBitmap(bitmap, *tree, false);
    EXPECT_EQ(bitmap.CountMarked(), static_cast<std::int32_t>(Expected(people, [](const Person& p) {
                                                                  return p.n && *p.n > 3;
                                                              }).size()));
    // For the AND case the bitmap stands for the result of the left operand: records 1 and 2 and
    // no others.
    bitmap.ClearAll();
    bitmap.Mark(1);
    bitmap.Mark(2);
    cursor->EvaluateIntoBitmap(bitmap, *tree, true);
    // Records from 3 on were not marked before, so they must stay clear even where N > 3 holds;
    // under an AND the right side can take marks away but not add them.
    for (std::int32_t n = 3; n <= 40; ++n) EXPECT_FALSE(bitmap.IsMarked(n));
    EXPECT_EQ(bitmap.IsMarked(1), people[0].n && *people[0].n > 3);
}

TEST_F(FilterTest, AWholeNumberComparisonScansAsTheEvaluatorDecidesEachRecord) {
    const std::vector<Person> people = People(60, 9);
    auto cursor = Create("T", {{"", {kId}}}, people);
    // The last text has the constant on the left, so the operator has to be turned round before N
    // is compared.
    for (const char* text : {"N = 3", "N <> 3", "N < 2", "N >= 5", "N > -1", "3 > N"}) {
        SCOPED_TRACE(text);
        ExpTokenPtr tree = cursor->CompileFilter(text);
        cursor->CheckFilterTypes(*tree);
        TRecordsBitmap bitmap;
        cursor->EvaluateIntoBitmap(bitmap, *tree, false);
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        cursor->First();
        std::int32_t n = 0;
        while (cursor->GetNextRecord(record) == 0) {
            // Nothing was deleted from this table, so counting the records in step gives their
            // record numbers.
            ++n;
            // The bitmap comes from the scan and EvaluatesTrue from testing a single record; the
            // two ways must agree on each record.
            EXPECT_EQ(bitmap.IsMarked(n), cursor->EvaluatesTrue(*tree, record)) << n;
        }
        // Guards against a walk that ends early, which would leave the comparisons in the loop
        // undone and the test green.
        EXPECT_EQ(n, 60);
    }
}

TEST_F(FilterTest, WholeNumbersOfEveryWidthScanAsTheEvaluatorDecidesEachRecord) {
    // SI small integer, W word, I integer, beside the record ID; extremes,
    // zero and NULLs, and a deleted record.
    enum { kRid = 1, kSi, kW, kI };
    CreateTable(engine_, "W",
                {{"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
                 {"SI", FieldType::SmallInt},
                 {"W", FieldType::Word},
                 {"I", FieldType::Integer}},
                {{"", {kRid}}});
    auto cursor = engine_.OpenCursor("W");
    struct Row {
        std::optional<std::int16_t> si;
        std::optional<std::uint16_t> w;
        std::optional<std::int32_t> i;
    };
    // Seven rows. The first two hold the smallest and largest value of each type, where a
    // comparison in too narrow a type would wrap; the fourth is NULL throughout, and the sixth is
    // NULL in W alone.
    const std::vector<Row> rows{
        {std::int16_t{-32768}, std::uint16_t{0}, std::numeric_limits<std::int32_t>::min()},
        {std::int16_t{32767}, std::uint16_t{65535}, std::numeric_limits<std::int32_t>::max()},
        {std::int16_t{0}, std::uint16_t{40000}, 0},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::int16_t{-1}, std::uint16_t{1}, -1},
        {std::int16_t{7}, std::nullopt, 7},
        {std::int16_t{7}, std::uint16_t{7}, 7},
    };
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    for (const Row& row : rows) {
        cursor->ClearRecordBuffer(record);
        if (row.si) cursor->SetTableFieldValue(kSi, record, BytesOf(*row.si));
        if (row.w) cursor->SetTableFieldValue(kW, record, BytesOf(*row.w));
        if (row.i) cursor->SetTableFieldValue(kI, record, BytesOf(*row.i));
        cursor->InsertRecord(record);
    }
    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    // The second read moves to row 2, the one with the largest values, and that is the record
    // deleted.
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    cursor->DeleteRecord(record);

    for (const char* column : {"SI", "W", "I", "ID"}) {
        for (const char* op : {"=", "<>", "<", "<=", ">", ">="}) {
            // Some constants do not fit the column compared: 40000 is too large for a small
            // integer, and -1 and -32768 are below any word. They must be compared by value and
            // not cut down to the column's width.
            for (const char* constant : {"7", "0", "-1", "40000", "-32768", "2147483647"}) {
                const std::string text = std::string(column) + " " + op + " " + constant;
                SCOPED_TRACE(text);
                ExpTokenPtr tree = cursor->CompileFilter(text);
                cursor->CheckFilterTypes(*tree);
                TRecordsBitmap bitmap;
                cursor->EvaluateIntoBitmap(bitmap, *tree, false);
                std::vector<std::uint8_t> shown(cursor->GetRecordSize());
                cursor->First();
                int seen = 0;
                while (cursor->GetNextRecord(shown) == 0) {
                    ++seen;
                    // The number is read from the record, because after the deletion of number 2 a
                    // running count would be one behind from the third record on.
                    const std::int32_t n = ReadInt32(shown.data() + kRecordNumberOffset);
                    EXPECT_EQ(bitmap.IsMarked(n), cursor->EvaluatesTrue(*tree, shown)) << n;
                }
                // Seven rows less the deleted one.
                EXPECT_EQ(seen, 6);
                // The deleted slot stays marked: the active set removes it.
                EXPECT_TRUE(bitmap.IsMarked(2));
            }
        }
    }
}

TEST_F(FilterTest, FiltersCombineAndFollowInsertsChangesAndDeletes) {
    std::vector<Person> people = People(80, 5);
    auto cursor = Create("T", AllIndexes(), people);
    // Both filters stay active, and a record has to pass both to be shown.
    Filter(*cursor, "N >= 2");
    Filter(*cursor, "CITY <> 'Boston'");
    // Written to match the two texts together: a NULL city is unequal to Boston and passes, while
    // a NULL N fails.
    const auto accepts = [](const Person& p) { return p.n && *p.n >= 2 && p.city != "Boston"; };
    EXPECT_EQ(ShownSet(*cursor), Expected(people, accepts));

    Person in;
    in.name = "Zed";
    in.city = "Austin";
    in.n = 7;
    // Differs from in by the city alone, so it passes the first filter and fails the second.
    Person out = in;
    out.city = "Boston";
    // The vector grows in the order of the inserts below, so the new records 81 and 82 match their
    // places in it.
    people.push_back(in);
    people.push_back(out);
    Insert(*cursor, in);
    Insert(*cursor, out);
    EXPECT_EQ(ShownSet(*cursor), Expected(people, accepts));
    EXPECT_EQ(cursor->GetRecordCount(),
              static_cast<std::int32_t>(Expected(people, accepts).size()));

    // The shown record changed so that it leaves the filter.
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    const std::int32_t id = IdOf(record);
    // Read again with true before the change, as the other test that modifies a record does; the
    // calls in this file that just look at a record leave the argument out.
    ASSERT_EQ(cursor->GetCurrentRecord(record, true), 0);
    const std::int32_t low = 0;
    // 0 fails N >= 2, so the record has to leave the shown set although it was visible when it was
    // changed.
    cursor->SetTableFieldValue(kN, record, BytesOf(low));
    cursor->ModifyRecord(record);
    people[static_cast<std::size_t>(id - 1)].n = 0;
    EXPECT_EQ(ShownSet(*cursor), Expected(people, accepts));

    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    const std::int32_t gone = IdOf(record);
    cursor->DeleteRecord(record);
    // The entry cannot be erased from the vector, since later people would then take wrong IDs.
    // Clearing n makes accepts refuse it, which has the same effect on the expected set.
    people[static_cast<std::size_t>(gone - 1)].n.reset();
    EXPECT_EQ(ShownSet(*cursor), Expected(people, accepts));
}

// A scan on a table just opened keeps only the records it shows in the
// cache: another user's changes to any record are seen by the next scan.
TEST_F(FilterTest, AScanOnATableJustOpenedSeesAnotherUsersChanges) {
    std::vector<Person> people = People(300, 13);
    auto writer = Create("T", {{"", {kId}}}, people);
    // A second session on the same folder plays the other user, with a cursor of its own.
    EngineSession other(dir_.Path());
    auto reader = other.OpenCursor("T");
    const auto accepts = [](const Person& p) { return p.n && *p.n == 3; };
    TFilter* filter = Filter(*reader, "N = 3");
    ASSERT_FALSE(Expected(people, accepts).empty());
    // The first walk runs the scan before the writer changes anything, so whatever the reader
    // keeps from it is out of date afterwards.
    EXPECT_EQ(ShownSet(*reader), Expected(people, accepts));

    // A record the scan left out now passes, one it kept no longer does.
    std::vector<std::uint8_t> record(writer->GetRecordSize());
    writer->First();
    while (writer->GetNextRecord(record) == 0) {
        const std::int32_t id = IdOf(record);
        Person& p = people[static_cast<std::size_t>(id - 1)];
        // Decided before the change below, because n is overwritten and the same answer is needed
        // again at the break.
        const bool passes = accepts(p);
        // Records that do not pass are skipped up to ID 199. Passing ones on the way get 4 and
        // leave the filter; the first one from 200 on that does not pass gets 3, enters it, and
        // ends the loop.
        if (!passes && id < 200) continue;
        ASSERT_EQ(writer->GetCurrentRecord(record, true), 0);
        const std::int32_t n = passes ? 4 : 3;
        writer->SetTableFieldValue(kN, record, BytesOf(n));
        writer->ModifyRecord(record);
        p.n = n;
        if (!passes) break;
    }
    Person added;
    added.n = 3;
    people.push_back(added);
    Insert(*writer, added);
    // The old filter is dropped and the same text added again, so that the table is scanned anew.
    reader->DropFilter(filter);
    Filter(*reader, "N = 3");
    EXPECT_EQ(ShownSet(*reader), Expected(people, accepts));
}

// The randomised walk: with a filter active, moves in natural and index
// order agree with a filtered, sorted copy.
TEST_F(FilterTest, NavigationWithAFilterAgreesWithAFilteredSortedCopy) {
    std::mt19937 random(11);
    const std::vector<Person> people = People(400, 9);
    auto cursor = Create("T", AllIndexes(), people);
    // The third filter accepts nobody, so the same moves are also made over an empty set, where
    // each step must answer that there is no record.
    const std::vector<std::pair<std::string, std::function<bool(const Person&)>>> filters{
        {"N > 2 AND N < 8", [](const Person& p) { return p.n && *p.n > 2 && *p.n < 8; }},
        {"NAME LIKE 'S%' OR N IS NULL",
         [](const Person& p) { return StartsWith(p.name, "S") || !p.n; }},
        {"CITY = 'Nowhere'", [](const Person&) { return false; }},
    };
    for (const auto& [text, accepts] : filters) {
        SCOPED_TRACE(text);
        TFilter* filter = Filter(*cursor, text);
        // 4 is the place of ByN in AllIndexes, counted from 0; an index added before it there
        // would change the order tested here.
        for (const int slot : {TDataCursor::kNaturalOrder, 4}) {
            cursor->SetIndexNumber(slot);
            std::vector<std::int32_t> order;
            for (std::size_t i = 0; i < people.size(); ++i)
                if (accepts(people[i])) order.push_back(static_cast<std::int32_t>(i) + 1);
            if (slot == 4)  // ByN: NULLs first, ties in record ID order
                std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
                    const auto& x = people[static_cast<std::size_t>(a - 1)].n;
                    const auto& y = people[static_cast<std::size_t>(b - 1)].n;
                    // NULL is given the smallest integer, which People does not produce, so it
                    // sorts before the real values. Equal keys count as not less, and the stable
                    // sort leaves them in ID order.
                    return x.value_or(INT32_MIN) < y.value_or(INT32_MIN) && x != y;
                });
            // A plain walk is checked first: if it failed, the random moves after it would say
            // nothing useful.
            ASSERT_EQ(Shown(*cursor), order);
            EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(order.size()));
            std::vector<std::uint8_t> record(cursor->GetRecordSize());
            // Position: the index into order, -1 before the first, size after the last.
            std::int64_t at = -1;
            cursor->First();
            for (int step = 0; step < 300; ++step) {
                // Five moves: to the start, to the end, one forward, one back, and a jump by
                // number.
                const int move = static_cast<int>(random() % 5);
                const auto size = static_cast<std::int64_t>(order.size());
                if (move == 0) {
                    cursor->First();
                    at = -1;
                } else if (move == 1) {
                    cursor->Last();
                    at = size;
                } else if (move == 2) {
                    const int code = cursor->GetNextRecord(record);
                    // Stepping past the end stays one place behind the last record, so a further
                    // step forward changes nothing and one step back finds the last record.
                    at = std::min(at + 1, size);
                    ASSERT_EQ(code == 0, at < size);
                    if (code == 0) {
                        ASSERT_EQ(IdOf(record), order[static_cast<std::size_t>(at)]);
                    }
                } else if (move == 3) {
                    const int code = cursor->GetPriorRecord(record);
                    // Mirrors the forward step: the position stops at -1, one place before the
                    // first record.
                    at = std::max<std::int64_t>(at - 1, -1);
                    ASSERT_EQ(code == 0, at >= 0);
                    if (code == 0) {
                        ASSERT_EQ(IdOf(record), order[static_cast<std::size_t>(at)]);
                    }
                } else if (slot == TDataCursor::kNaturalOrder && size > 0) {
                    const auto n = static_cast<std::int32_t>(random() % order.size()) + 1;
                    cursor->SetRecordNumber(n);
                    // Record numbers count from 1 among the shown records, positions from 0, so
                    // number 1 is position 0.
                    at = n - 1;
                    ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
                    ASSERT_EQ(IdOf(record), order[static_cast<std::size_t>(at)]);
                }
                // A record number is compared just when the cursor stands on a record, not before
                // the first or after the last.
                if (slot == TDataCursor::kNaturalOrder && at >= 0 && at < size) {
                    ASSERT_EQ(cursor->GetRecordNumber(), at + 1);
                }
            }
        }
        cursor->DropFilter(filter);
    }
}

TEST_F(FilterTest, SetRecordNumberOntoAHiddenRecordLandsOnTheNextVisibleOne) {
    std::vector<Person> people(10);
    // N is one less than the ID, so the filter on 2, 5 and 8 shows the IDs 3, 6 and 9.
    for (std::size_t i = 0; i < people.size(); ++i) people[i].n = static_cast<std::int32_t>(i);
    auto cursor = Create("T", {{"", {kId}}}, people);
    cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
    Filter(*cursor, "N IN (2, 5, 8)");
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->SetRecordNumber(2);
    ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
    // The number 2 counts among the shown records 3, 6 and 9, so it leads to ID 6, although the
    // record with ID 2 itself is hidden.
    EXPECT_EQ(IdOf(record), 6);
}

TEST_F(FilterTest, ACallbackBehindAnExpressionIsAskedOnlyAboutTheRecordsItAccepts) {
    const std::vector<Person> people = People(100, 6);
    auto cursor = Create("T", AllIndexes(), people);
    TDataCursor::FilterOptions callbackOptions;
    std::set<std::int32_t> asked;
    callbackOptions.callback = [&](std::span<const std::uint8_t> record, std::uint32_t) {
        // Keeps the IDs the engine asks about, whatever the answer is. The set must stay alive for
        // as long as the callback can be called, since it is captured by reference.
        asked.insert(IdOf(record));
        return IdOf(record) % 2 == 0;
    };
    callbackOptions.afterExpressions = true;
    // Added before the expression filter but, with afterExpressions set, found behind it in the
    // list.
    TFilter* callback = cursor->AddFilter(std::move(callbackOptions));
    TFilter* expression = Filter(*cursor, "N < 4");
    // The expression filter stands before the callback filter.
    EXPECT_EQ(cursor->GetFilter(0), expression);
    EXPECT_EQ(cursor->GetFilter(1), callback);
    // Adding a callback filter asks it nothing; the questions come with the activation on the next
    // line.
    EXPECT_TRUE(asked.empty());
    cursor->ActivateFilter(callback);
    const auto byExpression = Expected(people, [](const Person& p) { return p.n && *p.n < 4; });
    // An exact match is wanted: an ID too many would mean the callback was asked about a record
    // the expression had already refused.
    EXPECT_EQ(asked, byExpression);
    std::set<std::int32_t> even;
    for (std::int32_t id : byExpression)
        if (id % 2 == 0) even.insert(id);
    // The callback accepts even IDs, so the result is the even ones among those with N below 4.
    EXPECT_EQ(ShownSet(*cursor), even);
}

TEST_F(FilterTest, DeactivatingTheOnlyFilterInIndexOrderEmptiesTheRecordSets) {
    auto cursor = Create("T", AllIndexes(), People(30, 8));
    EXPECT_FALSE(cursor->Filtered());
    TFilter* filter = Filter(*cursor, "N > 3");
    EXPECT_TRUE(cursor->Filtered());
    cursor->DeactivateFilter(filter);
    EXPECT_FALSE(cursor->Filtered());
    // The set of visible records is given up, so it counts 0, while the record count goes back to
    // the whole table of 30.
    EXPECT_EQ(cursor->VisibleCount(), 0);
    EXPECT_EQ(cursor->GetRecordCount(), 30);
    EXPECT_EQ(Shown(*cursor).size(), 30u);
    // Reactivating builds the set again.
    cursor->ActivateFilter(filter);
    EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(ShownSet(*cursor).size()));
    // Fewer than 30 shows that the filter works again, since a cursor that ignored it would also
    // pass the comparison above.
    EXPECT_LT(cursor->GetRecordCount(), 30);
}

TEST_F(FilterTest, ANewExpressionReplacesTheTreeOfAnActiveFilter) {
    const std::vector<Person> people = People(50, 10);
    auto cursor = Create("T", AllIndexes(), people);
    TFilter* filter = Filter(*cursor, "N = 1");
    // The new tree is compiled by the same cursor and type-checked before it is handed over.
    ExpTokenPtr tree = cursor->CompileFilter("N = 2");
    cursor->CheckFilterTypes(*tree);
    cursor->UpdateFilterExpression(FilterTree(std::move(tree)), filter);
    EXPECT_EQ(ShownSet(*cursor), Expected(people, [](const Person& p) { return p.n == 2; }));
    cursor->UpdateFilterExpression(FilterTree(), filter);  // nothing
    // The same call on the same filter must now be refused, since an expression can be replaced
    // just while its filter is active.
    cursor->DeactivateFilter(filter);
    ExpTokenPtr other = cursor->CompileFilter("N = 3");
    cursor->CheckFilterTypes(*other);
    EXPECT_EQ(testing::EngineCode(
                  [&] { cursor->UpdateFilterExpression(FilterTree(std::move(other)), filter); }),
              err::InvalidFilterHandle);
}

TEST_F(FilterTest, TheLimitsAndBadHandlesAnswerTheirCodesAndMessages) {
    auto cursor = Create("T", AllIndexes(), People(10, 12));
    const std::string table = cursor->TableName();
    // The filters are added but not activated, so the limit counts the filters defined, not those
    // in effect.
    for (int i = 0; i < TDataCursor::kMaxFilters; ++i) {
        TDataCursor::FilterOptions options;
        options.text = "N > 1";
        cursor->AddFilter(std::move(options));
    }
    try {
        TDataCursor::FilterOptions options;
        options.text = "N > 1";
        cursor->AddFilter(std::move(options));
        // ADD_FAILURE records the failure and goes on, so the checks after the block still run.
        ADD_FAILURE() << "a 65th filter was added";
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::TooManyFilters);
        EXPECT_STREQ(e.what(), ("Table Engine Error # 9482 Too many filters defined for table '" +
                                table + "'")
                                   .c_str());
    }
    // Still 64: the refused one was not left in the list.
    EXPECT_EQ(cursor->FilterCount(), 64);
    cursor->DropAllFilters();

    TDataCursor::FilterOptions options;
    options.text = "N > 1";
    TFilter* filter = cursor->AddFilter(std::move(options));
    // From here on the pointer matches no filter of the cursor, and dropping, activating and
    // deactivating must each answer with the error code.
    cursor->DropFilter(filter);
    try {
        cursor->DropFilter(filter);
        ADD_FAILURE() << "dropped twice";
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::InvalidFilterHandle);
        EXPECT_STREQ(
            e.what(),
            ("Table Engine Error # 10050 Invalid filter handle specified for table '" + table + "'")
                .c_str());
    }
    EXPECT_EQ(testing::EngineCode([&] { cursor->ActivateFilter(filter); }),
              err::InvalidFilterHandle);
    EXPECT_EQ(testing::EngineCode([&] { cursor->DeactivateFilter(filter); }),
              err::InvalidFilterHandle);
}

TEST_F(FilterTest, BadFilterTextsGiveTheFilterErrorAndAddNoFilter) {
    auto cursor = Create("T", AllIndexes(), People(10, 13));
    const std::string prefix =
        "Table Engine Error # 10051 Filter error for table '" + cursor->TableName() + "' - ";
    // A text holding nothing but a comment is treated as an empty one and gives the same message.
    // N + 1 is valid as an expression but gives a number, and a filter needs a truth value.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "Unknown or unexpected symbol '' found in filter expression"},
        {"/* nothing */", "Unknown or unexpected symbol '' found in filter expression"},
        {"N + 1", "filter expression must be a boolean expression"},
        {"Nope = 1",
         "Invalid column name 'Nope' or table correlation name '' specified in filter expression"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            TDataCursor::FilterOptions options;
            options.text = text;
            cursor->AddFilter(std::move(options));
            ADD_FAILURE() << "no error";
        } catch (const ELksEngineError& e) {
            EXPECT_EQ(e.Code(), err::FilterError);
            EXPECT_EQ(std::string(e.what()), prefix + message);
        }
        // Each case starts with an empty list because the one before it failed, so a filter left
        // behind would show at once.
        EXPECT_EQ(cursor->FilterCount(), 0);
    }
}

TEST_F(FilterTest, ClosingDropsTheFiltersAndACloneKeepsThem) {
    const std::vector<Person> people = People(60, 14);
    auto cursor = Create("T", AllIndexes(), people);
    Filter(*cursor, "N >= 4");
    // Taken while the filter is active; the clone is checked before the original is closed.
    auto clone = cursor->Clone();
    const auto expected = Expected(people, [](const Person& p) { return p.n && *p.n >= 4; });
    EXPECT_EQ(clone->FilterCount(), 1);
    EXPECT_EQ(ShownSet(*clone), expected);
    cursor->Close();
    cursor->Open();
    EXPECT_EQ(cursor->FilterCount(), 0);
    // The reopened cursor shows the whole table again, so not just the list but also the effect of
    // the filter is gone.
    EXPECT_EQ(ShownSet(*cursor).size(), people.size());
}

TEST_F(FilterTest, AFilterAndARangeShowTheRecordsOfBoth) {
    std::vector<Person> people = People(150, 16);
    auto cursor = Create("T", AllIndexes(), people);
    // Chosen before the bounds are built, as the range runs over the current index. This is also
    // why the two bounds set N and no other field.
    cursor->SetIndexName("ByN");
    Person low;
    low.n = 0;
    Person high;
    high.n = 6;
    const auto from = BufferOf(*cursor, low);
    const auto to = BufferOf(*cursor, high);
    cursor->SetRange(KeySource{from}, KeySource{to});
    Filter(*cursor, "CITY = 'Austin' OR N IS NULL");
    // The filter also accepts records whose N is NULL, but the range from 0 to 6 leaves these out,
    // so what remains is Austin within the range.
    const auto inRange = [](const Person& p) {
        return p.n && *p.n >= 0 && *p.n <= 6 && p.city == "Austin";
    };
    EXPECT_EQ(ShownSet(*cursor), Expected(people, inRange));
    EXPECT_EQ(cursor->GetRecordCount(),
              static_cast<std::int32_t>(Expected(people, inRange).size()));

    Person inside;
    inside.city = "Austin";
    inside.n = 3;
    // Both new people pass the filter and differ in N alone: 3 lies in the range and 9 beyond it,
    // so just the first may appear.
    Person outside = inside;
    outside.n = 9;
    people.push_back(inside);
    people.push_back(outside);
    Insert(*cursor, inside);
    Insert(*cursor, outside);
    EXPECT_EQ(ShownSet(*cursor), Expected(people, inRange));
    EXPECT_EQ(cursor->GetRecordCount(),
              static_cast<std::int32_t>(Expected(people, inRange).size()));

    cursor->CancelRange();
    // Without the range the filter stands alone, so the records with a NULL N that the range had
    // kept out are shown again.
    EXPECT_EQ(ShownSet(*cursor),
              Expected(people, [](const Person& p) { return p.city == "Austin" || !p.n; }));
}

// The SQL engine builds IS NULL as a unary node over the column.
TEST_F(FilterTest, AUnaryIsNullNodeIsServedByAnyIndexOnItsColumn) {
    const std::vector<Person> people = People(80, 17);
    auto cursor = Create("T", {{"", {kId}}, {"ByNameCI", {kName}, false, false, true}}, people);
    // The comparison itself is not wanted. Compiling and checking it yields a column node for NAME
    // with its types filled in, which the tree built below takes over.
    ExpTokenPtr parsed = cursor->CompileFilter("NAME = 'x'");
    cursor->CheckFilterTypes(*parsed);
    ExpTokenPtr tree = AllocToken();
    tree->kind = ExpKind::Unary;
    tree->op = ExpOp::IsNull;
    tree->resultType = exptype::Boolean;
    // Two bytes, the same width in which BufferOf stores a boolean.
    tree->size = 2;
    // Moves the column out of the parsed tree, which is left without its first operand and is not
    // used again.
    tree->first = std::move(parsed->first);
    TDataCursor::FilterOptions options;
    // The filter is given a ready tree in place of a text, so no parser runs for it.
    options.tree = FilterTree(std::move(tree));
    TFilter* filter = cursor->AddFilter(std::move(options));
    cursor->ActivateFilter(filter);
    // A case-insensitive index will do here, because folding letters cannot turn NULL into a value
    // or a value into NULL.
    EXPECT_EQ(filter->IndexRating(), 2);
    EXPECT_EQ(ShownSet(*cursor), Expected(people, [](const Person& p) { return !p.name; }));
}

TEST_F(FilterTest, AMemoIsTestedWhole) {
    constexpr int kAddressName = 2;
    constexpr int kNotes = 6;
    CreateTable(engine_, "ADDR", testing::AddressFields(), {{"", {kId}}});
    auto cursor = engine_.OpenCursor("ADDR");
    // The third note has its match after 3000 other characters, so testing just the start of the
    // memo would miss it. The fourth holds the word alone.
    const std::vector<std::string> notes{"", "short", std::string(3000, 'x') + "needle", "needle"};
    std::int32_t id = 0;
    for (const std::string& note : notes) {
        std::vector<std::uint8_t> buffer(cursor->GetRecordSize());
        cursor->ClearRecordBuffer(buffer);
        // The ID is written by hand because the record goes in as a ready image through
        // TableWriter and not through InsertRecord.
        WriteInt32(buffer.data() + kRecordIdOffset, ++id);
        const std::string name = "n" + std::to_string(note.size());
        cursor->SetTableFieldValue(
            kAddressName, buffer,
            std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        // The BLOB chain first, then the record that refers to it.
        TDataTable& table = cursor->Table();
        // An empty note opens no BLOB, so its field keeps the cleared state, which the last check
        // counts as NULL.
        if (!note.empty()) {
            ASSERT_EQ(
                cursor->OpenBlob(kNotes, buffer, false, false, TDataCursor::BlobAccess::Write), 0);
            ASSERT_EQ(cursor->WriteBlob(kNotes, buffer, false, testing::BytesOf(note), 0), 0);
        }
        // The write lock is taken before the BLOB is written. IDs are then assigned in the buffer,
        // the chains written and the buffers freed, and last the image is inserted, so that it
        // already carries the final BLOB IDs.
        table.LockWrite();
        cursor->AssignNewBlobIds(buffer);
        cursor->WriteChangedBlobs(buffer);
        cursor->FreeBlobBuffers(true);
        testing::TableWriter writer(table);
        writer.InsertImage(buffer);
        writer.Commit();
    }
    Filter(*cursor, "NOTES LIKE '%needle'");
    // Notes 3 and 4 end in the word; "short" does not, and neither does the record without a note.
    EXPECT_EQ(ShownSet(*cursor), (std::set<std::int32_t>{3, 4}));
    // The next check expects record 1, which the first filter hides, so this call with a null
    // handle has to remove that filter.
    cursor->DropFilter(nullptr);
    Filter(*cursor, "NOTES IS NULL");
    EXPECT_EQ(ShownSet(*cursor), (std::set<std::int32_t>{1}));
}

}  // namespace
}  // namespace lks::tablestore
