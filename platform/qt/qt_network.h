#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>

#include "platform/network.h"

namespace lks::platform {

// How STARTTLS checks the server. Every certificate is checked: it must be valid for the
// server's name and signed by a system authority or one of extra_authorities (those the
// user added), and IsPeerVerified says whether it was. Mail exchangers often present
// certificates no public authority signed, so by default a session whose certificate fails
// the check is still encrypted (opportunistic encryption, as mail servers deliver to each
// other) but counts as unchecked; with verify_peer such a session fails instead.
struct TlsSettings {
    bool verify_peer = false;
    QList<QSslCertificate> extra_authorities;
};

// Whether sockets ask the system for a proxy. Direct delivery talks to mail exchangers and DNS
// servers that no proxy stands before: asking costs a look-up of the system settings (and a
// read of the services file) on every connection, so its sockets go direct.
enum class ProxyRoute { System, Direct };

// The network over Qt sockets and timers on the thread that creates it.
class QtNetwork final : public Network {
  public:
    explicit QtNetwork(TlsSettings tls = {}, ProxyRoute route = ProxyRoute::System);
    ~QtNetwork() override;

    std::unique_ptr<StreamSocket> NewStreamSocket(StreamSocketEvents& events) override;
    std::unique_ptr<DatagramSocket> NewDatagramSocket(DatagramSocketEvents& events) override;
    std::unique_ptr<Timer> NewTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> work) override;
    std::string LocalHostName() const override;

  private:
    TlsSettings tls_;
    ProxyRoute route_;
    QObject context_;
};

}  // namespace lks::platform
