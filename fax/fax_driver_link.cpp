/*
 * Carries fax jobs from a printer back end to a program over a local stream socket, with the
 * message coding and checks this needs. For each event the client opens a new connection, confirms
 * that the peer runs under its own user id and writes one fixed-size message. A job start keeps
 * the connection open for the reply, whose file name is accepted only inside the spool folder; a
 * job end closes it without waiting. On failure the client leaves the reason in its error text.
 */
#include "fax/fax_driver_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/posix_io.h"
#include "platform/unique_fd.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

// The limit applies to each wait for more bytes, so a reply that arrives in pieces may take longer
// in all.
constexpr int kReplyTimeoutMs = 60000;

// Reads until `buffer` is full, the peer closes or the time runs out; the bytes read.
std::size_t ReadMessage(int fd, std::span<std::uint8_t> buffer, int timeoutMs) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        // A signal can interrupt the wait or the read without ending the connection, so both are
        // tried again.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

std::array<std::uint8_t, kFaxLinkMessageSize> FaxLinkMessage::Encode() const {
    // Zero-filling pads the text: code 1 with "abc" becomes 1, 3, the three letters and 252 zero
    // bytes.
    std::array<std::uint8_t, kFaxLinkMessageSize> bytes{};
    const std::size_t length = std::min(text.size(), kFaxLinkMaxText);
    bytes[0] = code;
    bytes[1] = static_cast<std::uint8_t>(length);
    std::memcpy(bytes.data() + 2, text.data(), length);
    return bytes;
}

std::optional<FaxLinkMessage> FaxLinkMessage::Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    bytes = bytes.first(std::min(bytes.size(), kFaxLinkMessageSize));
    // If 5 bytes arrived and the length byte says 10, the 3 text bytes present are taken; the size
    // check above keeps the subtraction from wrapping.
    const std::size_t length = std::min<std::size_t>(bytes[1], bytes.size() - 2);
    return FaxLinkMessage{bytes[0],
                          std::string(reinterpret_cast<const char*>(bytes.data() + 2), length)};
}

std::optional<uid_t> PeerUid(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool IsInsideFolder(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error || file.empty() || !file.has_filename()) return false;
    const fs::path target = fs::weakly_canonical(fs::absolute(file, error), error);
    if (error) return false;
    // Whole path parts are compared, so a folder /run/spool does not match /run/spool2/a as a
    // string prefix would. The file must have a part left over at the end, which rules out the
    // folder itself.
    auto rootPart = root.begin();
    auto targetPart = target.begin();
    for (; rootPart != root.end(); ++rootPart, ++targetPart)
        if (targetPart == target.end() || *rootPart != *targetPart) return false;
    return targetPart != target.end();
}

int FaxLinkClient::Send(const FaxLinkMessage& message) {
    const fs::path socketPath = FaxLinkSocketPath(runtime_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = socketPath.string();
    // An equal size is refused too, since the copy below needs one more byte for the terminating
    // zero.
    if (name.size() >= sizeof address.sun_path) {
        error_ = "the socket path is too long: " + name;
        return -1;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen() ||
        ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error_ = "the fax program is not running (" + name + ": " +
                 std::error_code(errno, std::generic_category()).message() + ")";
        return -1;
    }
    // The check comes before the write, so the document name does not reach a program of another
    // user.
    const std::optional<uid_t> peer = PeerUid(fd.Get());
    if (!peer || *peer != ::getuid()) {
        error_ = "the fax link socket " + name + " belongs to another user";
        return -1;
    }
    const auto bytes = message.Encode();
    if (!platform::WriteFully(fd.Get(), std::as_bytes(std::span(bytes)))) {
        error_ = "the fax program closed the link";
        return -1;
    }
    // Release hands the descriptor to the caller, who must close it; on the earlier returns fd
    // closes it.
    return fd.Release();
}

std::optional<fs::path> FaxLinkClient::JobStart(std::string_view documentName) {
    platform::UniqueFd fd(
        Send({static_cast<std::uint8_t>(FaxLinkEvent::JobStart), std::string(documentName)}));
    if (!fd.IsOpen()) return std::nullopt;
    std::array<std::uint8_t, kFaxLinkMessageSize> reply{};
    const std::size_t got = ReadMessage(fd.Get(), reply, kReplyTimeoutMs);
    const std::optional<FaxLinkMessage> message =
        FaxLinkMessage::Decode(std::span(reply).first(got));
    if (!message || message->code != static_cast<std::uint8_t>(FaxLinkEvent::FileNameReply)) {
        error_ = "the fax program gave no file name";
        return std::nullopt;
    }
    if (message->text.empty()) {
        error_ = "the fax program refused the job";
        return std::nullopt;
    }
    const fs::path file = message->text;
    if (!IsInsideFolder(file, FaxSpoolFolder(runtime_))) {
        error_ = "the fax program named a file outside its spool folder: " + message->text;
        return std::nullopt;
    }
    return file;
}

bool FaxLinkClient::JobEnd() {
    // True means that the message was written to the checked peer, not that the program has
    // handled it.
    platform::UniqueFd fd(Send({static_cast<std::uint8_t>(FaxLinkEvent::JobEnd), {}}));
    return fd.IsOpen();
}

}  // namespace lks::fax
