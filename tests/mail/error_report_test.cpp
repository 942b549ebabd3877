/*
 * Checks the pure text building behind an error report: the mailto link, the body lines and the
 * heading. Each function is compared with literal results, so a change to a separator, a prompt or
 * the escaping shows up here.
 */
#include "mail/error_report.h"

#include <gtest/gtest.h>

namespace lks::mail {
namespace {

TEST(ErrorReportTest, MailtoOfOneLineEndsWithThePrompt) {
    EXPECT_EQ(ReportMailto("support@larkspur.test", "LKS: x", {"Error"}),
              "mailto:support@larkspur.test?subject=LKS%3A%20x&body=Error%0D%0A%20"
              "--------------------%0D%0AType%20a%20brief%20explanation%3A%20%20");
}

TEST(ErrorReportTest, MailtoEncodesWhatCouldEndOrAddAField) {
    // A raw ampersand in the subject would begin a new field of the link, so it has to come out as
    // %26. The é becomes two escapes, %C3%A9, one for each of its UTF-8 bytes.
    const std::string url = ReportMailto("a@b.test", "x&cc=evil@c.test", {"100% é?#"});
    EXPECT_NE(url.find("subject=x%26cc%3Devil%40c.test&body="), std::string::npos);
    EXPECT_NE(url.find("body=100%25%20%C3%A9%3F%23%0D%0A"), std::string::npos);
    // The search starts one past the ampersand of "&body=", so any hit would be an unescaped one
    // inside the body.
    EXPECT_EQ(url.find('&', url.find("&body=") + 1), std::string::npos);
}

TEST(ErrorReportTest, BodyLeavesOutEmptyDataLinesAndKeepsBothSeparators) {
    const std::string separator(23, '-');
    EXPECT_EQ(ReportBody({"Error: x"}, {"", "", "Version 1.0", "", "Linux"}, {"I clicked"}),
              (std::vector<std::string>{"Error: x", separator, "Version 1.0", "Linux", separator,
                                        "I clicked"}));
    EXPECT_EQ(ReportBody({}, {}, {}), (std::vector<std::string>{separator, separator}));
}

TEST(ErrorReportTest, HeadingNamesTheProgramAndVersion) {
    EXPECT_EQ(ReportHeading("/usr/bin/larkspur", "1.0", "3"),
              (std::vector<std::string>{"There has been an error in the following program:",
                                        "/usr/bin/larkspur Version: 1.0.3"}));
}

}  // namespace
}  // namespace lks::mail
