/*
 * Checks which address records a quick filter lets through and how a saved filter is written to
 * text and read back. The fixture keeps four records in memory beside the filter and the field
 * names it was built from; a test activates one field with a set of values and compares the IDs
 * that pass. The file format is tested without the fixture, by formatting a filter to bytes,
 * parsing those bytes, and parsing texts that must be refused.
 */
#include "addresses/quick_filter.h"

#include "address_table_support.h"
#include "addresses/field_names.h"
#include "platform/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using Record = testing::FieldValues;

using testing::MapRecord;

// The member order matters: the dialogs go into the constructor of the names, and the names into
// that of the filter, so each must be declared before its user.
class QuickFilterTest : public ::testing::Test {
  protected:
    QuickFilterTest() { names.SetDefaults(); }

    // Gives the named field of each passing record in the order of the records, so expected lists
    // must follow that order. A record without the field would make at() throw.
    std::vector<std::string> Passing(const std::string& field) {
        std::vector<std::string> passing;
        for (const Record& r : records)
            if (quick.Matches(MapRecord(r), dates)) passing.push_back(r.at(field));
        return passing;
    }

    platform::ScriptedDialogs dialogs;
    TFldObj names{dialogs};
    TQuickFilterObj quick{names};
    dataset::TFormatSettings dates;
    // Two records share a date, one has no date and one has no name, so a filter can pass several
    // records and blank fields are tried on both sides of the exclusion.
    std::vector<Record> records = {
        {{"LAST", "Smithson"}, {"ENTDATE", "03/04/2000"}, {"ID", "1"}},
        {{"LAST", "jones"}, {"ENTDATE", ""}, {"ID", "2"}},
        {{"LAST", "Brown"}, {"ENTDATE", "03/04/2000"}, {"ID", "3"}},
        {{"LAST", ""}, {"ENTDATE", "03/05/2000"}, {"ID", "4"}},
    };
};

TEST_F(QuickFilterTest, AnyValueOfTheFieldMatches) {
    struct Case {
        const char* what;
        std::string field;
        std::array<std::string, 5> values;
        MatchMode mode;
        bool exclude;
        std::vector<std::string> expected;  // IDs
    };
    // Letter case is ignored: BROWN equals Brown, while an exact smith does not take Smithson. In
    // the "contains" case the blank value has to be skipped, as an empty text is contained in
    // everything and would pass all four records instead of 1 and 2.
    const std::vector<Case> cases = {
        {"two beginnings", "LAST", {"SMITH", "JONES"}, MatchMode::StartsWith, false, {"1", "2"}},
        {"the others, empty included",
         "LAST",
         {"SMITH", "JONES"},
         MatchMode::StartsWith,
         true,
         {"3", "4"}},
        {"exact", "LAST", {"smith", "BROWN"}, MatchMode::Exact, false, {"3"}},
        {"contains", "LAST", {"", "ON"}, MatchMode::Contains, false, {"1", "2"}},
        {"one date", "ENTDATE", {"03/04/2000"}, MatchMode::StartsWith, false, {"1", "3"}},
        {"excluding a date keeps the undated",
         "ENTDATE",
         {"03/04/2000"},
         MatchMode::Exact,
         true,
         {"2", "4"}},
        {"an empty date value is skipped",
         "ENTDATE",
         {" / / ", "03/05/2000"},
         MatchMode::Exact,
         false,
         {"4"}},
        {"a value that is no date matches nothing",
         "ENTDATE",
         {"soon"},
         MatchMode::Exact,
         false,
         {}},
    };
    for (const Case& c : cases) {
        // The same filter object serves all cases in turn, so a value left over from the case
        // before could show up as a wrong ID.
        ASSERT_TRUE(
            quick.Activate(c.field, c.values, static_cast<std::uint8_t>(c.mode), c.exclude));
        EXPECT_EQ(Passing("ID"), c.expected) << c.what;
    }
    // An unknown field name is reported by the return value, not by an exception.
    EXPECT_FALSE(quick.Activate("NOSUCH", {"x"}, 1, false));
}

TEST_F(QuickFilterTest, ResetGivesEveryEntryItsField) {
    // Mode 0 and exclusion are both the opposite of what is expected after Reset, so a Reset that
    // skipped either would be noticed.
    quick.Activate("PHONE3", {"1"}, 0, true);
    quick.Reset();
    EXPECT_FALSE(quick.Exclude());
    for (int i = 0; i < TQuickFilterObj::kEntryCount; ++i) {
        EXPECT_EQ(quick.Entry(i).FieldName, names.Entry(i).FieldName);
        EXPECT_FALSE(quick.Entry(i).Active);
        EXPECT_EQ(quick.Entry(i).Mode, 1);
    }
    EXPECT_EQ(QuickFilterFields().size(), 30u);
    // The position is pinned as well as the count, so inserting a field before ENTDATE fails here.
    EXPECT_EQ(QuickFilterFields()[21], "ENTDATE");
}

TEST(QuickFilterFileTest, NineLinesEndedByCrLf) {
    QuickFilterFile file;
    file.FieldName = "PHONE3";
    file.IncludeOrExclude = 1;
    file.MatchCriteria = 2;
    // The ë must leave as the single byte EB and come back unchanged, and the 300 characters are
    // cut to 255 on writing. Heading, field, two numbers and five values make the nine lines.
    file.Values = {"555", "Zoë", "", "", std::string(300, 'x')};
    const std::string bytes = file.Format();
    EXPECT_EQ(bytes,
              "Larkspur Quick Filter Configuration\r\nPHONE3\r\n1\r\n2\r\n555\r\nZo\xEB\r\n"
              "\r\n\r\n" +
                  std::string(255, 'x') + "\r\n");
    const QuickFilterFile read = QuickFilterFile::Parse(bytes);
    EXPECT_EQ(read.FieldName, "PHONE3");
    EXPECT_EQ(read.IncludeOrExclude, 1);
    EXPECT_EQ(read.MatchCriteria, 2);
    EXPECT_EQ(read.Values[1], "Zoë");
    EXPECT_EQ(read.Values[4], std::string(255, 'x'));
}

TEST(QuickFilterFileTest, ABadFileIsRefusedWithTheMessage) {
    // Bare line feeds are accepted here, although Format writes CR LF.
    const std::string good = "Larkspur Quick Filter Configuration\nLAST\nx\n1\nA\n\n\n\n\n";
    const QuickFilterFile read = QuickFilterFile::Parse(good);
    EXPECT_EQ(read.FieldName, "LAST");
    EXPECT_EQ(read.IncludeOrExclude, std::nullopt);  // not a number: the group stays
    EXPECT_EQ(read.MatchCriteria, 1);
    // The refused texts are an empty one, nine lines whose heading is in the wrong letter case,
    // and two with the right heading but five and eight lines. One missing line is thus enough for
    // a refusal.
    for (const std::string& bad :
         {std::string(),
          std::string("larkspur quick filter configuration\r\nLAST\r\n0\r\n1\r\nA"
                      "\r\n\r\n\r\n\r\n\r\n"),
          std::string("Larkspur Quick Filter Configuration\r\nLAST\r\n0\r\n1\r\nA\r\n"),
          std::string(
              "Larkspur Quick Filter Configuration\r\nLAST\r\n0\r\n1\r\nA\r\n\r\n\r\n\r\n")}) {
        try {
            QuickFilterFile::Parse(bad);
            // Reached when Parse returns normally; without it a text that was accepted would pass
            // the test unnoticed.
            ADD_FAILURE() << bad;
        } catch (const InvalidQuickFilterFile& e) {
            EXPECT_STREQ(e.what(), "Invalid Quick Filter Configuration File");
        }
    }
}

}  // namespace
}  // namespace lks::addresses
