/*
 * Checks, line by line, what a composed mail message puts on the wire, from the encoding of dates,
 * subjects and addresses up to whole multipart messages. Most composer tests take the shared
 * headers, change what they need, build a MessageComposer with body lines, attachment paths and
 * hooks, drain it and compare the lines with literal text. The fixed date in the shared headers
 * makes the Date line and the multipart boundary predictable. Several tests pick lines by index,
 * so a header added or moved in the output shifts what they look at.
 */
#include "mail/message_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "../platform/scratch_folder.h"
#include "mail/mime.h"

namespace lks::mail {
namespace {

// Calls Fill on the same string until it returns false, so the message has to accumulate there,
// and then cuts it at each CRLF. The text must end in CRLF, because pos advances from the place
// where one is found. An empty line comes out as an empty string, and nothing is added after the
// last CRLF.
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

// The smallest set of headers the tests share. Optional fields keep their defaults, so a test that
// wants Cc, a priority or a receipt sets it on its own copy. The offset is set to 0 so that the
// Date line does not depend on the machine's time zone.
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
    // The offset is in minutes and moves the clock as well as the suffix: 330 is 5 hours 30, so
    // 16:08 becomes 21:38 and the suffix +0530.
    EXPECT_EQ(FormatMailDate(when, 330), "Fri, 12 Jun 2026 21:38:07 +0530");
    // A negative offset must be split by its size, with the sign put in front: 210 is 3 hours 30,
    // giving -0330 and 12:38.
    EXPECT_EQ(FormatMailDate(when, -210), "Fri, 12 Jun 2026 12:38:07 -0330");
    EXPECT_EQ(FormatMailDate(when, -300), "Fri, 12 Jun 2026 11:08:07 -0500");
}

TEST(MailHeaders, EncodeNonAsciiAndStripLineBreaks) {
    EXPECT_EQ(EncodeUnstructured("Plain subject"), "Plain subject");
    // The text is seven bytes in UTF-8, as ü and ß take two each, which makes twelve base64
    // characters with padding. ASCII text, as above, goes unchanged.
    EXPECT_EQ(EncodeUnstructured("Grüße"), "=?utf-8?B?R3LDvMOfZQ==?=");
    // The CR and LF together become one space, so what follows them stays part of the subject and
    // cannot start a header of its own.
    EXPECT_EQ(EncodeUnstructured("Hi\r\nBcc: victim@x.test"), "Hi Bcc: victim@x.test");
    // Only the display name is encoded, without its quotes; the address in angle brackets has to
    // stay readable to mail servers.
    EXPECT_EQ(EncodeAddress("\"Müller, Hans\" <hans@x.test>"),
              "=?utf-8?B?TcO8bGxlciwgSGFucw==?= <hans@x.test>");
    // A bare comma would separate two addresses, so a name containing one gains quotes. The name
    // without a comma in the next check is left as it is.
    EXPECT_EQ(EncodeAddress("Smith, John <john@x.test>"), "\"Smith, John\" <john@x.test>");
    EXPECT_EQ(EncodeAddress("John Smith <john@x.test>"), "John Smith <john@x.test>");
    EXPECT_EQ(EncodeAddress("john@x.test\r\nBcc: y@z.test"), "john@x.test Bcc: y@z.test");
    // Long encoded text is split into words of at most 75 characters.
    const std::string long_subject =
        EncodeUnstructured(std::string(60, 'a') + "é" + std::string(60, 'b'));
    // The subject is 122 bytes, or 164 base64 characters, too much for one encoded word. The words
    // are separated by spaces; after the last one find returns npos, which min turns into the
    // text's length, so the loop ends.
    for (std::size_t start = 0, end; start < long_subject.size(); start = end + 1) {
        end = std::min(long_subject.find(' ', start), long_subject.size());
        EXPECT_LE(end - start, 75u);
    }
}

TEST(MailHeaders, QuotedPrintableKeepsLinesShort) {
    // The 200 letters force soft line breaks, while the tail holds the special cases: a literal
    // equals sign, a two-byte character and a space at the very end.
    const auto lines = QuotedPrintableLines(std::string(200, 'x') + "=é ");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76u);
        if (i + 1 < lines.size()) {
            // Every line but the last ends in the soft break, and that equals sign counts towards
            // the 76 characters.
            EXPECT_EQ(lines[i].back(), '=');
        }
    }
    // A space at the end of a line can be lost in transit, so it is written as =20. The equals
    // sign must be escaped too, or it would read as the start of an escape.
    EXPECT_TRUE(lines.back().ends_with("=3D=C3=A9=20"));
}

TEST(MessageComposer, PlainAsciiBodyKeepsTheDeclaredTypeWithoutMimeLines) {
    MessageComposer composer(Headers(), {"Hello", "", ".x"}, {});
    const auto lines = WireLines(composer);
    // With no sender set, the Sender line repeats the From address. The body line ".x" gains a
    // second dot, because a line holding a single dot ends the message in SMTP; that final dot is
    // part of the composer's output.
    const std::vector<std::string> expected = {"From: from@sender.test",
                                               "To: to@rcpt.test",
                                               "Subject: Hi",
                                               "Sender: from@sender.test",
                                               "Mime-Version: 1.0",
                                               "Date: Fri, 12 Jun 2026 16:08:07 +0000",
                                               "Content-Type: text/plain; charset=\"iso-8859-1\"",
                                               "",
                                               "Hello",
                                               "",
                                               "..x",
                                               "."};
    EXPECT_EQ(lines, expected);
    // No attachments means no multipart, and so no boundary.
    EXPECT_EQ(composer.Boundary(), "");
}

TEST(MessageComposer, NonAsciiBodyGoesQuotedPrintableInTheCharsetWhenItFits) {
    MessageComposer latin(Headers(), {"Grüße"}, {});
    auto lines = WireLines(latin);
    EXPECT_EQ(lines[6], "Content-Type: text/plain; charset=\"iso-8859-1\"");
    EXPECT_EQ(lines[7], "Content-Transfer-Encoding: quoted-printable");
    EXPECT_EQ(lines[9], "Gr=FC=DFe");

    MessageComposer utf8(Headers(), {"Łódź"}, {});
    lines = WireLines(utf8);
    // Ł and ź do not exist in iso-8859-1, so the whole body moves to UTF-8 and the declared
    // charset with it. Each non-ASCII letter then becomes two escaped bytes.
    EXPECT_EQ(lines[6], "Content-Type: text/plain; charset=\"utf-8\"");
    EXPECT_EQ(lines[9], "=C5=81=C3=B3d=C5=BA");
}

TEST(MessageComposer, AttachmentsGoInBase64InsideMultipart) {
    testing::ScratchFolder folder;
    const std::string full = (folder / "full.bin").string();
    const std::string empty = (folder / "empty.bin").string();
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before the composer reads it.
    std::ofstream(full, std::ios::binary) << std::string(45, 'z');
    std::ofstream(empty, std::ios::binary).flush();
    MessageComposer composer(Headers(), {"Body"}, {full, empty});
    const auto lines = WireLines(composer);
    // The digits come from the message date as month, day, two-digit year, hour and minute: 12
    // June 2026, 16:08 gives 0612261608.
    const std::string boundary = "= Multipart Boundary 0612261608";
    EXPECT_EQ(composer.Boundary(), boundary);
    // The 45 bytes of the first file make exactly 60 base64 characters, one line. The empty file
    // keeps the same shape: a blank line ends its headers, an empty line stands where data would
    // be, and another blank comes before the closing boundary, which is marked by two trailing
    // dashes.
    const std::vector<std::string> expected = {
        "From: from@sender.test",
        "To: to@rcpt.test",
        "Subject: Hi",
        "Sender: from@sender.test",
        "Mime-Version: 1.0",
        "Date: Fri, 12 Jun 2026 16:08:07 +0000",
        "Content-Type: multipart/mixed;",
        "\tboundary=\"" + boundary + "\"",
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
    ComposerHooks hooks;
    // The hook may change a header line in place, but line breaks are removed after it has run, so
    // its addition stays within the Subject line.
    hooks.header_line = [](std::string& line) {
        if (line.starts_with("Subject:")) line += "\r\nBcc: victim@x.test";
    };
    MessageComposer composer(Headers(), {}, {}, hooks);
    const auto lines = WireLines(composer);
    EXPECT_EQ(lines[2], "Subject: Hi Bcc: victim@x.test");
}

TEST(MessageComposer, EveryHeaderInItsOrderWithListsFoldedOneItemToALine) {
    MessageHeaders headers = Headers();
    headers.to = "Ann <ann@rcpt.test>, bob@rcpt.test";
    // Three traps in one list: a comma inside quotes that must not split the name, a space before
    // a separating comma, and a trailing comma whose empty item must vanish. Two recipients
    // remain.
    headers.cc = "\"Smith, Carl\" <carl@rcpt.test>,dee@rcpt.test , ";
    headers.reply_to = "replies@sender.test";
    headers.return_path = "<bounces@sender.test>";
    headers.sender = "office@sender.test";
    headers.priority = 1;
    headers.message_id = "<abc$123$larkspur@client.test>";
    headers.read_receipt = true;
    headers.x_mailer = "Larkspur";
    MessageComposer composer(headers, {"Body"}, {});
    const auto lines = WireLines(composer);
    // The optional headers have fixed places: Reply-To and Return-Path come before From, and the
    // priority lines and X-Mailer after Content-Type. The receipt request names the From address,
    // not the separate Sender.
    const std::vector<std::string> expected = {"Reply-To: replies@sender.test",
                                               "Return-Path: <bounces@sender.test>",
                                               "From: from@sender.test",
                                               "To: Ann <ann@rcpt.test>,",
                                               "\tbob@rcpt.test",
                                               "Cc: \"Smith, Carl\" <carl@rcpt.test>,",
                                               "\tdee@rcpt.test",
                                               "Subject: Hi",
                                               "Sender: office@sender.test",
                                               "Mime-Version: 1.0",
                                               "Date: Fri, 12 Jun 2026 16:08:07 +0000",
                                               "Message-ID: <abc$123$larkspur@client.test>",
                                               "Disposition-Notification-To: from@sender.test",
                                               "Content-Type: text/plain; charset=\"iso-8859-1\"",
                                               "X-Priority: 1",
                                               "Priority: urgent",
                                               "X-MSMail-Priority: High",
                                               "X-Mailer: Larkspur",
                                               "",
                                               "Body",
                                               "."};
    EXPECT_EQ(lines, expected);
}

// Level 0 writes no priority header at all. Levels 1 and 2 share their wording, as do 4 and 5, so
// only the number in X-Priority tells them apart.
TEST(MessageComposer, PriorityHeadersByLevel) {
    const struct {
        int level;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {}},
        {1, {"X-Priority: 1", "Priority: urgent", "X-MSMail-Priority: High"}},
        {2, {"X-Priority: 2", "Priority: urgent", "X-MSMail-Priority: High"}},
        {3, {"X-Priority: 3", "Priority: Normal", "X-MSMail-Priority: Normal"}},
        {4, {"X-Priority: 4", "Priority: non-urgent", "X-MSMail-Priority: Low"}},
        {5, {"X-Priority: 5", "Priority: non-urgent", "X-MSMail-Priority: Low"}},
    };
    for (const auto& c : cases) {
        MessageHeaders headers = Headers();
        headers.priority = c.level;
        MessageComposer composer(headers, {}, {});
        const auto lines = WireLines(composer);
        std::vector<std::string> priority;
        // All three header names contain this word and no other line of these messages does, so
        // the search collects them in wire order.
        for (const std::string& line : lines)
            if (line.find("Priority") != std::string::npos) priority.push_back(line);
        EXPECT_EQ(priority, c.lines) << c.level;
    }
}

TEST(MessageComposer, ProcessHeaderEditsTheListButCannotBreakLines) {
    ComposerHooks hooks;
    // This hook gets the complete list of headers, not one line at a time, so it can drop and
    // append entries. From is first only because the shared headers set neither Reply-To nor
    // Return-Path.
    hooks.process_header = [](std::vector<std::string>& lines) {
        lines.erase(lines.begin());  // From
        lines.push_back("X-Campaign: spring\r\nBcc: victim@x.test");
    };
    MessageComposer composer(Headers(), {"Body"}, {}, hooks);
    const auto lines = WireLines(composer);
    EXPECT_EQ(lines.front(), "To: to@rcpt.test");
    // Seven headers less From leave six, so the appended one lands at index 6 and the blank line
    // at 7. Its line break has become a space.
    EXPECT_EQ(lines[6], "X-Campaign: spring Bcc: victim@x.test");
    EXPECT_EQ(lines[7], "");
}

TEST(MessageComposer, OwnHeadersAndMultipartBodiesGoAsTheOwnerWroteThem) {
    testing::ScratchFolder folder;
    const std::string file = (folder / "a.txt").string();
    std::ofstream(file) << "x";

    MessageHeaders own = Headers();
    // The body lines now supply the headers too: none are generated, the umlauts are not encoded
    // and the file is not attached. Only the doubling of leading dots and the final dot still
    // apply.
    own.own_headers = true;
    MessageComposer owned(own, {"From: me@x.test", "Subject: Grüße", "", ".dot"}, {file});
    EXPECT_EQ(WireLines(owned),
              (std::vector<std::string>{"From: me@x.test", "Subject: Grüße", "", "..dot", "."}));

    MessageHeaders multipart = Headers();
    // The given value becomes the Content-Type, and the body, already divided into parts by its
    // owner, goes out unchanged. The file is left out here as well.
    multipart.multipart_header = "multipart/alternative; boundary=\"b1\"";
    MessageComposer parts(multipart, {"--b1", "Content-Type: text/plain", "", "Hi", "--b1--"},
                          {file});
    const auto lines = WireLines(parts);
    EXPECT_EQ(lines[6], "Content-Type: multipart/alternative; boundary=\"b1\"");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()),
              (std::vector<std::string>{"", "--b1", "Content-Type: text/plain", "", "Hi", "--b1--",
                                        "."}));
    // The boundary in use belongs to the caller's text; the composer made none.
    EXPECT_EQ(parts.Boundary(), "");
}

TEST(MessageComposer, AttachmentLinesHold54BytesAndTheTypeFollowsTheExtension) {
    testing::ScratchFolder folder;
    const std::string exact = (folder / "exact.JPG").string();
    const std::string longer = (folder / "longer.dat").string();
    std::ofstream(exact, std::ios::binary) << std::string(54, 'a');
    std::ofstream(longer, std::ios::binary) << std::string(55, 'b');
    std::vector<std::string> seen_headers;
    ComposerHooks hooks;
    // Attachments are numbered from 0, so this changes only the second one. The new name must also
    // reach the header hook below, which the last check confirms with "1 renamed.bin".
    hooks.attach_content_type = [](int number, std::string& name, std::string& type) {
        if (number == 1) {
            name = "renamed.bin";
            type = "application/x-test";
        }
    };
    hooks.attach_header = [&](int number, const std::string& name,
                              std::vector<std::string>& lines) {
        seen_headers.push_back(std::to_string(number) + " " + name);
        if (number == 0) lines.push_back("Content-ID: <photo>");
    };
    MessageComposer composer(Headers(), {"Body"}, {exact, longer}, hooks);
    const auto lines = WireLines(composer);
    // Gives lines.size() when the text is absent, so the ASSERT_LT checks stop the test before an
    // index runs past the end.
    const auto at = [&](std::string_view text) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) -
                                        lines.begin());
    };
    const std::size_t first = at("Content-Type: image/jpeg;");
    ASSERT_LT(first, lines.size());
    EXPECT_EQ(lines[first + 1], "\tname=\"exact.JPG\"");
    // Type, name, encoding, disposition and file name fill offsets 0 to 4, so the line the hook
    // appended is at 5, still ahead of the blank line.
    EXPECT_EQ(lines[first + 5], "Content-ID: <photo>");
    EXPECT_EQ(lines[first + 6], "");
    EXPECT_EQ(lines[first + 7], Base64(std::string(54, 'a')));
    // 54 bytes are 18 groups of three, hence 72 characters. A file of exactly that size gets no
    // extra data line: the next line is the blank before the boundary.
    EXPECT_EQ(lines[first + 7].size(), 72u);
    EXPECT_EQ(lines[first + 8], "");
    const std::size_t second = at("Content-Type: application/x-test;");
    ASSERT_LT(second, lines.size());
    EXPECT_EQ(lines[second + 1], "\tname=\"renamed.bin\"");
    // Without an added header the data starts one line earlier, at offset 6. The 55th byte spills
    // over and alone encodes as "Yg==".
    EXPECT_EQ(lines[second + 6].size(), 72u);
    EXPECT_EQ(lines[second + 7], "Yg==");
    EXPECT_EQ(seen_headers, (std::vector<std::string>{"0 exact.JPG", "1 renamed.bin"}));
}

TEST(MessageComposer, AttachmentTypesByExtension) {
    // Case does not matter and only the last extension counts, so a.tar.gz is judged by gz.
    // Unknown and absent extensions fall back to application/octet-stream.
    const std::pair<const char*, const char*> cases[] = {{"a.htm", "text/html"},
                                                         {"a.HTML", "text/html"},
                                                         {"a.gif", "image/gif"},
                                                         {"a.bmp", "image/bmp"},
                                                         {"a.jpg", "image/jpeg"},
                                                         {"a.jpeg", "image/jpeg"},
                                                         {"a.txt", "text/plain"},
                                                         {"a.pdf", "application/octet-stream"},
                                                         {"noext", "application/octet-stream"},
                                                         {"a.tar.gz", "application/octet-stream"}};
    for (const auto& [name, type] : cases) EXPECT_EQ(AttachmentContentType(name), type) << name;
}

TEST(MessageComposer, UnreadableAttachmentThrows) {
    // The constructor has to accept a path that cannot be opened, since it runs outside
    // EXPECT_THROW; the failure surfaces from Fill. The loop allows for it coming on a later call
    // than the first.
    MessageComposer composer(Headers(), {}, {"/nonexistent/file.bin"});
    std::string wire;
    EXPECT_THROW(while (composer.Fill(wire, 1 << 20)){}, std::runtime_error);
}

}  // namespace
}  // namespace lks::mail
