/*
 * Runs one mailing over several delivery connections that share a single run record. Start copies
 * the settings and callbacks into run_, creates the connections and sets them going; from there
 * they pull recipients by themselves, while the relay watches for silence and counts endings in
 * live_. When the last connection has ended, a short timer leads to CompletionTick, which drops
 * the connections and calls OnFinished. The setters here refuse changes while busy_ is set.
 */
#include "mail/smtp_relay_server.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mail/mime.h"

namespace lks::mail {

namespace {

// OnFinished is called from a timer, so it does not run inside Start, Abort or the callback that
// ended the last connection.
constexpr std::chrono::milliseconds kCompletionDelay{100};

}  // namespace

std::vector<std::string> SplitAtBlanks(std::string_view text) {
    std::vector<std::string> entries;
    std::istringstream in{std::string(text)};
    for (std::string entry; in >> entry;) entries.push_back(entry);
    return entries;
}

// Takes a line only when nameserver is its first word and a second word follows; further words are
// ignored. A readable file without such lines gives an empty list, which differs from nullopt.
std::optional<std::vector<std::string>> ReadResolvConfServers(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<std::string> servers;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword, address;
        if (words >> keyword >> address && keyword == "nameserver") servers.push_back(address);
    }
    return servers;
}

std::vector<std::string> ReadResolvConf(const std::string& path) {
    return ReadResolvConfServers(path).value_or(std::vector<std::string>{});
}

TSmtpRelayServer::TSmtpRelayServer(platform::Network& network, const platform::Clock& clock)
    : network_(network), clock_(clock) {
    watchdog_ = network_.NewTimer([this] { WatchdogTick(); });
    completion_ = network_.NewTimer([this] { CompletionTick(); });
}

TSmtpRelayServer::~TSmtpRelayServer() {
    // Connections report to this relay: end them silently first.
    run_.on_processed = nullptr;
    run_.on_get_data = nullptr;
    connections_list_.clear();
}

void TSmtpRelayServer::CheckIdle() const {
    if (busy_) throw TSmtpRelayServerException("Component is busy");
}

void TSmtpRelayServer::SetConnections(int connections) {
    CheckIdle();
    connections_ = connections < 1 ? 1 : connections;
}

void TSmtpRelayServer::SetTimeOut(int seconds) {
    CheckIdle();
    // Zero or less selects the default, not the nearest allowed value: 0 gives 60, 1 stays 1.
    time_out_ = seconds < 1 ? 60 : seconds;
}

void TSmtpRelayServer::SetSubject(const std::string& subject) {
    CheckIdle();
    subject_ = subject;
}

void TSmtpRelayServer::SetDns(const std::string& servers) {
    CheckIdle();
    dns_ = TrimBlanks(servers);
}

void TSmtpRelayServer::SetBody(const std::vector<std::string>& body) {
    CheckIdle();
    body_ = body;
}

void TSmtpRelayServer::SetRecipients(const std::vector<std::string>& recipients) {
    CheckIdle();
    recipients_ = recipients;
}

void TSmtpRelayServer::SetAttachments(const std::vector<std::string>& paths) {
    CheckIdle();
    attachments_ = paths;
}

// The list returned is never empty; the connections index it and take a remainder by its size.
std::vector<std::string> TSmtpRelayServer::LoadDnsServerList() const {
    std::vector<std::string> servers =
        dns_.empty() ? ReadResolvConf(ResolvConfPath) : SplitAtBlanks(dns_);
    if (servers.empty()) throw TSmtpRelayServerException("No DNS SERVER Available");
    return servers;
}

void TSmtpRelayServer::Start() {
    CheckIdle();
    if (From.empty()) throw TSmtpRelayServerException("FROM property is empty");
    busy_ = true;
    aborted_ = false;
    live_ = 0;
    try {
        // Connections keep a reference to run_, so it is filled before the first one is created.
        run_ = DeliveryRun{};
        run_.dns_servers = LoadDnsServerList();
        std::vector<std::string> files;
        AppendAttachmentPaths(attachments_, files);
        run_.recipients = recipients_;
        run_.body = body_;
        run_.dns_port = DnsPort;
        run_.smtp_port = SmtpPort;
        run_.on_get_data = OnGetData;
        run_.on_processed = OnEMailProcessed;
        connections_list_.clear();
        watchdog_->Start(std::chrono::seconds(time_out_));

        // No more connections than recipients: 5 allowed and 3 recipients gives 3.
        const std::size_t count = std::min<std::size_t>(connections_, recipients_.size());
        if (count == 0) {
            // Nothing to send: the run is over at once.
            busy_ = false;
            completion_->Start(kCompletionDelay);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            auto connection = std::make_unique<TSmtpThread>(
                run_, network_, clock_, [this](TSmtpThread& ended) { ConnectionEnded(ended); });
            connection->Subject = subject_;
            connection->ContentType = ContentType == TContentType::ctHTML
                                          ? TSmtpContentType::smtpHTML
                                          : TSmtpContentType::smtpPlainText;
            // With 3 servers the limit is 2 further tries, so each server gets one turn per
            // question.
            connection->DnsRetryLimit = static_cast<int>(run_.dns_servers.size()) - 1;
            TSmtpCli& client = connection->Client();
            client.SignOn = Signon;
            client.FromName = From;
            client.HdrFrom = HeaderFrom;
            client.CharSet = charSet;
            client.SetEmailFiles(files);
            // Counted before NextRecipient, which can end the connection at once, for example when
            // its addresses are all malformed; ConnectionEnded then lowers live_ inside this loop.
            ++live_;
            TSmtpThread& started = *connection;
            connections_list_.push_back(std::move(connection));
            started.NextRecipient();
        }
    } catch (...) {
        // Connections already started go on after a later one fails, so the run is called off only
        // when none is live.
        if (live_ == 0) {
            busy_ = false;
            watchdog_->Stop();
        }
        throw;
    }
}

// aborted_ is set first so that CompletionTick passes true to OnFinished. Connections still live
// report a recipient that has no result yet as aborted, then end through ConnectionEnded.
void TSmtpRelayServer::Abort() {
    aborted_ = true;
    for (std::size_t i = 0; i < connections_list_.size(); ++i) {
        if (connections_list_[i] && !connections_list_[i]->Ended())
            connections_list_[i]->WatchdogTick(true);
    }
    busy_ = false;
}

void TSmtpRelayServer::WatchdogTick() {
    const auto now = clock_.MonotonicTicks();
    // The null check matters because a tick can end a connection, and ConnectionEnded then empties
    // its slot during this loop.
    for (std::size_t i = 0; i < connections_list_.size(); ++i) {
        TSmtpThread* connection = connections_list_[i].get();
        if (connection == nullptr || connection->Ended()) continue;
        // Strictly longer: with a limit of 60, exactly 60 seconds of silence is still allowed.
        if (now - connection->LastActivity() > std::chrono::seconds(time_out_))
            connection->WatchdogTick(false);
    }
}

void TSmtpRelayServer::ConnectionEnded(TSmtpThread& connection) {
    // The slot is emptied, not erased, so loops over the list that are under way keep their
    // indices.
    for (auto& slot : connections_list_) {
        if (slot.get() != &connection) continue;
        // The connection is still on the stack: free it once this event has returned.
        std::shared_ptr<TSmtpThread> ended(slot.release());
        network_.Post([ended] {});
        break;
    }
    if (--live_ == 0) {
        busy_ = false;
        completion_->Start(kCompletionDelay);
    }
}

// OnFinished comes last because its handler may start a new run, whose watchdog and connections
// would otherwise be stopped and dropped here.
void TSmtpRelayServer::CompletionTick() {
    completion_->Stop();
    watchdog_->Stop();
    connections_list_.clear();
    if (OnFinished) OnFinished(aborted_);
}

}  // namespace lks::mail
