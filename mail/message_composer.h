#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lks::mail {

// What a message carries besides its body. Texts are UTF-8.
struct MessageHeaders {
    std::string from;
    std::string to;
    std::string subject;
    std::string charset = "iso-8859-1";
    std::string mime_type = "text/plain";
    std::chrono::system_clock::time_point date;
    int utc_offset_minutes = 0;
};

// Produces the content of one DATA command as it goes on the wire: header lines, the body
// (7bit when it is plain ASCII with short lines, else quoted-printable), each attachment
// in base64 inside a multipart/mixed body, every line dot-stuffed and ended by CR LF, and
// the closing ".". Attachments are read in blocks as the output is asked for.
class MessageComposer {
  public:
    // header_hook may rewrite each header line just before it goes out.
    MessageComposer(const MessageHeaders& headers, std::vector<std::string> body,
                    std::vector<std::string> attachment_paths,
                    std::function<void(std::string&)> header_hook = {});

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
    std::function<void(std::string&)> header_hook_;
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
