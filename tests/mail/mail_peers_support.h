#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../platform/scratch_folder.h"
#include "platform/qt/qt_network.h"

namespace lks::testing {

// The loopback peers of the mail tests, started on free ports and stopped on destruction:
// dnsmasq answering for the zone below, the SMTP peers of smtp_peers.py (plain server on
// 127.0.0.1, STARTTLS server on 127.0.0.3, silent server on 127.0.0.2) and a test
// certificate for tls.mx.test.
//   mx.test        MX 10 mail.mx.test (127.0.0.1)
//   tls.test       MX 10 tls.mx.test (127.0.0.3, STARTTLS)
//   backup.test    MX 10 dead.mx.test (127.0.0.4, nobody listens), MX 20 mail.mx.test
//   alias.test     CNAME mx.test
//   badalias.test  CNAME nomx.test (which has no MX)
//   nomx.test      A 127.0.0.1, no MX
//   silent.test    MX 10 silent.mx.test (127.0.0.2)
//   anything else under .test: no such domain
class MailPeers {
  public:
    // light: the SMTP peers record envelopes and sizes only, not parsed messages.
    explicit MailPeers(bool light = false);
    ~MailPeers();

    std::uint16_t smtp_port() const { return smtp_port_; }
    std::uint16_t dns_port() const { return dns_port_; }
    const std::string& certificate_path() const { return cert_; }
    // Settings that check certificates and trust the test certificate.
    platform::TlsSettings TrustingTls() const;
    const ScratchFolder& folder() const { return folder_; }
    // One JSON object per message received so far.
    std::vector<std::string> ReceivedLines() const;
    // One JSON object per login attempt so far (mechanism, login, tls, ok).
    std::vector<std::string> LoginLines() const;

  private:
    std::vector<std::string> JsonLines(const char* name) const;
    void MakeCertificate();
    void StartSmtp(bool light);
    void StartDns();

    ScratchFolder folder_;
    std::string cert_;
    std::string key_;
    std::unique_ptr<QProcess> smtp_;
    std::unique_ptr<QProcess> dns_;
    std::uint16_t smtp_port_ = 0;
    std::uint16_t dns_port_ = 0;
};

// The application object of the peer tests, made on first use.
QCoreApplication& PeerTestApplication();

// Runs the Qt event loop until done() holds or the time is up; false on time-out.
bool RunEventsUntil(const std::function<bool()>& done, int timeout_ms);

}  // namespace lks::testing
