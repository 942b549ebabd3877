/*
 * Exercises field conversions from text, numbers and variants to stored bytes and back, then the
 * lookups of field and index definitions. The fixture tests write through a ListDataSet in edit
 * state, so a value passes through the field into the record buffer before it is read again. The
 * parameterised tests skip that buffer and call VariantToData and DataToVariant directly. Many
 * refusals are compared by their whole message, so a change of wording fails here too.
 */
#include "list_dataset_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lks::dataset {
namespace {

using testing::ListDataSet;

// A dataset of one record whose fields are all types; values live in the list dataset's
// buffer only for ID and NAME, so the conversions are checked through a field-less helper.
class FieldConversions : public ::testing::Test {
  protected:
    // Edit comes last because SetFieldData raises an error outside the Edit, Insert and Filter
    // states; the row is added first so that there is a record to edit.
    void SetUp() override {
        ds.AddRow(1, "One");
        ds.Open();
        ds.Edit();
    }
    ListDataSet ds;
};

TEST_F(FieldConversions, IntegerTextAndErrors) {
    TField& id = ds.FieldByName("ID");
    id.SetAsString(" 42 ");
    EXPECT_EQ(id.AsInteger(), 42);
    EXPECT_EQ(id.AsString(), "42");
    // For an integer field, empty text means null, which then reads as 0 and as empty text.
    id.SetAsString("");
    EXPECT_TRUE(id.IsNull());
    EXPECT_EQ(id.AsInteger(), 0);
    EXPECT_EQ(id.AsString(), "");
    try {
        id.SetAsString("4x");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'4x' is not a valid integer value");
    }
    id.SetAsFloat(2.6);
    EXPECT_EQ(id.AsInteger(), 3);
    // The text is a well-formed number but does not fit 32 signed bits, so the error is the range
    // one, which names the field, and not the EConvertError for malformed text.
    try {
        id.SetAsString("3000000000");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(),
                     "3000000000 is not a valid value for field 'ID'. The allowed range is "
                     "-2147483648 to 2147483647");
    }
}

TEST_F(FieldConversions, StringsAreStoredInTheCodePageAndCut) {
    TField& name = ds.FieldByName("NAME");
    name.SetAsString("Müller & Søn €");
    EXPECT_EQ(name.AsString(), "Müller & Søn €");
    std::vector<std::uint8_t> raw(name.DataSize());
    ASSERT_TRUE(name.GetData(raw));
    EXPECT_EQ(raw[1], 0xFC);   // ü in Windows-1252
    // Stored text has one byte per character here, so the euro sign is at index 13. In UTF-8 the
    // two-byte ü and ø before it would move it to 15.
    EXPECT_EQ(raw[13], 0x80);  // €
    name.SetAsString("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(name.AsString(), "abcdefghijklmnopqrst");
    try {
        name.SetAsString("Ωmega");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(),
                     "Field 'NAME' cannot hold the character 'Ω' in its character set. Replace or "
                     "remove it and try again.");
    }
    EXPECT_EQ(name.AsString(), "abcdefghijklmnopqrst");
    name.SetAsString("");
    EXPECT_FALSE(name.IsNull());  // an empty text is a value
    name.Clear();
    EXPECT_TRUE(name.IsNull());
}

TEST_F(FieldConversions, ValidationSeesTheNewValueAndCanRefuseIt) {
    TField& name = ds.FieldByName("NAME");
    std::string seen;
    // SetFieldData calls Validate before it changes the record buffer, yet AsString in the handler
    // must already give the new text. An exception from the handler stops the write, which is why
    // the last check still finds "good".
    name.OnValidate = [&](TField& f) {
        seen = f.AsString();
        if (seen == "bad") throw EDatabaseError("No bad names");
    };
    name.SetAsString("good");
    EXPECT_EQ(seen, "good");
    EXPECT_THROW(name.SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(name.AsString(), "good");
}

TEST_F(FieldConversions, ChangeEventAndModifiedFlag) {
    TField& name = ds.FieldByName("NAME");
    int changes = 0;
    name.OnChange = [&](TField&) { ++changes; };
    EXPECT_FALSE(ds.Modified());
    name.SetAsString("x");
    EXPECT_TRUE(ds.Modified());
    EXPECT_EQ(changes, 1);
}

TEST_F(FieldConversions, DisplayLabelDefaultsToTheName) {
    TField& name = ds.FieldByName("NAME");
    EXPECT_EQ(name.DisplayLabel(), "NAME");
    name.SetDisplayLabel("Last name");
    EXPECT_EQ(name.DisplayLabel(), "Last name");
    EXPECT_EQ(name.DisplayWidth(), 20);
}

TEST_F(FieldConversions, VariantsOfOtherTypesGoThroughText) {
    TField& name = ds.FieldByName("NAME");
    // NAME is a string field, so the number is stored as the text 12 and AsInteger parses it
    // again.
    name.SetAsVariant(Variant(12));
    EXPECT_EQ(name.AsString(), "12");
    EXPECT_EQ(name.AsInteger(), 12);
    name.SetAsVariant(Variant(true));
    EXPECT_TRUE(name.AsBoolean());
    name.SetAsVariant(Variant(1.5));
    EXPECT_EQ(name.AsString(), "1.5");
    EXPECT_DOUBLE_EQ(name.AsFloat(), 1.5);
    EXPECT_THROW(name.SetAsVariant(Variant(Variant::Array{Variant(1), Variant(2)})),
                 EDatabaseError);
}

// Conversions by field type, through VariantToData and DataToVariant.
struct TypeCase {
    const char* name;
    FieldType type;
    int size;
    const char* text;
    const char* shownAs;  // "" when the text is refused
    const char* error;
};

class ByType : public ::testing::TestWithParam<TypeCase> {};

// Converts the text to native bytes and back, then compares the shown form. The dataset stays
// closed, as it only serves as the field's owner and supplies the format settings.
TEST_P(ByType, TextRoundTrip) {
    const TypeCase& c = GetParam();
    ListDataSet ds;
    TField field(ds, "F", c.type, c.size);
    std::vector<std::uint8_t> data;
    if (*c.error != '\0') {
        // Catches the common base class because refusals come as different types: malformed
        // integers raise EConvertError, range errors EDatabaseError.
        try {
            field.VariantToData(Variant(c.text), data);
            ADD_FAILURE() << "expected " << c.error;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        return;
    }
    ASSERT_TRUE(field.VariantToData(Variant(c.text), data));
    EXPECT_EQ(data.size(), field.DataSize());
    const Variant v = field.DataToVariant(data);
    std::string shown = v.ToText(ds.FormatSettings());
    // Both types come back as a date-time value, so the formatter is picked by field type to show
    // just the part the field holds.
    if (c.type == FieldType::Date) shown = DateToStr(v.GetDateTime(), ds.FormatSettings());
    if (c.type == FieldType::Time) shown = TimeToStr(v.GetDateTime(), ds.FormatSettings());
    EXPECT_EQ(shown, c.shownAs);
}

// The shown text is often a normal form of the input: -0012.500 loses its outer zeros, 1:05 PM
// becomes 13:05:00, and the two-digit year 24 is read as 2024. The text 1,5 fails because the
// default settings take a point as decimal separator. A DateTime at midnight shows the date alone.
INSTANTIATE_TEST_SUITE_P(
    Types, ByType,
    ::testing::Values(
        TypeCase{"Smallint", FieldType::Smallint, 0, "-32768", "-32768", ""},
        TypeCase{"SmallintRange", FieldType::Smallint, 0, "40000", "",
                 "40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
        TypeCase{"WordRange", FieldType::Word, 0, "-1", "",
                 "-1 is not a valid value for field 'F'. The allowed range is 0 to 65535"},
        TypeCase{"BooleanPrefix", FieldType::Boolean, 0, "t", "True", ""},
        TypeCase{"BooleanBad", FieldType::Boolean, 0, "maybe", "",
                 "'maybe' is not a valid boolean value for field 'F'"},
        TypeCase{"Float", FieldType::Float, 0, "1234.5", "1234.5", ""},
        TypeCase{"FloatBad", FieldType::Float, 0, "1,5", "",
                 "'1,5' is not a valid floating point value"},
        TypeCase{"Currency", FieldType::Currency, 0, "19.99", "19.99", ""},
        TypeCase{"Bcd", FieldType::Bcd, 0, "-0012.500", "-12.5", ""},
        TypeCase{"BcdBad", FieldType::Bcd, 0, "12a", "", "'12a' is not a valid BCD value"},
        TypeCase{"Date", FieldType::Date, 0, "7/4/1999", "07/04/1999", ""},
        TypeCase{"DateTwoDigitYear", FieldType::Date, 0, "02/29/24", "02/29/2024", ""},
        TypeCase{"DateBad", FieldType::Date, 0, "02/30/2001", "",
                 "'02/30/2001' is not a valid date"},
        TypeCase{"Time", FieldType::Time, 0, "1:05 PM", "13:05:00", ""},
        TypeCase{"TimeBad", FieldType::Time, 0, "25:00", "", "'25:00' is not a valid time"},
        TypeCase{"DateTime", FieldType::DateTime, 0, "12/31/1999 23:59:58", "12/31/1999 23:59:58",
                 ""},
        TypeCase{"DateTimeMidnight", FieldType::DateTime, 0, "01/02/2003", "01/02/2003", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldNativeForms, DatesAndTimesUseTimeStampParts) {
    ListDataSet ds;
    TField date(ds, "D", FieldType::Date, 0);
    TField time(ds, "T", FieldType::Time, 0);
    TField stamp(ds, "S", FieldType::DateTime, 0);
    std::vector<std::uint8_t> data;
    const TDateTime noonY2k{36526.5};  // 2000-01-01 12:00
    date.VariantToData(Variant(noonY2k), data);
    std::int32_t days = 0;
    std::memcpy(&days, data.data(), 4);
    // The stored day number counts 0001-01-01 as day 1, which is 693594 more than the TDateTime
    // day: 36526 + 693594 = 730120.
    EXPECT_EQ(days, 730120);
    time.VariantToData(Variant(noonY2k), data);
    std::int32_t ms = 0;
    std::memcpy(&ms, data.data(), 4);
    EXPECT_EQ(ms, 43'200'000);
    stamp.VariantToData(Variant(noonY2k), data);
    double msecs = 0;
    std::memcpy(&msecs, data.data(), 8);
    // DateTime joins both parts in one double: days times the 86400000 milliseconds of a day, plus
    // the time.
    EXPECT_DOUBLE_EQ(msecs, 730120.0 * 86400000.0 + 43200000.0);
}

TEST(FieldDefs, NamesMustBeGivenAndUnique) {
    TFieldDefs defs;
    defs.Add("LAST", FieldType::String, 60);
    // FieldNo counts from 1 while IndexOf below counts from 0, so the second field is 2 here and 1
    // there.
    EXPECT_EQ(defs.Add("FIRST", FieldType::String, 30).FieldNo, 2);
    try {
        defs.Add("last", FieldType::String, 5);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Duplicate field name 'last'");
    }
    try {
        defs.Add("", FieldType::String, 5);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field name missing");
    }
    EXPECT_EQ(defs.IndexOf("first"), 1);
}

TEST(IndexDefs, FindsTheIndexForFields) {
    TIndexDefs defs;
    defs.Add("ByName", "LAST;FIRST");
    defs.Add("ByLast", "LAST");
    defs.Add("ByZipDesc", "ZIP", {IndexOption::Descending});
    // ByName was added first and also begins with LAST, but the lookup wants the whole field list
    // to match.
    EXPECT_EQ(defs.GetIndexForFields("last", false)->Name, "ByLast");
    EXPECT_EQ(defs.GetIndexForFields("LAST;FIRST", false)->Name, "ByName");
    EXPECT_EQ(defs.GetIndexForFields("ZIP", false), nullptr);
    EXPECT_EQ(defs.GetIndexForFields("LAST", true), nullptr);
    try {
        defs.FindIndexForFields("Addresses", "CITY");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "'Addresses' has no index for fields 'CITY'");
    }
    try {
        defs.Add("bylast", "X");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Duplicate index name 'bylast'");
    }
}

}  // namespace
}  // namespace lks::dataset
