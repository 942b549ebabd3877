// Plays a mail server to the SMTP client: the fuzzer's bytes are what the server says.
//
// The first byte chooses the login (bits 0-1: none, PLAIN, LOGIN, CRAM-MD5 or, with bit 2,
// the client's own choice), whether the server's certificate passes (bit 3), whether the
// client insists on encryption (bit 4), whether every line arrives in two pieces (bit 5) and
// whether the connection ends in an error rather than a close (bit 6). The rest goes to the
// client a line at a time, each line up to and with its line feed; STARTTLS, once accepted,
// always succeeds. The client opens a session, logs in when it is to, sends one message to
// two recipients and quits, each request after the last one succeeded.
//
// Besides anything the sanitizers see, it is a finding when a login goes to a server whose
// certificate has not been checked.

#include "mail/smtp_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "../fake_network_support.h"
#include "tests/doubles/platform/fake_clock.h"

namespace {

using lks::mail::TSmtpAuthType;
using lks::mail::TSmtpCli;
using lks::mail::TSmtpRequest;

class Session {
  public:
    explicit Session(std::uint8_t flags) : client_(network_, clock_) {
        static constexpr TSmtpAuthType kTypes[] = {
            TSmtpAuthType::smtpAuthNone, TSmtpAuthType::smtpAuthPlain, TSmtpAuthType::smtpAuthLogin,
            TSmtpAuthType::smtpAuthCramMD5};
        client_.AuthType = (flags & 4) != 0 ? TSmtpAuthType::smtpAuthAutoSelect : kTypes[flags & 3];
        verified_ = (flags & 8) != 0;
        client_.RequireTls = (flags & 16) != 0;
        split_lines_ = (flags & 32) != 0;
        end_in_error_ = (flags & 64) != 0;

        client_.Host = "192.0.2.25";
        client_.SignOn = "client.test";
        client_.Username = "user";
        client_.Password = "secret";
        client_.FromName = "from@client.test";
        client_.HdrFrom = "From <from@client.test>";
        client_.HdrTo = "to@server.test";
        client_.HdrSubject = "Subject";
        client_.SetRcptName({"to@server.test", "Other <other@server.test>"});
        client_.OnGetData = [](int n, std::string& line) {
            if (n > 3) return false;
            line = n == 2 ? "." : "Line " + std::to_string(n);
            return true;
        };
        client_.OnRequestDone = [this](TSmtpRequest, int error) {
            if (error == 0) Next();
        };
        if (client_.AuthType != TSmtpAuthType::smtpAuthNone) steps_.push_back(&TSmtpCli::Auth);
        steps_.push_back(&TSmtpCli::MailMessage);
        steps_.push_back(&TSmtpCli::Quit);
    }

    void Run(std::string_view said) {
        Call(&TSmtpCli::OpenSession);
        if (auto* socket = network_.LastStream()) socket->events().OnConnected();
        Settle();
        while (!said.empty()) {
            const std::size_t feed = said.find('\n');
            const std::size_t length = feed == std::string_view::npos ? said.size() : feed + 1;
            const std::string_view line = said.substr(0, length);
            said.remove_prefix(length);
            if (split_lines_ && line.size() > 1) {
                Say(line.substr(0, line.size() / 2));
                Say(line.substr(line.size() / 2));
            } else {
                Say(line);
            }
        }
        if (auto* socket = network_.LastStream()) {
            if (end_in_error_)
                socket->events().OnError(10054, "Connection reset by peer");
            else
                socket->events().OnClosed();
        }
        Settle();
    }

  private:
    void Say(std::string_view bytes) {
        auto* socket = network_.LastStream();
        if (socket == nullptr) return;
        socket->events().OnReceived(bytes);
        Settle();
    }

    // Runs what the client posted and finishes a TLS handshake it started.
    void Settle() {
        for (int round = 0; round < 8; ++round) {
            network_.RunPosted();
            CheckWritten();
            auto* socket = network_.LastStream();
            if (socket == nullptr || socket->tls_peer_name().empty() || socket->IsEncrypted())
                return;
            socket->SetEncrypted(verified_);
            socket->events().OnEncrypted();
        }
    }

    void CheckWritten() {
        auto* socket = network_.LastStream();
        if (socket == nullptr) return;
        const std::string written = socket->TakeWritten();
        if (!socket->IsPeerVerified() && written.find("AUTH") != std::string::npos) std::abort();
    }

    void Call(void (TSmtpCli::*request)()) {
        try {
            (client_.*request)();
        } catch (const std::exception&) {
            // Refused at once (not connected, not ready): the session ends here.
        }
    }

    void Next() {
        if (steps_.empty()) return;
        const auto request = steps_.front();
        steps_.pop_front();
        Call(request);
    }

    lks::testing::FakeNetwork network_;
    lks::platform::FakeClock clock_;
    TSmtpCli client_;
    std::deque<void (TSmtpCli::*)()> steps_;
    bool verified_ = false;
    bool split_lines_ = false;
    bool end_in_error_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Session session(data[0]);
    session.Run(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
