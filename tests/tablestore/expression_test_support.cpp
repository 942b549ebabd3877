/*
 * Gives the expression tests their common steps and data. The filter helpers build on each other:
 * parsing feeds checking, checking feeds binding, and the resulting tree can be evaluated against
 * a hand-filled record. Column binding, record offsets and value fetching all use the one layout
 * from TestLayout(), so they agree on field numbers. Memo text lives beside the record bytes and
 * is put in during evaluation. The error helpers turn a raised engine error into a string to
 * compare.
 */
#include "expression_test_support.h"

#include <gtest/gtest.h>

#include "tablestore/engine_error.h"

namespace lks::tablestore::testing {

void PrepareFilterParser(TExpressionParser& parser, std::string_view text) {
    parser.SetErrorCode(err::FilterError);
    parser.SetTableName(kTestTable);
    parser.SetContext("filter expression");
    parser.SetExpression(text);
    // Reads the first token so that parsing can start on it. Scanning can already raise an error,
    // so the code, table name and context are set before this.
    parser.NextToken();
}

ExpTokenPtr ParseFilterText(std::string_view text, ExpAllow flags) {
    TExpressionParser parser;
    PrepareFilterParser(parser, text);
    return parser.ParseExpression(flags);
}

// A wrong code marks the test failed but the message is still returned. Exceptions of other types
// pass through to the caller, and an action that raises nothing gives a failure and an empty
// string.
std::string EngineErrorOf(const std::function<void()>& action, int expectedCode) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), expectedCode) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no engine error raised";
    return {};
}

std::string FilterErrorOf(const std::function<void()>& action) {
    std::string message = EngineErrorOf(action, err::FilterError);
    const std::string prefix =
        "Table Engine Error # 10051 Filter error for table '" + std::string(kTestTable) + "' - ";
    // Searching backwards from position 0 can match only at the start, so this is a plain prefix
    // test. On a mismatch the whole message is returned, which lets the caller's comparison show
    // it.
    if (message.rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "unexpected message: " << message;
        return message;
    }
    return message.substr(prefix.size());
}

std::size_t TokensInUse() {
    // The count comes from a shared instance, so tokens held elsewhere count too; compare it
    // before and after the code under test.
    return TExpTokenStack::Instance().InUseCount();
}

}  // namespace lks::tablestore::testing

#include <cstring>

#include "tablestore/date_time.h"

namespace lks::tablestore::testing {

const RecordLayout& TestLayout() {
    auto field = [](const char* name, FieldType type, int size = 0, int scale = 0,
                    FieldSubtype subtype = FieldSubtype::None) {
        FieldDescriptor f;
        f.name = name;
        f.type = type;
        f.subtype = subtype;
        f.size = size;
        f.scale = scale;
        return f;
    };
    // Built on the first call and kept until the program ends, so references to the layout and its
    // fields stay valid between calls.
    static const RecordLayout layout = RecordLayout::FromFields({
        field("Name", FieldType::String, 30),
        field("City", FieldType::String, 20),
        field("State", FieldType::String, 2),
        field("Qty", FieldType::Integer),
        field("Qty2", FieldType::Integer),
        field("Small", FieldType::SmallInt),
        field("Count16", FieldType::Word),
        field("Price", FieldType::Float, 0, 0, FieldSubtype::Money),
        field("Total", FieldType::Float),
        field("Amount", FieldType::Bcd, 2, 2),
        field("Birthday", FieldType::Date),
        field("Alarm", FieldType::Time),
        field("Stamp", FieldType::Timestamp),
        field("Active", FieldType::Boolean),
        field("Notes", FieldType::Blob, 0, 0, FieldSubtype::Memo),
        field("Photo", FieldType::Blob, 0, 0, static_cast<FieldSubtype>(23)),
        field("Raw", FieldType::Bytes, 4),
    });
    return layout;
}

// A zero flag byte in front of a value means NULL, so an all-zero buffer is a record with every
// field NULL.
TestRecord::TestRecord() : bytes_(static_cast<std::size_t>(TestLayout().RecordSize()), 0) {}

// Clears the column's bytes, sets its flag to 1 and returns the address just after the flag.
// Setters therefore replace the old value whole: "Rome" written over "Boston" leaves no "on"
// behind.
std::uint8_t* TestRecord::Field(std::string_view column) {
    const int number = FindFieldByName(TestLayout(), column);
    EXPECT_NE(number, 0) << column;
    const FieldDescriptor& c = TestLayout().Field(number);
    std::uint8_t* field = bytes_.data() + c.offset;
    std::memset(field, 0, static_cast<std::size_t>(c.RecordWidth()));
    field[0] = 1;
    return field + 1;
}

TestRecord& TestRecord::Null(std::string_view column) {
    // Field() has just marked the column as set, so step back one byte to the flag and clear it
    // again.
    Field(column)[-1] = 0;
    // Without this, EvaluateOn would find the old memo text and make the column non-NULL again.
    memos_.erase(FindFieldByName(TestLayout(), column));
    return *this;
}

TestRecord& TestRecord::Text(std::string_view column, std::string_view text) {
    const int number = FindFieldByName(TestLayout(), column);
    std::uint8_t* field = Field(column);
    // A BLOB column gets only its flag in the record; the text goes into the map under the field
    // number. Other text is copied without a terminator and must fit the column, for example 2
    // characters for State.
    if (TestLayout().Field(number).type == FieldType::Blob) {
        memos_[number] = std::string(text);
    } else {
        std::memcpy(field, text.data(), text.size());
    }
    return *this;
}

TestRecord& TestRecord::Int(std::string_view column, std::int64_t value) {
    const FieldDescriptor& c = TestLayout().Field(FindFieldByName(TestLayout(), column));
    std::uint8_t* field = Field(column);
    // The column's stored size picks the width, and the cast keeps the low bits: 65535 in a
    // two-byte column is stored as the bytes FF FF.
    if (c.physicalSize == 2) {
        const auto v = static_cast<std::int16_t>(value);
        std::memcpy(field, &v, 2);
    } else {
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(field, &v, 4);
    }
    return *this;
}

TestRecord& TestRecord::Real(std::string_view column, double value) {
    std::memcpy(Field(column), &value, 8);
    return *this;
}

TestRecord& TestRecord::Bcd(std::string_view column, std::int64_t raw) {
    // The value is stored as given, with no scaling for the column's decimals.
    std::memcpy(Field(column), &raw, 8);
    return *this;
}

TestRecord& TestRecord::Bool(std::string_view column, std::int16_t raw) {
    std::memcpy(Field(column), &raw, 2);
    return *this;
}

TestRecord& TestRecord::Bytes(std::string_view column, std::span<const std::uint8_t> bytes) {
    std::memcpy(Field(column), bytes.data(), bytes.size());
    return *this;
}

// Works on the caller's tree in place, with column names resolved against TestLayout().
void CheckFilterTree(TExpToken& tree) {
    TypeCheckSettings settings;
    settings.errorCode = err::FilterError;
    settings.tableName = std::string(kTestTable);
    settings.context = "filter expression";
    settings.booleanContext = true;
    settings.bindColumn = [](TExpToken& column) { return BindLayoutColumn(TestLayout(), column); };
    CheckExpressionTypes(settings, nullptr, tree);
}

ExpTokenPtr CheckedFilter(std::string_view text, ExpAllow flags) {
    ExpTokenPtr tree = ParseFilterText(text, flags);
    CheckFilterTree(*tree);
    return tree;
}

ExpTokenPtr BoundFilter(std::string_view text, bool noPartialCompare, bool caseInsensitive) {
    ExpTokenPtr tree = CheckedFilter(text);
    BindSettings settings;
    settings.noPartialCompare = noPartialCompare;
    settings.caseInsensitive = caseInsensitive;
    // Returns the binder's result, not the checked tree, which is local to this function.
    return BindExpression(*tree, settings);
}

ExpTokenPtr EvaluateOn(const TExpToken& tree, const TestRecord& record) {
    const ValueFetch fetch = [&record](std::span<const std::uint8_t> buffer, TExpToken& column) {
        // The layout fetch runs first and the memo text then overrides it; columns without a memo
        // entry keep what the record bytes gave.
        FetchLayoutValue(TestLayout(), buffer, column);
        const auto memo = record.Memos().find(column.fieldNumber);
        if (memo != record.Memos().end()) {
            column.SetStringValue(memo->second);  // a memo is read whole
            column.isNull = false;
        }
    };
    EvaluationContext context;
    // The context holds only a pointer, so the fetch is a named local that lives until the
    // evaluation returns.
    context.fetch = &fetch;
    return EvaluateExpression(tree, record.Buffer(), context);
}

}  // namespace lks::tablestore::testing
