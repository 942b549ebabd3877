#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network.h"

namespace lks::mail {

// DNS message (RFC 1035), all 16- and 32-bit fields big-endian:
//   OFFSET | SIZE | MEANING
//   0      | 2    | id
//   2      | 2    | flags: bit 15 response, bits 11-14 opcode, bit 10 authoritative answer,
//          |      |   bit 9 truncated, bit 8 recursion desired, bit 7 recursion available,
//          |      |   bits 0-3 response code
//   4      | 2    | question count
//   6      | 2    | answer count
//   8      | 2    | authority count
//   10     | 2    | additional count
//   12     | n    | questions: name, type (2), class (2)
//   12 + n | ...  | answers: name, type (2), class (2), time to live (4), data length (2), data
// A name is a run of labels, each a length byte (0-63) and that many bytes, ended by a zero
// byte or by a two-byte pointer (top bits 11, low 14 bits an offset into the message).
namespace dns_type {
inline constexpr std::uint16_t kA = 1;
inline constexpr std::uint16_t kCname = 5;
inline constexpr std::uint16_t kMx = 15;
}  // namespace dns_type

struct DnsRecord {
    std::string name;
    std::uint16_t type = 0;
    std::uint16_t record_class = 0;
    std::uint32_t ttl = 0;
    std::uint16_t preference = 0;  // MX only
    std::string host;              // MX exchange, CNAME target, or an A record's dotted address
};

struct DnsReply {
    std::uint16_t id = 0;
    int response_code = 0;
    int opcode = 0;
    bool authoritative = false;
    bool truncated = false;
    bool recursion_available = false;
    std::uint16_t question_count = 0;
    std::uint16_t answer_count = 0;
    std::uint16_t authority_count = 0;
    std::uint16_t additional_count = 0;
    std::string question_name;
    std::uint16_t question_type = 0;
    std::uint16_t question_class = 0;
    std::vector<DnsRecord> answers;  // at most kMaxAnswers, in reply order
};

inline constexpr std::size_t kMaxDnsAnswers = 50;
inline constexpr std::size_t kMaxDnsPacket = 512;

// The query packet for name; throws std::invalid_argument for a name that is no valid
// host name in DNS terms (empty label, label over 63 bytes, name over 253 bytes).
std::string BuildDnsQuery(std::uint16_t id, std::string_view name, std::uint16_t type);

// Parses a reply. Nothing for a datagram shorter than 12 bytes or without the response
// bit. A count, length or pointer that leads outside the packet, a pointer that does not
// lead backwards (a loop), or a name reached through more than 127 pointers ends parsing
// with what has been recorded so far.
std::optional<DnsReply> ParseDnsReply(std::string_view packet);

// Names compared as DNS compares them: ASCII case-insensitive, a final dot ignored.
bool SameDnsName(std::string_view a, std::string_view b);

// One DNS question at a time over UDP. Each query goes out from a fresh socket on a port
// the system chooses, with a random id; only a reply from the server that carries that id
// and that question is taken. The time-out belongs to the owner.
class TDnsQuery final : private platform::DatagramSocketEvents {
  public:
    explicit TDnsQuery(platform::Network& network, std::function<std::uint16_t()> random_id = {});
    ~TDnsQuery() override;
    TDnsQuery(const TDnsQuery&) = delete;
    TDnsQuery& operator=(const TDnsQuery&) = delete;

    std::uint16_t Port = 53;
    std::string Addr;

    // Error 0 once a matching reply has been parsed, else the socket's error number.
    std::function<void(int error)> OnRequestDone;

    std::uint16_t QueryMx(std::string_view domain) { return Query(domain, dns_type::kMx); }
    // Sends the question to Addr:Port and returns its id; a later reply to an earlier
    // question is not taken.
    std::uint16_t Query(std::string_view name, std::uint16_t type);
    // Forgets the question in flight.
    void Cancel();
    bool Pending() const { return pending_; }

    const DnsReply& Reply() const { return reply_; }

  private:
    void OnDatagram(std::string_view bytes) override;
    void OnError(int error, std::string_view text) override;

    platform::Network& network_;
    std::function<std::uint16_t()> random_id_;
    std::unique_ptr<platform::DatagramSocket> socket_;
    bool pending_ = false;
    std::uint16_t id_ = 0;
    std::string name_;
    std::uint16_t type_ = 0;
    DnsReply reply_;
};

}  // namespace lks::mail
