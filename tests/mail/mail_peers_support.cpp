/*
 * Starts and stops the loopback SMTP and DNS processes the mail tests talk to, and runs the Qt
 * event loop while a test waits for a result. The constructor makes the certificate first, because
 * the SMTP script is given the paths of its files, then starts the script and after it dnsmasq; a
 * step that fails throws. The script also gets the scratch folder, and the received and login
 * lines are read back from files there. The destructor stops both processes.
 */
#include "mail_peers_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>

#include <fstream>
#include <stdexcept>

namespace lks::testing {

namespace {

QString Python() {
    return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

QString Dnsmasq() {
    QString path = QStandardPaths::findExecutable("dnsmasq");
    if (path.isEmpty()) path = QStandardPaths::findExecutable("dnsmasq", {"/usr/sbin", "/sbin"});
    return path;
}

// Port 0 lets the system choose a free port. The probe closes on return, so another process may
// take that port first; StartDns then tries a new one.
std::uint16_t FreeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress("127.0.0.1"), 0);
    return probe.localPort();
}

}  // namespace

// A 5 ms timer polls done() from inside the loop, so the condition is evaluated many times and
// must tolerate that.
bool RunEventsUntil(const std::function<bool()>& done, int timeout_ms) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.quit(); });
    limit.start(timeout_ms);
    // A condition that already holds skips the loop, and the last check lets one that came true
    // right at the limit still count.
    if (!done()) loop.exec();
    return done();
}

MailPeers::MailPeers(bool light) {
    MakeCertificate();
    StartSmtp(light);
    StartDns();
}

MailPeers::~MailPeers() {
    if (smtp_) {
        // The script sees end of file on its standard input and has 5 seconds to exit before it is
        // killed. The second wait collects a killed process.
        smtp_->closeWriteChannel();
        if (!smtp_->waitForFinished(5000)) smtp_->kill();
        smtp_->waitForFinished(2000);
    }
    if (dns_) {
        dns_->terminate();
        if (!dns_->waitForFinished(5000)) dns_->kill();
        dns_->waitForFinished(2000);
    }
}

void MailPeers::MakeCertificate() {
    cert_ = (folder_ / "cert.pem").string();
    key_ = (folder_ / "key.pem").string();
    QProcess openssl;
    // Self-signed, with an unencrypted key so that no passphrase is asked for. Host name checks go
    // by the subjectAltName, so it has to carry the server's name.
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                   QString::fromStdString(key_), "-out", QString::fromStdString(cert_), "-days",
                   "2", "-subj", "/CN=tls.mx.test", "-addext", "subjectAltName=DNS:tls.mx.test"});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl could not make the test certificate");
    }
}

void MailPeers::StartSmtp(bool light) {
    smtp_ = std::make_unique<QProcess>();
    // Only error output is forwarded: standard output must stay readable here, as its first line
    // carries the port.
    smtp_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {QString(LKS_TEST_SOURCE_DIR) + "/tests/mail/smtp_peers.py",
                        QString::fromStdString(folder_.path().string()),
                        "--cert",
                        QString::fromStdString(cert_),
                        "--key",
                        QString::fromStdString(key_)};
    if (light) args << "--light";
    smtp_->start(Python(), args);
    QElapsedTimer waited;
    waited.start();
    while (!smtp_->canReadLine() && waited.elapsed() < 30000) smtp_->waitForReadyRead(500);
    // A time-out or a malformed line parses to an empty object, whose missing port reads as 0, so
    // the one check below covers both.
    const QJsonObject started = QJsonDocument::fromJson(smtp_->readLine()).object();
    smtp_port_ = static_cast<std::uint16_t>(started.value("port").toInt());
    if (smtp_port_ == 0) throw std::runtime_error("the SMTP peers did not start");
}

void MailPeers::StartDns() {
    const QStringList zone = {
        "--mx-host=mx.test,mail.mx.test,10",
        "--host-record=mail.mx.test,127.0.0.1",
        "--mx-host=tls.test,tls.mx.test,10",
        "--host-record=tls.mx.test,127.0.0.3",
        "--mx-host=backup.test,dead.mx.test,10",
        "--mx-host=backup.test,mail.mx.test,20",
        "--host-record=dead.mx.test,127.0.0.4",
        "--cname=alias.test,mx.test",
        "--cname=badalias.test,nomx.test",
        "--host-record=nomx.test,127.0.0.1",
        "--mx-host=silent.test,silent.mx.test,10",
        "--host-record=silent.mx.test,127.0.0.2",
        "--local=/test/",
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        dns_port_ = FreeUdpPort();
        dns_ = std::make_unique<QProcess>();
        dns_->setProcessChannelMode(QProcess::ForwardedChannels);
        // The machine's own dnsmasq configuration, hosts file and resolvers are kept out. Staying
        // in the foreground keeps the server itself as the child process, so it can be watched and
        // terminated.
        QStringList args = {"--port=" + QString::number(dns_port_),
                            "--no-resolv",
                            "--no-hosts",
                            "--keep-in-foreground",
                            "--listen-address=127.0.0.1",
                            "--bind-interfaces",
                            "--pid-file=",
                            "-C",
                            "/dev/null"};
        args += zone;
        dns_->start(Dnsmasq(), args);
        // dnsmasq exits soon after starting when it cannot bind its port, so one still running
        // after 300 ms counts as started.
        if (dns_->waitForStarted(5000) && !dns_->waitForFinished(300)) return;
    }
    throw std::runtime_error("dnsmasq did not start");
}

platform::TlsSettings MailPeers::TrustingTls() const {
    platform::TlsSettings tls;
    tls.verify_peer = true;
    // Being self-signed, the certificate is its own authority, so verification can stay on.
    tls.extra_authorities = QSslCertificate::fromPath(QString::fromStdString(cert_));
    return tls;
}

QCoreApplication& PeerTestApplication() {
    // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "mail_peertests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() != nullptr
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, argv);
    return *app;
}

std::vector<std::string> MailPeers::ReceivedLines() const {
    return JsonLines("received.jsonl");
}

std::vector<std::string> MailPeers::LoginLines() const {
    return JsonLines("logins.jsonl");
}

std::vector<std::string> MailPeers::JsonLines(const char* name) const {
    std::vector<std::string> lines;
    // A file that does not exist yet gives an empty list.
    std::ifstream in(folder_ / name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace lks::testing
