#include "mail/message_composer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../platform/scratch_folder.h"
#include "mail/mime.h"

namespace lks::mail {
namespace {

std::vector<std::string> WireLines(MessageComposer& composer) {
    std::string wire;
    while (composer.Fill(wire, 100)) {
    }
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < wire.size();) {
        const std::size_t end = wire.find("\r\n", pos);
        lines.push_back(wire.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

MessageHeaders Headers() {
    MessageHeaders headers;
    headers.from = "from@sender.test";
    headers.to = "to@rcpt.test";
    headers.subject = "Hi";
    headers.date = std::chrono::system_clock::from_time_t(1781280487);  // 2026-06-12 16:08:07 UTC
    headers.utc_offset_minutes = 0;
    return headers;
}

TEST(MailDate, WritesSignedHoursAndMinutes) {
    const auto when = std::chrono::system_clock::from_time_t(1781280487);
    EXPECT_EQ(FormatMailDate(when, 0), "Fri, 12 Jun 2026 16:08:07 +0000");
    EXPECT_EQ(FormatMailDate(when, 330), "Fri, 12 Jun 2026 21:38:07 +0530");
    EXPECT_EQ(FormatMailDate(when, -210), "Fri, 12 Jun 2026 12:38:07 -0330");
    EXPECT_EQ(FormatMailDate(when, -300), "Fri, 12 Jun 2026 11:08:07 -0500");
}

TEST(MailHeaders, EncodeNonAsciiAndStripLineBreaks) {
    EXPECT_EQ(EncodeUnstructured("Plain subject"), "Plain subject");
    EXPECT_EQ(EncodeUnstructured("Grüße"), "=?utf-8?B?R3LDvMOfZQ==?=");
    EXPECT_EQ(EncodeUnstructured("Hi\r\nBcc: victim@x.test"), "Hi Bcc: victim@x.test");
    EXPECT_EQ(EncodeAddress("\"Müller, Hans\" <hans@x.test>"),
              "=?utf-8?B?TcO8bGxlciwgSGFucw==?= <hans@x.test>");
    EXPECT_EQ(EncodeAddress("Smith, John <john@x.test>"), "\"Smith, John\" <john@x.test>");
    EXPECT_EQ(EncodeAddress("John Smith <john@x.test>"), "John Smith <john@x.test>");
    EXPECT_EQ(EncodeAddress("john@x.test\r\nBcc: y@z.test"), "john@x.test Bcc: y@z.test");
    // Long encoded text is split into words of at most 75 characters.
    const std::string long_subject =
        EncodeUnstructured(std::string(60, 'a') + "é" + std::string(60, 'b'));
    for (std::size_t start = 0, end; start < long_subject.size(); start = end + 1) {
        end = std::min(long_subject.find(' ', start), long_subject.size());
        EXPECT_LE(end - start, 75u);
    }
}

TEST(MailHeaders, QuotedPrintableKeepsLinesShort) {
    const auto lines = QuotedPrintableLines(std::string(200, 'x') + "=é ");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76u);
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].back(), '=');
        }
    }
    EXPECT_TRUE(lines.back().ends_with("=3D=C3=A9=20"));
}

TEST(MessageComposer, PlainAsciiBodyKeepsTheDeclaredTypeWithoutMimeLines) {
    MessageComposer composer(Headers(), {"Hello", "", ".x"}, {});
    const auto lines = WireLines(composer);
    const std::vector<std::string> expected = {"From: from@sender.test",
                                               "To: to@rcpt.test",
                                               "Subject: Hi",
                                               "Mime-Version: 1.0",
                                               "Content-Type: text/plain; charset=\"iso-8859-1\"",
                                               "Date: Fri, 12 Jun 2026 16:08:07 +0000",
                                               "",
                                               "Hello",
                                               "",
                                               "..x",
                                               "."};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(composer.Boundary(), "");
}

TEST(MessageComposer, NonAsciiBodyGoesQuotedPrintableInTheCharsetWhenItFits) {
    MessageComposer latin(Headers(), {"Grüße"}, {});
    auto lines = WireLines(latin);
    EXPECT_EQ(lines[4], "Content-Type: text/plain; charset=\"iso-8859-1\"");
    EXPECT_EQ(lines[5], "Content-Transfer-Encoding: quoted-printable");
    EXPECT_EQ(lines[8], "Gr=FC=DFe");

    MessageComposer utf8(Headers(), {"Łódź"}, {});
    lines = WireLines(utf8);
    EXPECT_EQ(lines[4], "Content-Type: text/plain; charset=\"utf-8\"");
    EXPECT_EQ(lines[8], "=C5=81=C3=B3d=C5=BA");
}

TEST(MessageComposer, AttachmentsGoInBase64InsideMultipart) {
    testing::ScratchFolder folder;
    const std::string full = (folder / "full.bin").string();
    const std::string empty = (folder / "empty.bin").string();
    std::ofstream(full, std::ios::binary) << std::string(45, 'z');
    std::ofstream(empty, std::ios::binary).flush();
    MessageComposer composer(Headers(), {"Body"}, {full, empty});
    const auto lines = WireLines(composer);
    const std::string boundary = "= Multipart Boundary 0612261608";
    EXPECT_EQ(composer.Boundary(), boundary);
    const std::vector<std::string> expected = {
        "From: from@sender.test",
        "To: to@rcpt.test",
        "Subject: Hi",
        "Mime-Version: 1.0",
        "Content-Type: multipart/mixed;",
        "\tboundary=\"" + boundary + "\"",
        "Date: Fri, 12 Jun 2026 16:08:07 +0000",
        "",
        "This is a multipart MIME message.",
        "",
        "--" + boundary,
        "Content-Type: text/plain; charset=\"iso-8859-1\"",
        "Content-Transfer-Encoding: 7bit",
        "",
        "Body",
        "",
        "--" + boundary,
        "Content-Type: application/octet-stream;",
        "\tname=\"full.bin\"",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment;",
        "\tfilename=\"full.bin\"",
        "",
        std::string(60, 'e').replace(0, 60, Base64(std::string(45, 'z'))),
        "",
        "--" + boundary,
        "Content-Type: application/octet-stream;",
        "\tname=\"empty.bin\"",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment;",
        "\tfilename=\"empty.bin\"",
        "",
        "",
        "",
        "--" + boundary + "--",
        "."};
    EXPECT_EQ(lines, expected);
}

TEST(MessageComposer, HeaderHookCannotAddHeaderLines) {
    MessageComposer composer(Headers(), {}, {}, [](std::string& line) {
        if (line.starts_with("Subject:")) line += "\r\nBcc: victim@x.test";
    });
    const auto lines = WireLines(composer);
    EXPECT_EQ(lines[2], "Subject: Hi Bcc: victim@x.test");
}

TEST(MessageComposer, UnreadableAttachmentThrows) {
    MessageComposer composer(Headers(), {}, {"/nonexistent/file.bin"});
    std::string wire;
    EXPECT_THROW(while (composer.Fill(wire, 1 << 20)){}, std::runtime_error);
}

}  // namespace
}  // namespace lks::mail
