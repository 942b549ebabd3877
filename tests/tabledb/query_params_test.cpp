/*
 * Checks how SQL parameters travel from the text of a query to a prepared statement.
 * ReplaceParamMarkers turns named markers into question marks and lists their names, CreateParam
 * makes one parameter per listed name, and Bind hands the values to the statement by position. The
 * rest covers the list itself: values shared between equal names, and the byte block that
 * WriteData produces and ReadData takes back. Messages are compared word for word through ErrorOf,
 * so a changed wording fails here.
 */
#include "tabledb/query_params.h"
#include "dataset/field_datetime.h"
#include "dataset_support.h"
#include "sql/query_statement.h"
#include "tablestore/field_type.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lks::tabledb {
namespace {

using dataset::FieldType;
using testing::ErrorOf;

TEST(QueryParamsTest, MarkersBecomeQuestionMarksOutsideQuotes) {
    struct Case {
        std::string text, rewritten;
        std::vector<std::string> names;
    };
    // Each row pins one scanning rule. A marker inside quotes stays text, a doubled colon becomes
    // a single one, and a colon with no name after it is left alone. A name may be quoted, and the
    // quotes are then dropped. Quotes in the middle of a name stay part of it, spaces included, so
    // the name in the sixth row ends only at the space before the last e.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = ':x' OR C = :A",
         "SELECT * FROM T WHERE A = ? AND B = ':x' OR C = ?",
         {"A", "A"}},
        {"SELECT A::B FROM T", "SELECT A:B FROM T", {}},
        {"WHERE N IN (:p1,:p2);", "WHERE N IN (?,?);", {"p1", "p2"}},
        {"WHERE N = :\"my name\")", "WHERE N = ?)", {"my name"}},
        {"WHERE N = :'x'\nAND", "WHERE N = ?\nAND", {"x"}},
        {"WHERE N = :a\"b c\"d e", "WHERE N = ? e", {"a\"b c\"d"}},
        {"WHERE S = \"it's :not\" AND T = :", "WHERE S = \"it's :not\" AND T = :", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::vector<std::string> names;
        // The text is rewritten in place, so the loop works on a copy and keeps the row itself for
        // comparison. Names come back once per marker, repeats included.
        ReplaceParamMarkers(text, &names);
        EXPECT_EQ(text, c.rewritten);
        EXPECT_EQ(names, c.names);
    }
}

// A name that occurs twice has two places in the list but one parameter behind them. That keeps
// list positions in step with the markers while a value needs to be set only once.
TEST(QueryParamsTest, RepeatedNamesShareTheFirstValue) {
    TLksParams params;
    params.CreateParam(FieldType::Unknown, "A", 0);
    params.CreateParam(FieldType::Unknown, "B", 0);
    params.CreateParam(FieldType::Unknown, "A", 0);
    // The lookup by name ignores case, so "a" finds the parameter created as "A".
    params.ParamByName("a").AsInteger(5);
    EXPECT_EQ(&params.Items(2), &params.Items(0));
    EXPECT_EQ(params.Items(2).Value(), dataset::Variant(5));
    EXPECT_EQ(ErrorOf([&] { params.ParamByName("C"); }), "Parameter 'C' not found");

    TLksParams other;
    other.CreateParam(FieldType::Unknown, "a", 0).AsInteger(9);
    other.CreateParam(FieldType::Unknown, "B", 0).AsString("b");
    // The A that already holds 5 keeps it, although the other list has 9 under "a". B had no value
    // yet, so it takes "b" and counts as bound.
    params.AssignValues(other);
    EXPECT_EQ(params.Items(0).Value(), dataset::Variant(5));
    EXPECT_EQ(params.Items(1).Value(), dataset::Variant("b"));
    EXPECT_TRUE(params.Items(1).Bound());
}

// The block is compared byte for byte, because a round trip alone would not notice if the writer
// and the reader changed their layout together. Such a change would make blocks saved earlier
// unreadable.
TEST(QueryParamsTest, AnIntegerStoresAsTheDocumentedBlock) {
    TLksParams params;
    params.CreateParam(FieldType::Unknown, "A", 0).AsInteger(7);
    const std::vector<std::uint8_t> expected{1, 0, 1, 0, 1, 'A', 0, 3, 4, 0, 7, 0, 0, 0, 0, 1};
    EXPECT_EQ(params.WriteData(), expected);
    TLksParams read;
    read.ReadData(expected);
    EXPECT_TRUE(read.IsEqual(params));
}

TEST(QueryParamsTest, EveryTypeReadsBackAsWritten) {
    TLksParams params;
    const dataset::TDateTime when = dataset::EncodeDate(2026, 12, 12);
    const dataset::TDateTime noon = dataset::EncodeTime(12, 30, 15, 250);
    params.CreateParam(FieldType::Unknown, "S", 0).AsString("Smith");
    params.CreateParam(FieldType::Unknown, "SI", 1).AsSmallInt(-12);
    params.CreateParam(FieldType::Unknown, "W", 0).AsWord(65000);
    params.CreateParam(FieldType::Unknown, "I", 0).AsInteger(-100000);
    params.CreateParam(FieldType::Unknown, "BO", 0).AsBoolean(true);
    params.CreateParam(FieldType::Unknown, "F", 0).AsFloat(2.5);
    params.CreateParam(FieldType::Unknown, "C", 0).AsCurrency(-3.25);
    params.CreateParam(FieldType::Unknown, "BCD", 0).AsBCD(12.3456);
    params.CreateParam(FieldType::Unknown, "D", 0).AsDate(when);
    params.CreateParam(FieldType::Unknown, "T", 0).AsTime(noon);
    // Adding the two values works because a date fills the whole part of the number and a time of
    // day the fraction.
    params.CreateParam(FieldType::Unknown, "DT", 0)
        .AsDateTime(dataset::TDateTime{when.Value + noon.Value});
    params.CreateParam(FieldType::Unknown, "M", 0).AsMemo("a memo");
    // The length is given because a string built from the bare literal would end at the zero byte
    // and lose the y. A blob has to keep such bytes.
    params.CreateParam(FieldType::Unknown, "BL", 0).AsBlob(std::string("x\0y", 3));
    // N has a type but no value, and U has neither. Both states must survive the trip as well as
    // real values do.
    params.CreateParam(FieldType::Integer, "N", 0);
    params.CreateParam(FieldType::Unknown, "U", 0);

    TLksParams read;
    read.ReadData(params.WriteData());
    // This stops the test when the counts differ, since the loop below would otherwise index past
    // the end of the shorter list.
    ASSERT_EQ(read.Count(), params.Count());
    for (int i = 0; i < params.Count(); ++i) {
        SCOPED_TRACE(params.Items(i).Name());
        EXPECT_TRUE(read.Items(i).IsEqual(params.Items(i)));
    }
    EXPECT_EQ(read.ParamByName("T").Value(), dataset::Variant(dataset::TDateTime{noon.Value}));
    EXPECT_TRUE(read.ParamByName("N").IsNull());
    // Asking a null parameter for a date and time gives zero instead of an error.
    EXPECT_EQ(read.ParamByName("N").AsDateTimeValue().Value, 0);
}

// Covers the size limit when writing, damaged blocks when reading, and parameters whose type
// cannot be turned into data.
TEST(QueryParamsTest, BadBlocksAndValuesAreRefusedWithTheirMessages) {
    TLksParams params;
    params.CreateParam(FieldType::Unknown, "P", 0).AsString(std::string(2048, 'x'));
    EXPECT_EQ(ErrorOf([&] { params.WriteData(); }),
              "Parameter 'P', cannot save data larger than 2048 bytes");
    // This is the other side of the limit: 2048 characters were refused above, and 2047 are
    // written. The block made here is then cut short and altered below.
    params.Items(0).AsString(std::string(2047, 'x'));
    std::vector<std::uint8_t> data = params.WriteData();

    TLksParams read;
    // The list starts with an entry of its own, so that a failed load can be seen to leave the old
    // contents in place.
    read.CreateParam(FieldType::Integer, "KEEP", 0);
    // The cuts fall after the first byte, near the start, and one byte before the end. A block
    // that lacks only its last byte is refused like the others.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{5}, data.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ErrorOf([&] { read.ReadData(std::span(data).first(cut)); }),
                  "Unable to load bind parameters");
        EXPECT_EQ(read.Items(0).Name(), "KEEP");
    }
    // The tests here load blocks whose first byte is 1 or 2. With a 3 there the otherwise intact
    // block is refused, with the same message as a short one.
    data[0] = 3;
    EXPECT_EQ(ErrorOf([&] { read.ReadData(data); }), "Unable to load bind parameters");

    TLksParam unknown;
    unknown.SetName("Q");
    EXPECT_EQ(ErrorOf([&] { unknown.GetData(); }), "Field 'Q' is of unknown type");
    // Bytes is a known type that a parameter still cannot carry, hence a different message from
    // the one for a missing type.
    unknown.SetDataType(FieldType::Bytes);
    EXPECT_EQ(ErrorOf([&] { unknown.GetData(); }), "Field 'Q' is of an unsupported type");
}

// WriteData is not seen to produce this form anywhere here, so the block is spelled out by hand.
// It keeps the reader able to load both forms.
TEST(QueryParamsTest, VersionTwoBlocksUseWideCounts) {
    const std::vector<std::uint8_t> block{2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'B',
                                          0, 5, 2, 0, 0, 0, 1, 0, 0, 1};
    TLksParams params;
    params.ReadData(block);
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Items(0).Name(), "B");
    EXPECT_EQ(params.Items(0).Value(), dataset::Variant(true));
    EXPECT_TRUE(params.Items(0).Bound());
}

// Follows the whole path: rewrite the text, prepare it, create one parameter per marker, then
// bind. The four markers are A, NOTE, A and NONE, at statement positions 0 to 3.
TEST(QueryParamsTest, BindingHandsEachMarkerItsValue) {
    sql::TQueryStatement statement(sql::QueryDatabase{});
    int position = 0;
    std::string text = "SELECT * FROM T WHERE A = :A AND B = :NOTE AND C = :A AND D = :NONE";
    std::vector<std::string> names;
    ReplaceParamMarkers(text, &names);
    statement.Prepare(text, position);
    TLksParams params;
    // The names are used in the order the markers were found, repeats included, so item i of the
    // list belongs to marker i of the statement.
    for (const std::string& name : names) params.CreateParam(FieldType::Unknown, name, 0);
    // No parameter has a value yet, and the error names the first one.
    EXPECT_EQ(ErrorOf([&] { params.Bind(statement); }), "No value for parameter 'A'");

    params.ParamByName("A").AsInteger(42);
    params.ParamByName("NOTE").AsBlob("long note");
    params.ParamByName("NONE").SetDataType(FieldType::String);
    // Clear gives the parameter a null value, which is not the same as having none. Left
    // untouched, NONE would stop Bind just as A did above.
    params.ParamByName("NONE").Clear();
    params.Bind(statement);
    const auto integerAt = [&](int i) {
        std::int32_t value = 0;
        // The token only offers raw bytes. Copying them out avoids reading an integer through a
        // pointer that may not be aligned for it.
        std::memcpy(&value, statement.Parameter(i).Data(), sizeof value);
        return value;
    };
    EXPECT_EQ(integerAt(0), 42);
    // Position 2 is the second A. It was never set separately and gets 42 through the shared
    // parameter.
    EXPECT_EQ(integerAt(2), 42);
    const tablestore::TExpToken& note = statement.Parameter(1);
    EXPECT_EQ(note.resultType, static_cast<std::uint8_t>(tablestore::FieldType::Blob));
    // The length is passed because the blob's bytes need not end in a zero; "long note" has 9
    // characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(note.Data()), 9), "long note");
    EXPECT_TRUE(statement.Parameter(3).isNull);
    EXPECT_FALSE(statement.Parameter(0).isNull);
}

}  // namespace
}  // namespace lks::tabledb
