/*
 * Checks how a user-defined address format is offered, previewed and stored. The tests take the
 * captions shown to the user and the field names kept in the format from one TFldObj with default
 * names, and follow them in both directions. StoreUserFormat gets the captions in the boxes and
 * must return lines of field names, without changing the format passed in.
 */
#include "addresses/user_address_format.h"

#include "addresses/field_names.h"
#include "platform/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace lks::addresses {
namespace {

class UserAddressFormat : public ::testing::Test {
  protected:
    UserAddressFormat() { names.SetDefaults(); }
    platform::ScriptedDialogs dialogs;
    // Declared after dialogs because it is constructed from it.
    TFldObj names{dialogs};
};

TEST_F(UserAddressFormat, FieldList) {
    const std::vector<std::string> fields = UserFormatFieldList(names, false);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields.front(), "Prefix");
    EXPECT_EQ(fields[4], "Suffix");
    EXPECT_EQ(fields.back(), "Country");
    const std::vector<std::string> all = UserFormatFieldList(names, true);
    ASSERT_EQ(all.size(), 27u);
    EXPECT_EQ(all[15], "Phone# 1");
    EXPECT_EQ(all.back(), "Data3");
}

TEST_F(UserAddressFormat, LineItemsAndPreview) {
    // Empty and unknown names are dropped, and one empty item closes the list: five names become
    // two captions and "".
    EXPECT_EQ(UserFormatLineItems(names, {"FIRST", "", "LAST", "NOSUCH", ""}),
              (std::vector<std::string>{"First Name", "Last Name", ""}));
    EXPECT_EQ(UserFormatPreviewLine({"First Name", "Last Name"}), "First Name  Last Name");
    EXPECT_EQ(UserFormatPreviewLine({}), "");
    // The preview line is cut at 50 characters: 30 of the first item, two spaces and 18 of the
    // second.
    EXPECT_EQ(UserFormatPreviewLine({std::string(30, 'a'), std::string(30, 'b')}),
              std::string(30, 'a') + "  " + std::string(18, 'b'));
}

TEST_F(UserAddressFormat, StoringTheBoxes) {
    AddressFormat edited = TAddrFrmtObj::DefaultFormat(3);
    const std::vector<std::vector<std::string>> boxes = {
        {"Prefix", "First Name", "Initial", "Last Name", "Suffix", "Title"},  // six fields
        {"Organization"},
        {},
        {"City", "Unknown name"},
        {"Country"},  // beyond the three lines chosen
    };
    const AddressFormat stored = StoreUserFormat(edited, boxes, 4, names);
    EXPECT_EQ(stored.Lines[0], (TAddressFormatLine{"PREFIX", "FIRST", "INIT", "LAST", "SUFFIX"}));
    EXPECT_EQ(stored.Lines[1], (TAddressFormatLine{"ORG", "", "", "", ""}));
    EXPECT_EQ(stored.Lines[2], TAddressFormatLine{});
    EXPECT_EQ(stored.Lines[3], (TAddressFormatLine{"CITY", "", "", "", ""}));
    EXPECT_EQ(stored.Lines[4], TAddressFormatLine{});
    EXPECT_EQ(stored.SampleLineCount, 4);
    EXPECT_EQ(stored.MaxLineLength, 40);
    struct Case {
        std::int32_t before, after;
    };
    // The lengths 35 and 100 are kept, while 20 and 101 fall back to 40.
    for (const Case c : {Case{100, 100}, Case{35, 35}, Case{20, 40}, Case{101, 40}}) {
        edited.MaxLineLength = c.before;
        EXPECT_EQ(StoreUserFormat(edited, boxes, 3, names).MaxLineLength, c.after) << c.before;
    }
}

}  // namespace
}  // namespace lks::addresses
