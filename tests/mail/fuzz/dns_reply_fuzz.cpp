// Reads the fuzzer's bytes as a datagram from a DNS server: the reply parser, then what a
// delivery connection makes of the names it found. Nothing may throw, and every name read
// stays within the length a DNS name can have.

#include "mail/dns_query.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// The longest name the parser keeps: 255 bytes of labels and dots.
constexpr std::size_t kLongestName = 255;

void CheckName(std::string_view name) {
    if (name.size() > kLongestName) std::abort();
    // A name read may be asked for next (an exchanger's address): either it is refused as a
    // question or it makes one.
    try {
        (void)lks::mail::BuildDnsQuery(1, name, lks::mail::dns_type::kA);
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lks::mail;
    const std::string_view packet(reinterpret_cast<const char*>(data), size);
    const std::optional<DnsReply> reply = ParseDnsReply(packet);
    if (!reply) return 0;
    if (reply->answers.size() > kMaxDnsAnswers) std::abort();
    CheckName(reply->question_name);
    for (const DnsRecord& record : reply->answers) {
        CheckName(record.name);
        CheckName(record.host);
        (void)SameDnsName(record.name, reply->question_name);
    }
    return 0;
}
