#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::mail {

// The two lines put above the error text of a report.
std::vector<std::string> ReportHeading(std::string_view program_path, std::string_view version,
                                       std::string_view release);

// The lines of the report mail: the error text, a separator, the data lines that are not
// empty, a separator again, then the user's comment.
std::vector<std::string> ReportBody(const std::vector<std::string>& error_lines,
                                    const std::array<std::string, 5>& data_lines,
                                    const std::vector<std::string>& comment_lines);

// A "mailto:" request that prepares the report in the user's mail program: the error lines,
// a separator and a prompt for an explanation. Every character outside the unreserved
// set is percent-encoded as UTF-8, so no part of the texts can add or end a field.
std::string ReportMailto(std::string_view recipient, std::string_view subject,
                         const std::vector<std::string>& error_lines);

class TEmailServer;

// Sends the report with server straight to the recipient's mail exchanger, only over an
// encrypted session; done(true, "") once it was accepted, else done(false, text) with
// "Error : <code> [<code text>]" of the failure.
void SendReport(TEmailServer& server, const std::string& recipient, const std::string& subject,
                const std::vector<std::string>& body,
                std::function<void(bool sent, std::string error)> done);

// text with every character but letters, digits and "-._~" (and those in keep)
// percent-encoded.
std::string PercentEncode(std::string_view text, std::string_view keep = {});

}  // namespace lks::mail
