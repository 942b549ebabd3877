/*
 * Puts Qt's asynchronous sockets behind the program's own socket interfaces. Calls such as
 * Connect, Write and SendTo only start work; results come back from the event loop through the
 * events object given at construction, which must outlive the socket. Each socket ties its signal
 * handlers to a guard object and cuts them in its destructor, so an owner may drop a socket from
 * inside a callback. QtNetwork makes the sockets with its TLS and proxy settings and posts work to
 * its own thread.
 */
#include "platform/qt/qt_network.h"

#include "platform/qt/qt_timer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUdpSocket>

namespace lks::platform {

namespace {

// Errors without a case of their own, failed TLS handshakes among them, become kNetworkError; the
// text passed along with the number tells them apart.
int SocketErrorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return socket_error::kConnectionRefused;
        case QAbstractSocket::HostNotFoundError:
            return socket_error::kHostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return socket_error::kTimedOut;
        case QAbstractSocket::RemoteHostClosedError:
            return socket_error::kInterrupted;
        default:
            return socket_error::kNetworkError;
    }
}

// Must run before the socket binds or connects, as the proxy is chosen then. For System the socket
// keeps Qt's default choice.
void ApplyRoute(QAbstractSocket& socket, ProxyRoute route) {
    if (route == ProxyRoute::Direct) socket.setProxy(QNetworkProxy::NoProxy);
}

// Deletes a Qt object once control is back in the event loop, so that a socket can be
// dropped from inside one of its own signals.
struct LaterDeleter {
    void operator()(QObject* object) const {
        if (object != nullptr) object->deleteLater();
    }
};

// A TCP connection that can switch to TLS midway. finished_ lets at most one of OnError and
// OnClosed through, so the owner hears of the end once.
class QtStreamSocket final : public StreamSocket {
  public:
    QtStreamSocket(StreamSocketEvents& events, const TlsSettings& tls, ProxyRoute route)
        : events_(events), socket_(new QSslSocket) {
        ApplyRoute(*socket_, route);
        QSslConfiguration config = socket_->sslConfiguration();
        // The check stays on even when tls.verify_peer is false: without it no sslErrors would be
        // raised and a bad certificate would pass unnoticed.
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // These are added to the authorities the configuration already holds and do not replace
        // them.
        if (!tls.extra_authorities.isEmpty()) config.addCaCertificates(tls.extra_authorities);
        socket_->setSslConfiguration(config);
        if (!tls.verify_peer) {
            // Opportunistic: a certificate that fails the check still encrypts, unchecked.
            QObject::connect(socket_.get(), &QSslSocket::sslErrors, &guard_, [this] {
                // ignoreSslErrors works only while the signal is being handled, so this connection
                // must stay direct. The flag keeps IsPeerVerified false afterwards.
                unchecked_ = true;
                socket_->ignoreSslErrors();
            });
        }
        QObject::connect(socket_.get(), &QSslSocket::connected, &guard_,
                         [this] { events_.OnConnected(); });
        QObject::connect(socket_.get(), &QSslSocket::readyRead, &guard_, [this] {
            // The bytes are held in a local, so the view stays valid during OnReceived even if the
            // owner drops the socket there. It ends with the call.
            const QByteArray bytes = socket_->readAll();
            events_.OnReceived(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        });
        // Over TLS the plain bytes are taken before the encrypted ones go: both free room.
        QObject::connect(socket_.get(), &QSslSocket::bytesWritten, &guard_,
                         [this] { events_.OnWritten(); });
        QObject::connect(socket_.get(), &QSslSocket::encryptedBytesWritten, &guard_,
                         [this] { events_.OnWritten(); });
        QObject::connect(socket_.get(), &QSslSocket::encrypted, &guard_,
                         [this] { events_.OnEncrypted(); });
        QObject::connect(socket_.get(), &QSslSocket::errorOccurred, &guard_,
                         [this](QAbstractSocket::SocketError error) {
                             // A peer that hangs up raises this error and then disconnected.
                             // Skipping it here makes a plain hang-up arrive as OnClosed instead
                             // of OnError.
                             if (finished_ || error == QAbstractSocket::RemoteHostClosedError)
                                 return;  // disconnected follows
                             // Set before the callback, because disconnected may follow the error
                             // and the owner may destroy this object inside OnError.
                             finished_ = true;
                             const std::string text = socket_->errorString().toStdString();
                             events_.OnError(SocketErrorNumber(error), text);
                         });
        QObject::connect(socket_.get(), &QSslSocket::disconnected, &guard_, [this] {
            if (finished_) return;
            finished_ = true;
            events_.OnClosed();
        });
    }

    ~QtStreamSocket() override {
        // Cut the handlers first: abort can emit disconnected at once, which would call back into
        // an owner that is just letting go.
        QObject::disconnect(socket_.get(), nullptr, &guard_, nullptr);
        socket_->abort();
    }

    bool BindLocal(const std::string& address) override {
        // Takes a numeric address only, since no name is looked up; other text gives a null
        // address and false. Port 0 lets the system pick one.
        const QHostAddress local(QString::fromStdString(address));
        return !local.isNull() && socket_->bind(local, 0);
    }
    void Connect(const std::string& host, std::uint16_t port) override {
        socket_->connectToHost(QString::fromStdString(host), port);
    }
    void Write(std::string_view bytes) override {
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::size_t BytesToWrite() const override {
        // Plain bytes not yet encrypted plus encrypted bytes not yet sent: 1000 and 300 give 1300.
        // OnWritten is called when either part shrinks.
        return static_cast<std::size_t>(socket_->bytesToWrite() + socket_->encryptedBytesToWrite());
    }
    void StartEncryption(const std::string& peer_name) override {
        // The certificate is compared with this name, which may differ from the host connected to,
        // so it must be set before the handshake starts.
        socket_->setPeerVerifyName(QString::fromStdString(peer_name));
        socket_->startClientEncryption();
    }
    bool IsEncrypted() const override { return socket_->isEncrypted(); }
    bool IsPeerVerified() const override {
        return socket_->isEncrypted() && !unchecked_ && socket_->sslHandshakeErrors().isEmpty();
    }
    void Close() override {
        // Deferred to the event loop, so Close can be called inside a callback. disconnectFromHost
        // still sends what is waiting before it closes. If this object goes first, guard_ goes
        // with it and the call is dropped.
        QTimer::singleShot(0, &guard_, [this] { socket_->disconnectFromHost(); });
    }

  private:
    StreamSocketEvents& events_;
    QObject guard_;
    std::unique_ptr<QSslSocket, LaterDeleter> socket_;
    bool finished_ = false;
    bool unchecked_ = false;  // the certificate failed its check and was let through
};

// A UDP socket that talks to one server at a time: the one named in the latest SendTo.
class QtDatagramSocket final : public DatagramSocket {
  public:
    QtDatagramSocket(DatagramSocketEvents& events, ProxyRoute route)
        : events_(events), socket_(new QUdpSocket) {
        ApplyRoute(*socket_, route);
        // A fresh port for every socket, chosen by the system.
        socket_->bind(QHostAddress::Any, 0);
        QObject::connect(
            socket_.get(), &QUdpSocket::readyRead, &guard_,
            [this, alive = std::weak_ptr<int>(alive_)] {
                // The owner may drop this socket from inside OnDatagram.
                while (!alive.expired() && socket_->hasPendingDatagrams()) {
                    // Taken off the queue before the sender is checked, so a stranger's datagram
                    // is discarded and the loop moves on to the next.
                    const QNetworkDatagram datagram = socket_->receiveDatagram();
                    // Only the server asked may answer.
                    if (!IsPeer(datagram.senderAddress()) || datagram.senderPort() != peer_port_)
                        continue;
                    const QByteArray bytes = datagram.data();
                    events_.OnDatagram(std::string_view(bytes.constData(),
                                                        static_cast<std::size_t>(bytes.size())));
                }
            });
        // Qt may report a failed send from inside writeDatagram. The report waits for the
        // event loop: an owner that drops this socket from OnError must not drop it while
        // Qt is still sending (and reading the address it was handed).
        QObject::connect(
            socket_.get(), &QUdpSocket::errorOccurred, &guard_,
            [this](QAbstractSocket::SocketError error) {
                events_.OnError(SocketErrorNumber(error), socket_->errorString().toStdString());
            },
            Qt::QueuedConnection);
    }

    ~QtDatagramSocket() override {
        QObject::disconnect(socket_.get(), nullptr, &guard_, nullptr);
        socket_->abort();
    }

    void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) override {
        // Replaces the former peer, so late answers from a server asked earlier are ignored. It is
        // set before sending, so that the answer finds it in place.
        peer_ = QHostAddress(QString::fromStdString(address));
        peer_port_ = port;
        if (peer_.isNull()) {
            // Reported from the event loop, like a failed send, so OnError never runs inside
            // SendTo.
            QTimer::singleShot(0, &guard_, [this] {
                events_.OnError(socket_error::kHostNotFound, "Invalid DNS server address");
            });
            return;
        }
        socket_->writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), peer_, port);
    }

  private:
    bool IsPeer(const QHostAddress& sender) const {
        // The tolerant comparison lets an IPv4 address match the same address written in
        // IPv6-mapped form, which a socket serving both protocols may report.
        return sender.isEqual(peer_, QHostAddress::TolerantConversion);
    }

    DatagramSocketEvents& events_;
    QObject guard_;
    std::unique_ptr<QUdpSocket, LaterDeleter> socket_;
    // Expires with this object. The receive loop holds a weak copy and tests it before it touches
    // a member again.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    QHostAddress peer_;
    std::uint16_t peer_port_ = 0;
};

}  // namespace

QtNetwork::QtNetwork(TlsSettings tls, ProxyRoute route) : tls_(std::move(tls)), route_(route) {}

QtNetwork::~QtNetwork() = default;

std::unique_ptr<StreamSocket> QtNetwork::NewStreamSocket(StreamSocketEvents& events) {
    return std::make_unique<QtStreamSocket>(events, tls_, route_);
}

std::unique_ptr<DatagramSocket> QtNetwork::NewDatagramSocket(DatagramSocketEvents& events) {
    return std::make_unique<QtDatagramSocket>(events, route_);
}

std::unique_ptr<Timer> QtNetwork::NewTimer(std::function<void()> on_tick) {
    return std::make_unique<QtTimer>(std::move(on_tick));
}

void QtNetwork::Post(std::function<void()> work) {
    // Runs in a later turn of the event loop of the thread that owns context_, even when called
    // from that thread. Work still waiting when the network is destroyed is dropped.
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

std::string QtNetwork::LocalHostName() const {
    const std::string name = QHostInfo::localHostName().toStdString();
    return name.empty() ? "localhost" : name;
}

}  // namespace lks::platform
