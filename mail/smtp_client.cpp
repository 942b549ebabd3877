/*
 * Runs an SMTP session as a state machine driven by socket callbacks. A request method checks the
 * state, opens the request with BeginRequest and sends a command or starts the connection.
 * OnReceived cuts the incoming bytes into lines, HandleLine gathers them into replies, and
 * HandleReply either sends the next command of the same step or hands over to StepDone. StepDone
 * starts the next entry of pending_steps_ or calls Finish, which posts the result to the owner.
 * step_ and accepted_ describe the reply being waited for, so they must be set before a command is
 * written.
 */
#include "mail/smtp_client.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

#include "mail/hmac_md5.h"
#include "mail/mime.h"
#include "platform/text_case.h"

namespace lks::mail {

namespace {

constexpr std::size_t kReceiveBufferSize = 4096;
// The most a reply of several lines may hold: far more than any server says, and little
// enough that every line of it can be kept and looked through.
constexpr std::size_t kMaxReplySize = 64 * 1024;
// More of a message is composed while less than this waits in the socket. With chunks of about the
// same size, a large attachment is not held in memory as a whole.
constexpr std::size_t kSendLowWater = 64 * 1024;
constexpr std::size_t kSendChunk = 64 * 1024;

// The reply code of a line, and whether more lines of the reply follow; nothing when the
// line does not begin with three digits followed by a blank, a hyphen or its end.
std::optional<std::pair<int, bool>> ParseReply(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
    }
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return std::nullopt;
    // "250-SIZE" gives 250 with more to follow; "250 OK" and a bare "250" give 250 as the last
    // line.
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    return std::pair{code, line.size() > 3 && line[3] == '-'};
}

// An address for MAIL FROM or RCPT TO, taken from a text such as "Name <addr>": control
// characters and stray angle brackets could end the command or add one of their own.
std::string CommandAddress(std::string_view text) {
    const auto refuse = [&] {
        throw SmtpException("Invalid address '" + StripLineBreaks(TrimBlanks(text)) + "'");
    };
    // Looks at the whole text, display name included, before it is parsed. A tab or line break
    // anywhere refuses it.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) refuse();
    }
    std::string address = ParseMailAddress(text).address;
    if (address.find_first_of("<>") != std::string::npos) refuse();
    return address;
}

}  // namespace

namespace {

// The text between the "<" at open and the next ">"; without a ">" the rest, "<" and all,
// which no command takes.
std::string AngleAddress(std::string_view text, std::size_t open) {
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) return std::string(text.substr(open));
    return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace

// Understands a quoted name followed by an address, a name followed by "<addr>", and words without
// brackets. Ann Lee <ann@host> gives the name "Ann Lee" and the address "ann@host". A text of
// blanks gives two empty fields.
MailAddress ParseMailAddress(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    text.remove_prefix(start);
    MailAddress result;
    const std::size_t open = text.find('<');
    if (text[0] == '"' || text[0] == '\'') {
        const std::size_t close = text.find(text[0], 1);
        const std::size_t after = close == std::string_view::npos ? text.size() : close + 1;
        // Without a closing quote the name runs to the end of the text, and the minimum keeps the
        // length in range.
        result.name = std::string(text.substr(1, std::min(close, text.size()) - 1));
        if (open == std::string_view::npos) {
            result.address = std::string(TrimBlanks(text.substr(after)));
        } else {
            // Searches again from behind the closing quote, so that a "<" inside the quoted name
            // is not taken for the start of the address.
            const std::size_t from = text.find('<', after);
            if (from != std::string_view::npos) {
                result.address = AngleAddress(text, from);
            }
        }
    } else if (open == std::string_view::npos) {
        const std::size_t blank = std::min(text.find(' '), text.size());
        result.name = std::string(TrimBlanks(text.substr(0, blank)));
        result.address = std::string(TrimBlanks(text.substr(blank)));
    } else {
        result.name = std::string(TrimBlanks(text.substr(0, open)));
        result.address = AngleAddress(text, open);
    }
    // A bare "ann@host" has no blank to split at and has landed in the name; the "@" shows that it
    // is the address as well.
    if (result.address.empty() && result.name.find('@') != std::string::npos) {
        result.address = result.name;
    }
    return result;
}

TSmtpCli::TSmtpCli(platform::Network& network, const platform::Clock& clock)
    : network_(network), clock_(clock) {}

TSmtpCli::~TSmtpCli() = default;

// Joins 12 random letters, 14 random numbers from 0 to 12 written one after another (14 to 28
// digits), a fixed text and the host. A new seed for each call means that no state has to be kept
// between messages. The host "my_pc" becomes "mypc", and one with no usable character becomes
// "localhost".
std::string NewMessageId(std::string_view host) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::string id = "<";
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int i = 0; i < 12; ++i) id += static_cast<char>(letter(random));
    id += '$';
    std::uniform_int_distribution<int> number(0, 12);
    for (int i = 0; i < 14; ++i) id += std::to_string(number(random));
    id += "$larkspur@";
    // Only the characters a message ID's domain may hold.
    std::string domain;
    for (char c : host)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') domain += c;
    id += domain.empty() ? "localhost" : domain;
    return id + ">";
}

// Throws at the first entry that is not a regular file, which includes folders and paths that
// cannot be examined. Entries before it have been appended by then; blank entries are skipped.
void AppendAttachmentPaths(const std::vector<std::string>& entries,
                           std::vector<std::string>& paths) {
    for (const std::string& entry : entries) {
        std::string path(TrimBlanks(entry));
        if (path.empty()) continue;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            throw SmtpException("File not found '" + path + "'");
        paths.push_back(std::move(path));
    }
}

void TSmtpCli::SetEmailFiles(const std::vector<std::string>& paths) {
    email_files_.clear();
    AppendAttachmentPaths(paths, email_files_);
}

// Misuse is reported by an exception to the caller, before any request is opened. Failures during
// a request arrive through OnRequestDone instead.
void TSmtpCli::CheckReady(bool needs_connection) const {
    if (state_ != TSmtpState::smtpReady && state_ != TSmtpState::smtpInternalReady) {
        throw SmtpException("SMTP component not ready");
    }
    if (needs_connection && !Connected()) throw SmtpException("SMTP component not connected");
}

// The serial number lets a result still waiting in the queue be recognised as outdated.
// Single-command requests keep the earlier error text; the high-level ones start with an empty
// one.
void TSmtpCli::BeginRequest(TSmtpRequest request, bool high_level) {
    if (high_level) error_message_.clear();
    request_ = request;
    request_open_ = true;
    ++request_serial_;
    pending_steps_.clear();
}

void TSmtpCli::Connect() {
    CheckReady(false);
    if (Connected()) throw SmtpException("SMTP component already connected");
    BeginRequest(TSmtpRequest::Connect, false);
    StartConnect();
}

void TSmtpCli::OpenSession() {
    CheckReady(false);
    if (Connected()) throw SmtpException("SMTP component already connected");
    BeginRequest(TSmtpRequest::Connect, true);
    // Must come after BeginRequest, which empties the list, and before StartConnect, which can
    // already finish the request.
    pending_steps_ = {TSmtpRequest::Helo};
    StartConnect();
}

// Sends EHLO first all the same; HELO follows only when the server rejects that with a code of 500
// or above. Ehlo goes without this second try.
void TSmtpCli::Helo() {
    CheckReady(true);
    BeginRequest(TSmtpRequest::Helo, false);
    StartHelo(true);
}

void TSmtpCli::Ehlo() {
    CheckReady(true);
    BeginRequest(TSmtpRequest::Ehlo, false);
    StartHelo(false);
}

void TSmtpCli::Auth() {
    CheckReady(true);
    BeginRequest(TSmtpRequest::Auth, false);
    StartAuth();
}

// The checks run before anything is sent, so a refusal here puts neither user name nor password on
// the wire. An accepted EHLO is needed first, because that reply lists the mechanisms.
void TSmtpCli::StartAuth() {
    if (!extended_greeting_) return RefuseRequest("500 ESMTP not supported.");
    TSmtpAuthType type = AuthType;
    if (type == TSmtpAuthType::smtpAuthAutoSelect) {
        const auto offered = [this](std::string_view name) {
            return std::find(auth_mechanisms_.begin(), auth_mechanisms_.end(), name) !=
                   auth_mechanisms_.end();
        };
        // CRAM-MD5 comes first because the password itself is not sent; PLAIN comes before LOGIN
        // as it needs a single exchange. A server offering "LOGIN PLAIN" therefore gets PLAIN.
        type = offered("CRAM-MD5") ? TSmtpAuthType::smtpAuthCramMD5
               : offered("PLAIN")  ? TSmtpAuthType::smtpAuthPlain
               : offered("LOGIN")  ? TSmtpAuthType::smtpAuthLogin
                                   : TSmtpAuthType::smtpAuthNone;
    }
    if (type == TSmtpAuthType::smtpAuthNone)
        return RefuseRequest("500 No Authentication Type Selected.");
    // A login said in clear could be read by anyone on the way.
    if (!Encrypted()) return RefuseRequest("500 Authentication needs an encrypted connection.");
    // Nor to a server whose certificate did not prove who it is.
    if (!socket_->IsPeerVerified())
        return RefuseRequest(
            "500 The server's certificate could not be checked, so the login was not sent.");
    switch (type) {
        case TSmtpAuthType::smtpAuthPlain: {
            // No authorization identity: the server derives it from the user name.
            std::string credentials;
            // The zero bytes are pushed singly, as a string literal would end at them. User "u"
            // and password "p" make 4 bytes: zero, u, zero, p.
            credentials.push_back('\0');
            credentials += Username;
            credentials.push_back('\0');
            credentials += Password;
            SendCommand(Step::AuthPlain, "AUTH PLAIN " + Base64(credentials), {235},
                        "AUTH PLAIN ********");
            break;
        }
        case TSmtpAuthType::smtpAuthLogin:
            SendCommand(Step::AuthLogin, "AUTH LOGIN", {334});
            break;
        default:
            SendCommand(Step::AuthCram, "AUTH CRAM-MD5", {334});
            break;
    }
}

// Ends the request with an error, so steps that were still pending, such as a message, are not
// started in clear.
void TSmtpCli::RefuseInClear() {
    last_response_ = "500 The server offers no encryption.";
    status_code_ = kSmtpProtocolError;
    NoteError(last_response_);
    StepDone(kSmtpProtocolError);
}

// Refuses without asking the server: the text is recorded like a reply, the request finishes with
// a protocol error and the connection stays open.
void TSmtpCli::RefuseRequest(const std::string& response) {
    last_response_ = response;
    status_code_ = kSmtpProtocolError;
    NoteError(response);
    Finish(kSmtpProtocolError);
}

std::string TSmtpCli::GreetingName() const {
    std::string name = StripLineBreaks(SignOn.empty() ? network_.LocalHostName() : SignOn);
    // The greeting takes a single word, so "my pc" is sent as "my_pc".
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Takes the line with its code, so the keyword starts at index 4 and the names at 9. The older
// form "250-AUTH=LOGIN PLAIN" is understood too. A server may send both forms; auth_named_ drops
// the repeats while auth_mechanisms_ keeps the order.
void TSmtpCli::NoteAuthMechanisms(const std::string& line) {
    const std::string text = platform::AsciiUpperCase(std::string(TrimBlanks(line)));
    if (text.size() < 9 || (text.compare(4, 5, "AUTH ") != 0 && text.compare(4, 5, "AUTH=") != 0))
        return;
    std::string rest = text.substr(9);
    std::replace(rest.begin(), rest.end(), '=', ' ');
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const std::size_t end = std::min(rest.find(' ', pos), rest.size());
        const std::string name(TrimBlanks(std::string_view(rest).substr(pos, end - pos)));
        if (!name.empty() && auth_named_.insert(name).second) {
            auth_mechanisms_.push_back(name);
        }
        pos = end + 1;
    }
}

void TSmtpCli::Vrfy() {
    CheckReady(true);
    BeginRequest(TSmtpRequest::Vrfy, false);
    // A line break in the text would otherwise start a second command.
    SendCommand(Step::Vrfy, "VRFY " + StripLineBreaks(HdrTo), {250});
}

void TSmtpCli::MailFrom() {
    CheckReady(true);
    // Called just for its exception: a bad address is refused before a request is opened or
    // anything is sent.
    CommandAddress(FromName);
    BeginRequest(TSmtpRequest::MailFrom, false);
    StartMailFrom();
}

void TSmtpCli::RcptTo() {
    CheckReady(true);
    if (rcpt_names_.empty()) throw SmtpException("RcptName list is empty");
    for (const std::string& name : rcpt_names_) CommandAddress(name);
    BeginRequest(TSmtpRequest::RcptTo, false);
    StartRcptTo();
}

void TSmtpCli::Data() {
    CheckReady(true);
    BeginRequest(TSmtpRequest::Data, false);
    StartData();
}

// Checks the sender and every recipient up front, so a bad address cannot stop the message
// halfway. MAIL FROM goes out now; RCPT TO and DATA follow through StepDone as each is accepted.
void TSmtpCli::MailMessage() {
    CheckReady(true);
    CommandAddress(FromName);
    if (rcpt_names_.empty()) throw SmtpException("RcptName list is empty");
    for (const std::string& name : rcpt_names_) CommandAddress(name);
    BeginRequest(TSmtpRequest::MailMessage, true);
    pending_steps_ = {TSmtpRequest::RcptTo, TSmtpRequest::Data};
    StartMailFrom();
}

void TSmtpCli::Quit() {
    CheckReady(false);
    BeginRequest(TSmtpRequest::Quit, false);
    // Without a connection there is nothing to say goodbye to, and the request finishes as a
    // success, so the owner still gets its notification.
    if (!Connected()) {
        Finish(0);
        return;
    }
    SendCommand(Step::Quit, "QUIT", {221});
}

void TSmtpCli::Rset() {
    CheckReady(true);
    BeginRequest(TSmtpRequest::Rset, false);
    SendCommand(Step::Rset, "RSET", {250});
}

// Works in any state. The open request, if there is one, ends as interrupted; without one no
// result is reported.
void TSmtpCli::Abort() {
    state_ = TSmtpState::smtpAbort;
    DropSocket();
    state_ = TSmtpState::smtpReady;
    if (request_open_) Finish(platform::socket_error::kInterrupted);
}

// Clears what an earlier session left behind: half a line in received_ would be joined to the new
// server's banner, and old extensions would be taken for the new server's.
void TSmtpCli::StartConnect() {
    status_code_ = 0;
    encrypting_ = false;
    received_.clear();
    reply_size_ = 0;
    extensions_.clear();
    auth_mechanisms_.clear();
    auth_named_.clear();
    extended_greeting_ = false;
    state_ = TSmtpState::smtpConnecting;
    // A failure in here becomes the result of the request instead of an exception, so the owner
    // handles it like a refusal by the server.
    try {
        socket_ = network_.NewStreamSocket(*this);
        if (!LocalAddr.empty() && LocalAddr != "0.0.0.0" && !socket_->BindLocal(LocalAddr))
            throw SmtpException("Cannot bind to local address " + LocalAddr);
        socket_->Connect(Host, Port);
    } catch (const std::exception& e) {
        last_response_ = "500 Cannot connect to " + Host + ": " + e.what();
        status_code_ = 500;
        NoteError(last_response_);
        DropSocket();
        Finish(500);
    }
}

// HandleLine adds to these lists line by line, so they have to be empty before each greeting.
void TSmtpCli::StartHelo(bool helo_fallback) {
    extensions_.clear();
    auth_mechanisms_.clear();
    auth_named_.clear();
    extended_greeting_ = false;
    helo_fallback_ = helo_fallback;
    SendCommand(Step::Ehlo, "EHLO " + GreetingName(), {250});
}

void TSmtpCli::StartMailFrom() {
    SendCommand(Step::MailFrom, "MAIL FROM:<" + CommandAddress(FromName) + ">", {250});
}

// Sends the first recipient; HandleReply sends the others one at a time, each after the reply to
// the one before. 251 also counts as accepted: the server will forward the mail.
void TSmtpCli::StartRcptTo() {
    rcpt_index_ = 0;
    rcpt_error_ = 0;
    SendCommand(Step::RcptTo, "RCPT TO:<" + CommandAddress(rcpt_names_.at(0)) + ">", {250, 251});
}

void TSmtpCli::StartData() {
    SendCommand(Step::Data, "DATA", {354});
}

// Sets the expected reply before writing, so that an answer is judged against this command. When
// shown is given, it replaces the command in OnCommand and the display, which keeps credentials
// out of logs; the socket gets the real text.
void TSmtpCli::SendCommand(Step step, const std::string& command, std::vector<int> accepted,
                           std::optional<std::string_view> shown) {
    step_ = step;
    accepted_ = std::move(accepted);
    state_ = TSmtpState::smtpWaitingResponse;
    const std::string visible(shown.value_or(command));
    if (OnCommand) OnCommand(visible);
    Display("> " + visible);
    socket_->Write(command + "\r\n");
}

// Sends nothing, as in SMTP the server speaks first; the next reply is read as its banner.
void TSmtpCli::OnConnected() {
    connected_ = true;
    state_ = TSmtpState::smtpWaitingBanner;
    step_ = Step::Greeting;
}

void TSmtpCli::OnReceived(std::string_view bytes) {
    received_.append(bytes);
    std::size_t start = 0;
    // The conditions are tested again for each line, because handling one may drop the socket or
    // begin encryption. A line without its CR LF stays in received_: "250 O" waits until "K\r\n"
    // arrives.
    for (std::size_t end;
         socket_ && !encrypting_ && (end = received_.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        last_response_ = received_.substr(start, end - start);
        if (OnResponse) OnResponse(last_response_);
        HandleLine(last_response_);
    }
    // The minimum keeps the erase in range in case received_ was emptied while a line was being
    // handled.
    received_.erase(0, std::min(start, received_.size()));
    // Nothing said in clear after the server's go-ahead for TLS may count as said in TLS.
    if (encrypting_) received_.clear();
    if (socket_ && received_.size() > kReceiveBufferSize) {
        // A reply line longer than any server sends: the dialogue is out of step.
        last_response_ = received_.substr(0, 80);
        NoteError(last_response_);
        DropSocket();
        Finish(kSmtpProtocolError);
    }
}

void TSmtpCli::HandleLine(const std::string& line) {
    // No command is waiting for an answer, so the line is shown and has no further effect.
    if (state_ != TSmtpState::smtpWaitingBanner && state_ != TSmtpState::smtpWaitingResponse) {
        Display(line);
        return;
    }
    Display("< " + line);
    const auto reply = ParseReply(line);
    if (!reply) {
        // A reply without a code is never taken as an answer.
        NoteError(line);
        DropSocket();
        Finish(kSmtpProtocolError);
        return;
    }
    const auto [code, continued] = *reply;
    // Counts the continued lines with their CR LF, so "250-SIZE" adds 10, and starts again from 0
    // at the last line.
    reply_size_ = continued ? reply_size_ + line.size() + 2 : 0;
    if (reply_size_ > kMaxReplySize) {
        // A reply that does not end: the dialogue is out of step.
        NoteError(line);
        DropSocket();
        Finish(kSmtpProtocolError);
        return;
    }
    // Each line of the greeting's reply adds its first word in capitals, because the later
    // searches compare exactly: "250-starttls" is stored as "STARTTLS". The first line usually
    // names the server, and that word is stored as well.
    if (step_ == Step::Ehlo || step_ == Step::EhloAfterTls) {
        std::string keyword = line.size() > 4 ? line.substr(4) : std::string();
        keyword = keyword.substr(0, keyword.find(' '));
        extensions_.push_back(platform::AsciiUpperCase(keyword));
        NoteAuthMechanisms(line);
    }
    // The last line decides the reply; until it comes the step stays as it is.
    if (continued) return;
    if (state_ == TSmtpState::smtpWaitingBanner) {
        if (code != 220) {
            status_code_ = code;
            NoteError(line);
            DropSocket();
            Finish(platform::socket_error::kInterrupted);
            return;
        }
        state_ = TSmtpState::smtpConnected;
        if (OnSessionConnected) OnSessionConnected();
        // Connect is finished by this, while OpenSession still has its greeting pending and goes
        // on with it.
        StepDone(0);
        return;
    }
    HandleReply(code, line);
}

// Decides what follows a complete reply. A branch that sends another command returns, which keeps
// the step's request open; the branches that break reach StepDone with 0 or with the refusing
// code.
void TSmtpCli::HandleReply(int code, const std::string& line) {
    status_code_ = code;
    const bool accepted = std::find(accepted_.begin(), accepted_.end(), code) != accepted_.end();
    const int error = accepted ? 0 : code;
    // A 4xx code is a temporary refusal and says nothing about EHLO being unknown, so it gets no
    // HELO. Nor does the greeting after TLS, which is another step.
    if (step_ == Step::Ehlo && !accepted && code >= 500 && helo_fallback_) {
        // A server that does not know EHLO gets HELO.
        SendCommand(Step::Helo, "HELO " + GreetingName(), {250});
        return;
    }
    if (error != 0) NoteError(line);
    // After HELO the flag stays false, and StartAuth refuses on that ground.
    if (step_ == Step::Ehlo || step_ == Step::EhloAfterTls) extended_greeting_ = error == 0;
    switch (step_) {
        // LOGIN takes three exchanges: the command and the user name are each answered by 334, the
        // password by 235.
        case Step::AuthLogin:
            if (error == 0) {
                SendCommand(Step::AuthLoginUser, Base64(Username), {334}, "********");
                return;
            }
            break;
        case Step::AuthLoginUser:
            if (error == 0) {
                SendCommand(Step::AuthLoginPassword, Base64(Password), {235}, "********");
                return;
            }
            break;
        case Step::AuthCram:
            if (error == 0) {
                // The challenge begins after "334 ", so a line of 4 characters or fewer holds
                // none.
                if (line.size() <= 4) {
                    last_response_ = "500 Malformed MD5 Challege: " + line;
                    NoteError(last_response_);
                    StepDone(kSmtpProtocolError);
                    return;
                }
                const std::string challenge = DecodeBase64(line.substr(4));
                // The answer is the user name, a blank and the hexadecimal HMAC-MD5 of the
                // challenge with the password as key.
                SendCommand(Step::AuthCramAnswer,
                            Base64(Username + " " + HmacMd5Hex(Password, challenge)), {235},
                            "********");
                return;
            }
            break;
        case Step::Ehlo:
            // Encryption is taken whenever it is offered, even if RequireTls is off. Without an
            // offer and without RequireTls the session goes on in clear, though StartAuth still
            // refuses to log in.
            if (error == 0 && !socket_->IsEncrypted() &&
                std::find(extensions_.begin(), extensions_.end(), "STARTTLS") !=
                    extensions_.end()) {
                SendCommand(Step::StartTls, "STARTTLS", {220});
                return;
            }
            if (error == 0 && RequireTls && !socket_->IsEncrypted()) return RefuseInClear();
            break;
        case Step::Helo:
            if (error == 0 && RequireTls) return RefuseInClear();
            break;
        // A refusal fails the request whether or not RequireTls is set; the session does not carry
        // on in clear after asking for TLS.
        case Step::StartTls:
            if (error == 0) {
                state_ = TSmtpState::smtpInternalReady;
                step_ = Step::None;
                // Must be set before encryption starts: it makes OnReceived stop reading lines and
                // throw away the bytes behind this reply. The request stays open until OnEncrypted
                // continues it.
                encrypting_ = true;
                socket_->StartEncryption(TlsPeerName.empty() ? Host : TlsPeerName);
                return;
            }
            break;
        case Step::RcptTo:
            rcpt_error_ = error;
            if (++rcpt_index_ < rcpt_names_.size()) {
                SendCommand(Step::RcptTo,
                            "RCPT TO:<" + CommandAddress(rcpt_names_[rcpt_index_]) + ">",
                            {250, 251});
                return;
            }
            StepDone(rcpt_error_);
            return;
        case Step::Data:
            if (error == 0) {
                state_ = TSmtpState::smtpInternalReady;
                std::vector<std::string> body;
                if (OnGetData) {
                    try {
                        std::string text;
                        // Lines are asked for with numbers from 1 until the callback returns
                        // false, and the text of that last call is not added. The text is emptied
                        // before each call, so a callback that leaves it alone produces an empty
                        // line.
                        for (int n = 1; text.clear(), OnGetData(n, text); ++n) body.push_back(text);
                    } catch (const std::exception&) {
                        // A failing line source ends the body.
                    }
                }
                composer_ = std::make_unique<MessageComposer>(
                    MakeHeaders(), std::move(body), email_files_,
                    ComposerHooks{OnHeaderLine, OnProcessHeader, OnAttachContentType,
                                  OnAttachHeader});
                PumpMessage();
                return;
            }
            break;
        case Step::Quit:
            // The result is settled before the socket is closed, so the closing that follows finds
            // no open request and cannot turn a good QUIT into an error.
            StepDone(error);
            // Said and done: close our side too, so that neither end waits for the other.
            if (error == 0 && socket_) socket_->Close();
            return;
        default:
            break;
    }
    StepDone(error);
}

MessageHeaders TSmtpCli::MakeHeaders() const {
    MessageHeaders headers;
    headers.from = HdrFrom;
    headers.to = HdrTo;
    headers.cc = HdrCc;
    headers.reply_to = HdrReplyTo;
    headers.return_path = HdrReturnPath;
    headers.sender = HdrSender;
    headers.subject = HdrSubject;
    headers.charset = CharSet;
    headers.mime_type = content_type_ == TSmtpContentType::smtpHTML ? "text/html" : "text/plain";
    headers.date = clock_.Now();
    // Uses the message's own moment, so the printed time and its zone agree around a change to or
    // from daylight saving.
    headers.utc_offset_minutes = LocalUtcOffsetMinutes(headers.date);
    headers.priority = static_cast<int>(HdrPriority);
    // Every message carries its own identity; receivers and spam filters expect one.
    headers.message_id = NewMessageId(network_.LocalHostName());
    headers.read_receipt = RRR;
    headers.x_mailer = XMailer;
    // A header text that is not empty tells the composer that the body is MIME already, so a
    // default stands in when the owner chose multipart without giving one.
    if (content_type_ == TSmtpContentType::smtpMultiPart)
        headers.multipart_header = MultiPartHeader.empty() ? "multipart/mixed" : MultiPartHeader;
    headers.own_headers = OwnHeaders;
    return headers;
}

// Feeds the message to the socket in chunks until enough is waiting. HandleReply makes the first
// call, and OnWritten calls again as data drains, until the composer is gone.
void TSmtpCli::PumpMessage() {
    try {
        while (socket_ && composer_ && socket_->BytesToWrite() < kSendLowWater) {
            std::string chunk;
            const bool more = composer_->Fill(chunk, kSendChunk);
            if (!more) {
                // The closing "." is in this chunk. Removing the composer ends the pumping, and
                // the expected 250 is set before the write, so that the server's verdict on the
                // message is not passed over.
                composer_.reset();
                step_ = Step::DataEnd;
                accepted_ = {250};
                state_ = TSmtpState::smtpWaitingResponse;
            }
            // The display gets the chunk without its last CR LF.
            if (OnDisplay) OnDisplay("> " + chunk.substr(0, chunk.size() - 2));
            socket_->Write(chunk);
        }
    } catch (const std::exception& e) {
        // An attachment that cannot be read: the message must not go out incomplete.
        NoteError(e.what());
        DropSocket();
        Finish(platform::socket_error::kInterrupted);
    }
}

void TSmtpCli::OnWritten() {
    if (OnProgress) OnProgress();
    if (composer_) PumpMessage();
}

// What the server said before encryption no longer counts, so the lists are emptied and it is
// greeted again. The separate step keeps the reply from leading to a second STARTTLS.
void TSmtpCli::OnEncrypted() {
    encrypting_ = false;
    received_.clear();
    reply_size_ = 0;
    extensions_.clear();
    auth_mechanisms_.clear();
    auth_named_.clear();
    SendCommand(Step::EhloAfterTls, "EHLO " + GreetingName(), {250});
}

void TSmtpCli::OnError(int error, std::string_view text) {
    // Has to be read first, because DropSocket changes the state. While connecting, the owner gets
    // the socket's own error number; later failures are reported as interrupted.
    const bool connecting = state_ == TSmtpState::smtpConnecting;
    if (connecting) {
        last_response_ =
            "500 " + std::string(text) + " (Winsock error #" + std::to_string(error) + ")";
        status_code_ = 500;
        NoteError(last_response_);
    } else {
        NoteError(std::string(text));
    }
    DropSocket();
    Finish(connecting ? error : platform::socket_error::kInterrupted);
}

// Finish does nothing when no request is open, so a close while idle is announced by
// OnSessionClosed alone.
void TSmtpCli::OnClosed() {
    DropSocket();
    Finish(platform::socket_error::kInterrupted);
}

// An error gives up the steps still pending: when MAIL FROM is refused, neither RCPT TO nor DATA
// is sent.
void TSmtpCli::StepDone(int error) {
    if (error != 0 || pending_steps_.empty()) {
        Finish(error);
        return;
    }
    RunNextStep();
}

void TSmtpCli::RunNextStep() {
    const TSmtpRequest next = pending_steps_.front();
    pending_steps_.erase(pending_steps_.begin());
    state_ = TSmtpState::smtpInternalReady;
    switch (next) {
        case TSmtpRequest::Helo:
            StartHelo(true);
            break;
        case TSmtpRequest::RcptTo:
            StartRcptTo();
            break;
        case TSmtpRequest::Data:
            StartData();
            break;
        default:
            Finish(0);
            break;
    }
}

void TSmtpCli::Finish(int error) {
    // Several paths can end the same request, for instance an error followed by a close. The first
    // one sets the result and the others stop here.
    if (!request_open_) return;
    request_open_ = false;
    pending_steps_.clear();
    composer_.reset();
    step_ = Step::None;
    state_ = TSmtpState::smtpReady;
    // The posted call may run after this object is gone, and then even reading a member would be
    // wrong. The weak pointer is copied into the call and tested before anything else.
    std::weak_ptr<int> alive = alive_;
    network_.Post([this, alive, serial = request_serial_, request = request_, error] {
        // If a newer request began before this call ran, its serial differs and the old result is
        // dropped, so it cannot be mistaken for the new one's.
        if (alive.expired() || serial != request_serial_) return;
        if (OnRequestDone) OnRequestDone(request, error);
    });
}

// Keeps the first text, which names the cause, over the errors that follow from it. A new
// high-level request clears it.
void TSmtpCli::NoteError(const std::string& text) {
    if (error_message_.empty()) error_message_ = text;
}

// Returns at once without a socket, so a repeated call announces nothing twice. OnSessionClosed is
// posted only if the connection had been made, which is why the flag is saved before it is
// cleared.
void TSmtpCli::DropSocket() {
    if (!socket_) return;
    const bool was_connected = connected_;
    socket_.reset();
    connected_ = false;
    composer_.reset();
    // Abort sets its own state around this call, and that one is left alone.
    if (state_ != TSmtpState::smtpAbort) state_ = TSmtpState::smtpReady;
    if (was_connected) {
        std::weak_ptr<int> alive = alive_;
        network_.Post([this, alive] {
            if (!alive.expired() && OnSessionClosed) OnSessionClosed();
        });
    }
}

void TSmtpCli::Display(std::string_view text) const {
    if (OnDisplay) OnDisplay(text);
}

}  // namespace lks::mail
