/*
 * Sends one message to many recipients through an SMTP relay, filling placeholders from each
 * recipient's record, and keeps a log of the results. EmailMergeRun hooks itself into the relay's
 * callbacks; Start hands over sender, text and addresses, after which the relay asks GetData for a
 * message, reports its outcome to Processed and ends with Finished. The index in those callbacks
 * is a position in recipients_, so that list and the relay's address list must keep the same
 * order. The free functions check and format addresses, build mailto links, split or flatten
 * lines, and maintain the history.
 */
#include "mail/email_merge.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

#include "mail/smtp_relay_server.h"

namespace lks::mail {

namespace {

char Lower(char c) {
    // The inner cast matters: std::tolower is undefined for the negative values that a signed char
    // gives for bytes above 0x7F.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

const char* const kWholeName = "<<Whole_Name>>";
const char* const kWholeAddress = "<<Whole_Address>>";

}  // namespace

// Without a name the quotes are left out too, and only the address in angle brackets remains.
std::string FormatRecipient(std::string_view name, std::string_view address) {
    if (name.empty()) return "<" + std::string(address) + ">";
    return "\"" + std::string(name) + "\" <" + std::string(address) + ">";
}

// Takes apart what FormatRecipient puts together. A part whose opening mark is missing comes out
// empty, so a bare address without angle brackets yields no address; a missing closing mark takes
// everything up to the end.
void SplitRecipient(std::string_view text, std::string& name, std::string& address) {
    auto between = [text](char open, char close) -> std::string {
        const auto start = text.find(open);
        if (start == std::string_view::npos) return {};
        const auto end = text.find(close, start + 1);
        if (end == std::string_view::npos) return std::string(text.substr(start + 1));
        return std::string(text.substr(start + 1, end - start - 1));
    };
    name = between('"', '"');
    address = between('<', '>');
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view placeholder,
                             std::string_view value) {
    // An empty key would be found at every position without moving forward, and the loop would
    // never end.
    if (placeholder.empty()) return std::string(text);
    // The search runs on a lowered copy while the output is cut from the original, which works
    // because lowering goes byte by byte and keeps the positions. In "Hi <<a>>!" the key "<<A>>"
    // is found at 3, the value goes in, and copying resumes at 3 + 5 = 8. Inserted values are not
    // searched again.
    const std::string lowered = LowerCase(text);
    const std::string key = LowerCase(placeholder);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = lowered.find(key, from)) != std::string::npos;) {
        out.append(text.substr(from, at - from));
        out.append(value);
        from = at + key.size();
    }
    out.append(text.substr(from));
    return out;
}

// Zero is success, positive codes are the mail server's own replies, and negative ones are
// failures on this side. Codes without a text of their own get a general one with the number, so
// 421 ends in "returned error 421".
std::string EmailResultText(int code, std::string_view dns) {
    char text[96];
    switch (code) {
        case 0:
            return "Accepted by the recipient's mail server";
        case 550:
            return "Failed: Mailbox unavailable";
        case 551:
            return "Failed: User not local";
        case 552:
            return "Failed: Exceeded storage allocation";
        case 554:
            return "Failed: Transaction failed";
        case -1:
            return "Failed: Invalid DNS";
        case -2:
            return "Failed: Time Out - Recipient's server didn't respond";
        case -3:
            return "Failed: Could not perform the OPEN command";
        case -4:
            return "Failed: Could not perform the RCPT command";
        case -5:
            return "Failed: Could not perform the MAILFROM command";
        case -6:
            return "Failed: Could not perform the QUIT command";
        case -7:
            return "Failed: Could not perform the DATA command";
        case -8:
            return "Failed: Aborted by user";
        case -9:
            // The dns text is joined on as it is, so any blank or punctuation before it has to be
            // part of it.
            return "Failed: DNS Server not responding" + std::string(dns);
        default:
            break;
    }
    if (code > 0)
        std::snprintf(text, sizeof text, "Failed: Recipient's  SMTP server returned error %d",
                      code);
    else
        std::snprintf(text, sizeof text, "Failed: Error %d", code);
    return text;
}

bool IsValidMailAddress(std::string_view address) {
    // The last @ divides the address. In "a@b@c" the local part is "a@b", and it is refused below
    // because @ is not among its permitted characters.
    const auto at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= address.size()) return false;
    if (address.size() > 254 || at > 64) return false;
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    const std::string_view atext = "!#$%&'*+-/=?^_`{|}~.";
    // The dot is in the permitted set, so its position is checked separately: not first, not last
    // and not doubled.
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return false;
    for (char c : local)
        if (!std::isalnum(static_cast<unsigned char>(c)) && atext.find(c) == std::string_view::npos)
            return false;
    // Domain: dot-separated labels of letters, digits and inner hyphens.
    std::size_t start = 0;
    while (true) {
        const auto dot = domain.find('.', start);
        const std::string_view label =
            domain.substr(start, dot == std::string_view::npos ? domain.npos : dot - start);
        // The empty check also catches a domain that begins or ends with a dot or has two in a
        // row. A domain of a single label is accepted.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Keeps the list in order of last use without duplicates; the new spelling replaces one that
// differs only in case. The entry must not be an element of the list itself, because the erase
// shifts the elements before the entry is copied in.
void RememberRecipient(std::vector<std::string>& recent, const std::string& entry) {
    const auto found = std::find_if(recent.begin(), recent.end(),
                                    [&](const std::string& e) { return EqualNoCase(e, entry); });
    if (found != recent.end()) recent.erase(found);
    recent.insert(recent.begin(), entry);
}

std::string MailtoUrl(std::string_view to, std::string_view subject,
                      const std::vector<std::string>& lines, std::size_t maxLength) {
    std::string url = "mailto:";
    // Appends text encoded, one whole character at a time, while it fits.
    bool full = false;
    // An encoded character goes in whole or not at all, so a cut never leaves half of a UTF-8
    // sequence: a letter stored as C3 A9 needs six places for %C3%A9. Once full is set, later
    // calls add nothing, and a cut subject is not followed by a body.
    auto append = [&](std::string_view text, bool address) {
        static const char* const kHex = "0123456789ABCDEF";
        for (std::size_t i = 0; i < text.size() && !full;) {
            const auto c = static_cast<unsigned char>(text[i]);
            std::size_t length = 1;
            // The lead byte tells how many bytes belong together: 2 from C0, 3 from E0, 4 from F0.
            // The next line shortens a sequence that the end of the text cuts off.
            if (c >= 0xC0) length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            length = std::min(length, text.size() - i);
            std::string encoded;
            for (std::size_t k = 0; k < length; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~' ||
                    (address && b == '@'))
                    encoded += static_cast<char>(b);
                else
                    encoded += {'%', kHex[b >> 4], kHex[b & 15]};
            }
            if (url.size() + encoded.size() > maxLength) {
                full = true;
                break;
            }
            url += encoded;
            i += length;
        }
    };
    append(to, true);
    // 9 is the length of "?subject=", as 6 below is that of "&body="; a heading that does not fit
    // ends the link.
    if (!full && url.size() + 9 <= maxLength)
        url += "?subject=";
    else
        full = true;
    append(subject, false);
    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) body += (i > 0 ? "\r\n" : "") + lines[i];
    if (!full && url.size() + 6 <= maxLength)
        url += "&body=";
    else
        full = true;
    append(body, false);
    return url;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR directly followed by LF counts as one break, and either alone counts as well.
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A final break adds no empty line, so "a\r\nb\n" gives two lines. Empty text still gives one
    // empty line, and the result therefore has at least one element; a merged body line with an
    // empty value stays in the message as a blank line.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the first break of a run writes the blank: "a\r\n\r\nb" becomes "a b".
        const bool lineBreak = text[i] == '\r' || text[i] == '\n';
        if (!lineBreak) {
            line += text[i];
        } else if (i == 0 || (text[i - 1] != '\r' && text[i - 1] != '\n')) {
            line += ' ';  // a run of breaks becomes one blank
        }
    }
    return line;
}

std::string SenderAddressProblem(std::string_view address) {
    // An empty result means that the address is acceptable. In the message the address is
    // flattened, so line breaks in it cannot tear the text apart.
    if (IsValidMailAddress(address)) return {};
    return "The sender's email \"" + OneLine(address) +
           "\" is not a valid e-mail address.\r\n\r\nEnter it in the form name@example.com: "
           "receivers answer to it and refuse mail from an address that is none.";
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, unlike std::localtime, whose static buffer is shared.
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The newest run goes to the top with the dashes beneath it, separating it from the run before.
// Blank log lines are left out.
void AddRunToHistory(std::vector<std::string>& history, const std::vector<std::string>& runLog) {
    std::vector<std::string> lines;
    for (const std::string& line : runLog)
        if (!line.empty()) lines.push_back(line);
    lines.push_back("--------------------- ");
    history.insert(history.begin(), lines.begin(), lines.end());
}

// Cuts from the end, which in a history filled by AddRunToHistory is the oldest part. A negative
// limit means none, and 0 empties the list.
void TrimToMaxLines(std::vector<std::string>& lines, int maxLines) {
    if (maxLines >= 0 && lines.size() > static_cast<std::size_t>(maxLines))
        lines.resize(static_cast<std::size_t>(maxLines));
}

// The handlers capture this object and replace what the relay had before, so one relay serves one
// run object at a time. The relay is held by reference and must outlive it.
EmailMergeRun::EmailMergeRun(TSmtpRelayServer& relay) : relay_(relay) {
    relay_.OnGetData = [this](int index, std::string& headerTo, std::string& subjectLine,
                              std::vector<std::string>& lines) {
        GetData(index, headerTo, subjectLine, lines);
    };
    relay_.OnEMailProcessed = [this](int index, int code) { Processed(index, code); };
    relay_.OnFinished = [this](bool aborted) { Finished(aborted); };
}

// Unhooks the handlers, since the relay may live on and would otherwise call into a destroyed
// object.
EmailMergeRun::~EmailMergeRun() {
    relay_.OnGetData = nullptr;
    relay_.OnEMailProcessed = nullptr;
    relay_.OnFinished = nullptr;
}

bool EmailMergeRun::Busy() const {
    return relay_.Busy();
}

// Marks the fields that occur in the body or subject, so that Merge asks the record only for
// those, and sets merged_, which decides whether GetData looks up records at all. It must run
// again after the text or the fields change.
bool EmailMergeRun::FindMergeFields() {
    merged_ = false;
    std::vector<std::string_view> texts(body.begin(), body.end());
    texts.emplace_back(subject);
    for (MergeField& field : mergeFields) {
        field.used = false;
        for (std::string_view text : texts)
            if (text.find(field.placeholder) != std::string_view::npos) field.used = true;
        merged_ = merged_ || field.used;
    }
    // The two whole-record placeholders have no entry in mergeFields and no flag of their own;
    // they only raise merged_.
    for (std::string_view text : texts)
        if (text.find(kWholeName) != std::string_view::npos ||
            text.find(kWholeAddress) != std::string_view::npos)
            merged_ = true;
    return merged_;
}

// Lets the owner find recipients without a record before sending; those it decides to skip can go
// to Start as leftOut. A text without placeholders needs no records, so the result is then empty.
std::vector<MergeRecipient> EmailMergeRun::WithoutRecord(
    const std::vector<MergeRecipient>& recipients) {
    std::vector<MergeRecipient> without;
    if (records == nullptr || !FindMergeFields()) return without;
    for (const MergeRecipient& r : recipients)
        if (!records->SelectRecord(r)) without.push_back(r);
    return without;
}

// Keeps the count, the log line and the list for a later retry in step. Start uses it for
// recipients left out and Processed for those that failed.
void EmailMergeRun::AddFailure(const MergeRecipient& r, const std::string& text) {
    ++bad_;
    // A line break in a name or address would split the log's line.
    failures_.push_back("\"" + OneLine(r.name) + "\"    <" + OneLine(r.address) + ">    " + text);
    failed_.push_back(r);
}

void EmailMergeRun::Start(std::vector<MergeRecipient> recipients,
                          const std::vector<MergeRecipient>& leftOut) {
    // Tested before anything is reset, so a refused start leaves the running job's lists and log
    // alone.
    if (relay_.Busy()) throw TSmtpRelayServerException("Component is busy");
    // The sender's copy is an ordinary last recipient: it is counted, logged and merged like the
    // others.
    if (copyToSender) recipients.push_back({senderName, senderAddress, {}});
    failures_.clear();
    failed_.clear();
    // Finished inserts the failures right behind these two lines, so a change to this heading
    // needs one there too.
    runLog_ = {"Email transmission started: " + NowText(), ""};
    start_ = std::chrono::steady_clock::now();
    // Must precede the loop over leftOut, because AddFailure counts up bad_.
    waiting_ = good_ = bad_ = 0;
    status_.clear();
    for (const MergeRecipient& r : leftOut) AddFailure(r, kLeftOutText);
    leftOut_ = static_cast<int>(leftOut.size());
    // Has to run before the relay starts, as GetData and Merge rely on its flags.
    FindMergeFields();
    recipients_ = std::move(recipients);
    std::vector<std::string> addresses;
    addresses.reserve(recipients_.size());
    for (const MergeRecipient& r : recipients_) addresses.push_back(r.address);
    relay_.SetConnections(connections);
    relay_.SetTimeOut(timeOut);
    relay_.From = senderAddress;
    relay_.HeaderFrom = FormatRecipient(senderName, senderAddress);
    relay_.SetSubject(subject);
    relay_.SetBody(body);
    relay_.SetRecipients(addresses);
    if (OnChange) OnChange();
    // If the relay cannot start, the run is still closed properly: the log gets its ending and the
    // owner its OnFinished(true), and then the caller also receives the exception.
    try {
        relay_.Start();
    } catch (const std::exception&) {
        Finished(true);
        throw;
    }
}

void EmailMergeRun::Abort() {
    relay_.Abort();
}

// Needs a record that SelectRecord has just found, since the values come from whichever one is
// selected; GetData calls it only in that case.
std::string EmailMergeRun::Merge(std::string line) const {
    for (const MergeField& field : mergeFields)
        if (field.used)
            line = ReplaceAllNoCase(line, field.placeholder, records->FieldText(field.field));
    line = ReplaceAllNoCase(line, kWholeName, records->WholeName());
    return ReplaceAllNoCase(line, kWholeAddress, records->WholeAddress());
}

void EmailMergeRun::GetData(int index, std::string& headerTo, std::string& subjectLine,
                            std::vector<std::string>& lines) {
    const MergeRecipient& r = recipients_.at(static_cast<std::size_t>(index));
    // Body and subject are read afresh for each message, so they must stay unchanged while a run
    // is going.
    lines = body;
    subjectLine = subject;
    if (merged_ && records != nullptr) {
        if (records->SelectRecord(r)) {
            // Collected in a second list because one line can become several, and lines cannot
            // grow while the loop walks through it.
            std::vector<std::string> merged;
            for (std::string& line : lines) {
                // A value with line breaks adds lines to the message.
                for (std::string& part : SplitLines(Merge(std::move(line))))
                    merged.push_back(std::move(part));
            }
            lines = std::move(merged);
            // The subject is one header line, whatever the values hold.
            subjectLine = OneLine(Merge(subject));
        } else {
            // No record of this recipient: the placeholders go empty, never another's data.
            const auto empty = [this](std::string line) {
                for (const MergeField& field : mergeFields)
                    if (field.used) line = ReplaceAllNoCase(line, field.placeholder, "");
                return ReplaceAllNoCase(ReplaceAllNoCase(line, kWholeName, ""), kWholeAddress, "");
            };
            for (std::string& line : lines) line = empty(std::move(line));
            subjectLine = empty(subject);
        }
    }
    headerTo = FormatRecipient(r.name, r.address);
    // Status and count describe a message handed over but not yet answered; Processed lowers the
    // count when the result arrives.
    status_ = "Sending... (waiting acknowledgement)";
    ++waiting_;
    if (OnChange) OnChange();
}

// A success goes straight into the run log, while a failure is set aside in failures_ until
// Finished places it above the successes.
void EmailMergeRun::Processed(int index, int code) {
    const MergeRecipient& r = recipients_.at(static_cast<std::size_t>(index));
    const std::string text = EmailResultText(code, relay_.Dns());
    if (code == 0) {
        ++good_;
        runLog_.push_back(OneLine(r.name) + "    " + OneLine(r.address) + "    " + text);
    } else {
        AddFailure(r, text);
    }
    status_ = OneLine(r.address) + "    " + text;
    // Keeps the count from falling below zero if a result comes without a GetData before it.
    if (waiting_ > 0) --waiting_;
    if (OnChange) OnChange();
}

// Completes the log. With one failure and two successes it reads: start line, blank, failure
// heading, the failure, blank, success heading, two successes, blank, end line. Without failures
// both headings are absent.
void EmailMergeRun::Finished(bool aborted) {
    if (!failures_.empty()) {
        std::vector<std::string> section{"Unsuccessful email transmissions:"};
        // Reversed, so the latest failure comes first, and recipients left out, which were added
        // before sending began, come last.
        section.insert(section.end(), failures_.rbegin(), failures_.rend());
        section.emplace_back("");
        section.emplace_back("Successful email transmissions:");
        const auto at = runLog_.begin() + std::min<std::ptrdiff_t>(2, runLog_.size());
        runLog_.insert(at, section.begin(), section.end());
    }
    runLog_.emplace_back("");
    runLog_.push_back("Email transmission Concluded: " + NowText());
    status_.clear();
    if (OnFinished) OnFinished(aborted);
}

std::string EmailMergeRun::ElapsedText() const {
    // The steady clock keeps the time right when the system clock is set during a run. Minutes do
    // not roll over into hours: 3725 seconds show as 62:05.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_)
            .count();
    char text[48];
    std::snprintf(text, sizeof text, "Elapsed:  %02lld:%02lld",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    return text;
}

// One entry for each address, ignoring case, in order of failure; the first one's name is kept.
// Recipients left out at the start are among them.
std::vector<MergeRecipient> EmailMergeRun::FailedRecipients() const {
    std::vector<MergeRecipient> out;
    std::set<std::string> seen;
    for (const MergeRecipient& r : failed_)
        if (seen.insert(LowerCase(r.address)).second) out.push_back(r);
    return out;
}

}  // namespace lks::mail
