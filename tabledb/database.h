#pragma once

// A database: a named folder of tables (or the in-memory store) in a session,
// holding the engine directory opened for it while connected.

#include "tabledb/session.h"
#include "tablestore/data_directory.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tabledb {

inline constexpr std::string_view kDatabaseOpen =
    "Cannot perform this operation on an open database.";

// A dataset that uses a database; the database closes it when it disconnects.
class DatabaseClient {
  public:
    virtual ~DatabaseClient() = default;
    virtual void Disconnect() = 0;
};

// A name that stands for a folder: empty, or holding a "/".
bool IsDirectoryName(std::string_view name);
// Database names compare as the file system does for folder paths (exactly),
// without regard to case otherwise.
bool SameDatabaseName(std::string_view a, std::string_view b);

class TLksDatabase final : public SessionNameClient {
  public:
    using NotifyEvent = std::function<void(TLksDatabase&)>;

    // Bound to the session, or to the default session without one. The owner
    // only tells shared databases of different forms apart.
    explicit TLksDatabase(TLksSession* session = nullptr, const void* owner = nullptr);
    ~TLksDatabase() override;
    TLksDatabase(const TLksDatabase&) = delete;
    TLksDatabase& operator=(const TLksDatabase&) = delete;

    bool Connected() const { return directory_ != nullptr; }
    void SetConnected(bool value);
    void Open();
    void Close();

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(std::string_view name);
    const std::string& Directory() const { return directory_path_; }
    void SetDirectory(std::string_view folder);
    const std::string& SessionName() const override { return sessionName_; }
    void SetSessionName(std::string_view name) override;
    bool HandleShared() const { return handleShared_; }
    void SetHandleShared(bool value);
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool value);

    bool Temporary() const { return temporary_; }
    int UserCount() const { return userCount_; }
    const void* Owner() const override { return owner_; }
    TLksSession& Session() const { return *session_; }
    tablestore::TDataDirectory* Handle() const { return directory_; }

    // Moves to the session its SessionName names, when that session exists now.
    void BindToNamedSession() { SetSession(false); }

    void AddClient(DatabaseClient& client) { clients_.push_back(&client); }
    void RemoveClient(DatabaseClient& client);
    int ClientCount() const { return static_cast<int>(clients_.size()); }

    NotifyEvent BeforeConnect;

  private:
    friend class TLksSession;

    void CheckInactive() const;
    // Looks the session name up (raising when required) and moves to that session.
    void SetSession(bool required);
    void ValidateName(std::string_view name);
    bool TryShareHandle();

    std::vector<DatabaseClient*> clients_;
    bool keepConnection_ = true;
    bool temporary_ = false;
    bool borrowed_ = false;
    bool handleShared_ = false;
    bool destroying_ = false;
    int userCount_ = 0;
    tablestore::TDataDirectory* directory_ = nullptr;
    TLksSession* session_;
    const void* owner_;
    std::string sessionName_;
    std::string databaseName_;
    std::string directory_path_;
};

}  // namespace lks::tabledb
