#pragma once

// A dataset bound to a database and a session by name. It holds its database
// (and so the engine directory) only while one of its flags is set: while it
// is open, or for one piece of work on a closed table.

#include "tabledb/database.h"
#include "tabledb/dataset.h"

#include <bitset>
#include <string>
#include <string_view>

namespace lks::tabledb {

enum class DBFlag : std::uint8_t {
    Open = 0,
    Prepared = 1,
    ClosedTableWork = 3,
    FieldDefs = 4,
    IndexDefs = 5,
};

class TLksDBDataSet : public TLksDataSet, public DatabaseClient, public SessionNameClient {
  public:
    TLksDBDataSet();
    ~TLksDBDataSet() override;

    const std::string& DatabaseName() const { return databaseName_; }
    virtual void SetDatabaseName(std::string_view name);
    const std::string& SessionName() const override { return sessionName_; }
    void SetSessionName(std::string_view name) override;
    // The form or module the dataset belongs to: databases shared on it are preferred, and a
    // session there with AutoSessionName on names the dataset's session.
    const void* Owner() const override { return owner_; }
    void SetOwner(const void* owner);

    // The database held while a flag is set; nullptr otherwise.
    TLksDatabase* Database() const { return database_; }
    TLksSession& DBSession() const;
    // Closes the dataset; the database calls it when it disconnects.
    void Disconnect() override { Close(); }
    virtual void SetDBFlag(DBFlag flag, bool value);
    bool DBFlagSet(DBFlag flag) const { return flags_.test(static_cast<std::size_t>(flag)); }

  protected:
    void OpenCursor() override;
    void CloseCursor() override;
    void StoreDatabaseName(std::string_view name);

  private:
    // A database of the name placed before its session existed sits in the default
    // session; it moves to its session before the dataset asks that session for it.
    void SettleUnboundDatabase() const;

    std::bitset<16> flags_;
    TLksDatabase* database_ = nullptr;
    std::string databaseName_;
    std::string sessionName_;
    const void* owner_ = nullptr;
};

// Holds the dataset's database while the guard lives.
class DBFlagScope {
  public:
    DBFlagScope(TLksDBDataSet& dataSet, DBFlag flag) : dataSet_(dataSet), flag_(flag) {
        dataSet_.SetDBFlag(flag_, true);
    }
    ~DBFlagScope() {
        try {
            dataSet_.SetDBFlag(flag_, false);
        } catch (...) {
            // A destructor cannot throw: the flag is released as far as it can be.
        }
    }
    DBFlagScope(const DBFlagScope&) = delete;
    DBFlagScope& operator=(const DBFlagScope&) = delete;

  private:
    TLksDBDataSet& dataSet_;
    DBFlag flag_;
};

}  // namespace lks::tabledb
