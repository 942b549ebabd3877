#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/network.h"

namespace lks::mail {

class TEmailServerException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TContentTypeKind { ctHTML, ctPlainText };
enum class TServerAction { SendMail, ValidateMail };
enum class TSendStyle { Progressive, Selective };
enum class THostType { htInternal, htExternal };
enum class TAuthType { atAuthNone, atAuthPlain, atAuthLogin, atAuthCramMD5 };

// Codes of OnEMailProcessed besides the server's reply codes and socket error numbers.
namespace email_code {
inline constexpr int kConnected = -110;
inline constexpr int kMailFromAccepted = -120;
inline constexpr int kRecipientValid = -130;
inline constexpr int kSent = -140;
inline constexpr int kQuit = -150;
inline constexpr int kTimeout = 602;
inline constexpr int kRcptFailed = 604;
inline constexpr int kMailFromFailed = 605;
inline constexpr int kQuitFailed = 606;
inline constexpr int kDataFailed = 607;
inline constexpr int kAborted = 608;
inline constexpr int kDnsFailed = 609;
inline constexpr int kConnectFailed = 610;
inline constexpr int kHeloFailed = 611;
inline constexpr int kEhloFailed = 612;
inline constexpr int kAddressError = 615;
}  // namespace email_code

// The text of a result code; empty for a code without one.
std::string CodeText(int code);

// Sends one message to each recipient over up to Connections SMTP conversations at once,
// straight to each domain's mail exchangers (htInternal, tried in preference order) or
// through Host (htExternal, where a login may be asked for). Every recipient gets its
// progress codes and exactly one final result through OnEMailProcessed; OnFinished follows
// the end of the run. The recipient list is never changed.
class TEmailServer {
  public:
    TEmailServer(platform::Network& network, const platform::Clock& clock);
    ~TEmailServer();
    TEmailServer(const TEmailServer&) = delete;
    TEmailServer& operator=(const TEmailServer&) = delete;

    std::string Signon;
    std::string From;
    std::string HeaderFrom;
    std::string Username;
    std::string Password;
    std::string CharSet = "iso-8859-1";
    std::string Host;
    // The name Host's certificate is checked for; Host when empty.
    std::string TlsPeerName;
    std::uint16_t Port = 25;
    std::uint16_t DnsPort = 53;
    // Deliver only over encrypted sessions: a server without STARTTLS fails the greeting.
    bool RequireTls = false;

    // Settings refused during a run with "Component is still busy".
    void SetConnections(int connections);
    int Connections() const { return connections_; }
    void SetTimeOut(int seconds);
    int TimeOut() const { return time_out_; }
    void SetSubject(const std::string& subject);
    const std::string& Subject() const { return subject_; }
    void SetDns(const std::string& servers);
    const std::string& Dns() const { return dns_; }
    void SetRecipients(const std::vector<std::string>& recipients);
    const std::vector<std::string>& Recipients() const { return recipients_; }
    void SetBody(const std::vector<std::string>& body);
    const std::vector<std::string>& Body() const { return body_; }
    void SetAttachments(const std::vector<std::string>& paths);
    const std::vector<std::string>& Attachments() const { return attachments_; }
    void SetContentType(TContentTypeKind type);
    void SetServerAction(TServerAction action);
    void SetSendStyle(TSendStyle style);
    void SetHostType(THostType type);
    THostType HostType() const { return host_type_; }
    void SetAuthType(TAuthType type);

    bool Busy() const { return busy_; }

    std::function<void(int mail_index, const std::string& recipient, int error, int mx_index,
                       int rc_index)>
        OnEMailProcessed;
    std::function<void(bool aborted)> OnFinished;
    std::function<void(int mail_index, std::string& header_to, std::string& subject,
                       std::vector<std::string>& body)>
        OnPrepareData;
    std::function<void(int mail_index, std::string_view text)> OnDisplayMsg;
    std::function<void(int mail_index)> OnEmailSent;

    void Send();
    void Abort();

  private:
    class Connection;
    friend class Connection;

    void CheckIdle() const;
    void WatchdogTick();
    void ConnectionEnded(Connection& connection);
    void FinishRun();

    platform::Network& network_;
    const platform::Clock& clock_;
    int connections_ = 1;
    int time_out_ = 60;
    std::string subject_;
    std::string dns_;
    std::vector<std::string> recipients_;
    std::vector<std::string> body_;
    std::vector<std::string> attachments_;
    TContentTypeKind content_type_ = TContentTypeKind::ctPlainText;
    TServerAction server_action_ = TServerAction::SendMail;
    TSendStyle send_style_ = TSendStyle::Progressive;
    THostType host_type_ = THostType::htInternal;
    TAuthType auth_type_ = TAuthType::atAuthNone;

    bool busy_ = false;
    bool aborted_ = false;
    std::size_t next_recipient_ = 0;
    std::vector<std::string> dns_servers_;
    std::vector<std::unique_ptr<Connection>> live_;
    std::unique_ptr<platform::Timer> watchdog_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lks::mail
