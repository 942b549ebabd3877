#pragma once

// What the SQL benchmarks beside SQLite share: the sizes of their address tables, the clocks,
// the field setters, SQLite's cache set to the memory of one open table of ours, and the
// walk that fills our caches before anything is timed.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "sqlite_database.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_file.h"
#include "tablestore/data_session.h"
#include "tablestore/index_file.h"
#include "tablestore/index_page_format.h"

namespace lks::sql::beside_sqlite {

inline constexpr int kAddresses = 100'000;
inline constexpr int kRegions = 10'000;
inline constexpr int kZones = 100;

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline void SetText(tablestore::TDataCursor& cursor, int field, std::vector<std::uint8_t>& record,
                    const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    cursor.SetFieldValue(field, record, std::span<const std::uint8_t>(bytes));
}

inline void SetNumber(tablestore::TDataCursor& cursor, int field, std::vector<std::uint8_t>& record,
                      std::int32_t n) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &n, sizeof bytes);
    cursor.SetFieldValue(field, record, std::span<const std::uint8_t>(bytes));
}

// SQLite's page cache as large as the record and index caches of one open table of ours.
inline std::string SqliteCacheSize() {
    const std::size_t kib =
        (tablestore::TDataFile::kTableCacheBytes +
         tablestore::TIndexFile::kTablePageCacheSize * tablestore::index_page::kPageSize) /
        1024;
    return "PRAGMA cache_size=-" + std::to_string(kib);
}

// Reads every record of a table of ours in its natural order and every key
// of the named indexes, so that our caches start as warm as SQLite's, which
// holds the pages its load wrote.
inline void WarmTable(tablestore::TDataDirectory& directory, const std::string& table,
                      std::initializer_list<const char*> indexes = {}) {
    tablestore::TDataCursor cursor(directory);
    cursor.SetTableName(table);
    cursor.Open();
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    const auto walk = [&] {
        cursor.First();
        while (cursor.GetNextRecord(record) == 0) {
        }
    };
    walk();
    for (const char* index : indexes) {
        cursor.SetIndexName(index);
        walk();
    }
}

// Both sides start with every row of the address and region tables and every
// key of the named address indexes in their caches: ours reads them, SQLite
// runs sqliteReads (a scan of each table and a count through each index).
inline void WarmCaches(tablestore::TDataSession& session, const std::string& folder,
                       tablestore::SqliteDatabase& sqlite,
                       std::initializer_list<const char*> addressIndexes, const char* sqliteReads) {
    tablestore::TDataDirectory* directory = session.OpenDirectory("", folder);
    WarmTable(*directory, "Addr", addressIndexes);
    WarmTable(*directory, "Region");
    session.CloseDirectory(directory);
    sqlite.Exec(sqliteReads);
}

}  // namespace lks::sql::beside_sqlite
