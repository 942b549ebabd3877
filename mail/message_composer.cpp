/*
 * Builds a mail message as SMTP data that the caller draws in portions through Fill(). The
 * constructor settles the body's encoding and character set, then queues the headers and the body.
 * Fill() empties queued_ and calls Refill() when it runs dry; Refill() moves stage_ through the
 * attachments to the closing boundary. Attachments are opened only when their turn comes and are
 * read in blocks, so a large file is never held whole, but a read error surfaces as an exception
 * from Fill() after part of the message has gone out.
 */
#include "mail/message_composer.h"

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "mail/mime.h"
#include "platform/text_case.h"

namespace lks::mail {

namespace {

constexpr std::size_t kMaxPlainLine = 998;           // octets of an SMTP line without CR LF
// A multiple of 3, so base64 padding can appear only at the end of a file: 54 / 3 * 4 = 72.
constexpr std::size_t kBase64LineBytes = 54;         // 72 characters of base64
// Each block is a whole number of base64 lines, 54 * 1214 = 65556 bytes, so no short line arises
// between two blocks.
constexpr std::size_t kAttachmentBlockLines = 1214;  // about 64 KB read at a time

std::string BoundaryFor(std::chrono::system_clock::time_point date, int utc_offset_minutes) {
    // Adds the offset first and then splits the time as UTC, which gives local fields without
    // using the process's time zone. An offset of 120 minutes adds 7200 seconds.
    const time_t local =
        std::chrono::system_clock::to_time_t(date) + time_t{utc_offset_minutes} * 60;
    struct tm parts {};
    gmtime_r(&local, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "= Multipart Boundary %02d%02d%02d%02d%02d", parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_year % 100, parts.tm_hour, parts.tm_min);
    return text;
}

bool IsLatin1Name(const std::string& charset) {
    return platform::EqualsIgnoringAsciiCase(charset, "iso-8859-1") ||
           platform::EqualsIgnoringAsciiCase(charset, "latin1");
}

bool IsBlank(std::string_view text) {
    return TrimBlanks(text).empty();
}

// The items of a comma-separated address list; commas inside quotes or angle brackets do
// not separate.
std::vector<std::string> SplitAddressList(std::string_view list) {
    std::vector<std::string> items;
    std::string item;
    bool quoted = false;
    int angle = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // Inside quotes a backslash takes the next character with it, so an escaped quote does not
        // end the quoted part.
        if (quoted && c == '\\' && i + 1 < list.size()) {
            item += c;
            item += list[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '<') ++angle;
        // A stray '>' must not take the depth below zero, or later commas would no longer
        // separate.
        if (!quoted && c == '>' && angle > 0) --angle;
        if (c == ',' && !quoted && angle == 0) {
            // Blank items are dropped, so "a,,b" gives two. For a list such as "x, y" <p>, q with
            // the first name in quotes, only the last comma separates.
            if (!IsBlank(item)) items.push_back(EncodeAddress(item));
            item.clear();
            continue;
        }
        item += c;
    }
    if (!IsBlank(item)) items.push_back(EncodeAddress(item));
    return items;
}

// "Name: first," then each further item on a line of its own that begins with a tab.
std::string AddressHeader(std::string_view name, std::string_view list) {
    const std::vector<std::string> items = SplitAddressList(list);
    std::string line = std::string(name) + ": ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        // QueueHeaders() recognises exactly this sequence as a wanted fold, so the two must change
        // together.
        if (i > 0) line += ",\r\n\t";
        line += items[i];
    }
    return line;
}

}  // namespace

// Only the part after the last dot counts, in any ASCII case: "A.HTM" is text/html, while
// "a.txt.gz" falls through to the general type.
std::string AttachmentContentType(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    const std::string extension = platform::AsciiLowerCase(file_name.substr(dot + 1));
    if (extension == "htm" || extension == "html") return "text/html";
    if (extension == "gif") return "image/gif";
    if (extension == "bmp") return "image/bmp";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "txt") return "text/plain";
    return "application/octet-stream";
}

MessageComposer::MessageComposer(const MessageHeaders& headers, std::vector<std::string> body,
                                 std::vector<std::string> attachment_paths, ComposerHooks hooks)
    : body_(std::move(body)), hooks_(std::move(hooks)) {
    // A caller that brings its own headers or its own multipart type has already laid out the
    // body, so it is not re-encoded and attachment paths are ignored.
    raw_body_ = headers.own_headers || !headers.multipart_header.empty();
    if (!raw_body_) attachment_paths_ = std::move(attachment_paths);
    // From here on a non-empty boundary_ means that this composer builds the multipart structure
    // itself.
    if (!attachment_paths_.empty())
        boundary_ = BoundaryFor(headers.date, headers.utc_offset_minutes);

    // Plain ASCII with short lines goes as it is; anything else as quoted-printable, in the
    // declared character set when the text fits it, else in UTF-8.
    body_charset_ = headers.charset.empty() ? "iso-8859-1" : headers.charset;
    // One line that is not ASCII or is longer than 998 bytes switches the whole body to
    // quoted-printable.
    for (const std::string& line : body_) {
        if (!raw_body_ && (!IsAscii(line) || line.size() > kMaxPlainLine)) quoted_printable_ = true;
    }
    if (quoted_printable_) {
        bool converted = false;
        if (IsLatin1Name(body_charset_)) {
            // Converted into a separate vector, so that body_ is still intact for UTF-8 when one
            // line does not fit, for example because of a euro sign.
            std::vector<std::string> latin1(body_.size());
            converted = true;
            for (std::size_t i = 0; i < body_.size() && converted; ++i)
                converted = ToLatin1(body_[i], latin1[i]);
            if (converted) body_ = std::move(latin1);
        }
        if (!converted) body_charset_ = "utf-8";
    }
    // The headers name the character set and encoding, so both must be final by now.
    QueueHeaders(headers);
    QueueBody();
}

void MessageComposer::QueueHeaders(const MessageHeaders& headers) {
    // Not even the separating blank line is added here; the body has to supply it along with its
    // headers.
    if (headers.own_headers) return;
    std::vector<std::string> lines;
    if (!IsBlank(headers.reply_to)) lines.push_back(AddressHeader("Reply-To", headers.reply_to));
    if (!IsBlank(headers.return_path))
        lines.push_back("Return-Path: " + EncodeAddress(headers.return_path));
    if (!headers.from.empty()) lines.push_back("From: " + EncodeAddress(headers.from));
    if (!headers.to.empty()) lines.push_back(AddressHeader("To", headers.to));
    if (!headers.cc.empty()) lines.push_back(AddressHeader("Cc", headers.cc));
    lines.push_back("Subject: " + EncodeUnstructured(headers.subject));
    // Falls back to the From address when no separate sender is given.
    if (!IsBlank(headers.sender))
        lines.push_back("Sender: " + EncodeAddress(headers.sender));
    else if (!IsBlank(headers.from))
        lines.push_back("Sender: " + EncodeAddress(headers.from));
    lines.emplace_back("Mime-Version: 1.0");
    lines.push_back("Date: " + FormatMailDate(headers.date, headers.utc_offset_minutes));
    if (!headers.message_id.empty()) lines.push_back("Message-ID: " + headers.message_id);
    if (headers.read_receipt && !IsBlank(headers.from))
        lines.push_back("Disposition-Notification-To: " + EncodeAddress(headers.from));
    // The type is the caller's own multipart header, the plain body's type, or multipart/mixed
    // when there are attachments. In the last case the body's type and encoding move to the first
    // part's headers below.
    if (!headers.multipart_header.empty()) {
        lines.push_back("Content-Type: " + headers.multipart_header);
    } else if (boundary_.empty()) {
        lines.push_back("Content-Type: " + headers.mime_type + "; charset=\"" + body_charset_ +
                        "\"");
        if (quoted_printable_) lines.emplace_back("Content-Transfer-Encoding: quoted-printable");
    } else {
        lines.push_back("Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary_ + "\"");
    }
    // Values outside 1 to 5 write no priority lines at all.
    if (headers.priority >= 1 && headers.priority <= 5) {
        lines.push_back("X-Priority: " + std::to_string(headers.priority));
        if (headers.priority <= 2) {
            lines.emplace_back("Priority: urgent");
            lines.emplace_back("X-MSMail-Priority: High");
        } else if (headers.priority == 3) {
            lines.emplace_back("Priority: Normal");
            lines.emplace_back("X-MSMail-Priority: Normal");
        } else {
            lines.emplace_back("Priority: non-urgent");
            lines.emplace_back("X-MSMail-Priority: Low");
        }
    }
    if (!headers.x_mailer.empty())
        lines.push_back("X-Mailer: " + StripLineBreaks(headers.x_mailer));
    // Both hooks run before the lines are cut and stripped below, so what they change passes
    // through the same filter.
    if (hooks_.process_header) hooks_.process_header(lines);
    for (std::string& line : lines) {
        if (hooks_.header_line) hooks_.header_line(line);
        // Lines break only where this composer folds them: a hook or a value must not add
        // header lines of its own making.
        std::string_view rest = line;
        std::vector<std::string> pieces;
        for (std::size_t fold; (fold = rest.find("\r\n\t")) != std::string_view::npos;) {
            pieces.emplace_back(rest.substr(0, fold));
            // Skips CR LF but keeps the tab, which marks the next piece as a continuation: "To:
            // a,\r\n\tb" becomes "To: a," and "\tb".
            rest.remove_prefix(fold + 2);
        }
        pieces.emplace_back(rest);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::string piece = StripLineBreaks(pieces[i]);
            // A line with wanted folds is queued piece by piece, and only a single piece goes to
            // FoldHeader(). Empty pieces are dropped, because an empty line would end the headers
            // early.
            if (pieces.size() > 1 || piece.empty()) {
                if (!piece.empty()) queued_.push_back(std::move(piece));
                continue;
            }
            for (std::string& folded : FoldHeader(piece)) queued_.push_back(std::move(folded));
        }
    }
    // The empty line that separates the headers from the body.
    queued_.emplace_back();
    if (!boundary_.empty()) {
        queued_.emplace_back("This is a multipart MIME message.");
        queued_.emplace_back();
        queued_.push_back("--" + boundary_);
        queued_.push_back("Content-Type: " + headers.mime_type + "; charset=\"" + body_charset_ +
                          "\"");
        queued_.push_back(std::string("Content-Transfer-Encoding: ") +
                          (quoted_printable_ ? "quoted-printable" : "7bit"));
        queued_.emplace_back();
    }
}

void MessageComposer::QueueBody() {
    for (const std::string& line : body_) {
        if (!quoted_printable_) {
            queued_.push_back(line);
            continue;
        }
        for (std::string& piece : QuotedPrintableLines(line)) queued_.push_back(std::move(piece));
    }
    body_.clear();
    stage_ = attachment_paths_.empty() ? Stage::Done : Stage::NextAttachment;
}

// True means that the caller should look again, not that something was queued: the step to Trailer
// adds no line. False means that nothing more will come.
bool MessageComposer::Refill() {
    switch (stage_) {
        case Stage::Body:
        case Stage::Done:
            return false;
        case Stage::Trailer:
            queued_.emplace_back();
            queued_.push_back("--" + boundary_ + "--");
            stage_ = Stage::Done;
            return true;
        case Stage::NextAttachment: {
            if (next_attachment_ == attachment_paths_.size()) {
                stage_ = Stage::Trailer;
                return true;
            }
            const std::string& path = attachment_paths_[next_attachment_];
            // One stream serves the attachments in turn; a successful open() clears the
            // end-of-file state left by the previous file.
            attachment_.open(path, std::ios::binary);
            if (!attachment_) throw std::runtime_error("Cannot read attachment '" + path + "'");
            const int number = static_cast<int>(next_attachment_);
            std::string name = std::filesystem::path(path).filename().string();
            std::string type = AttachmentContentType(name);
            if (hooks_.attach_content_type) hooks_.attach_content_type(number, name, type);
            queued_.emplace_back();
            queued_.push_back("--" + boundary_);
            // Type and file name are stripped of line breaks, since a break inside them would
            // start another header line.
            queued_.push_back("Content-Type: " + StripLineBreaks(type) + ";");
            queued_.push_back("\t" + MimeParameter("name", StripLineBreaks(name)));
            queued_.emplace_back("Content-Transfer-Encoding: base64");
            queued_.emplace_back("Content-Disposition: attachment;");
            queued_.push_back("\t" + MimeParameter("filename", StripLineBreaks(name)));
            if (hooks_.attach_header) {
                std::vector<std::string> extra;
                hooks_.attach_header(number, name, extra);
                // A blank line from the hook would end this part's headers too soon, so it is
                // skipped.
                for (const std::string& line : extra)
                    if (!IsBlank(line)) queued_.push_back(StripLineBreaks(line));
            }
            queued_.emplace_back();
            stage_ = Stage::AttachmentData;
            // An empty file still gives one (empty) line.
            if (attachment_.peek() == std::char_traits<char>::eof()) {
                attachment_.close();
                queued_.emplace_back();
                ++next_attachment_;
                stage_ = Stage::NextAttachment;
            }
            return true;
        }
        case Stage::AttachmentData: {
            std::string block(kBase64LineBytes * kAttachmentBlockLines, '\0');
            attachment_.read(block.data(), static_cast<std::streamsize>(block.size()));
            // The last read is usually short; cutting the block to the bytes received keeps filler
            // zeros out of the attachment.
            block.resize(static_cast<std::size_t>(attachment_.gcount()));
            if (attachment_.bad())
                throw std::runtime_error("Cannot read attachment '" +
                                         attachment_paths_[next_attachment_] + "'");
            // A remainder of 100 bytes gives two lines, for 54 and 46 bytes.
            for (std::size_t pos = 0; pos < block.size(); pos += kBase64LineBytes) {
                queued_.push_back(Base64(std::string_view(block).substr(pos, kBase64LineBytes)));
            }
            // The peek matters when a file ends exactly on a block boundary: the read then
            // succeeds without reaching end-of-file, and the stage would otherwise not advance.
            if (attachment_.eof() || attachment_.peek() == std::char_traits<char>::eof()) {
                attachment_.close();
                ++next_attachment_;
                stage_ = Stage::NextAttachment;
            }
            return true;
        }
    }
    return false;
}

void MessageComposer::AppendWireLine(std::string& out, std::string_view line) {
    // SMTP ends the data at a line holding a single dot, so a leading dot is doubled: ".x" is sent
    // as "..x".
    if (!line.empty() && line.front() == '.') out += '.';
    out += line;
    out += "\r\n";
}

// The budget counts from the present size of out and is checked before each line, so the last line
// may run past it. A false return means that the message is complete, closing dot included;
// further calls add nothing.
bool MessageComposer::Fill(std::string& out, std::size_t budget) {
    const std::size_t limit = out.size() + budget;
    while (out.size() < limit) {
        if (queued_.empty() && !Refill()) {
            if (!closing_dot_sent_) {
                // Written directly, because AppendWireLine() would double the dot and the message
                // would not end.
                out += ".\r\n";
                closing_dot_sent_ = true;
            }
            return false;
        }
        while (!queued_.empty() && out.size() < limit) {
            AppendWireLine(out, queued_.front());
            queued_.pop_front();
        }
    }
    // If the queue ran empty just as the budget was used up, the closing dot is still owed, so
    // this returns true and the next call sends it.
    return !(closing_dot_sent_ && queued_.empty());
}

}  // namespace lks::mail
