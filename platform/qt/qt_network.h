#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>

#include "platform/network.h"

namespace lks::platform {

// How STARTTLS checks the server. Mail exchangers often present certificates no public
// authority signed, so by default the session is encrypted without checking who answers
// (opportunistic encryption, as mail servers deliver to each other); with verify_peer the
// certificate must be valid for the exchanger's name and signed by a system authority or
// one of extra_authorities.
struct TlsSettings {
    bool verify_peer = false;
    QList<QSslCertificate> extra_authorities;
};

// The network over Qt sockets and timers on the thread that creates it.
class QtNetwork final : public Network {
  public:
    explicit QtNetwork(TlsSettings tls = {});
    ~QtNetwork() override;

    std::unique_ptr<StreamSocket> NewStreamSocket(StreamSocketEvents& events) override;
    std::unique_ptr<DatagramSocket> NewDatagramSocket(DatagramSocketEvents& events) override;
    std::unique_ptr<Timer> NewTimer(std::function<void()> on_tick) override;
    void Post(std::function<void()> work) override;
    std::string LocalHostName() const override;

  private:
    TlsSettings tls_;
    QObject context_;
};

}  // namespace lks::platform
