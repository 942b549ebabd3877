/*
 * Keeps the fake network's lists of sockets in step with their lifetimes: a socket adds itself
 * when built and removes itself when destroyed, so the network has to outlive its sockets. The
 * factories give ownership to the caller, while the network keeps plain pointers through which a
 * test reaches the sockets.
 */
#include "fake_network_support.h"

#include <algorithm>

namespace lks::testing {

FakeStreamSocket::FakeStreamSocket(FakeNetwork& network, platform::StreamSocketEvents& events)
    : network_(network), events_(events) {
    network_.Add(this);
}

FakeStreamSocket::~FakeStreamSocket() {
    network_.Remove(this);
}

FakeDatagramSocket::FakeDatagramSocket(FakeNetwork& network, platform::DatagramSocketEvents& events)
    : network_(network), events_(events) {
    network_.Add(this);
}

FakeDatagramSocket::~FakeDatagramSocket() {
    network_.Remove(this);
}

void FakeDatagramSocket::SendTo(const std::string& address, std::uint16_t port,
                                std::string_view bytes) {
    // Nothing is delivered. The bytes are copied and stored with their sender, so a test can
    // inspect them later and answer through that socket's events.
    network_.datagrams().push_back({address, port, std::string(bytes), this});
}

std::unique_ptr<platform::StreamSocket> FakeNetwork::NewStreamSocket(
    platform::StreamSocketEvents& events) {
    return std::make_unique<FakeStreamSocket>(*this, events);
}

std::unique_ptr<platform::DatagramSocket> FakeNetwork::NewDatagramSocket(
    platform::DatagramSocketEvents& events) {
    return std::make_unique<FakeDatagramSocket>(*this, events);
}

std::unique_ptr<platform::Timer> FakeNetwork::NewTimer(std::function<void()> on_tick) {
    auto timer = std::make_unique<FakeTimer>(std::move(on_tick));
    timers_.push_back(timer.get());
    return timer;
}

void FakeNetwork::RunPosted() {
    while (!posted_.empty()) {
        // Taken off the queue before it runs, so work that posts more or calls RunPosted itself
        // does not meet itself at the front again.
        auto work = std::move(posted_.front());
        posted_.pop_front();
        work();
    }
}

bool FakeNetwork::IsLive(const FakeDatagramSocket* socket) const {
    // Compares addresses without following the pointer, so it can be asked about a socket that has
    // already been destroyed.
    return socket != nullptr && std::find(datagram_sockets_.begin(), datagram_sockets_.end(),
                                          socket) != datagram_sockets_.end();
}

void FakeNetwork::Remove(FakeStreamSocket* s) {
    std::erase(streams_, s);
}

void FakeNetwork::Remove(FakeDatagramSocket* s) {
    std::erase(datagram_sockets_, s);
}

}  // namespace lks::testing
