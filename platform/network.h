#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/timer.h"

namespace lks::platform {

// Socket error numbers that the mail engines report as results (Winsock numbering).
namespace socket_error {
inline constexpr int kInterrupted = 10004;  // the connection closed before the request ended
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kNetworkError = 10050;
}  // namespace socket_error

// What a stream socket tells its owner. Calls arrive from the event loop, never from
// inside a call the owner made on the socket.
class StreamSocketEvents {
  public:
    virtual ~StreamSocketEvents() = default;
    virtual void OnConnected() = 0;
    virtual void OnReceived(std::string_view bytes) = 0;
    // Some queued bytes have gone out.
    virtual void OnWritten() = 0;
    virtual void OnEncrypted() = 0;
    // Connecting, encrypting or the connection failed; the socket is closed and says nothing more.
    virtual void OnError(int error, std::string_view text) = 0;
    // The peer closed the connection.
    virtual void OnClosed() = 0;
};

// One TCP connection, optionally upgraded to TLS.
class StreamSocket {
  public:
    virtual ~StreamSocket() = default;
    // Binds the connection's local end to an address before Connect; false when the
    // address is not one of this machine's.
    virtual bool BindLocal(const std::string& address) = 0;
    // Resolves the host when it is a name, then connects.
    virtual void Connect(const std::string& host, std::uint16_t port) = 0;
    virtual void Write(std::string_view bytes) = 0;
    virtual std::size_t BytesToWrite() const = 0;
    // Starts TLS on the open connection; peer_name is the name the certificate is checked for.
    virtual void StartEncryption(const std::string& peer_name) = 0;
    virtual bool IsEncrypted() const = 0;
    // Whether the session is encrypted and the peer's certificate was checked: valid for the
    // name given to StartEncryption and signed by an authority of the system or one the user
    // added.
    virtual bool IsPeerVerified() const = 0;
    // Closes in order once the queued bytes have gone.
    virtual void Close() = 0;
};

class DatagramSocketEvents {
  public:
    virtual ~DatagramSocketEvents() = default;
    virtual void OnDatagram(std::string_view bytes) = 0;
    virtual void OnError(int error, std::string_view text) = 0;
};

// A UDP socket bound to a fresh local port chosen by the system.
class DatagramSocket {
  public:
    virtual ~DatagramSocket() = default;
    // Sends one datagram to address:port (a numeric address); only replies from there are passed
    // on.
    virtual void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) = 0;
};

// The event loop side of networking: sockets, timers, and work run after the current event.
// Destroying a socket or timer stops all its calls at once.
class Network {
  public:
    virtual ~Network() = default;
    virtual std::unique_ptr<StreamSocket> NewStreamSocket(StreamSocketEvents& events) = 0;
    virtual std::unique_ptr<DatagramSocket> NewDatagramSocket(DatagramSocketEvents& events) = 0;
    virtual std::unique_ptr<Timer> NewTimer(std::function<void()> on_tick) = 0;
    // Runs work once the current event has returned.
    virtual void Post(std::function<void()> work) = 0;
    // The local host name, for HELO.
    virtual std::string LocalHostName() const = 0;
};

}  // namespace lks::platform
