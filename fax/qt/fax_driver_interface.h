#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>

class QByteArray;
class QLocalServer;
class QLocalSocket;

namespace lks::fax {

// The program's end of the fax printer's link: names the FXF file the next print job
// writes and reports each job's start and end. Jobs arrive from the CUPS back end over the
// user's socket (only from processes of this user, each handed a name only inside the
// spool folder) or from the program's own in-process printing (BeginJob, EndJob).
// The events run on the user-interface thread.
class TFxFaxDriverInterface : public QObject {
    Q_OBJECT
  public:
    // Makes the spool folder in the run-time folder (0700); throws std::runtime_error
    // "Unable to create named pipe. Error:%d" when it cannot.
    TFxFaxDriverInterface(const std::filesystem::path& runtimeFolder, QObject* owner = nullptr);

    // Listens on the socket in the run-time folder (mode 0600). Throws std::runtime_error
    // "Unable to create named pipe. Error:%d" when the socket cannot be made or another
    // program serves it already.
    void Listen();
    bool Listening() const;
    ~TFxFaxDriverInterface() override;

    // The FXF file the next job writes; "DEFAULT.FXF" in the spool folder at first.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // The document name of the current job as the driver reported it.
    const std::string& DocName() const { return docName_; }
    const std::filesystem::path& SpoolFolder() const { return spool_; }
    const std::filesystem::path& SocketPath() const { return socketPath_; }

    std::function<void(TFxFaxDriverInterface&)> OnDocStart;
    std::function<void(TFxFaxDriverInterface&)> OnDocEnd;

    // A job printed within the program: runs DocStart and returns the file to write.
    std::string BeginJob(std::string docName);
    // The job's file is complete: runs DocEnd.
    void EndJob();

    // Connections refused because they came from another user.
    int RefusedConnections() const { return refused_; }
    // The error that stopped the link ("Unknown incoming event encountered:%d"), if any.
    const std::string& LinkError() const { return linkError_; }

  protected:
    virtual void DocStart();
    virtual void DocEnd();

  private:
    void Accept();
    void Serve(QLocalSocket* socket, const QByteArray& bytes);

    std::filesystem::path spool_;
    std::filesystem::path socketPath_;
    QLocalServer* server_ = nullptr;
    std::string fileName_;
    std::string docName_;
    int refused_ = 0;
    std::string linkError_;
};

}  // namespace lks::fax
