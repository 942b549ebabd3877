/*
 * Connects a named database to an engine directory through its session, and keeps it listed in
 * that session and in the global session registry. Opening settles the session first, then either
 * borrows the directory of a matching shared database or opens its own under the session lock.
 * Closing disconnects the clients before it gives the directory up. Names are checked against the
 * other databases of the session both when they are set and when the session is settled, since
 * either can bring a clash.
 */
#include "tabledb/database.h"

#include "dataset/dataset_error.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tablestore/engine_text.h"

#include <algorithm>

namespace lks::tabledb {
namespace {

constexpr std::size_t kMaxPathLength = 255;

}  // namespace

// An empty name counts as a directory too, so callers that need a real name test for empty
// separately.
bool IsDirectoryName(std::string_view name) {
    return name.empty() || name.find('/') != std::string_view::npos;
}

// Names with a slash must agree exactly, while plain names ignore case: "Sales" equals "sales",
// but "/Data/" differs from "/data/".
bool SameDatabaseName(std::string_view a, std::string_view b) {
    if (IsDirectoryName(a) || IsDirectoryName(b)) return a == b;
    return platform::SameText(a, b);
}

TLksDatabase::TLksDatabase(TLksSession* session, const void* owner)
    : session_(session != nullptr ? session : &tabledb::Session()), owner_(owner) {
    sessionName_ = std::string(session_->SessionName());
    session_->databases_.push_back(this);
    Sessions().AddClient(*this);
    for (TLksSession* other : Sessions().List()) other->ClientInserted(*this);
}

TLksDatabase::~TLksDatabase() {
    // Set before Close, so that code reached while closing can already see that the object is
    // going away.
    destroying_ = true;
    try {
        Close();
    } catch (...) {
        // A destructor cannot throw: closing only hands the directory back, and
        // nothing is left to report a failure to.
    }
    std::erase(session_->databases_, this);
    Sessions().RemoveClient(*this);
}

void TLksDatabase::SetConnected(bool value) {
    if (value)
        Open();
    else
        Close();
}

void TLksDatabase::Open() {
    if (Connected()) return;
    // Runs before the name is checked, so the handler can still supply one.
    if (BeforeConnect) BeforeConnect(*this);
    if (databaseName_.empty() && !temporary_) dataset::DatabaseError("Database name is missing.");
    // Must come before sharing, because it may move this database to another session, and only
    // that session's list is searched for a handle.
    SetSession(true);
    if (handleShared_ && TryShareHandle()) return;
    session_->LockSession();
    const platform::Finally unlock([this] { session_->UnlockSession(); });
    const std::string_view name =
        IsDirectoryName(databaseName_) ? std::string_view{} : std::string_view(databaseName_);
    // A temporary database has its folder in the name itself; others take it from the directory
    // property. Only the first 255 characters are passed on.
    const std::string_view folder = temporary_ ? databaseName_ : directory_path_;
    directory_ = session_->GetHandle().OpenDirectory(
        name, folder.substr(0, std::min(folder.size(), kMaxPathLength)));
    borrowed_ = false;
}

bool TLksDatabase::TryShareHandle() {
    for (TLksDatabase* other : session_->databases_) {
        if (other != this && other->HandleShared() && other->Connected() &&
            SameDatabaseName(other->DatabaseName(), databaseName_)) {
            directory_ = other->directory_;
            // Marks the directory as another database's, so Close lets go of it without closing it
            // in the engine.
            borrowed_ = true;
            return true;
        }
    }
    return false;
}

void TLksDatabase::Close() {
    if (!Connected()) return;
    // Runs backwards and checks the size again, because Disconnect may shrink the list. If the
    // last of three clients takes another with it, index 2 is skipped and the one left is still
    // disconnected.
    for (auto i = clients_.size(); i > 0; --i) {
        if (i <= clients_.size()) clients_[i - 1]->Disconnect();
    }
    if (!borrowed_) {
        session_->LockSession();
        session_->GetHandle().CloseDirectory(directory_);
        session_->UnlockSession();
    }
    directory_ = nullptr;
    borrowed_ = false;
    userCount_ = 0;
}

void TLksDatabase::RemoveClient(DatabaseClient& client) {
    std::erase(clients_, &client);
}

void TLksDatabase::CheckInactive() const {
    if (Connected()) dataset::DatabaseError(kDatabaseOpen);
}

void TLksDatabase::SetSession(bool required) {
    // When a session is not required and none has this name, the current session stays and the
    // name is looked up again on Open.
    TLksSession* found =
        required ? &Sessions().GetSession(sessionName_) : Sessions().FindSession(sessionName_);
    if (found != nullptr && found != session_) {
        std::erase(session_->databases_, this);
        session_ = found;
        session_->databases_.push_back(this);
    }
    try {
        ValidateName(databaseName_);
    } catch (...) {
        // A name that clashes in the session is dropped, leaving the database unnamed when the
        // error reaches the caller.
        databaseName_.clear();
        throw;
    }
    if (required) session_->SetActive(true);
}

void TLksDatabase::SetDatabaseName(std::string_view name) {
    if (name == databaseName_) return;
    CheckInactive();
    const bool valid = name.empty() || temporary_ ||
                       (!IsDirectoryName(name) &&
                        tablestore::IsIdentStartChar(static_cast<std::uint8_t>(name[0])));
    if (!valid) dataset::DatabaseErrorFmt("Database name %s is not valid.", {name});
    ValidateName(name);
    databaseName_ = std::string(name);
}

void TLksDatabase::ValidateName(std::string_view name) {
    if (name.empty()) return;
    // Walks a copy, since freeing a temporary database changes the session's list. A clash is
    // accepted when both sides share their handles, and is removed by freeing a temporary database
    // without users; otherwise it is an error.
    for (TLksDatabase* other : std::vector<TLksDatabase*>(session_->databases_)) {
        if (other == this || !SameDatabaseName(other->DatabaseName(), name)) continue;
        if (other->HandleShared() && handleShared_) continue;
        if (other->Temporary() && other->UserCount() == 0) {
            session_->FreeTemporary(*other);
            continue;
        }
        dataset::DatabaseErrorFmt("Database name %s already exists.", {name});
    }
}

void TLksDatabase::SetDirectory(std::string_view folder) {
    CheckInactive();
    directory_path_ = std::string(folder);
}

void TLksDatabase::SetSessionName(std::string_view name) {
    CheckInactive();
    if (name == sessionName_) return;
    sessionName_ = std::string(name);
    SetSession(false);
}

void TLksDatabase::SetHandleShared(bool value) {
    CheckInactive();
    handleShared_ = value;
}

void TLksDatabase::SetKeepConnection(bool value) {
    if (value == keepConnection_) return;
    keepConnection_ = value;
    // With no clients left, nothing else would trigger the close, so it happens here.
    if (!value && clients_.empty()) Close();
}

}  // namespace lks::tabledb
