#include "mail/message_composer.h"

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "mail/mime.h"
#include "platform/text_case.h"

namespace lks::mail {

namespace {

constexpr std::size_t kMaxPlainLine = 998;  // octets of an SMTP line without CR LF
constexpr std::size_t kBase64LineBytes = 45;
constexpr std::size_t kAttachmentBlockLines = 1456;  // about 64 KB read at a time

std::string BoundaryFor(std::chrono::system_clock::time_point date, int utc_offset_minutes) {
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

}  // namespace

MessageComposer::MessageComposer(const MessageHeaders& headers, std::vector<std::string> body,
                                 std::vector<std::string> attachment_paths,
                                 std::function<void(std::string&)> header_hook)
    : body_(std::move(body)),
      attachment_paths_(std::move(attachment_paths)),
      header_hook_(std::move(header_hook)) {
    if (!attachment_paths_.empty())
        boundary_ = BoundaryFor(headers.date, headers.utc_offset_minutes);

    // Plain ASCII with short lines goes as it is; anything else as quoted-printable, in the
    // declared character set when the text fits it, else in UTF-8.
    body_charset_ = headers.charset.empty() ? "iso-8859-1" : headers.charset;
    for (const std::string& line : body_) {
        if (!IsAscii(line) || line.size() > kMaxPlainLine) quoted_printable_ = true;
    }
    if (quoted_printable_) {
        bool converted = false;
        if (IsLatin1Name(body_charset_)) {
            std::vector<std::string> latin1(body_.size());
            converted = true;
            for (std::size_t i = 0; i < body_.size() && converted; ++i)
                converted = ToLatin1(body_[i], latin1[i]);
            if (converted) body_ = std::move(latin1);
        }
        if (!converted) body_charset_ = "utf-8";
    }
    QueueHeaders(headers);
    QueueBody();
}

void MessageComposer::QueueHeaders(const MessageHeaders& headers) {
    std::vector<std::string> lines = {
        "From: " + EncodeAddress(headers.from),
        "To: " + EncodeAddress(headers.to),
        "Subject: " + EncodeUnstructured(headers.subject),
        "Mime-Version: 1.0",
    };
    if (boundary_.empty()) {
        lines.push_back("Content-Type: " + headers.mime_type + "; charset=\"" + body_charset_ +
                        "\"");
        if (quoted_printable_) lines.push_back("Content-Transfer-Encoding: quoted-printable");
    } else {
        lines.push_back("Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary_ + "\"");
    }
    lines.push_back("Date: " + FormatMailDate(headers.date, headers.utc_offset_minutes));
    for (std::string& line : lines) {
        if (header_hook_) header_hook_(line);
        // A hook must not add header lines of its own making.
        if (line.find_first_of("\r\n") != std::string::npos &&
            line.rfind("Content-Type: multipart", 0) != 0) {
            line = StripLineBreaks(line);
        }
        if (line.find('\r') != std::string::npos) {
            queued_.push_back(line.substr(0, line.find('\r')));
            queued_.push_back(line.substr(line.find('\n') + 1));
        } else {
            for (std::string& folded : FoldHeader(line)) queued_.push_back(std::move(folded));
        }
    }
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
            attachment_.open(path, std::ios::binary);
            if (!attachment_) throw std::runtime_error("Cannot read attachment '" + path + "'");
            const std::string name = std::filesystem::path(path).filename().string();
            queued_.emplace_back();
            queued_.push_back("--" + boundary_);
            queued_.emplace_back("Content-Type: application/octet-stream;");
            queued_.push_back("\t" + MimeParameter("name", name));
            queued_.emplace_back("Content-Transfer-Encoding: base64");
            queued_.emplace_back("Content-Disposition: attachment;");
            queued_.push_back("\t" + MimeParameter("filename", name));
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
            block.resize(static_cast<std::size_t>(attachment_.gcount()));
            if (attachment_.bad())
                throw std::runtime_error("Cannot read attachment '" +
                                         attachment_paths_[next_attachment_] + "'");
            for (std::size_t pos = 0; pos < block.size(); pos += kBase64LineBytes) {
                queued_.push_back(Base64(std::string_view(block).substr(pos, kBase64LineBytes)));
            }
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
    if (!line.empty() && line.front() == '.') out += '.';
    out += line;
    out += "\r\n";
}

bool MessageComposer::Fill(std::string& out, std::size_t budget) {
    const std::size_t limit = out.size() + budget;
    while (out.size() < limit) {
        if (queued_.empty() && !Refill()) {
            if (!closing_dot_sent_) {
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
    return !(closing_dot_sent_ && queued_.empty());
}

}  // namespace lks::mail
