// Reading DNS replies: a delivery connection's usual MX reply, and the largest datagram a
// reply can be (64 KB) filled with questions whose names each point at the one before, so
// that reading every name walks back through all the names before it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "mail/dns_query.h"

namespace {

using lks::mail::ParseDnsReply;

void U16(std::string& out, unsigned value) {
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

std::string Header(unsigned questions, unsigned answers) {
    std::string packet;
    for (const unsigned value : {0x1234u, 0x8180u, questions, answers, 0u, 0u}) U16(packet, value);
    return packet;
}

std::string UsualMxReply() {
    std::string packet = Header(1, 3);
    packet += std::string("\7example\3com", 12) + '\0';
    U16(packet, 15);
    U16(packet, 1);
    for (unsigned preference : {10u, 20u, 30u}) {
        U16(packet, 0xC00C);  // the question's name
        for (const unsigned value : {15u, 1u, 0u, 300u, 9u, preference}) U16(packet, value);
        packet += std::string("\4mx") + static_cast<char>('0' + preference / 10);
        U16(packet, 0xC00C);
    }
    return packet;
}

std::string PointerChainReply() {
    constexpr std::size_t kDatagram = 65507;
    std::string questions;
    questions += '\0';  // the first question asks for the root
    U16(questions, 15);
    U16(questions, 1);
    unsigned count = 1;
    std::size_t previous = 12;
    std::size_t deepest = 12;
    while (12 + questions.size() + 6 <= kDatagram) {
        const std::size_t at = 12 + questions.size();
        U16(questions, 0xC000 | static_cast<unsigned>(previous < 0x4000 ? previous : deepest));
        U16(questions, 15);
        U16(questions, 1);
        if (at < 0x4000) deepest = at;
        previous = at;
        ++count;
    }
    return Header(count, 0) + questions;
}

void BM_UsualMxReply(benchmark::State& state) {
    const std::string packet = UsualMxReply();
    for (auto _ : state) benchmark::DoNotOptimize(ParseDnsReply(packet));
}
BENCHMARK(BM_UsualMxReply);

void BM_PointerChainDatagram(benchmark::State& state) {
    const std::string packet = PointerChainReply();
    for (auto _ : state) benchmark::DoNotOptimize(ParseDnsReply(packet));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_PointerChainDatagram)->Unit(benchmark::kMillisecond);

}  // namespace
