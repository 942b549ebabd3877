/*
 * Ties a dataset's use of a database to a set of flags. The first flag set opens the database
 * through the named session and registers the dataset as its client; clearing the last one undoes
 * both. Opening the cursor holds one such flag, so the database outlives the cursor. Names can
 * change just while the dataset is closed.
 */
#include "tabledb/db_dataset.h"

namespace lks::tabledb {

TLksDBDataSet::TLksDBDataSet() {
    Sessions().AddClient(*this);
}

void TLksDBDataSet::SetOwner(const void* owner) {
    owner_ = owner;
    for (TLksSession* session : Sessions().List()) session->ClientInserted(*this);
}

TLksDBDataSet::~TLksDBDataSet() {
    Sessions().RemoveClient(*this);
    try {
        Close();
    } catch (...) {
        // A destructor cannot throw: closing goes as far as it can.
    }
    // The flags are cleared directly, so a flag still set cannot keep the database, which is
    // released once below.
    flags_.reset();
    if (database_ != nullptr) {
        database_->RemoveClient(*this);
        database_->Session().CloseDatabase(*database_);
    }
}

TLksSession& TLksDBDataSet::DBSession() const {
    return Sessions().GetSession(sessionName_);
}

void TLksDBDataSet::SetDatabaseName(std::string_view name) {
    if (name == databaseName_) return;
    CheckInactive();
    // A closed dataset can still hold its database through another flag, so CheckInactive alone is
    // not enough.
    if (database_ != nullptr) dataset::DatabaseError(kDatabaseOpen);
    StoreDatabaseName(name);
}

void TLksDBDataSet::StoreDatabaseName(std::string_view name) {
    databaseName_ = std::string(name);
    DataEvent(dataset::DataEventKind::PropertyChange);
}

void TLksDBDataSet::SetSessionName(std::string_view name) {
    CheckInactive();
    sessionName_ = std::string(name);
    DataEvent(dataset::DataEventKind::PropertyChange);
}

void TLksDBDataSet::SetDBFlag(DBFlag flag, bool value) {
    const auto bit = static_cast<std::size_t>(flag);
    if (flags_.test(bit) == value) return;
    if (value) {
        if (flags_.none()) {
            SettleUnboundDatabase();
            TLksDatabase& database = DBSession().OpenDatabase(databaseName_, owner_);
            database_ = &database;
            database.AddClient(*this);
        }
        // Set after the database is open: if that throws, the flag stays clear.
        flags_.set(bit);
        return;
    }
    flags_.reset(bit);
    if (flags_.none() && database_ != nullptr) {
        // The member is emptied first, so it does not point to a database being closed.
        TLksDatabase& database = *std::exchange(database_, nullptr);
        database.RemoveClient(*this);
        database.Session().CloseDatabase(database);
    }
}

void TLksDBDataSet::SettleUnboundDatabase() const {
    if (databaseName_.empty() || sessionName_.empty()) return;
    const auto named = [this](const TLksDatabase* database) {
        return SameDatabaseName(database->DatabaseName(), databaseName_);
    };
    if (const TLksSession* session = Sessions().FindSession(sessionName_)) {
        // If the session already has a database of this owner and name, nothing needs to move.
        for (const TLksDatabase* database : session->Databases()) {
            if (database->Owner() == owner_ && named(database)) return;
        }
    }
    const std::vector<TLksDatabase*> defaults = Session().Databases();
    for (TLksDatabase* database : defaults) {
        if (named(database)) {
            database->BindToNamedSession();
            return;
        }
    }
}

void TLksDBDataSet::OpenCursor() {
    SetDBFlag(DBFlag::Open, true);
    try {
        TLksDataSet::OpenCursor();
    } catch (...) {
        SetDBFlag(DBFlag::Open, false);
        throw;
    }
}

void TLksDBDataSet::CloseCursor() {
    // The cursor goes first, because releasing the flag may close the database under it.
    TLksDataSet::CloseCursor();
    SetDBFlag(DBFlag::Open, false);
}

}  // namespace lks::tabledb
