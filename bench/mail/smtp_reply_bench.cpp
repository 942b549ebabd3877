// The SMTP client reading a server's EHLO reply: an ordinary one, and 256 KB of AUTH lines
// that each name mechanisms not named before, as a hostile mail exchanger could send.
#include <benchmark/benchmark.h>

#include <string>

#include "fake_network_support.h"
#include "mail/smtp_client.h"
#include "tests/doubles/platform/fake_clock.h"

namespace {

using namespace lks;

std::string ManyMechanisms(std::size_t size) {
    std::string reply;
    for (int n = 0; reply.size() < size;) {
        std::string line = "250-AUTH";
        while (line.size() < 500) line += " M" + std::to_string(n++);
        reply += line + "\r\n";
    }
    return reply + "250 8BITMIME\r\n";
}

// Opens a session and has the server greet and answer EHLO with `reply`, a line at a time as
// the lines arrive; returns whether the client took the reply.
bool ReadEhloReply(const std::string& reply) {
    testing::FakeNetwork network;
    platform::FakeClock clock;
    mail::TSmtpCli client(network, clock);
    client.Host = "192.0.2.25";
    client.SignOn = "client.test";
    int error = -1;
    client.OnRequestDone = [&](mail::TSmtpRequest, int e) { error = e; };
    client.OpenSession();
    network.LastStream()->events().OnConnected();
    network.LastStream()->events().OnReceived("220 mx.test\r\n");
    for (std::size_t at = 0; at < reply.size() && network.LastStream() != nullptr;) {
        const std::size_t end = reply.find('\n', at) + 1;
        network.LastStream()->events().OnReceived(std::string_view(reply).substr(at, end - at));
        at = end;
    }
    network.RunPosted();
    return error == 0;
}

void BM_UsualEhloReply(benchmark::State& state) {
    const std::string reply =
        "250-mx.test\r\n250-PIPELINING\r\n250-SIZE 10240000\r\n250-STARTTLS\r\n"
        "250-AUTH PLAIN LOGIN CRAM-MD5\r\n250-ENHANCEDSTATUSCODES\r\n250 8BITMIME\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(ReadEhloReply(reply));
}
BENCHMARK(BM_UsualEhloReply);

void BM_EndlessAuthLines(benchmark::State& state) {
    const std::string reply = ManyMechanisms(256 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(ReadEhloReply(reply));
}
BENCHMARK(BM_EndlessAuthLines)->Unit(benchmark::kMillisecond);

}  // namespace
