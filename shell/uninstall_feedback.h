#pragma once

// The uninstall wizard's feedback: why the user is removing Larkspur, mailed to the maker
// straight to its mail exchanger over the machine's network connection, bringing a connection
// up first when none is, and taking it down again afterwards.

#include <functional>
#include <string>
#include <vector>

#include "mail/forms/dial_up.h"
#include "mail/smtp_relay_server.h"
#include "platform/qt/qt_network.h"

namespace lks::shell {

struct FeedbackAnswers {
    bool tooHard = false;
    bool foundBetter = false;
    bool notWanted = false;
    // The lines of "Other:  I would have bought if...".
    std::vector<std::string> other;
};

// "~", a line of 18 hyphens, a line for each reason ticked, the hyphens again, then the
// user's own lines.
std::vector<std::string> UninstallFeedbackBody(const FeedbackAnswers& answers);

class UninstallFeedbackMail {
  public:
    // Lists the machine's connections and notes whether one is up already.
    UninstallFeedbackMail();

    // Whether a connection to send over is known.
    bool Available() const { return available_; }

    // Brings the first connection up unless one is up, then sends body to `recipient`.
    // status() tells each step ("Sending..."); finished(true) follows once the maker's mail
    // exchanger accepted the message, finished(false) any failure, with nothing said.
    void Send(std::vector<std::string> body, const std::function<void(const std::string&)>& status,
              std::function<void(bool sent)> finished);

    mail::TSmtpRelayServer& Relay() { return relay_; }
    // The maker's feedback address.
    std::string recipient;

  private:
    void Finished(bool sent);

    mail::TDialUp dialUp_;
    platform::QtNetwork network_{{}, platform::ProxyRoute::Direct};
    mail::TSmtpRelayServer relay_;
    bool available_ = false;
    bool connectedAtStart_ = false;
    bool accepted_ = false;
    std::vector<std::string> body_;
    std::function<void(bool)> finished_;
};

}  // namespace lks::shell
