/*
 * Checks the text helpers behind a mail merge: recipient formatting, placeholder replacement,
 * address and IPv4 checks, mailto links, result texts, and the recent and history lists. The
 * helpers are called directly on literal values, so no network or run is involved. Many expected
 * strings fix exact spacing and order, so a change in wording shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/email_merge.h"
#include "mail/sender_profile.h"

namespace lks::mail {
namespace {

TEST(EmailMergeTest, RecipientsAreFormattedAndSplit) {
    EXPECT_EQ(FormatRecipient("Ann Lee", "ann@x.test"), "\"Ann Lee\" <ann@x.test>");
    EXPECT_EQ(FormatRecipient("", "ann@x.test"), "<ann@x.test>");
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    } cases[] = {
        {"\"Ann Lee\" <ann@x.test>", "Ann Lee", "ann@x.test"},
        {"<ann@x.test>", "", "ann@x.test"},
        {"ann@x.test", "", ""},
        {"\"Ann\" ann@x.test", "Ann", ""},
    };
    for (const Case& c : cases) {
        std::string name;
        std::string address;
        SplitRecipient(c.text, name, address);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(address, c.address) << c.text;
    }
}

TEST(EmailMergeTest, PlaceholdersAreReplacedOnceWithoutRegardToCase) {
    EXPECT_EQ(ReplaceAllNoCase("Hi <<first_name>> and <<First_Name>>", "<<First_Name>>", "Bo"),
              "Hi Bo and Bo");
    // A value holding its own placeholder is inserted once.
    EXPECT_EQ(ReplaceAllNoCase("<<A>>!", "<<A>>", "x<<A>>"), "x<<A>>!");
}

TEST(EmailMergeTest, AddressesAreCheckedBeforeARun) {
    for (const char* good : {"ann@x.test", "a.b+c@mail.example.org", "o'brien@x.ie"})
        EXPECT_TRUE(IsValidMailAddress(good)) << good;
    // Besides missing parts, these cover an empty domain label, a label starting with a hyphen, a
    // leading dot, a display name left in front, and a trailing line end that would break the line
    // the address is written into.
    for (const char* bad : {"", "ann", "@x.test", "ann@", "ann x@x.test", "ann@x..test",
                            "\"Ann\" ann@x.test", "ann@-x.test", ".ann@x.test", "ann@x.test\r\n"})
        EXPECT_FALSE(IsValidMailAddress(bad)) << bad;
}

TEST(EmailMergeTest, MailtoLinksAreFullyPercentEncoded) {
    EXPECT_EQ(MailtoUrl("ann@x.test", "Q&A? #1", {"Hi Ann,", "cc=boss@x.test"}),
              "mailto:ann@x.test?subject=Q%26A%3F%20%231&body=Hi%20Ann%2C%0D%0Acc%3Dboss%40x.test");
    EXPECT_EQ(MailtoUrl("a@x.test", "Grüße", {}), "mailto:a@x.test?subject=Gr%C3%BC%C3%9Fe&body=");
    // Cut only between whole encoded characters.
    const std::string cut = MailtoUrl("a@x.test", std::string(40, 'x') + "ü", {}, 56);
    EXPECT_EQ(cut, "mailto:a@x.test?subject=" + std::string(32, 'x'));
    // 24 + 29 + 6 makes 59. One more character would fit into 60, but the second ü needs six, so
    // it is left out whole.
    const std::string cut2 = MailtoUrl("a@x.test", std::string(29, 'x') + "üü", {}, 60);
    EXPECT_EQ(cut2, "mailto:a@x.test?subject=" + std::string(29, 'x') + "%C3%BC");
}

TEST(EmailMergeTest, ResultTexts) {
    EXPECT_EQ(EmailResultText(0, ""), "Accepted by the recipient's mail server");
    EXPECT_EQ(EmailResultText(550, ""), "Failed: Mailbox unavailable");
    EXPECT_EQ(EmailResultText(421, ""), "Failed: Recipient's  SMTP server returned error 421");
    // The detail is appended directly, with no separator. Codes without a text of their own fall
    // back to showing the number, as 421 and -12 do.
    EXPECT_EQ(EmailResultText(-9, "1.2.3.4"), "Failed: DNS Server not responding1.2.3.4");
    EXPECT_EQ(EmailResultText(-12, ""), "Failed: Error -12");
}

TEST(EmailMergeTest, RecentAddressesMoveToTheTop) {
    std::vector<std::string> recent{"<a@x.test>", "<b@x.test>"};
    // The match ignores case, and the newest spelling replaces the old entry instead of standing
    // beside it.
    RememberRecipient(recent, "<B@x.test>");
    EXPECT_EQ(recent, (std::vector<std::string>{"<B@x.test>", "<a@x.test>"}));
    RememberRecipient(recent, "<c@x.test>");
    EXPECT_EQ(recent.front(), "<c@x.test>");
}

TEST(EmailMergeTest, TheHistoryTakesTheRunsNonEmptyLinesOnTop) {
    std::vector<std::string> history{"old", "--------------------- "};
    // A separator line is placed after the new lines, so the latest run ends up on top and the
    // older history follows unchanged.
    AddRunToHistory(history, {"start", "", "line", "", "end"});
    EXPECT_EQ(history, (std::vector<std::string>{"start", "line", "end", "--------------------- ",
                                                 "old", "--------------------- "}));
}

TEST(EmailMergeTest, TheDnsListIsRebuiltNotGrown) {
    // "None Entered" counts as no server. A typed address is trimmed and put first, and the same
    // address among the system's servers is not repeated.
    EXPECT_EQ(DnsServerList("None Entered", {"127.0.0.53"}), "127.0.0.53");
    EXPECT_EQ(DnsServerList(" 10.0.0.1 ", {"127.0.0.53", "10.0.0.1"}), "10.0.0.1 127.0.0.53");
    // 255 is a real server's part past the first (10.255.0.1, 172.16.1.255 in a /16).
    for (const char* good : {"192.168.1.1", "10.0.0.1", "1.0.0.0", "254.254.254.254", "010.0.0.1",
                             "10.0.0.255", "10.255.0.1", "172.16.255.255"})
        EXPECT_TRUE(IsValidIPv4(good)) << good;
    // The first part must lie between 1 and 254, the others between 0 and 255. Spaces, signs and a
    // trailing dot are refused, and a part too large for an int must fail without wrapping round
    // to a valid number.
    for (const char* bad :
         {"256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1..2.3", "", "0.1.2.3", "10.0.0.256",
          "255.1.1.1", "255.255.255.255", "10.0.0", "10.0.0.1 ", " 10.0.0.1", "10.0.0.-1",
          "10.0.0.+1", "10.0.0.1.", "99999999999.0.0.1"})
        EXPECT_FALSE(IsValidIPv4(bad)) << bad;
}

}  // namespace
}  // namespace lks::mail
