// The Qt datagram socket and an owner that drops it from its error handler, as the DNS query
// does when a server fails: the error of a send comes once the send has returned, never from
// inside it, where the socket is still at work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkProxy>

#include <memory>
#include <string>
#include <string_view>

#include "platform/qt/qt_network.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::platform {
namespace {

// Drops its socket on the first error, noting whether a send was still running then.
class DroppingOwner final : public DatagramSocketEvents {
  public:
    void OnDatagram(std::string_view) override {}
    void OnError(int, std::string_view) override {
        ++errors;
        if (sending) errorInsideSend = true;
        socket.reset();
    }

    std::unique_ptr<DatagramSocket> socket;
    bool sending = false;
    bool errorInsideSend = false;
    int errors = 0;
};

// The application's proxy for the test's length.
class ApplicationProxy {
  public:
    explicit ApplicationProxy(const QNetworkProxy& proxy)
        : before_(QNetworkProxy::applicationProxy()) {
        QNetworkProxy::setApplicationProxy(proxy);
    }
    ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(before_); }
    ApplicationProxy(const ApplicationProxy&) = delete;
    ApplicationProxy& operator=(const ApplicationProxy&) = delete;

  private:
    QNetworkProxy before_;
};

// A SOCKS5 proxy where nothing listens: every send through it fails, in the middle of the
// send when the refusal is already known (as it soon is on the loopback).
TEST(QtDatagramSocket, TheErrorOfASendComesAfterTheSendAndMayDropTheSocket) {
    testing::EnsureGuiApp();
    const ApplicationProxy proxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", 9));
    QtNetwork network({}, ProxyRoute::System);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        DroppingOwner owner;
        owner.socket = network.NewDatagramSocket(owner);
        // Let the proxy's refusal arrive before the send.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (owner.socket == nullptr) continue;  // the refusal came first, on its own
        owner.sending = true;
        owner.socket->SendTo("127.0.0.1", 53, "question");
        owner.sending = false;
        const QDeadlineTimer deadline(5000);
        while (owner.errors == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(owner.errorInsideSend);
        EXPECT_EQ(owner.socket, nullptr);
    }
}

}  // namespace
}  // namespace lks::platform
