#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::mail {

// What a message carries besides its body. Texts are UTF-8; address lists are separated
// by commas.
struct MessageHeaders {
    std::string from;
    std::string to;
    std::string subject;
    std::string charset = "iso-8859-1";
    std::string mime_type = "text/plain";
    std::chrono::system_clock::time_point date;
    int utc_offset_minutes = 0;
    std::string cc;
    std::string reply_to;
    std::string return_path;
    std::string sender;  // From when blank
    int priority = 0;    // X-Priority 1 (highest) to 5 (lowest); 0 for none
    // Not empty: the Message-ID.
    std::string message_id;
    // A read receipt is asked for at `from`.
    bool read_receipt = false;
    std::string x_mailer;  // empty: no X-Mailer line
    // Not empty: the Content-Type of a body the owner has built as MIME parts itself; the
    // body goes as it is and attachments are not added.
    std::string multipart_header;
    // The body holds every header line itself, and the empty line after them.
    bool own_headers = false;
};

// Ways for the owner to change a message as it is composed.
struct ComposerHooks {
    // Each header line just before it goes out.
    std::function<void(std::string&)> header_line;
    // The whole list of header lines, once, before any goes out.
    std::function<void(std::vector<std::string>&)> process_header;
    // An attachment's name and MIME type before its part header is written (files count
    // from 0).
    std::function<void(int file_number, std::string& file_name, std::string& content_type)>
        attach_content_type;
    // Lines added to an attachment's part header.
    std::function<void(int file_number, const std::string& file_name,
                       std::vector<std::string>& lines)>
        attach_header;
};

// The MIME type of an attachment from its file name's extension.
std::string AttachmentContentType(std::string_view file_name);

// Produces the content of one DATA command as it goes on the wire: header lines, the body
// (7bit when it is plain ASCII with short lines, else quoted-printable), each attachment
// in base64 inside a multipart/mixed body, every line dot-stuffed and ended by CR LF, and
// the closing ".". Attachments are read in blocks as the output is asked for.
class MessageComposer {
  public:
    MessageComposer(const MessageHeaders& headers, std::vector<std::string> body,
                    std::vector<std::string> attachment_paths, ComposerHooks hooks = {});

    // Appends at least budget bytes (less only at the end) to out; false once the closing
    // "." has been appended. Throws std::runtime_error when an attachment cannot be read.
    bool Fill(std::string& out, std::size_t budget);

    // "= Multipart Boundary mmddyyhhnn", or empty without attachments.
    const std::string& Boundary() const { return boundary_; }

  private:
    enum class Stage { Body, NextAttachment, AttachmentData, Trailer, Done };

    void QueueHeaders(const MessageHeaders& headers);
    void QueueTextPartHeaders();
    void QueueBody();
    bool Refill();
    static void AppendWireLine(std::string& out, std::string_view line);

    std::vector<std::string> body_;
    std::vector<std::string> attachment_paths_;
    ComposerHooks hooks_;
    bool raw_body_ = false;  // the owner's own MIME parts or headers: sent as they are
    std::string boundary_;
    std::string body_charset_;
    bool quoted_printable_ = false;
    std::deque<std::string> queued_;
    Stage stage_ = Stage::Body;
    std::size_t next_attachment_ = 0;
    std::ifstream attachment_;
    bool closing_dot_sent_ = false;
};

}  // namespace lks::mail
