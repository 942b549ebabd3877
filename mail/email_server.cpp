/*
 * Runs a batch of e-mails to a recipient list over several parallel SMTP conversations, driven by
 * callbacks from the network, DNS and SMTP clients. Send checks the settings, builds the
 * connections and starts each one; they draw recipients from one shared cursor and keep their own
 * message state. A message passes from the MX query and host lookup, or straight from a fixed
 * host, through the SMTP steps, each completion starting the next step. Each stage and failure is
 * reported through the server's handlers. A connection with nothing left to do is removed from the
 * live list, and the last removal ends the run.
 */
#include "mail/email_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "mail/dns_query.h"
#include "mail/mime.h"
#include "mail/smtp_client.h"
#include "mail/smtp_relay_server.h"
#include "mail/smtp_thread.h"

namespace lks::mail {

// A code missing from the table gives an empty string, so a caller can tell an unknown code from a
// known one.
std::string CodeText(int code) {
    static const std::map<int, std::string> kTexts = {
        {421, "Too many concurrent SMTP connections from one IP address"},
        {426, "SMTP Aborted"},
        {500, "Invalid Email Address"},
        {501, "Syntax error (or Invalid Address)"},
        {502, "Command Not Implemented"},
        {503, "Bad sequence of commands"},
        {504, "Command parameter not implemented"},
        {550, "MailBox Unavailable"},
        {551, "User Not Local"},
        {552, "Mailbox FULL!"},
        {553, "Account Deactivated"},
        {554, "Transaction Failed"},
        {602, "Timeout"},
        {603, "OPEN Command Failed"},
        {604, "RCPT Command Failed"},
        {605, "MAILFROM Command Failed"},
        {606, "QUIT Command Failed"},
        {607, "DATA Command Failed"},
        {608, "User Aborted"},
        {609, "Dns Server Not Responding"},
        {610, "CONNECT Command Failed"},
        {611, "HELO Command Failed"},
        {615, "Email Address Error"},
        {10004, "Invalid Reference(SMTP Error)"},
        {10005, "Need a \"Host\" for use in the \"SMTP_Send\" command"},
        {10006, "Need a \"From\" for use in the \"SMTP_Send\" command"},
        {10007, "Need a recipient for use in the \"SMTP_Send\" command"},
        {10008, "Already logged in"},
        {10040, "Bad sequence of commands"},
        {10041, "Command parameter not implemented"},
        {10042, "Requested action not taken: Mailbox unavailable"},
        {10043, "User not local"},
        {10044, "Mailbox FULL!"},
        {10045, "Mailbox name not allowed"},
        {10046, "Transaction Failed"},
        {10060, "Connection attempt timed out"},
        {10061, "Connection attempt was forcefully rejected"},
        {11001, "Sender address INVALID"},
        {-612, "MxRetry Complete"},
        {-613, "RCRetry Complete"},
    };
    const auto found = kTexts.find(code);
    return found == kTexts.end() ? std::string() : found->second;
}

// When the configuration can't be read, the list holds one line with the system's error text
// instead of an address, so a caller must not use the entries as servers unchecked.
void GetDnsServers(std::vector<std::string>& list, const std::string& resolver_configuration) {
    auto servers = ReadResolvConfServers(resolver_configuration);
    if (servers)
        list = std::move(*servers);
    else
        list.assign(1, std::strerror(errno));
}

// n counts from 1: with two servers configured, 2 gives list[1], while 0 or 3 gives an empty
// string.
std::string DnsServer(int n, const std::string& resolver_configuration) {
    // An error text is never taken for a server's address.
    const std::vector<std::string> list = ReadResolvConf(resolver_configuration);
    return n >= 1 && static_cast<std::size_t>(n) <= list.size() ? list[n - 1] : std::string();
}

// One conversation: takes recipients from the server's shared cursor, finds the mail
// exchangers, talks SMTP and reports each recipient's codes.
class TEmailServer::Connection {
  public:
    // The settings copied here stay fixed for the whole run, because connections are built once
    // per Send. Subject, body and recipient are set per message in StartNext instead.
    explicit Connection(TEmailServer& server)
        : server_(server), client_(server.network_, server.clock_), dns_(server.network_) {
        client_.Port = server.Port;
        client_.SignOn = server.Signon;
        client_.FromName = server.From;
        client_.HdrFrom = server.HeaderFrom;
        client_.CharSet = server.CharSet;
        client_.RequireTls = server.RequireTls;
        client_.Username = server.Username;
        client_.Password = server.Password;
        client_.AuthType = AuthOf(server.auth_type_);
        client_.XMailer = server.XMailer;
        client_.MultiPartHeader = server.MultiPartHeader;
        client_.RRR = server.RequestReadReceipt;
        client_.HdrPriority = PriorityOf(server.priority_);
        client_.SetContentType(ContentTypeOf(server.content_type_));
        client_.SetEmailFiles(server.attachments_);
        client_.OnRequestDone = [this](TSmtpRequest request, int error) {
            OnSmtpDone(request, error);
        };
        client_.OnResponse = [this](std::string_view line) { Display(line); };
        // Body lines are asked for by a number starting at 1; false past the last line tells the
        // client that the text has ended.
        client_.OnGetData = [this](int n, std::string& line) {
            if (n < 1 || static_cast<std::size_t>(n) > body_.size()) return false;
            line = body_[n - 1];
            return true;
        };
        dns_.Port = server.DnsPort;
        dns_.OnRequestDone = [this](int error) { OnDns(error); };
    }

    // Takes the next recipient and starts its delivery, or ends the connection when none is left.
    // It is called by Send for the first message and by Next for later ones.
    void StartNext() {
        if (server_.aborted_ || ended_) return;
        // In Selective style a connection handles one recipient only. With 3 connections and 5
        // recipients, the first three are taken and each connection then ends.
        if (server_.send_style_ == TSendStyle::Selective && took_one_) return End();
        for (;;) {
            // The cursor belongs to the server, so taking and advancing it in one step gives each
            // recipient to exactly one connection.
            const std::size_t index = server_.next_recipient_++;
            if (index >= server_.recipients_.size()) return End();
            took_one_ = true;
            index_ = static_cast<int>(index);
            recipient_ = std::string(TrimBlanks(server_.recipients_[index]));
            open_ = true;
            mx_index_ = 0;
            // The time-out counts from here and covers the whole message, DNS lookups and all
            // tried hosts included; moving on to another host doesn't restart it.
            started_ = server_.clock_.MonotonicTicks();
            const std::size_t at = recipient_.find('@');
            domain_ = at == std::string::npos ? std::string() : recipient_.substr(at + 1);
            if (domain_.empty()) {
                // No domain to deliver to: an address error, and on to the next one.
                Report(email_code::kAddressError);
                open_ = false;
                if (server_.send_style_ == TSendStyle::Selective) return End();
                continue;
            }
            break;
        }
        // The body is copied afresh for each message, since the handler below may rewrite it and
        // one recipient's text must not reach the next.
        body_ = server_.body_;
        std::string header_to = recipient_;
        std::string subject = server_.subject_;
        // The handler can change the To header, subject and body, but not the delivery address:
        // ConnectTo passes recipient_ to the client whatever header_to has become.
        if (server_.OnPrepareData) server_.OnPrepareData(index_, header_to, subject, body_);
        // Splitting comes after the handler so that lines it lengthened or added are split too.
        body_ = SplitLongLines(body_);
        client_.HdrTo = header_to;
        client_.HdrSubject = subject;
        if (server_.host_type_ == THostType::htExternal) {
            hosts_ = {server_.Host};
            host_index_ = 0;
            ConnectToHost();
            return;
        }
        try {
            // Only the first listed server is queried. In internal mode Send has already refused
            // an empty list, so front() has an element.
            dns_.Addr = server_.dns_servers_.front();
            dns_.QueryMx(domain_);
        } catch (const std::exception&) {
            Fail(email_code::kDnsFailed);
        }
    }

    // A message that has run longer than the time-out ends with 602.
    void Tick(platform::Clock::Ticks now) {
        // The comparison is strict and runs at each watchdog tick, so with a time-out of 60 the
        // message fails at the first tick after more than 60 seconds.
        if (open_ && now - started_ > std::chrono::seconds(server_.time_out_))
            Fail(email_code::kTimeout);
    }

    // Stops the conversation at once, without posting its own removal, because TEmailServer::Abort
    // clears the live list itself. A message still in progress is reported as aborted; an idle
    // connection reports nothing.
    void AbortRun() {
        ended_ = true;
        dns_.Cancel();
        // The handler is dropped before the client is aborted, so that no completion from the
        // abort can start another step.
        client_.OnRequestDone = nullptr;
        client_.Abort();
        if (open_) Report(email_code::kAborted);
        open_ = false;
    }

  private:
    // This and the two mappings below translate the server's settings into the client's
    // enumerations; a value without its own case falls back to plain text, normal priority or no
    // authentication.
    static TSmtpContentType ContentTypeOf(TContentTypeKind type) {
        switch (type) {
            case TContentTypeKind::ctHTML:
                return TSmtpContentType::smtpHTML;
            case TContentTypeKind::ctMultiPart:
                return TSmtpContentType::smtpMultiPart;
            default:
                return TSmtpContentType::smtpPlainText;
        }
    }

    static TSmtpPriority PriorityOf(TPriorityType priority) {
        switch (priority) {
            case TPriorityType::ptHigh:
                return TSmtpPriority::smtpPriorityHigh;
            case TPriorityType::ptLow:
                return TSmtpPriority::smtpPriorityLow;
            default:
                return TSmtpPriority::smtpPriorityNormal;
        }
    }

    static TSmtpAuthType AuthOf(TAuthType type) {
        switch (type) {
            case TAuthType::atAuthPlain:
                return TSmtpAuthType::smtpAuthPlain;
            case TAuthType::atAuthLogin:
                return TSmtpAuthType::smtpAuthLogin;
            case TAuthType::atAuthCramMD5:
                return TSmtpAuthType::smtpAuthCramMD5;
            default:
                return TSmtpAuthType::smtpAuthNone;
        }
    }

    // Receives the answers to both kinds of query, the MX query for the domain and the address
    // query for one host; resolving_host_ tells which is outstanding.
    void OnDns(int error) {
        if (!open_) return;
        // A reply that did arrive but carries a nonzero response code counts as a failed query, so
        // it isn't mistaken for a domain without MX records.
        if (error == 0 && dns_.Reply().response_code != 0) error = email_code::kDnsFailed;
        if (resolving_host_) {
            resolving_host_ = false;
            // A failed address lookup rules out this host only, so the error goes on to
            // OnHostAddress, which can try the next one, instead of failing the message.
            OnHostAddress(error);
            return;
        }
        if (error != 0) {
            // An unanswered or failed query never sends the mail to a guessed host.
            Fail(email_code::kDnsFailed);
            return;
        }
        std::vector<DnsRecord> exchangers;
        for (const DnsRecord& record : dns_.Reply().answers) {
            if (record.type == dns_type::kMx) exchangers.push_back(record);
        }
        // The lowest preference comes first, and the stable sort keeps equal ones in reply order:
        // 20, 10, 10 becomes the two tens as they arrived, then 20.
        std::stable_sort(
            exchangers.begin(), exchangers.end(),
            [](const DnsRecord& a, const DnsRecord& b) { return a.preference < b.preference; });
        hosts_.clear();
        for (const DnsRecord& record : exchangers) hosts_.emplace_back(TrimBlanks(record.host));
        if (hosts_.empty()) {
            // A successful reply without MX records means that the domain itself is the mail host,
            // as SMTP prescribes. The index -1 marks this case in the reports.
            hosts_ = {domain_};
            mx_index_ = -1;
        }
        host_index_ = 0;
        ConnectToHost();
    }

    // A mail exchanger's name is looked up at the run's DNS server too.
    void ConnectToHost() {
        // Drops what is left of the attempt at the previous host, since the same client object is
        // used again for the next.
        client_.Abort();
        const std::string& host = hosts_[host_index_];
        if (server_.host_type_ == THostType::htInternal && !IsDottedAddress(host)) {
            try {
                // Set before the query starts, so that OnDns takes its answer for a host address
                // and not for an MX list.
                resolving_host_ = true;
                dns_.Query(host, dns_type::kA);
            } catch (const std::exception&) {
                resolving_host_ = false;
                NextHostOrFail(email_code::kDnsFailed);
            }
            return;
        }
        // Reached for a fixed host or a numeric address, neither of which needs a lookup here. A
        // fixed host uses the configured TLS name, a numeric exchanger its own address.
        ConnectTo(host, server_.host_type_ == THostType::htExternal ? server_.TlsPeerName : host);
    }

    void OnHostAddress(int error) {
        std::string address;
        if (error == 0) {
            // The first address record is used and other records in the answer are passed over;
            // without one, the next exchanger gets its turn.
            for (const DnsRecord& record : dns_.Reply().answers) {
                if (record.type == dns_type::kA) {
                    address = record.host;
                    break;
                }
            }
        }
        if (address.empty()) return NextHostOrFail(email_code::kDnsFailed);
        ConnectTo(address, hosts_[host_index_]);
    }

    // With two hosts, a failure at index 0 moves both indexes to 1 and connects again; a failure
    // at index 1 finds no further host and fails the message with the last error.
    void NextHostOrFail(int error) {
        if (host_index_ + 1 < hosts_.size()) {
            ++host_index_;
            if (mx_index_ >= 0) mx_index_ = static_cast<int>(host_index_);
            ConnectToHost();
            return;
        }
        Fail(error);
    }

    static bool IsDottedAddress(const std::string& host) {
        return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
    }

    // The connection goes to the numeric address while the TLS name stays the host's name, because
    // certificates are normally issued for names.
    void ConnectTo(const std::string& address, const std::string& tls_name) {
        client_.Host = address;
        client_.TlsPeerName = tls_name;
        client_.SetRcptName({recipient_});
        Display("Action Connecting");
        Step(&TSmtpCli::Connect, email_code::kConnectFailed);
    }

    bool Auth() const { return server_.auth_type_ != TAuthType::atAuthNone; }

    // The message's state machine: each completed request reports its stage and starts the next
    // command, in the order connect, greeting, optional login, sender, recipient, data, quit.
    void OnSmtpDone(TSmtpRequest request, int error) {
        // A completion that arrives after the message was closed belongs to a finished attempt and
        // must not advance anything.
        if (!open_) return;
        if (error != 0) {
            // A mail exchanger that cannot be reached: the next in preference order.
            if (request == TSmtpRequest::Connect) return NextHostOrFail(error);
            Fail(error);
            return;
        }
        switch (request) {
            case TSmtpRequest::Connect:
                // Logging in is an extension of SMTP that servers announce in reply to EHLO, so
                // HELO is enough only without authentication.
                if (Auth())
                    Step(&TSmtpCli::Ehlo, email_code::kEhloFailed);
                else
                    Step(&TSmtpCli::Helo, email_code::kHeloFailed);
                break;
            case TSmtpRequest::Helo:
            case TSmtpRequest::Ehlo:
                Report(email_code::kConnected);
                if (Auth())
                    Step(&TSmtpCli::Auth, email_code::kEhloFailed);
                else
                    MailFrom();
                break;
            case TSmtpRequest::Auth:
                MailFrom();
                break;
            case TSmtpRequest::MailFrom:
                Report(email_code::kMailFromAccepted);
                // Manual ends the connection after the sender is accepted, even in Progressive
                // style, so this connection takes no further recipients.
                if (server_.server_action_ == TServerAction::Manual) {
                    // The conversation goes no further on its own.
                    open_ = false;
                    End();
                    break;
                }
                Display("Action RCPT : " + client_.HdrTo);
                Step(&TSmtpCli::RcptTo, email_code::kRcptFailed);
                break;
            case TSmtpRequest::RcptTo:
                Report(email_code::kRecipientValid);
                // With an action other than SendMail, the conversation stops at the accepted
                // recipient: the address is checked and no message is sent.
                if (server_.server_action_ == TServerAction::SendMail) {
                    Display("Action Sending Mail .......");
                    Step(&TSmtpCli::Data, email_code::kDataFailed);
                } else {
                    Quit();
                }
                break;
            case TSmtpRequest::Data:
                Report(email_code::kSent);
                mx_index_ = 0;
                Quit();
                break;
            case TSmtpRequest::Quit:
                Report(email_code::kQuit);
                // The message is closed before the client is aborted, so OnSmtpDone ignores a
                // completion caused by the abort; only then may the next recipient reuse the
                // client.
                open_ = false;
                client_.Abort();
                Next();
                break;
            default:
                break;
        }
    }

    void MailFrom() {
        Display("Action MailFrom : " + client_.HdrFrom);
        Step(&TSmtpCli::MailFrom, email_code::kMailFromFailed);
    }

    void Quit() {
        Display("Action Quit");
        Step(&TSmtpCli::Quit, email_code::kQuitFailed);
    }

    // Covers a command that can't even be started: its exception becomes the failure code given
    // for that step. Errors that occur later arrive in OnSmtpDone with the client's own code.
    void Step(void (TSmtpCli::*step)(), int failure) {
        try {
            (client_.*step)();
        } catch (const std::exception&) {
            Fail(failure);
        }
    }

    // Reports first, while the index, recipient and exchanger still describe this message, then
    // closes it before cancelling DNS and SMTP so that late answers are ignored. Next may already
    // start another recipient before this returns.
    void Fail(int code) {
        Report(code);
        open_ = false;
        resolving_host_ = false;
        dns_.Cancel();
        client_.Abort();
        Next();
    }

    void Next() {
        if (server_.send_style_ == TSendStyle::Progressive)
            StartNext();
        else
            End();
    }

    // Ends the connection once; ended_ makes repeated calls harmless. The removal is posted
    // because it destroys this object, whose methods are still on the call stack.
    void End() {
        if (ended_) return;
        ended_ = true;
        client_.Abort();
        // The weak reference lets the posted job notice that the server has been destroyed and do
        // nothing.
        std::weak_ptr<int> alive = server_.alive_;
        server_.network_.Post([this, alive, &server = server_] {
            if (!alive.expired()) server.ConnectionEnded(*this);
        });
    }

    // One recipient produces several reports: a delivered one passes through connected, sender
    // accepted, recipient valid, sent and quit. The general handler is called before the one for
    // the stage, and failure codes reach the general handler only.
    void Report(int code) {
        if (server_.OnEMailProcessed)
            server_.OnEMailProcessed(index_, recipient_, code, mx_index_, 0);
        const std::function<void(int)>* notice = nullptr;
        switch (code) {
            case email_code::kConnected:
                notice = &server_.OnEmailConnected;
                break;
            case email_code::kMailFromAccepted:
                notice = &server_.OnEmailMailFrom;
                break;
            case email_code::kRecipientValid:
                notice = &server_.OnEMailValid;
                break;
            case email_code::kSent:
                notice = &server_.OnEmailSent;
                break;
            case email_code::kQuit:
                notice = &server_.OnEmailQuit;
                break;
            default:
                break;
        }
        if (notice && *notice) (*notice)(index_);
    }

    void Display(std::string_view text) {
        // Indexes count from 0, so the first recipient's connect step shows as "[0] Action
        // Connecting".
        if (server_.OnDisplayMsg)
            server_.OnDisplayMsg(index_, "[" + std::to_string(index_) + "] " + std::string(text));
    }

    TEmailServer& server_;
    TSmtpCli client_;
    TDnsQuery dns_;
    int index_ = -1;
    std::string recipient_;
    std::string domain_;
    std::vector<std::string> body_;
    std::vector<std::string> hosts_;
    std::size_t host_index_ = 0;
    // The position in the sorted exchanger list, as given to OnEMailProcessed; -1 when the domain
    // itself is used as host.
    int mx_index_ = 0;
    platform::Clock::Ticks started_{};
    // True from taking a recipient until its message is finished; the time-out, DNS and SMTP
    // handlers act only while it is set.
    bool open_ = false;
    bool resolving_host_ = false;
    bool took_one_ = false;
    // Once set it stays set: the connection takes no more recipients and waits to be removed.
    bool ended_ = false;
};

TEmailServer::TEmailServer(platform::Network& network, const platform::Clock& clock)
    : network_(network), clock_(clock) {}

// Defined here because destroying the connections needs the complete Connection type, which only
// this source file has.
TEmailServer::~TEmailServer() = default;

// Guards the setters and Send. Running connections keep reading the server's recipients, body and
// modes, so these must not change during a run.
void TEmailServer::CheckIdle() const {
    if (busy_) throw TEmailServerException("Component is still busy");
}

void TEmailServer::SetConnections(int connections) {
    CheckIdle();
    // Zero or a negative number becomes 1, so a run with recipients has at least one connection to
    // serve them.
    connections_ = std::max(connections, 1);
}

void TEmailServer::SetTimeOut(int seconds) {
    CheckIdle();
    // Zero or a negative number selects 60 seconds and doesn't switch the time-out off.
    time_out_ = seconds <= 0 ? 60 : seconds;
}

void TEmailServer::SetSubject(const std::string& subject) {
    CheckIdle();
    subject_ = subject;
}

void TEmailServer::SetDns(const std::string& servers) {
    CheckIdle();
    dns_ = std::string(TrimBlanks(servers));
}

void TEmailServer::SetRecipients(const std::vector<std::string>& recipients) {
    CheckIdle();
    recipients_ = recipients;
}

void TEmailServer::SetBody(const std::vector<std::string>& body) {
    CheckIdle();
    body_ = body;
}

void TEmailServer::SetAttachments(const std::vector<std::string>& paths) {
    CheckIdle();
    attachments_ = paths;
}

void TEmailServer::SetHtmlGraphicFiles(const std::vector<std::string>& paths) {
    CheckIdle();
    html_graphic_files_ = paths;
}

void TEmailServer::SetPriority(TPriorityType priority) {
    CheckIdle();
    priority_ = priority;
}

void TEmailServer::SetContentType(TContentTypeKind type) {
    CheckIdle();
    content_type_ = type;
}

void TEmailServer::SetServerAction(TServerAction action) {
    CheckIdle();
    server_action_ = action;
}

void TEmailServer::SetSendStyle(TSendStyle style) {
    CheckIdle();
    send_style_ = style;
}

void TEmailServer::SetHostType(THostType type) {
    CheckIdle();
    host_type_ = type;
}

void TEmailServer::SetAuthType(TAuthType type) {
    CheckIdle();
    auth_type_ = type;
}

void TEmailServer::Send() {
    CheckIdle();
    if (From.empty()) throw TEmailServerException("The email FROM property is empty");
    if (host_type_ == THostType::htExternal && Host.empty())
        throw TEmailServerException("The HOST is empty! External HostType need a HOST name.");
    dns_servers_ = SplitAtBlanks(dns_);
    if (host_type_ == THostType::htInternal && dns_servers_.empty())
        throw TEmailServerException("No DNS SERVER Available");
    // There are never more connections than recipients: 3 connections for 2 recipients start only
    // 2.
    const std::size_t count = std::min(static_cast<std::size_t>(connections_), recipients_.size());
    // The connections are built in a local list before busy_ is set, so an exception from one of
    // them leaves the component idle and able to send again.
    std::vector<std::unique_ptr<Connection>> started;
    for (std::size_t i = 0; i < count; ++i) {
        started.push_back(std::make_unique<Connection>(*this));  // may raise "File not found"
    }
    busy_ = true;
    aborted_ = false;
    next_recipient_ = 0;
    live_ = std::move(started);
    // A run without recipients still ends in the normal way, with OnFinished called for a run that
    // wasn't aborted.
    if (live_.empty()) {
        FinishRun();
        return;
    }
    watchdog_ = network_.NewTimer([this] { WatchdogTick(); });
    watchdog_->Start(std::chrono::milliseconds(200));
    // The loop goes over a separate list of pointers, so it doesn't depend on live_ keeping its
    // shape while StartNext calls out to handlers.
    std::vector<Connection*> connections;
    connections.reserve(live_.size());
    for (const auto& connection : live_) connections.push_back(connection.get());
    for (Connection* connection : connections) connection->StartNext();
}

// Does nothing when idle. Each connection reports its open message before the list is cleared, so
// those reports come ahead of OnFinished.
void TEmailServer::Abort() {
    if (!busy_) return;
    aborted_ = true;
    for (const auto& connection : live_) connection->AbortRun();
    live_.clear();
    FinishRun();
}

void TEmailServer::WatchdogTick() {
    const auto now = clock_.MonotonicTicks();
    std::vector<Connection*> connections;
    connections.reserve(live_.size());
    for (const auto& connection : live_) connections.push_back(connection.get());
    for (Connection* connection : connections) connection->Tick(now);
}

// Erasing the entry destroys the connection, so the reference must not be used afterwards. The run
// ends when the last one is gone.
void TEmailServer::ConnectionEnded(Connection& connection) {
    const auto found = std::find_if(live_.begin(), live_.end(),
                                    [&](const auto& c) { return c.get() == &connection; });
    if (found == live_.end()) return;
    live_.erase(found);
    if (live_.empty() && busy_) FinishRun();
}

void TEmailServer::FinishRun() {
    // The component is idle before OnFinished is called, so the handler may change settings or
    // call Send again.
    busy_ = false;
    if (watchdog_) watchdog_->Stop();
    std::weak_ptr<int> alive = alive_;
    // The aborted flag is copied into the job, because a Send made before the job runs would reset
    // the member.
    network_.Post([this, alive, aborted = aborted_] {
        if (!alive.expired() && OnFinished) OnFinished(aborted);
    });
}

}  // namespace lks::mail
