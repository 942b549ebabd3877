/*
 * Asks a DNS server one question at a time over UDP and turns its reply into records. Query builds
 * the packet, opens a fresh socket and sends; OnDatagram parses what comes back, compares it with
 * the remembered id, name and type, and reports a match through OnRequestDone. A question stays
 * pending until a matching reply, a socket error or Cancel, since no timer runs here. The parsing
 * works on a bounds-checked reader and keeps the records completed before a malformed part.
 */
#include "mail/dns_query.h"

#include <random>
#include <stdexcept>

#include "platform/text_case.h"

namespace lks::mail {

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kMaxName = 255;
// A name has at most 127 labels, so it never needs more pointers than that; a longer chain
// only makes every name read walk back through the whole reply.
constexpr int kMaxPointers = 127;

// Each read takes the caller's position, checks the bounds and moves the position forward. After a
// false result the position may stand part way through a value, so callers stop there.
class Reader {
  public:
    explicit Reader(std::string_view packet) : packet_(packet) {}

    bool U16(std::size_t& pos, std::uint16_t& value) const {
        if (pos + 2 > packet_.size()) return false;
        value = static_cast<std::uint16_t>(Byte(pos) << 8 | Byte(pos + 1));
        pos += 2;
        return true;
    }
    bool U32(std::size_t& pos, std::uint32_t& value) const {
        std::uint16_t high = 0, low = 0;
        if (!U16(pos, high) || !U16(pos, low)) return false;
        value = std::uint32_t{high} << 16 | low;
        return true;
    }
    // Reads a possibly compressed name starting at pos; pos moves past it.
    bool Name(std::size_t& pos, std::string& name) const {
        // Two cursors are at work: at follows the labels wherever pointers lead, while pos must
        // end just behind the name as it stands in the record. A name reached through a pointer
        // therefore moves pos only to the end of the first pointer.
        name.clear();
        std::size_t at = pos;
        bool jumped = false;
        int pointers = 0;
        while (true) {
            if (at >= packet_.size()) return false;
            const unsigned length = Byte(at);
            if (length == 0) {
                if (!jumped) pos = at + 1;
                return true;
            }
            if (length >= 0xC0) {
                if (at + 2 > packet_.size()) return false;
                // The low six bits of the first byte are the high part of the offset: bytes C1 05
                // give 1 * 256 + 5 = 261.
                const std::size_t target = (length & 0x3F) << 8 | Byte(at + 1);
                // Only backwards: a pointer chain then always ends.
                if (target >= at || ++pointers > kMaxPointers) return false;
                if (!jumped) pos = at + 2;
                jumped = true;
                at = target;
                continue;
            }
            // Lengths from 64 to 191 have top bits 01 or 10, which mark neither a label nor a
            // pointer.
            if (length > 63 || at + 1 + length > packet_.size()) return false;
            if (!name.empty()) name += '.';
            name.append(packet_.substr(at + 1, length));
            if (name.size() > kMaxName) return false;
            at += 1 + length;
        }
    }

  private:
    // Goes through unsigned char because a plain char may be signed, and a byte such as 0xC0 would
    // then turn negative. Callers check the bounds first.
    unsigned Byte(std::size_t pos) const { return static_cast<unsigned char>(packet_[pos]); }
    std::string_view packet_;
};

void PutU16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

}  // namespace

// Writes the 12-byte header, the name as labels, then type and class. "mx.test" becomes 2 m x 4 t
// e s t 0, which is 9 bytes, so the packet has 12 + 9 + 4 = 25.
std::string BuildDnsQuery(std::uint16_t id, std::string_view name, std::uint16_t type) {
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    // On the wire a name takes two bytes more than its text, the first length byte and the closing
    // zero, so 253 characters fill the 255 that DNS allows.
    if (name.empty() || name.size() > 253) throw std::invalid_argument("Invalid domain name");
    std::string packet;
    PutU16(packet, id);
    PutU16(packet, 0x0100);  // standard query, recursion desired
    PutU16(packet, 1);
    PutU16(packet, 0);
    PutU16(packet, 0);
    PutU16(packet, 0);
    std::size_t start = 0;
    // The comparison includes the end so that a name still ending in a dot yields an empty last
    // label and is refused. After a proper last label start is size + 1 and the loop ends.
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63) throw std::invalid_argument("Invalid domain name");
        for (char c : label) {
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
                throw std::invalid_argument("Invalid domain name");
        }
        packet += static_cast<char>(label.size());
        packet += label;
        start = dot + 1;
    }
    packet += '\0';
    PutU16(packet, type);
    PutU16(packet, 1);  // Internet
    return packet;
}

// The size check guarantees the twelve header bytes, which is why the results of the header reads
// are not tested. Flags of 0x8183, for example, mean a response with opcode 0, recursion available
// and response code 3.
std::optional<DnsReply> ParseDnsReply(std::string_view packet) {
    if (packet.size() < kHeaderSize) return std::nullopt;
    const Reader in(packet);
    std::size_t pos = 0;
    DnsReply reply;
    std::uint16_t flags = 0;
    in.U16(pos, reply.id);
    in.U16(pos, flags);
    if ((flags & 0x8000) == 0) return std::nullopt;
    reply.response_code = flags & 0x0F;
    reply.opcode = flags >> 11 & 0x0F;
    reply.authoritative = (flags & 0x0400) != 0;
    reply.truncated = (flags & 0x0200) != 0;
    reply.recursion_available = (flags & 0x0080) != 0;
    in.U16(pos, reply.question_count);
    in.U16(pos, reply.answer_count);
    in.U16(pos, reply.authority_count);
    in.U16(pos, reply.additional_count);

    // The first question is kept; any further ones are skipped.
    for (unsigned q = 0; q < reply.question_count; ++q) {
        std::string name;
        std::uint16_t type = 0, record_class = 0;
        // Questions have no length field, so each must be read through to find where the answers
        // begin.
        if (!in.Name(pos, name) || !in.U16(pos, type) || !in.U16(pos, record_class)) return reply;
        if (q == 0) {
            reply.question_name = std::move(name);
            reply.question_type = type;
            reply.question_class = record_class;
        }
    }
    for (unsigned a = 0; a < reply.answer_count && reply.answers.size() < kMaxDnsAnswers; ++a) {
        DnsRecord record;
        std::uint16_t length = 0;
        if (!in.Name(pos, record.name) || !in.U16(pos, record.type) ||
            !in.U16(pos, record.record_class) || !in.U32(pos, record.ttl) || !in.U16(pos, length) ||
            pos + length > packet.size()) {
            return reply;
        }
        // data reads inside the record while pos already stands at the next one, so a type that is
        // not decoded is still kept, with an empty host. Names may point back to earlier parts of
        // the packet, but must end within the record's own data.
        std::size_t data = pos;
        pos += length;
        bool complete = true;
        if (record.type == dns_type::kMx) {
            complete = in.U16(data, record.preference) && in.Name(data, record.host) && data <= pos;
        } else if (record.type == dns_type::kCname) {
            complete = in.Name(data, record.host) && data <= pos;
        } else if (record.type == dns_type::kA && length == 4) {
            for (int i = 0; i < 4; ++i) {
                if (i > 0) record.host += '.';
                record.host += std::to_string(static_cast<unsigned char>(packet[data + i]));
            }
        }
        // A record whose data does not decode is dropped and ends the parsing; the answers before
        // it remain.
        if (!complete) return reply;
        reply.answers.push_back(std::move(record));
    }
    return reply;
}

bool SameDnsName(std::string_view a, std::string_view b) {
    if (!a.empty() && a.back() == '.') a.remove_suffix(1);
    if (!b.empty() && b.back() == '.') b.remove_suffix(1);
    return platform::EqualsIgnoringAsciiCase(a, b);
}

TDnsQuery::TDnsQuery(platform::Network& network, std::function<std::uint16_t()> random_id)
    : network_(network), random_id_(std::move(random_id)) {
    if (!random_id_) {
        // The engine lives inside the mutable lambda, so it is seeded once and later calls
        // continue its sequence.
        random_id_ = [engine = std::mt19937(std::random_device{}())]() mutable {
            return static_cast<std::uint16_t>(engine());
        };
    }
}

TDnsQuery::~TDnsQuery() = default;

std::uint16_t TDnsQuery::Query(std::string_view name, std::uint16_t type) {
    const std::uint16_t id = random_id_();
    // Built before Cancel because it throws on an invalid name; the question already in flight
    // then goes on undisturbed.
    const std::string packet = BuildDnsQuery(id, name, type);
    Cancel();
    reply_ = DnsReply{};
    socket_ = network_.NewDatagramSocket(*this);
    id_ = id;
    name_ = std::string(name);
    type_ = type;
    // Set before sending, so that an error reported from within SendTo would not be ignored by
    // OnError.
    pending_ = true;
    socket_->SendTo(Addr, Port, packet);
    return id;
}

void TDnsQuery::Cancel() {
    // Drops the socket without calling OnRequestDone; the owner that cancels gets no callback.
    socket_.reset();
    pending_ = false;
}

void TDnsQuery::OnDatagram(std::string_view bytes) {
    if (!pending_) return;
    std::optional<DnsReply> reply = ParseDnsReply(bytes);
    if (!reply || reply->id != id_ || reply->question_count < 1 || reply->question_type != type_ ||
        reply->question_class != 1 || !SameDnsName(reply->question_name, name_)) {
        return;  // not the answer to our question: keep waiting
    }
    // State is settled before the callback, which therefore sees Pending() false and the new
    // Reply(). The response code is not examined: a server's refusal also arrives as error 0, and
    // the owner must look at response_code.
    reply_ = std::move(*reply);
    pending_ = false;
    if (OnRequestDone) OnRequestDone(0);
}

void TDnsQuery::OnError(int error, std::string_view) {
    if (!pending_) return;
    // reply_ is still the blank one that Query put there, so no earlier answer can be taken for
    // this one.
    pending_ = false;
    if (OnRequestDone) OnRequestDone(error);
}

}  // namespace lks::mail
