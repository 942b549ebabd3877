#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mail/message_composer.h"
#include "platform/clock.h"
#include "platform/network.h"

namespace lks::mail {

class SmtpException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct MailAddress {
    std::string name;
    std::string address;
};

// The display name and address of a text such as "Name <addr>", "addr" or
// "\"Name\" addr".
MailAddress ParseMailAddress(std::string_view text);

// "<" + 12 random lower-case letters + "$" + 14 random numbers from 0 to 12 + "$larkspur@"
// + host + ">".
std::string NewMessageId(std::string_view host);

// Appends each entry trimmed of blanks, skipping empty ones; a file that does not exist
// raises "File not found '<name>'", with the entries before it appended.
void AppendAttachmentPaths(const std::vector<std::string>& entries,
                           std::vector<std::string>& paths);

enum class TSmtpContentType { smtpHTML, smtpPlainText, smtpMultiPart };

enum class TSmtpPriority {
    smtpPriorityNone,
    smtpPriorityHighest,
    smtpPriorityHigh,
    smtpPriorityNormal,
    smtpPriorityLow,
    smtpPriorityLowest
};

// How attachment files are opened. POSIX has no share modes: the files are opened for
// reading alone whatever the mode, and the setting is kept for the callers that set it.
enum class TSmtpShareMode {
    smtpShareCompat,
    smtpShareExclusive,
    smtpShareDenyWrite,
    smtpShareDenyRead,
    smtpShareDenyNone
};

enum class TSmtpAuthType {
    smtpAuthNone,
    smtpAuthPlain,
    smtpAuthLogin,
    smtpAuthCramMD5,
    smtpAuthAutoSelect
};

enum class TSmtpState {
    smtpReady,
    smtpDnsLookup,
    smtpConnecting,
    smtpConnected,
    smtpInternalReady,
    smtpWaitingBanner,
    smtpWaitingResponse,
    smtpAbort
};

enum class TSmtpRequest {
    Connect,
    Helo,
    Ehlo,
    Auth,
    MailFrom,
    Vrfy,
    RcptTo,
    Data,
    Quit,
    Rset,
    OpenSession,
    MailMessage
};

// Error of a request whose reply carries no valid code.
inline constexpr int kSmtpProtocolError = 500;

// One SMTP conversation with one server, driven by socket events: every operation only
// starts a request, and OnRequestDone reports its end once the event that ended it has
// returned. The greeting is answered with EHLO; when the server offers STARTTLS the
// session is encrypted before anything else is said, and HELO is used only when EHLO is
// refused. The message is composed from the header texts, the body lines that
// OnGetData supplies and the attachments.
//
// Ehlo and Auth serve servers that want a login: Ehlo learns the mechanisms the server
// offers, after STARTTLS when it offers that, and Auth logs in with PLAIN, LOGIN or
// CRAM-MD5. Credentials are only ever sent over an encrypted connection whose certificate
// was checked (by a system authority or one the user added): a server that does not offer
// STARTTLS, or whose certificate fails the check, gets none. Without a login the session is
// encrypted whenever the server offers it, checked or not.
class TSmtpCli final : private platform::StreamSocketEvents {
  public:
    TSmtpCli(platform::Network& network, const platform::Clock& clock);
    ~TSmtpCli() override;
    TSmtpCli(const TSmtpCli&) = delete;
    TSmtpCli& operator=(const TSmtpCli&) = delete;

    // Settings.
    std::string Host;
    // The name the server's certificate is checked for; Host when empty.
    std::string TlsPeerName;
    std::uint16_t Port = 25;
    // The local address the connection starts from; any when "0.0.0.0" or empty.
    std::string LocalAddr = "0.0.0.0";
    // The greeting argument; the local host name when empty. Blanks become "_".
    std::string SignOn;
    std::string Username;
    std::string Password;
    TSmtpAuthType AuthType = TSmtpAuthType::smtpAuthNone;
    // The greeting fails when the session cannot be encrypted, so that nothing of the
    // message is said in clear.
    bool RequireTls = false;
    std::string FromName;
    std::string HdrFrom;
    std::string HdrTo;
    std::string HdrCc;
    std::string HdrReplyTo;
    std::string HdrReturnPath;
    std::string HdrSubject;
    std::string HdrSender;
    TSmtpPriority HdrPriority = TSmtpPriority::smtpPriorityNone;
    // Asks for a read receipt: a Message-ID and Disposition-Notification-To.
    bool RRR = false;
    // The X-Mailer header; none when empty.
    std::string XMailer;
    std::string CharSet = "iso-8859-1";
    // The owner supplies every header line, and the empty line after them, through
    // OnGetData.
    bool OwnHeaders = false;
    // The Content-Type of a body that the owner builds as MIME parts (smtpMultiPart).
    std::string MultiPartHeader;
    TSmtpShareMode ShareMode = TSmtpShareMode::smtpShareDenyWrite;
    int Tag = 0;

    void SetContentType(TSmtpContentType type) { content_type_ = type; }
    TSmtpContentType ContentType() const { return content_type_; }
    void SetRcptName(const std::vector<std::string>& names) { rcpt_names_ = names; }
    const std::vector<std::string>& RcptName() const { return rcpt_names_; }
    // Takes each entry trimmed of blanks, skipping empty ones; a missing file raises
    // "File not found '<name>'" (the entries before it stay taken).
    void SetEmailFiles(const std::vector<std::string>& paths);
    const std::vector<std::string>& EmailFiles() const { return email_files_; }

    const std::string& ErrorMessage() const { return error_message_; }
    const std::string& LastResponse() const { return last_response_; }
    TSmtpState State() const { return state_; }
    bool Connected() const { return socket_ != nullptr && connected_; }
    bool Encrypted() const { return socket_ != nullptr && socket_->IsEncrypted(); }
    // The mechanisms named in the AUTH lines of the last EHLO reply, upper case.
    const std::vector<std::string>& AuthMechanisms() const { return auth_mechanisms_; }

    // Events.
    std::function<void(TSmtpRequest, int error)> OnRequestDone;
    // Body line line_num (1, 2, ...) into line; false when there is none.
    std::function<bool(int line_num, std::string& line)> OnGetData;
    std::function<void(std::string& line)> OnHeaderLine;
    // The header lines, once, before any goes out.
    std::function<void(std::vector<std::string>& lines)> OnProcessHeader;
    // An attachment's name and MIME type before its part is written (files count from 0).
    std::function<void(int file_number, std::string& file_name, std::string& content_type)>
        OnAttachContentType;
    // Lines added to an attachment's part header.
    std::function<void(int file_number, const std::string& file_name,
                       std::vector<std::string>& lines)>
        OnAttachHeader;
    // The server's greeting has arrived.
    std::function<void()> OnSessionConnected;
    std::function<void(std::string_view)> OnDisplay;
    std::function<void(std::string_view)> OnCommand;
    std::function<void(std::string_view)> OnResponse;
    // The connection has ended, whoever closed it.
    std::function<void()> OnSessionClosed;
    // Message bytes have gone out.
    std::function<void()> OnProgress;

    void Connect();
    void Helo();
    // EHLO, and STARTTLS then EHLO again when the server offers it; a refused EHLO ends
    // the request with the server's code (no fall-back to HELO).
    void Ehlo();
    void Auth();
    void Vrfy();
    void MailFrom();
    void RcptTo();
    void Data();
    void Quit();
    void Rset();
    void OpenSession();
    void MailMessage();
    void Abort();

  private:
    enum class Step {
        None,
        Greeting,
        Ehlo,
        StartTls,
        EhloAfterTls,
        Helo,
        AuthPlain,
        AuthLogin,
        AuthLoginUser,
        AuthLoginPassword,
        AuthCram,
        AuthCramAnswer,
        Vrfy,
        MailFrom,
        RcptTo,
        Data,
        DataEnd,
        Quit,
        Rset
    };

    // StreamSocketEvents
    void OnConnected() override;
    void OnReceived(std::string_view bytes) override;
    void OnWritten() override;
    void OnEncrypted() override;
    void OnError(int error, std::string_view text) override;
    void OnClosed() override;

    void BeginRequest(TSmtpRequest request, bool high_level);
    void CheckReady(bool needs_connection) const;
    void StartConnect();
    void StartHelo(bool helo_fallback);
    void StartAuth();
    void RefuseRequest(const std::string& response);
    void RefuseInClear();
    std::string GreetingName() const;
    void NoteAuthMechanisms(const std::string& line);
    void StartMailFrom();
    void StartRcptTo();
    void StartData();
    // shown: what OnCommand and OnDisplay see of the command (credentials are masked).
    void SendCommand(Step step, const std::string& command, std::vector<int> accepted,
                     std::optional<std::string_view> shown = std::nullopt);
    void HandleLine(const std::string& line);
    void HandleReply(int code, const std::string& line);
    void StepDone(int error);
    void RunNextStep();
    void Finish(int error);
    void NoteError(const std::string& text);
    MessageHeaders MakeHeaders() const;
    void PumpMessage();
    void DropSocket();
    void Display(std::string_view text) const;

    platform::Network& network_;
    const platform::Clock& clock_;
    std::unique_ptr<platform::StreamSocket> socket_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    TSmtpContentType content_type_ = TSmtpContentType::smtpPlainText;
    std::vector<std::string> rcpt_names_;
    std::vector<std::string> email_files_;

    TSmtpState state_ = TSmtpState::smtpReady;
    bool connected_ = false;
    TSmtpRequest request_ = TSmtpRequest::Connect;
    std::vector<TSmtpRequest> pending_steps_;  // the steps left of a high-level request
    bool request_open_ = false;
    unsigned request_serial_ = 0;
    Step step_ = Step::None;
    std::vector<int> accepted_;
    int status_code_ = 0;
    std::string error_message_;
    std::string last_response_;
    std::string received_;
    std::size_t reply_size_ = 0;  // of the reply's lines so far, when more are to come
    bool encrypting_ = false;     // STARTTLS accepted, the TLS handshake not yet done
    std::vector<std::string> extensions_;
    std::vector<std::string> auth_mechanisms_;
    std::unordered_set<std::string> auth_named_;  // auth_mechanisms_, to look names up in
    bool helo_fallback_ = true;
    bool extended_greeting_ = false;
    std::size_t rcpt_index_ = 0;
    int rcpt_error_ = 0;
    std::unique_ptr<MessageComposer> composer_;
    bool message_queued_ = false;
};

}  // namespace lks::mail
