#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mail/dns_query.h"
#include "mail/smtp_client.h"
#include "platform/clock.h"
#include "platform/network.h"

namespace lks::mail {

// Result codes of one recipient besides 0 (delivered) and the positive SMTP reply codes
// or socket error numbers.
namespace delivery_result {
inline constexpr int kNoMailHost = -1;
inline constexpr int kTimeOut = -2;
inline constexpr int kOpenSessionFailed = -3;
inline constexpr int kRcptToFailed = -4;
inline constexpr int kMailFromFailed = -5;
inline constexpr int kQuitFailed = -6;
inline constexpr int kDataFailed = -7;
inline constexpr int kAborted = -8;
inline constexpr int kNoDnsServer = -9;
}  // namespace delivery_result

// What the connections of one run share; the relay owns it.
struct DeliveryRun {
    std::vector<std::string> recipients;
    std::vector<std::string> body;
    std::vector<std::string> dns_servers;
    std::uint16_t dns_port = 53;
    std::uint16_t smtp_port = 25;
    std::size_t next_recipient = 0;
    std::function<void(int index, std::string& header_to, std::string& subject,
                       std::vector<std::string>& body)>
        on_get_data;
    std::function<void(int index, int error)> on_processed;
};

// Longest body line sent as one line; longer ones are broken into lines of this many characters.
inline constexpr std::size_t kMaxBodyLineChars = 1021;

// Body lines of more than kMaxBodyLineChars characters (not bytes) broken into lines of that
// length, every line break kept.
std::vector<std::string> SplitLongLines(const std::vector<std::string>& body);

// One delivery connection: takes recipients one at a time from the shared run, asks the
// DNS servers for the domain's mail exchangers, tries them in preference order and hands the
// message over, and reports exactly one result for each recipient it took.
class TSmtpThread {
  public:
    TSmtpThread(DeliveryRun& run, platform::Network& network, const platform::Clock& clock,
                std::function<void(TSmtpThread&)> on_ended);
    TSmtpThread(const TSmtpThread&) = delete;
    TSmtpThread& operator=(const TSmtpThread&) = delete;

    std::string Subject;
    TSmtpContentType ContentType = TSmtpContentType::smtpPlainText;
    // The number of further DNS servers tried after the first one stays silent.
    int DnsRetryLimit = 0;

    // The client, for its sender settings.
    TSmtpCli& Client() { return client_; }

    // Takes the next recipient, or ends the connection when none is left.
    void NextRecipient();
    // A time-out of the current step, or (abort) the end of the run.
    void WatchdogTick(bool abort);

    bool Ended() const { return phase_ == Phase::Ended; }
    platform::Clock::Ticks LastActivity() const { return last_activity_; }

  private:
    enum class Phase { Idle, Dns, Smtp, Quitting, WaitingClose, Ended };

    bool TakeRecipient();
    void StartDns(const std::string& name, std::uint16_t type);
    void SendQuestion();
    void OnDnsDone(int error);
    void MxAnswer(const DnsReply& reply);
    void AddressAnswer(const DnsReply& reply);
    void ConnectToHost();
    void TryNextHost(int error);
    void OnSmtpDone(TSmtpRequest request, int error);
    // Starts the next SMTP step; one that cannot start ends the recipient with failure.
    void StartStep(void (TSmtpCli::*step)(), int failure);
    void OnSessionClosed();
    void Finish(int error);
    void Report(int error);
    void End();
    void Touch();

    DeliveryRun& run_;
    const platform::Clock& clock_;
    std::function<void(TSmtpThread&)> on_ended_;
    TSmtpCli client_;
    TDnsQuery dns_;

    Phase phase_ = Phase::Idle;
    platform::Clock::Ticks last_activity_;
    int recipient_index_ = -1;
    bool reported_ = true;
    std::string address_;
    std::string domain_;
    std::vector<std::string> body_;
    std::vector<std::string> hosts_;  // mail exchangers in preference order
    std::size_t host_index_ = 0;
    int host_error_ = 0;
    std::string question_name_;
    std::uint16_t question_type_ = 0;
    std::size_t dns_index_ = 0;
    int dns_attempts_ = 0;
};

}  // namespace lks::mail
