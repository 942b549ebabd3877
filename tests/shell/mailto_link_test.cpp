/*
 * Checks what may go into a mail link. IsMailtoAddress decides which addresses are plain enough to
 * stand in one, and MailtoUrl builds the encoded link, or gives nothing for an unfit address.
 * Names and subjects are encoded rather than refused.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"
#include "shell/mailto_link.h"

namespace lks::shell {
namespace {

TEST(MailtoLinkTest, AddressesFitForALink) {
    for (const char* good : {"anna@example.com", "a.b+c@sub.example.org", "x@y"})
        EXPECT_TRUE(IsMailtoAddress(good)) << good;
    // Characters such as ?, &, %, a comma or a line end could add recipients or fields to the
    // link.
    for (const char* bad :
         {"", "no-at-sign", "@example.com", "anna@", "a@b@c", "anna@example.com?bcc=eve@x.org",
          "anna@example.com&body=hi", "anna@example.com\r\nBcc: eve@x.org", "an na@x.org",
          "anna@x.org,eve@x.org", "anna@x.org%0Abcc", "<anna@x.org>", "\"a\"@x.org"})
        EXPECT_FALSE(IsMailtoAddress(bad)) << bad;
}

TEST(MailtoLinkTest, PartsArePercentEncoded) {
    struct Case {
        QString name, address, subject;
        QString link;
    } cases[] = {
        {"", "anna@example.com", "", "mailto:anna@example.com"},
        {"Anna Smith", "anna@example.com", "", "mailto:Anna%20Smith%20%3Canna@example.com%3E"},
        {"Smith, Anna", "anna@example.com", "",
         "mailto:%22Smith%2C%20Anna%22%20%3Canna@example.com%3E"},
        {"Eve\r\nBcc: x@y.org", "eve@example.com", "",
         "mailto:%22Eve%20%20Bcc%3A%20x@y.org%22%20%3Ceve@example.com%3E"},
        {"A&B ?", "ab@example.com", "", "mailto:A%26B%20%3F%20%3Cab@example.com%3E"},
        {"", "help@example.com", "LKS_version_1.2_Help",
         "mailto:help@example.com?subject=LKS_version_1.2_Help"},
        {"", "help@example.com", "a&b=c\nd", "mailto:help@example.com?subject=a%26b%3Dc%20d"},
    };
    // A carriage return and a line feed each become a blank, hence the two %20 after Eve. Names
    // with a comma or colon are quoted as well.
    for (const auto& c : cases) {
        const auto url = MailtoUrl(c.name, c.address, c.subject);
        ASSERT_TRUE(url.has_value()) << c.address.toStdString();
        EXPECT_EQ(QString::fromLatin1(url->toEncoded()), c.link);
    }
    EXPECT_EQ(MailtoUrl("Eve", "eve@x.org?cc=boss@x.org"), std::nullopt);
}

}  // namespace
}  // namespace lks::shell
