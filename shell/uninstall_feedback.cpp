/*
 * Builds the feedback text and mails it through a relay object that reports back by callbacks. The
 * constructor wires the callbacks once; Send stores the body and the caller's callback, connects
 * if needed and starts the relay. The relay then fetches the body, reports the outcome and ends in
 * Finished, which drops a connection dialled here and tells the caller.
 */
#include "shell/uninstall_feedback.h"

#include <exception>

#include "platform/clock.h"
#include "shell/core/maker_info.h"

namespace lks::shell {

namespace {

constexpr const char* kSeparator = "------------------";

}  // namespace

std::vector<std::string> UninstallFeedbackBody(const FeedbackAnswers& answers) {
    // With only tooHard ticked and the single line "price", the body has five lines: "~", hyphens,
    // the reason, hyphens, "price".
    std::vector<std::string> body = {"~", kSeparator};
    if (answers.tooHard) body.emplace_back("\"Too hard\" checked");
    if (answers.foundBetter) body.emplace_back("\"I found a better program\" checked");
    if (answers.notWanted) body.emplace_back("\" It's not what I'm looking for\" checked");
    body.emplace_back(kSeparator);
    body.insert(body.end(), answers.other.begin(), answers.other.end());
    return body;
}

UninstallFeedbackMail::UninstallFeedbackMail()
    : recipient(kSupportEmail), relay_(network_, platform::TheSystemClock()) {
    // Without at least one entry available_ stays false and Send does nothing, which is what makes
    // front() valid there.
    if (dialUp_.ListEntries() && !dialUp_.Entries().empty()) {
        available_ = true;
        connectedAtStart_ = dialUp_.Connected();
    }
    relay_.SetConnections(1);
    relay_.SetTimeOut(30);
    relay_.charSet = "iso-8859-1";
    relay_.ContentType = mail::TContentType::ctPlainText;
    // The null sender: nothing is to come back to a user who is leaving.
    relay_.From = "User Installed <>";
    relay_.HeaderFrom = "User Installed <>";
    // Remembers the outcome until OnFinished, which reports success only if the run was not
    // aborted and the error was 0.
    relay_.OnEMailProcessed = [this](int, int error) { accepted_ = error == 0; };
    relay_.OnGetData = [this](int, std::string& headerTo, std::string&,
                              std::vector<std::string>& body) {
        headerTo = recipient;
        body = body_;
    };
    relay_.OnFinished = [this](bool aborted) { Finished(!aborted && accepted_); };
}

void UninstallFeedbackMail::Send(std::vector<std::string> body,
                                 const std::function<void(const std::string&)>& status,
                                 std::function<void(bool sent)> finished) {
    // Leaves without calling `finished`; a send already running keeps its own callback.
    if (!available_ || relay_.Busy()) return;
    finished_ = std::move(finished);
    if (!dialUp_.Connected()) {
        dialUp_.SetEntry(dialUp_.Entries().front());
        if (dialUp_.Dial() != 0) {
            Finished(false);
            return;
        }
    }
    // Both must be set before Start, since the relay's callbacks read body_ and write accepted_.
    body_ = std::move(body);
    accepted_ = false;
    try {
        relay_.SetSubject("Uninstall Larkspur");
        relay_.SetRecipients({recipient});
        if (status) status("Sending...");
        relay_.Start();
    } catch (const std::exception&) {
        Finished(false);
    }
}

void UninstallFeedbackMail::Finished(bool sent) {
    // A connection that was up when this object was made is left up.
    if (!connectedAtStart_ && dialUp_.DialedHere()) dialUp_.HangUp();
    // Emptying finished_ before the call ensures one report per send and lets the callback start
    // another.
    if (auto done = std::exchange(finished_, {})) done(sent);
}

}  // namespace lks::shell
