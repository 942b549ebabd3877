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

enum class TContentTypeKind { ctHTML, ctPlainText, ctMultiPart };
// Manual stops each conversation once MAIL FROM is accepted; ValidateMail after RCPT TO.
enum class TServerAction { Manual, SendMail, ValidateMail };
enum class TSendStyle { Progressive, Selective };
enum class THostType { htInternal, htExternal };
enum class TAuthType { atAuthNone, atAuthPlain, atAuthLogin, atAuthCramMD5 };
enum class TPriorityType { ptHigh, ptNormal, ptLow };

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

// The DNS servers this machine is configured to use, in their configured order, from the
// "nameserver" lines of the resolver configuration. When it cannot be read the list holds
// one line instead: the system's text for the error.
void GetDnsServers(std::vector<std::string>& list,
                   const std::string& resolver_configuration = "/etc/resolv.conf");

// DNS server n (from 1) of GetDnsServers' list; empty when there is none or the
// configuration cannot be read.
std::string DnsServer(int n, const std::string& resolver_configuration = "/etc/resolv.conf");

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
    // The X-Mailer header of each message; none when empty.
    std::string XMailer;
    // The Content-Type of a body built as MIME parts by the caller (ctMultiPart).
    std::string MultiPartHeader;
    bool RequestReadReceipt = false;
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
    // Kept for callers that set it; sending does not use it.
    void SetHtmlGraphicFiles(const std::vector<std::string>& paths);
    const std::vector<std::string>& HtmlGraphicFiles() const { return html_graphic_files_; }
    void SetContentType(TContentTypeKind type);
    void SetServerAction(TServerAction action);
    void SetSendStyle(TSendStyle style);
    void SetHostType(THostType type);
    THostType HostType() const { return host_type_; }
    void SetAuthType(TAuthType type);
    void SetPriority(TPriorityType priority);
    TPriorityType Priority() const { return priority_; }

    bool Busy() const { return busy_; }

    std::function<void(int mail_index, const std::string& recipient, int error, int mx_index,
                       int rc_index)>
        OnEMailProcessed;
    std::function<void(bool aborted)> OnFinished;
    std::function<void(int mail_index, std::string& header_to, std::string& subject,
                       std::vector<std::string>& body)>
        OnPrepareData;
    std::function<void(int mail_index, std::string_view text)> OnDisplayMsg;
    // Notices after OnEMailProcessed reports -110, -120, -130, -140 and -150.
    std::function<void(int mail_index)> OnEmailConnected;
    std::function<void(int mail_index)> OnEmailMailFrom;
    std::function<void(int mail_index)> OnEMailValid;
    std::function<void(int mail_index)> OnEmailSent;
    std::function<void(int mail_index)> OnEmailQuit;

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
    std::vector<std::string> html_graphic_files_;
    TPriorityType priority_ = TPriorityType::ptNormal;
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
