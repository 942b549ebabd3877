#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mail/smtp_thread.h"
#include "platform/clock.h"
#include "platform/network.h"

namespace lks::mail {

class TSmtpRelayServerException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TContentType { ctHTML, ctPlainText };

// Sends one message to each address of a recipient list straight to the mail exchanger of
// the recipient's domain, over up to Connections delivery connections side by side.
// OnGetData personalises each message, OnEMailProcessed reports each recipient's result
// exactly once, and OnFinished follows the end of the run. A watchdog cuts off silent
// servers.
class TSmtpRelayServer {
  public:
    TSmtpRelayServer(platform::Network& network, const platform::Clock& clock);
    ~TSmtpRelayServer();
    TSmtpRelayServer(const TSmtpRelayServer&) = delete;
    TSmtpRelayServer& operator=(const TSmtpRelayServer&) = delete;

    // Plain settings.
    std::string Signon;
    std::string From;
    std::string HeaderFrom;
    std::string charSet = "iso-8859-1";
    TContentType ContentType = TContentType::ctPlainText;
    // The port mail exchangers are reached on, and the DNS servers' port.
    std::uint16_t SmtpPort = 25;
    std::uint16_t DnsPort = 53;
    // Where the system's DNS servers are read from when Dns is empty.
    std::string ResolvConfPath = "/etc/resolv.conf";

    // Settings refused during a run with "Component is busy".
    void SetConnections(int connections);
    int Connections() const { return connections_; }
    void SetTimeOut(int seconds);
    int TimeOut() const { return time_out_; }
    void SetSubject(const std::string& subject);
    const std::string& Subject() const { return subject_; }
    void SetDns(const std::string& servers);
    const std::string& Dns() const { return dns_; }
    void SetBody(const std::vector<std::string>& body);
    const std::vector<std::string>& Body() const { return body_; }
    void SetRecipients(const std::vector<std::string>& recipients);
    const std::vector<std::string>& Recipients() const { return recipients_; }
    void SetAttachments(const std::vector<std::string>& paths);
    const std::vector<std::string>& Attachments() const { return attachments_; }

    bool Busy() const { return busy_; }

    std::function<void(int recipient_index, std::string& header_to, std::string& subject,
                       std::vector<std::string>& body)>
        OnGetData;
    std::function<void(int recipient_index, int error)> OnEMailProcessed;
    std::function<void(bool aborted)> OnFinished;

    void Start();
    void Abort();

  private:
    void CheckIdle() const;
    std::vector<std::string> LoadDnsServerList() const;
    void WatchdogTick();
    void ConnectionEnded(TSmtpThread& connection);
    void CompletionTick();

    platform::Network& network_;
    const platform::Clock& clock_;
    int connections_ = 1;
    int time_out_ = 60;
    std::string subject_;
    std::string dns_;
    std::vector<std::string> body_;
    std::vector<std::string> recipients_;
    std::vector<std::string> attachments_;

    bool busy_ = false;
    bool aborted_ = false;
    DeliveryRun run_;
    std::vector<std::unique_ptr<TSmtpThread>> connections_list_;
    int live_ = 0;
    std::unique_ptr<platform::Timer> watchdog_;
    std::unique_ptr<platform::Timer> completion_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The name servers of a resolv.conf file, in order; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadResolvConfServers(const std::string& path);
// The same, with none when it cannot be read.
std::vector<std::string> ReadResolvConf(const std::string& path);

// Entries of text separated by runs of blanks.
std::vector<std::string> SplitAtBlanks(std::string_view text);

}  // namespace lks::mail
