/*
 * Runs a cursor whose field list is the stored fields of a small table followed by two fields
 * computed from expressions. SetUp creates the table, opens the cursor and defines the fields; the
 * tests then read records and change them in the buffer, checking when the computed values appear,
 * follow a change or turn null.
 */
#include "tablestore/data_cursor.h"

#include "cursor_support.h"
#include "files_support.h"
#include "tablestore/expression_checker.h"

#include <gtest/gtest.h>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineSession;
using testing::ScratchDir;

// Field numbers count from 1 in the order SetUp pushes the fields, so the two computed ones follow
// the four stored ones. A change to either order must be made in both places.
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4, kDoubled = 5, kGreeting = 6 };

class ComputedFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_.Session().LanguageID = 0;
        // The second row leaves N null, which gives the tests a computed value without an operand.
        CreateTable(engine_, "T", testing::PeopleFields(), {{"", {kId}}},
                    {{0, "ann", "x", 3}, {0, "bob", "y", {}}});
        cursor_ = std::make_unique<TDataCursor>(engine_.Directory());
        cursor_->SetTableName("T");
        cursor_->SetResultTable(true);
        cursor_->Open();
        std::vector<CursorField> fields;
        for (int n = 1; n <= cursor_->GetFieldCount(); ++n) {
            CursorField view;
            view.field = cursor_->GetTableFieldDef(n);
            fields.push_back(view);
        }
        fields.push_back(Computed("DOUBLED", FieldType::Integer, 0, "N * 2"));
        fields.push_back(Computed("GREETING", FieldType::String, 20, "'hi ' + NAME"));
        cursor_->DefineFields(std::move(fields));
    }

    // Compiles the text against the open cursor, binds its columns and checks its types before the
    // tree is stored as const. The expression yields a value and not a condition, hence
    // booleanContext is false. Ownership passes to a shared pointer that keeps ExpTokenRelease as
    // its deleter, since a plain delete would be used otherwise.
    CursorField Computed(std::string name, FieldType type, int size, std::string_view text) {
        CursorField view;
        view.field.name = std::move(name);
        view.field.type = type;
        view.field.size = size;
        view.computed = true;
        ExpTokenPtr tree = cursor_->CompileFilter(text);
        TypeCheckSettings settings;
        settings.tableName = "T";
        settings.booleanContext = false;
        settings.bindColumn = [this](TExpToken& column) {
            return cursor_->BindFilterColumn(column);
        };
        CheckExpressionTypes(settings, nullptr, *tree);
        view.expression = std::shared_ptr<const TExpToken>(tree.release(), ExpTokenRelease{});
        return view;
    }

    // Members are destroyed in reverse order: the cursor goes before the engine session, and the
    // session before the folder its files are in.
    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
    std::unique_ptr<TDataCursor> cursor_;
};

TEST_F(ComputedFieldsTest, ReadRecordsCarryTheValuesOfTheirExpressions) {
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    cursor_->First();
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    EXPECT_EQ(testing::IntField(*cursor_, kDoubled, record), 6);
    EXPECT_EQ(testing::TextField(*cursor_, kGreeting, record), "hi ann");
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    // N is null here, so N * 2 is null as well, while the greeting depends on NAME alone.
    EXPECT_EQ(testing::IntField(*cursor_, kDoubled, record), std::nullopt);
    EXPECT_EQ(testing::TextField(*cursor_, kGreeting, record), "hi bob");
}

TEST_F(ComputedFieldsTest, WritingAStoredFieldRecomputesAndComputedFieldsIgnorePlainWrites) {
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    cursor_->First();
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    const std::int32_t ten = 10;
    cursor_->SetFieldValue(kN, record,
                           std::span(reinterpret_cast<const std::uint8_t*>(&ten), sizeof ten));
    EXPECT_EQ(testing::IntField(*cursor_, kDoubled, record), 20);
    // A null written to the computed field is ignored: it still reads 20, from N = 10.
    cursor_->SetFieldValue(kDoubled, record, std::nullopt);
    EXPECT_EQ(testing::IntField(*cursor_, kDoubled, record), 20);
    cursor_->SetFieldValue(kN, record, std::nullopt);
    EXPECT_EQ(testing::IntField(*cursor_, kDoubled, record), std::nullopt);
}

}  // namespace
}  // namespace lks::tablestore
