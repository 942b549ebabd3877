#pragma once

// A SQLite database file for the benchmarks that measure the engine beside
// SQLite: statements run or are prepared, and a failure throws.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace lks::tablestore {

class SqliteDatabase {
  public:
    explicit SqliteDatabase(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            sqlite3_close(db_);
            throw std::runtime_error("sqlite open " + path);
        }
    }
    ~SqliteDatabase() { sqlite3_close(db_); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) Fail();
        return statement;
    }
    // Steps a statement that answers no rows, and resets it.
    void Run(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) Fail();
        sqlite3_reset(statement);
    }

  private:
    [[noreturn]] void Fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }
    sqlite3* db_ = nullptr;
};

}  // namespace lks::tablestore
