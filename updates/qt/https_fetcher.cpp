/*
 * Downloads one HTTPS address into a file, holding the caller in a local event loop until the
 * reply finishes. The body goes into a QSaveFile, which replaces the target only on commit, so a
 * failed or cancelled transfer leaves an earlier file as it was. Cancel only sets a flag, which a
 * timer in that loop turns into an abort. Fetch clears the flag when it starts, so a cancel made
 * before it has no effect.
 */
#include "updates/qt/https_fetcher.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace lks::updates {

HttpsFetcher::HttpsFetcher(QString extraCertificates)
    : extraCertificates_(std::move(extraCertificates)) {}

void HttpsFetcher::Cancel() {
    cancelled_ = true;
}

void HttpsFetcher::Fetch(const std::string& address, const std::filesystem::path& file,
                         const FetchProgress& progress) {
    cancelled_ = false;
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https")
        throw FetchError("Not a secure address: " + address);
    QNetworkAccessManager manager;
    // Without a host the proxy is switched off outright; otherwise the manager would fall back on
    // Qt's application-wide proxy.
    if (!proxyHost_.isEmpty())
        manager.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, proxyHost_, static_cast<quint16>(proxyPort_)));
    else
        manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCertificates_.isEmpty()) {
        // The extra certificates join the default list; setting them alone would drop the system's
        // authorities.
        QList<QSslCertificate> trusted = ssl.caCertificates();
        trusted += QSslCertificate::fromPath(extraCertificates_);
        ssl.setCaCertificates(trusted);
    }
    request.setSslConfiguration(ssl);
    // Sixty seconds without any data end the transfer; a slow one that keeps moving may take
    // longer.
    request.setTransferTimeout(60000);

    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
        throw FetchError("Cannot write " + file.string() + ": " + out.errorString().toStdString());
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { out.write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) {
                         if (progress) progress(received, total);
                     });
    const auto tell = [this](const QString& text) {
        if (OnStatus) OnStatus(text);
    };
    QObject::connect(reply, &QNetworkReply::encrypted, &loop,
                     [&] { tell("Connected: " + url.host()); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        for (const QNetworkReply::RawHeaderPair& header : reply->rawHeaderPairs())
            tell("Header: " + QString::fromLatin1(header.first) + ":" +
                 QString::fromLatin1(header.second));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        tell("Disconnected: " + url.host());
        loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled_) reply->abort();
    });
    poll.start(100);
    // A reply that has already finished will not signal again, so entering the loop then would
    // wait for a quit that never comes.
    if (!reply->isFinished()) loop.exec();
    // Takes what arrived after the last readyRead was handled.
    out.write(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString reason = reply->errorString();
    reply->deleteLater();
    // Tested before the network error, because an abort sets one too and would otherwise be
    // reported as a failed connection.
    if (cancelled_) {
        out.cancelWriting();
        throw FetchError("The transfer was cancelled.");
    }
    // A 204 or 206 answer carries no network error but is still refused: only a 200 brings the
    // whole file.
    if (error != QNetworkReply::NoError || status != 200) {
        out.cancelWriting();
        throw FetchError(address + ": " + reason.toStdString());
    }
    // QSaveFile remembers a failed write, so a disk that filled up during the transfer is noticed
    // here.
    if (!out.commit()) throw FetchError("Cannot write " + file.string());
}

}  // namespace lks::updates
