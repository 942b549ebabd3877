// The steps that turn a typed fax or phone number into the digits dialled.
#include <gtest/gtest.h>

#include "fax/dialing_rules.h"

namespace lks::fax {
namespace {

struct DialCase {
    const char* typed;
    bool dialOne;
    bool strip;
    const char* areaCode;
    const char* dialled;
};

TEST(DialingRulesTest, TurnTypedNumbersIntoTheDigitsDialled) {
    const DialCase cases[] = {
        {"(212) 555-1234", false, false, "", "2125551234"},
        {"+44 20 7946 0958", false, false, "", "00442079460958"},
        // Only the first "+" becomes "00"; the second is dropped as a non-digit.
        {"+1 +212 555 1234", false, false, "", "0012125551234"},
        {"555+1234", false, false, "", "555001234"},
        // "Dial 1" only for exactly ten digits.
        {"212-555-1234", true, false, "", "12125551234"},
        {"12-555-1234", true, false, "", "125551234"},
        {"1 212 555 1234", true, false, "", "12125551234"},
        // The local area code goes by exactly its length; "Dial 1" then adds nothing.
        {"212-555-1234", true, true, "212", "5551234"},
        {"212-555-1234", false, true, "21", "25551234"},
        {"2012345678", false, true, "20", "12345678"},
        {"415-555-1234", true, true, "212", "14155551234"},
        {"212-555-1234", true, false, "212", "12125551234"},
        // A code that is not digits strips nothing.
        {"212-555-1234", false, true, "2a", "2125551234"},
        {"212-555-1234", false, true, "", "2125551234"},
        {"", true, true, "212", ""},
    };
    for (const DialCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " code " + c.areaCode);
        const DialingRules rules{c.dialOne, c.strip, c.areaCode};
        EXPECT_EQ(ApplyDialingRules(c.typed, rules), c.dialled);
    }
}

TEST(DialingRulesTest, TheAreaCodeDialogStartsFromTheStoredCodeOrTheSendersPhone) {
    EXPECT_EQ(InitialLocalAreaCode("415", "(212) 555-1234"), "415");
    EXPECT_EQ(InitialLocalAreaCode("", "(212) 555-1234"), "212");
    EXPECT_EQ(InitialLocalAreaCode("20", "(212) 555-1234"), "212");
    EXPECT_EQ(InitialLocalAreaCode("", "12"), "");
    EXPECT_EQ(EditLocalAreaCodeCaption("415"), "Edit Local Area Code (415)");
    EXPECT_EQ(EditLocalAreaCodeCaption("20"), "Edit Local Area Code ");
}

TEST(DialingRulesTest, QuietOnlyThroughTheExplicitOption) {
    EXPECT_TRUE(ParseFaxInstallOptions({"--quiet"}).quiet);
    EXPECT_TRUE(ParseFaxInstallOptions({"Letter.rtf", "--quiet"}).quiet);
    // A document whose name holds a Q is no request for quiet.
    EXPECT_FALSE(ParseFaxInstallOptions({"Quote.rtf"}).quiet);
    EXPECT_FALSE(ParseFaxInstallOptions({"/q"}).quiet);
    EXPECT_FALSE(ParseFaxInstallOptions({"QQQ"}).quiet);
    EXPECT_FALSE(ParseFaxInstallOptions({}).quiet);
}

}  // namespace
}  // namespace lks::fax
