/*
 * Runs the sessions of the process and the engine state behind them. The session list makes the
 * default session on first use; other sessions register themselves when constructed and start the
 * default one before their own engine session. Work on a session goes through LockSession, which
 * takes the one process-wide lock and makes that session current in the engine, starting it if
 * needed. Databases are counted by user: OpenDatabase finds or makes one and adds a user, and
 * CloseDatabase closes it after the last. Settings are kept in the session and passed to the
 * engine at start and on later changes.
 */
#include "tabledb/session.h"

#include "dataset/dataset_error.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/database.h"
#include "tablestore/engine.h"
#include "tablestore/records_bitmap.h"

#include <algorithm>

namespace lks::tabledb {
namespace {

constexpr std::size_t kMaxPasswordLength = 255;
constexpr std::size_t kMaxPathLength = 255;

std::string_view Cut(std::string_view text, std::size_t length) {
    return text.substr(0, std::min(text.size(), length));
}

// The engine's starting language, the one of the user's locale.
std::uint16_t DefaultLanguageId() {
    return tablestore::TDataSession().LanguageID;
}

// Holds the session lock for a scope, so an exception cannot leave the lock depth raised. If
// LockSession throws, the destructor does not run, which fits, as the depth was not raised either.
class SessionLock {
  public:
    explicit SessionLock(TLksSession& session) : session_(session) { session_.LockSession(); }
    ~SessionLock() { session_.UnlockSession(); }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

  private:
    TLksSession& session_;
};

// The static is made on first call, so a dialog can be installed at any point of start-up. It is
// empty until then.
PasswordDialogFunction& InstalledPasswordDialog() {
    static PasswordDialogFunction dialog;
    return dialog;
}

}  // namespace

// ---- Session list ---------------------------------------------------------------------------

TLksSessionList& Sessions() {
    // The engine's own process state is made first so that it outlives the
    // list, whose shut-down stops the default session.
    static const bool engineState = [] {
        tablestore::TRecordsBitmapStack::Instance();
        return tablestore::EngineStarted();
    }();
    (void)engineState;
    static TLksSessionList list;
    static bool starting = false;
    std::lock_guard guard(list.lock_);
    // The flag is set before the session is built because the TLksSession constructor calls
    // Sessions() again. That nested call must find the flag on and return the list; the recursive
    // mutex lets it through on the same thread.
    if (!starting) {
        starting = true;
        auto session = std::make_unique<TLksSession>();
        session->SetSessionName("Default");
        tablestore::SetDefaultSession(session.get());
        list.owned_.push_back(std::move(session));
    }
    return list;
}

TLksSession& Session() {
    return Sessions().GetSession({});
}

void TLksSessionList::AddSession(TLksSession& session) {
    std::lock_guard guard(lock_);
    // Decided before the push, so only a session entering an empty list is the default. Sessions()
    // creates "Default" before it first returns the list, so a session constructed elsewhere comes
    // after it.
    session.default_ = sessions_.empty();
    sessions_.push_back(&session);
}

void TLksSessionList::RemoveSession(TLksSession& session) {
    std::lock_guard guard(lock_);
    std::erase(sessions_, &session);
}

TLksSession* TLksSessionList::FindSession(std::string_view name) const {
    std::lock_guard guard(lock_);
    for (TLksSession* session : sessions_) {
        if (name.empty() ? session->IsDefault() : platform::SameText(session->SessionName(), name))
            return session;
    }
    return nullptr;
}

TLksSession& TLksSessionList::GetSession(std::string_view name) const {
    TLksSession* session = FindSession(name);
    if (session == nullptr) dataset::DatabaseErrorFmt("Session name %s is not valid.", {name});
    return *session;
}

// Takes the lowest free slot, growing the list when none is free: with slots 0 and 2 in use it
// gives 1, and the next call gives 3. The number is worked out before push_back, which invalidates
// the iterator.
int TLksSessionList::TakeSessionNumber() {
    std::lock_guard guard(lock_);
    const auto free = std::find(usedNumbers_.begin(), usedNumbers_.end(), false);
    const auto number = static_cast<std::size_t>(free - usedNumbers_.begin());
    if (free == usedNumbers_.end())
        usedNumbers_.push_back(true);
    else
        *free = true;
    return static_cast<int>(number);
}

void TLksSessionList::ReturnSessionNumber(int number) {
    std::lock_guard guard(lock_);
    if (number >= 0 && static_cast<std::size_t>(number) < usedNumbers_.size())
        usedNumbers_[static_cast<std::size_t>(number)] = false;
}

void TLksSessionList::AddClient(SessionNameClient& client) {
    std::lock_guard guard(lock_);
    clients_.push_back(&client);
}

void TLksSessionList::RemoveClient(SessionNameClient& client) {
    std::lock_guard guard(lock_);
    std::erase(clients_, &client);
}

int TLksSessionList::Count() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(sessions_.size());
}

void TLksSessionList::CloseAll() {
    while (!owned_.empty()) {
        // The engine's pointer to the default session is cleared before that session is destroyed,
        // so it does not dangle.
        if (owned_.back()->IsDefault()) tablestore::SetDefaultSession(nullptr);
        owned_.pop_back();
    }
}

// ---- Session --------------------------------------------------------------------------------

TLksSession::TLksSession(const void* owner) : owner_(owner), languageId_(DefaultLanguageId()) {
    // Runs before the session is registered: if it throws, the destructor is not called and
    // nothing would take the session off the list again.
    ValidateAutoSession(owner, false);
    Sessions().AddSession(*this);
}

TLksSession::~TLksSession() {
    try {
        SetActive(false);
    } catch (...) {
        // A destructor cannot throw: stopping only returns engine objects, and
        // nothing is left to report a failure to.
    }
    if (autoSessionName_) Sessions().ReturnSessionNumber(sessionNumber_);
    // Comes last because stopping looks up the default session in the list.
    Sessions().RemoveSession(*this);
}

// Called for a new session and when AutoSessionName is turned on. Turning on fails if the owner
// has any other session; a new session fails only if one of the owner's sessions already has the
// option on. Together they keep an automatically named session the only one of its owner. Sessions
// without an owner are not checked.
void TLksSession::ValidateAutoSession(const void* owner, bool turningOn) const {
    if (owner == nullptr) return;
    for (const TLksSession* other : Sessions().List()) {
        if (other == this || other->owner_ != owner) continue;
        if (turningOn)
            dataset::DatabaseError(
                "Cannot enable AutoSessionName property with more than one session on a form or "
                "data-module");
        if (other->autoSessionName_)
            dataset::DatabaseErrorFmt(
                "Cannot add a session to the form or data-module while session '%s' has "
                "AutoSessionName enabled",
                {other->name_});
    }
}

void TLksSession::SetAutoSessionName(bool value) {
    if (value == autoSessionName_) return;
    // Turning the option off frees the number but keeps the session name made from it.
    if (!value) {
        Sessions().ReturnSessionNumber(sessionNumber_);
        sessionNumber_ = 0;
        autoSessionName_ = false;
        return;
    }
    if (Active()) dataset::DatabaseError("Cannot perform this operation on an active session.");
    ValidateAutoSession(owner_, true);
    {
        std::lock_guard guard(Sessions().Lock());
        sessionNumber_ = Sessions().TakeSessionNumber();
    }
    autoSessionName_ = true;
    MakeSessionName();
}

void TLksSession::SetName(std::string_view name) {
    name_ = std::string(name);
    if (autoSessionName_) MakeSessionName();
}

// The name is the component name and the number plus one: "Main" with number 0 gives "Main_1".
// SetSessionName refuses changes while AutoSessionName is on, so naming_ lets this one through,
// and the guard resets it even if the name is rejected.
void TLksSession::MakeSessionName() {
    {
        naming_ = true;
        const platform::Finally done([this] { naming_ = false; });
        SetSessionName(
            dataset::FormatMessage("%s_%d", {name_, std::to_string(sessionNumber_ + 1)}));
    }
    UpdateOwnerSessionNames();
}

void TLksSession::UpdateOwnerSessionNames() {
    if (owner_ == nullptr) return;
    // A copy, so that a client joining or leaving the list during SetSessionName does not
    // invalidate the loop.
    const std::vector<SessionNameClient*> clients = Sessions().Clients();
    for (SessionNameClient* client : clients) {
        if (client->Owner() == owner_ && !platform::SameText(client->SessionName(), sessionName_))
            client->SetSessionName(sessionName_);
    }
}

void TLksSession::ClientInserted(SessionNameClient& client) {
    if (autoSessionName_ && owner_ != nullptr && client.Owner() == owner_)
        client.SetSessionName(sessionName_);
}

void TLksSession::SetActive(bool value) {
    if (value != Active()) StartSession(value);
}

void TLksSession::StartSession(bool value) {
    std::lock_guard guard(Sessions().Lock());
    if (value) {
        // Runs before the name check, so the handler can still supply a missing session name.
        if (OnStartup) OnStartup(*this);
        if (sessionName_.empty()) dataset::DatabaseError("Session name is missing.");
        // The engine is initialized only by the default session, so that one must run first. The
        // lock is recursive, which allows this nested start.
        if (!default_) Session().SetActive(true);
        if (default_) {
            tablestore::InitializeEngine();
            // The default session borrows the engine's own session and leaves ownHandle_ empty;
            // the others own theirs.
            handle_ = &tablestore::GetEngineSession();
        } else {
            ownHandle_ = tablestore::CreateEngineSession();
            handle_ = ownHandle_.get();
        }
        try {
            tablestore::SetEngineSession(handle_);
            PassSettings();
        } catch (...) {
            // handle_ is already set here, so Stop does its full clean-up instead of returning
            // early, and the session ends inactive.
            Stop();
            throw;
        }
    } else {
        Stop();
    }
}

void TLksSession::PassSettings() {
    handle_->SetPrivateDirectory(Cut(privateDir_, kMaxPathLength));
    handle_->StrictChangeDetection = strictChangeDetection_;
    handle_->ForceBufferFlush = forceBufferFlush_;
    handle_->LockRetryCount = lockRetryCount_;
    handle_->LockWaitTime = lockWaitTime_;
    handle_->LanguageID = languageId_;
    handle_->SortID = sortId_;
}

// Does nothing on an inactive session. handle_ is cleared last, so the session still counts as
// active while its databases close.
void TLksSession::Stop() {
    std::lock_guard guard(Sessions().Lock());
    if (handle_ == nullptr) return;
    tablestore::SetEngineSession(handle_);
    // Goes from last to first, so an entry that drops out when its database is freed does not
    // shift those still to be visited.
    for (auto i = databases_.size(); i > 0; --i) {
        TLksDatabase* database = databases_[i - 1];
        if (database->Temporary())
            FreeTemporary(*database);
        else
            database->Close();
    }
    if (default_) {
        tablestore::FinalizeEngine();
    } else {
        tablestore::FreeEngineSession(ownHandle_);
        // Makes the default session current again, since the engine session just freed was the
        // current one. The default may be absent or stopped, hence both tests.
        TLksSession* first = Sessions().FindSession({});
        if (first != nullptr && first->handle_ != nullptr)
            tablestore::SetEngineSession(first->handle_);
    }
    handle_ = nullptr;
}

// Setting the identical name returns before the active check and is allowed on a running session.
// A change of case only, "orders" to "Orders", finds this session itself and passes the duplicate
// check. An empty name would find the default session, so it is exempt from that check.
void TLksSession::SetSessionName(std::string_view name) {
    if (autoSessionName_ && !naming_)
        dataset::DatabaseError("Cannot modify SessionName while AutoSessionName is enabled");
    if (name == sessionName_) return;
    if (Active()) dataset::DatabaseError("Cannot perform this operation on an active session.");
    TLksSession* other = Sessions().FindSession(name);
    if (!name.empty() && other != nullptr && other != this)
        dataset::DatabaseErrorFmt("Session name %s already exists.", {name});
    sessionName_ = std::string(name);
}

// On an inactive session the value is only stored, and StartSession passes it on. On an active one
// the lock makes this session current, and a real change sends all settings again. Both arguments
// deduce T, so callers must pass the field's exact type.
template <typename T>
void TLksSession::ApplySetting(T& field, T value) {
    if (!Active()) {
        field = value;
        return;
    }
    SessionLock lock(*this);
    if (field == value) return;
    field = value;
    PassSettings();
}

void TLksSession::SetPrivateDir(std::string_view folder) {
    ApplySetting(privateDir_, std::string(folder));
}
void TLksSession::SetForceBufferFlush(bool value) {
    ApplySetting(forceBufferFlush_, value);
}
void TLksSession::SetStrictChangeDetection(bool value) {
    ApplySetting(strictChangeDetection_, value);
}
void TLksSession::SetLockRetryCount(std::uint8_t value) {
    ApplySetting(lockRetryCount_, value);
}
void TLksSession::SetLockWaitTime(std::uint16_t value) {
    ApplySetting(lockWaitTime_, value);
}
void TLksSession::SetLanguageID(std::uint16_t value) {
    ApplySetting(languageId_, value);
}
void TLksSession::SetSortID(std::uint16_t value) {
    ApplySetting(sortId_, value);
}

// Only the outermost call locks and switches the engine: depth 0 to 1 locks, 1 to 2 just counts,
// and the matching unlocks release at 1 to 0. The depth rises after MakeCurrent succeeds, so a
// failed call gives the lock back and needs no UnlockSession.
void TLksSession::LockSession() {
    if (lockDepth_ == 0) {
        Sessions().Lock().lock();
        try {
            MakeCurrent();
        } catch (...) {
            Sessions().Lock().unlock();
            throw;
        }
    }
    ++lockDepth_;
}

void TLksSession::UnlockSession() {
    if (lockDepth_ == 0) return;
    if (--lockDepth_ == 0) Sessions().Lock().unlock();
}

void TLksSession::MakeCurrent() {
    if (Active())
        tablestore::SetEngineSession(handle_);
    else
        SetActive(true);
}

tablestore::TDataSession& TLksSession::GetHandle() {
    MakeCurrent();
    return *handle_;
}

// An existing database is reused; otherwise a temporary one is made, owned by temporaries_. A
// failure frees only a database made by this call. The user count rises after Open succeeds, so a
// failed open leaves no user behind.
TLksDatabase& TLksSession::OpenDatabase(std::string_view name, const void* owner) {
    SessionLock lock(*this);
    TLksDatabase* database = DoFindDatabase(name, owner);
    bool made = false;
    if (database == nullptr) {
        temporaries_.push_back(std::make_unique<TLksDatabase>(this));
        database = temporaries_.back().get();
        database->temporary_ = true;
        made = true;
        try {
            database->SetDatabaseName(name);
        } catch (...) {
            FreeTemporary(*database);
            throw;
        }
        database->SetKeepConnection(KeepConnections);
    }
    try {
        database->Open();
    } catch (...) {
        if (made) FreeTemporary(*database);
        throw;
    }
    ++database->userCount_;
    return *database;
}

// A shared database of the same owner wins over others of that name; without one, the session-wide
// search decides.
TLksDatabase* TLksSession::DoFindDatabase(std::string_view name, const void* owner) const {
    if (owner != nullptr) {
        for (TLksDatabase* database : databases_) {
            if (database->Owner() == owner && database->HandleShared() &&
                SameDatabaseName(database->DatabaseName(), name))
                return database;
        }
    }
    return FindDatabase(name);
}

TLksDatabase* TLksSession::FindDatabase(std::string_view name) const {
    for (TLksDatabase* database : databases_) {
        // An unnamed database matches an empty name only if it is temporary.
        if ((!database->DatabaseName().empty() || database->Temporary()) &&
            SameDatabaseName(database->DatabaseName(), name))
            return database;
    }
    return nullptr;
}

// With two users the first close only lowers the count to 1; the second reaches 0 and closes,
// unless the connection is kept. A temporary database already being destroyed is not freed again.
void TLksSession::CloseDatabase(TLksDatabase& database) {
    if (database.userCount_ > 0) --database.userCount_;
    if (database.userCount_ > 0 || database.keepConnection_) return;
    if (database.Temporary()) {
        if (!database.destroying_) FreeTemporary(database);
    } else {
        database.Close();
    }
}

void TLksSession::FreeTemporary(TLksDatabase& database) {
    auto found = std::find_if(temporaries_.begin(), temporaries_.end(),
                              [&](const auto& owned) { return owned.get() == &database; });
    if (found == temporaries_.end()) return;
    // Ownership leaves the list before the database is destroyed at the end of the function, so a
    // nested call for the same database finds nothing and returns.
    std::unique_ptr<TLksDatabase> freed = std::move(*found);
    temporaries_.erase(found);
}

void TLksSession::AddPassword(std::string_view password) {
    SessionLock lock(*this);
    // The lock has started the session if necessary, so handle_ is set. RemovePassword cuts the
    // same way, so an overlong password still matches its stored form.
    handle_->AddPassword(Cut(password, kMaxPasswordLength));
}

void TLksSession::RemovePassword(std::string_view password) {
    SessionLock lock(*this);
    handle_->RemovePassword(Cut(password, kMaxPasswordLength));
}

void TLksSession::RemoveAllPasswords() {
    SessionLock lock(*this);
    handle_->RemoveAllPasswords();
}

// ---- Passwords ------------------------------------------------------------------------------

bool SessionPasswordHandler(TLksSession& session) {
    if (session.OnPassword) {
        // Starts as false, so a handler that leaves it alone stops the work. A handler replaces
        // the dialog entirely, even when it answers false.
        bool continueWork = false;
        session.OnPassword(session, continueWork);
        return continueWork;
    }
    return PasswordDialog(session);
}

bool PasswordDialog(TLksSession& session) {
    const PasswordDialogFunction& dialog = InstalledPasswordDialog();
    return dialog && dialog(session);
}

void SetPasswordDialog(PasswordDialogFunction dialog) {
    InstalledPasswordDialog() = std::move(dialog);
}

}  // namespace lks::tabledb
