#pragma once
// The link between the fax printer's back end and the program: a Unix stream socket in the
// user's run-time folder ("larkspur-fax.sock", mode 0600). Each connection carries one
// message from the back end; a job start is answered with the name of the FXF file to write.
//
// Message (always 257 bytes on the wire):
//   OFFSET | SIZE | MEANING
//   -------+------+-------------------------------------------------------------------
//        0 |    1 | event code: 1 job start (back end to program), 2 job end (back end
//          |      | to program), 3 file name reply (program to back end)
//        1 |    1 | length n of the text, 0..255
//        2 |  255 | the text: the document name for code 1, the output file name for
//          |      | code 3, unused for code 2; bytes after the first n are 0
//
// Both sides check who is at the other end (SO_PEERCRED): the program serves only its own
// user, and the back end talks only to a program of the job's user. The file names handed
// over lie inside the spool folder "larkspur-fax-spool" beside the socket.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lks::fax {

inline constexpr std::size_t kFaxLinkMessageSize = 257;
inline constexpr std::size_t kFaxLinkMaxText = 255;
inline constexpr std::string_view kFaxLinkSocketName = "larkspur-fax.sock";
inline constexpr std::string_view kFaxSpoolFolderName = "larkspur-fax-spool";

enum class FaxLinkEvent : std::uint8_t { JobStart = 1, JobEnd = 2, FileNameReply = 3 };

struct FaxLinkMessage {
    std::uint8_t code = 0;
    std::string text;

    // The 257 bytes; a text longer than 255 bytes is cut to its first 255.
    std::array<std::uint8_t, kFaxLinkMessageSize> Encode() const;
    // Reads a message of up to 257 received bytes; the text length is capped at the bytes
    // that arrived. Nothing when fewer than 2 bytes arrived.
    static std::optional<FaxLinkMessage> Decode(std::span<const std::uint8_t> bytes);
};

// The uid of the process at the other end of a connected Unix socket.
std::optional<uid_t> PeerUid(int socket);

// True when `file` names an entry inside `folder` or one of its sub-folders, after links
// and ".." are resolved (the folder must exist; the file need not).
bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// The socket and spool folder in a run-time folder.
inline std::filesystem::path FaxLinkSocketPath(const std::filesystem::path& runtime) {
    return runtime / kFaxLinkSocketName;
}
inline std::filesystem::path FaxSpoolFolder(const std::filesystem::path& runtime) {
    return runtime / kFaxSpoolFolderName;
}

// The back end's side: one connection per event.
class FaxLinkClient {
  public:
    explicit FaxLinkClient(std::filesystem::path runtime) : runtime_(std::move(runtime)) {}

    // Announces a job; the FXF file to write, or nothing with Error() saying why (no
    // program listening, a program of another user, or a name outside the spool folder).
    std::optional<std::filesystem::path> JobStart(std::string_view documentName);
    // Announces that the file of the job is complete.
    bool JobEnd();

    const std::string& Error() const { return error_; }

  private:
    // Connects, checks the peer and sends one message; the socket, or -1.
    int Send(const FaxLinkMessage& message);

    std::filesystem::path runtime_;
    std::string error_;
};

}  // namespace lks::fax
