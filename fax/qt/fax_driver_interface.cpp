/*
 * Serves a local socket over which a fax printer's back end reports print jobs, and offers the
 * same job steps to printing inside the program. A connection goes from Accept, which checks the
 * peer's user and gathers bytes, to Serve, which decodes one message, runs the start or end
 * handler and hangs up. BeginJob and EndJob run those same handlers without a socket. Both routes
 * share the file name, which the start handler may replace before it is handed out, and the
 * document name.
 */
#include "fax/qt/fax_driver_interface.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "fax/fax_driver_link.h"
#include "platform/folders.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

// The number means different things by caller: an errno or system error code from the folder and
// probe checks, Qt's own socket error value when listening fails.
[[noreturn]] void PipeError(int error) {
    throw std::runtime_error("Unable to create named pipe. Error:" + std::to_string(error));
}

// True when a program already serves the socket.
bool Served(const QString& path) {
    QLocalSocket probe;
    // A socket file left behind by a dead program refuses the connection, so only a live listener
    // counts. The wait blocks the calling thread for up to half a second.
    probe.connectToServer(path);
    const bool live = probe.waitForConnected(500);
    probe.abort();
    return live;
}

}  // namespace

// The default file name is built from spool_, so spool_ must stay declared before fileName_ in the
// class.
TFxFaxDriverInterface::TFxFaxDriverInterface(const fs::path& runtimeFolder, QObject* owner)
    : QObject(owner),
      spool_(FaxSpoolFolder(runtimeFolder)),
      socketPath_(FaxLinkSocketPath(runtimeFolder)),
      fileName_((spool_ / "DEFAULT.FXF").string()) {
    std::error_code error;
    if (!platform::CreateOwnerOnlyFolders(spool_, error)) PipeError(error.value());
}

void TFxFaxDriverInterface::Listen() {
    if (Listening()) return;
    const QString path = QString::fromStdString(socketPath_.string());
    // The probe has to come before removeServer, which would otherwise delete the socket file of a
    // program still listening on it.
    if (Served(path)) PipeError(EADDRINUSE);
    QLocalServer::removeServer(path);
    if (server_ == nullptr) server_ = new QLocalServer(this);
    // The access option takes effect only when set before listen creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(8);
    if (!server_->listen(path)) PipeError(static_cast<int>(server_->serverError()));
    ::chmod(socketPath_.c_str(), 0600);
    // The server object is kept for a later Listen after the link was closed; the unique
    // connection stops Accept from then being attached twice.
    connect(server_, &QLocalServer::newConnection, this, &TFxFaxDriverInterface::Accept,
            Qt::UniqueConnection);
}

bool TFxFaxDriverInterface::Listening() const {
    return server_ != nullptr && server_->isListening();
}

TFxFaxDriverInterface::~TFxFaxDriverInterface() {
    if (server_ != nullptr && server_->isListening()) server_->close();
}

void TFxFaxDriverInterface::DocStart() {
    if (OnDocStart) OnDocStart(*this);
}

void TFxFaxDriverInterface::DocEnd() {
    if (OnDocEnd) OnDocEnd(*this);
}

std::string TFxFaxDriverInterface::BeginJob(std::string docName) {
    docName_ = std::move(docName);
    DocStart();
    // Read after DocStart, so a name the start handler sets applies to this very job.
    return fileName_;
}

void TFxFaxDriverInterface::EndJob() {
    DocEnd();
}

void TFxFaxDriverInterface::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        const std::optional<uid_t> peer = PeerUid(static_cast<int>(socket->socketDescriptor()));
        // A peer whose user cannot be determined is refused and counted just like one of another
        // user.
        if (!peer || *peer != ::getuid()) {
            ++refused_;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        struct Pending {
            QByteArray bytes;
            bool served = false;
        };
        // Both lambda connections share this buffer and flag, which live until the socket and its
        // connections are gone.
        auto pending = std::make_shared<Pending>();
        const auto take = [this, socket, pending] {
            if (pending->served) return;
            pending->bytes.append(socket->readAll());
            // A message may arrive in pieces, so wait for the full size; once the peer has
            // disconnected no more will come, and what there is gets decoded.
            if (pending->bytes.size() < static_cast<qsizetype>(kFaxLinkMessageSize) &&
                socket->state() == QLocalSocket::ConnectedState)
                return;
            // Set before Serve, because hanging up there emits disconnected, which calls this
            // again.
            pending->served = true;
            Serve(socket, pending->bytes);
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, take);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected would raise no new signal, so they are
        // taken here.
        if (socket->bytesAvailable() > 0) take();
    }
}

void TFxFaxDriverInterface::Serve(QLocalSocket* socket, const QByteArray& bytes) {
    const std::optional<FaxLinkMessage> message =
        FaxLinkMessage::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())));
    if (message && message->code == static_cast<std::uint8_t>(FaxLinkEvent::JobStart)) {
        docName_ = message->text;
        DocStart();
        // The reply follows the handler, which may still change the name for this job. A
        // name outside the spool folder is not handed to the driver.
        FaxLinkMessage reply{static_cast<std::uint8_t>(FaxLinkEvent::FileNameReply), {}};
        if (IsInsideFolder(fileName_, spool_)) reply.text = fileName_;
        const auto encoded = reply.Encode();
        if (socket->state() == QLocalSocket::ConnectedState) {
            socket->write(reinterpret_cast<const char*>(encoded.data()), encoded.size());
            socket->flush();
        }
    } else if (message && message->code == static_cast<std::uint8_t>(FaxLinkEvent::JobEnd)) {
        // The job's end leaves docName_ alone, so the end handler still sees the name given at the
        // start.
        DocEnd();
    } else if (message && message->code != 0) {
        // An unknown code stops the whole link: Listening turns false until Listen is called
        // again. A message that does not decode, or has code 0, is merely dropped.
        linkError_ = "Unknown incoming event encountered:" + std::to_string(message->code);
        server_->close();
    }
    // Unlike abort, this lets a reply still being written go out before the connection closes.
    socket->disconnectFromServer();
}

}  // namespace lks::fax
