/*
 * Delivers mail to one recipient after another as a state machine driven by DNS, SMTP and watchdog
 * callbacks; phase_ decides which of them still count. A recipient goes from an MX question
 * through an address question to an SMTP session of MailFrom, RcptTo, Data and Quit. A host that
 * cannot be resolved or connected to gives way to the next one, while a failure in a later step
 * ends the recipient. Results pass through Report, and NextRecipient then takes another index from
 * the shared run or ends the connection.
 */
#include "mail/smtp_thread.h"

#include <arpa/inet.h>

#include <algorithm>
#include "mail/mime.h"

namespace lks::mail {

namespace {

// The names that stand for `name` in a reply: itself and the targets of its CNAME chain.
std::vector<std::string> AliasChain(const DnsReply& reply, const std::string& name) {
    // Passes repeat until one adds nothing, so CNAME records may come in any order: with b to c
    // listed before a to b, the first pass adds b and the second adds c. A target already known is
    // not added, which stops loops. The limit of 16 is tested only between passes.
    std::vector<std::string> names = {name};
    for (bool grown = true; grown && names.size() < 16;) {
        grown = false;
        for (const DnsRecord& record : reply.answers) {
            if (record.type != dns_type::kCname) continue;
            const bool owner_known =
                std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return SameDnsName(n, record.name); });
            const bool target_known =
                std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return SameDnsName(n, record.host); });
            if (owner_known && !target_known) {
                names.push_back(record.host);
                grown = true;
            }
        }
    }
    return names;
}

bool OwnedBy(const DnsRecord& record, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return SameDnsName(n, record.name); });
}

bool IsIpv4Literal(const std::string& host) {
    // Accepts only four dotted decimal numbers; shortened forms count as names.
    in_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

}  // namespace

// Steps by whole UTF-8 sequences so that a break does not fall inside a character. A line of 1021
// characters stays whole, one of 1022 becomes 1021 and 1, and an empty line stays one empty line.
std::vector<std::string> SplitLongLines(const std::vector<std::string>& body) {
    std::vector<std::string> lines;
    lines.reserve(body.size());
    for (const std::string& line : body) {
        std::size_t start = 0;
        std::size_t chars = 0;
        for (std::size_t pos = 0; pos < line.size(); ++chars) {
            if (chars == kMaxBodyLineChars) {
                lines.push_back(line.substr(start, pos - start));
                start = pos;
                chars = 0;
            }
            // The cap keeps pos within the line when its last sequence is cut short.
            pos = std::min(line.size(),
                           pos + Utf8SequenceLength(static_cast<unsigned char>(line[pos])));
        }
        lines.push_back(line.substr(start));
    }
    return lines;
}

TSmtpThread::TSmtpThread(DeliveryRun& run, platform::Network& network, const platform::Clock& clock,
                         std::function<void(TSmtpThread&)> on_ended)
    : run_(run),
      clock_(clock),
      on_ended_(std::move(on_ended)),
      client_(network, clock),
      dns_(network) {
    last_activity_ = clock_.MonotonicTicks();
    client_.OnRequestDone = [this](TSmtpRequest request, int error) { OnSmtpDone(request, error); };
    // Line numbers start at 1; false tells the client that the body has no such line.
    client_.OnGetData = [this](int line_num, std::string& line) {
        if (line_num < 1 || static_cast<std::size_t>(line_num) > body_.size()) return false;
        line = body_[line_num - 1];
        return true;
    };
    // Replies and progress both count as activity, so a long transfer that keeps moving is not
    // timed out.
    client_.OnResponse = [this](std::string_view) { Touch(); };
    client_.OnProgress = [this] { Touch(); };
    client_.OnSessionClosed = [this] { OnSessionClosed(); };
    dns_.OnRequestDone = [this](int error) { OnDnsDone(error); };
}

void TSmtpThread::Touch() {
    last_activity_ = clock_.MonotonicTicks();
}

bool TSmtpThread::TakeRecipient() {
    if (run_.next_recipient >= run_.recipients.size()) return false;
    // The index comes from the cursor shared by the run's connections, so each recipient is taken
    // once.
    const std::size_t i = run_.next_recipient++;
    recipient_index_ = static_cast<int>(i);
    reported_ = false;
    address_ = run_.recipients[i];
    // A fresh copy for each recipient, so one handler call's edits do not reach the next message.
    body_ = run_.body;
    // The handler can change the To header only; the envelope recipient remains address_.
    std::string header_to = address_;
    std::string subject = Subject;
    if (run_.on_get_data) run_.on_get_data(recipient_index_, header_to, subject, body_);
    client_.HdrTo = header_to;
    client_.HdrSubject = subject;
    client_.SetContentType(ContentType);
    // Split after the handler has run, so that lines it added are broken up too.
    body_ = SplitLongLines(body_);
    return true;
}

// Addresses whose DNS question cannot be built are reported and skipped in this loop, without
// recursion. The phase test stops it if a result handler aborts the run meanwhile.
void TSmtpThread::NextRecipient() {
    while (phase_ != Phase::Ended) {
        if (!TakeRecipient()) {
            End();
            return;
        }
        Touch();
        const std::size_t at = address_.find('@');
        // Everything after the first @ is the domain; without one the whole address is.
        domain_ = at == std::string::npos ? address_ : address_.substr(at + 1);
        hosts_.clear();
        host_index_ = 0;
        host_error_ = 0;
        try {
            StartDns(domain_, dns_type::kMx);
            return;
        } catch (const std::invalid_argument&) {
            // An empty or malformed domain names no mail host.
            Report(delivery_result::kNoMailHost);
        }
    }
}

// Each new question begins again at the first DNS server with a fresh attempt count. Query may
// throw std::invalid_argument for a bad name, which the callers turn into a result or a step to
// the next host.
void TSmtpThread::StartDns(const std::string& name, std::uint16_t type) {
    question_name_ = name;
    question_type_ = type;
    dns_index_ = 0;
    dns_attempts_ = 0;
    phase_ = Phase::Dns;
    SendQuestion();
}

void TSmtpThread::SendQuestion() {
    dns_.Addr = run_.dns_servers.at(dns_index_);
    dns_.Port = run_.dns_port;
    dns_.Query(question_name_, question_type_);
}

void TSmtpThread::OnDnsDone(int error) {
    // An answer that arrives after the connection has moved on is ignored.
    if (phase_ != Phase::Dns) return;
    Touch();
    // An error reply is final for this question; other DNS servers are asked only after silence,
    // in WatchdogTick.
    if (error != 0 || dns_.Reply().response_code != 0) {
        // A failed lookup never sends the message anywhere else.
        if (question_type_ == dns_type::kMx) {
            Finish(delivery_result::kNoMailHost);
        } else {
            TryNextHost(delivery_result::kNoMailHost);
        }
        return;
    }
    if (question_type_ == dns_type::kMx) {
        MxAnswer(dns_.Reply());
    } else {
        AddressAnswer(dns_.Reply());
    }
}

void TSmtpThread::MxAnswer(const DnsReply& reply) {
    const std::vector<std::string> names = AliasChain(reply, domain_);
    std::vector<const DnsRecord*> exchangers;
    for (const DnsRecord& record : reply.answers) {
        if (record.type == dns_type::kMx && OwnedBy(record, names) && !record.host.empty()) {
            exchangers.push_back(&record);
        }
    }
    // Lower preference goes first and equal ones keep the reply's order: 20, 10, 10 becomes the
    // two 10s as listed, then 20.
    std::stable_sort(
        exchangers.begin(), exchangers.end(),
        [](const DnsRecord* a, const DnsRecord* b) { return a->preference < b->preference; });
    for (const DnsRecord* record : exchangers) hosts_.push_back(record->host);
    if (hosts_.empty()) {
        // Only a reply without any answers allows the fallback to the domain itself.
        if (!reply.answers.empty()) {
            // An alias without mail exchangers, or records of another kind.
            Finish(delivery_result::kNoMailHost);
            return;
        }
        hosts_.push_back(domain_);  // no MX record: the domain is its own mail host
    }
    host_index_ = 0;
    ConnectToHost();
}

void TSmtpThread::AddressAnswer(const DnsReply& reply) {
    const std::vector<std::string> names = AliasChain(reply, question_name_);
    for (const DnsRecord& record : reply.answers) {
        // The first matching address is the only one tried for this host.
        if (record.type == dns_type::kA && OwnedBy(record, names) && !record.host.empty()) {
            // Set before OpenSession, since OnSmtpDone drops step results that come outside this
            // phase.
            phase_ = Phase::Smtp;
            client_.Host = record.host;
            // The connection goes to an address, so the exchanger's name is passed separately for
            // TLS.
            client_.TlsPeerName = hosts_[host_index_];
            client_.Port = run_.smtp_port;
            client_.SetRcptName({address_});
            try {
                client_.OpenSession();
            } catch (const std::exception&) {
                client_.Abort();
                Finish(delivery_result::kOpenSessionFailed);
            }
            return;
        }
    }
    TryNextHost(delivery_result::kNoMailHost);
}

void TSmtpThread::ConnectToHost() {
    if (host_index_ >= hosts_.size()) {
        // Reached when the hosts run out; this is what ends the calls back and forth between
        // ConnectToHost and TryNextHost.
        Finish(host_error_ != 0 ? host_error_ : delivery_result::kNoMailHost);
        return;
    }
    const std::string& host = hosts_[host_index_];
    if (IsIpv4Literal(host)) {
        // A host that is already an address gets a made-up reply naming itself, so it takes the
        // same path as a looked-up one. question_name_ must match the record's name or
        // AddressAnswer would reject it.
        DnsReply literal;
        literal.answers.push_back({host, dns_type::kA, 1, 0, 0, host});
        question_name_ = host;
        AddressAnswer(literal);
        return;
    }
    try {
        StartDns(host, dns_type::kA);
    } catch (const std::invalid_argument&) {
        TryNextHost(delivery_result::kNoMailHost);
    }
}

// Keeps the most telling error for the final result: a positive code replaces what is there, a
// negative one only fills an empty slot. Errors -1, 451, -9 in turn leave 451.
void TSmtpThread::TryNextHost(int error) {
    if (host_error_ == 0 || error > 0) host_error_ = error;
    ++host_index_;
    ConnectToHost();
}

void TSmtpThread::OnSmtpDone(TSmtpRequest request, int error) {
    if (phase_ == Phase::Quitting) {
        // The message is delivered and reported; whatever QUIT gets, go on.
        if (error != 0 || !client_.Connected()) {
            client_.Abort();
            NextRecipient();
        } else {
            phase_ = Phase::WaitingClose;
        }
        return;
    }
    if (phase_ != Phase::Smtp) return;
    Touch();
    if (error != 0) {
        client_.Abort();
        if (request == TSmtpRequest::Connect) {
            // This exchanger could not be reached or refused the session: try the next one.
            TryNextHost(error);
        } else {
            Finish(error);
        }
        return;
    }
    switch (request) {
        case TSmtpRequest::Connect:
            StartStep(&TSmtpCli::MailFrom, delivery_result::kMailFromFailed);
            break;
        case TSmtpRequest::MailFrom:
            StartStep(&TSmtpCli::RcptTo, delivery_result::kRcptToFailed);
            break;
        case TSmtpRequest::RcptTo:
            StartStep(&TSmtpCli::Data, delivery_result::kDataFailed);
            break;
        case TSmtpRequest::Data:
            // The server has taken the message: that is the result, whatever QUIT brings.
            Report(0);
            phase_ = Phase::Quitting;
            try {
                client_.Quit();
            } catch (const std::exception&) {
                client_.Abort();
                NextRecipient();
            }
            break;
        default:
            break;
    }
}

// Used for steps after Connect, so a throw here ends the recipient without trying another host; a
// throwing RcptTo, for example, gives -4.
void TSmtpThread::StartStep(void (TSmtpCli::*step)(), int failure) {
    try {
        (client_.*step)();
    } catch (const std::exception&) {
        client_.Abort();
        Finish(failure);
    }
}

void TSmtpThread::OnSessionClosed() {
    if (phase_ == Phase::WaitingClose) NextRecipient();
}

void TSmtpThread::WatchdogTick(bool abort) {
    if (phase_ == Phase::Ended) return;
    // Reported recipients keep their result, because Report ignores a second one; a message
    // already accepted stays delivered.
    if (abort) {
        client_.Abort();
        dns_.Cancel();
        Report(delivery_result::kAborted);
        End();
        return;
    }
    switch (phase_) {
        case Phase::Dns:
            dns_index_ = (dns_index_ + 1) % run_.dns_servers.size();
            // With a limit of 2, the first two silent spells move on to servers 1 and 2, and the
            // third gives up.
            if (++dns_attempts_ > DnsRetryLimit) {
                dns_.Cancel();
                if (question_type_ == dns_type::kMx) {
                    Finish(delivery_result::kNoDnsServer);
                } else {
                    TryNextHost(delivery_result::kNoDnsServer);
                }
                return;
            }
            SendQuestion();
            break;
        case Phase::Smtp:
            client_.Abort();
            Finish(delivery_result::kTimeOut);
            break;
        case Phase::Quitting:
        case Phase::WaitingClose:
            // Reported already: a server that does not close is simply left.
            client_.Abort();
            NextRecipient();
            break;
        case Phase::Idle:
        case Phase::Ended:
            break;
    }
}

void TSmtpThread::Finish(int error) {
    // Reported before NextRecipient, which overwrites recipient_index_ and clears reported_.
    Report(error);
    if (client_.Connected()) client_.Abort();
    NextRecipient();
}

void TSmtpThread::Report(int error) {
    if (reported_) return;
    // Set before the callback, so a handler that aborts the run cannot cause a second report.
    reported_ = true;
    if (run_.on_processed) run_.on_processed(recipient_index_, error);
}

void TSmtpThread::End() {
    if (phase_ == Phase::Ended) return;
    // Set before the cancels so that callbacks they may trigger find the phase ended and do
    // nothing.
    phase_ = Phase::Ended;
    dns_.Cancel();
    client_.Abort();
    // Comes last because the relay gives up its ownership of this object in the call.
    if (on_ended_) on_ended_(*this);
}

}  // namespace lks::mail
