#pragma once

// Sessions of the dataset components: each owns one engine session (lock
// retries, locale, private folder, table passwords) and the databases bound to
// it. All sessions stand in one list; the first, "Default", runs every table
// the program opens by folder path.

#include "platform/password_list.h"
#include "tablestore/data_session.h"
#include "tablestore/dataset_services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tabledb {

class TLksDatabase;

inline constexpr std::string_view kEngineVersion = "2.12";

// A database or dataset placed on a form or data module: a session with
// AutoSessionName on the same owner gives it its session name.
class SessionNameClient {
  public:
    virtual ~SessionNameClient() = default;
    // The form or module it belongs to; nullptr for none.
    virtual const void* Owner() const = 0;
    virtual const std::string& SessionName() const = 0;
    virtual void SetSessionName(std::string_view name) = 0;
};

class TLksSession final : public tablestore::DatasetSession, public platform::PasswordList {
  public:
    using NotifyEvent = std::function<void(TLksSession&)>;
    // Sets continueWork when a password was added and the engine should look again.
    using PasswordEvent = std::function<void(TLksSession&, bool& continueWork)>;

    // The owner is the form or module the session is placed on (nullptr: none). Raises when
    // another session of that owner has AutoSessionName on.
    explicit TLksSession(const void* owner = nullptr);
    ~TLksSession() override;
    TLksSession(const TLksSession&) = delete;
    TLksSession& operator=(const TLksSession&) = delete;

    // The component's own name, from which AutoSessionName makes the session name.
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name);
    const void* Owner() const { return owner_; }
    bool AutoSessionName() const { return autoSessionName_; }
    void SetAutoSessionName(bool value);
    // A database or dataset was placed on the session's owner.
    void ClientInserted(SessionNameClient& client);

    bool Active() const { return handle_ != nullptr; }
    void SetActive(bool value);
    bool IsDefault() const { return default_; }

    std::string_view SessionName() const override { return sessionName_; }
    void SetSessionName(std::string_view name);
    const std::string& PrivateDir() const { return privateDir_; }
    void SetPrivateDir(std::string_view folder);

    bool KeepConnections = false;
    bool ForceBufferFlush() const { return forceBufferFlush_; }
    void SetForceBufferFlush(bool value);
    bool StrictChangeDetection() const { return strictChangeDetection_; }
    void SetStrictChangeDetection(bool value);
    std::uint8_t LockRetryCount() const { return lockRetryCount_; }
    void SetLockRetryCount(std::uint8_t value);
    std::uint16_t LockWaitTime() const { return lockWaitTime_; }
    void SetLockWaitTime(std::uint16_t value);
    std::uint16_t LanguageID() const { return languageId_; }
    void SetLanguageID(std::uint16_t value);
    std::uint16_t SortID() const { return sortId_; }
    void SetSortID(std::uint16_t value);

    NotifyEvent OnStartup;
    PasswordEvent OnPassword;

    // A nested pair around every session operation: the outermost takes the
    // process-wide lock and makes this session the engine's current one.
    void LockSession();
    void UnlockSession();
    void MakeCurrent();
    tablestore::TDataSession& GetHandle();

    // The database of the name, made on demand as a temporary database, opened
    // and with one more user.
    TLksDatabase& OpenDatabase(std::string_view name, const void* owner = nullptr);
    // One user fewer; the last one closes the database (frees a temporary one)
    // unless it keeps its connection.
    void CloseDatabase(TLksDatabase& database);
    TLksDatabase* FindDatabase(std::string_view name) const;
    TLksDatabase* DoFindDatabase(std::string_view name, const void* owner) const;
    const std::vector<TLksDatabase*>& Databases() const { return databases_; }

    // Longer passwords are cut to 255 characters.
    void AddPassword(std::string_view password) override;
    void RemovePassword(std::string_view password) override;
    void RemoveAllPasswords() override;

  private:
    friend class TLksDatabase;
    friend class TLksSessionList;

    void StartSession(bool value);
    void ValidateAutoSession(const void* owner, bool turningOn) const;
    void MakeSessionName();
    void UpdateOwnerSessionNames();
    void Stop();
    void FreeTemporary(TLksDatabase& database);
    template <typename T>
    void ApplySetting(T& field, T value);
    void PassSettings();

    const void* owner_;
    std::string name_;
    bool autoSessionName_ = false;
    bool naming_ = false;
    int sessionNumber_ = 0;
    tablestore::TDataSession* handle_ = nullptr;
    std::unique_ptr<tablestore::TDataSession> ownHandle_;
    std::vector<TLksDatabase*> databases_;
    std::vector<std::unique_ptr<TLksDatabase>> temporaries_;
    bool default_ = false;
    std::string sessionName_;
    std::string privateDir_;
    int lockDepth_ = 0;
    bool forceBufferFlush_ = false;
    bool strictChangeDetection_ = false;
    std::uint8_t lockRetryCount_ = 15;
    std::uint16_t lockWaitTime_ = 100;
    std::uint16_t languageId_;
    std::uint16_t sortId_ = 0;
};

// Every session of the process, in creation order.
class TLksSessionList {
  public:
    TLksSessionList() = default;
    ~TLksSessionList() { CloseAll(); }
    TLksSessionList(const TLksSessionList&) = delete;
    TLksSessionList& operator=(const TLksSessionList&) = delete;

    // A session added to an empty list becomes the default session.
    void AddSession(TLksSession& session);
    void RemoveSession(TLksSession& session);
    // An empty name gives the default session; names compare without regard to case.
    TLksSession* FindSession(std::string_view name) const;
    // Raises "Session name %s is not valid." when there is none.
    TLksSession& GetSession(std::string_view name) const;
    int Count() const;
    const std::vector<TLksSession*>& List() const { return sessions_; }

    // Numbers for AutoSessionName: the lowest free one is taken, and given back.
    int TakeSessionNumber();
    void ReturnSessionNumber(int number);
    // Databases and datasets that sessions on their owner may rename.
    void AddClient(SessionNameClient& client);
    void RemoveClient(SessionNameClient& client);
    const std::vector<SessionNameClient*>& Clients() const { return clients_; }
    // Frees the sessions this list made, last first.
    void CloseAll();

    // The process-wide lock that serialises all session work.
    std::recursive_mutex& Lock() { return lock_; }

  private:
    friend TLksSessionList& Sessions();
    mutable std::recursive_mutex lock_;
    std::vector<TLksSession*> sessions_;
    std::vector<std::unique_ptr<TLksSession>> owned_;
    std::vector<bool> usedNumbers_;
    std::vector<SessionNameClient*> clients_;
};

// The session list, made on first use together with the default session "Default".
TLksSessionList& Sessions();
// The default session.
TLksSession& Session();

// The password callback handed to the engine with the session: the session's
// OnPassword when set, else the password dialog.
bool SessionPasswordHandler(TLksSession& session);
// Shows the table password dialog; true when it closed with OK. Without an
// installed dialog (no user interface) it answers false.
bool PasswordDialog(TLksSession& session);
using PasswordDialogFunction = std::function<bool(TLksSession&)>;
// The user interface installs the dialog at start-up.
void SetPasswordDialog(PasswordDialogFunction dialog);

}  // namespace lks::tabledb
