/*
 * Tests how a record's fields become the lines of a printed address. GetAddressLines goes through
 * the lines of the current format, and BuildAddressFormatLine fills one line from its five slots
 * and shortens it when it exceeds the format's longest line. The fixture provides default formats
 * and the state table, and the tests pass in a FakeRecord or a dataset. A filled slot before the
 * last one brings its own blank, so most expected lines end in a space, and that blank counts
 * towards the length.
 */
#include "addresses/address_lines.h"

#include "addresses/mem_dataset.h"
#include "dataset/dataset_error.h"
#include "platform/scripted_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace lks::addresses {
namespace {

using ::testing::ElementsAre;

// A record of named texts; a field it does not have raises.
class FakeRecord final : public TAddressRecord {
  public:
    FakeRecord(std::initializer_list<std::pair<const std::string, std::string>> values)
        : values_(values) {}
    std::string FieldText(std::string_view name) const override {
        // A missing field raises instead of reading as empty, so a record must contain every field
        // its format names, if only as an empty text.
        const auto it = values_.find(std::string(name));
        if (it == values_.end())
            throw std::out_of_range("Field '" + std::string(name) + "' not found");
        return it->second;
    }

  private:
    std::map<std::string, std::string> values_;
};

FakeRecord AnnCole() {
    return {{"PREFIX", "Dr."},     {"FIRST", "Ann"}, {"INIT", "B"},
            {"LAST", "Cole"},      {"ORG", ""},      {"ADDRESS1", "1 Main St"},
            {"ADDRESS2", ""},      {"ADDRESS3", ""}, {"CITY", "Springfield"},
            {"STATE", "Illinois"}, {"ZIP", "62701"}, {"COUNTRY", ""}};
}

class AddressLines : public ::testing::Test {
  protected:
    // The folder does not exist, so Load silently gives the default formats. The state table has
    // to be filled separately before a state can be abbreviated.
    AddressLines() {
        formats.Load("/nonexistent-config-folder/");
        formats.FillStateTable();
    }
    // Format 0 with the given longest line.
    void UseFormat0(int maxLength) {
        // Lines passed to Build do not come from the format; for them the current format matters
        // through its longest line.
        formats.SetCurrentFormat(0);
        formats.Format(0).MaxLineLength = maxLength;
    }
    std::string Build(const TAddressFormatLine& line, const FakeRecord& record) {
        return BuildAddressFormatLine(formats, line, record, options);
    }

    platform::ScriptedDialogs dialogs;
    TAddrFrmtObj formats{dialogs, "help@example.org"};
    TAddressLineOptions options;
};

const TAddressFormatLine kNameLine = {"PREFIX", "FIRST", "INIT", "LAST", ""};
const TAddressFormatLine kCityLine = {"CITY", "STATE", "ZIP", "", ""};

TEST_F(AddressLines, WorkedExampleWithBothOptions) {
    UseFormat0(40);
    options.CommaAfterCity = options.PeriodAfterInitial = true;
    // The city line has 28 characters and fits into 40, so Illinois is written out.
    EXPECT_THAT(GetAddressLines(formats, AnnCole(), options),
                ElementsAre("Dr. Ann B. Cole ", "1 Main St ", "Springfield, Illinois 62701 "));
}

TEST_F(AddressLines, EmptyLinesAreDroppedUnlessBlankLinesArePrinted) {
    UseFormat0(40);
    const FakeRecord record = {{"PREFIX", ""},   {"FIRST", "Ann"}, {"INIT", ""},
                               {"LAST", "Cole"}, {"ADDRESS1", ""}, {"CITY", "Springfield"},
                               {"STATE", "IL"},  {"ZIP", "62701"}};
    // The empty prefix and initial add no blanks of their own, so the name has neither a leading
    // nor a double space.
    EXPECT_THAT(GetAddressLines(formats, record, options),
                ElementsAre("Ann Cole ", "Springfield IL 62701 "));
    options.PrintBlankAddressLines = true;
    // All eight lines of the format are returned, including the five it does not use.
    EXPECT_THAT(GetAddressLines(formats, record, options),
                ElementsAre("Ann Cole ", "", "Springfield IL 62701 ", "", "", "", "", ""));
}

TEST_F(AddressLines, EveryDefaultFormat) {
    const FakeRecord record = {{"PREFIX", "Ms"},      {"FIRST", "Eva"},     {"INIT", ""},
                               {"LAST", "Lind"},      {"ORG", "Acme"},      {"ADDRESS1", "Box 9"},
                               {"ADDRESS2", "Apt 2"}, {"ADDRESS3", "Rear"}, {"CITY", "Oslo"},
                               {"STATE", ""},         {"ZIP", "0150"},      {"COUNTRY", "Norway"}};
    // Format 2 has ADDRESS3 but no ORG, and format 3 the reverse, so "Rear" and "Acme" each appear
    // in one result only. The empty state leaves a single blank between city and code.
    const std::vector<std::vector<std::string>> expected = {
        {"Ms Eva Lind ", "Box 9 ", "Oslo 0150 "},
        {"Ms Eva Lind ", "Box 9 ", "Oslo 0150 ", "Norway "},
        {"Ms Eva Lind ", "Box 9 ", "Apt 2 ", "Rear ", "Oslo 0150 ", "Norway "},
        {"Ms Eva Lind ", "Acme ", "Box 9 ", "Apt 2 ", "Oslo 0150 ", "Norway "},
    };
    for (int f = 0; f < 4; ++f) {
        formats.SetCurrentFormat(f);
        EXPECT_EQ(GetAddressLines(formats, record, options), expected[static_cast<std::size_t>(f)])
            << f;
    }
}

TEST_F(AddressLines, OptionsApplyOnlyToTheirSlots) {
    UseFormat0(100);
    const FakeRecord record = {{"CITY", "Bonn"}, {"INIT", "K"}, {"ZIP", "53111"}, {"LAST", "Ost"}};
    options.CommaAfterCity = options.PeriodAfterInitial = true;
    // The period is added in slots 0 to 2 only. Slot 3 still gets its blank, and slot 4 gets
    // neither.
    EXPECT_EQ(Build({"INIT", "INIT", "INIT", "INIT", "INIT"}, record), "K. K. K. K K");
    EXPECT_EQ(Build({"ZIP", "CITY", "", "", ""}, record), "53111 Bonn ");  // comma only in slot 0
    // An empty city gets no comma and no blank, so the line counts as empty and can be dropped.
    EXPECT_EQ(Build({"CITY", "", "", "", ""}, FakeRecord{{"CITY", ""}}), "");
    EXPECT_EQ(Build({"LAST", "", "", "", "ZIP"}, record), "Ost 53111");  // slot 4: no blank
    options = {};
    EXPECT_EQ(Build({"CITY", "INIT", "", "", ""}, record), "Bonn K ");
}

TEST_F(AddressLines, NameLineShortening) {
    UseFormat0(35);
    const FakeRecord bartholomew = {{"PREFIX", "Professor"},
                                    {"FIRST", "Bartholomew"},
                                    {"INIT", "J."},
                                    {"LAST", "Worthington-Smythe"}};
    const std::string line = Build(kNameLine, bartholomew);
    // Uncut, the line has 10 + 12 + 3 + 19 = 44 characters, 9 too many. The first name gives up
    // all 9 and shrinks from 11 letters to 2.
    EXPECT_EQ(line, "Professor Ba J. Worthington-Smythe ");
    EXPECT_EQ(line.size(), 35u);
    const FakeRecord ann = {{"PREFIX", "Professor"},
                            {"FIRST", "Ann"},
                            {"INIT", "B."},
                            {"LAST", "Worthington-Smythe-Jones"}};
    // Starts at 42 characters. Cutting Ann to one letter leaves 40, so the prefix goes as well,
    // giving 30. The first name is cut before the prefix is dropped; otherwise "Ann" would have
    // fitted.
    EXPECT_EQ(Build(kNameLine, ann), "A B. Worthington-Smythe-Jones ");
    // The last name and the initial are never cut, even when the line stays too long.
    const FakeRecord longLast = {
        {"PREFIX", "Dr"}, {"FIRST", "Jo"}, {"INIT", "Q"}, {"LAST", std::string(40, 'L')}};
    // Dropping the prefix and cutting the first name to a letter still leaves 45 characters, and
    // the line is returned at that length.
    EXPECT_EQ(Build(kNameLine, longLast), "J Q " + std::string(40, 'L') + " ");
    // A text in slot 4 that makes the line too long is dropped.
    const FakeRecord suffix = {{"PREFIX", "Mr"},
                               {"FIRST", "Al"},
                               {"INIT", ""},
                               {"LAST", "Bo"},
                               {"SUFFIX", std::string(40, 'S')}};
    // Slot 4 goes before any name is touched, so the prefix and first name remain whole.
    EXPECT_EQ(Build({"PREFIX", "FIRST", "INIT", "LAST", "SUFFIX"}, suffix), "Mr Al Bo ");
}

TEST_F(AddressLines, CityLineShortening) {
    UseFormat0(35);
    options.CommaAfterCity = true;
    const FakeRecord littleRock = {
        {"CITY", "North Little Rock"}, {"STATE", "Arkansas"}, {"ZIP", "72114-1234"}};
    // With Arkansas the line has 39 characters; with AR it has 33, so the city need not be cut.
    EXPECT_EQ(Build(kCityLine, littleRock), "North Little Rock, AR 72114-1234 ");
    options.CommaAfterCity = false;
    struct Case {
        const char* state;
        const char* line;
    };
    const std::string city = "Twenty-Nine Palms Junction";  // 26 characters with its blank: 27
    const Case cases[] = {
        {"mississippi", "Twenty-Nine Palms Junction MS 1 "},
        {"MISSOURI", "Twenty-Nine Palms Junction MO 1 "},
        {"Rhode Island", "Twenty-Nine Palms Junction RI 1 "},
        {"District of Columbia", "Twenty-Nine Palms Junction DC 1 "},
        {"New York", "Twenty-Nine Palms Junction NY 1 "},
        // No prefix: not abbreviated; the state and then the city are cut, each keeping at
        // least 10 characters and getting its blank back, so the line may stay too long.
        {"Ontario", "Twenty-Nine Palms Junctio Ontario 1 "},
        {"Saskatchewan", "Twenty-Nine Palms Junc Saskatchew 1 "},
    };
    for (const Case& c : cases) {
        const FakeRecord record = {{"CITY", city}, {"STATE", c.state}, {"ZIP", "1"}};
        // Ontario starts at 27 + 8 + 2 = 37, so the city with its blank is cut by 2 to 25 and gets
        // a blank back: 36 in all. Saskatchewan starts at 42; the state is cut to 10 and regains
        // its blank, which leaves 40, and the city then loses 5 and ends at 22 plus a blank, again
        // 36. The state names are matched without regard to case.
        EXPECT_EQ(Build(kCityLine, record), c.line) << c.state;
    }
    // A state that fits after abbreviation is not abbreviated when the line already fits.
    const FakeRecord fits = {{"CITY", "Dover"}, {"STATE", "Delaware"}, {"ZIP", "19901"}};
    EXPECT_EQ(Build(kCityLine, fits), "Dover Delaware 19901 ");
}

TEST_F(AddressLines, LongCityIsCutAndSlotsThreeAndFourDropped) {
    UseFormat0(35);
    const FakeRecord record = {{"CITY", "Llanfairpwllgwyngyllgogerychwyrndrobwll"},
                               {"STATE", "Ontario"},
                               {"ZIP", "K1A 0B1"},
                               {"COUNTRY", "Canada"}};
    // The state is shorter than 10 and stays; the city loses the rest with its blank and gets
    // the blank back.
    EXPECT_EQ(Build({"CITY", "STATE", "ZIP", "COUNTRY", "COUNTRY"}, record),
              "Llanfairpwllgwyngyl Ontario K1A 0B1 ");
}

TEST_F(AddressLines, ReadsTheCurrentRecordOfADataset) {
    TMemDataSet dataSet;
    dataSet.SetName("Addresses");
    for (const char* name : {"PREFIX", "FIRST", "INIT", "LAST", "ADDRESS1", "CITY", "STATE", "ZIP"})
        dataSet.FieldsDefinition().Add(name, dataset::FieldType::String, 50);
    // The fields have to be defined before the dataset is opened. After Post the new record is the
    // current one, which is what the adapter below reads.
    dataSet.Open();
    dataSet.Append();
    dataSet.FieldByName("FIRST").SetAsString("Ann");
    dataSet.FieldByName("LAST").SetAsString("Cole");
    dataSet.FieldByName("CITY").SetAsString("Springfield");
    dataSet.Post();
    UseFormat0(40);
    const TDataSetAddressRecord record(dataSet);
    // Fields that were never set read as empty text, so the address line disappears and the city
    // stands alone.
    EXPECT_THAT(GetAddressLines(formats, record, options),
                ElementsAre("Ann Cole ", "Springfield "));
    // Replaces ADDRESS1 with a name the dataset lacks; its error must reach the caller and not
    // turn into an empty line.
    formats.Format(0).Lines[1][0] = "NOSUCH";
    EXPECT_THROW(GetAddressLines(formats, record, options), dataset::EDatabaseError);
}

}  // namespace
}  // namespace lks::addresses
