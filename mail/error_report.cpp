/*
 * Composes the text of an error report and gets it out by one of two routes: as a mail sent
 * through the caller's TEmailServer, or as a mailto request for the user's mail program. The text
 * builders keep no state between calls. Sending configures the server, starts it and gathers the
 * outcome in a small shared record, which the end-of-run callback hands to the caller.
 */
#include "mail/error_report.h"

#include <cctype>
#include <memory>

#include "mail/email_server.h"

namespace lks::mail {

namespace {

const std::string kSeparator(23, '-');

}  // namespace

std::vector<std::string> ReportHeading(std::string_view program_path, std::string_view version,
                                       std::string_view release) {
    return {"There has been an error in the following program:",
            std::string(program_path) + " Version: " + std::string(version) + "." +
                std::string(release)};
}

std::vector<std::string> ReportBody(const std::vector<std::string>& error_lines,
                                    const std::array<std::string, 5>& data_lines,
                                    const std::vector<std::string>& comment_lines) {
    std::vector<std::string> body = error_lines;
    body.push_back(kSeparator);
    for (const std::string& line : data_lines) {
        if (!line.empty()) body.push_back(line);
    }
    body.push_back(kSeparator);
    body.insert(body.end(), comment_lines.begin(), comment_lines.end());
    return body;
}

std::string PercentEncode(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // A plain char above 0x7F can be negative, which isalnum does not accept and which would
        // index kHex wrongly. As an unsigned byte, 0xE9 splits into 14 and 9 and comes out as %E9.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' ||
            keep.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

void SendReport(TEmailServer& server, const std::string& recipient, const std::string& subject,
                const std::vector<std::string>& body,
                std::function<void(bool sent, std::string error)> done) {
    server.RequireTls = true;
    server.SetHostType(THostType::htInternal);
    server.SetConnections(1);
    // DNS servers already set on the server are kept; only an empty setting is filled from the
    // machine's configuration.
    if (server.Dns().empty()) server.SetDns(DnsServer(1));
    server.SetAttachments({});
    server.SetRecipients({recipient});
    server.SetSubject(subject);
    server.SetBody(body);
    // First is whether the mail was sent, second the text of the first failure. It is shared
    // because the callbacks stay in the server after this function returns.
    auto state = std::make_shared<std::pair<bool, std::string>>(false, std::string());
    server.OnEmailSent = [state](int) { state->first = true; };
    server.OnEMailProcessed = [state](int, const std::string&, int error, int, int) {
        // Progress codes are negative, so -110 passes by. Only the first positive code is kept:
        // 609 followed by 606 reports 609.
        if (error > 0 && state->second.empty()) {
            state->second = "Error : " + std::to_string(error) + " [" + CodeText(error) + "]";
        }
    };
    server.OnFinished = [state, done = std::move(done)](bool) {
        // A sent mail counts as success even if a positive code was recorded too, for instance 606
        // when quitting fails.
        if (done) done(state->first, state->first ? std::string() : state->second);
    };
    server.Send();
}

std::string ReportMailto(std::string_view recipient, std::string_view subject,
                         const std::vector<std::string>& error_lines) {
    std::string body;
    // The line breaks are put in before encoding, so each reaches the mail program as %0D%0A.
    for (const std::string& line : error_lines) body += line + "\r\n";
    body += " --------------------\r\nType a brief explanation:  ";
    return "mailto:" + PercentEncode(recipient, "@") + "?subject=" + PercentEncode(subject) +
           "&body=" + PercentEncode(body);
}

}  // namespace lks::mail
